#include "view_libraries.h"

#include <dlfcn.h>

#include <string>

namespace {
using Initializer = void (*)();

// The initialiser under its plain name or as the C++ function without arguments.
Initializer find(const char* name)
{
    if (void* plain = dlsym(RTLD_DEFAULT, name)) return reinterpret_cast<Initializer>(plain);
    const std::string mangled = "_Z" + std::to_string(std::char_traits<char>::length(name)) + name + "v";
    return reinterpret_cast<Initializer>(dlsym(RTLD_DEFAULT, mangled.c_str()));
}
}  // namespace

bool KVHasViewInitializer(const char* name)
{
    return find(name) != nullptr;
}

void KVInitViewLibraries()
{
    // The spreadsheet's template comes first, then the plotter's and the grid's.
    for (const char* name : {"InitKVSpreadSheet", "InitKVPlotter", "InitKVGrid"})
        if (Initializer init = find(name)) init();
}
