#pragma once
// Libraries loaded at run time. A bare name is looked for in the program folder, and a Windows-style name
// stands for our own file name: "LineOps.dll" opens <program folder>/libLineOps.so.
#include <string>

#include "kv/prompt.h"
#include "kv/sys/types.h"

using HMODULE = void*;
using HINSTANCE = HMODULE;
using FARPROC = void*;

// The file a library name stands for.
KV_EXPORT std::string KVLibraryPath(const std::string& name);
// Null on failure; KVLastErrorText() then says why.
KV_EXPORT HMODULE LoadLibrary(const std::string& name);
KV_EXPORT FARPROC GetProcAddress(HMODULE module, const char* name);
KV_EXPORT BOOL FreeLibrary(HMODULE module);

namespace kvsys {

// A library loaded for as long as the object lives, and freed when it goes, on every path.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const std::string& name) : m_module(LoadLibrary(name)) { }
    ~LoadedLibrary()
    {
        if (m_module) FreeLibrary(m_module);
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    explicit operator bool() const { return m_module != nullptr; }
    HMODULE Module() const { return m_module; }
    // The entry of that name as the given function type; null when the library or the entry is not there.
    template <class Proc>
    Proc Entry(const char* name) const
    {
        return m_module ? reinterpret_cast<Proc>(GetProcAddress(m_module, name)) : nullptr;
    }
    // The entry, or null after the message of what is missing: loadFailed when the library did not load,
    // entryMissing when it has no such entry.
    template <class Proc>
    Proc Bind(const char* loadFailed, const char* name, const char* entryMissing) const
    {
        if (!m_module) {
            AfxMessageBox(loadFailed);
            return nullptr;
        }
        auto proc = Entry<Proc>(name);
        if (!proc) AfxMessageBox(entryMissing);
        return proc;
    }

private:
    HMODULE m_module;
};

}  // namespace kvsys
