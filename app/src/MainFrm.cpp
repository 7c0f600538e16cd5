/*
 * Builds the main window and connects it with the application's sessions. OnCreate makes the
 * toolbar, the status bar, the line selector hosted in the toolbar and the progress bar;
 * InitMenus, a separate step, loads the two menus, and OnIdleUpdate then switches between them as
 * document windows come and go. Messages about progress, changed views and files to open or close
 * arrive as user messages, and the session ones are passed on to the application object when there
 * is one. The progress and preview flags kept here decide how later messages are treated.
 */
#include "MainFrm.h"

#include <QComboBox>
#include <QWidget>

#include <cstdlib>
#include <cstring>

#include "LineCommands.h"
#include "ProcessingMenu.h"
#include "SplashWnd.h"
#include "app_resources.h"
#include "kv/app/KavrelApp.h"
#include "kv/core/FileSession.h"
#include "kv/user_messages.h"

// GetMessageMap returns m_toolCommands, which is searched first and then leads to this map. A tool
// with the same command id as an entry here would therefore take the command.
BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
KV_MAINFRAME_LINE_COMMANDS
ON_MESSAGE(UM_STATUS_PROGRESS, &CMainFrame::OnStatusProgress)
ON_MESSAGE(UM_VIEWS_CHANGED, &CMainFrame::OnViewsChanged)
ON_MESSAGE(UM_CLOSE_ACTIVE_FILE, &CMainFrame::OnCloseActiveFile)
ON_MESSAGE(UM_OPEN_FILE, &CMainFrame::OnOpenFile)
ON_MESSAGE(UM_VIEW_COMMAND, &CMainFrame::OnViewCommand)
ON_MESSAGE(WM_IDLEUPDATECMDUI, &CMainFrame::OnIdleUpdate)
ON_COMMAND(2771, &CMainFrame::OnShowSpreadsheet)
ON_COMMAND(2773, &CMainFrame::OnShowPlotter)
ON_COMMAND(2774, &CMainFrame::OnShowGrid)
ON_UPDATE_COMMAND_UI(2771, &CMainFrame::OnUpdateShowSpreadsheet)
ON_UPDATE_COMMAND_UI(2773, &CMainFrame::OnUpdateShowPlotter)
ON_UPDATE_COMMAND_UI(2774, &CMainFrame::OnUpdateShowGrid)
ON_CBN_SELCHANGE(ID_LINE_COMBO, &CMainFrame::OnLineComboChange)
END_MESSAGE_MAP()

namespace {
// The status bar: the message pane, then the five information panes.
const UINT kIndicators[] = {ID_SEPARATOR, 61446, 61447, 61448, 61449, 61450};
}  // namespace

CMainFrame::CMainFrame()
{
    m_bAutoDelete = true;
    // Bound before any window or menu exists, so the tool commands have their handlers when the
    // first command arrives.
    SetProcessingTools(KVBuiltInProcessingTools());
}

CMainFrame::~CMainFrame()
{
    // A splash still up goes with the frame it stands over.
    if (CSplashWindow* splash = CSplashWindow::Current()) splash->DestroyWindow();
    if (m_gravityLibrary) FreeLibrary(m_gravityLibrary);
    m_processingSubmenus.clear();
    // OnCreate can fail before the progress bar is made, and the frame is then destroyed without
    // one.
    if (m_progressBar.GetSafeHwnd()) m_progressBar.DestroyWindow();
    m_docMenu.DestroyMenu();
    m_defaultMenu.DestroyMenu();
    m_toolBarFont.DeleteObject();
}

