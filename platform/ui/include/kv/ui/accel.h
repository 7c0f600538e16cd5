#pragma once
// Keyboard input before it reaches its window: accelerator tables (key → command) attached to frames, and
// the walk that offers each key message to the window it is for, its parents and the main window
// (PreTranslateMessage; TRUE takes the key away from the window).
#include <string>
#include <vector>

#include "kv/ui/wnd.h"

// Flags of an accelerator entry: key is a virtual key (FVIRTKEY), with these modifiers held.
constexpr BYTE FVIRTKEY = 0x01, FNOINVERT = 0x02, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10;

struct ACCEL {
    BYTE fVirt = FVIRTKEY;
    WORD key = 0;
    WORD cmd = 0;
};

struct KVAcceleratorTemplate {
    int id = 0;
    std::vector<ACCEL> entries;
};
KV_EXPORT void KVRegisterAccelerators(const KVAcceleratorTemplate& table);
struct KV_EXPORT KVAcceleratorResource {
    explicit KVAcceleratorResource(const KVAcceleratorTemplate& t) { KVRegisterAccelerators(t); }
};

using HACCEL = const KVAcceleratorTemplate*;
// The registered table of this id, or null.
KV_EXPORT HACCEL LoadAccelerators(void* instance, UINT id);
// The entry of the table that a key-down message matches, or null.
KV_EXPORT const ACCEL* KVMatchAccelerator(HACCEL table, const MSG* msg);
// For a key-down message that matches an entry of the table (key and exactly its modifiers, read with
// GetKeyState), sends WM_COMMAND (HIWORD 1) to wnd and returns TRUE; otherwise FALSE.
KV_EXPORT int TranslateAccelerator(HWND wnd, HACCEL table, MSG* msg);
// The name of an entry as menus show it ("Ctrl+O", "Shift+F6", "Alt+Backspace").
KV_EXPORT std::string KVAcceleratorText(const ACCEL& entry);

// Offers a message to PreTranslateMessage of its window and the window's parents (a modal dialog ends the
// walk: its keys are its own); TRUE when one of them took it. A window of Qt's own (the file dialog) keeps
// its keys. The layer does this for every key that Qt
// delivers; tests may call it with a message of their own.
KV_EXPORT BOOL KVPreTranslate(MSG* msg);
