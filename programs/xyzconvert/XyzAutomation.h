#pragma once
// XyzConvert as an automation server: the factory "XyzConvert.Application" claims its name on the session bus
// when the program is started with -Embedding or -Automation. Its object has no methods and no properties;
// while a client holds one, closing the main dialog only hides it.
#include "kv/ui/automation.h"
#include "kv/ui/msgmap.h"

class CXyzConvertDlg;

class CXyzConvertDlgAutoProxy : public CCmdTarget {
public:
    // Takes the application's main window as its dialog, and is that dialog's proxy; the application stays
    // alive while it lives.
    CXyzConvertDlgAutoProxy();
    ~CXyzConvertDlgAutoProxy() override;
    CXyzConvertDlgAutoProxy(const CXyzConvertDlgAutoProxy&) = delete;
    CXyzConvertDlgAutoProxy& operator=(const CXyzConvertDlgAutoProxy&) = delete;
    CXyzConvertDlg* m_pDialog = nullptr;
};

// The program's fixed class id, the same from build to build.
extern const CLSID kXyzConvertClassId;
// The factory of the proxy objects (single use: each client gets a program instance of its own).
COleObjectFactory& XyzConvertFactory();
