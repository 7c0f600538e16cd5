// Start-up and shutdown of the program: the first file, the first run, the question about the last file, the
// installer and automation roles; the spreadsheet font kept in the profile; splash and About.
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "../src/SplashWnd.h"
#include "../src/view_libraries.h"
#include "app_test_util.h"
#include "kv/sys/folders.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/doc.h"

// Starts the whole program in-process through AppRun and then checks its sessions, main window,
// profile and work copies. A Responder stands in for the user: it has to exist, with the prompts
// of the start already expected, before the AppRun is made, while dialogs opened later can be
// added during the run. Passing false as AppRun's second argument leaves InitInstance to the test,
// so that state can be prepared first. Tests with successive runs put each in its own block,
// because what one run leaves in the profile is what the next one reads.
std::vector<std::string>& KVProbeViewCalls();

using kvapptest::AppRun;
using kvapptest::WriteSurvey;

namespace kvapptest {
std::vector<std::string> WorkCopies()
{
    std::vector<std::string> names;
    const std::string folder = KVJoinPath(KVJoinPath(KVDataHome(), "Kavrel"), "tmp");
    // With the error code passed in, a missing folder gives an empty iteration instead of an
    // exception. An empty list therefore means either no tmp folder or nothing in it.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    return names;
}
}  // namespace kvapptest

namespace {

TEST(StartUp, AFileOnTheCommandLineOpensOnceWithoutAQuestion)
{
    const std::string file = WriteSurvey("line.kvt");
    kvtest::Responder r;  // any prompt fails the test
    AppRun run({file});
    ASSERT_TRUE(run.started);
    // ASSERT rather than EXPECT, since the next line indexes the list.
    ASSERT_EQ(run.Sessions().size(), 1u);
    EXPECT_EQ(run.Sessions()[0]->GetFileName(), file);
    EXPECT_EQ(run.app->GetActiveIndex(), 0);
    EXPECT_EQ((*run.app->m_pRecentFileList)[0], file);
    EXPECT_EQ(run.app->GetProfileString("LastPath", "KVT"), file);
    EXPECT_EQ(kvapptest::WorkCopies().size(), 1u);
    EXPECT_TRUE(run.Frame()->IsZoomed());
    run.Close();
    // The work copy goes with the session.
    EXPECT_TRUE(kvapptest::WorkCopies().empty());
}

TEST(StartUp, TheFirstRunShowsTheExamplesBesideTheProgramFolder)
{
    kvtest::Responder r;
    std::string proposed;
    // The handler runs while AppRun is being constructed, so it writes to a variable declared
    // before the run, and the path is compared only afterwards.
    r.ExpectOpenFile({}, [&](const KVFileDialogRequest& q) {
        proposed = q.fileName;
        EXPECT_EQ(q.title, "Open KVT file");
        EXPECT_EQ(q.filter, "KVT files (*.kvt;*.svy)|*.kvt;*.svy|");
        EXPECT_TRUE(q.flags & OFN_FILEMUSTEXIST);
        EXPECT_TRUE(q.flags & OFN_HIDEREADONLY);
    });
    AppRun run;
    // Cancelled: the program runs on without a file.
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.Sessions().empty());
    EXPECT_EQ(run.app->GetActiveIndex(), -1);
    EXPECT_TRUE(run.Frame()->IsWindowVisible());
    const std::string parent = KVFolderOf(KVProgramFolder());
    EXPECT_EQ(proposed, parent + "/Examples/*.kvt");
    EXPECT_TRUE(r.Done());
}

TEST(StartUp, AFileNamedFromTheCurrentFolderIsRememberedByItsFullPath)
{
    const std::string file = WriteSurvey("here.kvt");
    // The current folder belongs to the whole process, so it is kept here and set back after the
    // run's block has ended.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(kvtest::TestDir());
    {
        kvtest::Responder r;
        // The relative name has to be resolved against the current folder: the session and the
        // recent file list are both compared with the full path from WriteSurvey.
        AppRun run({"./here.kvt"});
        ASSERT_EQ(run.Sessions().size(), 1u);
        EXPECT_EQ(run.Sessions()[0]->GetFileName(), file);
        EXPECT_EQ((*run.app->m_pRecentFileList)[0], file);
    }
    std::filesystem::current_path(cwd);
}

