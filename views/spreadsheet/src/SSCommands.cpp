// The spreadsheet's commands on channels and points: plotting and gridding the current channel, deleting and
// restoring channels and points with their undo records, averaging, inserting points, the missing value over
// the block, and sorting and filtering through their libraries. Commands that write refuse a read-only file.
#include "kv/lineops/LineOps.h"
#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/sys/library.h"
#include "kv/ui/app.h"
#include "kv/user_messages.h"

namespace {

using DoFilterToolProc = int (*)(CFileSession*);

const char* const kReadOnly = "There is no active file opened in Read-Write Mode";

void push(CFileSession& s, KVUndoInfo record)
{
    s.SetUndoInfoIndex(s.GetUndoInfoIndex() + 1);
    s.SetUndoInfoData(std::move(record));
}

}  // namespace

// Gate for the writing commands: callers just stop on null. A missing document gives null
// silently, a read-only file after the message.
CKVSpreadSheetDoc* CKVSpreadSheetView::WritableDocument()
{
    CKVSpreadSheetDoc* doc = GetDocument();
    if (doc && doc->GetFileMode() == SVY_READ_ONLY) {
        AfxMessageBox(kReadOnly);
        return nullptr;
    }
    return doc;
}

void CKVSpreadSheetView::OnPlotChannel()
{
    if (CKVSpreadSheetDoc* doc = GetDocument()) doc->PlotCurrentColumn();
}

void CKVSpreadSheetView::OnRemoveChannelFromPlot()
{
    if (CKVSpreadSheetDoc* doc = GetDocument()) doc->RemoveCurrentColumnFromPlot();
}

void CKVSpreadSheetView::OnGridChannel()
{
    if (CKVSpreadSheetDoc* doc = GetDocument()) doc->GridCurrentColumn();
}

void CKVSpreadSheetView::OnDeleteChannel()
{
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!doc) return;
    // At least one channel has to stay undeleted, so channels already marked deleted do not count
    // here.
    if (doc->GetUnDeletedChannelNumber() < 2) {
        AfxMessageBox("This is the only channel.\n You can not delete it.");
        return;
    }
    const int position = doc->GetCurrentColumnIndex();
    // The second argument is 1 to delete and 0 to restore, as in OnRestoreChannel. A refused
    // deletion leaves the plot and the undo list alone.
    if (!doc->DeleteColumn(position + 1, 1)) return;
    if (doc->IsPlottedBeyondFirstCurve(position)) doc->RemoveCurrentColumnFromPlot();
    KVUndoInfo record;
    record.undoType = UNDO_DELETE_CHANNEL;
    record.selChan = position + 1;
    record.profile = doc->GetCurrentProfile();
    push(*doc->GetSession(), std::move(record));
    if (GetSafeHwnd()) Invalidate(FALSE);
    RefreshToolDialogs();
}

void CKVSpreadSheetView::OnRestoreChannel()
{
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!doc) return;
    doc->DeleteColumn(doc->GetCurrentColumnIndex() + 1, 0);
    if (GetSafeHwnd()) Invalidate(FALSE);
    RefreshToolDialogs();
}

// Notes in m_undoInfo which points a deletion would cover. PreparePopup calls it when the row menu
// opens, and OnDeletePoints when no such record is waiting.
void CKVSpreadSheetView::PreparePointsRecord()
{
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!doc) return;
    CFileSession& s = *doc->GetSession();
    m_undoInfo = KVUndoInfo{};
    m_undoInfo.profile = doc->GetCurrentProfile();
    m_undoInfo.selChan = doc->GetCurrentColumnIndex();
    // A list of two or more rows is recorded row by row. With fewer, the block between the
    // previous and the current location counts, so a single listed row is handled as a block.
    if (s.selectedRows.size() >= 2) {
        m_undoInfo.undoType = UNDO_DELETE_SELECTED;
        // The list names the rows here, so the block's ends are set to -1.
        m_undoInfo.prevLocation = m_undoInfo.curLocation = -1;
        m_undoInfo.totalChanRow = static_cast<long>(s.selectedRows.size());
        m_undoInfo.chanRowIndex = s.selectedRows;
    } else {
        m_undoInfo.undoType = UNDO_DELETE_BLOCK;
        m_undoInfo.prevLocation = doc->GetPreviousLocation();
        m_undoInfo.curLocation = doc->GetCurrentLocation();
        m_undoInfo.totalChanRow = 10;
    }
}

void CKVSpreadSheetView::OnDeletePoints()
{
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!doc) return;
    // The record prepared when the row menu opened; a command from elsewhere prepares it now.
    if (m_undoInfo.undoType != UNDO_DELETE_BLOCK && m_undoInfo.undoType != UNDO_DELETE_SELECTED) PreparePointsRecord();
    // Pushed before MarkPoints changes the rows.
    push(*doc->GetSession(), std::move(m_undoInfo));
    // Reset after the move, because a leftover delete type would make the next deletion push this
    // record again instead of preparing its own.
    m_undoInfo = KVUndoInfo{};
    MarkPoints(1);
}

