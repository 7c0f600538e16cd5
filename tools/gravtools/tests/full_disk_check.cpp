// The survey of the real-window check that a new channel the file cannot take stops the gravity tool, and the
// check of the survey afterwards.
//
//   full-disk-check write SURVEY
//       writes two lines of stations (BASE1 first, then ST01..ST20 over and over) and their gravity readings;
//   full-disk-check check SURVEY
//       opens the survey and checks that it holds those two channels only, with the values written.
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

std::vector<double> readings()
{
    std::vector<double> out;
    for (long k = 0; k < 2 * kRows; ++k) out.push_back(5010.0 + 0.001 * static_cast<double>(k * 37 % 5000));
    return out;
}

int write(const std::string& path)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L10", kRows}, {"L20", kRows}};
    f.channels = {kvtest::Text("Station", 6, stations()), kvtest::Numeric("Gravity", readings())};
    f.Write(path);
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
    if (names != std::vector<std::string>{"Station", "Gravity"}) {
        std::string shown;
        for (const std::string& n : names) shown += " " + n;
        std::fprintf(stderr, "full-disk-check: the survey holds the channels%s\n", shown.c_str());
        return 1;
    }
    const std::vector<double> values = kvtest::SessionValues(s, kvtest::SessionChannel(s, "Gravity"));
    const std::vector<double> written = readings();
    if (values != written) {
        for (std::size_t k = 0; k < values.size() && k < written.size(); ++k)
            if (values[k] != written[k]) {
                std::fprintf(stderr, "full-disk-check: Gravity at row %zu is %.6f, not %.6f\n", k, values[k],
                             written[k]);
                return 1;
            }
        std::fprintf(stderr, "full-disk-check: Gravity holds %zu values, not %zu\n", values.size(), written.size());
        return 1;
    }
    std::printf("full-disk-check: the survey holds its two channels with the values written\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "write") return write(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "check") return check(argv[2]);
    std::fprintf(stderr, "usage: full-disk-check write SURVEY | check SURVEY\n");
    return 1;
}
