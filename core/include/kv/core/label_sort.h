#pragma once
// The value-and-label sort. label_sort.cpp is compiled once: the core library exports it, and the numeric
// libraries that carry the same sort without linking the core link its static copy, local to each of them.
// (KV_LABEL_SORT_HIDDEN declares it without the export mark.)
#include <cstdint>
#include <vector>

#include "kv/export.h"

#if defined(KV_LABEL_SORT_HIDDEN)
#define KV_LABEL_SORT_API
#else
#define KV_LABEL_SORT_API KV_EXPORT
#endif

struct KV_LABEL_SORT_API set_element_label {
    double value = 0.0;
    std::int32_t label = 0;
};

// Sorts records[lo..hi] ascending by value, in place; each label travels with its value. Equal values keep no
// particular order.
KV_LABEL_SORT_API void QuickSort_Double_Ele_Label(std::vector<set_element_label>& records, long lo, long hi);
