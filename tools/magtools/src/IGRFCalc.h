#pragma once
// The IGRF calculator: total intensity, declination and inclination of the main geomagnetic field at every
// location of the survey file for one date, written into three channels (created, or chosen to overwrite).
#include <string>

#include "kv/core/FileSession.h"
#include "kv/magnetics/field_model.h"
#include "kv/tool_run.h"

namespace kvmag {

struct IGRFSettings {
    int latitude = -1, longitude = -1, altitude = -1;  // file channel indexes
    bool altitudeFromChannel = true;  // else the constant altitudeValue (metres)
    float altitudeValue = 0.0f;
    bool south = false, west = false;  // the N/S and E/W lists
    int frame = 0;  // 0 geodetic, 1 geocentric
    int year = 2025, month = 1, day = 1;
    bool create = true;  // else overwrite the three chosen channels
    std::string inclinationName = "IGRF_Incl", declinationName = "IGRF_Decl", intensityName = "IGRF_Intens";
    int insertPosition = -1;  // display position of the first created channel; -1 after the last
    int intensity = -1, declination = -1, inclination = -1;  // overwrite targets
};

// The field model the run calls; the library's own by default.
struct FieldModelCalls {
    int (*status)(char* path, int size) = FieldModelStatus;
    void (*field)(int frame, int year, int month, int day, int unused, float colatitude, float longitude,
                  float altitude, BFieldBlock* result) = IncDecUpdated;
};

struct IGRFResult {
    KVToolStatus status = KVToolStatus::Refused;
    int inclination = -1, declination = -1, intensity = -1;  // the channels written
};

// The signed coordinate: a negative value keeps its sign, any other follows its list (negated for S or W).
double SignedCoordinate(double value, bool negate);

// Checks the settings (the messages in the dialog's order), makes or takes the three channels and fills them.
IGRFResult RunIGRF(CFileSession& session, const IGRFSettings& settings, const KVToolProgress& progress = {},
                   const FieldModelCalls& model = {});

}  // namespace kvmag
