// The program's dialogs offscreen with real files: the main dialog's loading, preview and labels, the About
// box by the background menu, closing under an automation client, the File Cutter's lists and its save flow
// with each of its refusals, and the progress dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "AboutDlg.h"
#include "FileCutterDlg.h"
#include "LoadingDlg.h"
#include "SaveFlow.h"
#include "XyzAutomation.h"
#include "XyzConvertDlg.h"
#include "XyzConvertIds.h"
#include "kv/testing/file_limit.h"
#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/help.h"
#include "kv/ui/menu.h"
#include "kv/ui/messages.h"
#include "list_cells.h"

namespace fs = std::filesystem;

namespace {

// Record r holds r, 2r and 3r, so any field found in a list or an output tells which record and
// column it came from. Tie 3 starts with 900000 1800000 2700000.
std::string records(const std::string& header, int first, int count)
{
    std::string text = header + "\n";
    for (int r = first; r < first + count; ++r)
        text += std::to_string(r) + " " + std::to_string(2 * r) + " " + std::to_string(3 * r) + "\n";
    return text;
}

// A survey of three columns: a label line, a comment, three lines, the second of 40000 records.
const std::string kSurvey = "/ Gravity lines\n/ x y g\n" + records("Line 1", 0, 5) + records("Line 2", 100, 40000) +
                            records("Tie 3", 900000, 4);

// The dialog is created, not run modally, so the test keeps control after this returns. The caller
// owns it and destroys the window itself before letting the object go.
std::unique_ptr<CXyzConvertDlg> mainDialog()
{
    auto dialog = std::make_unique<CXyzConvertDlg>();
    EXPECT_TRUE(dialog->Create(CXyzConvertDlg::IDD));
    return dialog;
}

// The main dialog with path loaded through Browse.
std::unique_ptr<CXyzConvertDlg> loaded(const std::string& path)
{
    // The answer is queued before the click, because the click opens the file dialog and does not
    // come back until it has been answered. Done then tells that the queued answer was used.
    auto dialog = mainDialog();
    kvtest::Responder responder;
    responder.ExpectOpenFile({path});
    kvtest::ClickItem(dialog.get(), IDC_BROWSE);
    EXPECT_TRUE(responder.Done());
    return dialog;
}

}  // namespace

// Takes one dialog through three Browse calls in turn: a good file, a cancel and a file that is
// not there. The later two have to clear what the first one loaded.
TEST(XyzConvertDialog, BrowseLoadsHeaderAndPreview)
{
    const std::string path = kvtest::WriteTestFile("survey.xyz", kSurvey);
    auto dialog = mainDialog();
    // Without a file the tools have nothing to work on, so their buttons start greyed.
    EXPECT_FALSE(dialog->m_cutterButton.IsWindowEnabled());
    kvtest::Responder responder;
    responder.ExpectOpenFile({path}, [](const KVFileDialogRequest& request) {
        EXPECT_EQ(request.title, "Open data file");
        EXPECT_EQ(request.filter, "Data Files (*.xyz)|*.xyz|All Files (*.*)|*.*||");
    });
    kvtest::ClickItem(dialog.get(), IDC_BROWSE);
    EXPECT_EQ(dialog->GetDlgItemText(IDC_INPUT_FILE), path);
    ASSERT_EQ(dialog->m_headerList.GetCount(), 2);
    // Header entries are shown in upper case; the file has "/ x y g".
    EXPECT_EQ(dialog->m_headerList.GetText(1), "/ X Y G");
    EXPECT_EQ(dialog->ColumnCount(), 3);
    EXPECT_EQ(xyztest::Headings(dialog->m_dataList), (std::vector<std::string>{"1: ", "2: ", "3: "}));
    // The preview starts at the first record after the header block: line headers show as rows; 20 rows.
    ASSERT_EQ(dialog->m_dataList.GetItemCount(), 20);
    EXPECT_EQ(xyztest::Row(dialog->m_dataList, 0),
              (std::vector<std::string>{"0", "0", "0"}));  // LINE 1 is in the header
    EXPECT_EQ(xyztest::Row(dialog->m_dataList, 4), (std::vector<std::string>{"4", "8", "12"}));
    EXPECT_EQ(xyztest::Row(dialog->m_dataList, 5), (std::vector<std::string>{"LINE", "2", ""}));
    for (auto* b : {&dialog->m_cutterButton, &dialog->m_interpolationButton, &dialog->m_accuracyButton,
                    &dialog->m_transformButton})
        EXPECT_TRUE(b->IsWindowEnabled());
    // Loading closes the file but keeps its path, so that the tools can open it again.
    EXPECT_FALSE(dialog->Reader().IsOpen());
    EXPECT_TRUE(dialog->Reader().PathKnown());

    // A cancelled Browse leaves the no-file state.
    responder.ExpectFileDialogCancel(true);
    kvtest::ClickItem(dialog.get(), IDC_BROWSE);
    // A column count of -1 stands for no file. The survey loaded before is dropped, not kept.
    EXPECT_EQ(dialog->ColumnCount(), -1);
    EXPECT_EQ(dialog->m_headerList.GetCount(), 0);
    EXPECT_EQ(dialog->m_dataList.GetItemCount(), 0);
    EXPECT_FALSE(dialog->m_cutterButton.IsWindowEnabled());

    // A file that cannot be opened is said once and loads nothing.
    responder.ExpectOpenFile({kvtest::TestPath("gone.xyz")});
    responder.Expect("Could not open file!", IDOK);
    kvtest::ClickItem(dialog.get(), IDC_BROWSE);
    EXPECT_EQ(dialog->ColumnCount(), -1);
    EXPECT_TRUE(responder.Done());
    dialog->DestroyWindow();
}

