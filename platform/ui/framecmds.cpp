// The framework's commands: new and open, the recent files, print setup and exit for the application;
// bar toggles and panes for frames; the Window menu of multiple-document frames.
#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>

#include <algorithm>

#include "kv/prompt.h"
#include "kv/sys/modal.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/doc.h"
#include "kv/ui/frame.h"
#include "kv/ui/view.h"
#include "ui_private.h"

// ----------------------------------------------------------------------------------------- application

void CWinApp::OnFileNew()
{
    const auto& templates = DocTemplates();
    // With no templates there is nothing to create, so the command ends quietly.
    // KVFrameworkCommand greys New in the same case.
    if (templates.empty()) return;
    std::vector<CDocTemplate*> named;
    KVDocumentKindChoice choice;
    for (CDocTemplate* t : templates) {
        std::string name;
        if (t->GetDocString(name, CDocTemplate::fileNewName) && !name.empty()) {
            // named and choice.kinds grow together, so an index into the offered kinds is also an
            // index into named. A template without a name for new files is left out of both.
            named.push_back(t);
            choice.kinds.push_back(name);
        }
    }
    // The first template stands in when none has a name. A single named template is taken without
    // asking, and two or more bring up the question.
    CDocTemplate* chosen = templates.front();
    if (named.size() > 1) {
        KVModalRequest request;
        request.kind = "filenew";
        request.caption = "New";
        request.object = &choice;
        // Starts as a cancel, so a hook that takes the request but leaves the answer alone creates
        // nothing.
        std::intptr_t answer = IDCANCEL;
        if (!KVAskModalHook(request, answer)) {
            const QString p = QGuiApplication::platformName();
            // These platforms show no window, so a modal question would wait for an answer nobody
            // can give.
            if (p == "offscreen" || p == "minimal") return;
            QStringList items;
            for (const std::string& k : choice.kinds) items << kvui::ToQ(k);
            bool ok = false;
            const QString picked = QInputDialog::getItem(m_pMainWnd ? m_pMainWnd->Widget() : nullptr, "New", "New",
                                                         items, 0, false, &ok);
            answer = ok ? IDOK : IDCANCEL;
            choice.chosen = static_cast<int>(items.indexOf(picked));
        }
        // The index may have come from the hook, so it is checked against named before use.
        if (answer != IDOK || choice.chosen < 0 || choice.chosen >= static_cast<int>(named.size())) return;
        chosen = named[static_cast<std::size_t>(choice.chosen)];
    } else if (named.size() == 1) {
        chosen = named.front();
    }
    chosen->OpenDocumentFile({});
}

// Filter entries are pairs of text and pattern split by bars, with a double bar at the end. The
// template in the example below gives "Survey files (*.kvt)|*.kvt|", and the entry for all files
// follows it. A template lacking either string adds nothing.
void CWinApp::OnFileOpen()
{
    // The kinds of file the templates name ("Survey files (*.kvt)" with ".kvt"), then all files.
    std::string filter;
    for (CDocTemplate* t : DocTemplates()) {
        std::string name, ext;
        if (t->GetDocString(name, CDocTemplate::filterName) && t->GetDocString(ext, CDocTemplate::filterExt) &&
            !name.empty() && !ext.empty())
            filter += name + "|*" + ext + "|";
    }
    filter += "All Files (*.*)|*.*||";
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter.c_str(), m_pMainWnd);
    if (dlg.DoModal() != IDOK) return;
    OpenDocumentFile(dlg.GetPathName());
}

// Returns FALSE only when the id stands for no entry in the list. A file that fails to open still
// gives TRUE, since the command was handled.
BOOL CWinApp::OnOpenRecentFile(UINT id)
{
    if (!m_pRecentFileList || id < ID_FILE_MRU_FILE1 || id > ID_FILE_MRU_LAST) return FALSE;
    const int index = static_cast<int>(id - ID_FILE_MRU_FILE1);
    if (index >= m_pRecentFileList->Count()) return FALSE;
    // A copy, so the path stays whole even if opening the file reorders the list.
    const std::string path = (*m_pRecentFileList)[index];
    if (!OpenDocumentFile(path)) {
        // A file that would not open leaves the list, and the shorter list is written to the
        // profile at once.
        m_pRecentFileList->Remove(index);
        m_pRecentFileList->WriteList(Profile());
    }
    return TRUE;
}

void CWinApp::OnFilePrintSetup()
{
    CPrintDialog dlg(TRUE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_NOSELECTION, m_pMainWnd);
    dlg.DoModal();  // an accepted setup becomes the program's printer
}

