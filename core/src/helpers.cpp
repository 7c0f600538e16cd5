/*
 * Splits text, rounds numbers, and sorts and searches arrays of numbers or texts. The sorts
 * exchange the entries of an optional index array along with the values, so an index that starts
 * as 0, 1, 2... ends up telling where each sorted element came from. The two searches expect
 * values already in ascending order and return the index entry of the hit, or the position itself
 * without an index. GetBoundsEqualValue differs: it reads values in their original order through
 * the index. Positions lo and hi are both inclusive, while n is a count.
 */
#include "kv/core/helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

void trimLeft(std::string& s)
{
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    s.erase(0, i);
}

void trimRight(std::string& s)
{
    std::size_t n = s.size();
    while (n > 0 && isBlank(s[n - 1])) --n;
    s.resize(n);
}

// Three-way quicksort over [lo, hi] with the middle element as pivot: runs of equal keys collapse into the
// middle band at once, so long equal runs stay O(n log n). The smaller side recurses and the larger one loops,
// which keeps the stack logarithmic. less(a, b) compares positions; swap(a, b) exchanges them (values and index).
template <class Less, class Swap>
void threeWaySort(long lo, long hi, Less less, Swap swap)
{
    while (lo < hi) {
        if (hi == lo + 1) {
            if (less(hi, lo)) swap(lo, hi);
            return;
        }
        // Move the pivot to lo; lt..gt becomes the band equal to it.
        swap(lo, lo + (hi - lo) / 2);
        // Throughout the loop lo..lt-1 is less than the pivot, lt..i-1 equals it and gt+1..hi is
        // greater, so position lt always holds a pivot value to compare with. For 3 1 2 2 2 one
        // pass gives 1 2 2 2 3 with the band at 1..3, and nothing is left to sort.
        long lt = lo, gt = hi, i = lo + 1;
        while (i <= gt) {
            if (less(i, lt)) {
                swap(i, lt);
                ++lt;
                ++i;
            } else if (less(lt, i)) {
                // The element that comes from gt has not been compared yet, so i stays where it
                // is.
                swap(i, gt);
                --gt;
            } else {
                ++i;
            }
        }
        if (lt - lo < hi - gt) {
            threeWaySort(lo, lt - 1, less, swap);
            lo = gt + 1;
        } else {
            threeWaySort(gt + 1, hi, less, swap);
            hi = lt - 1;
        }
    }
}

bool sameText(const char* text, const char* reference, int length)
{
    // A text matches when it equals the first length characters of the reference.
    if (!text || !reference || length < 0) return false;
    // With the reference "North" and length 3, "Nor" matches and "North" does not.
    const std::size_t refLen = std::strlen(reference);
    const std::size_t n = std::min<std::size_t>(refLen, static_cast<std::size_t>(length));
    return std::strlen(text) == n && std::memcmp(text, reference, n) == 0;
}

}  // namespace

// Each character of separators splits on its own. Blanks are dropped at both ends of the text and
// after a separator, but not before one: " a , b,,c " split at "," gives "a ", "b", "" and "c".
// There is always at least one token; an empty text gives one empty token.
void GetTokens(std::string text, std::vector<std::string>& tokens, std::string separators)
{
    tokens.clear();
    trimLeft(text);
    trimRight(text);
    std::size_t start = 0;
    for (;;) {
        std::size_t at = separators.empty() ? std::string::npos : text.find_first_of(separators, start);
        if (at == std::string::npos) break;
        tokens.push_back(text.substr(start, at - start));
        start = at + 1;
        while (start < text.size() && isBlank(text[start])) ++start;
    }
    tokens.push_back(text.substr(start));
}

namespace {
template <class T>
T roundHalfAway(double x)
{
    double i = 0.0;
    const double f = std::modf(x, &i);
    // The fraction has the sign of x, so halves move away from zero: 2.5 gives 3, -2.5 gives -3
    // and 2.4 gives 2.
    if (std::fabs(f) >= 0.5) i += x > 0 ? 1.0 : -1.0;
    // Values beyond the type (and NaN) saturate instead of invoking an undefined conversion.
    constexpr double top = static_cast<double>(std::numeric_limits<T>::max());
    constexpr double bottom = static_cast<double>(std::numeric_limits<T>::min());
    // Written as a negation so that NaN, which fails every comparison, ends up here too. The bound
    // itself is excluded because the largest 64-bit long becomes 2^63 as a double, one more than
    // the type holds.
    if (!(i < top)) return std::isnan(i) ? 0 : std::numeric_limits<T>::max();
    if (i < bottom) return std::numeric_limits<T>::min();
    return static_cast<T>(i);
}
}  // namespace

int GetRoundInt(double x)
{
    return roundHalfAway<int>(x);
}

long GetRoundLong(double x)
{
    return roundHalfAway<long>(x);
}

