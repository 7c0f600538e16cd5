#pragma once
// The grid view's floating dialogs: made over the owner's top-level window, they ask the owner to close them with
// UM_MODELESS_CLOSE (wParam 1 for OK, 2 for Cancel or the close box).
#include "GridIds.h"
#include "kv/uikit/FloatingDialog.h"

class CModelessDlg : public CFloatingDialog {
public:
    CModelessDlg(UINT idd, UINT pinnedIcon, UINT unpinnedIcon, CWnd* owner)
        : CFloatingDialog(idd, pinnedIcon, unpinnedIcon, owner, UM_MODELESS_CLOSE, true)
    {
    }
    // Destroys the window when it exists.
    void Close() { Destroy(); }
};
