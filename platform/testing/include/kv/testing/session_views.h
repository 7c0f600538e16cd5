#pragma once
// The views of a session for the tests of the tools that work on it: a main frame and the session's spreadsheet,
// plotter and grid as recording panes, so that the notices a tool sends to the views can be checked.
#include <string>
#include <vector>

#include "kv/core/FileSession.h"
#include "kv/testing/recording_view.h"
#include "kv/ui/app.h"

namespace kvtest {

// A main frame and the spreadsheet, plotter and grid documents of a session, each with a recording view, all
// logging into one log ("ss", "plot", "grid").
struct SessionViews {
    SessionViews() { main.Create(nullptr, "main"), app.m_pMainWnd = &main; }
    ~SessionViews() { app.m_pMainWnd = nullptr; }
    SessionViews(const SessionViews&) = delete;
    SessionViews& operator=(const SessionViews&) = delete;
    void Attach(CFileSession& s) { bind(s, &ss.document, &plot.document, &grid.document); }
    void Detach(CFileSession& s) { bind(s, nullptr, nullptr, nullptr); }
    CWinApp app{"tool-tests"};
    std::vector<std::string> log;
    CFrameWnd main;
    RecordingPane ss{"ss", &log}, plot{"plot", &log}, grid{"grid", &log};

private:
    static void bind(CFileSession& s, CDocument* a, CDocument* b, CDocument* c)
    {
        s.SetSSDocument(a);
        s.SetPlotterDocument(b);
        s.SetGridDocument(c);
    }
};

}  // namespace kvtest
