/*
 * Turns window messages, commands and update-UI queries into calls of member functions. The row
 * macros wrap a handler in a lambda that takes a CCmdTarget, casts it to the class being mapped
 * and unpacks wParam and lParam into the handler's own arguments. The rows lie in a table inside
 * the class's GetThisMessageMap, built at the first call and linked to the base class by a
 * function pointer, while GetMessageMap gives the table of the object's actual class. Apart from
 * the tables, a static record per mapped class registers that function when its library loads and
 * takes it back when the library unloads.
 */
#pragma once
// Message maps: per class, a table of message id → member function, command id → member function, and
// update-UI handlers, built once per class. A class declares its map with DECLARE_MESSAGE_MAP() and
// defines it between BEGIN_MESSAGE_MAP(Class, Base) and END_MESSAGE_MAP(); lookups walk from the class's
// own table to its base's.
#include <functional>
#include <string>
#include <vector>

#include "kv/ui/library_mark.h"
#include "kv/ui/messages.h"

// Declared ahead because the handler type in KVMessageEntry takes a CCmdTarget pointer before the
// class itself is defined.
class CCmdTarget;
class CCmdUI;

// The root of the framework's classes.
class KV_EXPORT CObject {
public:
    // Virtual, so that a derived object can be deleted through a CObject pointer.
    virtual ~CObject();
};

// A place in a list (the framework's iteration handle).
using POSITION = void*;

// One row of a map. The macros fill it by position (kind, message, code, id, idLast, call), so a
// field that is added or moved here must be added or moved in the row macros too.
struct KVMessageEntry {
    // The kind fixes how call reads its arguments and what it returns. A Message row returns what
    // its lambda body gives, while the rows of the other kinds return 1 after a void handler, so
    // such a handler cannot decline. A Notify handler therefore gives its own answer through the
    // LRESULT pointer. CommandRange takes the id from wParam; NotifyRange takes it from NMHDR's
    // idFrom, because wParam already carries that pointer.
    enum Kind { Message, Command, CommandRange, Notify, NotifyRange, UpdateUI, UpdateUIRange, ControlCode };
    Kind kind;
    UINT message;  // Message: the message; others: WM_COMMAND or WM_NOTIFY
    // Message and command rows hold 0 here and update-UI rows hold CN_UPDATE_COMMAND_UI. A
    // NotifyRange row holds its notification code, as a Notify row does.
    int code;  // notification code (ControlCode, Notify)
    // Rows for one id store it twice: ON_COMMAND(100, fn) gives 100 and 100, while
    // ON_COMMAND_RANGE(100, 109, fn) gives 100 and 109. Message rows leave both at 0, as they are
    // told apart by the message alone.
    UINT id, idLast;
    // The handler: target, wParam, lParam (for Notify: NMHDR* in lParam, LRESULT* in wParam; for UpdateUI:
    // CCmdUI* in lParam), the id for the range forms.
    std::function<LRESULT(CCmdTarget*, WPARAM, LPARAM)> call;
};

// Lives as a function-local static in GetThisMessageMap, so the map and pointers to its entries
// stay good while the defining library is loaded. Nobody has to free them.
struct KVMessageMap {
    // A function rather than a pointer to the base's map: building a derived table does not build
    // the base's, and no order of initialisation between source files matters. The base's table
    // comes into being when somebody calls this.
    const KVMessageMap* (*base)();
    // In the order in which the rows are written. As the first fitting entry is taken, a row for
    // one id must stand before a range of the same kind that also covers it, or the range gets the
    // command.
    std::vector<KVMessageEntry> entries;
};

// The object that receives commands: the application, documents, windows.
class KV_EXPORT CCmdTarget : public CObject {
public:
    virtual ~CCmdTarget();
    // Routes a command (nCode CN_COMMAND) or an update-UI query (CN_UPDATE_COMMAND_UI, pExtra the CCmdUI) to
    // this target's handlers; true when one took it.
    virtual bool OnCmdMsg(UINT id, int code, void* extra);
    // Cursor helpers of the framework.
    void BeginWaitCursor();
    void EndWaitCursor();
    // Automation objects of this layer have no methods: there is nothing to enable.
    void EnableAutomation() { }

