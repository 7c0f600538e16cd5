// The survey of the real-window check that the filter tool takes a sample that is no number as missing, and a
// channel of the survey read back afterwards.
//
//   nan-survey-check write SURVEY
//       writes two lines of 64 samples of a channel "Signal" (two sines about 100); the 21st sample of the first
//       line is NaN;
//   nan-survey-check dump SURVEY CHANNEL OUT
//       prints the survey's channel names, one a line, and writes the channel's values over all lines to OUT as
//       raw little-endian doubles (missing values as 1e30).
// Exit code 0 when the survey was written, or opened and holds the channel; 1 otherwise.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "kv/core/FileSession.h"
#include "kv/testing/opened_session.h"
#include "kv/testing/survey_fixture.h"

namespace {

constexpr int kRows = 64;
constexpr double kPi = 3.14159265358979323846;

int write(const std::string& path)
{
    std::vector<double> signal;
    for (int line = 0; line < 2; ++line)
        for (int k = 0; k < kRows; ++k)
            signal.push_back(100.0 + 10.0 * std::sin(2 * kPi * 0.03 * k + line) + 3.0 * std::sin(2 * kPi * 0.35 * k));
    signal[20] = std::nan("");
    kvtest::SurveyFixture f;
    f.lines = {{"L1", kRows}, {"L2", kRows}};
    f.channels = {kvtest::Numeric("Signal", signal)};
    f.Write(path);
    return 0;
}

int dump(const std::string& path, const std::string& name, const std::string& out)
{
    CFileSession s;
    std::string opened = path;
    if (s.Open(OSM_OPEN, nullptr, opened, 1) != 1) {
        std::fprintf(stderr, "nan-survey-check: %s does not open\n", path.c_str());
        return 1;
    }
    for (const std::string& n : kvtest::SessionChannelNames(s)) std::printf("%s\n", n.c_str());
    const int channel = kvtest::SessionChannel(s, name);
    if (channel < 0) {
        std::fprintf(stderr, "nan-survey-check: no channel %s in %s\n", name.c_str(), path.c_str());
        return 1;
    }
    const std::vector<double> values = kvtest::SessionValues(s, channel);
    std::ofstream(out, std::ios::binary)
        .write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * 8));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "write") return write(argv[2]);
    if (argc == 5 && std::string(argv[1]) == "dump") return dump(argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "usage: nan-survey-check write SURVEY | dump SURVEY CHANNEL OUT\n");
    return 1;
}