TEST(XyzConvertDialog, ColumnCount)
{
    std::string longHeader;
    // Nineteen comment lines; the cases below drop one or two from the front by cutting after the
    // first or second line end.
    for (int i = 0; i < 19; ++i) longHeader += "/ comment " + std::to_string(i) + "\n";
    const struct {
        const char* what;
        std::string bytes;
        std::int64_t columns;
    } cases[] = {
        {"19 header lines", longHeader + "1 2 3\n4 5 6\n", -1},
        {"18 header lines", longHeader.substr(longHeader.find('\n') + 1) + "1 2 3\n4 5 6\n", -1},
        {"17 header lines", longHeader.substr(longHeader.find('\n', longHeader.find('\n') + 1) + 1) + "1 2 3\n4 5 6\n",
         3},
        {"3 then 5 fields", "/ h\n1 2 3\n1 2 3\n1,2,3#4\t5\n", 5},
        {"the first record alone", "/ h\n1 2 3 4 5 6\n", -1},
        {"the first record not counted", "1 2 3 4 5 6\n1 2\n", 2},
        {"an empty line counts 1", "/ h\n1 2\n\n", 1},
        {"empty", "", -1},
    };
    for (const auto& c : cases) {
        auto dialog = loaded(kvtest::WriteTestFile("count.xyz", c.bytes));
        EXPECT_EQ(dialog->ColumnCount(), c.columns) << c.what;
        // The buttons and the preview's columns depend on the count alone: at -1 the buttons are
        // greyed and the preview has no columns.
        EXPECT_EQ(dialog->m_cutterButton.IsWindowEnabled(), c.columns >= 1) << c.what;
        EXPECT_EQ(dialog->m_dataList.GetColumnCount(), c.columns >= 1 ? c.columns : 0) << c.what;
        dialog->DestroyWindow();
    }
    // A line of more numbers than a file may have columns is refused with a message that says the limit; the
    // limit itself loads.
    for (const int n : {CXyzConvertDlg::kMaxColumns, CXyzConvertDlg::kMaxColumns + 1, 1000000}) {
        // The short record comes first because the first one is not counted; the wide line after
        // it is the one that sets the count.
        std::string wide = "/ h\n1 2\n";
        for (int i = 0; i < n; ++i) wide += "1 ";
        wide += "\n";
        const std::string path = kvtest::WriteTestFile("wide.xyz", wide);
        auto dialog = mainDialog();
        kvtest::Responder responder;
        responder.ExpectOpenFile({path});
        // The message is expected only above the limit, so at the limit itself the file has to
        // load without a word.
        if (n > CXyzConvertDlg::kMaxColumns)
            responder.Expect("A line of " + path + " holds " + std::to_string(n) + " columns, more than the " +
                                 std::to_string(CXyzConvertDlg::kMaxColumns) +
                                 " columns a file may have.\nThe file is not loaded.",
                             IDOK);
        kvtest::ClickItem(dialog.get(), IDC_BROWSE);
        EXPECT_TRUE(responder.Done()) << n;
        // A refused file leaves the same state as no file: -1 columns, an empty preview and greyed
        // buttons.
        EXPECT_EQ(dialog->ColumnCount(), n > CXyzConvertDlg::kMaxColumns ? -1 : n) << n;
        EXPECT_EQ(dialog->m_dataList.GetColumnCount(), n > CXyzConvertDlg::kMaxColumns ? 0 : n) << n;
        EXPECT_EQ(dialog->m_cutterButton.IsWindowEnabled(), n <= CXyzConvertDlg::kMaxColumns) << n;
        dialog->DestroyWindow();
    }
    // Shorter records leave the last fields of the preview empty.
    auto dialog = loaded(kvtest::WriteTestFile("short.xyz", "/ h\n1 2 3\n1 2 3 4 5\n7\n"));
    // The count is 5 from the second record although the third has one field, so the widest
    // counted record decides and not the last.
    EXPECT_EQ(xyztest::Row(dialog->m_dataList, 2), (std::vector<std::string>{"7", "", "", "", ""}));
    dialog->DestroyWindow();
}

