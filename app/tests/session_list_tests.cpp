// The list of open sessions and the file commands: which session becomes active, closing with the save question,
// the recent files, import, Save and the File Manager.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../src/FileManagerDlg.h"
#include "app_test_util.h"
#include "kv/testing/recording_view.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/doc.h"
#include "kv/ui/view.h"
#include "kv/user_messages.h"
#include "survey_test_util.h"

using kvapptest::AppRun;
using kvapptest::WriteSurvey;

namespace {

// A program with n files open, the last one active.
struct Opened : AppRun {
    explicit Opened(int n) : AppRun({}, false)
    {
        app->SetCommandLine({});
        kvtest::Responder r;
        r.ExpectFileDialogCancel(true);
        started = app->InitInstance() != 0;
        // The first run's dialog was cancelled; later opens name their file.
        app->m_firstRunFolder.clear();
        for (int i = 0; i < n; ++i) {
            files.push_back(WriteSurvey("file" + std::to_string(i + 1) + ".kvt"));
            app->OpenSurveyFile(OSM_OPEN, nullptr, files.back(), 0);
        }
    }
    CFileSession* S(int i) { return Sessions()[static_cast<std::size_t>(i)]; }
    void Shows(int i, bool ss, bool plot, bool grid)
    {
        S(i)->ssShown = ss;
        S(i)->plotShown = plot;
        S(i)->gridShown = grid;
    }
    std::vector<std::string> files;
};

TEST(SessionList, TheActiveSessionAfterTheViewsChanged)
{
    // Views shown per session (s: spreadsheet, p: plotter, g: grid, -: none), the active one before, after.
    struct Case {
        const char* shown[4];
        int active, expected;
        bool noView;  // "NoApplicationView" goes to the frame
    };
    const Case cases[] = {
        {{"spg", "s", "-", "p"}, 0, 0, false},  // all three views shown: it stays
        {{"s", "-", "p", "g"}, 1, 3, false},  // walks up; the last one showing a view wins
        {{"s", "p", "-", "-"}, 2, 0, false},  // none above: walks down, the lowest wins
        {{"-", "-", "-", "-"}, 2, 2, true},  // none at all
        {{"-", "g", "-", "s"}, 0, 3, false},
        {{"s", "s", "s", "s"}, 3, 3, false},  // the active one shows a view itself
    };
    Opened run(4);
    ASSERT_EQ(run.Sessions().size(), 4u);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown[0]) + "|" + c.shown[1] + "|" + c.shown[2] + "|" + c.shown[3]);
        for (int i = 0; i < 4; ++i) {
            const std::string v = c.shown[i];
            run.Shows(i, v.find('s') != std::string::npos, v.find('p') != std::string::npos,
                      v.find('g') != std::string::npos);
        }
        run.app->SetActiveIndex(c.active);
        run.Frame()->m_lineCombo.EnableWindow(TRUE);
        run.app->SelectActiveSession();
        EXPECT_EQ(run.app->GetActiveIndex(), c.expected);
        // The frame disables its line selector on "NoApplicationView".
        EXPECT_EQ(!run.Frame()->m_lineCombo.IsWindowEnabled(), c.noView);
    }
}

TEST(SessionList, ClosingTheSecondOfThreeWhileTheThirdIsActive)
{
    Opened run(3);
    ASSERT_EQ(run.app->GetActiveIndex(), 2);
    CFileSession* third = run.S(2);
    run.app->CloseSession(1);
    ASSERT_EQ(run.Sessions().size(), 2u);
    EXPECT_EQ(run.app->GetActiveIndex(), 1);
    EXPECT_EQ(run.S(1), third);
    // Closing the last leaves none active.
    run.app->CloseSession(1);
    run.app->CloseSession(0);
    EXPECT_EQ(run.app->GetActiveIndex(), -1);
    EXPECT_TRUE(kvapptest::WorkCopies().empty());
    // An index past the list does nothing.
    run.app->CloseSession(0);
}

