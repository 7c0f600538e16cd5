#pragma once
// Windows: CWnd owns a Qt widget (or none, for a message-only window) and takes numbered messages. Messages
// sent on the window's own thread run at once; sent from another thread they block until the UI thread has
// run them; posted ones are queued. Qt's input and paint events reach the class as the matching WM_
// messages through its message map.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kv/prompt.h"
#include "kv/sys/types.h"
#include "kv/ui/msgmap.h"

class QWidget;
class CDC;
class CFont;
class CMenu;
struct DRAWITEMSTRUCT;
class CBrush;
struct KVIcon;
// Handles of icons and brushes.
using HICON = KVIcon*;
using HBRUSH = CBrush*;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_GROUP = 0x00020000;
// The same bits on a top-level window: the buttons of its title bar.
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_OVERLAPPEDWINDOW = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;

// ShowWindow commands.
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_NORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3,
              SW_MAXIMIZE = 3, SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWNA = 8, SW_RESTORE = 9;

// SetWindowPos flags.
constexpr UINT SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4, SWP_NOREDRAW = 0x8, SWP_NOACTIVATE = 0x10,
               SWP_SHOWWINDOW = 0x40, SWP_HIDEWINDOW = 0x80;

struct WINDOWPLACEMENT {
    UINT length = sizeof(WINDOWPLACEMENT);
    UINT flags = 0;
    UINT showCmd = SW_SHOWNORMAL;
    POINT ptMinPosition, ptMaxPosition;
    RECT rcNormalPosition;
};

