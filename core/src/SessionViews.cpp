// The documents of a session, their frames, and the messages with which the session tells the views and the
// main frame what changed. Every message is sent: the receiver has handled it when the next step runs.
#include "kv/core/FileSession.h"
#include "kv/prompt.h"
#include "kv/ui/doc.h"
#include "kv/ui/frame.h"
#include "kv/ui/view.h"
#include "kv/user_messages.h"

namespace {

// Gives null both for a null document and for one without views, so callers can pass a document
// pointer of the session without testing it first.
CView* firstView(CDocument* document)
{
    if (!document) return nullptr;
    POSITION pos = document->GetFirstViewPosition();
    return pos ? document->GetNextView(pos) : nullptr;
}

HWND mainWindow()
{
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}

// Finds the frame through the document's first view and does nothing without one. The shown flags
// stay as they are; only showFrame and the SetXxxShowStatus methods change them.
void activate(CDocument* document)
{
    CView* view = firstView(document);
    if (!view) return;
    CFrameWnd* frame = view->GetParentFrame();
    if (!frame) return;
    frame->BringWindowToTop();
    frame->SetFocus();
}

}  // namespace

HWND CFileSession::FirstViewWindow(CDocument* document)
{
    CView* view = firstView(document);
    return view ? view->GetSafeHwnd() : nullptr;
}

// ------------------------------------------------------------------------------------------------ documents

void CFileSession::SetSSDocument(CDocument* document)
{
    ssDocument = document;
}
CDocument* CFileSession::GetSSDocument() const
{
    return ssDocument;
}
// The argument is not used: the session holds a single spreadsheet document and forgets that one.
// Only the pointer goes; ssCreated and ssShown keep their values until their own setters run.
void CFileSession::CloseSS(CDocument*)
{
    ssDocument = nullptr;
}

void CFileSession::SetPlotterDocument(CDocument* document)
{
    plotterDocument = document;
    // Each call builds new plotter data, with a null document too, and destroys the previous
    // object, so a pointer taken from GetPlotterAppData before the call must not be used after it.
    // The member is set before Initialize runs, so code that asks the session for the data
    // meanwhile gets the new object.
    plotterAppData = std::make_unique<CPlotterAppData>(this);
    plotterAppData->Initialize();
}

CDocument* CFileSession::GetPlotterDocument() const
{
    return plotterDocument;
}

void CFileSession::SetGridDocument(CDocument* document)
{
    gridDocument = document;
    // A grid document that goes takes its grid data with it: a new grid starts anew.
    if (!document) {
        // Pointers handed out by GetGridAppData end here; from now on it returns null, which
        // GridCurrentColumn and SetGridAppChannels test for.
        gridAppData.reset();
        return;
    }
    gridAppData = std::make_unique<CGridAppData>(this);
    gridAppData->Initialize();
}

CDocument* CFileSession::GetGridDocument() const
{
    return gridDocument;
}
CPlotterAppData* CFileSession::GetPlotterAppData() const
{
    return plotterAppData.get();
}
CGridAppData* CFileSession::GetGridAppData() const
{
    return gridAppData.get();
}

void CFileSession::SetSSCreated(BOOL created)
{
    ssCreated = created;
}
void CFileSession::SetPlotCreated(BOOL created)
{
    plotCreated = created;
}
void CFileSession::SetGridCreated(BOOL created)
{
    gridCreated = created;
}
BOOL CFileSession::IfSSCreated() const
{
    return ssCreated;
}
BOOL CFileSession::IfPlotCreated() const
{
    return plotCreated;
}
BOOL CFileSession::IfGridCreated() const
{
    return gridCreated;
}
BOOL CFileSession::GetSSShowStatus() const
{
    return ssShown;
}
BOOL CFileSession::GetPlotShowStatus() const
{
    return plotShown;
}
BOOL CFileSession::GetGridShowStatus() const
{
    return gridShown;
}
void CFileSession::SetSSShowStatus(BOOL shown)
{
    ssShown = shown;
}
void CFileSession::SetPlotShowStatus(BOOL shown)
{
    plotShown = shown;
}
void CFileSession::SetGridShowStatus(BOOL shown)
{
    gridShown = shown;
}

