#pragma once
// The last error of the calling thread, in the system's own codes (errno values), and its text.
#include <string>

#include "kv/sys/types.h"

// The code the last failing call of this layer left on the calling thread (0 when none).
KV_EXPORT DWORD GetLastError();
KV_EXPORT void SetLastError(DWORD code);
// The system's sentence for a code, without a trailing line end ("No such file or directory").
KV_EXPORT std::string KVErrorText(DWORD code);
// The text of the calling thread's last error; a failure that carries its own detail (a library that
// could not be loaded, say) gives that detail.
KV_EXPORT std::string KVLastErrorText();
// Sets the last error with a detail text that KVLastErrorText gives until the next error.
KV_EXPORT void KVSetLastErrorText(DWORD code, const std::string& text);
