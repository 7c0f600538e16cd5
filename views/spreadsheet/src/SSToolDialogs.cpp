// The spreadsheet's tool dialogs as the view owns them: created hidden with the view, opened by their commands,
// destroyed with the view.
#include "ChannelDeleteDlg.h"
#include "ColumnWidthDlg.h"
#include "OutlierRemovalDlg.h"
#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/user_messages.h"

#include <algorithm>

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

void CKVSpreadSheetView::DestroyToolDialogs()
{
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
    m_channelDeleteDialog->SendMessage(UM_SHOW_CHANNEL_DELETE, 300, 0);
    m_channelDeleteOpened = TRUE;
}

void CKVSpreadSheetView::OnOutlierRemoval()
{
    auto* dialog = dynamic_cast<COutlierRemovalDlg*>(m_outlierDialog);
    CKVSpreadSheetDoc* doc = GetDocument();
    if (!dialog || !doc || dialog->IsWindowVisible()) return;
    dialog->SetSession(doc->GetSession());
    dialog->ClearEdited();
    dialog->Refresh();
    dialog->ShowWindow(SW_SHOW);
}

void CKVSpreadSheetView::RefreshOutlierRemoval()
{
    auto* dialog = dynamic_cast<COutlierRemovalDlg*>(m_outlierDialog);
    if (dialog && dialog->IsWindowVisible()) dialog->Refresh();
}

void CKVSpreadSheetView::OnColumnWidth()
{
    CColumnWidthDlg dialog(this);
    if (dialog.DoModal() == IDOK && m_grid) {
        const std::size_t n = std::min(m_applyFlags.size(), m_rowChannels.size());
        for (std::size_t i = 0; i < n; ++i)
            if (m_applyFlags[i] == 1) m_grid->SetColumnWidth(m_rowChannels[i] + 1, dialog.m_width);
    }
    if (CKVSpreadSheetDoc* doc = GetDocument()) doc->UpdateAllViews(nullptr);
}