    // The table of CCmdTarget itself. Being static, it names one class's table at compile time;
    // BEGIN_MESSAGE_MAP(X, CCmdTarget) stores its address as X's base.
    static const KVMessageMap* GetThisMessageMap();
    // The virtual way to the same tables: through a CCmdTarget pointer it gives the map of the
    // object's actual class. A class without DECLARE_MESSAGE_MAP inherits this override from its
    // base and so answers with the base's map.
    virtual const KVMessageMap* GetMessageMap() const { return GetThisMessageMap(); }
    // The first entry of this class's maps (own first) that takes the message.
    const KVMessageEntry* FindEntry(KVMessageEntry::Kind kind, UINT message, int code, UINT id) const;
};

// The state of a command as the handlers of update-UI set it, for a menu item, a toolbar button or a
// control.
class KV_EXPORT CCmdUI {
public:
    virtual ~CCmdUI();
    // The handlers of update-UI get no id argument, so one that serves a range
    // (ON_UPDATE_COMMAND_UI_RANGE) has to tell its commands apart by this field.
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    bool m_bEnableChanged = false;
    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);
    virtual void SetRadio(BOOL on = TRUE);
    virtual void SetText(const std::string& text);
    // What the handlers asked for (the defaults: enabled, unchecked, text unchanged).
    bool enabled = true;
    int checked = 0;
    // Kept beside text, so that a handler that sets an empty text can be told from one that leaves
    // the text alone.
    bool textSet = false;
    std::string text;
    // Asks target's routing for the state; returns whether a handler answered.
    bool DoUpdate(CCmdTarget* target, bool disableIfNoHandler);
};

namespace kvui {
// Gives a row's lambda its typed target. T must derive from CCmdTarget without virtual
// inheritance, or the static_cast does not compile.
template <class T>
T* self(CCmdTarget* t)
{
    // Nothing is checked at run time: the cast is right only when the entry came from the map of
    // the target's own class or one of its bases. Calling an entry with some other target is
    // undefined behaviour.
    return static_cast<T*>(t);
}
}  // namespace kvui

// The static function hides the base's one of the same name, and the override makes GetMessageMap
// return this class's table. The macro ends in private, so members declared after it are private
// until the next access specifier.
#define DECLARE_MESSAGE_MAP()                                                                                          \
public:                                                                                                                \
    static const KVMessageMap* GetThisMessageMap();                                                                    \
    const KVMessageMap* GetMessageMap() const override                                                                 \
    {                                                                                                                  \
        return GetThisMessageMap();                                                                                    \
    }                                                                                                                  \
                                                                                                                       \
private:

