// The three views of a session: opening and activating them, keeping the active session in step with the view
// the user activates, the one toolbar of the active kind of view, and the line selector.
#include <QMainWindow>

#include <cstring>

#include "MainFrm.h"
#include "kv/app/KavrelApp.h"
#include "kv/core/FileSession.h"
#include "kv/ui/doc.h"
#include "kv/ui/view.h"
#include "kv/user_messages.h"
#ifdef KV_HAVE_SPREADSHEET
#include "kv/spreadsheet/KVSpreadSheet.h"
#endif
#ifdef KV_HAVE_GRID
#include "kv/grid/KVGrid.h"
#endif

namespace {

// Null both for a null document and for one without views, so callers can pass on whatever
// document they have.
CView* firstView(CDocument* document)
{
    if (!document) return nullptr;
    POSITION pos = document->GetFirstViewPosition();
    return pos ? document->GetNextView(pos) : nullptr;
}

CFileSession* activeSession()
{
    CKavrelApp* app = KavrelApp();
    return app ? app->GetActiveSession() : nullptr;
}

}  // namespace

// Searches the templates in list order and returns the first whose document name contains the
// given text anywhere. Templates without a document name are passed over. The show commands open
// documents through the result, and the update handlers use a null to grey their items.
CDocTemplate* CMainFrame::FindTemplate(const char* name) const
{
    CWinApp* app = AfxGetApp();
    if (!app) return nullptr;
    for (CDocTemplate* t : app->DocTemplates()) {
        std::string docName;
        if (t->GetDocString(docName, CDocTemplate::docName) && !docName.empty() &&
            docName.find(name) != std::string::npos)
            return t;
    }
    // No view of another kind stands in for one whose library is missing.
    return nullptr;
}

void CMainFrame::EnableLineSelector(BOOL enable)
{
    m_lineCombo.EnableWindow(enable);
}

// ------------------------------------------------------------------------------------------------ views

void CMainFrame::OnShowSpreadsheet()
{
    CFileSession* session = activeSession();
    if (!session) return;
    CDocument* document = nullptr;
    if (!session->IfSSCreated()) {
        CDocTemplate* t = FindTemplate("KVSpreadSheet");
        document = t ? t->OpenDocumentFile({}, TRUE) : nullptr;
        // Stored even when null. The created flag is set only after the check below, so a failed
        // opening leaves it clear and the next command tries again.
        session->SetSSDocument(document);
    } else {
        document = session->GetSSDocument();
    }
    if (!document) return;
    session->SetSSCreated(TRUE);
    // A spreadsheet not yet showing is shown and gets its toolbar; one already showing is only
    // activated.
    if (!session->GetSSShowStatus()) {
        session->ShowSS(1);
        ShowViewToolBar(0);
#ifdef KV_HAVE_SPREADSHEET
        // Comes after ShowViewToolBar, which creates the toolbar handed over here.
        SetSSToolBar(&m_ssToolBar, firstView(document));
#endif
    } else {
        session->ActivateSSView();
    }
}

void CMainFrame::OnShowPlotter()
{
    CFileSession* session = activeSession();
    if (!session) return;
    CDocument* document = nullptr;
    if (!session->IfPlotCreated()) {
        CDocTemplate* t = FindTemplate("KVPlotter");
        document = t ? t->OpenDocumentFile({}, TRUE) : nullptr;
    } else {
        document = session->GetPlotterDocument();
    }
    if (!document) return;
    // Read before SetPlotCreated below changes the flag; the toolbar is connected to the document
    // only on the run that opened it.
    const bool created = !session->IfPlotCreated();
    // Runs for a new plotter and an existing one alike, so repeating the command plots the channel
    // that is current now.
    session->PlotCurrentColumn();
    session->SetPlotCreated(TRUE);
    if (!session->GetPlotShowStatus()) {
        session->ShowPlotter(1);
        ShowViewToolBar(1);
    }
#ifdef KV_HAVE_PLOTTER
    // Has to follow ShowViewToolBar(1), which creates the toolbar on its first use.
    if (created) SetPlotterToolBar(&m_plotToolBar, document);
#endif
    session->ActivatePlotView();
}

// Without the grid library the document stays null for a session that has no grid, and the command
// ends without changing any flag.
void CMainFrame::OnShowGrid()
{
    CFileSession* session = activeSession();
    if (!session) return;
    CDocument* document = nullptr;
    if (!session->IfGridCreated()) {
#ifdef KV_HAVE_GRID
        // The document starts on this session and the channels a reopen kept.
        document = OpenKVGridDocument(session, KavrelApp()->GridChannelPreset());
#endif
    } else {
        document = session->GetGridDocument();
        // Needed only for an existing grid, since a new document already starts on the session.
        session->GridCurrentColumn();
    }
    if (!document) return;
    session->SetGridCreated(TRUE);
    if (!session->GetGridShowStatus()) {
        session->ShowGrid(1);
        ShowViewToolBar(2);
    }
    session->ActivateGridView();
}

