// Sorting one line of a survey file by a channel (SortByChannel: index sort, every channel permuted, staged in a
// scratch file and copied back) against std::sort of the same keys with their indexes plus the permutation of
// every channel's block in memory, each block read from and written back to the file. Both start from the same
// file contents (the key channel is rewritten with the same random values before each timing); the median of the
// runs is reported.
//
//   kv_bench_survey_sort [folder] [locations] [runs]
// The file (one line, 10 double channels) is written first when it does not exist.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <utility>

#include "bench_util.h"
#include "kv/core/KVFileUtil.h"

using namespace kvbench;

namespace {

constexpr int kChannels = 10;

// Offset of the first data byte: just after the "DATA START" line.
long dataStart(const std::string& path)
{
    CKVFileUtil f;
    if (!f.SetFileName(path, SVY_READ_ONLY, nullptr)) std::exit(1);
    return f.GetOffset(0, -1, 0);
}

void writeKeys(const std::string& path, long start, long n, unsigned seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(-1000.0, 1000.0);
    std::vector<double> keys(static_cast<std::size_t>(n));
    for (auto& k : keys) k = u(rng);
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0 || pwrite(fd, keys.data(), keys.size() * 8, start) != static_cast<ssize_t>(keys.size() * 8))
        std::exit(1);
    close(fd);
}

// The baseline: read the keys, std::sort them with their indexes, then read, permute and write back every block.
void baseline(const std::string& path, long start, long n)
{
    const int fd = open(path.c_str(), O_RDWR);
    std::vector<double> keys(static_cast<std::size_t>(n));
    if (pread(fd, keys.data(), n * 8, start) != n * 8) std::exit(1);
    std::vector<std::pair<double, long>> order(static_cast<std::size_t>(n));
    for (long k = 0; k < n; ++k) order[k] = {keys[k], k};
    std::sort(order.begin(), order.end());
    std::vector<double> block(static_cast<std::size_t>(n)), permuted(static_cast<std::size_t>(n));
    for (int c = 0; c < kChannels; ++c) {
        const off_t at = start + off_t(c) * n * 8;
        if (pread(fd, block.data(), n * 8, at) != n * 8) std::exit(1);
        for (long j = 0; j < n; ++j) permuted[j] = block[order[j].second];
        if (pwrite(fd, permuted.data(), n * 8, at) != n * 8) std::exit(1);
    }
    close(fd);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    const long n = argc > 2 ? std::atol(argv[2]) : 10000000L;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    const std::string path = folder + "/kv_bench_sort_" + std::to_string(n) + ".kvt";
    struct stat st { };
    if (stat(path.c_str(), &st) != 0)
        writeDoubleSurvey(path, kChannels, 1, n, [](int c, long k) { return c * 1e8 + double(k); });
    const long start = dataStart(path);
    if (run("cat '" + path + "' > /dev/null") != 0) return 1;

    std::vector<double> baseTimes, sortTimes;
    for (int r = 0; r < runs; ++r) {
        writeKeys(path, start, n, 1000 + r);
        double t0 = seconds();
        baseline(path, start, n);
        baseTimes.push_back(seconds() - t0);

        writeKeys(path, start, n, 1000 + r);
        t0 = seconds();
        CKVFileUtil file;
        if (!file.SetFileName(path, SVY_READ_WRITE, nullptr) || !file.SortByChannel(nullptr, 0, 1, -1, 1, 0)) {
            std::fprintf(stderr, "sort failed\n");
            return 1;
        }
        file.CloseCurFile();
        sortTimes.push_back(seconds() - t0);
    }
    const double b = median(baseTimes), s = median(sortTimes);
    std::printf("one line of %ld locations, %d double channels (%.0f MB); %d runs\n", n, kChannels,
                n * 8.0 * kChannels / 1e6, runs);
    std::printf("std::sort + permutation in memory: %.3f s   SortByChannel: %.3f s   ratio %.2f\n", b, s,
                b > 0 ? s / b : 0);
    return 0;
}
