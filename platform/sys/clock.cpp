/*
 * Takes tick counts from the monotonic clock, which setting the wall time does not move, and
 * calendar time from the realtime clock.
 */
#include "kv/sys/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

std::uint64_t GetTickCount64()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u;
}

DWORD GetTickCount()
{
    // Keeps the low 32 bits, so the count returns to 0 after 4294967296 ms, about 49.7 days.
    return static_cast<DWORD>(GetTickCount64());
}

void Sleep(DWORD milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

static void broken(SYSTEMTIME* out, bool local)
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    if (local)
        ::localtime_r(&ts.tv_sec, &tm);
    else
        ::gmtime_r(&ts.tv_sec, &tm);
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    out->wYear = WORD(tm.tm_year + 1900);
    out->wMonth = WORD(tm.tm_mon + 1);
    out->wDayOfWeek = WORD(tm.tm_wday);
    out->wDay = WORD(tm.tm_mday);
    out->wHour = WORD(tm.tm_hour);
    out->wMinute = WORD(tm.tm_min);
    out->wSecond = WORD(tm.tm_sec);
    out->wMilliseconds = WORD(ts.tv_nsec / 1000000);
}

void GetLocalTime(SYSTEMTIME* time)
{
    if (time) broken(time, true);
}

void GetSystemTime(SYSTEMTIME* time)
{
    if (time) broken(time, false);
}

std::int64_t KVUnixTime()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}
