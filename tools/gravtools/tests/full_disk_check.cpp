// The survey of the real-window check that a new channel the file cannot take stops the gravity tool, and the
// check of the survey afterwards.
//
//   full-disk-check write SURVEY POINTS
//       writes two lines of stations (BASE1 first, then ST01..ST20 over and over), their positions, elevations and
//       gravity readings, and the correctional points of the local terrain correction: four about each of ST01,
//       ST02 and ST03;
//   full-disk-check check SURVEY
//       opens the survey and checks that it holds those channels only, with the values written.
// Exit code 0 when it does (or the survey was written), 1 otherwise.
#include <cstdio>
#include <string>
#include <vector>

#include "kv/core/FileSession.h"
#include "kv/testing/opened_session.h"
#include "kv/testing/survey_fixture.h"

namespace {

constexpr long kRows = 1500;  // per line

std::vector<std::string> stations()
{
    std::vector<std::string> out;
    for (long k = 0; k < 2 * kRows; ++k) {
        char name[8];
        std::snprintf(name, sizeof name, "ST%02ld", k % 20 + 1);
        out.push_back(k == 0 ? "BASE1" : name);
    }
    return out;
}

// The numeric channels and their values over both lines.
std::vector<kvtest::FixtureChannel> numeric()
{
    std::vector<double> x, y, elevation, gravity;
    for (long k = 0; k < 2 * kRows; ++k) {
        const long station = k % 20;
        x.push_back(500000.0 + 100.0 * static_cast<double>(station));
        y.push_back(5400000.0 + 50.0 * static_cast<double>(station));
        elevation.push_back(300.0 + 2.5 * static_cast<double>(station));
        gravity.push_back(5010.0 + 0.001 * static_cast<double>(k * 37 % 5000));
    }
    return {kvtest::Numeric("X", x), kvtest::Numeric("Y", y), kvtest::Numeric("Elevation", elevation),
            kvtest::Numeric("Gravity", gravity)};
}

int write(const std::string& path, const std::string& pointsPath)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L10", kRows}, {"L20", kRows}};
    f.channels = {kvtest::Text("Station", 6, stations())};
    for (kvtest::FixtureChannel& c : numeric()) f.channels.push_back(std::move(c));
    f.Write(path);

    // Four points at 20 m about each station, 5 m above it.
    std::vector<std::string> names;
    std::vector<double> x, y, elevation;
    for (int station = 1; station <= 3; ++station)
        for (int k = 0; k < 4; ++k) {
            names.push_back("ST0" + std::to_string(station));
            x.push_back(500000.0 + 100.0 * station + (k == 0 ? 20 : k == 1 ? -20 : 0));
            y.push_back(5400000.0 + 50.0 * station + (k == 2 ? 20 : k == 3 ? -20 : 0));
            elevation.push_back(305.0 + 2.5 * station);
        }
    kvtest::SurveyFixture p;
    p.lines = {{"P1", 12}};
    p.channels = {kvtest::Text("Station", 6, names), kvtest::Numeric("X", x), kvtest::Numeric("Y", y),
                  kvtest::Numeric("Elevation", elevation)};
    p.Write(pointsPath);
    return 0;
}

int check(const std::string& path)
{
    CFileSession s;
    std::string opened = path;
    if (s.Open(OSM_OPEN, nullptr, opened, 1) != 1) {
        std::fprintf(stderr, "full-disk-check: %s does not open\n", path.c_str());
        return 1;
    }
    const std::vector<std::string> names = kvtest::SessionChannelNames(s);
    if (names != std::vector<std::string>{"Station", "X", "Y", "Elevation", "Gravity"}) {
        std::string shown;
        for (const std::string& n : names) shown += " " + n;
        std::fprintf(stderr, "full-disk-check: the survey holds the channels%s\n", shown.c_str());
        return 1;
    }
    for (const kvtest::FixtureChannel& c : numeric()) {
        const std::vector<double> values = kvtest::SessionValues(s, kvtest::SessionChannel(s, c.name));
        if (values == c.values) continue;
        for (std::size_t k = 0; k < values.size() && k < c.values.size(); ++k)
            if (values[k] != c.values[k]) {
                std::fprintf(stderr, "full-disk-check: %s at row %zu is %.6f, not %.6f\n", c.name.c_str(), k, values[k],
                             c.values[k]);
                return 1;
            }
        std::fprintf(stderr, "full-disk-check: %s holds %zu values, not %zu\n", c.name.c_str(), values.size(),
                     c.values.size());
        return 1;
    }
    std::printf("full-disk-check: the survey holds its channels with the values written\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "write") return write(argv[2], argv[3]);
    if (argc == 3 && std::string(argv[1]) == "check") return check(argv[2]);
    std::fprintf(stderr, "usage: full-disk-check write SURVEY POINTS | check SURVEY\n");
    return 1;
}