// The refresh notices a spreadsheet view got, each with its session's index at that moment.
std::vector<std::pair<int, int>> refreshes(const kvtest::RecordingView& view)
{
    std::vector<std::pair<int, int>> out;
    for (const auto& n : view.Notices(UM_REFRESH_CHANNEL_DATA))
        out.push_back({static_cast<int>(n.wParam), static_cast<int>(n.lParam)});
    return out;
}

TEST(SessionList, LaterSpreadsheetsAreToldThatTheirSessionMovesDown)
{
    Opened run(3);
    std::vector<std::unique_ptr<CDocument>> docs;
    std::vector<kvtest::RecordingView*> views;
    for (int i = 0; i < 3; ++i) {
        docs.push_back(std::make_unique<CDocument>());
        docs.back()->m_bAutoDelete = FALSE;
        auto* view = new kvtest::RecordingView;
        ASSERT_TRUE(view->Create(nullptr, {}, WS_CHILD, CRect(0, 0, 50, 50), run.Frame(), 100 + i, nullptr));
        docs.back()->AddView(view);
        run.S(i)->SetSSDocument(docs.back().get());
        views.push_back(view);
    }
    run.app->CloseSession(1);
    // The closed one and the later one (now at index 1) hear of it; the earlier one does not.
    EXPECT_TRUE(refreshes(*views[0]).empty());
    EXPECT_EQ(refreshes(*views[1]), (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(refreshes(*views[2]), (std::vector<std::pair<int, int>>{{1, 0}}));
    // Of the last two, the one closed first is told; the only one left then is not.
    run.app->CloseSession(0);
    EXPECT_EQ(refreshes(*views[0]).size(), 1u);
    EXPECT_EQ(refreshes(*views[2]).size(), 2u);
    run.app->CloseSession(0);
    EXPECT_EQ(refreshes(*views[2]).size(), 2u);
    EXPECT_EQ(run.app->GetActiveIndex(), -1);
    for (kvtest::RecordingView* v : views) {
        v->DestroyWindow();
        delete v;
    }
}

TEST(SessionList, CancellingTheOpenDialogLeavesTheListAsItWas)
{
    Opened run(1);
    kvtest::Responder r;
    r.ExpectFileDialogCancel(true);
    run.Frame()->SendMessage(WM_COMMAND, 57601, 0);
    EXPECT_EQ(run.Sessions().size(), 1u);
    EXPECT_EQ(run.app->GetActiveIndex(), 0);
    // The dialog starts at the file opened last.
    const std::string other = WriteSurvey("other.kvt");
    r.ExpectOpenFile({other}, [&](const KVFileDialogRequest& q) { EXPECT_EQ(q.fileName, run.files[0]); });
    run.Frame()->SendMessage(WM_COMMAND, 57601, 0);
    ASSERT_EQ(run.Sessions().size(), 2u);
    EXPECT_EQ(run.app->GetActiveIndex(), 1);
    EXPECT_EQ(run.app->GetProfileString("LastPath", "KVT"), other);
}

TEST(SessionList, ARecentEntryToADeletedFileIsDropped)
{
    const std::string kept = WriteSurvey("kept.kvt");
    const std::string gone = WriteSurvey("gone.kvt");
    {
        AppRun first({kept});
        first.app->OpenSurveyFile(OSM_OPEN, nullptr, gone, 0);
        ASSERT_EQ(first.Sessions().size(), 2u);
    }
    std::filesystem::remove(gone);
    kvtest::Responder r;
    r.ExpectContaining("The last opened file is " + gone, IDNO);
    r.ExpectModal("menu", 0, [](void*) -> std::intptr_t { return 0; });
    AppRun run;
    ASSERT_EQ((*run.app->m_pRecentFileList)[0], gone);
    r.ExpectContaining("No such file", IDOK);
    run.Frame()->SendMessage(WM_COMMAND, 57616, 0);
    EXPECT_TRUE(run.Sessions().empty());
    EXPECT_EQ(run.app->m_pRecentFileList->Count(), 1);
    EXPECT_EQ((*run.app->m_pRecentFileList)[0], kept);
    // The File menu lists what is left.
    std::string text;
    run.Frame()->m_defaultMenu.GetSubMenu(0)->KVUpdateRecentFiles();
    run.Frame()->m_defaultMenu.GetSubMenu(0)->GetMenuString(57616, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "&1 " + kept);
    // The entry that is left opens.
    run.Frame()->SendMessage(WM_COMMAND, 57616, 0);
    ASSERT_EQ(run.Sessions().size(), 1u);
    EXPECT_EQ(run.Sessions()[0]->GetFileName(), kept);
    // An entry past the list does nothing.
    run.Frame()->SendMessage(WM_COMMAND, 57620, 0);
    EXPECT_EQ(run.Sessions().size(), 1u);
}

TEST(SessionList, AnImportAddsNoSessionUntilItsFileIsOpened)
{
    Opened run(1);
    const std::string imported = kvtest::TestPath("imported.kvt");
    setenv("KV_STANDIN_IMPORT", imported.c_str(), 1);
    const std::string question = "Import succeeded!\nThe imported file is " + imported +
                                 "\nDo you want to open the file ?";
    {
        kvtest::Responder r;
        r.Expect(question, IDNO);
        run.Frame()->SendMessage(WM_COMMAND, 2772, 0);
        EXPECT_EQ(run.Sessions().size(), 1u);
        EXPECT_TRUE(std::filesystem::exists(imported));
        EXPECT_TRUE(run.app->m_importResult.empty());
    }
    {
        kvtest::Responder r;
        r.Expect(question, IDYES);
        run.Frame()->SendMessage(WM_COMMAND, 2772, 0);
        ASSERT_EQ(run.Sessions().size(), 2u);
        EXPECT_EQ(run.Sessions()[1]->GetFileName(), imported);
    }
    // A cancelled import asks nothing.
    setenv("KV_STANDIN_IMPORT", "", 1);
    run.Frame()->SendMessage(WM_COMMAND, 2772, 0);
    EXPECT_EQ(run.Sessions().size(), 2u);
    unsetenv("KV_STANDIN_IMPORT");
}

TEST(SessionList, SaveWithEveryPointDeletedRefusesAndTakesBackItsMarks)
{
    Opened run(1);
    CFileSession* s = run.S(0);
    const std::string before = kvtest::ReadBytes(run.files[0]);
    // Line 2 was deleted before; every location of line 1 is deleted now.
    s->MarkProfileRealIndex(1, 1);
    for (long k = 0; k < 3; ++k) s->MarkLocation(0, k, 1);
    s->changed = TRUE;
    {
        kvtest::Responder r;
        r.Expect("All points are deleted!\nYou can not save the file.", IDOK);
        run.Frame()->SendMessage(WM_COMMAND, 2784, 0);
    }
    EXPECT_FALSE(s->IsProfileMarkedToDelete(0));
    EXPECT_TRUE(s->IsProfileMarkedToDelete(1));
    EXPECT_EQ(kvtest::ReadBytes(run.files[0]), before);
    // Save As looks at every location of every line: line 2's are left, so it goes on (to an export that is
    // cancelled here).
    run.Frame()->SendMessage(WM_COMMAND, 2785, 0);
    // With line 2 back, line 1 (all deleted) is left out of the saved file and stays marked.
    s->MarkProfileRealIndex(1, 0);
    run.Frame()->SendMessage(WM_COMMAND, 2784, 0);
    EXPECT_TRUE(s->IsProfileMarkedToDelete(0));
    const std::string saved = kvtest::ReadBytes(run.files[0]);
    EXPECT_EQ(saved.find("L1,"), std::string::npos);
    EXPECT_NE(saved.find("L2,2"), std::string::npos);
    EXPECT_FALSE(s->IsFileChanged());
    // Save As with no location left refuses.
    for (long k = 0; k < 2; ++k) s->MarkLocation(1, k, 1);
    kvtest::Responder r;
    r.Expect("All points are deleted!\nCan not save to file", IDOK);
    run.Frame()->SendMessage(WM_COMMAND, 2785, 0);
    r.Expect("Do you want to save the changes you made?", IDNO);
    run.Close();
}

TEST(SessionList, SaveAsOffersToLoadTheNewSurveyFile)
{
    Opened run(1);
    const std::string written = run.files[0].substr(0, run.files[0].size() - 4) + "_copy.kvt";
    setenv("KV_STANDIN_EXPORT", "kvt", 1);
    kvtest::Responder r;
    // The session tells first that it wrote the file.
    r.Expect("Output file is written!", IDOK);
    r.Expect("Load the new file : \n" + written + "?", IDCANCEL);
    run.Frame()->SendMessage(WM_COMMAND, 2785, 0);
    EXPECT_EQ(run.Sessions().size(), 1u);
    r.Expect("Output file is written!", IDOK);
    r.Expect("Load the new file : \n" + written + "?", IDOK);
    run.Frame()->SendMessage(WM_COMMAND, 2785, 0);
    ASSERT_EQ(run.Sessions().size(), 2u);
    EXPECT_EQ(run.Sessions()[1]->GetFileName(), written);
    EXPECT_EQ(run.app->GetActiveIndex(), 1);
    // An export to another format names no survey file: nothing is offered.
    setenv("KV_STANDIN_EXPORT", "xyz", 1);
    r.Expect("Output file is written!", IDOK);
    run.Frame()->SendMessage(WM_COMMAND, 2785, 0);
    EXPECT_EQ(run.Sessions().size(), 2u);
    unsetenv("KV_STANDIN_EXPORT");
}

TEST(SessionList, AFailedSaveAtCloseAsksAgainAndNoClosesWithTheFileAsItWas)
{
    Opened run(1);
    CFileSession* s = run.S(0);
    const std::string before = kvtest::ReadBytes(run.files[0]);
    s->AlterCurLocData("99");
    ASSERT_TRUE(s->IsFileChanged());
    kvtest::Responder r;
    const std::string question = "Do you want to save the changes you made?";
    r.Expect(question, IDYES);
    r.ExpectContaining("", IDOK);  // the save's own report of the failure
    r.Expect(question, IDYES);
    r.ExpectContaining("", IDOK);
    r.Expect(question, IDNO);
    {
        // A full disk: no file may grow beyond a few bytes.
        FileSizeLimit limit(16);
        run.Frame()->SendMessage(WM_COMMAND, 2797, 0);
    }
    EXPECT_TRUE(r.Done());
    EXPECT_TRUE(run.Sessions().empty());
    EXPECT_EQ(kvtest::ReadBytes(run.files[0]), before);
    EXPECT_TRUE(kvapptest::WorkCopies().empty());
}

TEST(SessionList, TheFrameMessagesOfTheSessionsAndTheViews)
{
    Opened run(2);
    // UM_CLOSE_ACTIVE_FILE closes the active file (the second).
    CFileSession* first = run.S(0);
    EXPECT_EQ(run.Frame()->SendMessage(UM_CLOSE_ACTIVE_FILE), 0);
    ASSERT_EQ(run.Sessions().size(), 1u);
    EXPECT_EQ(run.S(0), first);
    // UM_OPEN_FILE opens the file again at the location, on the line the reload state names.
    run.app->ReloadLine() = 1;
    EXPECT_EQ(run.Frame()->SendMessage(UM_OPEN_FILE, 1, reinterpret_cast<LPARAM>(run.files[1].c_str())), 1);
    ASSERT_EQ(run.Sessions().size(), 2u);
    CFileSession* reopened = run.S(1);
    EXPECT_EQ(run.app->GetActiveIndex(), 1);
    EXPECT_EQ(reopened->GetCurrentProfile(), 1);
    EXPECT_EQ(reopened->GetCurrentLocation(), 1);
    EXPECT_EQ(reopened->GetPreviousLocation(), 1);
    EXPECT_EQ(run.app->ReloadLine(), -1);
    // A file that does not open leaves the reload state cleared.
    run.app->ReloadLine() = 0;
    kvtest::Responder r;
    r.ExpectContaining("No such file", IDOK);
    run.Frame()->SendMessage(UM_OPEN_FILE, 0, reinterpret_cast<LPARAM>(kvtest::TestPath("none.kvt").c_str()));
    EXPECT_EQ(run.Sessions().size(), 2u);
    EXPECT_EQ(run.app->ReloadLine(), -1);
    // A file is found by its name whatever the case of its letters.
    std::string upper = run.files[0];
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    run.app->CloseSessionOfFile(upper);
    ASSERT_EQ(run.Sessions().size(), 1u);
    EXPECT_EQ(run.S(0), reopened);
}

TEST(SessionList, SaveOnlyForAFileOpenedForWritingSaveAsForAnyOpenFile)
{
    Opened run(0);
    auto enabled = [&](UINT id) {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(run.Frame(), true);
        return ui.enabled;
    };
    EXPECT_FALSE(enabled(2784));
    EXPECT_FALSE(enabled(2785));
    EXPECT_TRUE(enabled(2772));
    const std::string file = WriteSurvey("read-only.kvt");
    ASSERT_TRUE(run.app->OpenSurveyFile(OSM_OPEN, nullptr, file, 1));
    EXPECT_FALSE(enabled(2784));
    EXPECT_TRUE(enabled(2785));
    ASSERT_TRUE(run.app->OpenSurveyFile(OSM_OPEN, nullptr, WriteSurvey("writable.kvt"), 0));
    EXPECT_TRUE(enabled(2784));
    // A read-only file is read in place: no work copy.
    EXPECT_EQ(kvapptest::WorkCopies().size(), 1u);
}

TEST(SessionList, AReadOnlyFileWhoseSaveAsFailsAtCloseIsAskedAboutAgain)
{
    Opened run(0);
    const std::string file = WriteSurvey("read-only.kvt");
    ASSERT_TRUE(run.app->OpenSurveyFile(OSM_OPEN, nullptr, file, 1));
    const std::string before = kvtest::ReadBytes(file);
    run.S(0)->changed = TRUE;
    // The export library's dialog is cancelled: Save As gives 0.
    unsetenv("KV_STANDIN_EXPORT");
    kvtest::Responder r;
    const std::string question = "Do you want to save the changes you made?";
    r.Expect(question, IDYES);
    r.Expect("File can not be saved", IDOK);
    r.Expect(question, IDNO);
    run.Frame()->SendMessage(WM_COMMAND, 2797, 0);
    EXPECT_TRUE(r.Done());
    EXPECT_TRUE(run.Sessions().empty());
    EXPECT_EQ(kvtest::ReadBytes(file), before);
}

// ------------------------------------------------------------------------------------------------ File Manager

// Each session gets a spreadsheet document (without views), so that hiding its view goes through the session.
struct WithDocuments : Opened {
    explicit WithDocuments(int n) : Opened(n)
    {
        for (int i = 0; i < n; ++i) {
            docs.push_back(std::make_unique<CDocument>());
            S(i)->SetSSDocument(docs.back().get());
            S(i)->ssCreated = TRUE;
        }
    }
    ~WithDocuments() { Close(); }
    std::vector<std::unique_ptr<CDocument>> docs;
};

TEST(FileManager, EachRowShowsTheStateOfItsFile)
{
    WithDocuments run(3);
    run.Shows(0, true, false, false);
    run.Shows(1, false, true, false);
    run.Shows(2, false, false, false);
    run.app->SetActiveIndex(1);
    kvtest::Responder r;
    r.ExpectDialog<CFileManagerDlg>(CFileManagerDlg::IDD, [&](CFileManagerDlg& dlg) -> std::intptr_t {
        EXPECT_EQ(dlg.m_images.GetImageCount(), 3);
        EXPECT_EQ(dlg.m_fileList.GetColumnHeading(0), "Files");
        CRect list;
        dlg.m_fileList.GetWindowRect(&list);
        EXPECT_NEAR(dlg.m_fileList.GetColumnWidth(0), list.Width(), 6);
        EXPECT_EQ(dlg.m_fileList.GetItemCount(), 3);
        EXPECT_EQ(dlg.m_fileList.GetItemText(2, 0), run.files[2]);
        EXPECT_EQ(dlg.m_fileList.GetItemImage(0), CFileManagerDlg::ImageShown);
        EXPECT_EQ(dlg.m_fileList.GetItemImage(1), CFileManagerDlg::ImageActive);
        EXPECT_EQ(dlg.m_fileList.GetItemImage(2), CFileManagerDlg::ImageHidden);
        EXPECT_EQ(dlg.m_fileList.SelectedItems(), std::vector<int>{1});
        kvtest::RenderToPng(&dlg, kvtest::ArtefactPath("file-manager.png"));
        // Activate without a selected row only sets the pictures again.
        for (int i = 0; i < 3; ++i) dlg.m_fileList.SetItemState(i, 0, LVIS_SELECTED);
        dlg.OnActivate();
        EXPECT_EQ(run.app->GetActiveIndex(), 1);
        // Activate makes the first selected row's file the active one.
        dlg.m_fileList.SetItemState(1, 0, LVIS_SELECTED);
        dlg.m_fileList.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        dlg.m_fileList.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
        dlg.OnActivate();
        EXPECT_EQ(run.app->GetActiveIndex(), 0);
        EXPECT_EQ(dlg.m_fileList.GetItemImage(0), CFileManagerDlg::ImageActive);
        EXPECT_EQ(dlg.m_fileList.GetItemImage(1), CFileManagerDlg::ImageShown);
        return IDOK;
    });
    run.Frame()->SendMessage(WM_COMMAND, 2783, 0);
    EXPECT_TRUE(r.Done());
    // The three pictures differ.
    CImageList images;
    ASSERT_TRUE(images.Create(136, 16, 1, RGB(255, 0, 255)));
    CBitmap a, b, c;
    ASSERT_TRUE(images.GetImage(0, a) && images.GetImage(1, b) && images.GetImage(2, c));
    EXPECT_NE(a.GetPixel(8, 10), b.GetPixel(8, 10));
    EXPECT_NE(b.GetPixel(8, 10), c.GetPixel(8, 10));
}

TEST(FileManager, ClosingRowsOneAndThreeClosesTheFirstAndTheThirdFile)
{
    WithDocuments run(3);
    CFileSession* second = run.S(1);
    kvtest::Responder r;
    r.ExpectDialog<CFileManagerDlg>(CFileManagerDlg::IDD, [&](CFileManagerDlg& dlg) -> std::intptr_t {
        for (int i = 0; i < 3; ++i) dlg.m_fileList.SetItemState(i, i == 1 ? 0 : LVIS_SELECTED, LVIS_SELECTED);
        kvtest::ClickItem(&dlg, IDC_FM_CLOSE);
        EXPECT_EQ(dlg.m_fileList.GetItemCount(), 1);
        EXPECT_EQ(dlg.m_fileList.GetItemText(0, 0), run.files[1]);
        return IDOK;
    });
    run.Frame()->SendMessage(WM_COMMAND, 2783, 0);
    ASSERT_EQ(run.Sessions().size(), 1u);
    EXPECT_EQ(run.S(0), second);
    EXPECT_EQ(run.app->GetActiveIndex(), 0);
}

TEST(FileManager, HideAllHidesEveryFileAndEachSessionOffersToClose)
{
    WithDocuments run(3);
    for (int i = 0; i < 3; ++i) run.Shows(i, true, false, false);
    kvtest::Responder r;
    const std::string offer = "Do you want to close file?\nYes - Close file\nNo - Hide all file views";
    r.ExpectDialog<CFileManagerDlg>(CFileManagerDlg::IDD, [&](CFileManagerDlg& dlg) -> std::intptr_t {
        r.Expect(offer, IDNO);
        r.Expect(offer, IDNO);
        r.Expect(offer, IDNO);
        kvtest::ClickItem(&dlg, IDC_FM_HIDE_ALL);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(dlg.m_fileList.GetItemImage(i),
                      i == run.app->GetActiveIndex() ? CFileManagerDlg::ImageActive : CFileManagerDlg::ImageHidden);
        return IDOK;
    });
    run.Frame()->SendMessage(WM_COMMAND, 2783, 0);
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(run.Sessions().size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(run.S(i)->GetSSShowStatus());
}

}  // namespace

TEST(SessionList, ADamagedSurveyIsToldFromEveryOpenAndTheProgramGoesOn)
{
    const std::string sound = WriteSurvey("sound.kvt");
    std::string bytes;
    {
        std::ifstream in(sound, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Cut inside the line section, and cut four bytes into the data's end.
    const std::string cut = kvtest::TestPath("cut.kvt"), shortData = kvtest::TestPath("short.kvt");
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, 20);
    std::ofstream(shortData, std::ios::binary) << bytes.substr(0, bytes.size() - 9 - 4);
    const std::string refused = "The survey file " + cut +
                                " is damaged: its header has no line \"PROFILES END\" (the file may be cut short).";

    // From the command line: the message, then the program without a file.
    kvtest::Responder r;
    r.Expect(refused, IDOK);
    AppRun run({cut});
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.Sessions().empty());
    EXPECT_TRUE(kvapptest::WorkCopies().empty());
    // From File > Open: the same one message.
    r.ExpectOpenFile({cut});
    r.Expect(refused, IDOK);
    run.Frame()->SendMessage(WM_COMMAND, 57601, 0);
    EXPECT_TRUE(run.Sessions().empty());
    // A file whose data stop early opens, with one warning saying where.
    r.ExpectOpenFile({shortData});
    r.Expect("The survey file " + shortData +
                 " is damaged: its data stop 4 bytes before the end its header gives, in channel \"Gravity\" at "
                 "location 2 of line \"L2\"; the values from there on read as missing.",
             IDOK);
    run.Frame()->SendMessage(WM_COMMAND, 57601, 0);
    ASSERT_EQ(run.Sessions().size(), 1u);
    // A header claiming 10^12 locations of the first line: the warning, and its spreadsheet shows.
    std::string huge = bytes;
    huge.replace(huge.find("L1,3\n"), 5, "L1,1000000000000\n");
    const std::string hugePath = kvtest::TestPath("huge.kvt");
    std::ofstream(hugePath, std::ios::binary) << huge;
    r.ExpectOpenFile({hugePath});
    r.ExpectContaining("The survey file " + hugePath + " is damaged: its data stop ", IDOK);
    run.Frame()->SendMessage(WM_COMMAND, 57601, 0);
    ASSERT_EQ(run.Sessions().size(), 2u);
    KVPumpMessages();
    // From the recent list: the file damaged since it was opened is told about and leaves the list.
    run.Close();
    std::ofstream(hugePath, std::ios::binary) << bytes.substr(0, 40);
    r.ExpectContaining("The last opened file is " + hugePath, IDNO);
    r.ExpectModal("menu", 0, [](void*) -> std::intptr_t { return 0; });
    AppRun again;
    ASSERT_EQ((*again.app->m_pRecentFileList)[0], hugePath);
    r.ExpectContaining("The survey file " + hugePath + " is damaged: its header has no line", IDOK);
    again.Frame()->SendMessage(WM_COMMAND, 57616, 0);
    EXPECT_TRUE(again.Sessions().empty());
    ASSERT_EQ(again.app->m_pRecentFileList->Count(), 1);
    EXPECT_EQ((*again.app->m_pRecentFileList)[0], shortData);
    // The program goes on: a sound file opens without a word.
    ASSERT_TRUE(again.app->OpenSurveyFile(OSM_OPEN, nullptr, sound, 0));
    EXPECT_EQ(again.Sessions().size(), 1u);
}
