// The main frame's machinery: keys through the pre-translation walk and the accelerator table, the
// framework's commands, print preview inside the frame, and exceptions escaping handlers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <stdexcept>

#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"
#include "kv/ui/accel.h"
#include "kv/ui/app.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/dialog.h"
#include "kv/ui/doc.h"
#include "kv/ui/frame.h"
#include "kv/ui/view.h"

namespace {
// Runs a small MDI program and checks how keys, commands, windows, printing and exceptions travel
// through it. Program builds the application, its document templates and the main frame in the
// order they depend on each other, and takes them down again. Handlers in the view, child frame,
// main frame and application append short texts to one shared log, and tests compare that log with
// the route expected. Dialogs and message boxes are answered by a Responder whose expectations
// must be queued before the step that opens them. The default printer is shared between tests as
// well, so those that change it put it back.
constexpr UINT IDR_MAINFRAME = 128, IDR_SURVEY = 129, IDR_GRID = 140, IDR_WINDOWS = 142;
constexpr UINT ID_THROW = 2901, ID_AFTER = 2902, ID_OUT_OF_MEMORY = 2903, UM_THROW = WM_USER + 60,
               UM_NESTED = WM_USER + 61;

// Shared by all the handlers here. Program's constructor empties it, and tests clear it again just
// before the step they want to look at.
std::vector<std::string> g_log;

// The main frame's accelerators as the program's table has them.
const KVAcceleratorResource mainKeys({IDR_MAINFRAME,
                                      {
                                          {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
                                          {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
                                          {FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE},
                                          {FVIRTKEY | FCONTROL, 'P', ID_FILE_PRINT},
                                          {FVIRTKEY | FCONTROL, 'Z', ID_EDIT_UNDO},
                                          {FVIRTKEY | FCONTROL, 'X', ID_EDIT_CUT},
                                          {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},
                                          {FVIRTKEY | FCONTROL, 'V', ID_EDIT_PASTE},
                                          {FVIRTKEY | FALT, VK_BACK, ID_EDIT_UNDO},
                                          {FVIRTKEY | FSHIFT, VK_DELETE, ID_EDIT_CUT},
                                          {FVIRTKEY | FCONTROL, VK_INSERT, ID_EDIT_COPY},
                                          {FVIRTKEY | FSHIFT, VK_INSERT, ID_EDIT_PASTE},
                                          {FVIRTKEY, VK_F6, ID_NEXT_PANE},
                                          {FVIRTKEY | FSHIFT, VK_F6, ID_PREV_PANE},
                                      }});
// The File menu has eight entries counting separators, with "Recent File" at position 5. The
// recent-file checks further down depend on that position and that count.
const KVMenuResource mainMenu({IDR_MAINFRAME,
                               {{"&File",
                                 0,
                                 {{"&New File", ID_FILE_NEW},
                                  {"&Open File...\tCtrl+O", ID_FILE_OPEN},
                                  {"", 0},
                                  {"P&rint Setup...", ID_FILE_PRINT_SETUP},
                                  {"", 0},
                                  {"Recent File", ID_FILE_MRU_FILE1},
                                  {"", 0},
                                  {"E&xit", ID_APP_EXIT}}},
                                {"&View", 0, {{"&Toolbar", ID_VIEW_TOOLBAR}, {"&Status Bar", ID_VIEW_STATUS_BAR}}}}});
const KVMenuResource windowMenu({IDR_WINDOWS,
                                 {{"&Window",
                                   0,
                                   {{"&New Window", ID_WINDOW_NEW},
                                    {"&Cascade", ID_WINDOW_CASCADE},
                                    {"Tile &Horizontally", ID_WINDOW_TILE_HORZ}}}}});
constexpr UINT IDD_KEYS = 141, IDC_KEYS_EDIT = 1001;
// Its style has no WS_VISIBLE, so the modeless use of it has to call ShowWindow before keys can be
// sent to its edit box.
const KVDialogResource keysDialog({IDD_KEYS,
                                   "Line Info",
                                   120,
                                   40,
                                   "MS Sans Serif",
                                   8,
                                   0,
                                   {{int(IDC_KEYS_EDIT), KVCtl::Edit, "", 5, 5, 100, 12, WS_TABSTOP}}});
const KVToolBarResource mainTools({IDR_MAINFRAME, 0, 16, 15, {ID_FILE_NEW, ID_FILE_OPEN}});
// The fields are split by line breaks. The third is the name offered by File New, the fourth the
// text of the file filter, and the fifth the extension from which the filter's pattern is made.
const KVStringResource strings({{IDR_SURVEY, "\nSurvey\nSurvey file\nSurvey files (*.kvt)\n.kvt"},
                                {IDR_GRID, "\nGrid\nGrid file\nGrids (*.grd)\n.grd"}});

class Doc : public CDocument {
public:
    // No file is read: any path opens unless it contains "missing". Tests can therefore use
    // made-up paths and still provoke a failure to open.
    BOOL OnOpenDocument(const std::string& path) override { return path.find("missing") == std::string::npos; }
};
IMPLEMENT_DYNCREATE(Doc, CDocument)
class GridDoc : public CDocument { };
IMPLEMENT_DYNCREATE(GridDoc, CDocument)

class KeyView : public CView {
    DECLARE_MESSAGE_MAP()
public:
    void OnDraw(CDC*) override { }
    BOOL OnPreparePrinting(CPrintInfo* info) override
    {
        // Three pages is the number that the preview tests count on, in the list of pages and in
        // "Page 1 of 3".
        info->SetMaxPage(3);
        return DoPreparePrinting(info);
    }
    // Logs first and decides afterwards, so a swallowed key still leaves its "pre view" entry.
    // Answering TRUE ends the walk before the child frame and the main frame see the key.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) g_log.push_back("pre view");
        return msg->message == WM_KEYDOWN && msg->wParam == WPARAM(swallow);
    }
    // Runs only for keys that no one took during the walk, so a "key N" entry means that no
    // accelerator matched.
    void OnKeyDown(UINT vk, UINT, UINT) { g_log.push_back("key " + std::to_string(vk)); }
    // The main frame's range from ID_EDIT_COPY (57634) to ID_EDIT_PASTE (57637) also covers Cut,
    // 57635. An entry "cut" instead of "command 57635" shows that the view was asked first.
    void OnCut() { g_log.push_back("cut"); }
    void OnUpdateUndo(CCmdUI* ui) { ui->Enable(FALSE); }
    // Static because the framework creates the views, so a test can set it without having an
    // instance. Zero matches no key; Program resets it, so a value left by one test does not reach
    // the next.
    static int swallow;
};
int KeyView::swallow = 0;
BEGIN_MESSAGE_MAP(KeyView, CView)
ON_WM_KEYDOWN()
ON_COMMAND(ID_EDIT_CUT, &KeyView::OnCut)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, &KeyView::OnUpdateUndo)
END_MESSAGE_MAP()
IMPLEMENT_DYNCREATE(KeyView, CView)

class Child : public CMDIChildWnd {
public:
    // The base class must still be called, as it carries on with the framework's own key handling.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) g_log.push_back("pre child");
        return CMDIChildWnd::PreTranslateMessage(msg);
    }
};
IMPLEMENT_DYNCREATE(Child, CMDIChildWnd)

