#pragma once
// The splash window shown for a moment over the main frame as it is created, and the About box.
#include "kv/ui/dialog.h"
#include "kv/ui/gdi.h"
#include "kv/ui/wnd.h"

class CSplashWindow : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    ~CSplashWindow() override;
    // Whether the next ShowSplashScreen shows one (cleared for automation).
    static void EnableSplashScreen(BOOL enable);
    // Shows the splash over frame when enabled and none is up; it goes by itself after 750 ms.
    static void ShowSplashScreen(CWnd* frame);
    // The splash window that is up, or null.
    static CSplashWindow* Current() { return s_current; }

    void OnPaint();
    void OnTimer(UINT_PTR id);
    void PostNcDestroy() override;

    CBitmap m_picture;  // 524 x 318
    CBitmap m_versionLabel;  // 110 x 20, drawn with AND
    int m_labelX = 395, m_labelY = 93;

private:
    CSplashWindow() = default;
    BOOL create(CWnd* frame);
    static BOOL s_enabled;
    static CSplashWindow* s_current;
};

class CAboutDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 100 };
    CAboutDlg();
    BOOL OnInitDialog() override;
    void OnPaint();
    CBitmap m_logo;
};
