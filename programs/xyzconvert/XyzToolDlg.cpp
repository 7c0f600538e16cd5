#include "XyzToolDlg.h"

#include "ToolSetup.h"
#include "XyzConvertDlg.h"
#include "XyzConvertIds.h"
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
    DDX_Control(dx, m_saveId, m_saveButton);
}

void CXyzToolDlg::SetUpTool(UINT icon)
{
    XyzRegisterPictures();
    m_hIcon = LoadIcon(nullptr, icon);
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