TEST(StartUp, ALaterStartAsksAboutTheLastFile)
{
    const std::string file = WriteSurvey("last.kvt");
    {
        // This run only leaves its file in the profile. It ends with the block, before the next
        // application object is made.
        AppRun first({file});
        ASSERT_EQ(first.Sessions().size(), 1u);
    }
    const std::string question = "The last opened file is " + file + "\nDo you want to open the file ?";
    {
        // Yes opens it.
        kvtest::Responder r;
        r.Expect(question, IDYES);
        AppRun run;
        ASSERT_EQ(run.Sessions().size(), 1u);
        EXPECT_EQ(run.Sessions()[0]->GetFileName(), file);
    }
    {
        // No drops the File menu down instead.
        kvtest::Responder r;
        r.Expect(question, IDNO);
        // The handler just notes which menu was tracked. The frame can't be asked for its File
        // menu until the constructor of run has returned, so the comparison comes later and is by
        // pointer: it must be the frame's own submenu, not a copy.
        CMenu* tracked = nullptr;
        r.ExpectModal("menu", 0, [&](void* menu) -> std::intptr_t {
            tracked = static_cast<CMenu*>(menu);
            return 0;
        });
        AppRun run;
        EXPECT_TRUE(run.Sessions().empty());
        ASSERT_NE(tracked, nullptr);
        EXPECT_EQ(tracked, run.Frame()->GetMainMenu()->GetSubMenu(0));
        EXPECT_TRUE(r.Done());
    }
}

TEST(StartUp, AFileThatCannotBeOpenedLeavesTheProgramUpWithoutASession)
{
    const std::string foreign = kvtest::TestPath("notes.kvt");
    kvtest::WriteBytes(foreign, "these are no survey data\n");
    const std::string missing = kvtest::TestPath("gone.kvt");
    const std::string folder = kvtest::TestPath("folder.kvt");
    std::filesystem::create_directories(folder);
    // Three different failures: a file that can be read but has no survey header, a path that does
    // not exist, and a directory whose name ends like a survey file. Each gets its own Responder
    // with one expected message, so a second prompt would fail the case.
    for (const std::string& file : {foreign, missing, folder}) {
        SCOPED_TRACE(file);
        kvtest::Responder r;
        // The session reports what it can tell; a file that is no survey file is refused saying why.
        if (file == foreign)
            r.Expect("The survey file " + foreign +
                         " is damaged: its header has no line \"PROFILES START\" (the file may be cut short).",
                     IDOK);
        // Only the system's error text is matched here and for the folder, so the wording around
        // it may change.
        if (file == missing) r.ExpectContaining("No such file", IDOK);
        if (file == folder) r.ExpectContaining("Is a directory", IDOK);
        AppRun run({file});
        ASSERT_TRUE(run.started);
        EXPECT_TRUE(run.Sessions().empty());
        EXPECT_EQ(run.app->GetActiveIndex(), -1);
        EXPECT_TRUE(run.Frame()->IsWindowVisible());
        // A refused file must not leave its work copy behind either.
        EXPECT_TRUE(kvapptest::WorkCopies().empty());
    }
}

TEST(StartUp, AWindowClosedDuringThePauseEndsTheStartWithoutOpeningAFile)
{
    const std::string file = WriteSurvey("line.kvt");
    kvtest::Responder r;
    // InitInstance is called by hand below, because the pause and the closing timer have to be set
    // up before it runs.
    AppRun run({file}, false);
    run.app->m_startPauseMs = 400;
    KVPumpMessages();  // Qt's application object, for the timer
    // The user closes the window as soon as it shows.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&closer] {
        CWnd* main = AfxGetMainWnd();
        // Ticks that come before the main window exists or is visible do nothing, and the timer
        // goes on. At one tick every 20 ms, the 400 ms pause leaves room for about twenty tries.
        if (!main || !main->Widget() || !main->Widget()->isVisible()) return;
        // Stopped before the message is sent, so that no later tick sends a second WM_CLOSE.
        closer.stop();
        main->SendMessage(WM_CLOSE);
    });
    closer.start(20);
    EXPECT_FALSE(run.app->InitInstance());
    EXPECT_EQ(run.app->m_pMainWnd, nullptr);
    EXPECT_TRUE(run.Sessions().empty());
    EXPECT_TRUE(kvapptest::WorkCopies().empty());
}

