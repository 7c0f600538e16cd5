#include "KVGridView.h"

#include "kv/grid/KVGridDoc.h"
#include "kv/ui/msgmap.h"
#include "kv/user_messages.h"

static KVClassRegistration kvRegisterGridView("KVGrid.CKVGridView",
                                              [] { return static_cast<CCmdTarget*>(new CKVGridView); });
static KVClassRegistration kvRegisterGridFrame("KVGrid.CMDIChildWnd",
                                               [] { return static_cast<CCmdTarget*>(new CMDIChildWnd); });

BEGIN_MESSAGE_MAP(CKVGridView, CView)
ON_MESSAGE(UM_SESSION_END, &CKVGridView::OnSessionEnd)
END_MESSAGE_MAP()

CKVGridView::CKVGridView() = default;
CKVGridView::~CKVGridView() = default;

CKVGridDoc* CKVGridView::GetGridDocument() const
{
    return dynamic_cast<CKVGridDoc*>(GetDocument());
}

void CKVGridView::OnDraw(CDC* dc)
{
    RECT r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, RGB(255, 255, 255));
}

LRESULT CKVGridView::OnSessionEnd(WPARAM, LPARAM)
{
    if (CKVGridDoc* doc = GetGridDocument()) doc->CloseDocument();
    return 0;
}
