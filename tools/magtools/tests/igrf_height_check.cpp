// The survey the real-window check of the IGRF calculator works on, and the check of its result.
//
//   igrf-height-check write SURVEY
//       writes two lines of latitudes, longitudes, a varying ALT_GPS and a HEIGHT channel of 2500 m everywhere;
//   igrf-height-check check SURVEY YEAR MONTH DAY
//       runs the calculation with the altitude from HEIGHT on the survey as the dialog left it and checks that the
//       dialog's IGRF_Intens, IGRF_Decl and IGRF_Incl (a constant height of 2500 m) hold the same values.
// Exit code 0 when they do (or the survey was written), 1 otherwise.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "IGRFCalc.h"
#include "kv/core/FileSession.h"
#include "kv/testing/opened_session.h"
#include "kv/testing/survey_fixture.h"

namespace {

constexpr double M = kvtest::kMissing;

int write(const std::string& path)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 4}, {"L2", 3}};
    f.channels = {kvtest::Numeric("LATITUDE", {45.5, -33.9, 10.25, -60.0, M, 70.0, 12.0}),
                  kvtest::Numeric("LONGITUDE", {-75.7, 151.2, -10.0, 120.0, 20.0, M, 5.0}),
                  kvtest::Numeric("ALT_GPS", {100.0, 0.0, 900.0, 50.0, 0.0, 0.0, M}),
                  kvtest::Numeric("HEIGHT", std::vector<double>(7, 2500.0))};
    f.Write(path);
    return 0;
}

int check(const std::string& path, int year, int month, int day)
{
    CFileSession s;
    std::string opened = path;
    if (s.Open(OSM_OPEN, nullptr, opened, 0) != 1) {
        std::fprintf(stderr, "igrf-height-check: %s does not open\n", path.c_str());
        return 1;
    }
    const char* names[] = {"IGRF_Intens", "IGRF_Decl", "IGRF_Incl"};
    int fromDialog[3];
    for (int i = 0; i < 3; ++i)
        if ((fromDialog[i] = kvtest::SessionChannel(s, names[i])) < 0) {
            std::fprintf(stderr, "igrf-height-check: no channel %s in %s\n", names[i], path.c_str());
            return 1;
        }
    kvmag::IGRFSettings settings;
    settings.latitude = kvtest::SessionChannel(s, "LATITUDE");
    settings.longitude = kvtest::SessionChannel(s, "LONGITUDE");
    settings.altitude = kvtest::SessionChannel(s, "HEIGHT");
    settings.year = year, settings.month = month, settings.day = day;
    settings.intensityName = "BY_CHANNEL_F", settings.declinationName = "BY_CHANNEL_D";
    settings.inclinationName = "BY_CHANNEL_I";
    const kvmag::IGRFResult byChannel = kvmag::RunIGRF(s, settings);
    if (byChannel.status != KVToolStatus::Done) {
        std::fprintf(stderr, "igrf-height-check: the run by the HEIGHT channel did not complete\n");
        return 1;
    }
    const int fromChannel[3] = {byChannel.intensity, byChannel.declination, byChannel.inclination};
    int faults = 0;
    for (int i = 0; i < 3; ++i) {
        const std::vector<double> a = kvtest::SessionValues(s, fromDialog[i]),
                                  b = kvtest::SessionValues(s, fromChannel[i]);
        if (a.size() != 7 || a != b) {
            ++faults;
            std::fprintf(stderr, "igrf-height-check: %s differs from the run by the HEIGHT channel:\n", names[i]);
            for (std::size_t k = 0; k < a.size() && k < b.size(); ++k)
                std::fprintf(stderr, "  %zu: %.6f by the dialog, %.6f by the channel\n", k, a[k], b[k]);
        }
        // The location whose ALT_GPS is missing has values; those without a coordinate stay missing.
        if (a.size() == 7 && (a[6] == M || a[4] != M || a[5] != M)) {
            ++faults;
            std::fprintf(stderr, "igrf-height-check: %s has the missing values wrong\n", names[i]);
        }
    }
    if (!faults) std::printf("igrf-height-check: the constant height gave the HEIGHT channel's values\n");
    return faults ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "write") return write(argv[2]);
    if (argc == 6 && std::string(argv[1]) == "check")
        return check(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    std::fprintf(stderr, "usage: igrf-height-check write SURVEY | check SURVEY YEAR MONTH DAY\n");
    return 1;
}