void CMainFrame::OnUpdateShowSpreadsheet(CCmdUI* ui)
{
    CFileSession* session = activeSession();
    ui->Enable(session != nullptr && FindTemplate("KVSpreadSheet") != nullptr);
    ui->SetCheck(session && session->GetSSShowStatus() ? 1 : 0);
}

void CMainFrame::OnUpdateShowPlotter(CCmdUI* ui)
{
    CFileSession* session = activeSession();
    // The item needs an active session, a current channel not marked for deletion and a registered
    // template. The check mark below follows the show status alone, so a disabled item can still
    // be checked.
    ui->Enable(session && !session->IsFileChannelMarkedToDelete(session->currentChannel) &&
               FindTemplate("KVPlotter") != nullptr);
    ui->SetCheck(session && session->GetPlotShowStatus() ? 1 : 0);
}

void CMainFrame::OnUpdateShowGrid(CCmdUI* ui)
{
    CFileSession* session = activeSession();
    ui->Enable(session && !session->IsFileChannelMarkedToDelete(session->currentChannel) &&
               FindTemplate("KVGrid") != nullptr);
    ui->SetCheck(session && session->GetGridShowStatus() ? 1 : 0);
}

// ------------------------------------------------------------------------------------------------ toolbars

void CMainFrame::ShowViewToolBar(int kind)
{
    // The flags are references to the frame's members, so what is written through this local table
    // lasts beyond the call.
    struct Kind {
        CToolBar* bar;
        BOOL& shown;
        BOOL& created;
    };
    // Only the kinds whose library the program has get a toolbar.
    Kind kinds[] = {
#ifdef KV_HAVE_SPREADSHEET
        {&m_ssToolBar, m_ssToolBarShown, m_ssToolBarCreated},
#else
        {nullptr, m_ssToolBarShown, m_ssToolBarCreated},
#endif
#ifdef KV_HAVE_PLOTTER
        {&m_plotToolBar, m_plotToolBarShown, m_plotToolBarCreated},
#else
        {nullptr, m_plotToolBarShown, m_plotToolBarCreated},
#endif
#ifdef KV_HAVE_GRID
        {&m_gridToolBar, m_gridToolBarShown, m_gridToolBarCreated},
#else
        {nullptr, m_gridToolBarShown, m_gridToolBarCreated},
#endif
    };
    // Any kind outside 0 to 2, such as the -1 sent for NoApplicationView, hides every toolbar made
    // so far and disables the line selector. FillLineCombo enables the selector again when a view
    // is activated.
    if (kind < 0 || kind > 2) {
        for (Kind& k : kinds) {
            if (k.bar && k.created) ShowControlBar(k.bar, FALSE, FALSE);
            k.shown = FALSE;
        }
        EnableLineSelector(FALSE);
        return;
    }
    Kind& wanted = kinds[kind];
    // Repeated activations of the same kind of view stop here, without loading or docking the bar
    // again.
    if (wanted.shown) return;
    if (!wanted.bar) return;
    const bool first = !wanted.created;
    if (first) {
        // On failure neither flag has been set yet, so the next call tries to create the bar
        // again.
        if (!wanted.bar->CreateEx(this, TBSTYLE_FLAT,
                                  WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                                      CBRS_SIZE_DYNAMIC))
            return;
        // Docked at the top in a row of its own, below the main toolbar.
        if (auto* window = qobject_cast<QMainWindow*>(Widget())) window->addToolBarBreak(Qt::TopToolBarArea);
        AddBar(wanted.bar, CBRS_TOP);
    }
#ifdef KV_HAVE_SPREADSHEET
    // Runs at each switch to this kind; the second argument is 1 only on the call that created the
    // bar.
    if (kind == 0) LoadKVSpreadSheetTool(&m_ssToolBar, first ? 1 : 0);
#endif
#ifdef KV_HAVE_PLOTTER
    // The segment list is made with the toolbar, the first time only.
    if (kind == 1) {
        LoadKVPlotterTool(&m_plotToolBar, first ? 1 : 0);
        m_plotToolBar.SetFont(&m_toolBarFont);
    }
#endif
#ifdef KV_HAVE_GRID
    if (kind == 2) LoadKVGridTool(&m_gridToolBar);
#endif
    wanted.created = TRUE;
    wanted.bar->EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(wanted.bar);
    // Exactly one kind is marked as shown after this, which is what the early return above relies
    // on.
    for (Kind& k : kinds) k.shown = (&k == &wanted);
    ShowControlBar(wanted.bar, TRUE, FALSE);
    for (Kind& k : kinds)
        if (&k != &wanted && k.bar && k.created) ShowControlBar(k.bar, FALSE, FALSE);
}