class ThrowingPaint : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    void OnPaint() { throw std::runtime_error("The plot cannot be drawn."); }
};
BEGIN_MESSAGE_MAP(ThrowingPaint, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

class MainFrame : public CMDIFrameWnd {
    DECLARE_MESSAGE_MAP()
public:
    CToolBar toolbar;
    CStatusBar status;
    // Zero lets the window be created and -1 refuses it, so a bar that cannot be made fails
    // LoadFrame in Program's constructor.
    int OnCreate(void*)
    {
        static const UINT panes[] = {ID_SEPARATOR, ID_INDICATOR_CAPS};
        if (!toolbar.CreateEx(this) || !toolbar.LoadToolBar(IDR_MAINFRAME)) return -1;
        return status.Create(this) && status.SetIndicators(panes, 2) ? 0 : -1;
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) g_log.push_back("pre main");
        return CMDIFrameWnd::PreTranslateMessage(msg);
    }
    void OnSetPreviewMode(BOOL preview, CPrintPreviewState* state) override
    {
        g_log.push_back(preview ? "preview on" : "preview off");
        CMDIFrameWnd::OnSetPreviewMode(preview, state);
    }
    void OnCommandSeen(UINT id) { g_log.push_back("command " + std::to_string(id)); }
    void OnThrow() { throw std::runtime_error("The survey file is locked by another program."); }
    // Throws before touching the item, so whatever state the item has afterwards is its default.
    void OnUpdateThrow(CCmdUI*) { throw std::runtime_error("The channel list is being rebuilt."); }
    void OnAfter() { g_log.push_back("after"); }
    void OnOutOfMemory() { throw std::bad_alloc(); }
    LRESULT OnThrowMessage(WPARAM, LPARAM) { throw std::out_of_range("Line 12 does not exist."); }
    // Sends itself a message whose handler throws. The entry "nested 0" records what the sender
    // got back, and the return value 7 proves that this handler went on to its end.
    LRESULT OnNested(WPARAM, LPARAM)
    {
        g_log.push_back("nested " + std::to_string(SendMessage(UM_THROW)));
        return 7;
    }
};
// The single-ID ranges are used because a range handler is passed the command's ID. One
// OnCommandSeen can then log several different commands.
BEGIN_MESSAGE_MAP(MainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_COMMAND_RANGE(ID_FILE_SAVE, ID_FILE_SAVE, &MainFrame::OnCommandSeen)
ON_COMMAND_RANGE(ID_FILE_PRINT, ID_FILE_PRINT, &MainFrame::OnCommandSeen)
ON_COMMAND_RANGE(ID_EDIT_COPY, ID_EDIT_PASTE, &MainFrame::OnCommandSeen)
ON_COMMAND_RANGE(ID_EDIT_UNDO, ID_EDIT_UNDO, &MainFrame::OnCommandSeen)
ON_COMMAND(ID_THROW, &MainFrame::OnThrow)
ON_UPDATE_COMMAND_UI(ID_THROW, &MainFrame::OnUpdateThrow)
ON_COMMAND(ID_AFTER, &MainFrame::OnAfter)
ON_COMMAND(ID_OUT_OF_MEMORY, &MainFrame::OnOutOfMemory)
ON_MESSAGE(UM_THROW, &MainFrame::OnThrowMessage)
ON_MESSAGE(UM_NESTED, &MainFrame::OnNested)
END_MESSAGE_MAP()

class App : public CWinApp {
    DECLARE_MESSAGE_MAP()
public:
    App() : CWinApp("Kavrel") { }
    // The program leaves New and Open to the framework; it logs them for the key test only when asked.
    void OnNew()
    {
        if (logNew)
            g_log.push_back("command " + std::to_string(ID_FILE_NEW));
        else
            OnFileNew();
    }
    // Only logs, so a test that wants the framework's Open has to call CWinApp's function
    // directly.
    void OnOpen() { g_log.push_back("command " + std::to_string(ID_FILE_OPEN)); }
    bool logNew = false;
};
BEGIN_MESSAGE_MAP(App, CWinApp)
ON_COMMAND(ID_FILE_NEW, &App::OnNew)
ON_COMMAND(ID_FILE_OPEN, &App::OnOpen)
END_MESSAGE_MAP()

struct Program {
    // Declared first and so destroyed last: the application is still there while the destructor
    // takes down the window and the templates.
    App app;
    CMultiDocTemplate* surveys;
    CMultiDocTemplate* grids = nullptr;
    MainFrame* main;
    explicit Program(bool twoKinds = false)
    {
        // The log and the swallowed key are globals that outlive a Program, so each new one starts
        // by resetting them.
        g_log.clear();
        KeyView::swallow = 0;
        // The key names where the profile is kept, so it has to be set before the recent-file list
        // is loaded from there.
        app.SetRegistryKey("Zolvar Quentis");
        app.LoadStdProfileSettings(4);
        surveys = new CMultiDocTemplate(IDR_SURVEY, RUNTIME_CLASS(Doc), RUNTIME_CLASS(Child), RUNTIME_CLASS(KeyView));
        app.AddDocTemplate(surveys);
        if (twoKinds) {
            grids = new CMultiDocTemplate(IDR_GRID, RUNTIME_CLASS(GridDoc), RUNTIME_CLASS(Child),
                                          RUNTIME_CLASS(KeyView));
            app.AddDocTemplate(grids);
        }
        // There is no matching delete here; the destructor ends the frame through DestroyWindow.
        main = new MainFrame;
        EXPECT_TRUE(main->LoadFrame(IDR_MAINFRAME));
        app.m_pMainWnd = main;
        // The templates are created before the frame exists, so they are told about it afterwards,
        // and before any document is opened.
        surveys->m_mainFrame = main;
        if (grids) grids->m_mainFrame = main;
        main->ShowWindow(SW_SHOW);
    }
    ~Program()
    {
        // An exit that went through leaves m_pMainWnd null, and the window must not be destroyed a
        // second time. The templates go after the window, since its documents belong to them.
        if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
        delete surveys;
        delete grids;
    }
    CView* view() { return main->GetActiveView(); }
    // A key as the user presses it on the window with the focus.
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Nothing may have the focus, for instance when the platform does not activate the window;
        // the active view then gets the key.
        QWidget* w = QApplication::focusWidget();
        if (!w) w = view()->Widget();
        QTest::keyClick(w, Qt::Key(key), mods);
        KVPumpMessages();
    }
};
}  // namespace

