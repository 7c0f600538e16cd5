// The spreadsheet's tool dialogs as the view owns them: created hidden with the view, opened by their commands,
// destroyed with the view.
#include "ChannelDeleteDlg.h"
#include "ColumnFormatDlg.h"
#include "ColumnWidthDlg.h"
#include "FormulaCalculatorDlg.h"
#include "OutlierRemovalDlg.h"
#include "StatisticsDlg.h"
#include "kv/core/FileSession.h"
#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/user_messages.h"

#include <algorithm>

// A member is set only once its dialog's window exists; a dialog whose Create fails is deleted and
// the member stays null, which the commands below test. Calling this again makes just the dialogs
// still missing.
void CKVSpreadSheetView::CreateToolDialogs()
{
    if (!m_channelDeleteDialog && m_document) {
        auto* dialog = new CChannelDeleteDlg(this, m_document);
        if (dialog->Create(IDD_CHANNEL_DELETE, this)) {
            dialog->ShowWindow(SW_HIDE);
            m_channelDeleteDialog = dialog;
        } else {
            delete dialog;
        }
    }
    if (!m_formulaCalculator) {
        // A window of its own, without a parent.
        auto* dialog = new CFormulaCalculatorDlg(this);
        if (dialog->Create(IDD_FORMULA_CALCULATOR, nullptr)) {
            dialog->ShowWindow(SW_HIDE);
            m_formulaCalculator = dialog;
        } else {
            delete dialog;
        }
    }
    if (!m_outlierDialog) {
        auto* dialog = new COutlierRemovalDlg(this);
        if (dialog->Create(IDD_OUTLIER_REMOVAL, this)) {
            dialog->ShowWindow(SW_HIDE);
            m_outlierDialog = dialog;
        } else {
            delete dialog;
        }
    }
}

// m_statisticsDialog points at the same object as m_statisticsObject, so it is cleared and not
// deleted. The other windows are destroyed before their objects, while the dialog's own class can
// still handle the closing messages. The nulls let a second call find nothing to do.
void CKVSpreadSheetView::DestroyToolDialogs()
{
    m_statisticsDialog = nullptr;
    delete m_statisticsObject;
    m_statisticsObject = nullptr;
    if (m_formulaCalculator) {
        m_formulaCalculator->DestroyWindow();
        delete m_formulaCalculator;
        m_formulaCalculator = nullptr;
    }
    if (m_outlierDialog) {
        m_outlierDialog->DestroyWindow();
        delete m_outlierDialog;
        m_outlierDialog = nullptr;
    }
    if (m_channelDeleteDialog) {
        m_channelDeleteDialog->DestroyWindow();
        delete m_channelDeleteDialog;
        m_channelDeleteDialog = nullptr;
    }
}

void CKVSpreadSheetView::OnDeleteChannels()
{
    if (m_channelDeleteOpened || !m_channelDeleteDialog) return;
    // SendMessage returns after the dialog has handled the message; the flag is then set, and
    // while it is TRUE the command does nothing.
    m_channelDeleteDialog->SendMessage(UM_SHOW_CHANNEL_DELETE, 300, 0);
    m_channelDeleteOpened = TRUE;
}

void CKVSpreadSheetView::OnTransform()
{
    auto* dialog = dynamic_cast<CFormulaCalculatorDlg*>(m_formulaCalculator);
    CKVSpreadSheetDoc* doc = WritableDocument();
    if (!dialog || !doc) return;
    dialog->FillResultColumns();
    // The document counts locations from 0 and the dialog's rows from 1: locations 4 to 9 are
    // offered as rows 5 to 10.
    dialog->SetFirstRow(static_cast<int>(doc->GetPreviousLocation()) + 1);
    dialog->SetLastRow(static_cast<int>(doc->GetCurrentLocation()) + 1);
    dialog->SelectResultColumn(doc->GetCurrentColumnIndex() + 1);
    dialog->SetRowCount(static_cast<int>(doc->GetRowCount()) - 1);
    if (CFrameWnd* frame = GetParentFrame()) {
        CRect place, own;
        frame->GetWindowRect(&place);
        dialog->GetWindowRect(&own);
        dialog->MoveWindow(place.left, place.top, own.Width(), own.Height());
    }
    ShowFormulaCalculator(1);
    m_formulaCalculatorOpened = TRUE;
}

