// The main frame: its menus, keys, toolbar and line selector, status bar, the progress bar driven by
// UM_STATUS_PROGRESS, and the close request; the automation name on the session bus.
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "../src/app_resources.h"
#include "app_test_util.h"
#include "kv/testing/pictures.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/accel.h"
#include "kv/ui/resource.h"
#include "kv/ui/view.h"
#include "kv/user_messages.h"

using kvapptest::AppRun;
using kvapptest::WriteSurvey;

namespace {

const char* const kTools = "&Tools\n"
                           "  Files\n    &Merge Files 2798\n    &Append Files 2819\n"
                           "  Coordinates\n    Transverse Mercator Calculator 2807\n    Shift Coordinates 2816\n"
                           "  Data Channels\n    Interpolate Channels 2801\n    Sort all by Channel 2820\n"
                           "  Lines\n    Break Lines 2845\n    Merge Lines 2846\n";
const char* const kProcessing =
    "&Processing\n"
    "  Gravity Data Processing\n"
    "    Corrections\n"
    "      Latitude, Free Air, Tide, Bouguer 2817\n      Create Regional Topography Grid 2827\n"
    "      Regional Terrain Correction 2826\n      Local Terrain Correction 2828\n"
    "      Absolute Gravity Calculation 2823\n"
    "    Derivatives By FFT 2832\n"
    "  Magnetic Data Processing\n    IGRF Calculator 2830\n    Magnetic Compensation 2831\n"
    "    Derivatives By FFT 2832\n"
    "  Filters 2799\n  Drift Correction 2822\n"
    "  Stack Utilities\n    Stack Data 2800\n    Bin Data 2811\n";
const char* const kHelp = "&Help\n  Kavrel Help 57670\n  &About Kavrel... 57664\n  -\n  Check for Updates... 2848\n";

TEST(MainFrame, TheMenusForNoDocumentAndForOpenDocuments)
{
    kvtest::Responder r;
    r.ExpectFileDialogCancel(true);
    AppRun run;
    CMainFrame* frame = run.Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetMainMenu(), &frame->m_defaultMenu);
    EXPECT_EQ(kvapptest::DumpMenu(frame->m_defaultMenu),
              std::string("&File\n  &New File 2825\n  &Open File...\tCtrl+O 57601\n  &Import File\tCtrl+I 2772\n  -\n"
                          "  P&rint Setup... 57606\n  -\n  Recent File 57616\n  -\n  E&xit 57665\n"
                          "&View\n  &Toolbar 59392\n  &Status Bar 59393\n") +
                  kTools + kProcessing + kHelp);
    EXPECT_EQ(kvapptest::DumpMenu(frame->m_docMenu),
              std::string("&File\n  &New File 2825\n  &Open  File...\tCtrl+O 57601\n  &Close 2797\n"
                          "  &Save File\tCtrl+S 2784\n  Save &As... 2785\n  -\n  &Import File\tCtrl+I 2772\n  -\n"
                          "  &Print...\tCtrl+P 57607\n  Print Pre&view 57609\n  P&rint Setup... 57606\n  -\n"
                          "  &Print Selection Area 2842\n  File &Manager 2783\n  -\n  Recent File 57616\n"
                          "  E&xit 57665\n  -\n"
                          "&Edit\n  &Undo\tCtrl+Z 57643\n  -\n  Cu&t\tCtrl+X 57635\n  &Copy\tCtrl+C 57634\n"
                          "  &Paste\tCtrl+V 57637\n"
                          "&View\n  &Toolbar 59392\n  &Status Bar 59393\n  -\n  Spreadsheet Font 2818\n") +
                  kTools + kProcessing +
                  "&Window\n  &New Window 57648\n  &Cascade 57650\n  Tile &Horizontally 57651\n"
                  "  &Tile Vertically 57652\n  &Arrange Icons 57649\n" +
                  kHelp);
}

