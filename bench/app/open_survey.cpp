// Opening a 1 GB survey file (10 double channels over 1000 lines) through the program's open routine: the work
// copy with its "File Copy" window, the headers and one statistics entry per channel. Beside it, cp of the same
// file into the same tmp folder. Warm cache, the two taken in turn, median of 5; nothing is flushed. Then the
// same as whole processes: this program with --open beside cp, each started from a shell. The load average is
// printed with the figures.
//   kv_bench_app_open [folder]        (the folder gets the survey file and the user's Kavrel folder; default /tmp)
//   kv_bench_app_open --make FILE     writes the survey file only
//   kv_bench_app_open --open FILE     opens it once through the open routine and closes it (for timings of the
//                                     whole process, beside "cp FILE <the same tmp folder>")
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_util.h"
#include "kv/app/KavrelApp.h"
#include "kv/core/FileSession.h"
#include "kv/sys/folders.h"

namespace {
constexpr int kChannels = 10, kLines = 1000;
constexpr long kPerLine = 12500;  // 10 x 1000 x 12500 doubles: 1 GB of data

void makeSurvey(const std::string& path)
{
    kvbench::writeDoubleSurvey(path, kChannels, kLines, kPerLine,
                               [](int c, long k) { return c * 1000.0 + static_cast<double>(k) * 0.5; });
}

bool openOnce(CKavrelApp& app, const std::string& survey, double& seconds)
{
    const double t0 = kvbench::seconds();
    const int opened = app.OpenSurveyFile(OSM_OPEN, nullptr, survey, 0);
    seconds = kvbench::seconds() - t0;
    CFileSession* s = app.GetActiveSession();
    const bool ok = opened && s && s->GetChannelNumber() == kChannels && s->GetRealProfileNumber() == kLines;
    if (s) app.CloseSession(app.GetActiveIndex());
    if (!ok) std::fprintf(stderr, "the survey file did not open as it should\n");
    return ok;
}
}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc == 3 && std::string(argv[1]) == "--make") {
        makeSurvey(argv[2]);
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--open") {
        CKavrelApp app;
        double t = 0;
        return openOnce(app, argv[2], t) ? 0 : 1;
    }
    const std::string base = argc > 1 ? argv[1] : "/tmp";
    const std::string folder = base + "/kv-bench-open";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "/home");
    setenv("HOME", (folder + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/home/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/home/.config").c_str(), 1);

    const std::string survey = folder + "/big.kvt";
    makeSurvey(survey);
    std::printf("survey file: %.0f MB\n", std::filesystem::file_size(survey) / 1e6);

    CKavrelApp app;
    const std::string tmp = KVJoinPath(KVJoinPath(KVDataHome(), "Kavrel"), "tmp");
    std::filesystem::create_directories(tmp);
    const std::string cpTarget = tmp + "/cp-copy";
    // Warm the cache.
    kvbench::run("cat '" + survey + "' > /dev/null");

    std::vector<double> opens, cps;
    for (int round = 0; round < 5; ++round) {
        double open = 0;
        if (!openOnce(app, survey, open)) return 1;
        opens.push_back(open);

        const double t0 = kvbench::seconds();
        if (kvbench::run("cp '" + survey + "' '" + cpTarget + "'") != 0) return 1;
        cps.push_back(kvbench::seconds() - t0);
        std::filesystem::remove(cpTarget);
        std::printf("round %d: open %.3f s, cp %.3f s\n", round + 1, open, cps.back());
    }
    const double o = kvbench::median(opens), c = kvbench::median(cps);
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) < 1) load[0] = -1;
    std::printf("median of 5: open routine %.3f s, cp %.3f s, ratio %.2f (goal: at most 1.2), load %.1f\n", o, c, o / c,
                load[0]);

    // Whole processes: the program's start, the open and its end, beside cp's.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<double> wholeOpens, wholeCps;
    for (int round = 0; round < 5; ++round) {
        double t0 = kvbench::seconds();
        if (kvbench::run("'" + self + "' --open '" + survey + "'") != 0) return 1;
        wholeOpens.push_back(kvbench::seconds() - t0);
        t0 = kvbench::seconds();
        if (kvbench::run("cp '" + survey + "' '" + cpTarget + "'") != 0) return 1;
        wholeCps.push_back(kvbench::seconds() - t0);
        std::filesystem::remove(cpTarget);
        std::printf("round %d: process %.3f s, cp %.3f s\n", round + 1, wholeOpens.back(), wholeCps.back());
    }
    const double po = kvbench::median(wholeOpens), pc = kvbench::median(wholeCps);
    if (getloadavg(load, 3) < 1) load[0] = -1;
    std::printf("median of 5: whole process %.3f s, cp %.3f s, ratio %.2f (goal: at most 1.5), load %.1f\n", po, pc,
                po / pc, load[0]);
    std::filesystem::remove_all(folder);
    return o / c <= 1.2 && po / pc <= 1.5 ? 0 : 1;
}
