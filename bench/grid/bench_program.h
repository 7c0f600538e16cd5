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
