/*
 * Keeps one error code and an optional text for each thread. KVLastErrorText prefers the stored
 * text and otherwise derives one from the code.
 */
#include "kv/sys/error.h"

#include <cstring>

namespace {
thread_local DWORD t_code = 0;
thread_local std::string t_text;
}  // namespace

DWORD GetLastError()
{
    return t_code;
}

void SetLastError(DWORD code)
{
    t_code = code;
    // Without this, KVLastErrorText would pair the earlier text with the new code.
    t_text.clear();
}

void KVSetLastErrorText(DWORD code, const std::string& text)
{
    t_code = code;
    t_text = text;
}

std::string KVErrorText(DWORD code)
{
    if (code == 0) return "The operation completed successfully.";
    char buf[256];
    // The GNU form returns the text, which need not be in buf.
    const char* s = strerror_r(static_cast<int>(code), buf, sizeof buf);
    return s ? std::string(s) : std::string("Unknown error ") + std::to_string(code);
}

std::string KVLastErrorText()
{
    return t_text.empty() ? KVErrorText(t_code) : t_text;
}