TEST(Keys, TheMainFrameTableRunsItsCommandsAfterTheViewAndItsFramesHadTheKey)
{
    Program p;
    p.app.logNew = true;
    ASSERT_NE(p.app.OpenDocumentFile("/surveys/a.kvt"), nullptr);
    p.view()->SetFocus();
    KVPumpMessages();
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        std::string command;  // what the key runs ("key N" when it reaches the view as WM_KEYDOWN)
    };
    const std::string cut = "cut";
    // The numbers are the command IDs as the log writes them. The two "key" rows with modifiers
    // show the other outcome: no table entry matched, so the key went on to the view.
    const std::vector<Case> cases = {
        {Qt::Key_N, Qt::ControlModifier, "command 57600"},
        {Qt::Key_O, Qt::ControlModifier, "command 57601"},
        {Qt::Key_S, Qt::ControlModifier, "command 57603"},
        {Qt::Key_P, Qt::ControlModifier, "print dialog"},  // the view prints
        {Qt::Key_X, Qt::ControlModifier, cut},  // the view's handler comes first
        {Qt::Key_C, Qt::ControlModifier, "command 57634"},
        {Qt::Key_V, Qt::ControlModifier, "command 57637"},
        {Qt::Key_Delete, Qt::ShiftModifier, cut},
        {Qt::Key_Insert, Qt::ControlModifier, "command 57634"},
        {Qt::Key_Insert, Qt::ShiftModifier, "command 57637"},
        {Qt::Key_I, Qt::ControlModifier, "key 73"},  // the menu names Ctrl+I, the table has no entry
        {Qt::Key_V, Qt::NoModifier, "key 86"},
        {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "key 83"},  // modifiers must match exactly
    };
    // What the key itself did, after its modifier keys (which reach the view as keys of their own).
    auto lastKey = [] {
        std::vector<std::string> tail;
        // Reads the log backwards as far as the last modifier key and puts the entries back in
        // order. Ctrl+S logs the walk and "key 17" for Ctrl, then the walk and "command 57603" for
        // S; only the last four entries are returned.
        for (auto it = g_log.rbegin(); it != g_log.rend(); ++it) {
            if (*it == "key 16" || *it == "key 17" || *it == "key 18") break;
            tail.insert(tail.begin(), *it);
        }
        return tail;
    };
    kvtest::Responder responder;
    for (const Case& c : cases) {
        g_log.clear();
        // The expectation has to be queued before the key is pressed, because the dialog opens and
        // is answered inside press.
        if (c.command == "print dialog")
            responder.ExpectDialog<CPrintDialog>(
                0, [](CPrintDialog&) -> std::intptr_t { return IDCANCEL; }, "print");
        p.press(c.key, c.mods);
        // The walk: the view, its child frame, the main frame; a translated key never reaches the view.
        std::vector<std::string> walk = {"pre view", "pre child", "pre main"};
        // For Ctrl+P nothing is added: the main frame would have logged "command" and the ID, so a
        // walk of three entries also shows that its handler did not run.
        if (c.command != "print dialog") walk.push_back(c.command);
        EXPECT_EQ(lastKey(), walk) << c.command;
    }
    EXPECT_TRUE(responder.Done());

    // Alt+Backspace and Ctrl+Z both name Undo, which the view's update-UI greys: the key is taken, nothing runs.
    for (auto [key, mods] :
         {std::pair{Qt::Key_Backspace, Qt::AltModifier}, std::pair{Qt::Key_Z, Qt::ControlModifier}}) {
        g_log.clear();
        p.press(key, mods);
        // Exactly three entries prove both halves. An untaken key would add a "key" entry from the
        // view, and a command that ran would add one from the main frame.
        EXPECT_EQ(lastKey(), (std::vector<std::string>{"pre view", "pre child", "pre main"}));
    }

    // A dialog of its own over the frame (Qt's file dialog, say) keeps its keys: Ctrl+O is its text's.
    {
        // The parent makes it belong to the main window, while Qt::Dialog makes it a window of its
        // own, which is what separates its keys from the frame's.
        QWidget dialog(p.main->Widget(), Qt::Dialog);
        auto* edit = new QLineEdit(&dialog);
        dialog.show();
        edit->setFocus();
        g_log.clear();
        QTest::keyClick(edit, Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_A);
        // The message after << is evaluated only if the check fails, so front() is never called on
        // an empty log.
        EXPECT_TRUE(g_log.empty()) << g_log.front();
        EXPECT_EQ(edit->text().toStdString(), "a");
    }
    // A modeless dialog of the frame hands its keys on to the frame; a modal one keeps them.
    CDialog tool;
    ASSERT_TRUE(tool.Create(IDD_KEYS, p.main));
    tool.ShowWindow(SW_SHOW);
    g_log.clear();
    QTest::keyClick(tool.GetDlgItem(IDC_KEYS_EDIT)->Widget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(g_log.back(), "command 57603");
    tool.DestroyWindow();
    {
        kvtest::Responder modal;
        // This function runs while DoModal is waiting, so the key is pressed with the dialog
        // really open. The log is cleared here to leave out what opening the dialog caused.
        modal.ExpectDialog<CDialog>(IDD_KEYS, [](CDialog& d) -> std::intptr_t {
            g_log.clear();
            QTest::keyClick(d.GetDlgItem(IDC_KEYS_EDIT)->Widget(), Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(g_log.empty()) << g_log.back();
            return IDCANCEL;
        });
        CDialog d(IDD_KEYS, p.main);
        d.DoModal();
    }
    // The dialogs took the focus, and press sends its key to whatever widget has it.
    p.view()->SetFocus();

    // A window that answers TRUE keeps the key from everyone after it, the window itself included.
    KeyView::swallow = 'C';
    g_log.clear();
    p.press(Qt::Key_C, Qt::ControlModifier);
    // Ctrl itself is virtual key 17, not 'C', so it makes the whole walk and ends in "key 17".
    // After that entry the swallowed C leaves a single line.
    EXPECT_EQ(lastKey(), std::vector<std::string>{"pre view"});
}

TEST(Keys, QtKeysBecomeTheVirtualKeysOfAUsKeyboard)
{
    Program p;
    ASSERT_NE(p.app.OpenDocumentFile("/surveys/a.kvt"), nullptr);
    p.view()->SetFocus();
    const Qt::KeyboardModifiers S = Qt::ShiftModifier, K = Qt::KeypadModifier, N = Qt::NoModifier;
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int vk;
    };
    // Shifted and unshifted characters of one key must give the same code: ';' and ':' are both
    // 186, and '!' is the key '1'. Keypad digits count from 96, so keypad 5 is 96 + 5 = 101, and
    // keypad minus is 109 where the main one is 189.
    const std::vector<Case> cases = {
        {Qt::Key_Semicolon, N, 186},   {Qt::Key_Colon, S, 186},
        {Qt::Key_Equal, N, 187},       {Qt::Key_Plus, S, 187},
        {Qt::Key_Comma, N, 188},       {Qt::Key_Less, S, 188},
        {Qt::Key_Minus, N, 189},       {Qt::Key_Underscore, S, 189},
        {Qt::Key_Period, N, 190},      {Qt::Key_Greater, S, 190},
        {Qt::Key_Slash, N, 191},       {Qt::Key_Question, S, 191},
        {Qt::Key_QuoteLeft, N, 192},   {Qt::Key_AsciiTilde, S, 192},
        {Qt::Key_BracketLeft, N, 219}, {Qt::Key_BraceRight, S, 221},
        {Qt::Key_Backslash, N, 220},   {Qt::Key_Apostrophe, N, 222},
        {Qt::Key_QuoteDbl, S, 222},    {Qt::Key_Exclam, S, '1'},
        {Qt::Key_ParenRight, S, '0'},  {Qt::Key_0, K, 96},
        {Qt::Key_5, K, 101},           {Qt::Key_9, K, 105},
        {Qt::Key_Asterisk, K, 106},    {Qt::Key_Plus, K, 107},
        {Qt::Key_Minus, K, 109},       {Qt::Key_Period, K, 110},
        {Qt::Key_Slash, K, 111},       {Qt::Key_Enter, K, VK_RETURN},
        {Qt::Key_Home, K, VK_HOME},  // the keypad's own Enter; Num Lock off
        {Qt::Key_7, N, '7'},           {Qt::Key_Q, N, 'Q'},
        {Qt::Key_F12, N, VK_F12},      {Qt::Key_PageDown, N, VK_NEXT},
    };
    for (const Case& c : cases) {
        g_log.clear();
        p.press(c.key, c.mods);
        // The last entry is enough, as the walk and any modifier key are logged before it.
        EXPECT_EQ(g_log.back(), "key " + std::to_string(c.vk)) << "Qt key 0x" << std::hex << c.key;
    }
}

