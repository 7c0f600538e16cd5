// Writes the survey of the real-window check of the stacking dialog's start fiducial: one line of 40 locations,
// a text channel "Station" first (the fiducial the dialog opens with), then "FID" (1000.5, 1001, ...) and "Mag".
//
//   stack-survey-write SURVEY
#include <cstdio>
#include <string>
#include <vector>

#include "kv/testing/survey_fixture.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: stack-survey-write SURVEY\n");
        return 1;
    }
    std::vector<std::string> stations;
    std::vector<double> fid, mag;
    for (int k = 0; k < 40; ++k) {
        stations.push_back("S" + std::to_string(k + 1));
        fid.push_back(1000.5 + 0.5 * k);
        mag.push_back(48000.0 + (k % 7));
    }
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 40}};
    f.channels = {kvtest::Text("Station", 4, stations), kvtest::Numeric("FID", fid), kvtest::Numeric("Mag", mag)};
    f.Write(argv[1]);
    return 0;
}
