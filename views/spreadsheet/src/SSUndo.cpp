// Undo in the spreadsheet: the executor of the session's top undo record, and the document's write of stored
// values back into a channel. Values come back as they were stored (the records keep each cell in the form
// GetStoredCellText gives), never through the channel's display format, so nothing shown rounded, no date and
// no text holding "*" is changed by an undo.
#include <algorithm>

#include "ChannelDeleteDlg.h"
#include "kv/core/GridAppData.h"
#include "kv/core/PlotterAppData.h"
#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"

// Writes texts[i] into location locations[i] of the channel found for position. Locations outside
// the line are skipped with their texts; an unknown line or position writes nothing.
void CKVSpreadSheetDoc::RestoreStoredTexts(int line, const long* locations, const std::string* texts, long count,
                                           int position)
{
    if (!m_session || count <= 0 || line < 0 || line >= m_session->GetRealProfileNumber()) return;
    const int channel = GetFileChanIndex(position);
    if (channel < 0) return;
    const long n = m_session->GetProfileLocationNum(line, 0);
    // Runs of consecutive locations go in one block write each.
    long k = 0;
    // For locations 3, 4, 5, 9, 10 in a line of 10, three texts are written from location 3 and
    // one at 9; 10 is past the end and is skipped.
    while (k < count) {
        if (locations[k] < 0 || locations[k] >= n) {
            ++k;
            continue;
        }
        long end = k + 1;
        while (end < count && locations[end] == locations[end - 1] + 1 && locations[end] < n) ++end;
        m_session->WriteProfChanDataToFile(texts + k, end - k, channel, line, static_cast<int>(locations[k]));
        k = end;
    }
    channelWritten(line, channel);
}

// The values go to consecutive locations from first and are cut at the line's end: 10 values from
// location 95 in a line of 100 write 5.
void CKVSpreadSheetDoc::WriteStoredNumbers(int line, long first, const std::vector<double>& values, int position)
{
    if (!m_session || values.empty() || line < 0 || line >= m_session->GetRealProfileNumber()) return;
    const int channel = GetFileChanIndex(position);
    const long n = m_session->GetProfileLocationNum(line, 0);
    if (channel < 0 || first < 0 || first >= n) return;
    const long count = std::min(static_cast<long>(values.size()), n - first);
    m_session->WriteProfChanDataToFile(values.data(), count, channel, line, static_cast<int>(first));
    channelWritten(line, channel);
}

// The plotter and grid data, where the session has them, are refreshed before NotifyChannelData
// goes out. m_session is used without a test because both callers have made it.
void CKVSpreadSheetDoc::channelWritten(int line, int channel)
{
    if (CPlotterAppData* plot = m_session->GetPlotterAppData()) plot->RefreshChannelData(channel);
    if (CGridAppData* grid = m_session->GetGridAppData()) grid->RefreshProfileChanData(line, channel);
    NotifyChannelData();
}

// Has to run before the cells are changed, as it reads the old texts from them. The column at
// position fills the chanRow arrays; each further column takes one entry in the per-line arrays,
// so a paste over three columns gives totalProfile 2.
void CKVSpreadSheetDoc::RecordStoredTexts(int line, int position, long previous, long current,
                                          const std::vector<long>& locations, const std::vector<int>& furtherPositions)
{
    if (!m_session) return;
    KVUndoInfo record;
    record.undoType = UNDO_CHANNEL_VALUES;
    record.profile = line;
    record.selChan = position;
    record.prevLocation = previous;
    record.curLocation = current;
    record.totalChanRow = static_cast<long>(locations.size());
    record.chanRowIndex = locations;
    record.chanRowData = GetStoredCellTexts(line, position, locations);
    record.totalProfile = static_cast<int>(furtherPositions.size());
    for (int further : furtherPositions) {
        record.startLocation.push_back({further});
        record.endLocation.push_back({further});
        record.cellValue.push_back(GetStoredCellTexts(line, further, locations));
    }
    m_session->SetUndoInfoIndex(m_session->GetUndoInfoIndex() + 1);
    m_session->SetUndoInfoData(std::move(record));
}

LRESULT CKVSpreadSheetView::OnUndo(WPARAM, LPARAM)
{
    // m_undoRunning is TRUE just while ExecuteUndo runs, so code called from it can tell an undo
    // from an ordinary edit.
    m_undoRunning = TRUE;
    ExecuteUndo();
    m_undoRunning = FALSE;
    return 0;
}

