#pragma once
// Column Format: display format, decimals and template for the channels of the current channel's type that are
// checked in the list. Modal; it fills the view's apply flags and row channels (file indexes), the command
// applies the choice and records it for undo.
#include <vector>

#include "ChannelCheckList.h"
#include "kv/ui/dialog.h"

class CKVSpreadSheetView;

constexpr UINT IDD_COLUMN_FORMAT = 5136;
constexpr int IDC_CF_TYPE = 7118, IDC_CF_FORMAT = 7119, IDC_CF_DECIMALS_LABEL = 7121, IDC_CF_DECIMALS = 6638,
              IDC_CF_TEMPLATE = 7120, IDC_CF_LIST = 7128;

class KV_EXPORT CColumnFormatDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CColumnFormatDlg(CKVSpreadSheetView* view);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    void SetDataType(int type) { m_dataType = type; }
    void SetDisplayFormat(int format) { m_displayFormat = format; }
    void SetDecimals(int decimals) { m_decimals = decimals == -1 ? 6 : decimals; }
    int GetDisplayFormat() const { return m_displayFormat; }
    int GetTemplate() const { return m_template; }
    int GetDecimals() const { return m_decimals; }
    int m_template = -1;

    void OnListClick(NMHDR* hdr, LRESULT* result);
    void OnTimer(UINT_PTR id);
    void OnFormatChanged();
    void OnTemplateChanged();

    CListCtrl& List() { return m_list; }
    KVChannelCheckList& CheckList() { return m_checks; }

private:
    void fillTemplates();
    void showDecimalsOf(int row);
    CKVSpreadSheetView* m_view;
    int m_currentChannelRow = -1, m_lastRow = -1;
    KVChannelCheckList m_checks;
    int m_decimals = 6;
    int m_dataType = -1, m_displayFormat = -1;
    CListCtrl m_list;
};
