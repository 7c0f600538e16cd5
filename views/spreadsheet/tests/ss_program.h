#pragma once
// The running program offscreen for the spreadsheet's tests: files opened as the program opens them, and the
// view and document of a file.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

#include "app_test_util.h"
#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/testing/responder.h"
#include "ss_fixture.h"

namespace sstest {

struct Program {
    // Documents standing in for a plotter and a grid view outlive the sessions that name them.
    CDocument plotter, grid;
    kvapptest::AppRun run{{}, false};

    Program()
    {
        kvtest::Responder r;
        r.ExpectFileDialogCancel(true);
        run.started = run.app->InitInstance() != 0;
        run.app->m_firstRunFolder.clear();
    }
    // What the tests changed in the files is not kept.
    ~Program()
    {
        for (CFileSession* s : run.Sessions()) s->changed = FALSE;
    }

    CFileSession* Open(const std::string& path)
    {
        if (!run.app->OpenSurveyFile(OSM_OPEN, nullptr, path, 0)) return nullptr;
        KVPumpMessages();
        return run.app->GetActiveSession();
    }
    static CKVSpreadSheetView* View(CFileSession* s)
    {
        CDocument* doc = s ? s->GetSSDocument() : nullptr;
        if (!doc) return nullptr;
        POSITION pos = doc->GetFirstViewPosition();
        return pos ? dynamic_cast<CKVSpreadSheetView*>(doc->GetNextView(pos)) : nullptr;
    }
    static CKVSpreadSheetDoc* Doc(CFileSession* s) { return dynamic_cast<CKVSpreadSheetDoc*>(s->GetSSDocument()); }
};

// Runs the event loop (timers included) until the condition holds, at most two seconds.
inline bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

}  // namespace sstest
