/*
 * Turns one date and the coordinates of each location into inclination, declination and intensity
 * of the main field. RunIGRF works in a fixed order: the settings, a trial call of the model, the
 * names and the read-only check, then the output channels, and only then the calculation. Whatever
 * stops it before the channels leaves the status at Refused with no channel made. The results are
 * gathered in memory and written at the end, one channel after another.
 */
#include "IGRFCalc.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "MagChannels.h"
#include "kv/prompt.h"

namespace kvmag {

namespace {

// Returns true so that a check can be chained as condition && refuse(text): the message appears
// only when the condition holds, and the caller then returns.
bool refuse(const char* text)
{
    AfxMessageBox(text);
    return true;
}

// A float result of the model: its missing value (1e30 as a float is not 1e30 as a double) becomes the
// survey's.
double stored(float value)
{
    // The limit of 1e29 catches 1e30f whatever it widens to. NaN fails that comparison, so
    // isfinite is asked as well.
    return std::fabs(value) >= 1e29f || !std::isfinite(value) ? kMissing : value;
}

}  // namespace

// With negate set, 33.5 becomes -33.5 while -33.5 stays as it is, so a channel that is already
// signed is not flipped back.
double SignedCoordinate(double value, bool negate)
{
    if (value < 0) return value;
    return negate ? -value : value;
}

IGRFResult RunIGRF(CFileSession& session, const IGRFSettings& s, const KVToolProgress& progress,
                   const FieldModelCalls& model)
{
    IGRFResult result;
    if (s.longitude < 0 && refuse("Set Longitude channel")) return result;
    if (s.latitude < 0 && refuse("Set Latitude channel")) return result;
    if (s.altitudeFromChannel && s.altitude < 0 && refuse("Set Altitude channel")) return result;
    if (!s.create) {
        if (s.intensity < 0 && refuse("Set Intensity channel to overwrite")) return result;
        if (s.declination < 0 && refuse("Set Declination channel to overwrite")) return result;
        if (s.inclination < 0 && refuse("Set Inclination channel to overwrite")) return result;
    }
    if (s.year < 1940 && refuse("Year must be at least 1940")) return result;

    // A table that cannot be read, or a date the model has no field for, would fill the channels with missing
    // values: both are told before anything is made.
    const int frame = s.frame == 1 ? 2 : 1;
    char path[1024] = {};
    if (model.status(path, sizeof path) != kFieldModelLoaded) {
        char text[1200];
        std::snprintf(text, sizeof text, "The IGRF coefficient table %s could not be read.", path);
        AfxMessageBox(text);
        return result;
    }
    // One call at colatitude 90 and longitude 0 answers for the whole run, because every location
    // uses the same date.
    BFieldBlock probe{};
    model.field(frame, s.year, s.month, s.day, 0, 90.0f, 0.0f, 0.0f, &probe);
    if (stored(probe.totalIntensity) == kMissing) {
        char text[200];
        std::snprintf(text, sizeof text, "The IGRF model has no field for %04d-%02d-%02d.", s.year, s.month, s.day);
        AfxMessageBox(text);
        return result;
    }
    if (s.create && (RefuseName(s.inclinationName) || RefuseName(s.declinationName) || RefuseName(s.intensityName)))
        return result;
    if (RefuseReadOnly(&session)) return result;

    if (s.create) {
        const std::vector<int> added =
            InsertChannels(session, s.insertPosition,
                           {{s.inclinationName, "deg"}, {s.declinationName, "deg"}, {s.intensityName, "nT"}});
        // An empty list means the channels could not be made. Otherwise the indexes are taken in
        // the order asked for: inclination, declination, intensity.
        if (added.empty()) {
            result.status = KVToolStatus::Failed;
            return result;
        }
        result.inclination = added[0], result.declination = added[1], result.intensity = added[2];
    } else {
        result.inclination = s.inclination;
        result.declination = s.declination;
        result.intensity = s.intensity;
    }

    progress.Step(0);
    const std::vector<double> lon = ReadChannel(session, s.longitude, -1);
    const std::vector<double> lat = ReadChannel(session, s.latitude, -1);
    const std::vector<double> alt = s.altitudeFromChannel ? ReadChannel(session, s.altitude, -1)
                                                          : std::vector<double>();
    // The shorter coordinate channel sets the length. An altitude channel that ends earlier counts
    // as missing from there on.
    const long n = static_cast<long>(std::min(lon.size(), lat.size()));
    // Filled with the missing value first, so a location skipped in the loop is written as
    // missing.
    std::vector<double> intensity(n, kMissing), declination(n, kMissing), inclination(n, kMissing);
    for (long i = 0; i < n; ++i) {
        progress.Step(static_cast<int>(100.0 * i / n));
        const double altitude = s.altitudeFromChannel ? (i < static_cast<long>(alt.size()) ? alt[i] : kMissing)
                                                      : s.altitudeValue;
        // A missing coordinate has no field.
        if (IsMissing(lat[i]) || IsMissing(lon[i]) || IsMissing(altitude)) continue;
        const float latitude = static_cast<float>(SignedCoordinate(lat[i], s.south));
        const float longitude = static_cast<float>(SignedCoordinate(lon[i], s.west));
        BFieldBlock b{};
        // The model takes colatitude and kilometres: latitude -30 goes in as 120, and an altitude
        // of 1500 m as 1.5.
        model.field(frame, s.year, s.month, s.day, 0, 90.0f - latitude, longitude, static_cast<float>(altitude * 0.001),
                    &b);
        intensity[i] = stored(b.totalIntensity);
        declination[i] = stored(b.declination);
        inclination[i] = stored(b.inclination);
    }
    // Without locations nothing is written, and the run still ends as Done.
    if (n > 0) {
        session.WriteProfChanDataToFile(inclination.data(), n, result.inclination, 0, 0);
        session.WriteProfChanDataToFile(declination.data(), n, result.declination, 0, 0);
        session.WriteProfChanDataToFile(intensity.data(), n, result.intensity, 0, 0);
    }
    progress.Step(100);
    result.status = KVToolStatus::Done;
    return result;
}

}  // namespace kvmag
