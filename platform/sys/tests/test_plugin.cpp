/*
 * Exports one function with an easily checked result: 3 gives 7.
 */
#include "kv/export.h"

KV_EXPORT_C int KVTestPluginAnswer(int x)
{
    return 2 * x + 1;
}
