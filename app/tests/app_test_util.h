#pragma once
// The program in-process: an application object started with a command line, its main frame, and survey files to
// open. Every test gets a fresh HOME (so an empty profile) from the test main.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../src/MainFrm.h"
#include "kv/app/KavrelApp.h"
#include "kv/core/FileSession.h"
#include "kv/testing/responder.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"
#include "kv/ui/app.h"
#include "kv/ui/menu.h"

namespace kvapptest {

// Starts the program as InitInstance does; ends it as a close of the main window does.
class AppRun {
public:
    explicit AppRun(std::vector<std::string> args = {}, bool start = true)
    {
        app = std::make_unique<CKavrelApp>();
        app->m_startPauseMs = 0;
        app->SetCommandLine(std::move(args));
        if (start) started = app->InitInstance() != 0;
    }
    ~AppRun() { Close(); }
    AppRun(const AppRun&) = delete;
    AppRun& operator=(const AppRun&) = delete;

    // Starts the program as a first start does, the file prompt of a first start cancelled and no first-run
    // folder kept.
    void StartWithoutPrompt()
    {
        kvtest::Responder r;
        r.ExpectFileDialogCancel(true);
        started = app->InitInstance() != 0;
        app->m_firstRunFolder.clear();
    }
    // Opens a survey as the program opens one; the session it made active, or null.
    CFileSession* Open(const std::string& path, int readOnly = 0)
    {
        if (!app->OpenSurveyFile(OSM_OPEN, nullptr, path, readOnly)) return nullptr;
        KVPumpMessages();
        return app->GetActiveSession();
    }

    CMainFrame* Frame() const { return app ? app->MainFrame() : nullptr; }
    std::vector<CFileSession*>& Sessions() { return app->GetSessionList(); }
    // The close box of the main window; the application object goes afterwards.
    void Close()
    {
        if (!app) return;
        if (CWnd* main = app->m_pMainWnd; main && main->GetSafeHwnd()) main->SendMessage(WM_CLOSE);
        KVPumpMessages();
        app.reset();
    }

    std::unique_ptr<CKavrelApp> app;
    bool started = false;
};

// A survey file of two lines (3 and 2 locations) and two double channels.
inline std::string WriteSurvey(const std::string& name)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 3}, {"L2", 2}};
    kvtest::FixtureChannel x;
    x.name = "X";
    x.units = "m";
    x.values = {1, 2, 3, 4, 5};
    kvtest::FixtureChannel g;
    g.name = "Gravity";
    g.units = "mGal";
    g.values = {10.5, 11.5, 12.5, 13.5, 14.5};
    f.channels = {x, g};
    return f.Write(kvtest::TestPath(name));
}

// One line per item: its depth in blanks, its text and its id (popups and separators without one).
inline void DumpMenu(const CMenu& menu, int depth, std::ostringstream& out)
{
    for (const CMenu::Item& item : menu.Items()) {
        out << std::string(2 * depth, ' ');
        const CMenu* popup = item.popupRef ? item.popupRef : item.popup.get();
        if (item.separator)
            out << "-\n";
        else if (popup) {
            out << item.text << "\n";
            DumpMenu(*popup, depth + 1, out);
        } else
            out << item.text << " " << item.id << "\n";
    }
}

inline std::string DumpMenu(const CMenu& menu)
{
    std::ostringstream out;
    DumpMenu(menu, 0, out);
    return out.str();
}

// The work copies the sessions have in the user's tmp folder.
std::vector<std::string> WorkCopies();

}  // namespace kvapptest