TEST(MainFrame, WithoutProcessingGroupsThereIsNoProcessingMenu)
{
    kvtest::Responder r;
    r.ExpectFileDialogCancel(true);
    AppRun run;
    CMainFrame* frame = run.Frame();
    run.app->GetProcessingGroups().clear();
    frame->InitMenus();
    for (CMenu* menu : {&frame->m_defaultMenu, &frame->m_docMenu})
        for (const CMenu::Item& item : menu->Items()) EXPECT_NE(item.text, "&Processing");
    EXPECT_EQ(frame->GetMainMenu(), &frame->m_defaultMenu);
}

TEST(MainFrame, TheMenuBarFollowsTheDocumentWindows)
{
    kvtest::Responder r;
    r.ExpectFileDialogCancel(true);
    AppRun run;
    CMainFrame* frame = run.Frame();
    auto bar = [&] {
        std::string titles;
        for (const CMenu::Item& item : frame->GetMainMenu()->Items()) titles += item.text + " ";
        return titles;
    };
    run.app->OnIdle(0);
    EXPECT_EQ(bar(), "&File &View &Tools &Processing &Help ");
    auto* child = new CMDIChildWnd;
    ASSERT_TRUE(child->LoadFrame(0, WS_OVERLAPPEDWINDOW, frame));
    run.app->OnIdle(0);
    EXPECT_EQ(bar(), "&File &Edit &View &Tools &Processing &Window &Help ");
    child->DestroyWindow();
    run.app->OnIdle(0);
    EXPECT_EQ(bar(), "&File &View &Tools &Processing &Help ");
}

TEST(MainFrame, MenuItemsShowTheirToolbarPictures)
{
    kvtest::Responder r;
    r.ExpectFileDialogCancel(true);
    AppRun run;
    CMainFrame* frame = run.Frame();
    auto imageOf = [](CMenu& menu, UINT id) -> CBitmap* {
        std::vector<CMenu*> stack{&menu};
        while (!stack.empty()) {
            CMenu* m = stack.back();
            stack.pop_back();
            for (const CMenu::Item& item : m->Items()) {
                if (item.popupRef)
                    stack.push_back(item.popupRef);
                else if (item.id == id)
                    return item.image;
            }
        }
        return nullptr;
    };
    // Open (toolbar 128) in both menus; Cascade and Print (toolbar 139) only in the menu for documents.
    EXPECT_NE(imageOf(frame->m_defaultMenu, 57601), nullptr);
    EXPECT_NE(imageOf(frame->m_docMenu, 57601), nullptr);
    EXPECT_NE(imageOf(frame->m_docMenu, 57650), nullptr);
    EXPECT_NE(imageOf(frame->m_docMenu, 57607), nullptr);
    EXPECT_EQ(imageOf(frame->m_defaultMenu, 57606), nullptr);
    CBitmap* open = imageOf(frame->m_docMenu, 57601);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->GetSize(), CSize(16, 15));

    // A picture belongs to its command: "Derivatives By FFT" stands in the gravity and in the magnetics popup,
    // and both entries show it.
    std::vector<CBitmap*> fft;
    std::vector<CMenu*> stack{&frame->m_docMenu};
    while (!stack.empty()) {
        CMenu* m = stack.back();
        stack.pop_back();
        for (const CMenu::Item& item : m->Items()) {
            if (item.popupRef)
                stack.push_back(item.popupRef);
            else if (item.id == 2832)
                fft.push_back(item.image);
        }
    }
    ASSERT_EQ(fft.size(), 2u);
    EXPECT_NE(fft[0], nullptr);
    EXPECT_EQ(fft[0], fft[1]);
}

