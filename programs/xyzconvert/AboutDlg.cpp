/*
 * Lays out a small fixed box with an icon, a version line and an OK button, and puts the program's
 * picture into it as the dialog opens.
 */
#include "AboutDlg.h"

#include "XyzConvertIds.h"
#include "kv/ui/app.h"
#include "kv/ui/resource.h"

namespace {
const KVDialogResource
    aboutDialog(KVDialogTemplate{int(IDD_XYZ_ABOUTBOX),
                                 "About XyzConvert",
                                 170,
                                 48,
                                 "MS Sans Serif",
                                 8,
                                 DS_MODALFRAME | DS_CENTER | WS_SYSMENU,
                                 {
                                     {IDC_ABOUT_ICON, KVCtl::Static, "", 7, 7, 21, 20, SS_ICON},
                                     {-1, KVCtl::Static, "XyzConvert Version 1.0", 36, 12, 120, 8, SS_LEFT},
                                     {IDOK, KVCtl::PushButton, "OK", 113, 27, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
                                 }});
}  // namespace

void CAboutDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_ABOUT_ICON, m_picture);
}

BOOL CAboutDlg::OnInitDialog()
{
    // The base call comes first because, as in MFC, it runs the data exchange that attaches
    // m_picture, and SetIcon needs an attached control.
    CDialog::OnInitDialog();
    XyzRegisterPictures();
    m_picture.SetIcon(LoadIcon(nullptr, IDR_XYZ_MAINFRAME));
    return TRUE;
}
