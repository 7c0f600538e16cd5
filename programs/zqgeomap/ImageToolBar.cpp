#include "ImageToolBar.h"

#include "ZQGeoMapIds.h"
#include "kv/ui/app.h"
#include "kv/ui/frame.h"
#include "kv/ui/view.h"

BOOL CImageToolBar::PreTranslateMessage(MSG* msg)
{
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        // A key-down message goes to the window with the focus.
        const CWnd* focus = CWnd::FromHandle(msg->hwnd);
        const int id = focus ? focus->GetDlgCtrlID() : 0;
        if (id == int(ID_WIDTH_VALUE) || id == int(ID_HEIGHT_VALUE)) {
            CWinApp* app = AfxGetApp();
            auto* frame = app ? dynamic_cast<CFrameWnd*>(app->m_pMainWnd) : nullptr;
            if (CView* view = frame ? frame->GetActiveView() : nullptr)
                view->PostMessage(UM_IMAGE_SIZE_EDITED, 0, id == int(ID_WIDTH_VALUE) ? 1 : 2);
        }
    }
    return CToolBar::PreTranslateMessage(msg);
}