// Takes the labels first from a chosen header line and then from a label file, and follows what
// each does to the headings, the column widths and the line remembered for the File Cutter.
TEST(XyzConvertDialog, LabelsFromTheHeaderAndFromAFile)
{
    // The header block has a line header above the label line.
    const std::string path = kvtest::WriteTestFile("labels.xyz", "/ title\nLINE 9\n/ East North Grav\n1 2 3\n4 5 6\n");
    // What follows the colon is not part of the label, and the file names only two of the three
    // columns.
    const std::string lbl = kvtest::WriteTestFile("cols.lbl", "Easting: metres\nNorthing\n");
    auto dialog = loaded(path);
    kvtest::Responder responder;
    // Nothing is selected in the header list yet, so the click only gives the message and no label
    // line is remembered.
    responder.Expect("Select line from the Header window", IDOK);
    kvtest::ClickItem(dialog.get(), IDC_LABELS_HEADER);
    EXPECT_EQ(dialog->HeaderIndex(), -1);

    dialog->m_headerList.SetCurSel(1);
    kvtest::ClickItem(dialog.get(), IDC_LABELS_HEADER);
    EXPECT_EQ(xyztest::Headings(dialog->m_dataList), (std::vector<std::string>{"1: EAST", "2: NORTH", "3: GRAV"}));
    EXPECT_EQ(dialog->HeaderIndex(), 1);
    EXPECT_EQ(dialog->LabelLineNumber(), 3);  // its own line in the file, not the index + 1

    // Widths are kept by position across a new set of headings.
    dialog->m_dataList.SetColumnWidth(1, 123);
    responder.ExpectOpenFile({lbl}, [](const KVFileDialogRequest& request) {
        EXPECT_EQ(request.title, "Open Label File");
        EXPECT_EQ(request.filter, "Label File (*.lbl)|*.lbl|");
    });
    kvtest::ClickItem(dialog.get(), IDC_LABELS_FILE);
    // Labels from a file keep their case, and the third column keeps the heading it had because
    // the file has no label for it.
    EXPECT_EQ(xyztest::Headings(dialog->m_dataList),
              (std::vector<std::string>{"1: Easting", "2: Northing", "3: GRAV"}));
    EXPECT_EQ(dialog->m_dataList.GetColumnWidth(1), 123);
    EXPECT_EQ(dialog->m_dataList.GetColumnWidth(2), CXyzConvertDlg::kNewColumnWidth);
    // The headings no longer come from a line of the data file, so there is none left for the File
    // Cutter to rewrite.
    EXPECT_EQ(dialog->HeaderIndex(), -1);
    EXPECT_EQ(dialog->LabelLineNumber(), -1);
    EXPECT_EQ(dialog->m_dataList.GetItemCount(), 2);
    EXPECT_TRUE(responder.Done());
    // The suffix goes before the extension, and the folder stays that of the input.
    EXPECT_EQ(dialog->MakeOutputName("_cut"), kvtest::TestPath("labels_cut.xyz"));
    dialog->DestroyWindow();
}