// Each -1 ends the creation of the window. The order matters: the line selector needs the
// toolbar's buttons, and the progress bar needs the status bar's first pane.
int CMainFrame::OnCreate(void* createStruct)
{
    if (CMDIFrameWnd::OnCreate(createStruct) == -1) return -1;
    KVRegisterAppPictures();

    // The main toolbar.
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT,
                               WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                                   CBRS_SIZE_DYNAMIC) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    AddBar(&m_wndToolBar, CBRS_TOP);

    // The status bar with its panes; the information panes are as wide as their texts of blanks.
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, 6)) return -1;
    {
        const QFontMetrics metrics(m_wndStatusBar.Widget()->font());
        // Starts at 1 because pane 0 holds the message text. Measuring in the bar's own font lets
        // the widths follow that font.
        for (int i = 1; i < 6; ++i) {
            const std::string blanks = KVLoadString(kIndicators[i]);
            m_wndStatusBar.SetPaneInfo(i, kIndicators[i], SBPS_NORMAL,
                                       metrics.horizontalAdvance(QString::fromStdString(blanks)));
        }
        m_wndStatusBar.SetPaneText(0, KVLoadString(AFX_IDS_IDLEMESSAGE));
    }

    // The line selector in place of button 2775: 120 pixels wide, its open list 200 pixels high; disabled until
    // a view becomes active.
    const int index = m_wndToolBar.CommandToIndex(ID_LINE_COMBO);
    // For a separator the last value is its width in pixels, so the button becomes a gap for the
    // selector. It is set before GetItemRect so that the rectangle is that of the gap.
    m_wndToolBar.SetButtonInfo(index, ID_LINE_COMBO, TBBS_SEPARATOR, 120);
    CRect rect;
    m_wndToolBar.GetItemRect(index, &rect);
    rect.right = rect.left + 120;
    // The height given to a drop-down list includes its open list. A gap from 2 to 24 down becomes
    // 2 to 224.
    rect.bottom += 200;
    m_lineComboRect = rect;
    if (!m_lineCombo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_AUTOHSCROLL | CBS_DROPDOWNLIST, rect,
                            &m_wndToolBar, ID_LINE_COMBO))
        return -1;
    if (auto* combo = qobject_cast<QComboBox*>(m_lineCombo.Widget())) {
        // Without this the closed box could take the whole height of the rectangle, list included.
        combo->setFixedHeight(combo->sizeHint().height());
        // The open list is 200 pixels high.
        combo->setMaxVisibleItems(std::max(1, 200 / std::max(1, combo->sizeHint().height())));
    }
    m_wndToolBar.HostControl(index, m_lineCombo, 120);
    m_lineCombo.ShowWindow(SW_SHOW);
    m_lineCombo.EnableWindow(FALSE);
    // The size is in tenths of a point, so 67 is the same 6.7 points the Qt font gets below;
    // change both together.
    m_toolBarFont.CreatePointFont(67, "DEFAULT");
    if (QWidget* combo = m_lineCombo.Widget()) {
        QFont font(QStringLiteral("DEFAULT"));
        font.setPointSizeF(6.7);
        combo->setFont(font);
    }

    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);

    // The progress bar in pane 0, hidden until a "START".
    m_progressBar.Create("", 100, 100, FALSE, 0);
    m_progressBar.Clear();
    m_progressShown = FALSE;

    SetForegroundWindow();
    CSplashWindow::ShowSplashScreen(this);
    return 0;
}

void CMainFrame::OnClose()
{
    // A close request during the print preview only ends the preview (the framework's close does that).
    if (!m_inPrintPreview)
        if (CKavrelApp* app = KavrelApp()) app->CloseAllSessions();
    CMDIFrameWnd::OnClose();
}

// False reports the command as not handled. All other ids go on to the base class.
bool CMainFrame::KVFrameworkCommand(UINT id, int code, void* extra)
{
    // New is left without a handler: the framework's would make a view document that no session stands behind.
    if (id == 57600) return false;
    return CMDIFrameWnd::KVFrameworkCommand(id, code, extra);
}

void CMainFrame::OnSetPreviewMode(BOOL preview, CPrintPreviewState* state)
{
    // Also cleared when the preview ends, so that the next OnClose closes the sessions again.
    m_inPrintPreview = preview;
    // The next view activation after the preview shows its toolbar again.
    if (preview) {
        m_ssToolBarShown = FALSE;
        m_plotToolBarShown = FALSE;
        m_gridToolBarShown = FALSE;
    }
    CMDIFrameWnd::OnSetPreviewMode(preview, state);
}

LRESULT CMainFrame::OnStatusProgress(WPARAM wParam, LPARAM lParam)
{
    const char* caption = reinterpret_cast<const char*>(wParam);
    const char* percent = reinterpret_cast<const char*>(lParam);
    // Percent comes as text and counts only while the bar is shown, so one sent along with "START"
    // is ignored. A null caption with "40" moves the bar and leaves its text alone. Both pointers
    // must stay valid until the message has been handled.
    if (percent && m_progressShown) m_progressBar.SetPos(std::atoi(percent));
    if (!caption) return 0;
    // The word is searched for anywhere in the caption and in capitals only; other captions become
    // the bar's text while it is shown.
    if (std::strstr(caption, "START")) {
        m_progressBar.Create("", 100, 100, FALSE, 0);
        m_progressShown = TRUE;
    } else if (std::strstr(caption, "FINISH")) {
        m_progressBar.Clear();
        m_progressShown = FALSE;
    } else if (m_progressShown) {
        m_progressBar.SetText(caption);
    }
    return 0;
}

