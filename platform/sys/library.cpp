/*
 * Loads shared libraries by their Windows-style names and turns the loader's failures into the
 * last-error value. KVLibraryPath makes a bare name into a path in the program's folder,
 * LoadLibrary opens it, and the handle then serves GetProcAddress until FreeLibrary gives it back.
 */
#include "kv/sys/library.h"

#include <dlfcn.h>

#include <cerrno>

#include "kv/sys/error.h"
#include "kv/sys/folders.h"

std::string KVLibraryPath(const std::string& name)
{
    if (name.find('/') != std::string::npos) return name;
    std::string file = name;
    const std::string dll = ".dll";
    // Tools.DLL becomes libTools.so, whatever the case of the ending; a bare .dll has no stem and
    // keeps its name.
    if (file.size() > dll.size()) {
        std::string tail = file.substr(file.size() - dll.size());
        for (auto& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (tail == dll) file = "lib" + file.substr(0, file.size() - dll.size()) + ".so";
    }
    return KVJoinPath(KVProgramFolder(), file);
}

HMODULE LoadLibrary(const std::string& name)
{
    const std::string path = KVLibraryPath(name);
    // Drops any older message, so the text fetched below belongs to this call.
    dlerror();
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* why = dlerror();
        KVSetLastErrorText(ENOENT, why ? why : ("cannot load " + path));
    }
    return h;
}

FARPROC GetProcAddress(HMODULE module, const char* name)
{
    if (!module || !name) {
        SetLastError(EINVAL);
        return nullptr;
    }
    dlerror();
    void* p = ::dlsym(module, name);
    if (!p) {
        const char* why = dlerror();
        KVSetLastErrorText(ENOENT, why ? why : (std::string("no symbol ") + name));
    }
    return p;
}

BOOL FreeLibrary(HMODULE module)
{
    if (!module) {
        SetLastError(EINVAL);
        return FALSE;
    }
    if (::dlclose(module) != 0) {
        const char* why = dlerror();
        KVSetLastErrorText(EINVAL, why ? why : "cannot unload the library");
        return FALSE;
    }
    return TRUE;
}
