#pragma once
// A modeless window of the spreadsheet that floats over its owner and tells it when it is done (UM_DIALOG_CLOSED,
// 1 for OK and 2 for Cancel) instead of ending itself. The icon at the top of the window pins it: an unpinned one
// asks to be closed as soon as another window becomes active. Where the library's icon files are not there, the
// pin shows drawn stand-ins.
#include "kv/ui/dialog.h"
#include "kv/uikit/FloatingDialog.h"

class KV_EXPORT CToolDialog : public CFloatingDialog {
public:
    CToolDialog(UINT templateId, UINT pinnedIconId, UINT unpinnedIconId, CWnd* owner);
    ~CToolDialog() override;

private:
    bool m_ownIcons[2] = {false, false};
};