// ------------------------------------------------------------------------------------------------ commands

LRESULT CMainFrame::OnViewCommand(WPARAM, LPARAM lParam)
{
    // The message carries a pointer to text in lParam. Words are looked for anywhere in it and the
    // first match in the chain wins; the answer is 1 for a known command and 0 for a null or
    // unknown one.
    const char* text = reinterpret_cast<const char*>(lParam);
    if (!text) return 0;
    auto has = [text](const char* word) {
        return std::strstr(text, word) != nullptr;
    };
    if (has("ActivateSpreadSheetView"))
        ViewActivated(KVViewKind::SpreadSheet);
    else if (has("ActivatePlotterView"))
        ViewActivated(KVViewKind::Plotter);
    else if (has("ActivateGridView"))
        ViewActivated(KVViewKind::Grid);
    else if (has("NoApplicationView"))
        ShowViewToolBar(-1);
    else if (has("StartPlotter"))
        OnShowPlotter();
    else if (has("StartGrid"))
        OnShowGrid();
    else if (has("SetCurrentProfileToList"))
        SelectCurrentLineInCombo();
    else
        return 0;
    return 1;
}

void CMainFrame::ViewActivated(KVViewKind view)
{
    // Has to come first, because FillLineCombo lists the lines of whichever session is active by
    // then.
    SelectSessionOfActiveView();
    FillLineCombo();
    ShowViewToolBar(view == KVViewKind::SpreadSheet ? 0 : view == KVViewKind::Plotter ? 1 : 2);
}

void CMainFrame::SelectSessionOfActiveView()
{
    CKavrelApp* app = KavrelApp();
    CMDIChildWnd* child = MDIGetActive();
    CDocument* active = child ? child->GetActiveDocument() : nullptr;
    if (!app) return;
    std::vector<CFileSession*>& sessions = app->GetSessionList();
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        CFileSession* s = sessions[i];
        CDocument* ss = s->GetSSDocument();
        // The test of active keeps a null document from matching a session whose own document
        // pointers are null.
        const bool mine = active &&
                          (ss == active || s->GetPlotterDocument() == active || s->GetGridDocument() == active);
        if (!ss) continue;
        if (mine) app->SetActiveIndex(static_cast<int>(i));
#ifdef KV_HAVE_SPREADSHEET
        // Called for each session with a spreadsheet document: 1 for the one that owns the active
        // document, 0 for the others.
        ShowSSAllDlg(firstView(ss), mine ? 1 : 0);
#endif
    }
}

void CMainFrame::FillLineCombo()
{
    m_lineCombo.ResetContent();
    EnableLineSelector(TRUE);
    CKavrelApp* app = KavrelApp();
    CFileSession* session = activeSession();
    if (!session) return;
    std::vector<KVProfileStruct> lines;
    session->GetProfileList(lines);
    // A reload line other than -1 takes precedence over the session's current line.
    const int select = app && app->ReloadLine() != -1 ? app->ReloadLine() : session->currentProfile;
    for (int line = 0; line < static_cast<int>(lines.size()); ++line) {
        if (lines[static_cast<std::size_t>(line)].markedToDelete) continue;
        const int item = m_lineCombo.AddString(lines[static_cast<std::size_t>(line)].name);
        m_lineCombo.SetItemData(item, static_cast<DWORD_PTR>(line));
        if (line == select) m_lineCombo.SetCurSel(item);
    }
}

void CMainFrame::OnLineComboChange()
{
    CFileSession* session = activeSession();
    const int item = m_lineCombo.GetCurSel();
    // A negative item means that the list has no selection.
    if (!session || item < 0) return;
    // The line number comes from the item's data, as its position is off once a deleted line has
    // been left out.
    const int line = static_cast<int>(m_lineCombo.GetItemData(item));
    // Choosing the current line again does not refresh the views.
    if (line == session->currentProfile) return;
    session->SetCurrentProfile(line);
    session->RefreshViews();
}

// Finds the item by its stored line number and changes only the combo's selection, not the
// session. When the current line is not listed, for instance because it is marked for deletion,
// the old selection stays.
void CMainFrame::SelectCurrentLineInCombo()
{
    CFileSession* session = activeSession();
    if (!session) return;
    for (int item = 0; item < m_lineCombo.GetCount(); ++item)
        if (static_cast<int>(m_lineCombo.GetItemData(item)) == session->currentProfile) {
            m_lineCombo.SetCurSel(item);
            return;
        }
}