TEST(MainFrame, EveryButtonAndMenuCommandHasAPictureOfItsOwn)
{
    // The program's pictures are files of its "resources" folder, each at the size its table gives; a strip holds
    // one picture per command of its toolbar, each a real picture unlike the others of its strip.
    kvtest::Responder r;
    r.ExpectFileDialogCancel(true);
    AppRun run;
    KVRegisterAppPictures();
    std::vector<KVImageResource> rows;
    for (const KVImageResource& row : KVImageResources())
        if (row.file.find("/resources/") != std::string::npos && row.id > 0x10000) rows.push_back(row);
    ASSERT_EQ(rows.size(), 2u) << "the strips of toolbars 128 and 139";
    EXPECT_EQ(KVCheckImageResources(rows), std::vector<std::string>{});
    for (const auto& [toolbar, strip] : {std::pair{128u, kMainToolBarBitmap}, std::pair{139u, kMenuImagesBitmap}}) {
        SCOPED_TRACE(toolbar);
        const auto& buttons = KVToolBarButtons(toolbar);
        const int pictures = static_cast<int>(
            std::count_if(buttons.begin(), buttons.end(), [](UINT id) { return id; }));
        EXPECT_EQ(kvtest::ToolbarStripFaults(strip, pictures), std::vector<std::string>{});
    }
}

TEST(MainFrame, TheKeysOfTheFrame)
{
    std::string keys;
    HACCEL table = LoadAccelerators(nullptr, 128);
    ASSERT_NE(table, nullptr);
    for (const ACCEL& a : table->entries) keys += KVAcceleratorText(a) + " " + std::to_string(a.cmd) + "\n";
    // Ctrl+S saves the survey file and Ctrl+I imports one, as the menu shows beside them.
    EXPECT_EQ(keys, "Ctrl+N 57600\nCtrl+O 57601\nCtrl+S 2784\nCtrl+P 57607\nCtrl+Z 57643\nCtrl+X 57635\n"
                    "Ctrl+C 57634\nCtrl+V 57637\nAlt+Backspace 57643\nShift+Del 57635\nCtrl+Ins 57634\n"
                    "Shift+Ins 57637\nF6 57680\nShift+F6 57681\nCtrl+I 2772\n");
    kvtest::Responder r;
    r.ExpectFileDialogCancel(true);
    AppRun run;
    // The framework's New finds no handler: it would make a view document without a session.
    EXPECT_FALSE(run.Frame()->OnCmdMsg(57600, CN_COMMAND, nullptr));
}

TEST(MainFrame, EveryShortcutAMenuShowsRunsTheCommandOfItsItem)
{
    const std::string file = WriteSurvey("keys.kvt");
    kvtest::Responder r;
    AppRun run({file});
    ASSERT_EQ(run.Sessions().size(), 1u);
    HACCEL table = LoadAccelerators(nullptr, 128);
    ASSERT_NE(table, nullptr);
    int shortcuts = 0;
    std::vector<std::string> unhandled;
    // Every item of both menus (for no document and for open ones), popups and their popups.
    for (UINT id : {128u, 129u}) {
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(id));
        std::vector<const CMenu*> pending{&menu};
        while (!pending.empty()) {
            const CMenu* m = pending.back();
            pending.pop_back();
            for (const CMenu::Item& item : m->Items()) {
                if (const CMenu* popup = item.popupRef ? item.popupRef : item.popup.get()) pending.push_back(popup);
                const std::size_t tab = item.text.find('\t');
                if (item.separator || tab == std::string::npos) continue;
                ++shortcuts;
                const std::string shown = item.text.substr(tab + 1);
                const std::string where = "menu " + std::to_string(id) + " \"" + item.text + "\"";
                // The key the item shows is in the frame's table, for the item's command ...
                std::vector<UINT> commands;
                for (const ACCEL& a : table->entries)
                    if (KVAcceleratorText(a) == shown) commands.push_back(a.cmd);
                EXPECT_EQ(commands, std::vector<UINT>{item.id}) << where;
                // ... the frame's own key table (the one its key handling looks in) takes that key to it ...
                for (const ACCEL& a : table->entries) {
                    if (KVAcceleratorText(a) != shown) continue;
                    KVClearKeyState();
                    if (a.fVirt & FCONTROL) KVSetKeyState(VK_CONTROL, true);
                    if (a.fVirt & FSHIFT) KVSetKeyState(VK_SHIFT, true);
                    if (a.fVirt & FALT) KVSetKeyState(VK_MENU, true);
                    MSG msg{};
                    msg.message = a.fVirt & FALT ? WM_SYSKEYDOWN : WM_KEYDOWN;
                    msg.wParam = a.key;
                    const ACCEL* matched = KVMatchAccelerator(run.Frame()->m_hAccelTable, &msg);
                    KVClearKeyState();
                    ASSERT_NE(matched, nullptr) << where;
                    EXPECT_EQ(matched->cmd, item.id) << where;
                }
                // ... and a handler of the program answers that command where the frame routes it; a command
                // nobody handles has its item greyed, and its key does nothing, as the item shows.
                if (run.Frame()->OnCmdMsg(item.id, KV_CN_PROBE, nullptr)) continue;
                CCmdUI ui;
                ui.m_nID = item.id;
                ui.DoUpdate(run.Frame(), true);
                EXPECT_FALSE(ui.enabled) << where;
                unhandled.push_back(item.text);
            }
        }
    }
    EXPECT_GE(shortcuts, 10);
    // The spreadsheet copies and pastes cells but has no cut.
    EXPECT_EQ(unhandled, std::vector<std::string>{"Cu&t\tCtrl+X"});
}