// Works on the document's current selection, so the undo cases set the profile and the selection
// first. A nonzero mark then keeps the last selected row; 0 empties the list. The tool dialogs are
// refreshed last.
void CKVSpreadSheetView::MarkPoints(int mark)
{
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!doc) return;
    doc->MarkSelectedLocations(mark);
    if (mark)
        doc->KeepLastSelectedRow();
    else
        doc->ClearSelectedRows();
    RefreshToolDialogs();
}

namespace {

// The rows of a record (types 3, 4 and 9) put back into the selected-rows list.
void reselect(CKVSpreadSheetDoc& doc, CFileSession& s)
{
    doc.ClearSelectedRows();
    const long n = s.GetUndoTotalChanRow();
    // A record of one row leaves the list empty.
    if (n > 1)
        for (long i = 0; i < n; ++i) doc.AddSelectedRow(s.GetUndoChanRowIndex(i));
}

void repaintChannels(CKVSpreadSheetView& view)
{
    if (view.GetSafeHwnd()) view.Invalidate(FALSE);
}

}  // namespace

// Undoes one step: the getters read the top record, the switch reverses it by type, and the record
// is removed at the end whatever its type, so the next call meets the one below.
void CKVSpreadSheetView::ExecuteUndo()
{
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!doc) return;
    CFileSession& s = *doc->GetSession();
    const int k = s.GetUndoInfoIndex();
    if (k <= 0) return;
    const int line = s.GetUndoProfile();
    const int channel = s.GetUndoSelChan();
    const long previous = s.GetUndoPrevLocation();
    const long current = s.GetUndoCurLocation();
    const long n = s.GetUndoTotalChanRow();
    switch (s.GetUndoType()) {
    case UNDO_DELETE_BLOCK:
    case UNDO_RESTORE_BLOCK:
        s.SetCurrentProfile(line);
        doc->SetPreviousLocation(previous);
        doc->SetCurrentLocation(current);
        doc->ClearSelectedRows();
        // The opposite mark is applied: undoing a restore marks the points again with 1, undoing a
        // delete clears them with 0.
        MarkPoints(s.GetUndoType() == UNDO_RESTORE_BLOCK ? 1 : 0);
        // The marking moves the current location to the nearest one kept; the block is the record's again.
        doc->SetPreviousLocation(previous);
        doc->SetCurrentLocation(current);
        break;
    case UNDO_DELETE_SELECTED:
    case UNDO_RESTORE_SELECTED:
        reselect(*doc, s);
        s.SetCurrentProfile(line);
        if (n > 0) {
            doc->SetPreviousLocation(s.GetUndoChanRowIndex(0));
            doc->SetCurrentLocation(s.GetUndoChanRowIndex(n - 1));
        }
        MarkPoints(s.GetUndoType() == UNDO_RESTORE_SELECTED ? 1 : 0);
        break;
    case UNDO_DELETE_CHANNEL:
    case UNDO_RESTORE_CHANNEL:
    case UNDO_INSERT_CHANNEL:
        // Flag 1 deletes the column and 0 brings it back, so undoing an insertion deletes the
        // column it added.
        doc->DeleteColumn(channel, s.GetUndoType() == UNDO_DELETE_CHANNEL ? 0 : 1);
        repaintChannels(*this);
        break;
    case UNDO_CHANNEL_MARKS:
        for (long i = 0; i < n; ++i) {
            // Entry i is the earlier mark of channel i. Marks 0, 1, 0 bring back columns 1 and 3
            // and delete column 2, whose channel 1 also leaves the plot.
            if (s.GetUndoChanRowIndex(i) != 0) {
                doc->DeleteColumn(static_cast<int>(i) + 1, 1);
                RemoveFromPlotIfPlotted(static_cast<int>(i));
            } else {
                doc->DeleteColumn(static_cast<int>(i) + 1, 0);
            }
        }
        repaintChannels(*this);
        if (auto* dialog = dynamic_cast<CChannelDeleteDlg*>(m_channelDeleteDialog)) dialog->Refresh();
        break;
    case UNDO_CHANNEL_VALUES: {
        // A negative count would turn into a huge size, so it is raised to 0.
        std::vector<long> locations(static_cast<std::size_t>(std::max(0L, n)));
        std::vector<std::string> texts(locations.size());
        for (long i = 0; i < n; ++i) {
            locations[i] = s.GetUndoChanRowIndex(i);
            texts[i] = s.GetUndoChanRowData(i);
        }
        s.SetCurrentProfile(line);
        doc->SetCurrentColumn(channel + 1);
        doc->SetPreviousLocation(previous);
        doc->SetCurrentLocation(current);
        doc->RestoreStoredTexts(line, locations.data(), texts.data(), n, channel);
        // A paste over several columns keeps each further column in the per-line arrays: entry 0 of the start
        // array is its display position, the texts are over the same locations.
        for (int c = 0; c < s.GetUndoTotalProfile(); ++c) {
            for (long i = 0; i < n; ++i) texts[i] = s.GetUndoCellValue(c, static_cast<int>(i));
            doc->RestoreStoredTexts(line, locations.data(), texts.data(), n, s.GetUndoStartLocaton(c, 0));
        }
        break;
    }
    case UNDO_AVERAGE_SELECTED: {
        s.SetCurrentProfile(line);
        reselect(*doc, s);
        MarkPoints(0);
        // For this type selChan holds the number of channels and chanRowData the old text of each
        // at the first selected row, which is the one row whose values are written back.
        const long first = s.GetUndoChanRowIndex(0);
        for (int c = 0; c < channel; ++c) {
            const std::string text = s.GetUndoChanRowData(c);
            doc->RestoreStoredTexts(line, &first, &text, 1, c);
        }
        doc->m_locationToSelect = first;
        doc->SetCurrentColumn(doc->GetCurrentColumnIndex() + 1);
        doc->SetPreviousLocation(first);
        doc->SetCurrentLocation(s.GetUndoChanRowIndex(n - 1));
        break;
    }
    case UNDO_AVERAGE_BLOCK:
        s.SetCurrentProfile(line);
        doc->SetPreviousLocation(previous);
        doc->SetCurrentLocation(current);
        doc->ClearSelectedRows();
        MarkPoints(0);
        // Here totalChanRow counts channels, not rows: each text belongs to one channel at
        // location previous.
        for (int c = 0; c < n; ++c) {
            const std::string text = s.GetUndoChanRowData(c);
            doc->RestoreStoredTexts(line, &previous, &text, 1, c);
        }
        doc->SetCurrentColumn(doc->GetCurrentColumnIndex() + 1);
        doc->SetPreviousLocation(previous);
        doc->SetCurrentLocation(current);
        break;
    case UNDO_RENAME_CHANNEL: doc->SetChannelFullName(channel, s.GetUndoChanRowData(0), s.GetUndoChanRowData(1)); break;
    case UNDO_DISPLAY_FORMAT:
        // The row indexes of this record are channels, as OnColumnFormat stored them.
        for (long i = 0; i < n; ++i) {
            const int index = static_cast<int>(s.GetUndoChanRowIndex(i));
            doc->SetChannelFormat(static_cast<DisplayFormat>(s.GetUndoDisplayFormat()), s.GetUndoDecimal(), index);
            doc->SetChannelTemplateFormat(index, s.GetUndoTemplate());
        }
        doc->UpdateAllViews(nullptr);
        break;
    case UNDO_CHANNEL_RANGES: {
        const int lines = s.GetUndoTotalProfile();
        for (int l = 0; l < lines; ++l) {
            // Start and end are 1-based and inclusive: 5 to 8 gives a count of 4 and locations 4
            // to 7. An end before the start gives 0, and RestoreStoredTexts then returns at once.
            const int start = s.GetUndoStartLocaton(l, 0), end = s.GetUndoEndLocation(l, 0);
            const long count = std::max(0, end - start + 1);
            std::vector<long> locations(static_cast<std::size_t>(count));
            std::vector<std::string> texts(locations.size());
            for (long i = 0; i < count; ++i) {
                locations[i] = start - 1 + i;
                texts[i] = s.GetUndoCellValue(l, static_cast<int>(i));
            }
            // A record of one entry belongs to the recorded line; with more, entry l belongs to
            // line l.
            const int target = lines == 1 ? line : l;
            if (lines == 1) {
                doc->SetCurrentColumn(channel);
                doc->SetPreviousLocation(start - 1);
                doc->SetCurrentLocation(start - 1);
            }
            // This type keeps its channel counted from 1, unlike UNDO_CHANNEL_VALUES, hence the
            // subtraction.
            doc->RestoreStoredTexts(target, locations.data(), texts.data(), count, channel - 1);
        }
        break;
    }
    default: break;  // the line records are the main frame's; they are only removed here
    }
    s.RemoveUndoInfo(k - 1);
}
