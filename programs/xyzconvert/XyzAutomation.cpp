#include "XyzAutomation.h"

#include "XyzConvertDlg.h"
#include "kv/ui/app.h"

// {5F0C2E7A-9B41-4C6D-8E2F-3A7D1B9C4E60}
const CLSID kXyzConvertClassId{0x5F0C2E7A, 0x9B41, 0x4C6D, {0x8E, 0x2F, 0x3A, 0x7D, 0x1B, 0x9C, 0x4E, 0x60}};

COleObjectFactory& XyzConvertFactory()
{
    static COleObjectFactory factory(kXyzConvertClassId, "XyzConvert.Application", FALSE);
    return factory;
}

CXyzConvertDlgAutoProxy::CXyzConvertDlgAutoProxy()
{
    AfxOleLockApp();
    CWinApp* app = AfxGetApp();
    m_pDialog = app ? dynamic_cast<CXyzConvertDlg*>(app->m_pMainWnd) : nullptr;
    if (m_pDialog) m_pDialog->m_pAutoProxy = this;
}

CXyzConvertDlgAutoProxy::~CXyzConvertDlgAutoProxy()
{
    if (m_pDialog) m_pDialog->m_pAutoProxy = nullptr;
    AfxOleUnlockApp();
}