TEST(StartUp, TheViewLibrariesThatAreThereRegisterInTheirOrder)
{
    // The list is a static that outlives each run, so starts made by earlier tests in the same
    // process would still be in it.
    KVProbeViewCalls().clear();
    kvtest::Responder r;
    r.ExpectFileDialogCancel(true);
    AppRun run;
    // The plotter's comes before the grid's; the spreadsheet's, where the tree builds it, registers the first
    // template, and counts as absent where it does not.
    EXPECT_EQ(KVProbeViewCalls(), (std::vector<std::string>{"plotter", "grid"}));
#ifdef KV_HAVE_SPREADSHEET
    EXPECT_TRUE(KVHasViewInitializer("InitKVSpreadSheet"));
    ASSERT_FALSE(run.app->DocTemplates().empty());
    std::string name;
    run.app->DocTemplates().front()->GetDocString(name, CDocTemplate::docName);
    EXPECT_EQ(name, "KVSpreadSheet");
#else
    EXPECT_FALSE(KVHasViewInitializer("InitKVSpreadSheet"));
#endif
    EXPECT_TRUE(KVHasViewInitializer("InitKVPlotter"));
    EXPECT_TRUE(KVHasViewInitializer("InitKVGrid"));
}

TEST(StartUp, TheInstallerRoleShowsNoWindow)
{
    kvtest::Responder r;
    AppRun run({"-copy"});
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.app->m_pMainWnd, nullptr);
    EXPECT_EQ(CSplashWindow::Current(), nullptr);
}

TEST(StartUp, AutomationMakesTheFrameButShowsNothingAndOpensNothing)
{
    const std::string file = WriteSurvey("line.kvt");
    kvtest::Responder r;
    // The file is named only to show that this role ignores it: the session list must stay empty.
    AppRun run({"-Automation", file});
    ASSERT_TRUE(run.started);
    ASSERT_NE(run.Frame(), nullptr);
    EXPECT_FALSE(run.Frame()->Widget()->isVisible());
    EXPECT_NE(run.Frame()->GetMainMenu(), nullptr);
    EXPECT_EQ(CSplashWindow::Current(), nullptr);
    EXPECT_TRUE(run.Sessions().empty());
}

TEST(StartUp, TheSplashGoesByItselfAfterThreeQuartersOfASecond)
{
    kvtest::Responder r;
    r.ExpectFileDialogCancel(true);
    AppRun run;
    CSplashWindow* splash = CSplashWindow::Current();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->m_picture.GetSize(), CSize(524, 318));
    EXPECT_EQ(splash->m_versionLabel.GetSize(), CSize(110, 20));
    // A second call while it is up makes no other.
    CSplashWindow::ShowSplashScreen(run.Frame());
    EXPECT_EQ(CSplashWindow::Current(), splash);
    // The picture, and over it at (395, 93) the version label combined with AND: the label's dark letters show,
    // its white leaves the picture.
    const std::string png = kvtest::ArtefactPath("splash.png");
    ASSERT_TRUE(kvtest::RenderToPng(splash, png));
    CBitmap shot;
    ASSERT_TRUE(shot.LoadFile(png));
    // The mask drops the top byte, which holds no colour. White is 0xFFFFFF, so white AND a
    // picture pixel gives that pixel back, while a black 0x000000 gives black.
    auto andOf = [](COLORREF a, COLORREF b) {
        return a & b & 0xFFFFFF;
    };
    int letters = 0;
    // The label covers x 395 to 504 and y 93 to 112, which lies wholly inside the 524 by 318
    // picture.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 110; ++x) {
            const COLORREF label = splash->m_versionLabel.GetPixel(x, y) & 0xFFFFFF;
            const COLORREF below = splash->m_picture.GetPixel(395 + x, 93 + y) & 0xFFFFFF;
            ASSERT_EQ(shot.GetPixel(395 + x, 93 + y) & 0xFFFFFF, andOf(label, below)) << x << "," << y;
            if (label != 0xFFFFFF) ++letters;
        }
    // An entirely white label would pass the pixel comparison above, so more than 50 of its 2200
    // pixels must be something other than white.
    EXPECT_GT(letters, 50);
    EXPECT_EQ(shot.GetPixel(10, 10) & 0xFFFFFF, splash->m_picture.GetPixel(10, 10) & 0xFFFFFF);
    // Comes last, since there is no splash left to measure afterwards. The 3000 ms are only the
    // limit for waiting; the wait ends as soon as the splash has gone.
    EXPECT_TRUE(KVPumpUntil([] { return CSplashWindow::Current() == nullptr; }, 3000));
}

TEST(StartUp, TheAboutBoxNamesTheVersion)
{
    kvtest::Responder r;
    r.ExpectFileDialogCancel(true);
    AppRun run;
    std::string text;
    bool logo = false;
    // Added only now because the start does not open this dialog; the command below does.
    // SendMessage returns after the dialog has been answered, so text and logo are filled in by
    // the time they are checked.
    r.ExpectDialog<CAboutDlg>(CAboutDlg::IDD, [&](CAboutDlg& about) -> std::intptr_t {
        text = about.GetDlgItemText(1008);
        kvtest::RenderToPng(&about, kvtest::ArtefactPath("about.png"));
        logo = about.m_logo.GetSize() == CSize(389, 184);
        return IDOK;
    });
    run.Frame()->SendMessage(WM_COMMAND, 57664, 0);
    EXPECT_EQ(text, "Kavrel 2.2.0.0");
    EXPECT_TRUE(logo);
}

