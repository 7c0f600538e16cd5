#pragma once
// Handles to wait on: started processes and worker threads. A handle is valid from the call that made it
// until CloseHandle (or, for a thread's own handle, until its thread object goes).
#include "kv/sys/process.h"

using HANDLE = void*;

// The exit code reported while a process or thread still runs (or has not been resumed yet).
constexpr DWORD STILL_ACTIVE = 259;

// WAIT_OBJECT_0 once the process or thread has ended, WAIT_TIMEOUT, or WAIT_FAILED for a bad handle.
KV_EXPORT DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// The exit code, or STILL_ACTIVE while it runs; FALSE for a handle that is not a process (thread).
KV_EXPORT BOOL GetExitCodeProcess(HANDLE process, DWORD* code);
KV_EXPORT BOOL GetExitCodeThread(HANDLE thread, DWORD* code);
KV_EXPORT BOOL CloseHandle(HANDLE handle);

// The layer's side of a handle.
class KV_EXPORT KVWaitable {
public:
    virtual ~KVWaitable();
    virtual DWORD Wait(DWORD milliseconds) = 0;
    // STILL_ACTIVE while running.
    virtual DWORD ExitCode() = 0;
    virtual bool IsThread() const = 0;
};
// Makes a handle of an object (the handle owns it) and finds the object behind a handle (null if none).
KV_EXPORT HANDLE KVMakeHandle(KVWaitable* object);
KV_EXPORT KVWaitable* KVHandleObject(HANDLE handle);
