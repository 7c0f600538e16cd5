// Accelerator tables, the virtual keys of Qt's key events, and the pre-translation walk of key messages.
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <map>
#include <mutex>

#include "kv/ui/accel.h"
#include "kv/ui/app.h"
#include "ui_private.h"

namespace {
std::mutex g_mutex;
std::map<int, KVAcceleratorTemplate>& tables()
{
    static std::map<int, KVAcceleratorTemplate> t;
    return t;
}

// Shifted punctuation and digits of a US keyboard give the key's own virtual key.
int punctuationKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Period:
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Slash:
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    default: return 0;
    }
}

// The characters of a US keyboard's Shift level among the keys above.
bool usShifted(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Colon:
    case Qt::Key_Plus:
    case Qt::Key_Less:
    case Qt::Key_Underscore:
    case Qt::Key_Greater:
    case Qt::Key_Question:
    case Qt::Key_AsciiTilde:
    case Qt::Key_BraceLeft:
    case Qt::Key_Bar:
    case Qt::Key_BraceRight:
    case Qt::Key_QuoteDbl:
    case Qt::Key_Exclam:
    case Qt::Key_At:
    case Qt::Key_NumberSign:
    case Qt::Key_Dollar:
    case Qt::Key_Percent:
    case Qt::Key_AsciiCircum:
    case Qt::Key_Ampersand:
    case Qt::Key_Asterisk:
    case Qt::Key_ParenLeft:
    case Qt::Key_ParenRight: return true;
    default: return false;
    }
}

int keypadKey(int qtKey)
{
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return VK_NUMPAD0 + (qtKey - Qt::Key_0);
    switch (qtKey) {
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Comma: return VK_SEPARATOR;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Period: return VK_DECIMAL;
    case Qt::Key_Slash: return VK_DIVIDE;
    default: return 0;  // the keypad's other keys (Enter, arrows with Num Lock off) are the main keys'
    }
}

// The window a key is for: the nearest with a window object, within the key's top-level window (a dialog
// of Qt's own, such as the file dialog, keeps its keys).
CWnd* windowFor(QObject* o)
{
    for (auto* w = qobject_cast<QWidget*>(o); w; w = w->parentWidget()) {
        if (CWnd* c = CWnd::FromWidget(w)) return c;
        if (w->isWindow()) return nullptr;
    }
    return nullptr;
}

// A modal window ends the walk: while it runs, the windows under it take no keys.
bool isModalWindow(const CWnd* w)
{
    return w->Widget() && w->Widget()->isWindow() && w->Widget()->isModal();
}

// Hands every key press and release to the pre-translation walk before the widget sees it.
class KeyHook : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        // Qt offers a key the widget did not take to its parents; the walk ran for the first receiver.
        if (event == m_last && isAncestor(watched, m_lastReceiver.data())) {
            m_lastReceiver = watched;
            return false;
        }
        m_last = event;
        m_lastReceiver = watched;
        auto* ke = static_cast<QKeyEvent*>(event);
        const int vk = kvui::VirtualKeyOf(ke->key(), ke->modifiers());
        CWnd* target = windowFor(watched);
        if (!vk || !target) return false;
        const Qt::KeyboardModifiers mods = ke->modifiers();
        // A character a US keyboard types with Shift holds it, whatever the keyboard in use did.
        KVSetKeyState(VK_SHIFT, (mods & Qt::ShiftModifier) || (!(mods & Qt::KeypadModifier) && usShifted(ke->key())));
        KVSetKeyState(VK_CONTROL, mods & Qt::ControlModifier);
        KVSetKeyState(VK_MENU, mods & Qt::AltModifier);
        const bool press = event->type() == QEvent::KeyPress;
        const bool alt = mods & Qt::AltModifier;
        MSG msg;
        msg.hwnd = target->GetSafeHwnd();
        msg.message = press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        msg.wParam = static_cast<WPARAM>(vk);
        msg.lParam = 1 | (alt ? LPARAM(1) << 29 : 0) | (press ? 0 : LPARAM(3) << 30);
        msg.time = static_cast<DWORD>(ke->timestamp());
        return KVPreTranslate(&msg) != FALSE;
    }

private:
    static bool isAncestor(QObject* parent, QObject* child)
    {
        for (QObject* o = child ? child->parent() : nullptr; o; o = o->parent())
            if (o == parent) return true;
        return false;
    }
    // The event object's address is reused by later events; the receiver may be gone by then.
    QEvent* m_last = nullptr;
    QPointer<QObject> m_lastReceiver;
};
}  // namespace

