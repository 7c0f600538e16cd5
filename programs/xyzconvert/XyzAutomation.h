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

// Once the factory holds its bus name, a client reaches the object path "/Application" (interface
// "org.kavrel.Automation"): "CreateObject" gives the caller an automation object, held until the caller calls
// "Release" or leaves the bus. When the last object goes while the dialog is hidden, the dialog ends and the
// program with it. Nothing is served without a session bus.
void XyzConvertServeObjects();
// Releases every object a client still holds and stops serving; called before the dialog goes.
void XyzConvertStopServing();
// How many automation objects clients hold now.
int XyzConvertObjectsHeld();
