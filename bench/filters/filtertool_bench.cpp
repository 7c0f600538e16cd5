// The filter tool's runs on one line of 10^6 doubles beside their numpy and scipy twins (filtertool_peer.py, in
// the same run and the same folder): (a) a low pass of order 4 over segments of 1024 replacing 512, Run to the
// end (the files made and prefilled, every segment read, transformed both ways and written, one worker a piece);
// (b) a median of half width 2, and the same median over ten lines of 10^5. The fastest of three runs of each;
// the split of the time into creating the files, reads, transforms and writes, and the hand-overs between workers.
//   QT_QPA_PLATFORM=offscreen build/bin/kv_bench_filtertool [folder [locations, default 10^6]]
// With another number of locations the line has that many and the ten lines a tenth each.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FilterModel.h"
#include "FilterRun.h"
#include "kv/core/FileSession.h"
#include "kv/testing/survey_fixture.h"

namespace {

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<double> line(long n, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> g(0.0, 0.2);
    std::vector<double> v(n);
    for (long i = 0; i < n; ++i) v[i] = 50000.0 + 30.0 * std::sin(2e-3 * i) + 2.0 * std::sin(0.9 * i) + g(random);
    return v;
}

struct Run {
    double seconds = 1e300;
    kvfilter::CFilterChain::Timings times;
    std::int64_t pieces = 0;
};

Run run(CFileSession& s, kvfilter::FilterKind kind, int repeat = 3)
{
    kvfilter::CFilterModel m;
    m.Load(s);
    m.SetFilter(kind);
    if (kvfilter::IsFrequencyFilter(kind)) {
        m.TypeFftLength(1024);
        m.TypeReplaceCount(512);
    }
    kvfilter::FilterSettings settings;
    settings.channel = 0;
    settings.filter.kind = kind;
    settings.filter.lowCut = 0.1f;
    settings.filter.lowOrder = 4;
    settings.filter.halfWidth = 2;
    settings.lines = m.selections;
    settings.listed = m.listed;
    Run best;
    for (int k = 0; k < repeat; ++k) {
        kvfilter::CFilterChain chain(s, settings);
        const double t0 = now();
        if (kvfilter::RunFilter(chain) != KVToolStatus::Done) std::fprintf(stderr, "run failed\n");
        const double t = now() - t0;
        if (t < best.seconds) {
            best.seconds = t;
            best.times = chain.Times();
            best.pieces = chain.Pieces();
        }
    }
    return best;
}

void show(const char* name, const Run& r)
{
    std::printf("%-34s %8.3f s  (%lld pieces; files %.3f, reads %.3f, transforms %.3f, writes %.3f s; hand-overs "
                "mean %.1f us, of which %.1f us until the handler, longest %.1f us)\n",
                name, r.seconds, static_cast<long long>(r.pieces), r.times.create, r.times.reads, r.times.transforms,
                r.times.writes, r.times.meanHandOverUs, r.times.meanWakeUs, r.times.longestHandOverUs);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    const long n = argc > 2 ? std::max(10L, std::atol(argv[2])) / 10 * 10 : 1000000;
    const std::vector<double> x = line(n, 1);
    kvtest::SurveyFixture big;
    big.lines = {{"L1", n}};
    kvtest::FixtureChannel c;
    c.name = "Mag";
    c.values = x;
    big.channels = {c};
    std::string path = big.Write(folder + "/filtertool-bench-" + std::to_string(n) + ".kvt");
    kvtest::SurveyFixture ten;
    for (int l = 0; l < 10; ++l) ten.lines.push_back({"L" + std::to_string(l + 1), n / 10});
    c.values = line(n, 2);
    ten.channels = {c};
    std::string tenPath = ten.Write(folder + "/filtertool-bench-10x" + std::to_string(n / 10) + ".kvt");
    const std::string raw = folder + "/filtertool-bench-line.bin";
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(x.data()), static_cast<std::streamsize>(x.size() * sizeof(double)));

    CFileSession s, s10;
    if (s.Open(OSM_OPEN, nullptr, path, 0) != 1 || s10.Open(OSM_OPEN, nullptr, tenPath, 0) != 1) {
        std::fprintf(stderr, "the survey files could not be opened\n");
        return 1;
    }
    const Run low = run(s, kvfilter::FilterKind::LowPass);
    const Run median = run(s, kvfilter::FilterKind::Median);
    const Run median10 = run(s10, kvfilter::FilterKind::Median);

    std::map<std::string, double> peer;
    const std::string command = std::string(KV_PYTHON " '") + KV_FILTERTOOL_PEER + "' '" + raw + "' '" + folder + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char name[64];
    double seconds = 0;
    while (pipe && std::fscanf(pipe.get(), "%63s %lf", name, &seconds) == 2) peer[name] = seconds;
    pipe.reset();
    std::remove(raw.c_str());

    std::printf("one line of %ld doubles (folder %s)\n", n, folder.c_str());
    show("(a) low pass, order 4, M 1024, N 512", low);
    std::printf("    numpy twin of that work          %8.3f s   ratio %.2f (goal 1.5)\n", peer["twin_lowpass"],
                low.seconds / peer["twin_lowpass"]);
    std::printf("    ten sosfiltfilt runs             %8.3f s\n", peer["sosfiltfilt10"]);
    show("(b) median, half width 2", median);
    std::printf("    ndimage.median_filter(size=5)    %8.3f s   ratio %.2f (goal 3)\n", peer["median_1e6"],
                median.seconds / peer["median_1e6"]);
    std::printf("    signal.medfilt(5) (no bar)       %8.3f s\n", peer["medfilt_1e6"]);
    show("    median over ten lines of a tenth", median10);
    std::printf("    %ld points against ten times %ld: ratio %.2f (goal 1.3)\n", n, n / 10,
                median.seconds / median10.seconds);
    s.changed = s10.changed = FALSE;
    std::filesystem::remove(path);
    std::filesystem::remove(tenPath);
    return 0;
}