int kvui::VirtualKeyOf(int qtKey, Qt::KeyboardModifiers mods)
{
    if (mods & Qt::KeypadModifier)
        if (const int k = keypadKey(qtKey)) return k;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VK_F1 + (qtKey - Qt::Key_F1);
    if (const int k = punctuationKey(qtKey)) return k;
    switch (qtKey) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    default: return 0;
    }
}

void kvui::InstallKeyHook()
{
    static KeyHook* hook = [] {
        auto* h = new KeyHook;
        qApp->installEventFilter(h);
        return h;
    }();
    (void)hook;
}

void KVRegisterAccelerators(const KVAcceleratorTemplate& table)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    tables()[table.id] = table;
}

HACCEL LoadAccelerators(void*, UINT id)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = tables().find(static_cast<int>(id));
    return it == tables().end() ? nullptr : &it->second;
}

const ACCEL* KVMatchAccelerator(HACCEL table, const MSG* msg)
{
    if (!table || !msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return nullptr;
    BYTE held = 0;
    if (GetKeyState(VK_SHIFT) < 0) held |= FSHIFT;
    if (GetKeyState(VK_CONTROL) < 0) held |= FCONTROL;
    if (GetKeyState(VK_MENU) < 0) held |= FALT;
    for (const ACCEL& a : table->entries)
        if ((a.fVirt & FVIRTKEY) && a.key == msg->wParam && (a.fVirt & (FSHIFT | FCONTROL | FALT)) == held) return &a;
    return nullptr;
}

int TranslateAccelerator(HWND wnd, HACCEL table, MSG* msg)
{
    const ACCEL* a = KVMatchAccelerator(table, msg);
    if (!a) return FALSE;
    if (CWnd* w = CWnd::FromHandle(wnd)) w->SendMessage(WM_COMMAND, MAKEWPARAM(a->cmd, 1), 0);
    return TRUE;
}

std::string KVAcceleratorText(const ACCEL& a)
{
    std::string t;
    if (a.fVirt & FCONTROL) t += "Ctrl+";
    if (a.fVirt & FSHIFT) t += "Shift+";
    if (a.fVirt & FALT) t += "Alt+";
    const int k = a.key;
    if ((k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9')) return t + char(k);
    if (k >= VK_F1 && k <= VK_F1 + 23) return t + "F" + std::to_string(k - VK_F1 + 1);
    if (k >= VK_NUMPAD0 && k <= VK_NUMPAD9) return t + "Num " + char('0' + k - VK_NUMPAD0);
    static const std::map<int, const char*> names = {
        {VK_BACK, "Backspace"}, {VK_TAB, "Tab"},        {VK_RETURN, "Enter"},    {VK_ESCAPE, "Esc"},
        {VK_SPACE, "Space"},    {VK_PRIOR, "PgUp"},     {VK_NEXT, "PgDn"},       {VK_END, "End"},
        {VK_HOME, "Home"},      {VK_LEFT, "Left"},      {VK_UP, "Up"},           {VK_RIGHT, "Right"},
        {VK_DOWN, "Down"},      {VK_INSERT, "Ins"},     {VK_DELETE, "Del"},      {VK_MULTIPLY, "Num *"},
        {VK_ADD, "Num +"},      {VK_SUBTRACT, "Num -"}, {VK_DECIMAL, "Num Del"}, {VK_DIVIDE, "Num /"},
        {VK_OEM_1, ";"},        {VK_OEM_PLUS, "="},     {VK_OEM_COMMA, ","},     {VK_OEM_MINUS, "-"},
        {VK_OEM_PERIOD, "."},   {VK_OEM_2, "/"},        {VK_OEM_3, "`"},         {VK_OEM_4, "["},
        {VK_OEM_5, "\\"},       {VK_OEM_6, "]"},        {VK_OEM_7, "'"}};
    auto it = names.find(k);
    return t + (it == names.end() ? std::to_string(k) : std::string(it->second));
}

BOOL KVPreTranslate(MSG* msg)
{
    if (!msg) return FALSE;
    for (CWnd* w = CWnd::FromHandle(msg->hwnd); w; w = w->GetParent()) {
        auto alive = w->KVAdoptedAlive();
        if (kvui::Guarded([&] { return w->PreTranslateMessage(msg); })) return TRUE;
        if (!*alive) return TRUE;  // the window went while it looked at the key
        // A modal dialog's keys are its own; a modeless one hands them on to the frame it belongs to.
        if (isModalWindow(w)) break;
    }
    return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}
