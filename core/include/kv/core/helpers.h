#pragma once
// Free helpers shared by the survey file code, the sessions and the other libraries: splitting texts,
// rounding, sorts that carry an index array along, runs of equal values and binary searches.
#include <string>
#include <vector>

#include "kv/core/label_sort.h"
#include "kv/export.h"

// Splits text at any of the separator characters. The whole text loses its blanks and tabs at both ends;
// every token after a separator loses its leading ones (a blank before a separator stays); the text after
// the last separator is always the last token, even when empty.
KV_EXPORT void GetTokens(std::string text, std::vector<std::string>& tokens, std::string separators);

// Nearest integer, halves away from zero.
KV_EXPORT int GetRoundInt(double x);
KV_EXPORT long GetRoundLong(double x);

// Ascending sorts of values[lo..hi] in place; every swap of two values swaps the same two entries of index
// (which may be null). Equal values keep no particular order.
KV_EXPORT void quick_sort(double*& values, long*& index, long lo, long hi);
KV_EXPORT void quick_sort_char(char** texts, long*& index, int lo, int hi);
// Sorts by keys, then by second within keys that differ by less than 1e-5. second is replaced by a new array
// (the old one is released with delete[]).
KV_EXPORT void quick_sort_2(double*& keys, double*& second, long*& index, long n);

// The run of elements equal to the one at position start (read through index): values equal within 1e-5, or
// texts equal to the first length characters of the reference. Sets start and end to the run's first and last
// position. 0 when start >= n or neither array is given.
KV_EXPORT int GetBoundsEqualValue(long*& index, int length, long n, double* values, char** texts, long& start,
                                  long& end);

// Binary search of value in the ascending values[lo..hi] within 10^-decimals; the index entry found, or -1.
// lo and hi are narrowed in place, so a following search for a larger value can start from them.
KV_EXPORT int find_index_dbl_array(long n, long* index, double* values, double value, int decimals, long& lo, long& hi);
// Binary search of text in the ascending (byte-wise) texts[0..n-1]; the index entry found, or -1.
KV_EXPORT int find_index_char_array(long n, long* index, char** texts, char* text);