void CFileSession::ResetTitles()
{
    for (CDocument* document : {ssDocument, plotterDocument, gridDocument})
        if (document) document->SetTitle(fileName);
}

// ------------------------------------------------------------------------------------------------ frames

void CFileSession::showFrame(CDocument* document, BOOL& shown, int show)
{
    // Without a document the flag stays unchanged and the question about closing the file is not
    // asked.
    if (!document) return;
    CView* view = firstView(document);
    // A document without a view has no frame to show or hide, but its flag below still changes.
    CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
    if (show) {
        if (frame) frame->ShowWindow(SW_RESTORE);
    } else {
        // The main frame re-selects the active session while this frame is still visible.
        SendMessage(mainWindow(), UM_VIEWS_CHANGED, 0, 0);
        if (frame) frame->ShowWindow(SW_HIDE);
    }
    // The reference leads to ssShown, plotShown or gridShown. It is written after UM_VIEWS_CHANGED
    // has been handled, so a handler that asks for the show status still reads the old value.
    shown = show ? TRUE : FALSE;
    // Must follow the assignment above: the check reads the flags, and hiding the last frame
    // counts only once its flag is FALSE. After showing a frame the check returns at once.
    CheckAllViewHiden();
}

void CFileSession::ShowSS(int show)
{
    showFrame(ssDocument, ssShown, show);
}
void CFileSession::ShowPlotter(int show)
{
    showFrame(plotterDocument, plotShown, show);
}
void CFileSession::ShowGrid(int show)
{
    showFrame(gridDocument, gridShown, show);
}

// Asks only when all three flags are FALSE, for example when the grid is hidden while spreadsheet
// and plotter are already hidden. On No the session stays open without a visible frame. The close
// message names no session, so it concerns the file that is active in the main frame. showFrame
// makes this call its last step and touches no member afterwards.
void CFileSession::CheckAllViewHiden()
{
    if (ssShown || plotShown || gridShown) return;
    if (AfxMessageBox("Do you want to close file?\nYes - Close file\nNo - Hide all file views",
                      MB_YESNO | MB_ICONQUESTION) == IDYES)
        SendMessage(mainWindow(), UM_CLOSE_ACTIVE_FILE, 0, 0);
}

void CFileSession::ActivateSSView()
{
    activate(ssDocument);
}
void CFileSession::ActivatePlotView()
{
    activate(plotterDocument);
}
void CFileSession::ActivateGridView()
{
    activate(gridDocument);
}

// ------------------------------------------------------------------------------------------------ messages

