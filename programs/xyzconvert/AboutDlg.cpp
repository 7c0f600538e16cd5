#include "AboutDlg.h"

#include "XyzConvertIds.h"
#include "kv/ui/app.h"

void CAboutDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_ABOUT_ICON, m_picture);
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    XyzRegisterPictures();
    m_picture.SetIcon(LoadIcon(nullptr, IDR_XYZ_MAINFRAME));
    return TRUE;
}
