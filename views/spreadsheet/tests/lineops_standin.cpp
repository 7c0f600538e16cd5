// A stand-in of the line-operations library for the spreadsheet's tests: its averaging entry writes its
// arguments, one call a line ("line count location..."), to the file named by KV_LINEOPS_LOG and changes
// nothing; its sort entry answers KV_SORT_RESULT. Built without KV_LINEOPS_ENTRY it has no entry at all.
#include <cstdio>
#include <cstdlib>

class CFileSession;

#ifdef KV_LINEOPS_ENTRY
extern "C" __attribute__((visibility("default"))) int AverageDataOfRows(CFileSession*, int line, int count,
                                                                        long* locations)
{
    if (const char* path = std::getenv("KV_LINEOPS_LOG"))
        if (FILE* log = std::fopen(path, "a")) {
            std::fprintf(log, "%d %d", line, count);
            for (int i = 0; i < count; ++i) std::fprintf(log, " %ld", locations[i]);
            std::fprintf(log, "\n");
            std::fclose(log);
        }
    return 1;
}

// Sorts nothing; answers what KV_SORT_RESULT says (1 when unset).
extern "C" __attribute__((visibility("default"))) int SortAllByChannel(CFileSession*, int, int, void*)
{
    const char* result = std::getenv("KV_SORT_RESULT");
    return result ? std::atoi(result) : 1;
}
#endif

extern "C" __attribute__((visibility("default"))) int KVLineOpsStandIn()
{
    return 1;
}