void CFileSession::SendMessageToApp(APPLICATION_LIST target, int message, UINT wParam, long lParam)
{
    // The main window is the default target and also a condition for the others: while there is
    // none, the views get no message either.
    HWND window = mainWindow();
    if (!window) return;
    switch (target) {
    case APP_MAIN_FRAME: break;
    // Only the first view of a document receives the message; further views of the same document
    // are not told.
    case APP_SPREADSHEET: window = FirstViewWindow(ssDocument); break;
    case APP_PLOTTER: window = FirstViewWindow(plotterDocument); break;
    case APP_GRID: window = FirstViewWindow(gridDocument); break;
    default: return;
    }
    // A target without a document or view is skipped silently, so the Refresh methods can be
    // called whichever documents are open.
    if (!window) return;
    SendMessage(window, static_cast<UINT>(message), static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}

void CFileSession::RefreshSSViews()
{
    SendMessageToApp(APP_SPREADSHEET, UM_REFRESH_CHANNEL_DATA, 0, 0);
}
void CFileSession::RefreshPlotViews()
{
    SendMessageToApp(APP_PLOTTER, UM_REFRESH_CHANNEL_DATA, 0, 0);
}
void CFileSession::RefreshGridViews()
{
    SendMessageToApp(APP_GRID, UM_REFRESH_CHANNEL_DATA, 0, 0);
}

void CFileSession::RefreshViews()
{
    RefreshSSViews();
    RefreshPlotViews();
    RefreshGridViews();
}

void CFileSession::RefreshSSCurLoc()
{
    SendMessageToApp(APP_SPREADSHEET, UM_REFRESH_CUR_LOC, 0, 0);
}
void CFileSession::RefreshPlotCurLoc()
{
    SendMessageToApp(APP_PLOTTER, UM_REFRESH_CUR_LOC, 0, 0);
}
void CFileSession::RefreshGridCurLoc()
{
    SendMessageToApp(APP_GRID, UM_REFRESH_CUR_LOC, 0, 0);
}

void CFileSession::RefreshCurLocation()
{
    RefreshSSCurLoc();
    RefreshPlotCurLoc();
    RefreshGridCurLoc();
}

void CFileSession::PlotCurrentColumn()
{
    // A currentChannel of -1 means that no channel is selected.
    if (currentChannel == -1) return;
    // A channel the plotter does not hold yet is sent to its view as a new column. If the channel
    // is there already, or there is no plotter data, the plotter is shown or started instead.
    if (plotterAppData && !plotterAppData->IsAlreadyExist(currentChannel))
        SendMessageToApp(APP_PLOTTER, UM_SHOW_CURRENT_COLUMN, 0, -1);
    else
        BeReadyToPlot();
}

void CFileSession::BeReadyToPlot()
{
    if (plotCreated)
        ShowPlotter(1);
    else
        SendMessage(mainWindow(), UM_VIEW_COMMAND, 0, reinterpret_cast<LPARAM>("StartPlotter"));
}

void CFileSession::GridCurrentColumn()
{
    if (currentChannel == -1) return;
    // The grid shows one data channel, so the test is for a different channel, not for a missing
    // one. With data channel 4 and current channel 7 the view is told to change; with 7 and 7 the
    // grid is only brought up.
    if (gridAppData && gridAppData->GetDataChannelIndex() != currentChannel)
        SendMessageToApp(APP_GRID, UM_SHOW_CURRENT_COLUMN, 0, -1);
    else
        BeReadyToGrid();
}

void CFileSession::BeReadyToGrid()
{
    if (gridCreated)
        ShowGrid(1);
    else
        SendMessage(mainWindow(), UM_VIEW_COMMAND, 0, reinterpret_cast<LPARAM>("StartGrid"));
}

void CFileSession::RemoveCurrentColumn()
{
    if (!plotterAppData || currentChannel == -1) return;
    SendMessageToApp(APP_PLOTTER, UM_REMOVE_CURRENT_COLUMN, 0, -1);
    // UpdateAllViews reaches all the spreadsheet's views, where a message would reach the first
    // one only. It runs after the plotter has handled the removal, so the redraw sees the new
    // state.
    if (ssDocument) ssDocument->UpdateAllViews(nullptr);
}

void CFileSession::SetGridAppChannels(int x, int y, int data)
{
    // The indexes are stored before the messages go out, because the views handle them at once and
    // may read the new channels. Without grid data the two refreshes are still sent.
    if (gridAppData) gridAppData->SetChannelIndex(x, y, data);
    SendMessageToApp(APP_SPREADSHEET, UM_REFRESH_CHANNEL_DATA, 0, 0);
    SendMessageToApp(APP_PLOTTER, UM_REFRESH_CHANNEL_DATA, 0, 0);
}

void CFileSession::DoUndoFrmApp()
{
    SendMessageToApp(APP_SPREADSHEET, UM_UNDO, 0, 0);
}
