#pragma once
// What the grid benches share: the median time of a few runs, a numeric fixture channel, and a survey opened in
// the program with its grid view made for one channel.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KVGridView.h"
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
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

inline kvtest::FixtureChannel Channel(const std::string& name, std::vector<double> values)
{
    kvtest::FixtureChannel c;
    c.name = name;
    c.values = std::move(values);
    return c;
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
    doc.SetNodes(x, y, z, static_cast<long>(count));
    if (!doc.m_pGridding) doc.m_pGridding = new CKVGridding(&doc);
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
