// Saving a survey file without a deleted channel (SaveFile, which writes a new file beside the target, flushes it
// to disk and renames it over the target) against `cp --reflink=never` of the same file followed by `sync`. Both
// read the source from the page cache and write to the same folder; the median of the runs is reported.
//
//   kv_bench_survey_save [folder] [megabytes] [runs]
// The source (10 double channels over 1000 lines) is written first when it does not exist.
#include <sys/stat.h>
#include <unistd.h>

#include "bench_util.h"
#include "kv/core/KVFileUtil.h"

using namespace kvbench;

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    const long megabytes = argc > 2 ? std::atol(argv[2]) : 1000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    const std::string source = folder + "/kv_bench_save_source.kvt";
    const std::string copy = folder + "/kv_bench_save_cp.kvt";
    const std::string saved = folder + "/kv_bench_save_out.kvt";
    const int channels = 10, lines = 1000;
    const long perLine = megabytes * 1000000L / (8L * channels * lines);
    struct stat st { };
    if (stat(source.c_str(), &st) != 0)
        writeDoubleSurvey(source, channels, lines, perLine, [](int c, long k) { return c * 1e7 + k * 0.25; });

    if (run("cat '" + source + "' > /dev/null") != 0) return 1;  // into the page cache
    std::vector<double> cpTimes, saveTimes;
    for (int r = 0; r < runs; ++r) {
        unlink(copy.c_str());
        unlink(saved.c_str());
        sync();
        double t0 = seconds();
        if (run("cp --reflink=never '" + source + "' '" + copy + "' && sync") != 0) return 1;
        cpTimes.push_back(seconds() - t0);
        unlink(copy.c_str());
        sync();

        CKVFileUtil file;
        if (!file.SetFileName(source, SVY_READ_ONLY, nullptr)) {
            std::fprintf(stderr, "cannot open %s\n", source.c_str());
            return 1;
        }
        file.DeleteChannel(3, 1);
        t0 = seconds();
        if (!file.SaveFile(saved, nullptr)) return 1;
        saveTimes.push_back(seconds() - t0);
    }
    stat(source.c_str(), &st);
    const double c = median(cpTimes), s = median(saveTimes);
    std::printf("source %s: %.0f MB, %d channels (1 deleted), %d lines; %d runs\n", source.c_str(), st.st_size / 1e6,
                channels, lines, runs);
    std::printf("cp --reflink=never + sync: %.3f s   SaveFile: %.3f s   ratio %.2f\n", c, s, s / c);
    unlink(saved.c_str());
    return 0;
}