TEST(FrameworkCommands, RunFromTheMainFrameWhenTheProgramLeavesThemToIt)
{
    Program p(true);
    kvtest::Responder responder;

    // New with two kinds of document: the user picks one, or cancels.
    responder.ExpectModal("filenew", 0, [](void* object) -> std::intptr_t {
        // The kinds are listed in the order in which the templates were added, so index 1 is the
        // grid template.
        auto* choice = static_cast<KVDocumentKindChoice*>(object);
        EXPECT_EQ(choice->kinds, (std::vector<std::string>{"Survey file", "Grid file"}));
        choice->chosen = 1;
        return IDOK;
    });
    responder.ExpectModal("filenew", 0, [](void*) -> std::intptr_t { return IDCANCEL; });
    p.main->SendMessage(WM_COMMAND, ID_FILE_NEW);
    p.main->SendMessage(WM_COMMAND, ID_FILE_NEW);
    // Two New commands but one document: the second was cancelled and must leave nothing behind.
    ASSERT_EQ(p.grids->Documents().size(), 1u);
    EXPECT_TRUE(p.surveys->Documents().empty());

    // Open offers the kinds of file of the templates, then all files; the file chosen opens.
    const std::string chosen = kvtest::TestPath("north.kvt");
    kvtest::WriteBytes(chosen, "x");
    // Each kind contributes its name and its pattern, separated by bars, and a double bar ends the
    // filter. The text is checked in full, so a change in the order of the templates would show
    // here.
    responder.ExpectOpenFile({chosen}, [](const KVFileDialogRequest& r) {
        EXPECT_EQ(r.filter, "Survey files (*.kvt)|*.kvt|Grids (*.grd)|*.grd|All Files (*.*)|*.*||");
    });
    p.app.logNew = false;
    // App's map sends ID_FILE_OPEN to its logging handler, so the framework's version is called
    // directly instead of through the command.
    static_cast<CWinApp&>(p.app).OnFileOpen();
    ASSERT_EQ(p.surveys->Documents().size(), 1u);
    // Closes the document and drops its recent-file entry, so that the recent-file checks below
    // start from an empty list.
    p.surveys->Documents().front()->OnCloseDocument();
    p.app.m_pRecentFileList->Remove(0);

    // The recent files stand where "Recent File" stood; a file that cannot be opened leaves the list.
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_MAINFRAME));
    CMenu* file = menu.GetSubMenu(0);
    // With no recent files the placeholder stays in the menu, greyed.
    file->KVUpdate(p.main);
    std::string text;
    file->GetMenuString(ID_FILE_MRU_FILE1, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "Recent File");
    EXPECT_EQ(file->GetMenuState(ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    ASSERT_NE(p.app.OpenDocumentFile("/surveys/a.kvt"), nullptr);
    // Put in the list without being opened, because opening it would fail. The list is then b,
    // missing, a, with the newest first.
    p.app.AddToRecentFileList("/surveys/missing.kvt");
    ASSERT_NE(p.app.OpenDocumentFile("/surveys/b.kvt"), nullptr);
    file->KVUpdate(p.main);
    // Three files take the place of the one placeholder: 8 - 1 + 3 = 10 entries.
    EXPECT_EQ(file->GetMenuItemCount(), 10);
    for (auto [pos, want] : {std::pair{5, "&1 /surveys/b.kvt"}, std::pair{6, "&2 /surveys/missing.kvt"},
                             std::pair{7, "&3 /surveys/a.kvt"}}) {
        file->GetMenuString(static_cast<UINT>(pos), text, MF_BYPOSITION);
        EXPECT_EQ(text, want);
        // Position 5 has the first recent-file ID, and the positions after it follow in step, so
        // the command ID tells which file was chosen.
        EXPECT_EQ(file->GetMenuItemID(pos), ID_FILE_MRU_FILE1 + UINT(pos - 5));
    }
    // The menu bar's File menu shows them as it opens, and choosing one opens it.
    QMenu* shown = qobject_cast<QMainWindow*>(p.main->Widget())->menuBar()->actions().front()->menu();
    ASSERT_NE(shown, nullptr);
    // Popping the menu up is what fills in the recent files, so the texts can only be read after
    // this.
    shown->popup(QPoint(0, 0));
    KVPumpMessages();
    QStringList texts;
    for (QAction* a : shown->actions()) texts << a->text();
    EXPECT_TRUE(texts.contains("&1 /surveys/b.kvt")) << texts.join("|").toStdString();
    EXPECT_FALSE(texts.contains("Recent File"));
    for (QAction* a : shown->actions())
        if (a->text() == "&3 /surveys/a.kvt") a->trigger();
    shown->hide();
    KVPumpMessages();
    EXPECT_EQ(p.main->GetActiveDocument()->GetPathName(), "/surveys/a.kvt");
    // Makes another document active first; otherwise the next command could do nothing and the
    // check would still pass.
    p.main->MDIActivate(p.main->Children().back());
    // The list is still b, missing, a, because choosing a document that was already open did not
    // reorder it. Entry + 2 is therefore a; entry + 1, used next, is the missing file, and its
    // failure leaves b and a.
    p.main->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1 + 2);
    EXPECT_EQ(p.main->GetActiveDocument()->GetPathName(), "/surveys/a.kvt");
    p.main->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1 + 1);
    ASSERT_EQ(p.app.m_pRecentFileList->Count(), 2);
    // Read back from the profile, not from the list in memory, so this also shows that the removal
    // was written out. The entries there are numbered from 1.
    EXPECT_EQ(p.app.GetProfileString("Recent File List", "File1"), "/surveys/b.kvt");
    EXPECT_EQ(p.app.GetProfileString("Recent File List", "File2"), "/surveys/a.kvt");

    // The Window menu: a second window on the active document, tiles across and down.
    CDocument* a = p.main->GetActiveDocument();
    p.main->SendMessage(WM_COMMAND, ID_WINDOW_NEW);
    EXPECT_EQ(a->Views().size(), 2u);
    // The grid, a and b make three children, and the new window is the fourth. Choosing a from the
    // recent files did not add one, since it was already open.
    ASSERT_EQ(p.main->Children().size(), 4u);
    for (UINT cmd : {ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT}) {
        p.main->SendMessage(WM_COMMAND, cmd);
        std::vector<QRect> g;
        for (CMDIChildWnd* c : p.main->Children()) g.push_back(c->Widget()->geometry());
        for (std::size_t i = 1; i < g.size(); ++i) {
            if (cmd == ID_WINDOW_TILE_HORZ) {
                // QRect's bottom is the last row inside, so the next tile starts at bottom + 1,
                // with no gap and no overlap.
                EXPECT_EQ(g[i].top(), g[i - 1].bottom() + 1);
                EXPECT_EQ(g[i].width(), g[0].width());
            } else {
                EXPECT_EQ(g[i].left(), g[i - 1].right() + 1);
                EXPECT_EQ(g[i].height(), g[0].height());
            }
        }
    }

    // Bar toggles follow and show the bars.
    for (UINT bar : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
        CControlBar* b = p.main->GetControlBar(bar);
        ASSERT_NE(b, nullptr);
        CCmdUI ui;
        ui.m_nID = bar;
        p.main->SendMessage(WM_COMMAND, bar);
        EXPECT_FALSE(b->IsWindowVisible());
        // The update goes through the main frame just as for a menu item, so the check mark is
        // compared with what the bar really shows.
        ui.DoUpdate(p.main, true);
        EXPECT_EQ(ui.checked, 0);
        p.main->SendMessage(WM_COMMAND, bar);
        EXPECT_TRUE(b->IsWindowVisible());
        ui.DoUpdate(p.main, true);
        EXPECT_EQ(ui.checked, 1);
    }

    // Without a splitter there is no next pane: greyed, and F6 does nothing.
    CCmdUI pane;
    pane.m_nID = ID_NEXT_PANE;
    pane.DoUpdate(p.main, true);
    EXPECT_FALSE(pane.enabled);

    // Print Setup chooses the printer the program prints on from then on.
    responder.ExpectDialog<CPrintDialog>(
        0,
        [](CPrintDialog& d) -> std::intptr_t {
            EXPECT_TRUE(d.m_setupOnly);
            d.m_setup.paper = DMPAPER_LETTER;
            return IDOK;
        },
        "printsetup");
    p.main->SendMessage(WM_COMMAND, ID_FILE_PRINT_SETUP);
    // OK in the dialog writes to the shared printer setup. It is set back to A4 on the next line
    // so that later tests do not find Letter there.
    EXPECT_EQ(KVDefaultPrinter().paper, DMPAPER_LETTER);
    KVDefaultPrinter().paper = DMPAPER_A4;

    // Exit goes through the close handler: a modified document asks, and Cancel keeps the program.
    a->SetModifiedFlag();
    responder.Expect("Save changes to a.kvt?", IDCANCEL);
    p.main->SendMessage(WM_COMMAND, ID_APP_EXIT);
    // Cancel stops the exit before anything is destroyed, so the same document can be asked about
    // again below.
    EXPECT_EQ(p.app.m_pMainWnd, p.main);
    responder.Expect("Save changes to a.kvt?", IDNO);
    p.main->SendMessage(WM_COMMAND, ID_APP_EXIT);
    // The null pointer also tells Program's destructor that there is no window left to destroy.
    EXPECT_EQ(p.app.m_pMainWnd, nullptr);
    EXPECT_TRUE(p.surveys->Documents().empty());
}