// Every class's map is known by the library that defines it, from the moment the library is loaded (until it
// unloads), so that a check can see which command ids each library handles.
KV_EXPORT void KVRegisterMessageMap(const KVMessageMap* (*map)(), const void* library);
// The function's address is the only key, so it must be the same one that was given to
// KVRegisterMessageMap.
KV_EXPORT void KVUnregisterMessageMap(const KVMessageMap* (*map)());
// A command id range that a class of a library handles where the frame routes commands (views, documents,
// frames, the application): not dialogs, whose commands are their controls'.
struct KVRoutedCommands {
    std::string library;  // its file
    UINT first, last;
};
// The list is returned by value: it is the state at the time of the call, and libraries loaded or
// unloaded afterwards do not change it.
KV_EXPORT std::vector<KVRoutedCommands> KVRoutedCommandIds();
namespace kvui {
// The map function is the template argument, so each mapped class gets a record type, and with it
// a static record, of its own. The class has nothing to declare for this.
template <const KVMessageMap* (*Map)()>
struct KV_HIDDEN MessageMapRecord {
    struct Record {
        // Hands over the function and not the table, since this runs while the library is still
        // being loaded. KV_THIS_LIBRARY is passed along so that the map can be ascribed to the
        // library that defines it.
        Record() { KVRegisterMessageMap(Map, KV_THIS_LIBRARY); }
        // Runs with the library's static destructors. Without it the registry would keep a pointer
        // to a function whose code is gone after the unload.
        ~Record() { KVUnregisterMessageMap(Map); }
    };
    // A static member of a template is instantiated only where it is used. That is why
    // BEGIN_MESSAGE_MAP takes its address: the statement does nothing when it runs, but without it
    // no record would exist and the map would not be registered.
    static Record record;
};
// As a template's member it may be defined in a header that many source files include. Its
// initialisation has no set order against other static objects, so the registering code must not
// count on any of them being constructed already.
template <const KVMessageMap* (*Map)()>
typename MessageMapRecord<Map>::Record MessageMapRecord<Map>::record;
}  // namespace kvui