TEST(MainFrame, CtrlSSavesTheSurveyFile)
{
    const std::string file = WriteSurvey("line.kvt");
    kvtest::Responder r;
    AppRun run({file});
    ASSERT_EQ(run.Sessions().size(), 1u);
    CFileSession* s = run.Sessions()[0];
    const std::string before = kvtest::ReadBytes(file);
    s->AlterCurLocData("99");
    ASSERT_TRUE(s->IsFileChanged());
    kvtest::PressKey(run.Frame(), 'S', kvtest::Ctrl);
    EXPECT_FALSE(s->IsFileChanged());
    EXPECT_NE(kvtest::ReadBytes(file), before);
    EXPECT_EQ(run.Sessions().size(), 1u);
}

TEST(MainFrame, ToolbarLineSelectorAndStatusBar)
{
    kvtest::Responder r;
    r.ExpectFileDialogCancel(true);
    AppRun run;
    CMainFrame* frame = run.Frame();
    const std::vector<UINT> buttons = {2825, 57601, 2784, 2783, 0, 2771, 2773, 2774, 0,    2780, 2781, 2782, 0,
                                       2843, 2844,  0,    2834, 0, 2805, 0,    2776, 2838, 2836, 2775, 2837, 2839};
    ASSERT_EQ(frame->m_wndToolBar.GetCount(), static_cast<int>(buttons.size()));
    for (int i = 0; i < frame->m_wndToolBar.GetCount(); ++i)
        EXPECT_EQ(frame->m_wndToolBar.GetItemID(i), buttons[i]) << i;
    // The line selector: 120 pixels wide, its list 200 pixels below, disabled until a view is active.
    EXPECT_EQ(frame->m_lineCombo.GetDlgCtrlID(), 2775);
    EXPECT_EQ(frame->m_lineComboRect.right - frame->m_lineComboRect.left, 120);
    EXPECT_GE(frame->m_lineComboRect.bottom - frame->m_lineComboRect.top, 200);
    EXPECT_FALSE(frame->m_lineCombo.IsWindowEnabled());
    EXPECT_EQ(frame->m_lineCombo.Widget()->width(), 120);

    CStatusBar& bar = frame->m_wndStatusBar;
    ASSERT_EQ(bar.GetCount(), 6);
    EXPECT_EQ(bar.GetPaneText(0), "Ready");
    // The information panes are as wide as 44, 35, 35, 35 and 39 blanks.
    const int blanks[] = {44, 35, 35, 35, 39};
    std::vector<int> widths;
    for (int i = 1; i < 6; ++i) {
        UINT id = 0, style = 0;
        int width = 0;
        bar.GetPaneInfo(i, id, style, width);
        EXPECT_EQ(id, static_cast<UINT>(61445 + i));
        widths.push_back(width);
    }
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(widths[i] * 44.0 / blanks[i], widths[0], 2.0) << i;
    EXPECT_EQ(KVCommandPrompt(2838), "Frist Line");
    EXPECT_EQ(KVCommandTip(2844), "Insert Points");
    EXPECT_EQ(KVCommandPrompt(2844), "Inert Points");
    EXPECT_EQ(KVCommandTip(2807), "");
    EXPECT_EQ(KVLoadString(57344), "Kavrel");
}

