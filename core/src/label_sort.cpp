#include "kv/core/label_sort.h"

#include <utility>

void QuickSort_Double_Ele_Label(std::vector<set_element_label>& records, long lo, long hi)
{
    // Middle record as pivot, scans that stop on equal values (so runs of equal values split evenly), the
    // smaller side by recursion and the larger by iteration: the stack stays logarithmic.
    while (lo < hi) {
        const double pivot = records[static_cast<std::size_t>((lo + hi) / 2)].value;
        long i = lo, j = hi;
        while (i <= j) {
            while (records[i].value < pivot) ++i;
            while (records[j].value > pivot) --j;
            if (i <= j) {
                std::swap(records[i], records[j]);
                ++i;
                --j;
            }
        }
        if (j - lo < hi - i) {
            if (lo < j) QuickSort_Double_Ele_Label(records, lo, j);
            lo = i;
        } else {
            if (i < hi) QuickSort_Double_Ele_Label(records, i, hi);
            hi = j;
        }
    }
}
