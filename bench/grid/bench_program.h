#pragma once
// What the grid benches share: the median time of a few runs (alone, or interleaved with a peer's), the load
// average, a numeric fixture channel, and a survey opened in the program with its grid view made for one channel.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

#include "KVGridView.h"
#include "bench_util.h"
#include "kv/app/KavrelApp.h"
#include "kv/core/FileSession.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/grid/KVGridding.h"
#include "kv/testing/survey_fixture.h"
#include "kv/ui/app.h"

namespace gridbench {

// The median wall time of `runs` calls of f, in seconds.
inline double MedianSeconds(const std::function<void()>& f, int runs)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const auto from = std::chrono::steady_clock::now();
        f();
        t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count());
    }
    return kvbench::median(t);
}

// Wall and process CPU seconds (every thread's) of some work, and the page faults it took (minor: pages first
// touched).
struct Seconds {
    double wall = 0, cpu = 0, faults = 0;
};

inline Seconds TimeOnce(const std::function<void()>& f)
{
    const auto cpuNow = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    };
    const auto faultsNow = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return static_cast<double>(u.ru_minflt);
    };
    const double faultsFrom = faultsNow();
    const auto from = std::chrono::steady_clock::now();
    const double cpuFrom = cpuNow();
    f();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count(), cpuNow() - cpuFrom,
            faultsNow() - faultsFrom};
}

// The medians of `runs` timings of a and of b taken in turns, the order swapped every run, so that a load that
// changes during the run weighs on both alike; also the median of the runs' wall-time ratios a / b.
struct PairedMedians {
    Seconds a, b;
    double ratio = 0;
};

inline PairedMedians MedianPair(const std::function<void()>& a, const std::function<void()>& b, int runs)
{
    std::vector<double> aw, ac, af, bw, bc, bf, r;
    for (int i = 0; i < runs; ++i) {
        Seconds sa, sb;
        if (i % 2 == 0) {
            sa = TimeOnce(a);
            sb = TimeOnce(b);
        } else {
            sb = TimeOnce(b);
            sa = TimeOnce(a);
        }
        aw.push_back(sa.wall);
        ac.push_back(sa.cpu);
        af.push_back(sa.faults);
        bw.push_back(sb.wall);
        bc.push_back(sb.cpu);
        bf.push_back(sb.faults);
        r.push_back(sa.wall / sb.wall);
    }
    using kvbench::median;
    return {{median(aw), median(ac), median(af)}, {median(bw), median(bc), median(bf)}, median(r)};
}

// The one-minute load average, as the figures' companion.
inline double LoadAverage()
{
    double load[1] = {-1};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Gives the document n x n nodes, node (i, j) from node(i, j, x, y, z), the grid description from the rest, and
// the display range of its values with their classes.
inline void InstallSquareGrid(CKVGridDoc& doc, int n, double uMax, double vMax, float angle,
                              const std::function<void(int, int, double&, double&, double&)>& node)
{
    const std::size_t count = std::size_t(n) * std::size_t(n);
    auto* x = new double[count];
    auto* y = new double[count];
    auto* z = new double[count];
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const std::size_t k = std::size_t(j) * std::size_t(n) + std::size_t(i);
            node(i, j, x[k], y[k], z[k]);
        }
    doc.SetNodes(std::unique_ptr<double[]>(x), std::unique_ptr<double[]>(y), std::unique_ptr<double[]>(z),
                 static_cast<long>(count));
    if (!doc.m_pGridding) doc.m_pGridding = std::make_unique<CKVGridding>(&doc);
    doc.m_pGridding->SetGridFromFile(0, uMax, 0, vMax, n, n, 0, 0, angle, 0);
    doc.m_bHasGrid = TRUE;
    double zmin = 0, zmax = 0;
    doc.GetNodeValueRange(zmin, zmax);
    doc.m_dValueMin = zmin;
    doc.m_dValueMax = zmax;
    doc.ComputeNodeClasses(zmin, zmax, 0);
}

// Opens the survey in a new program and makes its grid of `data` over X in channel 0 and Y in channel 1 (the
// data channel made current first when asked). The grid view, or null after saying what failed.
inline CKVGridView* OpenGridView(std::unique_ptr<CKavrelApp>& program, const std::string& survey, int data,
                                 bool makeCurrent)
{
    program = std::make_unique<CKavrelApp>();
    program->m_startPauseMs = 0;
    program->SetCommandLine({survey});
    if (!program->InitInstance() || program->GetSessionList().empty()) {
        std::printf("the survey did not open\n");
        return nullptr;
    }
    CFileSession* session = program->GetSessionList().front();
    program->SetActiveIndex(0);
    if (makeCurrent) session->SetCurrentChannel(data);
    program->ReloadGridDataChannel() = data;
    program->ReloadGridXChannel() = 0;
    program->ReloadGridYChannel() = 1;
    session->BeReadyToGrid();
    for (int i = 0; i < 3; ++i) KVPumpMessages();
    auto* doc = dynamic_cast<CKVGridDoc*>(session->GetGridDocument());
    CKVGridView* view = doc && !doc->Views().empty() ? dynamic_cast<CKVGridView*>(doc->Views().front()) : nullptr;
    if (!view) std::printf("no grid view\n");
    return view;
}

}  // namespace gridbench