// ------------------------------------------------------------------------------------------------ progress

int progressControls(CStatusBar& bar)
{
    int n = 0;
    for (CWnd* child : bar.Children())
        if (dynamic_cast<CProgressCtrl*>(child)) ++n;
    return n;
}

TEST(StatusProgress, TheMessagesOfReadingAndSaving)
{
    kvtest::Responder r;
    r.ExpectFileDialogCancel(true);
    AppRun run;
    CMainFrame* frame = run.Frame();
    CStatusBar& bar = frame->m_wndStatusBar;
    auto send = [&](const char* caption, const char* percent) {
        return frame->SendMessage(UM_STATUS_PROGRESS, reinterpret_cast<WPARAM>(caption),
                                  reinterpret_cast<LPARAM>(percent));
    };
    bar.SetPaneText(0, "Reading");
    // FINISH without START only gives the pane its idle text.
    EXPECT_EQ(send("FINISH", nullptr), 0);
    EXPECT_EQ(bar.GetPaneText(0), "Ready");
    EXPECT_FALSE(frame->m_progressShown);
    // A percentage while the bar is hidden does nothing.
    send(nullptr, "40");
    EXPECT_FALSE(frame->m_progressBar.IsWindowVisible());
    EXPECT_EQ(frame->m_progressBar.GetPos(), 0);
    // One sent with START is read before the bar is shown, so it is lost.
    send("START", "30");
    EXPECT_TRUE(frame->m_progressShown);
    EXPECT_TRUE(frame->m_progressBar.IsWindowVisible());
    EXPECT_EQ(frame->m_progressBar.GetPos(), 0);
    send("File Saving", "55");
    EXPECT_EQ(frame->m_progressBar.GetPos(), 55);
    EXPECT_EQ(bar.GetPaneText(0), "File Saving");
    // Digits are read up to the first other character; none first reads as 0.
    send(nullptr, "  72%");
    EXPECT_EQ(frame->m_progressBar.GetPos(), 72);
    send(nullptr, "x9");
    EXPECT_EQ(frame->m_progressBar.GetPos(), 0);
    send("FINISH", "100");
    EXPECT_FALSE(frame->m_progressBar.IsWindowVisible());
    EXPECT_EQ(bar.GetPaneText(0), "Ready");
    // A caption while hidden is ignored.
    send("Reading", nullptr);
    EXPECT_EQ(bar.GetPaneText(0), "Ready");
    // Every START makes the bar anew, and the old one goes.
    for (int i = 0; i < 1000; ++i) {
        send("START", nullptr);
        send("FINISH", nullptr);
    }
    EXPECT_EQ(progressControls(bar), 1);
}