void CKVSpreadSheetView::OnRestorePoints()
{
    MarkPoints(0);
}

void CKVSpreadSheetView::OnAverageData()
{
    CKVSpreadSheetDoc* doc = WritableDocument();
    if (!doc) return;
    // Cleared before averaging, so a value of 0 or more afterwards is a location to select, not
    // one left from an earlier run.
    doc->m_locationToSelect = -1;
    // Stays set until the averaging, the selection and the clearing of the rows are over.
    m_undoRunning = TRUE;
    doc->AverageSelectedRows();
    if (m_grid && doc->m_locationToSelect >= 0) {
        const int column = doc->GetCurrentColumnIndex() + 1;
        // Grid row 0 holds the headings, so location 9 is selected as row 10.
        m_grid->SetSelectedRange(static_cast<int>(doc->m_locationToSelect) + 1, column,
                                 static_cast<int>(doc->m_locationToSelect) + 1, column, true);
    }
    if (GetSafeHwnd()) Invalidate(TRUE);
    doc->ClearSelectedRows();
    m_undoRunning = FALSE;
    RefreshToolDialogs();
}

void CKVSpreadSheetView::OnInsertPoint()
{
    CKVSpreadSheetDoc* doc = WritableDocument();
    if (!doc) return;
    // Locations count from 0, hence the + 1; one record is inserted in the current line.
    doc->InsertDataRecords(doc->GetCurrentProfile(), static_cast<int>(doc->GetCurrentLocation()) + 1, 1, m_recordList);
}

void CKVSpreadSheetView::OnInsertPoints()
{
    // Called for its check and message alone; the main window carries out the command.
    if (!WritableDocument()) return;
    if (CWnd* main = AfxGetMainWnd()) main->SendMessage(UM_INSERT_POINTS, 0, 0);
}

void CKVSpreadSheetView::OnSetDummyValue()
{
    // The missing value whatever the display format: no date, time or degree check reads "*".
    if (CKVSpreadSheetDoc* doc = WritableDocument()) doc->ApplyCellText("*");
}

void CKVSpreadSheetView::OnSortAllByChannel()
{
    CKVSpreadSheetDoc* doc = WritableDocument();
    if (!doc) return;
    // The bound function lives in the library, so this object must stay in scope until the call
    // has returned.
    const kvsys::LoadedLibrary library("LineOps.dll");
    auto sort = library.Bind<SortAllByChannelProc>("Unable to load module with functions", "SortAllByChannel",
                                                   "Sorfing function was not found");
    if (!sort) return;
    CFileSession& s = *doc->GetSession();
    // The sort works on the file's channel index, which is looked up from the current column. A
    // zero result means failure, and no window is refreshed then.
    if (!sort(&s, doc->GetCurrentProfile(), doc->GetFileChanIndex(doc->GetCurrentColumnIndex()), this)) {
        AfxMessageBox("Sorting procedure failed");
    } else {
        s.RefreshSSViews();
        // The grid and plotter windows hold channel data of their own view, so they are told apart
        // from the spreadsheets.
        s.SendMessageToApp(APP_GRID, UM_REFRESH_CHANNEL_DATA, 1, 3);
        s.SendMessageToApp(APP_PLOTTER, UM_REFRESH_CHANNEL_DATA, 1, -1);
    }
}

void CKVSpreadSheetView::OnFilters()
{
    CKVSpreadSheetDoc* doc = WritableDocument();
    if (!doc) return;
    const kvsys::LoadedLibrary library("FilterTool.dll");
    auto filter = library.Bind<DoFilterToolProc>("Unable to load filters", "DoFilterTool",
                                                 "Function to do filter operations not found");
    if (!filter) return;
    // The tool works on a session, so it is called only with a session index other than -1 and a
    // session pointer.
    if (doc->GetSessionIndex() != -1 && doc->GetSession())
        filter(doc->GetSession());
    else
        AfxMessageBox(kReadOnly);
}

void CKVSpreadSheetView::OnUpdateWhenWritable(CCmdUI* ui)
{
    CKVSpreadSheetDoc* doc = GetDocument();
    ui->Enable(doc && doc->GetFileMode() != SVY_READ_ONLY);
}

void CKVSpreadSheetView::OnUpdateColumnFormat(CCmdUI* ui)
{
    // m_rowSelectionMode is set by a right-click in the Index column and cleared by one elsewhere
    // in the grid.
    ui->Enable(!m_rowSelectionMode);
}

void CKVSpreadSheetView::OnUpdateStatistics(CCmdUI* ui)
{
    CKVSpreadSheetDoc* doc = GetDocument();
    // Without a document the column is 0, so the test below fails before it reaches doc.
    const int column = doc ? doc->GetCurrentColumnIndex() + 1 : 0;
    ui->Enable(!m_rowSelectionMode && column >= 1 && doc->GetColumnDataType(column) != DT_TEXT);
}

void CKVSpreadSheetView::OnUpdateAlways(CCmdUI* ui)
{
    ui->Enable(TRUE);
}
