#pragma once
// Worker threads as the framework starts them: a function and its parameter, possibly suspended until
// ResumeThread; the thread object's handle reports STILL_ACTIVE until the function has returned.
#include <memory>

#include "kv/sys/handle.h"

using AFX_THREADPROC = UINT (*)(void* parameter);
constexpr DWORD CREATE_SUSPENDED = 0x4;
constexpr int THREAD_PRIORITY_LOWEST = -2, THREAD_PRIORITY_BELOW_NORMAL = -1, THREAD_PRIORITY_NORMAL = 0,
              THREAD_PRIORITY_ABOVE_NORMAL = 1, THREAD_PRIORITY_HIGHEST = 2;

class KV_EXPORT CWinThread {
public:
    ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;
    // Starts a suspended thread; the previous suspend count (1 the first time, 0 when it already runs).
    DWORD ResumeThread();
    BOOL SetThreadPriority(int priority);
    int GetThreadPriority() const { return m_priority; }
    // The handle to wait on; valid while this object lives.
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    // When set (the default), the object deletes itself once its thread has ended.
    BOOL m_bAutoDelete = TRUE;

    struct State;

private:
    CWinThread() = default;
    std::shared_ptr<State> m_state;
    int m_priority = THREAD_PRIORITY_NORMAL;
    friend KV_EXPORT CWinThread* AfxBeginThread(AFX_THREADPROC, void*, int, UINT, DWORD, void*);
};

// Null when the thread could not be made.
KV_EXPORT CWinThread* AfxBeginThread(AFX_THREADPROC proc, void* parameter, int priority = THREAD_PRIORITY_NORMAL,
                                     UINT stackSize = 0, DWORD flags = 0, void* security = nullptr);