// clang-format off
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                 \
    const KVMessageMap* theClass::GetThisMessageMap()          \
    {                                                          \
        using ThisClass [[maybe_unused]] = theClass;           \
        using TheBaseClass = baseClass;                        \
        (void)&kvui::MessageMapRecord<&theClass::GetThisMessageMap>::record; \
        static const KVMessageMap map{&TheBaseClass::GetThisMessageMap, {
// clang-format on
#define END_MESSAGE_MAP()                                                                                              \
    }                                                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    return &map;                                                                                                       \
    }

// LRESULT (T::*)(WPARAM, LPARAM)
#define ON_MESSAGE(msg, fn)                                                                                            \
    KVMessageEntry{KVMessageEntry::Message, UINT(msg), 0, 0, 0, [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {     \
                       return (kvui::self<ThisClass>(t)->*(fn))(w, l);                                                 \
                   }},
// The variable is read once, when the class's table is built at the first call of
// GetThisMessageMap. It must hold its registered number by then; a later change does not reach the
// row.
#define ON_REGISTERED_MESSAGE(msgVar, fn) ON_MESSAGE(msgVar, fn)
// void (T::*)()
#define ON_COMMAND(id, fn)                                                                                             \
    KVMessageEntry{                                                                                                    \
        KVMessageEntry::Command, WM_COMMAND, 0, UINT(id), UINT(id), [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {     \
            (kvui::self<ThisClass>(t)->*(fn))();                                                                       \
            return 1;                                                                                                  \
        }},
// void (T::*)(UINT id)
#define ON_COMMAND_RANGE(first, last, fn)                                                                              \
    KVMessageEntry{KVMessageEntry::CommandRange,                                                                       \
                   WM_COMMAND,                                                                                         \
                   0,                                                                                                  \
                   UINT(first),                                                                                        \
                   UINT(last),                                                                                         \
                   [](CCmdTarget* t, WPARAM w, LPARAM) -> LRESULT {                                                    \
                       (kvui::self<ThisClass>(t)->*(fn))(UINT(w));                                                     \
                       return 1;                                                                                       \
                   }},
// void (T::*)(CCmdUI*)
#define ON_UPDATE_COMMAND_UI(id, fn)                                                                                   \
    KVMessageEntry{KVMessageEntry::UpdateUI,                                                                           \
                   WM_COMMAND,                                                                                         \
                   CN_UPDATE_COMMAND_UI,                                                                               \
                   UINT(id),                                                                                           \
                   UINT(id),                                                                                           \
                   [](CCmdTarget* t, WPARAM, LPARAM l) -> LRESULT {                                                    \
                       (kvui::self<ThisClass>(t)->*(fn))(reinterpret_cast<CCmdUI*>(l));                                \
                       return 1;                                                                                       \
                   }},
// Differs from the single form only in kind and in the two ids; the CCmdUI again comes in lParam.
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, fn)                                                                    \
    KVMessageEntry{KVMessageEntry::UpdateUIRange,                                                                      \
                   WM_COMMAND,                                                                                         \
                   CN_UPDATE_COMMAND_UI,                                                                               \
                   UINT(first),                                                                                        \
                   UINT(last),                                                                                         \
                   [](CCmdTarget* t, WPARAM, LPARAM l) -> LRESULT {                                                    \
                       (kvui::self<ThisClass>(t)->*(fn))(reinterpret_cast<CCmdUI*>(l));                                \
                       return 1;                                                                                       \
                   }},
// A control's notification through WM_COMMAND: void (T::*)()
#define ON_CONTROL(code, id, fn)                                                                                       \
    KVMessageEntry{KVMessageEntry::ControlCode,                                                                        \
                   WM_COMMAND,                                                                                         \
                   int(code),                                                                                          \
                   UINT(id),                                                                                           \
                   UINT(id),                                                                                           \
                   [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {                                                      \
                       (kvui::self<ThisClass>(t)->*(fn))();                                                            \
                       return 1;                                                                                       \
                   }},
// Shorthand for ON_CONTROL with the notification code filled in, as are the rows below. In the
// Windows API BN_CLICKED is 0, the same code that ON_COMMAND stores, so it is the entry's kind
// that tells a button's row from a command's.
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
// The handler gets no arguments, neither the control nor its text, so it has to ask the control
// for its new state.
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
// void (T::*)(NMHDR*, LRESULT*)
#define ON_NOTIFY(code, id, fn)                                                                                        \
    KVMessageEntry{KVMessageEntry::Notify,                                                                             \
                   WM_NOTIFY,                                                                                          \
                   int(code),                                                                                          \
                   UINT(id),                                                                                           \
                   UINT(id),                                                                                           \
                   [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {                                                  \
                       (kvui::self<ThisClass>(t)->*(fn))(reinterpret_cast<NMHDR*>(l), reinterpret_cast<LRESULT*>(w));  \
                       return 1;                                                                                       \
                   }},
// void (T::*)(UINT id, NMHDR*, LRESULT*)
#define ON_NOTIFY_RANGE(code, first, last, fn)                                                                         \
    KVMessageEntry{KVMessageEntry::NotifyRange,                                                                        \
                   WM_NOTIFY,                                                                                          \
                   int(code),                                                                                          \
                   UINT(first),                                                                                        \
                   UINT(last),                                                                                         \
                   [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {                                                  \
                       auto* h = reinterpret_cast<NMHDR*>(l);                                                          \
                       (kvui::self<ThisClass>(t)->*(fn))(UINT(h->idFrom), h, reinterpret_cast<LRESULT*>(w));           \
                       return 1;                                                                                       \
                   }},

// The standard window messages, each calling the class's virtual-free handler of the framework's name.
#define KV_ON_WM(msg, body)                                                                                            \
    KVMessageEntry{                                                                                                    \
        KVMessageEntry::Message, UINT(msg), 0, 0, 0, [](CCmdTarget* t_, WPARAM wParam, LPARAM lParam) -> LRESULT {     \
            auto* t = kvui::self<ThisClass>(t_);                                                                       \
            (void)t;                                                                                                   \
            (void)wParam;                                                                                              \
            (void)lParam;                                                                                              \
            body                                                                                                       \
        }},
// The bodies here use the names t, wParam and lParam, which the lambda in KV_ON_WM supplies, and
// may have commas only inside parentheses, or the preprocessor would split them into more
// arguments. OnCreate gets a plain void pointer and its result is the message's answer; by the
// Windows convention -1 abandons the creation.
#define ON_WM_CREATE() KV_ON_WM(WM_CREATE, return t->OnCreate(reinterpret_cast<void*>(lParam));)
// A void handler is followed by return 0, the usual Windows answer for a message that was dealt
// with.
#define ON_WM_DESTROY() KV_ON_WM(WM_DESTROY, t->OnDestroy(); return 0;)
#define ON_WM_CLOSE() KV_ON_WM(WM_CLOSE, t->OnClose(); return 0;)
#define ON_WM_PAINT() KV_ON_WM(WM_PAINT, t->OnPaint(); return 0;)
// wParam must carry a CDC pointer, not a device context handle as in the Windows API, so code that
// sends this message has to pass the object. The handler's result goes back to the sender; nonzero
// says that the background is erased.
#define ON_WM_ERASEBKGND() KV_ON_WM(WM_ERASEBKGND, return t->OnEraseBkgnd(reinterpret_cast<CDC*>(wParam));)
// wParam is the kind of sizing, and lParam packs the client size with the width in the low word:
// 0x01E00280 gives 640 by 480.
#define ON_WM_SIZE() KV_ON_WM(WM_SIZE, t->OnSize(UINT(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;)
// The id is kept at pointer width, so a timer id made from an address is not cut short.
#define ON_WM_TIMER() KV_ON_WM(WM_TIMER, t->OnTimer(UINT_PTR(wParam)); return 0;)
// The argument is the window that loses the focus. CWnd is not declared in this header, so a
// source file that uses this row must have its definition.
#define ON_WM_SETFOCUS() KV_ON_WM(WM_SETFOCUS, t->OnSetFocus(CWnd::FromHandle(HWND(wParam))); return 0;)
// Here wParam is the other side of the change: the window that receives the focus.
#define ON_WM_KILLFOCUS() KV_ON_WM(WM_KILLFOCUS, t->OnKillFocus(CWnd::FromHandle(HWND(wParam))); return 0;)
#define ON_WM_SHOWWINDOW() KV_ON_WM(WM_SHOWWINDOW, t->OnShowWindow(BOOL(wParam), UINT(lParam)); return 0;)
// The handler changes the limits in place, through the sender's structure, and must not keep the
// pointer after it returns.
#define ON_WM_GETMINMAXINFO()                                                                                          \
    KV_ON_WM(WM_GETMINMAXINFO, t->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); return 0;)
// The repeat count given to the handler is the constant 1. The last argument is the whole of
// lParam as a UINT, not its upper word, so bits are tested at their places in lParam. The same
// holds for the key-up and character rows.
#define ON_WM_KEYDOWN() KV_ON_WM(WM_KEYDOWN, t->OnKeyDown(UINT(wParam), 1, UINT(lParam)); return 0;)
#define ON_WM_KEYUP() KV_ON_WM(WM_KEYUP, t->OnKeyUp(UINT(wParam), 1, UINT(lParam)); return 0;)
#define ON_WM_CHAR() KV_ON_WM(WM_CHAR, t->OnChar(UINT(wParam), 1, UINT(lParam)); return 0;)
// Here fn is a bare method name placed after t->, unlike the pointer to member that ON_COMMAND and
// its like take. The coordinates are signed 16-bit halves of lParam: 0xFFF60014 gives x 20 and y
// -10, as happens when a window that has captured the mouse sees it above its top edge.
#define KV_ON_MOUSE(msg, fn)                                                                                           \
    KV_ON_WM(msg, t->fn(UINT(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))); return 0;)
#define ON_WM_MOUSEMOVE() KV_ON_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() KV_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() KV_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() KV_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() KV_ON_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() KV_ON_MOUSE(WM_RBUTTONUP, OnRButtonUp)
// The upper word goes through short to keep its sign: a wParam of 0xFF880000 gives a turn of -120,
// where an unsigned reading would give 65416. The handler's result is returned as the message's
// answer.
#define ON_WM_MOUSEWHEEL()                                                                                             \
    KV_ON_WM(WM_MOUSEWHEEL, return t->OnMouseWheel(UINT(LOWORD(wParam)), short(HIWORD(wParam)),                        \
                                                   CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));)
// In Windows a menu asked for from the keyboard arrives with lParam -1, which becomes the point
// (-1, -1); a handler has to choose a place itself then. Other positions are in screen
// coordinates.
#define ON_WM_CONTEXTMENU()                                                                                            \
    KV_ON_WM(WM_CONTEXTMENU,                                                                                           \
             t->OnContextMenu(CWnd::FromHandle(HWND(wParam)), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));     \
             return 0;)
// The position goes through short before it becomes a UINT, so a negative one survives as a large
// value: 0xFFFB becomes -5, then 4294967291, and a cast to int in the handler gives -5 again.
#define ON_WM_HSCROLL()                                                                                                \
    KV_ON_WM(WM_HSCROLL,                                                                                               \
             t->OnHScroll(UINT(LOWORD(wParam)), UINT(short(HIWORD(wParam))), CWnd::FromHandle(HWND(lParam)));          \
             return 0;)
// Unpacked as in ON_WM_HSCROLL, so the handler casts the position back to int here too.
#define ON_WM_VSCROLL()                                                                                                \
    KV_ON_WM(WM_VSCROLL,                                                                                               \
             t->OnVScroll(UINT(LOWORD(wParam)), UINT(short(HIWORD(wParam))), CWnd::FromHandle(HWND(lParam)));          \
             return 0;)
// lParam holds the hit-test code in its low word and the mouse message that caused the query in
// its high word. The result is passed on; in Windows nonzero means that the cursor is set and no
// one else should set it.
#define ON_WM_SETCURSOR()                                                                                              \
    KV_ON_WM(WM_SETCURSOR,                                                                                             \
             return t->OnSetCursor(CWnd::FromHandle(HWND(wParam)), UINT(LOWORD(lParam)), UINT(HIWORD(lParam)));)
// wParam is passed unmasked. Windows uses the low four bits of a system command itself, so a
// handler compares the value with those bits cleared (wParam & 0xFFF0).
#define ON_WM_SYSCOMMAND() KV_ON_WM(WM_SYSCOMMAND, t->OnSysCommand(UINT(wParam), lParam); return 0;)
// Answers 1 and not 0, as Windows expects for an item that has been drawn. The first argument is
// the id of the control.
#define ON_WM_DRAWITEM()                                                                                               \
    KV_ON_WM(WM_DRAWITEM, t->OnDrawItem(int(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam)); return 1;)
// The low word is the kind of activation and the high word tells whether the window is minimised;
// the latter is just nonzero for true, so it should not be compared with TRUE.
#define ON_WM_ACTIVATE()                                                                                               \
    KV_ON_WM(WM_ACTIVATE, t->OnActivate(UINT(LOWORD(wParam)), CWnd::FromHandle(HWND(lParam)), BOOL(HIWORD(wParam)));   \
             return 0;)
// As with erasing, wParam is a CDC pointer. The message does not carry the kind of control, so it
// is worked out from the window in lParam. The brush that the handler returns is used by the
// sender afterwards and so must outlive the call.
#define ON_WM_CTLCOLOR()                                                                                               \
    KV_ON_WM(WM_CTLCOLOR, return reinterpret_cast<LRESULT>(t->OnCtlColor(reinterpret_cast<CDC*>(wParam),               \
                                                                         CWnd::FromHandle(HWND(lParam)),               \
                                                                         KVCtlColorType(HWND(lParam))));)
// The point is in screen coordinates by the Windows convention, and signed, as a monitor to the
// left of or above the main one has negative positions. The handler's hit code is the answer.
#define ON_WM_NCHITTEST()                                                                                              \
    KV_ON_WM(WM_NCHITTEST, return t->OnNcHitTest(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));)
// The CTLCOLOR_ kind of a control of WM_CTLCOLOR.
KV_EXPORT UINT KVCtlColorType(HWND control);
