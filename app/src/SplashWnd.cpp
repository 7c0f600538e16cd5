/*
 * Shows a timed splash window and an About box, both painting their bitmaps through a memory DC.
 * ShowSplashScreen allocates the splash, loads its two pictures and creates the window. The first
 * timer tick destroys that window, and PostNcDestroy then frees the object. EnableSplashScreen has
 * to run first, since the static flag starts as FALSE. A second static pointer holds the splash
 * that is up and keeps a second one from opening.
 */
#include "SplashWnd.h"

#include <QWidget>

#include "app_resources.h"
#include "kv/app/KavrelApp.h"
#include "kv/ui/dc.h"

BOOL CSplashWindow::s_enabled = FALSE;
CSplashWindow* CSplashWindow::s_current = nullptr;

BEGIN_MESSAGE_MAP(CSplashWindow, CWnd)
ON_WM_PAINT()
ON_WM_TIMER()
END_MESSAGE_MAP()

CSplashWindow::~CSplashWindow()
{
    if (s_current == this) s_current = nullptr;
}

void CSplashWindow::EnableSplashScreen(BOOL enable)
{
    s_enabled = enable;
}

void CSplashWindow::ShowSplashScreen(CWnd* frame)
{
    if (!s_enabled || s_current) return;
    auto* splash = new CSplashWindow;
    s_current = splash;
    KVRegisterAppPictures();
    if (!splash->m_picture.LoadBitmap(kSplashBitmap) || !splash->m_versionLabel.LoadBitmap(kVersionLabelBitmap) ||
        !splash->create(frame)) {
        // The destructor also clears s_current, so a later call can try again.
        delete splash;
        return;
    }
}

BOOL CSplashWindow::create(CWnd* frame)
{
    // The window takes the picture's size, so m_picture has to be loaded before this.
    const CSize size = m_picture.GetSize();
    if (!Create(nullptr, {}, WS_POPUP, CRect(0, 0, size.cx, size.cy), nullptr, 0)) return FALSE;
    SetOwner(frame);
    if (QWidget* w = Widget()) w->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    CenterWindow(frame);
    SetTimer(1, 750);
    ShowWindow(SW_SHOW);
    UpdateWindow();
    return TRUE;
}

void CSplashWindow::OnPaint()
{
    CPaintDC dc(this);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old = memory.SelectObject(&m_picture);
    const CSize picture = m_picture.GetSize();
    dc.BitBlt(0, 0, picture.cx, picture.cy, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(&m_versionLabel);
    const CSize label = m_versionLabel.GetSize();
    // SRCAND keeps the picture where the label is white and stays black where the label is black.
    dc.BitBlt(m_labelX, m_labelY, label.cx, label.cy, &memory, 0, 0, SRCAND);
    // Puts the first bitmap back so that m_versionLabel is no longer selected when the DC goes.
    memory.SelectObject(old);
}

void CSplashWindow::OnTimer(UINT_PTR)
{
    // This ends in PostNcDestroy, which deletes the object, so no member may be touched
    // afterwards.
    DestroyWindow();
    if (CWnd* main = AfxGetMainWnd()) main->UpdateWindow();
}

void CSplashWindow::PostNcDestroy()
{
    delete this;
}

// ------------------------------------------------------------------------------------------------ About

namespace {
const KVDialogResource
    aboutBox(KVDialogTemplate{CAboutDlg::IDD,
                              "About Kavrel",
                              358,
                              170,
                              "MS Sans Serif",
                              8,
                              DS_MODALFRAME,
                              {
                                  {1008, KVCtl::Static, "", 275, 25, 67, 18, SS_LEFT},
                                  {-1, KVCtl::Static, "", 6, 6, 263, 116, SS_ETCHEDFRAME},
                                  {IDOK, KVCtl::PushButton, "OK", 292, 148, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
                              }});
}  // namespace

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg() : CDialog(IDD)
{
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const CKavrelApp* app = KavrelApp();
    // The fixed version text stands in only when there is no application object.
    SetDlgItemText(1008, "Kavrel " + (app ? app->GetVersionText() : std::string("2.2.0.0")));
    KVRegisterAppPictures();
    return m_logo.LoadBitmap(kAboutLogoBitmap) ? TRUE : FALSE;
}

void CAboutDlg::OnPaint()
{
    CPaintDC dc(this);
    if (!m_logo.KVImage()) return;
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old = memory.SelectObject(&m_logo);
    const CSize size = m_logo.GetSize();
    dc.BitBlt(10, 10, size.cx, size.cy, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
}
