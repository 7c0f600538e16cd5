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

    Program() { run.StartWithoutPrompt(); }
    // What the tests changed in the files is not kept.
    ~Program()
    {
        for (CFileSession* s : run.Sessions()) s->changed = FALSE;
    }

    CFileSession* Open(const std::string& path, int readOnly = 0) { return run.Open(path, readOnly); }
    static CKVSpreadSheetView* View(CFileSession* s)
    {
        CDocument* doc = s ? s->GetSSDocument() : nullptr;
        if (!doc) return nullptr;
        POSITION pos = doc->GetFirstViewPosition();
        return pos ? dynamic_cast<CKVSpreadSheetView*>(doc->GetNextView(pos)) : nullptr;
    }
    static CKVSpreadSheetDoc* Doc(CFileSession* s) { return dynamic_cast<CKVSpreadSheetDoc*>(s->GetSSDocument()); }
};

// A test on one survey file in the running program, named after the test, with its session, view and document.
struct SheetFixture : ::testing::Test {
    Program p;
    CFileSession* s = nullptr;
    CKVSpreadSheetView* view = nullptr;
    CKVSpreadSheetDoc* doc = nullptr;
    std::string path;

    void OpenFile(const kvtest::SurveyFixture& f, int readOnly = 0)
    {
        path = f.Write(
            kvtest::TestPath(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".kvt"));
        s = p.Open(path, readOnly);
        ASSERT_NE(s, nullptr);
        view = Program::View(s);
        doc = Program::Doc(s);
        ASSERT_NE(view, nullptr);
    }
    // Makes a block of the channel at a display position current.
    void Select(int position, long previous, long current)
    {
        s->SetDisplayCurrentChannel(position);
        s->prevLocation = previous;
        s->currentLocation = current;
    }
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
