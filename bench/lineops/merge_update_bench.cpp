// The update merge on large files: file 1 of n records in one line, file 2 of n records whose numeric keys come
// in random order, one Replace column, no interpolation. Times the engine from its start to "DONE" on warm
// files, and the whole of it as the dialog does it (work copy, engine, save of file 1, work copy deleted).
//   kv_bench_merge_update generate <folder> <n>     writes file1.kvt and file2.kvt
//   kv_bench_merge_update run <folder>              prints the two times
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "MergeEngine.h"
#include "kv/core/UAC.h"
#include "kv/sys/copy.h"
#include "kv/testing/recording_target.h"
#include "kv/testing/survey_fixture.h"
#include "kv/user_messages.h"

namespace {

// CPU seconds of the calling thread (less moved than the wall clock by other work on the machine).
double threadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

kvtest::FixtureChannel channel(const std::string& name, std::vector<double> values)
{
    kvtest::FixtureChannel c;
    c.name = name;
    c.dataType = 1;
    c.values = std::move(values);
    return c;
}

// The same data as pandas_peer.py makes: keys 0 .. n-1 in file 1, a shuffled copy in file 2 with values 2k + 1.
int generate(const std::string& folder, long n)
{
    std::vector<double> keys1(n), target(n, 1e30), keys2(n), values2(n);
    for (long k = 0; k < n; ++k) keys1[k] = double(k);
    std::vector<long> order(n);
    for (long k = 0; k < n; ++k) order[k] = k;
    std::mt19937_64 rng(12345);
    std::shuffle(order.begin(), order.end(), rng);
    for (long k = 0; k < n; ++k) {
        keys2[k] = double(order[k]);
        values2[k] = 2.0 * double(order[k]) + 1.0;
    }
    kvtest::SurveyFixture f1, f2;
    f1.lines = {{"L1", n}};
    f1.channels = {channel("KEY", keys1), channel("VALUE", target)};
    f2.lines = {{"L1", n}};
    f2.channels = {channel("KEY", keys2), channel("VALUE", values2)};
    f1.Write(folder + "/file1.kvt");
    f2.Write(folder + "/file2.kvt");
    return 0;
}

int run(const std::string& folder)
{
    const std::string path1 = folder + "/file1.kvt", path2 = folder + "/file2.kvt";
    std::vector<UpdateColumn> columns = {{1, 1, UPD_REPLACE}};
    LineLinkTable links;
    double cpu = 0;
    auto once = [&](const std::string& work, bool save) {
        CKVFileUtil f1, f2;
        if (!f1.SetFileName(work, SVY_READ_WRITE, nullptr) || !f2.SetFileName(path2, SVY_READ_ONLY, nullptr))
            return -1.0;
        kvtest::RecordingTarget window;
        window.TextParams(UM_TEXT, false, true);
        std::atomic<int> cancel{0};
        CMergeEngine e(static_cast<HWND>(&window));
        e.m_mode = MM_UPDATE;
        e.m_file1 = &f1;
        e.m_file2 = &f2;
        e.m_precision = 3;
        e.m_cancel = &cancel;
        e.m_columns = &columns;
        e.m_links = &links;
        const auto start = std::chrono::steady_clock::now();
        std::thread worker([&] {
            const double c0 = threadCpu();
            MergeThreadProc(&e);
            cpu = threadCpu() - c0;
        });
        worker.join();
        const double engine = seconds(start);
        if (save && !f1.SaveFile(path1 + ".out", nullptr)) return -1.0;
        f1.CloseCurFile();
        return engine;
    };
    // Engine alone, on a copy of file 1 (warm files: the copy is read once first).
    const std::string work = folder + "/work.kvt";
    KVCopyFile(path1, work, false);
    once(work, false);
    KVCopyFile(path1, work, false);
    const double engine = once(work, false);
    const double engineCpu = cpu;
    // End to end: the work copy in the user's tmp folder, the engine, the save of file 1, the copy deleted.
    const auto start = std::chrono::steady_clock::now();
    std::string tmp;
    CUAC::GetUserKavrelTempDirectory(tmp);
    const std::string copy = tmp + "/file1~bench.kvt";
    KVCopyFile(path1, copy, false);
    once(copy, true);
    std::filesystem::remove(copy);
    const double whole = seconds(start);
    std::filesystem::remove(path1 + ".out");
    std::printf("engine: %.3f s (cpu %.3f s), end to end (work copy, engine, save): %.3f s\n", engine, engineCpu,
                whole);
    return engine < 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "generate" && argc == 4) return generate(argv[2], std::atol(argv[3]));
    if (what == "run" && argc == 3) return run(argv[2]);
    std::fprintf(stderr, "usage: %s generate <folder> <n> | run <folder>\n", argv[0]);
    return 2;
}
