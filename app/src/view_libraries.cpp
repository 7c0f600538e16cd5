#include "view_libraries.h"

#include <dlfcn.h>

#include <initializer_list>

namespace {
using Initializer = void (*)();

// The initialiser of that name, as a view library exports it (with C linkage); null when no library has it.
Initializer find(const char* name)
{
    return reinterpret_cast<Initializer>(dlsym(RTLD_DEFAULT, name));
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
