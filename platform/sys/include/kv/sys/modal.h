#pragma once
// The modal hook: every modal run of the UI layer (a dialog's DoModal, the font, colour and print dialogs,
// property sheets) asks the hook first. A test's scripted responder answers there, so nothing modal ever
// waits for a person in a test. The hook sees the object being run and its resource id.
#include <cstdint>
#include <functional>
#include <string>

#include "kv/export.h"

struct KVModalRequest {
    int id = 0;  // dialog resource id (0 for the common dialogs)
    std::string kind;  // "dialog", "font", "color", "print", "sheet", "pagesetup"
    std::string caption;
    void* object = nullptr;  // the object being run (a CDialog for "dialog")
};

// Answers a modal run: true when handled, with the run's result in result.
using KVModalHook = std::function<bool(const KVModalRequest& request, std::intptr_t& result)>;

// Installs the hook and returns the one it replaces.
KV_EXPORT KVModalHook KVSetModalHook(KVModalHook hook);
// Asks the hook; false when none is set or it declined.
KV_EXPORT bool KVAskModalHook(const KVModalRequest& request, std::intptr_t& result);
