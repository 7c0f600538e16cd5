#pragma once
// Starting other programs and waiting for them. Arguments are passed as a list, never through a shell.
#include <cstdint>
#include <string>
#include <vector>

#include "kv/sys/types.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

class KV_EXPORT CProcess {
public:
    CProcess();
    // A process still running when its object goes is left running (and reaped by nobody but init).
    ~CProcess();
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    // Starts program (a path, or a bare name looked for in the program folder and then on PATH) with the
    // arguments; an empty workingFolder keeps the caller's. False on failure (GetLastError says why).
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& workingFolder = {});
    // Waits for the end: WAIT_OBJECT_0 when it ended, WAIT_TIMEOUT, or WAIT_FAILED.
    DWORD Wait(DWORD milliseconds = INFINITE);
    bool IsRunning();
    // The exit code once it ended (128 + signal number for a process ended by a signal), else -1.
    int ExitCode() const { return m_exitCode; }
    int Pid() const { return m_pid; }
    // Asks the process to end (SIGTERM).
    void Terminate();

private:
    bool reap(bool block);
    int m_pid = -1;
    int m_exitCode = -1;
    bool m_ended = false;
};
