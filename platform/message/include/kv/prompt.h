#pragma once
// Message boxes. Every prompt of every library goes through one hook that the host program sets once:
// the UI layer's real dialogs, or a test's scripted responder. Without a hook the text goes to stderr and
// the default button answers.
#include <functional>
#include <string>

#include "kv/message.h"

// Buttons
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_TYPEMASK = 0xF;
// Icons
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONMASK = 0xF0;
// Default button
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;

// Answers
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct KVPrompt {
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT type = MB_OK;
    UINT helpId = 0;
};

using KVPromptHook = std::function<int(const KVPrompt&)>;

// Installs the hook and returns the one it replaces (an empty function when none was set).
KV_EXPORT KVPromptHook KVSetPromptHook(KVPromptHook hook);
// The answer the default button of a prompt of this type gives.
KV_EXPORT int KVDefaultAnswer(UINT type);

KV_EXPORT int AfxMessageBox(const std::string& text, UINT type = MB_OK, UINT helpId = 0);
KV_EXPORT int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type = MB_OK);