TEST(MdiChildren, KeepTheMaximisedStateCascadeAtUsefulSizesAndAreListedInTheWindowMenu)
{
    Program p;
    // A maximised frame gives the client area the room that the size checks below need.
    p.main->ShowWindow(SW_SHOWMAXIMIZED);
    KVPumpMessages();
    auto* area = p.main->Widget()->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    const QRect client = area->viewport()->rect();
    ASSERT_GT(client.height(), 300);
    // Returns the child that is active after the file opened, which is the new one; pumping first
    // lets its geometry settle.
    auto open = [&](const std::string& name) {
        EXPECT_NE(p.app.OpenDocumentFile("/surveys/" + name), nullptr) << name;
        KVPumpMessages();
        return p.main->MDIGetActive();
    };
    auto at = [](CMDIChildWnd* c) {
        return c->Widget()->geometry();
    };

    CMDIChildWnd* a = open("a.kvt");
    CMDIChildWnd* b = open("b.kvt");
    // The normal sizes are taken before anything is maximised, as the restored children are
    // compared with them later.
    const QRect ga = at(a), gb = at(b);

    // While the active child is maximised, a child opened or activated shows maximised; the one before gets its
    // own normal size back behind it, and a restore gives the maximised one its own.
    a->MDIActivate();
    a->MDIMaximize();
    KVPumpMessages();
    CMDIChildWnd* c = open("c.kvt");
    EXPECT_TRUE(c->Widget()->isMaximized());
    EXPECT_FALSE(a->Widget()->isMaximized());
    EXPECT_EQ(at(a), ga);
    p.main->MDIActivate(b);
    KVPumpMessages();
    EXPECT_TRUE(b->Widget()->isMaximized());
    EXPECT_FALSE(c->Widget()->isMaximized());
    b->MDIRestore();
    KVPumpMessages();
    EXPECT_EQ(at(b), gb);

    // Cascade: every child a step further than the one before, none shrunk (a child sized small grows back).
    a->MoveWindow(5, 5, 60, 40);
    p.main->SendMessage(WM_COMMAND, ID_WINDOW_CASCADE);
    KVPumpMessages();
    const std::vector<CMDIChildWnd*> children = p.main->Children();
    ASSERT_EQ(children.size(), 3u);
    // The distance between the first two children serves as the measure for the rest, so the test
    // does not fix its size in pixels.
    const QPoint step = at(children[1]).topLeft() - at(children[0]).topLeft();
    EXPECT_EQ(at(children[0]).topLeft(), QPoint(0, 0));
    EXPECT_GT(step.x(), 10);
    EXPECT_EQ(step.x(), step.y());
    for (std::size_t k = 0; k < children.size(); ++k) {
        const QRect g = at(children[k]);
        // Multiplies before dividing, since 6 / 10 in whole numbers is 0. A client area 1000 wide
        // asks for children at least 600 wide.
        EXPECT_GE(g.width(), client.width() * 6 / 10) << k;
        EXPECT_GE(g.height(), client.height() * 6 / 10) << k;
        EXPECT_EQ(g.size(), at(children[0]).size()) << k;
        EXPECT_TRUE(client.contains(g)) << k;
        // Child k stands k steps from the first: for a step of 25 the third one would be at 50,
        // 50.
        EXPECT_EQ(g.topLeft(), at(children[0]).topLeft() + step * static_cast<int>(k)) << k;
    }
    EXPECT_EQ(p.main->MDIGetActive(), b) << "the cascade keeps the active child";

    // The Window menu ends with the children in the order they opened, the active one checked; an entry
    // activates its child.
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_WINDOWS));
    CMenu* window = menu.GetSubMenu(0);
    auto listed = [&] {
        // Updated on every call, so a test that lists the menu several times would notice entries
        // piling up.
        window->KVUpdate(p.main);
        std::vector<std::string> out;
        for (const CMenu::Item& i : window->Items())
            if (i.separator)
                out.push_back("-");
            else
                out.push_back(i.text + (i.checked ? " *" : ""));
        return out;
    };
    EXPECT_EQ(listed(), (std::vector<std::string>{"&New Window", "&Cascade", "Tile &Horizontally", "-", "&1 a.kvt",
                                                  "&2 b.kvt *", "&3 c.kvt"}));
    // The entries count from 0, so + 2 is the third child opened, c.
    p.main->SendMessage(WM_COMMAND, AFX_IDM_FIRST_MDICHILD + 2);
    EXPECT_EQ(p.main->MDIGetActive(), c);
    EXPECT_EQ(listed().back(), "&3 c.kvt *");
    // Three commands, one separator and three children make seven.
    EXPECT_EQ(listed().size(), 7u) << "the list is made again, not added to";

    // Beyond nine children: "More Windows..." offers them all, and the one chosen comes to the front.
    for (char n = 'd'; n <= 'k'; ++n) open(std::string(1, n) + ".kvt");
    const std::vector<std::string> many = listed();
    // The files d to k add eight children to the first three, eleven in all. The menu shows its
    // three commands, a separator, nine children and the entry for the rest.
    ASSERT_EQ(many.size(), 3u + 1u + 9u + 1u);
    // Indexes 0 to 3 are the commands and the separator, so index 12 is the ninth child, i.kvt.
    EXPECT_EQ(many[12], "&9 i.kvt");
    EXPECT_EQ(many.back(), "&More Windows...");
    kvtest::Responder responder;
    responder.ExpectModal("selectwindow", 0, [](void* object) -> std::intptr_t {
        auto* choice = static_cast<KVWindowChoice*>(object);
        EXPECT_EQ(choice->titles.size(), 11u);
        EXPECT_EQ(choice->titles[10], "k.kvt");
        // The choice comes preset to the active child: k was opened last and is the eleventh, at
        // index 10. Index 3, chosen below, is d.
        EXPECT_EQ(choice->chosen, 10);
        choice->chosen = 3;
        return IDOK;
    });
    p.main->SendMessage(WM_COMMAND, ID_WINDOW_MORE);
    EXPECT_EQ(p.main->GetActiveDocument()->GetTitle(), "d.kvt");
}

