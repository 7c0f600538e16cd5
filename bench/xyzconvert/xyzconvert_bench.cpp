// The File Cutter on a generated XYZ file of 8 columns whose survey lines hold 20 000 to 60 000 records: the
// opening count of its lines and records, and a cut of every other line to 3 columns, each beside mawk doing
// the same in the same run, with wc -l as the floor of reading the file at all. The fastest of 3 runs of each,
// taken turn about (the machine is shared); the peak of resident memory of each pass. Run at two sizes, the
// cost per MB and the memory show whether they stay linear and flat. The goal: within 1.5 times mawk's time.
//   build/bin/kv_bench_xyzconvert [folder for the files] [size in MB, 1024]
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "FileCutter.h"
#include "kv/testing/peak_memory.h"

namespace {

constexpr int kRuns = 3;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// About megabytes of data: lines "LINE <n>" of 20 000 to 60 000 records of 8 numbers.
std::int64_t writeFile(const std::string& path, std::int64_t megabytes, int& lines)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::mt19937_64 rng(20261217);
    std::uniform_int_distribution<int> length(20000, 60000);
    std::fprintf(f, "/ generated survey\n/ X Y Z GRAV MAG TIME ELEV FID\n");
    std::int64_t written = 0;
    const std::int64_t target = megabytes << 20;
    char buffer[256];
    lines = 0;
    for (int line = 1; written < target; ++line, ++lines) {
        written += std::fprintf(f, "LINE %d\n", 1000 + line);
        const int records = length(rng);
        for (int r = 0; r < records; ++r) {
            const int n = std::snprintf(buffer, sizeof buffer, "%.2f %.2f %.3f %.4f %.3f %.5f %.2f %d\n",
                                        452000.0 + r * 2.5, 5412000.0 + line * 50.0, 420.0 + (r % 97) * 0.1,
                                        980800.0 + (r % 1013) * 0.0137, 48000.0 + (r % 541) * 0.23, 8.0 + r / 36000.0,
                                        300.0 + (r % 31), r);
            std::fwrite(buffer, 1, static_cast<std::size_t>(n), f);
            written += n;
        }
    }
    std::fclose(f);
    return written;
}

double runShell(const std::string& command)
{
    const double t = now();
    const int rc = std::system(command.c_str());
    if (rc != 0) std::fprintf(stderr, "the command failed (%d): %s\n", rc, command.c_str());
    return now() - t;
}

struct Timing {
    double seconds = 1e300;
    long peakKb = 0;
};

void take(Timing& t, const std::function<void()>& body)
{
    double start = 0, end = 0;
    const long peak = kvtest::PeakGrowthKb([&] {
        start = now();
        body();
        end = now();
    });
    t.seconds = std::min(t.seconds, end - start);
    t.peakKb = std::max(t.peakKb, peak);
}

void takeShell(Timing& t, const std::string& command)
{
    t.seconds = std::min(t.seconds, runShell(command));
}

// The same count and cut in awk: line headers (LINE or TIE, not comments) and their non-empty records; the cut
// keeps the headers and records of every other line, rebuilt from 3 of the 8 columns with a tab after each, a line
// of more than 32000 records in parts under the header with "_1", "_2" ...
const char* kAwkCount =
    R"('{ l = toupper($0) } l ~ /^[\/\\]/ { next } l ~ /LINE|TIE/ { n++; next } l != "" { r++ } END { print n, r }')";
const char* kAwkCut =
    R"('{ l = toupper($0) } l ~ /^[\/\\]/ { print l; next } )"
    R"(l ~ /LINE|TIE/ { n++; take = n % 2; h = l; sub(/^ +/, "", h); sub(/ +$/, "", h); c = 0; p = 0; if (take) print l; next } )"
    R"(take { c++; if (c > 32000) { p++; print h "_" p; c = 1 } $0 = l; print $1 "\t" $3 "\t" $4 "\t" }')";

void bench(const std::string& folder, std::int64_t megabytes)
{
    const std::string in = folder + "/bench.xyz", out = folder + "/bench_cut.xyz", awkOut = folder + "/bench_awk.xyz";
    int lines = 0;
    const std::int64_t bytes = writeFile(in, megabytes, lines);
    const double mb = static_cast<double>(bytes) / (1 << 20);
    std::printf("\n%.0f MB, %d survey lines\n", mb, lines);

    Timing wc, awkCount, count, awkCut, cut;
    std::int64_t records = 0;
    for (int run = 0; run < kRuns; ++run) {
        takeShell(wc, "wc -l '" + in + "' >/dev/null");
        takeShell(awkCount, std::string("mawk ") + kAwkCount + " '" + in + "' >/dev/null");
        take(count, [&] {
            CXyzTextReader reader;
            reader.Open(in);
            std::vector<xyz::CutterLine> found;
            xyz::ScanLines(reader, found);
            records = 0;
            for (const auto& l : found) records += l.records;
        });
        takeShell(awkCut, std::string("mawk ") + kAwkCut + " '" + in + "' >'" + awkOut + "'");
        take(cut, [&] {
            CXyzTextReader reader;
            reader.Open(in);
            std::vector<xyz::CutterLine> found;
            xyz::ScanLines(reader, found);
            for (std::size_t i = 0; i < found.size(); ++i) found[i].selected = i % 2 == 0;
            xyz::XyzOutput output;
            output.Open(out);
            xyz::CutSettings settings;
            settings.columnSelected = {true, false, true, true, false, false, false, false};
            xyz::WriteCut(reader, output, found, settings);
        });
    }
    const bool same = std::system(("cmp -s '" + out + "' '" + awkOut + "'").c_str()) == 0;
    auto row = [&](const char* what, const Timing& t, const Timing* peer) {
        std::printf("  %-34s %7.2f s  %7.0f MB/s", what, t.seconds, mb / t.seconds);
        if (peer) std::printf("  %.2f x mawk", t.seconds / peer->seconds);
        if (peer) std::printf("  peak +%ld kB", t.peakKb);
        std::printf("\n");
    };
    row("wc -l (reading floor)", wc, nullptr);
    row("mawk count", awkCount, nullptr);
    row("ScanLines (opening count)", count, &awkCount);
    row("mawk cut (half the lines, 3 cols)", awkCut, nullptr);
    row("count + WriteCut (the same cut)", cut, &awkCut);
    std::printf("  %lld records counted; the cut is %s mawk's byte for byte\n", static_cast<long long>(records),
                same ? "the same as" : "NOT the same as");
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    std::filesystem::remove(awkOut);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    const std::int64_t megabytes = argc > 2 ? std::atoll(argv[2]) : 1024;
    bench(folder, megabytes / 4);
    bench(folder, megabytes);
    return 0;
}