TEST(StatusProgress, WhereTheBarGoesInItsPane)
{
    struct Case {
        const char* name;
        RECT pane;
        int messageWidth, blankWidth;
        bool message;
        int size;
        RECT expected;
    };
    const Case cases[] = {
        {"no message: the pane's left edge", {10, 2, 210, 22}, 0, 4, false, 100, {10, 4, 210, 20}},
        {"three letters and four blanks", {10, 2, 210, 22}, 21, 4, true, 100, {47, 4, 210, 20}},
        {"half of 201 pixels", {0, 0, 201, 19}, 0, 4, false, 50, {0, 1, 101, 18}},
        {"size 0: no width", {30, 0, 130, 19}, 0, 4, false, 0, {30, 1, 30, 18}},
        {"a pane 9 high keeps its height", {0, 0, 100, 9}, 0, 4, false, 100, {0, 0, 100, 9}},
        {"a message wider than the pane", {0, 0, 50, 20}, 80, 4, true, 100, {96, 2, 96, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CProgressBar::BarRect(c.pane, c.messageWidth, c.blankWidth, c.message, c.size), CRect(c.expected));
    }
}

TEST(StatusProgress, TheBarOnALiveStatusBar)
{
    kvtest::Responder r;
    r.ExpectFileDialogCancel(true);
    AppRun run;
    CStatusBar& bar = run.Frame()->m_wndStatusBar;
    CProgressBar progress;
    // Without a control nothing is shown and the colours are the default.
    EXPECT_EQ(progress.SetBarColour(RGB(1, 2, 3)), CLR_DEFAULT);
    EXPECT_FALSE(progress.Resize());
    progress.SetText("Kept");
    EXPECT_EQ(progress.Message(), "Kept");

    bar.SetPaneText(2, "pane two");
    ASSERT_TRUE(progress.Create("", 50, 10, FALSE, 2));
    CRect pane;
    bar.GetItemRect(2, &pane);
    EXPECT_EQ(progress.LastRect().left, pane.left);
    const CRect empty = progress.LastRect();
    progress.Clear();
    EXPECT_EQ(bar.GetPaneText(2), "pane two");
    // Hidden: the message moves the bar but stays out of the pane.
    progress.SetText("Abc");
    EXPECT_EQ(bar.GetPaneText(2), "pane two");
    EXPECT_GT(progress.LastRect().left, empty.left);
    // Showing it writes the message.
    progress.SetPos(3);
    EXPECT_TRUE(progress.IsWindowVisible());
    EXPECT_EQ(bar.GetPaneText(2), "Abc");
    EXPECT_EQ(progress.SetPos(4), 3);
    EXPECT_EQ(progress.StepIt(), 4);
    EXPECT_EQ(progress.GetPos(), 5);
    // The bar follows its pane when the window changes its size.
    const CRect before = progress.LastRect();
    CRect paneBefore;
    bar.GetItemRect(2, &paneBefore);
    run.Frame()->MoveWindow(0, 0, 1100, 700);
    KVPumpUntil([&] { return progress.LastRect() != before; }, 2000);
    CRect paneNow;
    bar.GetItemRect(2, &paneNow);
    ASSERT_NE(paneNow, paneBefore);
    EXPECT_EQ(progress.LastRect().left - paneNow.left, before.left - paneBefore.left);
    EXPECT_EQ(progress.LastRect().Width(), before.Width());
    // Pane 0 gets "Ready" back, whatever it showed before.
    CProgressBar first;
    bar.SetPaneText(0, "Something");
    ASSERT_TRUE(first.Create("", 100, 100, FALSE, 0));
    first.Clear();
    EXPECT_EQ(bar.GetPaneText(0), "Ready");
}

// ------------------------------------------------------------------------------------------------ close

TEST(MainFrame, ClosingDuringPrintPreviewEndsThePreviewAndKeepsTheFiles)
{
    const std::string file = WriteSurvey("line.kvt");
    kvtest::Responder r;
    AppRun run({file});
    ASSERT_EQ(run.Sessions().size(), 1u);
    run.Frame()->m_ssToolBarShown = TRUE;
    KVPrintPreview pages;
    run.Frame()->KVBeginPreview(&pages);
    EXPECT_TRUE(run.Frame()->m_inPrintPreview);
    EXPECT_FALSE(run.Frame()->m_ssToolBarShown);
    run.Frame()->SendMessage(WM_CLOSE);
    EXPECT_FALSE(run.Frame()->m_inPrintPreview);
    ASSERT_NE(run.Frame(), nullptr);
    EXPECT_TRUE(run.Frame()->IsWindowVisible());
    EXPECT_EQ(run.Sessions().size(), 1u);
    // Out of the preview the close closes every file and the frame.
    run.Frame()->SendMessage(WM_CLOSE);
    EXPECT_EQ(run.app->m_pMainWnd, nullptr);
    EXPECT_TRUE(run.Sessions().empty());
    EXPECT_TRUE(kvapptest::WorkCopies().empty());
}

TEST(MainFrame, ExitClosesTheProgram)
{
    const std::string file = WriteSurvey("line.kvt");
    kvtest::Responder r;
    AppRun run({file});
    run.Frame()->SendMessage(WM_COMMAND, 57665, 0);
    EXPECT_EQ(run.app->m_pMainWnd, nullptr);
    EXPECT_TRUE(kvapptest::WorkCopies().empty());
}

}  // namespace