// Sends a real context menu event to the dialog's background and answers first the menu and then
// the About box it leads to.
TEST(XyzConvertDialog, AboutByTheBackgroundMenu)
{
    auto dialog = mainDialog();
    kvtest::Responder responder;
    std::vector<std::string> shown;
    // The callback copies the items' texts while the menu still exists, then returns the command
    // as if it had been picked.
    responder.ExpectModal("menu", 0, [&](void* m) -> std::intptr_t {
        for (const auto& item : static_cast<CMenu*>(m)->Items()) shown.push_back(item.separator ? "-" : item.text);
        return IDM_XYZ_ABOUTBOX;
    });
    std::string caption;
    responder.ExpectDialog<CAboutDlg>(CAboutDlg::IDD, [&](CAboutDlg& about) {
        caption = about.GetWindowText();
        EXPECT_NE(about.m_picture.GetIcon(), nullptr);
        return IDOK;
    });
    QWidget* w = dialog->Widget();
    // A point near the lower left corner, meant to hit the background and not a control.
    const QPoint at(3, w->height() - 3);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &e);
    // Lets anything still waiting in the message queue run before the results are looked at.
    KVPumpMessages();
    EXPECT_EQ(caption, "About XyzConvert");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "&About XyzConvert...");
    EXPECT_TRUE(responder.Done());
    dialog->DestroyWindow();
}

TEST(XyzConvertDialog, ItsWindowCarriesTheProgramsIconAlsoMinimised)
{
    // What the desktop shows for the minimised dialog, and drags, is the window's icon: the program's own.
    auto dialog = mainDialog();
    // The dialog must hand out this very handle for both the large and the small icon.
    const HICON icon = LoadIcon(nullptr, IDR_XYZ_MAINFRAME);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(dialog->GetIcon(TRUE), icon);
    EXPECT_EQ(dialog->GetIcon(FALSE), icon);
    dialog->ShowWindow(SW_SHOW);
    dialog->ShowWindow(SW_MINIMIZE);
    EXPECT_TRUE(dialog->IsIconic());
    const QIcon shown = dialog->Widget()->windowIcon();
    ASSERT_FALSE(shown.isNull());
    const QImage picture = shown.pixmap(QSize(32, 32)).toImage();
    ASSERT_FALSE(picture.isNull());
    // A picture of one colour throughout would give equal pixels at the centre and in the corner.
    EXPECT_NE(picture.pixel(16, 16), picture.pixel(0, 0)) << "the icon shows a picture, not a blank";
    dialog->DestroyWindow();
}

// Checks that OK only hides the dialog while an automation proxy is attached to it, and really
// ends it once the proxy is gone.
TEST(XyzConvertDialog, AutomationClientKeepsTheProgram)
{
    // The test needs an application object of its own, as the main window is looked up through it.
    CWinApp program("XyzConvert");
    CWinApp* app = AfxGetApp();
    ASSERT_EQ(app, &program);
    auto dialog = mainDialog();
    dialog->ShowWindow(SW_SHOW);
    // Set before the proxy is made, since the proxy is built without arguments and still has to
    // find this dialog.
    app->m_pMainWnd = dialog.get();
    {
        CXyzConvertDlgAutoProxy proxy;
        EXPECT_EQ(dialog->m_pAutoProxy, &proxy);
        EXPECT_FALSE(AfxOleCanExitApp());
        kvtest::ClickItem(dialog.get(), IDOK);
        // The client may still be using the program, so the dialog goes out of sight but is not
        // ended.
        EXPECT_FALSE(dialog->KVEnded());
        EXPECT_FALSE(dialog->IsWindowVisible());
    }
    // The proxy's end has to clear the dialog's pointer to it, which would otherwise point at a
    // dead object.
    EXPECT_EQ(dialog->m_pAutoProxy, nullptr);
    EXPECT_TRUE(AfxOleCanExitApp());
    kvtest::ClickItem(dialog.get(), IDOK);
    EXPECT_TRUE(dialog->KVEnded());
    // The dialog goes with this function, so the application must not keep a pointer to it.
    app->m_pMainWnd = nullptr;
    dialog->DestroyWindow();
}

// ------------------------------------------------------------------------------------------ File Cutter

namespace {
// Runs the File Cutter of dialog modally; body works on it and answers the button that ends it.
void runCutter(CXyzConvertDlg& dialog, kvtest::Responder& responder, std::function<std::intptr_t(CFileCutterDlg&)> body)
{
    // The body runs inside the click below, while the File Cutter is open, so it may capture the
    // test's locals by reference. Checks that the body was reached are left to the caller's Done.
    responder.ExpectDialog<CFileCutterDlg>(int(IDD_FILE_CUTTER), std::move(body));
    kvtest::ClickItem(&dialog, IDC_FILE_CUTTER);
}

std::string text(CWnd& dialog, int id)
{
    return dialog.GetDlgItemText(id);
}
}  // namespace

