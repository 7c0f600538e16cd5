#pragma once
// Tick counts and clocks.
#include <cstdint>

#include "kv/sys/types.h"

// Milliseconds since an arbitrary start (boot), from the monotonic clock; the 32-bit form wraps.
KV_EXPORT DWORD GetTickCount();
KV_EXPORT std::uint64_t GetTickCount64();
// Suspends the calling thread.
KV_EXPORT void Sleep(DWORD milliseconds);

struct SYSTEMTIME {
    WORD wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0, wHour = 0, wMinute = 0, wSecond = 0, wMilliseconds = 0;
};
// The local and the UTC wall-clock time, broken down (day of week 0 = Sunday).
KV_EXPORT void GetLocalTime(SYSTEMTIME* time);
KV_EXPORT void GetSystemTime(SYSTEMTIME* time);
// Seconds since 1970-01-01 UTC.
KV_EXPORT std::int64_t KVUnixTime();