// Exit goes through WM_CLOSE, so the main window's own close handling decides what happens, as
// when the user closes it. Without a main window nothing happens.
void CWinApp::OnAppExit()
{
    if (m_pMainWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}

// ---------------------------------------------------------------------------------------------- frames

namespace {
// Runs a framework command (CN_COMMAND), answers its update-UI (enabled, checked) or the probe.
bool answer(int code, void* extra, bool enabled, int checked, const std::function<void()>& run)
{
    if (code == CN_UPDATE_COMMAND_UI) {
        auto* ui = static_cast<CCmdUI*>(extra);
        if (ui) {
            ui->Enable(enabled);
            ui->SetCheck(checked);
        }
        return true;
    }
    // The probe asks only whether the command belongs here, so a disabled command also answers
    // true.
    if (code == KV_CN_PROBE) return true;
    if (code != CN_COMMAND) return false;
    // A disabled command does not run but still counts as handled, so callers may pass a run that
    // is valid only when enabled is true.
    if (enabled)
        kvui::Guarded([&] {
            run();
            return 0;
        });
    return true;
}

CSplitterWnd* splitterOf(CView* view)
{
    // Null when there is no view or when its parent is not a splitter. The pane commands are then
    // greyed.
    return view ? dynamic_cast<CSplitterWnd*>(view->GetParent()) : nullptr;
}
}  // namespace

bool CFrameWnd::KVFrameworkCommand(UINT id, int code, void* extra)
{
    if (id >= ID_VIEW_TOOLBAR && id < ID_VIEW_TOOLBAR + 0x20) {
        CControlBar* bar = GetControlBar(id);
        if (!bar) return false;
        return answer(code, extra, true, bar->IsWindowVisible() ? 1 : 0, [&] { OnBarCheck(id); });
    }
    if (id == ID_NEXT_PANE || id == ID_PREV_PANE) {
        CSplitterWnd* s = splitterOf(GetActiveView());
        const BOOL previous = id == ID_PREV_PANE;
        // s may be null inside the lambda, but enabled is then false and answer never calls it.
        return answer(code, extra, s && s->CanActivateNext(previous), 0, [&] { s->ActivateNext(previous); });
    }
    // The application's framework commands, when the main window has the say.
    CWinApp* app = AfxGetApp();
    // Frames other than the main window leave these commands unhandled.
    if (!app || app->m_pMainWnd != this) return false;
    if (id == ID_APP_EXIT) return answer(code, extra, true, 0, [app] { app->OnAppExit(); });
    if (id == ID_FILE_NEW) return answer(code, extra, !app->DocTemplates().empty(), 0, [app] { app->OnFileNew(); });
    if (id == ID_FILE_OPEN) return answer(code, extra, true, 0, [app] { app->OnFileOpen(); });
    if (id == ID_FILE_PRINT_SETUP) return answer(code, extra, true, 0, [app] { app->OnFilePrintSetup(); });
    if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST) {
        const int n = app->m_pRecentFileList ? app->m_pRecentFileList->Count() : 0;
        // The offset from the first id is the entry's index: with three files, ID_FILE_MRU_FILE1 +
        // 2 is enabled and + 3 is greyed.
        return answer(code, extra, static_cast<int>(id - ID_FILE_MRU_FILE1) < n, 0,
                      [app, id] { app->OnOpenRecentFile(id); });
    }
    return false;
}

CControlBar* CFrameWnd::GetControlBar(UINT id) const
{
    for (CControlBar* b : m_bars)
        if (static_cast<UINT>(b->GetDlgCtrlID()) == id) return b;
    return nullptr;
}

void CFrameWnd::OnBarCheck(UINT id)
{
    if (CControlBar* bar = GetControlBar(id)) ShowControlBar(bar, !bar->IsWindowVisible(), FALSE);
}

BOOL CFrameWnd::LoadAccelTable(UINT id)
{
    m_hAccelTable = LoadAccelerators(nullptr, id);
    return m_hAccelTable != nullptr;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg)
{
    const ACCEL* a = KVMatchAccelerator(m_hAccelTable, msg);
    if (!a) return FALSE;
    // A command that update-UI greys is not run, as a greyed menu item is not chosen.
    CCmdUI ui;
    ui.m_nID = a->cmd;
    ui.DoUpdate(this, m_bAutoMenuEnable);
    // The 1 in the high word marks the command as coming from an accelerator; a menu sends 0
    // there.
    if (ui.enabled) SendMessage(WM_COMMAND, MAKEWPARAM(a->cmd, 1), 0);
    // The key is used up even when its command is greyed, so it does not go on to the focused
    // window as ordinary input.
    return TRUE;
}

// --------------------------------------------------------------------------------------------- windows

bool CMDIFrameWnd::KVFrameworkCommand(UINT id, int code, void* extra)
{
    switch (id) {
    case ID_WINDOW_NEW:
    case ID_WINDOW_ARRANGE:
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE_HORZ:
    case ID_WINDOW_TILE_VERT:
        return answer(code, extra, MDIGetActive() != nullptr, 0, [this, id] {
            if (id == ID_WINDOW_NEW)
                OnWindowNew();
            else
                OnMDIWindowCmd(id);
        });
    // The menu's list has ids for nine children, so this command is enabled from the tenth on.
    case ID_WINDOW_MORE: return answer(code, extra, Children().size() > 9, 0, [this] { OnWindowMore(); });
    default:
        if (id >= AFX_IDM_FIRST_MDICHILD && id < AFX_IDM_FIRST_MDICHILD + 9) {
            // An entry of the Window menu's list: its child comes to the front (out of its icon).
            const std::vector<CMDIChildWnd*> children = Children();
            const std::size_t k = id - AFX_IDM_FIRST_MDICHILD;
            // Null when the id lies past the last child. The entry is then disabled, so the lambda
            // below never uses the null pointer.
            CMDIChildWnd* child = k < children.size() ? children[k] : nullptr;
            return answer(code, extra, child != nullptr, child && child == MDIGetActive() ? 1 : 0, [this, child] {
                if (child->IsIconic()) child->ShowWindow(SW_RESTORE);
                MDIActivate(child);
            });
        }
        return CFrameWnd::KVFrameworkCommand(id, code, extra);
    }
}