void quick_sort(double*& values, long*& index, long lo, long hi)
{
    if (!values || lo >= hi) return;
    double* v = values;
    long* idx = index;
    threeWaySort(
        lo, hi, [v](long a, long b) { return v[a] < v[b]; },
        [v, idx](long a, long b) {
            std::swap(v[a], v[b]);
            if (idx) std::swap(idx[a], idx[b]);
        });
}

// Exchanges the pointers only; the characters stay where they are. The order is that of strcmp,
// byte by byte.
void quick_sort_char(char** texts, long*& index, int lo, int hi)
{
    if (!texts || lo >= hi) return;
    long* idx = index;
    threeWaySort(
        lo, hi, [texts](long a, long b) { return std::strcmp(texts[a], texts[b]) < 0; },
        [texts, idx](long a, long b) {
            std::swap(texts[a], texts[b]);
            if (idx) std::swap(idx[a], idx[b]);
        });
}

// Sorts by keys, and by second where keys are equal. An index passed in must start as 0..n-1,
// since it is used to fetch the entries of second. Keys 2 1 1 with second 5 9 4 become 1 1 2 with
// 4 9 5, and the index becomes 2 1 0.
void quick_sort_2(double*& keys, double*& second, long*& index, long n)
{
    if (!keys || n <= 0) return;
    // The second array follows the keys through the index; without one, the identity is used.
    std::vector<long> own;
    long* idx = index;
    if (!idx) {
        own.resize(static_cast<std::size_t>(n));
        for (long k = 0; k < n; ++k) own[k] = k;
        idx = own.data();
    }
    quick_sort(keys, idx, 0, n - 1);
    if (second) {
        double* reordered = new double[static_cast<std::size_t>(n)];
        for (long k = 0; k < n; ++k) reordered[k] = second[idx[k]];
        // The caller's array is replaced, so it must come from new[], and other pointers to it are
        // no longer valid.
        delete[] second;
        second = reordered;
        long start = 0;
        while (start < n) {
            long end = start;
            while (end + 1 < n && std::fabs(keys[end + 1] - keys[start]) < 0.00001) ++end;
            if (end > start) quick_sort(second, idx, start, end);
            start = end + 1;
        }
    }
}

// Looks only forward from start, so start should be the first position of its run; end is written
// only on success. Sorted values 1 1 1 4 with start 0 give end 2. If both arrays are passed,
// values decides.
int GetBoundsEqualValue(long*& index, int length, long n, double* values, char** texts, long& start, long& end)
{
    if (!values && !texts) return 0;
    if (start < 0 || start >= n) return 0;
    auto at = [&](long p) {
        return index ? index[p] : p;
    };
    const long ref = at(start);
    long last = start;
    if (values) {
        const double v = values[ref];
        while (last + 1 < n && std::fabs(values[at(last + 1)] - v) < 0.00001) ++last;
    } else {
        const char* r = texts[ref];
        while (last + 1 < n && sameText(texts[at(last + 1)], r, length)) ++last;
    }
    end = last;
    return 1;
}

// Narrows lo and hi in the caller's variables, so after a miss inside the range they enclose the
// gap. Searching 4 in 1 3 5 9 with two decimals moves lo to 1, then hi to 2, and returns -1.
int find_index_dbl_array(long n, long* index, double* values, double value, int decimals, long& lo, long& hi)
{
    if (!values || n <= 0 || lo < 0 || hi >= n || lo > hi) return -1;
    auto entry = [&](long p) {
        return static_cast<int>(index ? index[p] : p);
    };
    const double tol = std::pow(10.0, -decimals);
    if (value - values[hi] > tol || values[lo] - value > tol) return -1;
    if (lo == hi) return std::fabs(values[lo] - value) < tol ? entry(lo) : -1;
    for (;;) {
        if (std::fabs(value - values[lo]) <= tol) return entry(lo);
        if (std::fabs(value - values[hi]) <= tol) return entry(hi);
        // Neighbours leave nothing between them; without this exit mid would equal lo and the loop
        // would never end.
        if (lo == hi - 1) return -1;
        const long mid = lo + (hi - lo) / 2;
        if (value >= values[mid])
            lo = mid;
        else
            hi = mid;
    }
}

int find_index_char_array(long n, long* index, char** texts, char* text)
{
    if (!texts || !text || n < 1) return -1;
    auto entry = [&](long p) {
        return static_cast<int>(index ? index[p] : p);
    };
    // A single element needs its own case, because lo and hi would be equal and the exit for
    // neighbours below would never be met.
    if (n == 1) return std::strcmp(texts[0], text) == 0 ? entry(0) : -1;
    long lo = 0, hi = n - 1;
    for (;;) {
        if (std::strcmp(texts[lo], text) == 0) return entry(lo);
        if (std::strcmp(texts[hi], text) == 0) return entry(hi);
        if (lo == hi - 1) return -1;
        const long mid = lo + (hi - lo) / 2;
        if (std::strcmp(text, texts[mid]) < 0)
            hi = mid;
        else
            lo = mid;
    }
}
