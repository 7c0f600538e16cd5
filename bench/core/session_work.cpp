// The session at work on large files.
//
// Statistics: GetStatisticsTotal of a double channel (cache emptied before each timing) against one sequential
// read of that channel's block into memory (read(2) of the same bytes, the file in the page cache for both).
//
// Split and join: SplitProfileAtLocation and JoinProfileAtLocation of one line through the session, with the
// plotter settings and the grid data registered (both kept in step), for the same line of L locations in files
// that hold more and more other lines: the time should follow the line, not the file.
//
//   kv_bench_session_work [folder] [locations] [runs]
// locations (default 10 000 000) is the size of the statistics channel; the split line has a tenth of it.
// The files are written into folder (default /tmp) when they do not exist.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <utility>

#include "bench_util.h"
#include "kv/core/FileSession.h"
#include "kv/core/PercentDialog.h"
#include "kv/ui/doc.h"

using namespace kvbench;

namespace {

// The statistics cache is emptied between timings.
class BenchSession : public CFileSession {
public:
    void ForgetStatistics() { InitializeStatArray(-1); }
};

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Channel 0 has no missing value; channel 1 has one in every 1000 locations.
std::string ensureFile(const std::string& folder, const std::string& name, int channels, int lines, long perLine)
{
    const std::string path = folder + "/" + name;
    struct stat st { };
    if (stat(path.c_str(), &st) != 0)
        writeDoubleSurvey(path, channels, lines, perLine,
                          [](int c, long k) { return c == 1 && k % 1000 == 7 ? 1e30 : (k % 1000) * 0.5 - 200.0; });
    if (run("cat '" + path + "' > /dev/null") != 0) std::exit(1);
    return path;
}

bool openReadOnly(CFileSession& s, std::string path)
{
    if (!s.Open(OSM_OPEN, nullptr, path, 1)) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return false;
    }
    return true;
}

// One read(2) of the block of channel 0 (it starts at the first data byte).
double readBlock(const std::string& path, long start, long n, std::vector<double>& block)
{
    const double t0 = seconds();
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) std::exit(1);
    std::size_t done = 0;
    const std::size_t bytes = static_cast<std::size_t>(n) * 8;
    char* out = reinterpret_cast<char*>(block.data());
    while (done < bytes) {
        const ssize_t got = pread(fd, out + done, bytes - done, start + static_cast<off_t>(done));
        if (got <= 0) std::exit(1);
        done += static_cast<std::size_t>(got);
    }
    close(fd);
    return seconds() - t0;
}

void statistics(const std::string& folder, long n, int runs)
{
    const std::string path = ensureFile(folder, "kv_bench_stats_" + std::to_string(n) + ".kvt", 2, 1, n);
    BenchSession s;
    if (!openReadOnly(s, path)) std::exit(1);
    std::printf("statistics of a double channel of %ld locations (%.0f MB), %d runs (medians)\n", n, n * 8e-6, runs);
    std::vector<double> block(static_cast<std::size_t>(n));
    for (int channel : {0, 1}) {
        const long start = s.fileAccess.GetOffset(channel, -1, 0);
        std::vector<double> readTimes, statTimes, statCpu;
        KVStatistics st;
        for (int r = 0; r < runs; ++r) {
            readTimes.push_back(readBlock(path, start, n, block));
            s.ForgetStatistics();
            const double c0 = cpuSeconds();
            const double t0 = seconds();
            s.GetStatisticsTotal(channel, st);
            statTimes.push_back(seconds() - t0);
            statCpu.push_back(cpuSeconds() - c0);
        }
        const double t0 = seconds();
        s.GetStatisticsTotal(channel, st);
        const double cached = seconds() - t0;
        const double b = median(readTimes), g = median(statTimes);
        std::printf("  %s: one read of the block %.4f s   GetStatisticsTotal %.4f s (processor %.4f s)"
                    "   ratio %.2f (target 2.00)\n",
                    channel == 0 ? "no missing value     " : "1 in 1000 missing    ", b, g, median(statCpu),
                    b > 0 ? g / b : 0);
        std::printf("    cached call %.6f s; count %ld, missing %ld, mean %.4f, sd %.4f\n", cached, st.count,
                    st.missing, st.mean, st.standardDeviation);
    }
}

void splitJoin(const std::string& folder, long perLine, int runs)
{
    std::printf("split and join of one line at its middle, plotter and grid registered, %d runs (medians)\n", runs);
    // The same line in larger and larger files, then a line a tenth as long.
    const std::pair<int, long> files[] = {
        {1, perLine}, {10, perLine}, {40, perLine}, {10, perLine / 10}, {40, perLine / 10}};
    for (const auto& [lines, length] : files) {
        const std::string path =
            ensureFile(folder, "kv_bench_split_" + std::to_string(lines) + "x" + std::to_string(length) + ".kvt", 1,
                       lines, length);
        CFileSession s;
        if (!openReadOnly(s, path)) std::exit(1);
        CDocument plot, grid;
        s.SetPlotterDocument(&plot);
        s.GetPlotterAppData()->AddChannelData(0);
        s.SetGridDocument(&grid);
        s.SetGridAppChannels(0, 0, 0);
        const int line = lines / 2;  // a line in the middle of the file
        s.SetCurrentProfile(line);
        std::vector<double> splitTimes, joinTimes;
        for (int r = 0; r < runs; ++r) {
            double t0 = seconds();
            if (s.SplitProfileAtLocation(line, length / 2) != 0) std::exit(1);
            splitTimes.push_back(seconds() - t0);
            t0 = seconds();
            s.JoinProfileAtLocation(line, length / 2);
            joinTimes.push_back(seconds() - t0);
        }
        if (s.GetProfileLocationNum(line, 0) != length || s.GetRealProfileNumber() != lines) std::exit(1);
        std::printf("  line of %8ld locations in a file of %2d lines (%4.0f MB): split %.5f s   join %.5f s\n", length,
                    lines, lines * length * 8e-6, median(splitTimes), median(joinTimes));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    const long n = argc > 2 ? std::atol(argv[2]) : 10000000L;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 7;
    // The session's tmp folder lives below the benchmark folder; no windows are made.
    setenv("XDG_DATA_HOME", (folder + "/kv_bench_data").c_str(), 1);
    CPercentDialog::SetMaker([] { return std::unique_ptr<CPercentDialog>(); });
    statistics(folder, n, runs);
    splitJoin(folder, n / 10, runs);
    return 0;
}
