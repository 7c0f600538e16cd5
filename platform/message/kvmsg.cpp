/*
 * Delivers messages through the target's virtual methods, with a null handle answering 0 or false,
 * and sends both kinds of message box through one process-wide hook. The hook is guarded by a
 * mutex, and runPrompt falls back to stderr and the default button when it is empty.
 */
#include <cstdio>
#include <mutex>

#include "kv/message.h"
#include "kv/prompt.h"

KVMessageTarget::~KVMessageTarget() = default;

bool KVMessageTarget::PostText(UINT, WPARAM, const std::string&)
{
    // A target that does not queue texts cannot take them: refusing is better than a dangling pointer.
    return false;
}

LRESULT SendMessage(HWND target, UINT message, WPARAM wParam, LPARAM lParam)
{
    return target ? target->Send(message, wParam, lParam) : 0;
}

bool PostMessage(HWND target, UINT message, WPARAM wParam, LPARAM lParam)
{
    return target ? target->Post(message, wParam, lParam) : false;
}

bool PostMessageText(HWND target, UINT message, WPARAM wParam, const std::string& text)
{
    return target ? target->PostText(message, wParam, text) : false;
}

namespace {
std::mutex& hookMutex()
{
    static std::mutex m;
    return m;
}
// Callers must hold hookMutex while they use the returned reference.
KVPromptHook& hookSlot()
{
    static KVPromptHook hook;
    return hook;
}
}  // namespace

KVPromptHook KVSetPromptHook(KVPromptHook hook)
{
    std::lock_guard<std::mutex> lock(hookMutex());
    KVPromptHook old = std::move(hookSlot());
    hookSlot() = std::move(hook);
    return old;
}

int KVDefaultAnswer(UINT type)
{
    // Indexed by the button set, 0 to 5. MB_YESNO with MB_DEFBUTTON2 is 0x104: the set is 4, so
    // second[4] answers IDNO. A set without a third button repeats its last one.
    static const int first[] = {IDOK, IDOK, IDABORT, IDYES, IDYES, IDRETRY};
    static const int second[] = {IDOK, IDCANCEL, IDRETRY, IDNO, IDNO, IDCANCEL};
    static const int third[] = {IDOK, IDCANCEL, IDIGNORE, IDCANCEL, IDNO, IDCANCEL};
    UINT buttons = type & MB_TYPEMASK;
    // Keeps an unknown button set from indexing past the tables.
    if (buttons > MB_RETRYCANCEL) buttons = MB_OK;
    switch (type & MB_DEFMASK) {
    case MB_DEFBUTTON2: return second[buttons];
    case MB_DEFBUTTON3: return third[buttons];
    default: return first[buttons];
    }
}

static int runPrompt(const KVPrompt& prompt)
{
    KVPromptHook hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        // Copied so that the lock is released before the call: a hook may block on a dialog, raise
        // another prompt or replace itself without deadlocking.
        hook = hookSlot();
    }
    if (hook) return hook(prompt);
    std::fprintf(stderr, "%s%s%s\n", prompt.caption.c_str(), prompt.caption.empty() ? "" : ": ", prompt.text.c_str());
    return KVDefaultAnswer(prompt.type);
}

int AfxMessageBox(const std::string& text, UINT type, UINT helpId)
{
    KVPrompt p;
    p.text = text;
    // The caption is the program's name, which the host's hook knows.
    p.type = type;
    p.helpId = helpId;
    return runPrompt(p);
}

int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    KVPrompt p;
    p.owner = owner;
    p.text = text;
    p.caption = caption;
    p.type = type;
    return runPrompt(p);
}