TEST(MdiChildren, OpenAtTheNextStepOfTheCascadeFillingMostOfTheClientArea)
{
    Program p;
    p.main->ShowWindow(SW_SHOWMAXIMIZED);
    KVPumpMessages();
    auto* area = p.main->Widget()->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    const QRect client = area->viewport()->rect();
    ASSERT_GT(client.height(), 300);
    std::vector<QRect> opened;
    for (const char* name : {"a.kvt", "b.kvt", "c.kvt"}) {
        ASSERT_NE(p.app.OpenDocumentFile(std::string("/surveys/") + name), nullptr) << name;
        KVPumpMessages();
        // Taken right after each child opens, before the next one can move or resize it, so these
        // are the opening positions.
        opened.push_back(p.main->MDIGetActive()->Widget()->geometry());
    }
    // Each child is as large as the others, most of the client area, whole inside it, and a step of the cascade
    // further than the one before; a cascade afterwards moves none of them.
    const QPoint step = opened[1].topLeft() - opened[0].topLeft();
    EXPECT_EQ(opened[0].topLeft(), QPoint(0, 0));
    EXPECT_GT(step.x(), 10);
    EXPECT_EQ(step.x(), step.y());
    for (std::size_t k = 0; k < opened.size(); ++k) {
        EXPECT_GE(opened[k].width(), client.width() * 6 / 10) << k;
        EXPECT_GE(opened[k].height(), client.height() * 6 / 10) << k;
        EXPECT_EQ(opened[k].size(), opened[0].size()) << k;
        EXPECT_TRUE(client.contains(opened[k])) << k;
        EXPECT_EQ(opened[k].topLeft(), opened[0].topLeft() + step * static_cast<int>(k)) << k;
    }
    p.main->SendMessage(WM_COMMAND, ID_WINDOW_CASCADE);
    KVPumpMessages();
    const std::vector<CMDIChildWnd*> children = p.main->Children();
    // Guards the loop below, which uses one index for both lists.
    ASSERT_EQ(children.size(), opened.size());
    for (std::size_t k = 0; k < children.size(); ++k) EXPECT_EQ(children[k]->Widget()->geometry(), opened[k]) << k;
}

namespace {
class PaneFrame : public CFrameWnd {
public:
    CSplitterWnd split;
    // One row of three panes, each made from the class name "KeyView", which IMPLEMENT_DYNCREATE
    // makes known. The splitter must exist before its views, and && stops at the first failure and
    // passes it on to the frame.
    BOOL OnCreateClient(void*, CCreateContext* context) override
    {
        return split.CreateStatic(this, 1, 3) && split.CreateView(0, 0, "KeyView", SIZE{100, 100}, context) &&
               split.CreateView(0, 1, "KeyView", SIZE{100, 100}, context) &&
               split.CreateView(0, 2, "KeyView", SIZE{100, 100}, context);
    }
};
}  // namespace

TEST(FrameworkCommands, NextAndPreviousPaneGoRoundTheSplitter)
{
    g_log.clear();
    // Program builds an MDI frame, so this test sets up its application and splitter frame by
    // hand, log included.
    App app;
    auto* frame = new PaneFrame;
    CCreateContext ctx;
    // The context goes through LoadFrame to OnCreateClient, which hands it to each view it
    // creates.
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW, nullptr, &ctx));
    app.m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOW);
    CWnd* panes[] = {frame->split.GetPane(0, 0), frame->split.GetPane(0, 1), frame->split.GetPane(0, 2)};
    EXPECT_EQ(frame->GetActiveView(), panes[0]);
    frame->GetActiveView()->SetFocus();
    KVPumpMessages();
    // The second number is the pane expected after the key. From pane 0, F6 goes to 1, 2 and round
    // to 0; Shift+F6 then goes round to 2 and back to 1.
    const std::vector<std::pair<Qt::KeyboardModifiers, int>> steps = {
        {Qt::NoModifier, 1}, {Qt::NoModifier, 2}, {Qt::NoModifier, 0}, {Qt::ShiftModifier, 2}, {Qt::ShiftModifier, 1}};
    for (auto [mods, want] : steps) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frame->GetActiveView()->Widget(),
                        Qt::Key_F6, mods);
        KVPumpMessages();
        EXPECT_EQ(frame->GetActiveView(), panes[want]);
    }
    // Pane widths: the ideal width is taken from the panes after it; a pane keeps its minimum.
    int total = 0, width = 0, minimum = 0;
    for (int c = 0; c < 3; ++c) {
        frame->split.GetColumnInfo(c, width, minimum);
        total += width;
    }
    frame->split.SetColumnInfo(0, 150, 40);
    frame->split.GetColumnInfo(0, width, minimum);
    EXPECT_EQ(width, 150);
    EXPECT_EQ(minimum, 40);
    frame->split.SetColumnInfo(1, 100, 60);
    // Its ideal width of 10 is not used: with 150 and 100 given to the others, it gets total -
    // 250.
    frame->split.SetColumnInfo(2, 10, 30);  // the last pane fills the rest
    int sum = 0;
    for (auto [c, want] : {std::pair{0, 150}, std::pair{1, 100}, std::pair{2, total - 250}}) {
        frame->split.GetColumnInfo(c, width, minimum);
        EXPECT_EQ(width, want) << c;
        sum += width;
    }
    EXPECT_EQ(sum, total);  // the panes still fill the splitter
    frame->DestroyWindow();
}

