#pragma once
// "Progress": the modeless dialog of a filter run, with its steps, the percentage and, for runs in the frequency
// domain, "Cancel". While it is shown its owner (the filter dialog) is disabled.
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

class CFilterProgressDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CFilterProgressDlg();
    ~CFilterProgressDlg() override;

    // Shows the dialog over owner, which is disabled while it is shown; false when it could not be made.
    BOOL Open(CWnd* owner);
    // Enables the owner again and destroys the window.
    void Close();
    BOOL IsOpen() const { return m_hWnd != nullptr; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnCancel() override;
    void OnOK() override { }
    LRESULT OnProgressText(WPARAM, LPARAM text);

    CListBox m_list;
    CProgressCtrl m_bar;
    CWnd* m_owner = nullptr;
    BOOL m_disabledOwner = FALSE;
};
