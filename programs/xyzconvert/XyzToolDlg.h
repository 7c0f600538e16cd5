#pragma once
// What the tool dialogs of the main dialog share: the main dialog they work on, their "Browse and SAVE" and "Exit"
// icon buttons (owner-drawn: the dialog hands their WM_DRAWITEM to the button), and the window's icon.
#include <functional>
#include <string>

#include "IconTipButton.h"
#include "XyzOutput.h"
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

    // What "Browse and SAVE" writes with: the output and the input opened, pass run under the "Save File"
    // progress (it gets the output and the bar's setter), then afterPass, then "Done!" with the dialog ended when
    // the output was written, or why it was not. True when it was written.
    using Pass = std::function<xyz::PassOutcome(xyz::XyzOutput& output, const std::function<void(int)>& progress)>;
    bool WriteOutput(const std::string& outputName, const Pass& pass, const std::function<void()>& afterPass);

    CXyzConvertDlg* m_main;

private:
    int m_saveId;
    HICON m_hIcon = nullptr;
};