void CKVSpreadSheetView::OnOutlierRemoval()
{
    auto* dialog = dynamic_cast<COutlierRemovalDlg*>(m_outlierDialog);
    CKVSpreadSheetDoc* doc = GetDocument();
    // A dialog already on screen is left as it is; handing over the session, ClearEdited and
    // Refresh belong to a fresh opening.
    if (!dialog || !doc || dialog->IsWindowVisible()) return;
    dialog->SetSession(doc->GetSession());
    dialog->ClearEdited();
    dialog->Refresh();
    dialog->ShowWindow(SW_SHOW);
}

void CKVSpreadSheetView::RefreshOutlierRemoval()
{
    auto* dialog = dynamic_cast<COutlierRemovalDlg*>(m_outlierDialog);
    // A hidden dialog needs no refresh, as OnOutlierRemoval refreshes it before showing it.
    if (dialog && dialog->IsWindowVisible()) dialog->Refresh();
}

void CKVSpreadSheetView::OnColumnWidth()
{
    CColumnWidthDlg dialog(this);
    if (dialog.DoModal() == IDOK && m_grid) {
        // Entry i of both lists stands for the same row of choices; the shorter list sets the
        // count so neither is read past its end. Grid column 0 is the Index, so channel 4 is
        // column 5.
        const std::size_t n = std::min(m_applyFlags.size(), m_rowChannels.size());
        for (std::size_t i = 0; i < n; ++i)
            if (m_applyFlags[i] == 1) m_grid->SetColumnWidth(m_rowChannels[i] + 1, dialog.m_width);
    }
    if (CKVSpreadSheetDoc* doc = GetDocument()) doc->UpdateAllViews(nullptr);
}

void CKVSpreadSheetView::OnColumnFormat()
{
    // Formats change the session's header only, so a read-only file takes them too (Save As writes them).
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!doc) return;
    const int column = doc->GetCurrentColumnIndex() + 1;
    const DataType type = doc->GetColumnDataType(column);
    const bool real = type == DT_FLOAT || type == DT_DOUBLE;
    CColumnFormatDlg dialog(this);
    dialog.SetDataType(type);
    KVUndoInfo record;
    if (real) {
        DisplayFormat format = DF_FIXED;
        int decimals = 0;
        doc->GetCurrentColumnFormat(format, decimals);
        dialog.SetDisplayFormat(format);
        dialog.SetDecimals(decimals);
        dialog.m_template = doc->GetColumnTemplate(column);
        // The old format goes into the undo record here, before SetChannelFormat replaces it
        // further down.
        record.undoType = UNDO_DISPLAY_FORMAT;
        record.displayFormat = format;
        record.decimal = decimals;
        record.templateFormat = dialog.m_template;
    } else if (type == DT_TEXT) {
        // For a text column the decimals field carries the column width. It is for display, as
        // nothing is applied to a column that is not float or double.
        dialog.SetDecimals(doc->GetColumnWidth(column));
    }
    if (dialog.DoModal() != IDOK || !real) return;
    const std::size_t n = std::min(m_applyFlags.size(), m_rowChannels.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (m_applyFlags[i] != 1) continue;
        doc->SetChannelFormat(static_cast<DisplayFormat>(dialog.GetDisplayFormat()), dialog.GetDecimals(),
                              m_rowChannels[i]);
        doc->SetChannelTemplateFormat(m_rowChannels[i], dialog.GetTemplate());
        record.chanRowIndex.push_back(m_rowChannels[i]);
    }
    CFileSession* session = doc->GetSession();
    // No channel flagged means no record, so undo gets no empty step. The index is raised first
    // and the record stored after it, the same order as in RecordStoredTexts.
    if (!record.chanRowIndex.empty() && session) {
        record.totalChanRow = static_cast<long>(record.chanRowIndex.size());
        session->SetUndoInfoIndex(session->GetUndoInfoIndex() + 1);
        session->SetUndoInfoData(std::move(record));
    }
    Invalidate(FALSE);
    SyncToolbar();
    if (session) session->RefreshViews();
    doc->UpdateAllViews(nullptr);
}

