/*
 * Carries what the tool dialogs share: binding and dressing the save and exit buttons, handing
 * them their drawing messages, and running a save. A save opens the files, shows progress while
 * the tool's pass writes, and ends the dialog only once the output is in place.
 */
#include "XyzToolDlg.h"

#include "LoadingDlg.h"
#include "ToolSetup.h"
#include "XyzConvertDlg.h"
#include "XyzConvertIds.h"
#include "kv/prompt.h"
#include "kv/ui/app.h"
#include "kv/ui/messages.h"

BEGIN_MESSAGE_MAP(CXyzToolDlg, CDialog)
ON_WM_DRAWITEM()
END_MESSAGE_MAP()

CXyzToolDlg::CXyzToolDlg(UINT idd, CXyzConvertDlg* main, int saveId)
    : CDialog(idd, main), m_main(main), m_saveId(saveId)
{
}

void CXyzToolDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDCANCEL, m_exitButton);
    // The save button's id differs between the templates, so it comes from the constructor.
    DDX_Control(dx, m_saveId, m_saveButton);
}

void CXyzToolDlg::SetUpTool(UINT icon)
{
    XyzRegisterPictures();
    m_hIcon = LoadIcon(nullptr, icon);
    // TRUE sets the large icon, FALSE the small one.
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetUpToolButton(m_saveButton, IDI_SAVE, "Save the result");
    SetUpToolButton(m_exitButton, IDI_EXIT, "Exit");
}

void CXyzToolDlg::OnDrawItem(int id, DRAWITEMSTRUCT* item)
{
    (void)id;
    if (!CIconTipButton::ReflectDrawItem(this, item)) Default();
}

bool CXyzToolDlg::WriteOutput(const std::string& outputName, const Pass& pass, const std::function<void()>& afterPass)
{
    xyz::XyzOutput output;
    if (!OpenOutputAndInput(*m_main, outputName, output)) return false;
    CLoadingDlg progress(this);
    progress.Create(this);
    progress.SetTitle("Save File");
    progress.SetRange(0, 100);
    progress.SetPos(short(0));
    const xyz::PassOutcome result = pass(output, [&](int value) { progress.SetPos(short(value)); });
    progress.DestroyWindow();
    // Runs after a failed pass as well, and before any message is shown.
    afterPass();
    if (!result.written) {
        // The dialog stays open after a failure.
        ReportWriteFailure(*m_main, result.readFailed, output);
        return false;
    }
    AfxMessageBox("Done!");
    EndDialog(IDOK);
    return true;
}