class KV_EXPORT CWnd : public CCmdTarget, public KVMessageTarget {
    DECLARE_MESSAGE_MAP()
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // ---- messages
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool Post(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PostText(UINT message, WPARAM wParam, const std::string& text) override;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return Send(message, wParam, lParam); }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return Post(message, wParam, lParam); }
    // Runs the message through the message maps (own class first), then DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Inside a handler: the layer's own handling of the current message (Qt's, for input events).
    LRESULT Default();
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Sees key messages before this window (or its child) does; TRUE keeps them from it.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Sends the message to every child window (and their children, when deep).
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE);

    // ---- handles
    HWND m_hWnd = nullptr;  // this window while it exists, else null
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    static CWnd* FromHandle(HWND hwnd);
    // The window object of a widget (created on demand for a control made from a resource table).
    static CWnd* FromWidget(QWidget* widget);
    QWidget* Widget() const;

    // ---- creation
    // A plain child or top-level window drawn by its class (WM_PAINT).
    virtual BOOL Create(const char* className, const std::string& windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id);
    // A window without a widget that only takes messages.
    BOOL CreateMessageOnly();
    virtual BOOL DestroyWindow();
    // Called after the window went; classes that delete themselves do it here.
    virtual void PostNcDestroy();
    // Adopts an existing widget (a control of a dialog); the widget stays owned by its parent.
    BOOL Attach(QWidget* widget);
    QWidget* Detach();
    BOOL SubclassDlgItem(UINT id, CWnd* parent);

    // ---- state and placement
    BOOL ShowWindow(int cmdShow);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsWindow() const { return m_hWnd != nullptr; }
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    virtual void SetWindowText(const std::string& text);
    void GetWindowText(std::string& text) const { text = GetWindowText(); }
    virtual std::string GetWindowText() const;
    int GetWindowTextLength() const { return static_cast<int>(GetWindowText().size()); }
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    // In screen coordinates (the parent's client coordinates for a child without a screen).
    void GetWindowRect(RECT* rect) const;
    void GetClientRect(RECT* rect) const;
    void ClientToScreen(POINT* point) const;
    void ClientToScreen(RECT* rect) const;
    void ScreenToClient(POINT* point) const;
    void ScreenToClient(RECT* rect) const;
    BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* placement);
    void CenterWindow(CWnd* alternateOwner = nullptr);
    void BringWindowToTop();
    BOOL SetForegroundWindow();
    DWORD GetStyle() const { return m_style; }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);

    // ---- family
    CWnd* GetParent() const { return m_parent; }
    CWnd* SetParent(CWnd* parent);
    CWnd* GetOwner() const { return m_owner ? m_owner : m_parent; }
    void SetOwner(CWnd* owner) { m_owner = owner; }
    CWnd* GetTopLevelParent() const;
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const { return m_id; }
    int SetDlgCtrlID(int id);
    std::vector<CWnd*> Children() const;

    // ---- control helpers of a parent
    void SetDlgItemText(int id, const std::string& text);
    int GetDlgItemText(int id, std::string& text) const;
    std::string GetDlgItemText(int id) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int first, int last, int check);
    int GetCheckedRadioButton(int first, int last) const;

    // ---- focus, capture, drawing, timers
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static CWnd* GetCapture();
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void UpdateWindow();
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* unused = nullptr);
    BOOL KillTimer(UINT_PTR id);
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const { return m_font; }
    CDC* GetDC();
    int ReleaseDC(CDC* dc);
    CMenu* GetMenu() const { return m_menu; }
    BOOL SetMenu(CMenu* menu);
    int MessageBox(const std::string& text, const std::string& caption = {}, UINT type = 0);
    // Scroll bars of a window drawn by its class (made with WS_HSCROLL or WS_VSCROLL, or of a CScrollBar with
    // SB_CTL). The bars do not move by themselves: a user's arrow, page or thumb sends WM_HSCROLL/WM_VSCROLL
    // and the handler sets the position.
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
    int GetScrollPos(int bar) const;
    void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE);
    void GetScrollRange(int bar, int* minPos, int* maxPos) const;
    BOOL SetScrollInfo(int bar, const SCROLLINFO* info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(int bar, SCROLLINFO* info, UINT mask = SIF_ALL) const;
    // The largest position: the range's end less the page, plus one (the end itself without a page).
    int GetScrollLimit(int bar) const;
    void ShowScrollBar(int bar, BOOL show = TRUE);

    // ---- the framework's handlers; each does what the layer does without one
    int OnCreate(void*) { return static_cast<int>(Default()); }
    void OnDestroy() { Default(); }
    void OnClose() { Default(); }
    void OnPaint() { Default(); }
    BOOL OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
    void OnSize(UINT, int, int) { Default(); }
    void OnTimer(UINT_PTR) { Default(); }
    void OnSetFocus(CWnd*) { Default(); }
    void OnKillFocus(CWnd*) { Default(); }
    void OnShowWindow(BOOL, UINT) { Default(); }
    void OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
    void OnKeyDown(UINT, UINT, UINT) { Default(); }
    void OnKeyUp(UINT, UINT, UINT) { Default(); }
    void OnChar(UINT, UINT, UINT) { Default(); }
    void OnMouseMove(UINT, CPoint) { Default(); }
    void OnLButtonDown(UINT, CPoint) { Default(); }
    void OnLButtonUp(UINT, CPoint) { Default(); }
    void OnLButtonDblClk(UINT, CPoint) { Default(); }
    void OnRButtonDown(UINT, CPoint) { Default(); }
    void OnRButtonUp(UINT, CPoint) { Default(); }
    BOOL OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
    void OnContextMenu(CWnd*, CPoint) { Default(); }
    void OnHScroll(UINT, UINT, CWnd*) { Default(); }
    void OnVScroll(UINT, UINT, CWnd*) { Default(); }
    BOOL OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
    void OnSysCommand(UINT, LPARAM) { Default(); }
    void OnDrawItem(int, DRAWITEMSTRUCT*) { Default(); }
    void OnActivate(UINT, CWnd*, BOOL) { Default(); }
    // WM_CTLCOLOR: a control (or the dialog itself) is about to paint; the handler may set the DC's text
    // and background colours and return the brush of the background (null keeps the standard one).
    HBRUSH OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
    // WM_NCHITTEST: what the screen point is over (HTCLIENT; HTBOTTOMRIGHT and the other edges size it).
    LRESULT OnNcHitTest(CPoint) { return Default(); }

    // ---- caption icon, system menu, activation
    // Sets the big (caption) or small icon and returns the previous one; a modeless dialog shows its small
    // icon on the caption-icon button (its pin) at the top-right corner of its client area.
    HICON SetIcon(HICON icon, BOOL bigIcon);
    HICON GetIcon(BOOL bigIcon) const;
    // The window's system menu: items added to it head the context menu of a dialog's background and
    // send WM_SYSCOMMAND with their ids. revert drops the added items.
    CMenu* GetSystemMenu(BOOL revert);
    static CWnd* GetActiveWindow();
    static CWnd* GetForegroundWindow();
    CWnd* SetActiveWindow();

    // ---- layer internals shared by the window classes
    // Makes widget this window's own (it is deleted with the window unless attached).
    void KVAdopt(QWidget* widget, CWnd* parent, UINT id, DWORD style, bool owned);
    // Whether the last message went to a handler that did not ask for Default().
    bool KVLastHandled() const { return m_lastHandled; }
    // A token that turns false when this object goes (handlers may delete their window).
    std::shared_ptr<bool> KVAdoptedAlive() const;
    // Sends a control notification to the parent: WM_COMMAND with this id and code.
    void KVNotifyParent(int code);
    // Sends WM_NOTIFY to the parent with hdr filled in from this control; returns the handler's result.
    LRESULT KVNotifyParent(NMHDR& hdr, int code);

protected:
    // The widget Create makes for a window drawn by its class.
    virtual QWidget* KVMakeWidget(QWidget* parent);
    // Called when a widget became this window's, before WM_CREATE.
    virtual void KVWidgetReady() { }
    DWORD m_style = 0;
    int m_id = 0;
    CWnd* m_parent = nullptr;
    CWnd* m_owner = nullptr;
    CFont* m_font = nullptr;
    CMenu* m_menu = nullptr;

private:
    friend struct KVWndPrivate;
    std::unique_ptr<struct KVWndPrivate> d;
    bool m_lastHandled = false;
};

// The window class name of a window ("Button", "Edit", "Static", "ListBox", "ComboBox", "SysListView32",
// "RichEdit20A", "SysMonthCal32", "#32770" for a dialog …), copied into name (at most size - 1
// characters); returns its length, 0 for no window.
KV_EXPORT int GetClassName(HWND wnd, char* name, int size);

// The main window of the program.
KV_EXPORT CWnd* AfxGetMainWnd();
KV_EXPORT BOOL ReleaseCapture();
