/*
 * Runs the whole program inside InitInstance: OLE is started, the factory is registered, and the
 * main dialog runs modally until it closes.
 */
#include "XyzConvertApp.h"

#include "XyzAutomation.h"
#include "XyzConvertDlg.h"
#include "XyzConvertIds.h"
#include "kv/prompt.h"
#include "kv/ui/help.h"
#include "kv/ui/resource.h"

CXyzConvertApp::CXyzConvertApp() : CWinApp("XyzConvert")
{
}

void XyzConvertHelp()
{
    KVShowHelp("xyzconvert.htm");
}

BOOL CXyzConvertApp::InitInstance()
{
    if (!AfxOleInit()) {
        AfxMessageBox(KVLoadString(IDP_OLE_INIT_FAILED));
        return FALSE;
    }
    AfxEnableControlContainer();
    XyzConvertFactory();
    bool server = false;
    for (const auto& a : Arguments()) {
        // "-Embedding" and "/Embedding" both become "Embedding"; a word without a prefix becomes
        // empty and matches neither switch.
        const std::string s = a.size() > 1 && (a[0] == '-' || a[0] == '/') ? a.substr(1) : std::string{};
        server = server || KVSameTextNoCase(s, "Embedding") || KVSameTextNoCase(s, "Automation");
    }
    if (server)
        COleObjectFactory::RegisterAll();
    else
        COleObjectFactory::UpdateRegistryAll();

    CXyzConvertDlg dialog;
    // Proxies find their dialog through m_pMainWnd, so it is set before serving starts and cleared
    // after serving stops.
    m_pMainWnd = &dialog;
    if (server) XyzConvertServeObjects();
    dialog.DoModal();
    XyzConvertStopServing();
    m_pMainWnd = nullptr;
    COleObjectFactory::RevokeAll();
    // The dialog was the whole run: no message loop follows.
    return FALSE;
}
