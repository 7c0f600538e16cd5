// Reading every channel of a large survey file through FillDblArrTotalChanData, against the time `cat` takes
// to read the same file to the null device. Both warm in the page cache; the median of the runs is reported.
//
//   kv_bench_survey_read [path] [megabytes] [runs]
// The file (10 channels of doubles over 1000 lines) is written first when it does not exist.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "kv/core/KVFileUtil.h"

namespace {
double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void writeSurvey(const std::string& path, long megabytes)
{
    const int channels = 10, lines = 1000;
    const long total = megabytes * 1000L * 1000L / (8L * channels);
    const long perLine = total / lines;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fprintf(f, "PROFILES START\n");
    for (int l = 0; l < lines; ++l) std::fprintf(f, "L%d,%ld\n", 1000 + l, perLine);
    std::fprintf(f, "PROFILES END\nCHANNELS START\n");
    for (int c = 0; c < channels; ++c) std::fprintf(f, "C%d,m,0,1,1,0,3,-1\n", c);
    std::fprintf(f, "CHANNELS END\nDATA START\n");
    std::vector<double> block(perLine);
    for (int c = 0; c < channels; ++c)
        for (int l = 0; l < lines; ++l) {
            for (long k = 0; k < perLine; ++k) block[k] = c * 1e6 + l * 1e3 + k * 0.5;
            std::fwrite(block.data(), 8, block.size(), f);
        }
    std::fprintf(f, "DATA END\n");
    std::fclose(f);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : "/tmp/kv_bench_1gb.kvt";
    const long megabytes = argc > 2 ? std::atol(argv[2]) : 1000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) writeSurvey(path, megabytes);

    const std::string cat = "cat '" + path + "' > /dev/null";
    if (std::system(cat.c_str()) != 0) return 1;  // warm the page cache
    std::vector<double> catTimes, readTimes;
    double checksum = 0;
    for (int r = 0; r < runs; ++r) {
        double t0 = now();
        if (std::system(cat.c_str()) != 0) return 1;
        catTimes.push_back(now() - t0);

        t0 = now();
        CKVFileUtil file;
        if (!file.SetFileName(path, SVY_READ_ONLY, nullptr)) {
            std::fprintf(stderr, "cannot open %s\n", path.c_str());
            return 1;
        }
        for (int c = 0; c < file.GetChannelNumber(); ++c) {
            long n = 0;
            double* values = nullptr;
            file.FillDblArrTotalChanData(c, n, values, 0, -1);
            checksum += n ? values[n - 1] : 0;
            delete[] values;
        }
        file.CloseCurFile();
        readTimes.push_back(now() - t0);
    }
    const double c = median(catTimes), r = median(readTimes);
    std::printf("file %s (%.0f MB), %d runs\n", path.c_str(), double(st.st_size ? st.st_size : megabytes * 1e6) / 1e6,
                runs);
    std::printf("cat to /dev/null: %.3f s   FillDblArrTotalChanData, all channels: %.3f s   ratio %.2f  (%g)\n", c,
                r, r / c, checksum);
    return 0;
}
