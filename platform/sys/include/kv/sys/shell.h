#pragma once
// Starting programs by verb, as the shell's calls do. "open" and "runas" (and no verb, which means
// "open") start an executable file as a child process of this one, without a shell and without any
// elevation: "runas" runs it with this process's own rights. A relative file name is taken from the
// given folder, or else from the current folder; a name ending in ".exe" that does not exist is tried
// without that ending, which is how the programs of the suite are named here. The parameters are split
// into arguments as a command line is: blanks separate them, double quotes group, \" is a quote.
#include <string>
#include <vector>

#include "kv/sys/handle.h"

constexpr DWORD SEE_MASK_DEFAULT = 0x0, SEE_MASK_NOCLOSEPROCESS = 0x40, SEE_MASK_FLAG_NO_UI = 0x400;
constexpr int SW_HIDE_PROGRAM = 0, SW_SHOWNORMAL_PROGRAM = 1;

struct SHELLEXECUTEINFO {
    DWORD cbSize = sizeof(SHELLEXECUTEINFO);
    DWORD fMask = 0;
    HWND hwnd = nullptr;
    const char* lpVerb = nullptr;
    const char* lpFile = nullptr;
    const char* lpParameters = nullptr;
    const char* lpDirectory = nullptr;
    int nShow = SW_SHOWNORMAL_PROGRAM;
    // Greater than 32 on success.
    std::intptr_t hInstApp = 0;
    // With SEE_MASK_NOCLOSEPROCESS: the started process, to wait on and to close with CloseHandle.
    HANDLE hProcess = nullptr;
};

// FALSE when the verb is not one of ours, the file is not an executable file, or it could not start;
// GetLastError says why. A process whose handle is not asked for is reaped by the layer when it ends.
KV_EXPORT BOOL ShellExecuteEx(SHELLEXECUTEINFO* info);
// The same without a handle: greater than 32 on success, else an error value (2 file not found, 5 access
// denied, 31 no such verb).
KV_EXPORT std::intptr_t ShellExecute(HWND owner, const char* verb, const char* file, const char* parameters,
                                     const char* directory, int show);
// The arguments of a command line.
KV_EXPORT std::vector<std::string> KVSplitCommandLine(const std::string& line);