// Moves lines back and forth between the two lists and follows the counters, the state of the
// buttons and the split warnings, then unticks columns by their headings.
TEST(FileCutterDialog, ListsCountersAndWarnings)
{
    auto dialog = loaded(kvtest::WriteTestFile("survey.xyz", kSurvey));
    kvtest::Responder responder;
    runCutter(*dialog, responder, [&](CFileCutterDlg& cutter) -> std::intptr_t {
        EXPECT_EQ(cutter.GetWindowText(), "FileCutter");
        EXPECT_EQ(cutter.m_availableList.GetItemCount(), 3);
        EXPECT_EQ(xyztest::Row(cutter.m_availableList, 1), (std::vector<std::string>{"LINE2", "40000"}));
        EXPECT_EQ(text(cutter, IDC_TOTAL_LINES), "3");
        // 5 + 40000 + 4 records in the three lines.
        EXPECT_EQ(text(cutter, IDC_TOTAL_LOCATIONS), "40009");
        EXPECT_EQ(text(cutter, IDC_SELECTED_LINES), "0");
        EXPECT_FALSE(cutter.m_saveButton.IsWindowEnabled());
        EXPECT_FALSE(cutter.m_backOne.IsWindowEnabled());
        // The preview's rows and headings with their boxes, all ticked.
        EXPECT_EQ(xyztest::Headings(cutter.m_columnsList), (std::vector<std::string>{"1: ", "2: ", "3: "}));
        EXPECT_EQ(cutter.m_columnsList.GetItemCount(), dialog->m_dataList.GetItemCount());
        HDITEM h;
        h.mask = HDI_IMAGE;
        cutter.m_columnsList.GetHeaderCtrl()->GetItem(0, &h);
        // In the heading's pictures, image 2 is the ticked box and image 1 the empty one.
        EXPECT_EQ(h.iImage, 2);

        // ">" of the long line warns each time until ">>" has warned.
        cutter.m_availableList.SetItemState(0, 0, LVIS_SELECTED);
        cutter.m_availableList.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        // The line has 40000 records, more than the 32000 one part may hold.
        responder.Expect("Line is too long, will be split", IDOK);
        kvtest::ClickItem(&cutter, IDC_MOVE_ONE);
        // The Total fields count what is still available, not the whole file: 2 lines with 5 + 4
        // records remain.
        EXPECT_EQ(text(cutter, IDC_TOTAL_LINES), "2");
        EXPECT_EQ(text(cutter, IDC_TOTAL_LOCATIONS), "9");  // the Total fields fall
        EXPECT_EQ(text(cutter, IDC_SELECTED_LOCATIONS), "40000");
        EXPECT_TRUE(cutter.m_saveButton.IsWindowEnabled());
        kvtest::ClickItem(&cutter, IDC_BACK_ALL);
        responder.Expect("Lines with locations number more than 32000 will be split", IDOK);
        kvtest::ClickItem(&cutter, IDC_MOVE_ALL);
        EXPECT_TRUE(cutter.SplitWarningShown());
        // Everything has moved, so there is nothing left for ">>" to take.
        EXPECT_FALSE(cutter.m_moveAll.IsWindowEnabled());
        EXPECT_EQ(text(cutter, IDC_TOTAL_LINES), "0");
        kvtest::ClickItem(&cutter, IDC_BACK_ALL);
        cutter.m_availableList.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        kvtest::ClickItem(&cutter, IDC_MOVE_ONE);  // no second warning

        // Unticking every column disables the save; ticking one enables it.
        for (int c = 0; c < 3; ++c) {
            // The notice is filled in by hand and given to the handler directly, as if the heading
            // had been clicked. Each call turns the tick of one column over.
            NMLISTVIEW nm;
            nm.hdr.idFrom = IDC_COLUMNS_LIST;
            nm.hdr.code = UINT(LVN_COLUMNCLICK);
            nm.iSubItem = c;
            cutter.OnColumnClick(&nm.hdr, nullptr);
        }
        // Lines are still chosen, but a cut without columns would have nothing to write, so the
        // save needs both.
        EXPECT_FALSE(cutter.m_saveButton.IsWindowEnabled());
        // The mask set further up still asks for the image only.
        cutter.m_columnsList.GetHeaderCtrl()->GetItem(2, &h);
        EXPECT_EQ(h.iImage, 1);
        NMLISTVIEW nm;
        nm.iSubItem = 1;
        cutter.OnColumnClick(&nm.hdr, nullptr);
        EXPECT_TRUE(cutter.m_saveButton.IsWindowEnabled());
        EXPECT_EQ(cutter.ColumnSelected(), (std::vector<bool>{false, true, false}));
        return IDCANCEL;
    });
    EXPECT_TRUE(responder.Done());
    dialog->DestroyWindow();
}

