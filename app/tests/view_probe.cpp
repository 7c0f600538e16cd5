// Two of the three view initialisers, as view libraries export them (one under its plain name, one as a C++
// function), recording the order of their calls; the spreadsheet's is missing, as a library not yet built.
#include <string>
#include <vector>

#include "kv/export.h"

KV_EXPORT std::vector<std::string>& KVProbeViewCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

KV_EXPORT_C void InitKVPlotter()
{
    KVProbeViewCalls().push_back("plotter");
}

KV_EXPORT void InitKVGrid()
{
    KVProbeViewCalls().push_back("grid");
}