// ------------------------------------------------------------------------------------------------ font

TEST(SpreadsheetFont, TheChosenFontIsStoredAndReadAtTheNextStart)
{
    LOGFONT chosen;
    std::snprintf(chosen.lfFaceName, LF_FACESIZE, "%s", "Liberation Mono");
    chosen.lfHeight = -17;
    chosen.lfWeight = FW_BOLD;
    chosen.lfItalic = 1;
    {
        kvtest::Responder r;
        r.ExpectFileDialogCancel(true);
        AppRun run;
        // Never changed: the system message font in black.
        EXPECT_STREQ(run.app->GetSpreadsheetFont().lfFaceName, KVMessageFont().lfFaceName);
        EXPECT_EQ(run.app->GetSpreadsheetFont().lfHeight, KVMessageFont().lfHeight);
        EXPECT_EQ(run.app->GetSpreadsheetFontColor(), 0u);
        r.ExpectModal("font", 0, [&](void* object) -> std::intptr_t {
            auto* dialog = static_cast<CFontDialog*>(object);
            EXPECT_TRUE(dialog->m_cf.Flags & CF_EFFECTS);
            EXPECT_TRUE(dialog->m_cf.Flags & CF_SCREENFONTS);
            // Plays the user's choice: the font and colour are put into the dialog's own fields,
            // and IDOK makes the program take them from there.
            dialog->m_lf = chosen;
            dialog->m_cf.rgbColors = RGB(0, 0, 200);
            return IDOK;
        });
        run.Frame()->SendMessage(WM_COMMAND, 2818, 0);
    }
    kvtest::Responder r;
    r.ExpectFileDialogCancel(true);
    AppRun next;
    // Compares every byte of the structure, including those behind the end of the face name, so
    // the font has to come back from the profile exactly as it was stored.
    EXPECT_EQ(std::memcmp(&next.app->GetSpreadsheetFont(), &chosen, sizeof(LOGFONT)), 0);
    EXPECT_EQ(next.app->GetSpreadsheetFontColor(), RGB(0, 0, 200));
}

TEST(SpreadsheetFont, AStoredValueOfTheWrongSizeOrAnUnreadableProfileGivesTheDefaults)
{
    // Each case damages the profile in one way before the start. The checks are the same for all
    // of them, because a value that was not damaged was never stored and has to give its default
    // too.
    struct Case {
        const char* name;
        std::function<void(CKavrelApp&)> spoil;
    };
    const Case cases[] = {
        {"short font",
         [](CKavrelApp& a) {
             // Eight bytes are fewer than a LOGFONT holds; in the next case the same eight are
             // more than the four of a COLORREF.
             a.WriteProfileBinary("", "SS_Font", "abcdefgh", 8);
         }},
        {"long colour",
         [](CKavrelApp& a) {
             a.WriteProfileBinary("", "SS_Font_Color", "abcdefgh", 8);
         }},
        {"not hex",
         [](CKavrelApp& a) {
             a.WriteProfileString("", "SS_Font", "zz-not-bytes");
         }},
        {"unreadable",
         [](CKavrelApp& a) {
             // A directory takes the place of the profile file, so the path exists but can't be
             // read as a file.
             std::filesystem::remove(a.Profile().Path());
             std::filesystem::create_directories(a.Profile().Path());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case keeps the damage of one from reaching the next.
        kvtest::MakeFreshTestDir();
        {
            AppRun prepare({}, false);
            // InitInstance does not run here, so the key is set by hand before the damage is done.
            // It has to be the one the program itself uses, or the start below would not see the
            // damaged values and the test would pass without proving anything.
            prepare.app->SetRegistryKey("Zolvar Quentis");
            c.spoil(*prepare.app);
        }
        kvtest::Responder r;
        r.ExpectFileDialogCancel(true);
        AppRun run;
        const LOGFONT defaults = KVMessageFont();
        EXPECT_STREQ(run.app->GetSpreadsheetFont().lfFaceName, defaults.lfFaceName);
        EXPECT_EQ(run.app->GetSpreadsheetFont().lfHeight, defaults.lfHeight);
        EXPECT_EQ(run.app->GetSpreadsheetFontColor(), 0u);
    }
}

}  // namespace
