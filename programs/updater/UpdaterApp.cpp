#include "UpdaterApp.h"

#include "UpdaterDlg.h"

CUpdaterApp::CUpdaterApp() : CWinApp("Updater")
{
}

BOOL CUpdaterApp::InitInstance()
{
    CUpdaterOptions options;
    options.arguments = Arguments();
    CUpdaterDlg dialog(std::move(options));
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // The dialog was the whole run: no message loop follows.
    return FALSE;
}
