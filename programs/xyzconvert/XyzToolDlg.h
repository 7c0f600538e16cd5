#pragma once
// What the tool dialogs of the main dialog share: the main dialog they work on, their "Browse and SAVE" and "Exit"
// icon buttons (owner-drawn: the dialog hands their WM_DRAWITEM to the button), and the window's icon.
#include "IconTipButton.h"
#include "kv/ui/dialog.h"

class CXyzConvertDlg;

class CXyzToolDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CIconTipButton m_exitButton, m_saveButton;

protected:
    // idd: the dialog's template; saveId: its "Browse and SAVE" button.
    CXyzToolDlg(UINT idd, CXyzConvertDlg* main, int saveId);

    // Binds the two buttons.
    void DoDataExchange(CDataExchange* dx) override;
    // The pictures registered, the window's icon, and the two buttons with their icons and tips. Called from the
    // tool's OnInitDialog after CDialog::OnInitDialog.
    void SetUpTool(UINT icon);
    void OnDrawItem(int id, DRAWITEMSTRUCT* item);

    CXyzConvertDlg* m_main;

private:
    int m_saveId;
    HICON m_hIcon = nullptr;
};