void CMDIFrameWnd::OnWindowMore()
{
    const std::vector<CMDIChildWnd*> children = Children();
    KVWindowChoice choice;
    for (const CMDIChildWnd* c : children) choice.titles.push_back(KVWindowTitle(c));
    const auto it = std::find(children.begin(), children.end(), MDIGetActive());
    // The active child is preselected, or the first entry when none is active. titles follows the
    // order of children, so one index serves both.
    choice.chosen = it == children.end() ? 0 : static_cast<int>(it - children.begin());
    KVModalRequest request;
    request.kind = "selectwindow";
    request.caption = "Select Window";
    request.object = &choice;
    std::intptr_t result = IDCANCEL;
    if (!KVAskModalHook(request, result)) {
        const QString p = QGuiApplication::platformName();
        if (p == "offscreen" || p == "minimal") return;
        QStringList items;
        for (const std::string& t : choice.titles) items << kvui::ToQ(t);
        bool ok = false;
        const QString picked = QInputDialog::getItem(Widget(), "Select Window", "Select &Window:", items, choice.chosen,
                                                     false, &ok);
        result = ok ? IDOK : IDCANCEL;
        choice.chosen = static_cast<int>(items.indexOf(picked));
    }
    // This also covers a frame without children: chosen is then 0, which is not below a size of 0.
    if (result != IDOK || choice.chosen < 0 || choice.chosen >= static_cast<int>(children.size())) return;
    CMDIChildWnd* child = children[static_cast<std::size_t>(choice.chosen)];
    if (child->IsIconic()) child->ShowWindow(SW_RESTORE);
    MDIActivate(child);
}

void CMDIFrameWnd::OnWindowNew()
{
    CMDIChildWnd* active = MDIGetActive();
    CDocument* doc = active ? active->GetActiveDocument() : nullptr;
    CDocTemplate* t = doc ? doc->GetDocTemplate() : nullptr;
    // The new window comes from the document's own template, so an active child without a document
    // or template ends the command here.
    if (!t) return;
    CFrameWnd* frame = t->CreateNewFrame(doc, active);
    if (!frame) {
        AfxMessageBox("A new window could not be opened.", MB_ICONERROR);
        return;
    }
    // The same document is passed on, so the new frame is a further window on it and not a copy.
    // Its initial update can come only after the frame exists.
    t->InitialUpdateFrame(frame, doc, TRUE);
}

void CMDIFrameWnd::OnMDIWindowCmd(UINT id)
{
    switch (id) {
    case ID_WINDOW_CASCADE: MDICascade(); break;
    case ID_WINDOW_TILE_HORZ: MDITile(MDITILE_HORIZONTAL); break;
    case ID_WINDOW_TILE_VERT: MDITile(MDITILE_VERTICAL); break;
    case ID_WINDOW_ARRANGE: MDIIconArrange(); break;
    default: break;
    }
}

// ------------------------------------------------------------------------------------------- splitters

BOOL CSplitterWnd::CanActivateNext(BOOL) const
{
    // m_panes may hold null entries, so windows are counted instead of taking the size. The
    // direction does not matter because ActivateNext wraps round at both ends.
    int n = 0;
    for (CWnd* p : m_panes) n += p != nullptr;
    return n > 1;
}

void CSplitterWnd::ActivateNext(BOOL previous)
{
    auto* frame = dynamic_cast<CFrameWnd*>(GetParent());
    // The splitter must sit directly in a frame, since the frame keeps the active view. Inside
    // another splitter the cast gives null and nothing changes.
    if (!frame || !CanActivateNext(previous)) return;
    const int n = static_cast<int>(m_panes.size());
    // Stays 0 when the active view is not one of the panes, so the search then starts from the
    // first.
    int at = 0;
    for (int i = 0; i < n; ++i)
        if (m_panes[static_cast<std::size_t>(i)] == frame->GetActiveView()) at = i;
    for (int step = 1; step < n; ++step) {
        // C++ keeps the sign of the left operand in %, so n is added before the second %. With
        // four panes, going back from 0 gives -1, then 3; going forward from 3 gives 4, then 0.
        const int i = ((at + (previous ? -step : step)) % n + n) % n;
        // Null panes and panes that are not views fail the cast and are stepped over. The loop
        // ends before returning to the starting pane, so with no other view the active one stays.
        if (auto* v = dynamic_cast<CView*>(m_panes[static_cast<std::size_t>(i)])) {
            frame->SetActiveView(v);
            return;
        }
    }
}