void CKVSpreadSheetView::OnStatistics()
{
    // The object is made at the first use and kept, so the pinned state can be read from a window
    // still open and passed on to Show. m_statisticsDialog is set only after Show succeeds, and
    // RefreshStatistics does nothing while it is null.
    if (!m_statisticsObject) m_statisticsObject = new CStatisticsDlg(this);
    auto* dialog = static_cast<CStatisticsDlg*>(m_statisticsObject);
    const BOOL pinned = dialog->GetSafeHwnd() && dialog->IsPinned();
    if (!dialog->Show(pinned)) return;
    m_statisticsDialog = dialog;
    RefreshStatistics();
}

void CKVSpreadSheetView::RefreshStatistics()
{
    auto* dialog = static_cast<CStatisticsDlg*>(m_statisticsDialog);
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!dialog || !dialog->GetSafeHwnd() || !doc || !m_grid) return;
    std::vector<long> rows;
    const CCellRange range = m_grid->GetSelectedRange();
    if (range.IsValid()) {
        // Grid rows start at 1 and locations at 0, so selected rows 3 to 5 become locations 2 to
        // 4. Only the leftmost column of the range is tested for the selection.
        for (int row = range.GetMinRow(); row <= range.GetMaxRow(); ++row)
            if (row >= 1 && m_grid->IsCellSelected(row, range.GetMinCol())) rows.push_back(row - 1);
    }
    // With nothing selected the current location stands in, so the statistics get at least one
    // row.
    if (rows.empty()) rows.push_back(doc->GetCurrentLocation());
    KVStatistics selected, total;
    doc->GetSelectionStatistics(rows.data(), static_cast<long>(rows.size()), selected);
    doc->GetTotalStatistics(total);
    const int column = doc->GetCurrentColumnIndex() + 1;
    const DataType type = doc->GetColumnDataType(column);
    dialog->m_title = m_currentColumn >= 1 ? doc->GetColumnTitle(column) : std::string();
    auto fill = [&](const KVStatistics& s, std::string& points, std::string& dummies, std::string& minimum,
                    std::string& maximum, std::string& mean, std::string& deviation) {
        // The count includes the missing values: 100 with 3 missing shows 97 points and 3 dummies.
        points = std::to_string(s.count - s.missing);
        dummies = std::to_string(s.missing);
        minimum = CStatisticsDlg::Format(s.minimum, type);
        maximum = CStatisticsDlg::Format(s.maximum, type);
        mean = CStatisticsDlg::Format(s.mean, type);
        deviation = CStatisticsDlg::Format(s.standardDeviation, type);
    };
    fill(selected, dialog->m_selPoints, dialog->m_selDummies, dialog->m_selMinimum, dialog->m_selMaximum,
         dialog->m_selMean, dialog->m_selDeviation);
    fill(total, dialog->m_totalPoints, dialog->m_totalDummies, dialog->m_totalMinimum, dialog->m_totalMaximum,
         dialog->m_totalMean, dialog->m_totalDeviation);
    // Copies the members into the controls, so it has to come after both fills.
    dialog->UpdateData(FALSE);
}

LRESULT CKVSpreadSheetView::OnDialogClosed(WPARAM, LPARAM)
{
    // The object itself is kept for the next OnStatistics; clearing m_statisticsDialog stops
    // RefreshStatistics from filling it meanwhile.
    if (auto* dialog = static_cast<CStatisticsDlg*>(m_statisticsObject)) dialog->Destroy();
    m_statisticsDialog = nullptr;
    return 0;
}