// Leaves out two lines and the middle column, then follows the save from the suggested name to the
// bytes on disk.
TEST(FileCutterDialog, SaveFlowWritesTheCut)
{
    const std::string path = kvtest::WriteTestFile("survey.xyz", kSurvey);
    const std::string out = kvtest::TestPath("survey_cut.xyz");
    auto dialog = loaded(path);
    // Chooses the label line, so that the cut writes it with the kept columns only and not as a
    // plain comment.
    dialog->m_headerList.SetCurSel(1);
    kvtest::ClickItem(dialog.get(), IDC_LABELS_HEADER);
    kvtest::Responder responder;
    runCutter(*dialog, responder, [&](CFileCutterDlg& cutter) -> std::intptr_t {
        // Only row 2, TIE 3, is to move.
        cutter.m_availableList.SetItemState(0, 0, LVIS_SELECTED);
        cutter.m_availableList.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
        kvtest::ClickItem(&cutter, IDC_MOVE_ONE);
        NMLISTVIEW nm;
        // Unticks Y, which leaves X and G.
        nm.iSubItem = 1;
        cutter.OnColumnClick(&nm.hdr, nullptr);
        responder.ExpectSaveFile(out, [&](const KVFileDialogRequest& request) {
            EXPECT_EQ(request.title, "Save As");
            EXPECT_EQ(request.filter, "Data Files (*.xyz)|*.xyz|All Files (*.*)|*.*||");
            // The name offered is the input's own with "_cut" before the extension.
            EXPECT_EQ(request.fileName, out);
        });
        responder.Expect("Done!", IDOK);
        kvtest::ClickItem(&cutter, IDC_BROWSE_SAVE);
        // A finished save closes the File Cutter by itself.
        EXPECT_TRUE(cutter.KVEnded());
        return IDOK;
    });
    EXPECT_TRUE(responder.Done());
    // The comments above the unchosen lines are kept. Each record has its first and third word, so
    // 900000 goes with 3 * 900000 = 2700000.
    EXPECT_EQ(kvtest::ReadBytes(out), "/ GRAVITY LINES\n/X\tG\t\nTIE 3\n900000\t2700000\t\n900001\t2700003\t\n"
                                      "900002\t2700006\t\n900003\t2700009\t\n");
    EXPECT_FALSE(dialog->Reader().IsOpen());
    dialog->DestroyWindow();
}

