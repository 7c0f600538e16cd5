// Two of the three view initialisers, as view libraries export them (plain names with C linkage), recording the
// order of their calls; the spreadsheet's is missing, as a library not yet built.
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

KV_EXPORT_C void InitKVGrid()
{
    KVProbeViewCalls().push_back("grid");
}
