// Reading every channel of a large survey file through FillDblArrTotalChanData, against the time `cat` takes
// to read the same file to the null device. Both warm in the page cache; the median of the runs is reported.
// The reads run twice in one process: with the allocator as the process starts (every array of more than
// 32 MB is a fresh mapping whose pages are first touched by the read), then with the heap policy a program may
// set in its start-up (large blocks from the heap, up to 1 GB of free heap kept), so freed arrays are reused.
//
//   kv_bench_survey_read [path] [megabytes] [runs]
// The file (10 channels of doubles over 1000 lines) is written first when it does not exist.
#include <malloc.h>
#include <sys/stat.h>

#include "bench_util.h"
#include "kv/core/KVFileUtil.h"

using namespace kvbench;

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : "/tmp/kv_bench_1gb.kvt";
    const long megabytes = argc > 2 ? std::atol(argv[2]) : 1000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    const int channels = 10, lines = 1000;
    const long perLine = megabytes * 1000000L / (8L * channels * lines);
    struct stat st { };
    if (stat(path.c_str(), &st) != 0)
        writeDoubleSurvey(path, channels, lines, perLine, [](int c, long k) { return c * 1e6 + k * 0.5; });

    const std::string cat = "cat '" + path + "' > /dev/null";
    if (run(cat) != 0) return 1;  // warm the page cache
    double checksum = 0;
    // The medians of cat and of reading the whole file, over `runs` runs.
    auto measure = [&](double& catTime, double& readTime) {
        std::vector<double> catTimes, readTimes;
        for (int r = 0; r < runs; ++r) {
            double t0 = seconds();
            if (run(cat) != 0) std::exit(1);
            catTimes.push_back(seconds() - t0);

            t0 = seconds();
            CKVFileUtil file;
            if (!file.SetFileName(path, SVY_READ_ONLY, nullptr)) {
                std::fprintf(stderr, "cannot open %s\n", path.c_str());
                std::exit(1);
            }
            for (int c = 0; c < file.GetChannelNumber(); ++c) {
                long n = 0;
                double* values = nullptr;
                file.FillDblArrTotalChanData(c, n, values, 0, -1);
                checksum += n ? values[n - 1] : 0;
                delete[] values;
            }
            file.CloseCurFile();
            readTimes.push_back(seconds() - t0);
        }
        catTime = median(catTimes);
        readTime = median(readTimes);
    };
    double catPlain, readPlain, catPolicy, readPolicy;
    measure(catPlain, readPlain);
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    measure(catPolicy, readPolicy);

    stat(path.c_str(), &st);
    std::printf("file %s (%.0f MB), %d runs of each, medians (%g)\n", path.c_str(), st.st_size / 1e6, runs, checksum);
    std::printf("allocator as started: cat to /dev/null %.3f s   FillDblArrTotalChanData, all channels %.3f s   "
                "ratio %.2f\n",
                catPlain, readPlain, readPlain / catPlain);
    std::printf("heap policy:          cat to /dev/null %.3f s   FillDblArrTotalChanData, all channels %.3f s   "
                "ratio %.2f\n",
                catPolicy, readPolicy, readPolicy / catPolicy);
    return 0;
}