LRESULT CMainFrame::OnViewsChanged(WPARAM, LPARAM)
{
    if (CKavrelApp* app = KavrelApp()) app->SelectActiveSession();
    return 0;
}

LRESULT CMainFrame::OnCloseActiveFile(WPARAM, LPARAM)
{
    CKavrelApp* app = KavrelApp();
    if (app && app->GetActiveSession()) {
        app->CloseSession(app->GetActiveIndex());
        // Closing leaves no chosen session behind by itself here, so the application is asked to
        // select one anew.
        app->SelectActiveSession();
    }
    return 0;
}

LRESULT CMainFrame::OnOpenFile(WPARAM wParam, LPARAM lParam)
{
    const char* path = reinterpret_cast<const char*>(lParam);
    if (CKavrelApp* app = KavrelApp()) app->ReopenFile(path ? path : "", static_cast<long>(wParam));
    return 1;
}

LRESULT CMainFrame::OnIdleUpdate(WPARAM wParam, LPARAM lParam)
{
    CMenu* wanted = Children().empty() ? &m_defaultMenu : &m_docMenu;
    // The menu is replaced only when it differs from the present one, since idle time comes again
    // and again. IsValid holds the switch back until InitMenus has loaded the menus.
    if (wanted->IsValid() && GetMainMenu() != wanted) SetMainMenu(wanted);
    return CMDIFrameWnd::OnIdleUpdate(wParam, lParam);
}

// Cuts each toolbar's picture strip into single images and gives them to the menu items with the
// same command ids.
void CMainFrame::loadMenuImages(CMenu& menu, const std::vector<UINT>& toolbars)
{
    for (UINT toolbar : toolbars) {
        CBitmap strip;
        if (!strip.LoadBitmap(toolbar == 128 ? kMainToolBarBitmap : kMenuImagesBitmap)) continue;
        const CSize size = strip.GetSize();
        std::vector<DWORD> pixels(static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy));
        strip.GetBitmapBits(static_cast<DWORD>(pixels.size() * 4), pixels.data());
        int image = 0;
        for (UINT id : KVToolBarButtons(toolbar)) {
            // A separator has id 0 and no picture in the strip, so it must not advance the image
            // count. Buttons 10, 0, 11 use the pictures at x = 0 and x = 16.
            if (!id) continue;
            const int x0 = 16 * image++;
            // Stops at the first picture that is not whole: a strip 40 wide has two, as the third
            // would end at 48.
            if (x0 + 16 > size.cx) break;
            std::vector<DWORD> cut(16 * 15);
            for (int y = 0; y < 15 && y < size.cy; ++y)
                for (int x = 0; x < 16; ++x)
                    cut[static_cast<std::size_t>(y * 16 + x)] =
                        pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size.cx) +
                               static_cast<std::size_t>(x0 + x)];
            auto picture = std::make_unique<CBitmap>();
            picture->CreateBitmap(16, 15, 1, 32, cut.data());
            // A menu item does not own its bitmap, so m_menuImages keeps each one that an item
            // took for as long as the frame lives. A button without a menu item has its picture
            // freed at once.
            if (menu.SetMenuItemBitmaps(id, MF_BYCOMMAND, picture.get())) m_menuImages.push_back(std::move(picture));
        }
    }
}

// The Processing popup is built once, before either menu takes it in. Without an application or
// groups, both menus go without it.
void CMainFrame::InitMenus()
{
    CKavrelApp* app = KavrelApp();
    const bool processing = app && app->GetProcessingGroupCount() > 0;
    if (processing) BuildProcessingMenu();
    m_docMenu.LoadMenu(IDR_DOCMENU);
    if (processing) InsertProcessingMenu(m_docMenu);
    loadMenuImages(m_docMenu, {IDR_MAINFRAME, IDR_MENU_IMAGES});
    m_defaultMenu.LoadMenu(IDR_MAINFRAME);
    loadMenuImages(m_defaultMenu, {IDR_MAINFRAME});
    if (processing) InsertProcessingMenu(m_defaultMenu);
    SetMainMenu(&m_defaultMenu);
}