TEST(Exceptions, AnEscapingExceptionShowsOneBoxAndTheNextCommandRuns)
{
    Program p;
    kvtest::Responder responder;
    responder.Expect("The survey file is locked by another program.", IDOK);
    p.main->SendMessage(WM_COMMAND, ID_THROW);
    p.main->SendMessage(WM_COMMAND, ID_AFTER);
    // The command that threw logged nothing, and the single "after" shows that the next one still
    // arrived.
    EXPECT_EQ(g_log, std::vector<std::string>{"after"});
    // A failed allocation says so in words, not by the exception's type name.
    responder.Expect("Not enough memory.", IDOK);
    p.main->SendMessage(WM_COMMAND, ID_OUT_OF_MEMORY);
    p.main->SendMessage(WM_COMMAND, ID_AFTER);
    EXPECT_EQ(g_log, (std::vector<std::string>{"after", "after"}));

    // A message handler's exception ends that handler only: its sender goes on with 0 as the answer.
    responder.Expect("Line 12 does not exist.", IDOK);
    // The answer 7 comes from the outer handler, so the exception in the inner one did not unwind
    // through it.
    EXPECT_EQ(p.main->SendMessage(UM_NESTED), 7);
    EXPECT_EQ(g_log.back(), "nested 0");
    // A posted command that throws, then one that runs.
    responder.Expect("The survey file is locked by another program.", IDOK);
    // Both are posted before either runs, so the first one's exception happens while the second is
    // still waiting in the queue.
    p.main->PostMessage(WM_COMMAND, ID_THROW);
    p.main->PostMessage(WM_COMMAND, ID_AFTER);
    // The log holds "after" twice and "nested 0" by now, so the fourth entry is the posted
    // command's.
    KVPumpUntil([] { return g_log.size() == 4; });
    EXPECT_EQ(g_log.back(), "after");
    EXPECT_EQ(responder.Seen().size(), 4u);

    // An update-UI handler that throws at every idle turn shows its box once; its item keeps the default.
    responder.Expect("The channel list is being rebuilt.", IDOK);
    // One expectation is queued for three updates. A second box would have no answer waiting, and
    // the count of five below would be wrong.
    for (int turn = 0; turn < 3; ++turn) {
        CCmdUI ui;
        ui.m_nID = ID_THROW;
        ui.DoUpdate(p.main, true);
        EXPECT_TRUE(ui.enabled);
    }
    EXPECT_EQ(responder.Seen().size(), 5u);

    // A paint that throws shows its box after the paint, not inside it.
    responder.Expect("The plot cannot be drawn.", IDOK);
    ThrowingPaint painter;
    painter.Create(nullptr, {}, WS_CHILD, CRect(0, 0, 40, 40), p.main, 3001);
    painter.Invalidate();
    painter.UpdateWindow();
    // Still five straight after the forced paint: the box has been put off, and it takes the
    // message loop below to show it.
    EXPECT_EQ(responder.Seen().size(), 5u);
    KVPumpUntil([&] { return responder.Seen().size() == 6u; });
    EXPECT_EQ(responder.Seen().size(), 6u);
}

TEST(PrintPreview, ShowsInTheMainFrameAndACloseEndsOnlyThePreview)
{
    Program p;
    ASSERT_NE(p.app.OpenDocumentFile("/surveys/a.kvt"), nullptr);
    kvtest::Responder responder;
    // Runs while the preview is showing, so the state of the frame is checked from inside the
    // command that opened it.
    responder.ExpectModal("preview", 0, [&](void* object) -> std::intptr_t {
        EXPECT_EQ(static_cast<KVPrintPreview*>(object)->pages.size(), 3u);
        EXPECT_TRUE(p.main->KVInPreview());
        EXPECT_FALSE(p.main->toolbar.IsWindowVisible());
        EXPECT_TRUE(p.main->status.IsWindowVisible());
        // Sent to the main frame itself. Without the preview this would close the program; the
        // checks after the command show that the window, the document and the view are all still
        // there.
        p.main->SendMessage(WM_CLOSE);  // the close box while the preview shows
        EXPECT_FALSE(p.main->KVInPreview());
        return IDOK;
    });
    p.main->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    // Exactly one "on" and one "off": closing from inside and then returning from the preview must
    // not switch it off twice.
    EXPECT_EQ(g_log, (std::vector<std::string>{"preview on", "preview off"}));
    ASSERT_EQ(p.app.m_pMainWnd, p.main);
    EXPECT_TRUE(p.main->toolbar.IsWindowVisible());
    EXPECT_EQ(p.surveys->Documents().size(), 1u);
    EXPECT_NE(p.main->GetActiveView(), nullptr);
}

// The preview has the framework's commands over its pages, each clicked as a user does.
TEST(PrintPreview, TheCommandsTurnTwoUpZoomAndClose)
{
    Program p;
    ASSERT_NE(p.app.OpenDocumentFile("/surveys/a.kvt"), nullptr);
    kvtest::Responder responder;
    responder.ExpectModal("preview", 0, [&](void*) -> std::intptr_t {
        // While the preview shows, the frame's central widget holds it, so the searches below find
        // the preview's own buttons and pages.
        QWidget* pages = qobject_cast<QMainWindow*>(p.main->Widget())->centralWidget();
        // Compares the text without its '&' shortcut mark. A missing button is reported as a
        // failure and comes back as null, so callers must be ready for that.
        const auto buttonNamed = [&](const QString& text) -> QPushButton* {
            for (QPushButton* b : pages->findChildren<QPushButton*>())
                if (b->text().remove('&') == text) return b;
            ADD_FAILURE() << "no " << text.toStdString();
            return nullptr;
        };
        // Gives the width of each page showing, so the size of the list tells one page from two
        // and the numbers show the zoom. Visibility is judged relative to the preview, whatever
        // the state of the windows around it.
        const auto shown = [&] {
            std::vector<int> widths;
            for (QLabel* l : pages->findChildren<QLabel*>(QStringLiteral("kvpreviewpage")))
                if (l->isVisibleTo(pages)) widths.push_back(l->pixmap().width());
            return widths;
        };
        const auto counter = [&] {
            for (QLabel* l : pages->findChildren<QLabel*>())
                if (l->text().startsWith("Page")) return l->text().toStdString();
            return std::string();
        };
        const auto click = [&](const QString& text) {
            if (QPushButton* b = buttonNamed(text)) QTest::mouseClick(b, Qt::LeftButton);
        };
        for (const char* c : {"Print...", "Next Page", "Prev Page", "Two Page", "Zoom In", "Zoom Out", "Close"})
            EXPECT_NE(buttonNamed(c), nullptr);
        EXPECT_EQ(counter(), "Page 1 of 3");
        EXPECT_FALSE(buttonNamed("Prev Page")->isEnabled());
        EXPECT_TRUE(buttonNamed("Print...")->isEnabled());
        // Unzoomed, the page shows whole in the frame's page area.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        const QList<QScrollArea*> areas = pages->findChildren<QScrollArea*>();
        EXPECT_EQ(areas.size(), 1);
        // Returns by hand because gtest's ASSERT macros cannot be used in a function that returns
        // a value, and areas[0] needs an entry.
        if (areas.isEmpty()) return IDOK;
        // The room inside the scroll area, without its frame, is what a whole page has to fit
        // into.
        const QSize room = areas[0]->viewport()->size();
        for (QLabel* l : pages->findChildren<QLabel*>(QStringLiteral("kvpreviewpage"))) {
            if (!l->isVisibleTo(pages)) continue;
            EXPECT_LE(l->pixmap().height(), room.height()) << "the page is cut at the bottom";
            EXPECT_LE(l->pixmap().width(), room.width()) << "the page is cut at the right";
        }
        // The unzoomed width is kept as the measure for both zoom checks below.
        const std::vector<int> one = shown();
        EXPECT_EQ(one.size(), 1u);
        if (one.empty()) return IDOK;
        click("Next Page");
        EXPECT_EQ(counter(), "Page 2 of 3");
        // Page 2 is the current one, so two-up shows pages 2 and 3 and there is nothing after
        // them. The button now offers "One Page" instead.
        click("Two Page");
        EXPECT_EQ(shown().size(), 2u);
        EXPECT_NE(buttonNamed("One Page"), nullptr);
        EXPECT_FALSE(buttonNamed("Next Page")->isEnabled()) << "pages 2 and 3 show";
        click("Prev Page");
        EXPECT_EQ(counter(), "Page 1 of 3");
        click("Zoom In");
        EXPECT_GT(shown().front(), one.front());
        click("Zoom Out");
        // Back to the exact width measured at the start, which is also the lowest zoom: the button
        // greys out.
        EXPECT_EQ(shown().front(), one.front());
        EXPECT_FALSE(buttonNamed("Zoom Out")->isEnabled());
        click("Close");
        EXPECT_FALSE(p.main->KVInPreview());
        return IDOK;
    });
    p.main->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    EXPECT_TRUE(responder.Done());
    EXPECT_FALSE(p.main->KVInPreview());
}

