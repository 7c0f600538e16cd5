#pragma once
// The processes running on the system, as the process status calls give them.
#include <string>
#include <vector>

#include "kv/sys/handle.h"

struct KVProcessEntry {
    DWORD pid = 0;
    // The file name of its executable ("Kavrel"), or the name the system keeps for it when its executable
    // cannot be read.
    std::string name;
};
KV_EXPORT std::vector<KVProcessEntry> KVListProcesses();
// Whether a process runs whose executable is named name (compared without regard to case; a ".exe"
// ending of name is not part of the comparison).
KV_EXPORT bool KVIsProgramRunning(const std::string& name);

constexpr DWORD PROCESS_QUERY_INFORMATION = 0x400, PROCESS_VM_READ = 0x10;
using HMODULE = void*;
// The ids of the running processes: fills at most bytes / 4 of them, needed gets the bytes filled.
KV_EXPORT BOOL EnumProcesses(DWORD* ids, DWORD bytes, DWORD* needed);
// A handle for reading a process's name (close it with CloseHandle); null when the process is gone.
KV_EXPORT HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD pid);
// The file name of the process's executable (module must be null: its first module); its length, or 0.
KV_EXPORT DWORD GetModuleBaseName(HANDLE process, HMODULE module, char* name, DWORD size);