// Goes through the refusals in one File Cutter session, each leaving the dialog open for the next
// try, and ends with a save that works. The order matters, as the output name left by one step is
// used by a later one.
TEST(FileCutterDialog, SaveFlowRefusals)
{
    const std::string input = kSurvey;
    const std::string path = kvtest::WriteTestFile("in.xyz", input);
    fs::create_symlink(path, kvtest::TestPath("link.xyz"));
    fs::create_hard_link(path, kvtest::TestPath("hard.xyz"));
    fs::create_directory(kvtest::TestPath("folder.xyz"));
    const std::string old = kvtest::WriteTestFile("old.xyz", "old\n");
    const std::string cwd = fs::current_path();
    // Needed for the name "./in.xyz" below; put back once the dialog is closed.
    fs::current_path(kvtest::TestDir());
    auto dialog = loaded(path);
    kvtest::Responder responder;
    runCutter(*dialog, responder, [&](CFileCutterDlg& cutter) -> std::intptr_t {
        kvtest::ClickItem(&cutter, IDC_BACK_ALL);
        cutter.m_availableList.SetItemState(0, 0, LVIS_SELECTED);
        cutter.m_availableList.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        responder.Expect("Line is too long, will be split", IDOK);
        kvtest::ClickItem(&cutter, IDC_MOVE_ONE);
        // One click runs the whole flow, from the file dialog to the last message, so all the
        // answers have to be queued before it.
        auto save = [&] {
            kvtest::ClickItem(&cutter, IDC_BROWSE_SAVE);
        };

        // Cancel with no name yet: the writer has none.
        responder.ExpectFileDialogCancel(false);
        // Cancelling the file dialog does not end the flow. It goes on with the name held so far,
        // which is still empty here.
        responder.Expect("Select Output File Name first", IDOK);
        save();
        // The input itself under each of its names.
        for (const std::string& same :
             {path, std::string("./in.xyz"), kvtest::TestPath("link.xyz"), kvtest::TestPath("hard.xyz")}) {
            responder.ExpectSaveFile(same);
            responder.Expect("The Output File Name is the same as Input File Name. Please select other name", IDOK);
            save();
            // A refused name is not kept, so the next try starts without one.
            EXPECT_EQ(cutter.OutputName(), "") << same;
        }
        // An existing file: No keeps it, a folder in the way cannot be opened.
        responder.ExpectSaveFile(old);
        responder.Expect(old + " already exists.\nDo you want to replace it?", IDNO);
        save();
        EXPECT_EQ(kvtest::ReadBytes(old), "old\n");
        // The folder counts as existing, so the question comes first, and only the opening after
        // it fails.
        responder.ExpectSaveFile(kvtest::TestPath("folder.xyz"));
        responder.Expect(kvtest::TestPath("folder.xyz") + " already exists.\nDo you want to replace it?", IDYES);
        responder.Expect("Output file could not be opened!", IDOK);
        save();
        // A write failing part way: said with the path, no "Done!", the old file whole; a Cancel of the save
        // dialog then goes on with the name it had.
        {
            kvtest::FileSizeLimit limit(4096);
            responder.ExpectSaveFile(old);
            responder.Expect(old + " already exists.\nDo you want to replace it?", IDYES);
            responder.ExpectContaining("The output file could not be written:\n" + old, IDOK);
            save();
        }
        EXPECT_EQ(kvtest::ReadBytes(old), "old\n");
        EXPECT_FALSE(cutter.KVEnded());
        responder.ExpectFileDialogCancel(false);
        // The cancel falls back on the name from the failed save, so the same question about the
        // old file comes up again.
        responder.Expect(old + " already exists.\nDo you want to replace it?", IDYES);
        responder.Expect("Done!", IDOK);
        save();
        EXPECT_TRUE(cutter.KVEnded());
        return IDOK;
    });
    fs::current_path(cwd);
    EXPECT_TRUE(responder.Done());
    // After all the tries on its own names, the input still has every byte it started with.
    EXPECT_EQ(kvtest::ReadBytes(path), input);
    // The long line in two parts; reading stopped at TIE 3.
    const std::string cut = kvtest::ReadBytes(old);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the file. No label line was chosen, so "/ X Y G" stays a plain comment.
    EXPECT_EQ(cut.rfind("/ GRAVITY LINES\n/ X Y G\nLINE 2\n100 200 300\n101 202 303\n", 0), 0u);
    // The line starts at 100, so its first 32000 records end at 32099 and the second part begins
    // with 32100.
    EXPECT_NE(cut.find("\n32099 64198 96297\nLINE 2_1\n32100 64200 96300\n"), std::string::npos);
    EXPECT_EQ(cut.find("TIE"), std::string::npos);
    dialog->DestroyWindow();
}

// The file loads with two columns, so the File Cutter opens, but records without a line header
// belong to no line and there is nothing to move or save.
TEST(FileCutterDialog, NoLineHeaderListsNothing)
{
    auto dialog = loaded(kvtest::WriteTestFile("plain.xyz", "/ x y\n1 2\n3 4\n5 6\n"));
    kvtest::Responder responder;
    runCutter(*dialog, responder, [&](CFileCutterDlg& cutter) -> std::intptr_t {
        EXPECT_EQ(cutter.m_availableList.GetItemCount(), 0);
        EXPECT_FALSE(cutter.m_saveButton.IsWindowEnabled());
        EXPECT_FALSE(cutter.m_moveAll.IsWindowEnabled());
        return IDCANCEL;
    });
    EXPECT_TRUE(responder.Done());
    dialog->DestroyWindow();
}

// ------------------------------------------------------------------------------------------ progress

