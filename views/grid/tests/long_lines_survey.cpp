// Writes a survey of straight north-south lines for the window tests of the gridding:
//   long_lines_survey FILE [lines, default 12] [stations, default 500]
// lines 50 m apart, stations 1 m apart along each, at survey coordinates; channels X, Y and Gravity (a smooth
// field, so that every node of the grid has a value of its own).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kv/testing/survey_fixture.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: long_lines_survey FILE [lines] [stations]\n");
        return 2;
    }
    const int lines = argc > 2 ? std::atoi(argv[2]) : 12, stations = argc > 3 ? std::atoi(argv[3]) : 500;
    kvtest::SurveyFixture f;
    std::vector<double> x, y, g;
    for (int l = 0; l < lines; ++l) {
        f.lines.push_back({"N" + std::to_string(l + 1), stations});
        for (int k = 0; k < stations; ++k) {
            x.push_back(355600.0 + 50.0 * l);
            y.push_back(6120300.0 + k);
            g.push_back(980000.0 + 12.0 * std::sin(0.004 * k) * std::cos(0.05 * l) + 0.01 * k);
        }
    }
    f.channels = {kvtest::Numeric("X", x), kvtest::Numeric("Y", y), kvtest::Numeric("Gravity", g)};
    f.Write(argv[1]);
    return 0;
}