TEST(PageSetup, A4AndLetterKeepTheirSizesAndMarginsInBothUnits)
{
    kvtest::Responder responder;
    const DWORD inch = PSD_INTHOUSANDTHSOFINCHES, mm = PSD_INHUNDREDTHSOFMILLIMETERS;
    struct Case {
        int paper;
        DWORD units;
        CSize size;  // in the units
        RECT margins;  // in the units
        double leftMm;  // the left margin as the dialog shows it
    };
    // The same paper in both units: A4's 210 mm is 21000 hundredths, and 210 / 25.4 = 8.2677
    // inches rounds to 8268 thousandths. A left margin of 787 thousandths is 0.787 * 25.4 =
    // 19.9898 mm. Margins are in RECT order: left, top, right, bottom.
    const std::vector<Case> cases = {
        {DMPAPER_A4, mm, {21000, 29700}, {2000, 2500, 1500, 2500}, 20.0},
        {DMPAPER_A4, inch, {8268, 11693}, {787, 984, 591, 984}, 19.9898},
        {DMPAPER_LETTER, inch, {8500, 11000}, {1000, 750, 1000, 750}, 25.4},
        {DMPAPER_LETTER, mm, {21590, 27940}, {2540, 1905, 2540, 1905}, 25.4},
    };
    for (const Case& c : cases) {
        CPageSetupDialog d(PSD_MARGINS | c.units);
        d.m_setup.paper = c.paper;
        d.m_psd.rtMargin = c.margins;
        responder.ExpectDialog<CPageSetupDialog>(
            0,
            [&](CPageSetupDialog& shown) -> std::intptr_t {
                EXPECT_EQ(shown.GetPaperSize(), c.size);
                // The layout is in millimetres whichever units the dialog was given, which is why
                // the expected value is compared in millimetres for all four cases.
                EXPECT_NEAR(shown.KVLayout().left, c.leftMm, 1e-3);
                // What the dialog shows comes back as it was.
                shown.KVSetLayout(shown.KVLayout());
                return IDOK;
            },
            "pagesetup");
        ASSERT_EQ(d.DoModal(), IDOK);
        RECT m;
        d.GetMargins(&m, nullptr);
        // The margins went out to millimetres and back inside the dialog, so this also catches a
        // rounding error: 787 must not come back as 786.
        EXPECT_EQ(CRect(m), CRect(c.margins)) << c.paper << " " << c.units;
        EXPECT_EQ(d.GetPaperSize(), c.size);
        // Just one of the two unit flags may be set, and it must be the one asked for.
        EXPECT_EQ(d.m_psd.Flags & (inch | mm), c.units);
    }

    // A choice of Letter across, and the margins' units changed: the numbers follow.
    CPageSetupDialog d(PSD_MARGINS | inch);
    d.m_psd.rtMargin = RECT{1000, 500, 1000, 500};
    responder.ExpectDialog<CPageSetupDialog>(
        0,
        [](CPageSetupDialog& shown) -> std::intptr_t {
            // Changes a copy of the layout and leaves the margins alone, so that only the paper
            // and its direction differ when it is put back.
            KVPageLayout l = shown.KVLayout();
            l.paper = DMPAPER_LETTER;
            l.landscape = true;
            shown.KVSetLayout(l);
            return IDOK;
        },
        "pagesetup");
    ASSERT_EQ(d.DoModal(), IDOK);
    // Letter is 8500 by 11000 upright, so landscape swaps the two.
    EXPECT_EQ(d.GetPaperSize(), CSize(11000, 8500));
    EXPECT_EQ(KVDefaultPrinter().paper, DMPAPER_LETTER);
    // Taken while the units are still inches. The flags are switched next, and setting the same
    // layout again writes the margins in the new units.
    const KVPageLayout inInches = d.KVLayout();
    d.m_psd.Flags = (d.m_psd.Flags & ~inch) | mm;
    d.KVSetLayout(inInches);
    // 1000 thousandths of an inch are 25.4 mm, or 2540 hundredths, and 500 are 1270.
    EXPECT_EQ(CRect(d.m_psd.rtMargin), CRect(2540, 1270, 2540, 1270));
    EXPECT_EQ(d.GetPaperSize(), CSize(27940, 21590));
    // OK had stored Letter as the default paper. The checks below and later tests expect the
    // default setup, where the paper is A4.
    KVDefaultPrinter() = KVPrinterSetup{};

    // Without units the dialog works in hundredths of a millimetre and says so; a cancel changes nothing.
    CPageSetupDialog plain(0);
    responder.ExpectDialog<CPageSetupDialog>(
        0, [](CPageSetupDialog&) -> std::intptr_t { return IDCANCEL; }, "pagesetup");
    EXPECT_EQ(plain.DoModal(), IDCANCEL);
    EXPECT_EQ(plain.m_psd.Flags & (inch | mm), mm);
    EXPECT_EQ(plain.GetPaperSize(), CSize(21000, 29700));
    // Still the default paper after Cancel, whereas the OK above had changed it.
    EXPECT_EQ(KVDefaultPrinter().paper, DMPAPER_A4);
}