TEST(LoadingDialog, RangeAndPositions)
{
    CLoadingDlg progress;
    ASSERT_TRUE(progress.Create(nullptr));
    EXPECT_EQ(progress.GetWindowText(), "Loading...");
    EXPECT_EQ(progress.NumberText(), "0");
    progress.SetRange(0, 50000);
    int lower = -1, upper = -1;
    progress.m_bar.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    // An upper end of 50000 is brought down to 32000.
    EXPECT_EQ(upper, 32000);
    progress.SetRange(0, 100);
    // The fraction is cut off, not rounded: 42.9 shows as 42.
    progress.SetPos(42.9f);
    EXPECT_EQ(progress.m_bar.GetPos(), 42);
    EXPECT_EQ(progress.NumberText(), "42");
    progress.SetPos(short(7));
    EXPECT_EQ(progress.NumberText(), "7");
    // The same value again repaints nothing.
    const int repaints = progress.Repaints();
    progress.SetPos(short(7));
    progress.SetPos(7.2f);
    EXPECT_EQ(progress.Repaints(), repaints);
    // No number at all shows 0.
    progress.SetPos(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(progress.NumberText(), "0");
    progress.SetTitle("Save File");
    EXPECT_EQ(progress.GetWindowText(), "Save File");
    progress.DestroyWindow();
}

TEST(XyzConvertDialog, HelpOpensTheProgramsPage)
{
    auto dialog = mainDialog();
    std::vector<std::string> opened;
    // Takes the place of the real opener, so the address is noted and no browser starts. Returning
    // true reports it as opened.
    KVSetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    kvtest::ClickItem(dialog.get(), int(ID_HELP));
    // The opener refers to a local of this test and must be taken out before that goes.
    KVSetUrlOpener({});
    ASSERT_EQ(opened.size(), 1u);
    // Only the page's name is checked; the path in front of it is left open.
    EXPECT_NE(opened[0].find("xyzconvert.htm"), std::string::npos);
    dialog->DestroyWindow();
}

// Runs load, labels and cut once more over a survey of realistic shape, and saves pictures of both
// dialogs on the way.
TEST(XyzConvertDialog, TheExampleSurvey)
{
    // The shipped example: a title and a label line, five lines of 81 stations, one missing gravity reading.
    auto dialog = loaded(KV_EXAMPLES_DIR "/gravity-lines.xyz");
    EXPECT_EQ(dialog->ColumnCount(), 5);
    ASSERT_EQ(dialog->m_headerList.GetCount(), 2);
    dialog->m_headerList.SetCurSel(1);
    kvtest::ClickItem(dialog.get(), IDC_LABELS_HEADER);
    EXPECT_EQ(xyztest::Headings(dialog->m_dataList),
              (std::vector<std::string>{"1: X", "2: Y", "3: ELEVATION", "4: TIME", "5: GRAVITY"}));
    // The picture is only written out; no check compares it.
    kvtest::RenderToPng(dialog.get(), kvtest::ArtefactPath("xyzconvert.png"));
    const std::string out = kvtest::TestPath("gravity-lines_cut.xyz");
    kvtest::Responder responder;
    runCutter(*dialog, responder, [&](CFileCutterDlg& cutter) -> std::intptr_t {
        EXPECT_EQ(text(cutter, IDC_TOTAL_LINES), "5");
        // 5 lines of 81 stations make 405.
        EXPECT_EQ(text(cutter, IDC_TOTAL_LOCATIONS), "405");
        EXPECT_EQ(xyztest::Row(cutter.m_availableList, 2), (std::vector<std::string>{"LINE120", "81"}));
        cutter.m_availableList.SetItemState(0, 0, LVIS_SELECTED);
        cutter.m_availableList.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
        kvtest::ClickItem(&cutter, IDC_MOVE_ONE);
        // Unticks ELEVATION and TIME, which leaves X, Y and GRAVITY for the output.
        for (int c : {2, 3}) {
            NMLISTVIEW nm;
            nm.iSubItem = c;
            cutter.OnColumnClick(&nm.hdr, nullptr);
        }
        kvtest::RenderToPng(&cutter, kvtest::ArtefactPath("file-cutter.png"));
        responder.ExpectSaveFile(out);
        responder.Expect("Done!", IDOK);
        kvtest::ClickItem(&cutter, IDC_BROWSE_SAVE);
        return IDOK;
    });
    EXPECT_TRUE(responder.Done());
    const std::string cut = kvtest::ReadBytes(out);
    EXPECT_EQ(cut.rfind("/ GRAVITY SURVEY 2024-06-12, UTM ZONE 33 NORTH (WGS 84)\n/X\tY\tGRAVITY\t\nLINE 120\n", 0),
              0u);
    // The gravity column is the last one kept, so its "*" stands between two tabs at the end of a
    // record.
    EXPECT_NE(cut.find("\t*\t\n"), std::string::npos);  // the missing reading stays missing
    // The title, the label line and the line header, then one record for each of the 81 stations.
    EXPECT_EQ(std::count(cut.begin(), cut.end(), '\n'), 3 + 81);
    dialog->DestroyWindow();
}
