// Running mean, median and Gaussian filters over windows counted in samples, and their grid forms.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "filters_internal.h"
#include "kv/filters/zuduzuvado.h"
#include "kv/numeric/constants.h"

namespace {

using zdz::IsDummyMagnitude;

// ---- mean: dummies (value 1e30 or more) are taken out, the gaps closed, and put back in place ----------------
template <class T>
void RunningMean(const T* input, T* output, int n, int w)
{
    if (n <= 0 || w < 0) return;
    std::vector<T> valid;
    valid.reserve(n);
    for (int i = 0; i < n; ++i)
        if (static_cast<double>(input[i]) < zdz::kDummy) valid.push_back(input[i]);
    const int m = static_cast<int>(valid.size());
    std::vector<T> means(m);
    for (int p = 0; p < m; ++p) {
        const int lo = std::max(0, p - w);
        const int hi = std::min(m - 1, p + w);
        double sum = 0.0;
        for (int q = lo; q <= hi; ++q) sum += valid[q];
        means[p] = static_cast<T>(sum / (hi - lo + 1));
    }
    int next = 0;
    for (int i = 0; i < n; ++i) output[i] = static_cast<double>(input[i]) < zdz::kDummy ? means[next++] : input[i];
}

// ---- median ----------------------------------------------------------------------------------------------------
// The output of sample i from its sorted window of c values, given s[(c-1)/2] (lower) and s[c/2] (upper): the
// middle value, or the mean of the two middle values; a dummy middle value gives the input sample back.
template <class T>
T SelectMedian(T lower, T upper, std::size_t c, T sample)
{
    if (c % 2 == 1) return IsDummyMagnitude(lower) ? sample : lower;
    const bool a = !IsDummyMagnitude(lower), b = !IsDummyMagnitude(upper);
    if (a && b) return static_cast<T>((lower + upper) * 0.5);
    if (a) return lower;
    if (b) return upper;
    return sample;
}

// Windows up to this many samples keep a sorted copy of the window, updated by one removal and one insertion
// per step; larger windows use two indexed heaps (O(log w) per step).
constexpr int kSortedWindowLimit = 129;

template <class T>
void MedianSortedWindow(const T* in, T* out, int n, int w)
{
    std::vector<T> s;
    s.reserve(2 * static_cast<std::size_t>(w) + 1);
    int lo = 0, hi = -1;  // the samples in s
    for (int i = 0; i < n; ++i) {
        const int wantLo = std::max(0, i - w);
        const int wantHi = std::min(n - 1, i + w);
        while (hi < wantHi) {
            ++hi;
            s.insert(std::upper_bound(s.begin(), s.end(), in[hi]), in[hi]);
        }
        while (lo < wantLo) {
            s.erase(std::lower_bound(s.begin(), s.end(), in[lo]));
            ++lo;
        }
        const std::size_t c = s.size();
        out[i] = SelectMedian(s[(c - 1) / 2], s[c / 2], c, in[i]);
    }
}

// Two heaps over the window: `low` (a max-heap) holds the ceil(c/2) smallest values, `high` (a min-heap) the
// others; every sample knows its heap and place, so the sample that leaves the window is taken out directly.
template <class T>
class WindowHeaps {
public:
    WindowHeaps(const T* values, int n) : v_(values), where_(n, 0), place_(n, 0) { }

    void Insert(int i)
    {
        if (low_.empty() || !(Top(low_) < v_[i]))
            Push(low_, i, true);
        else
            Push(high_, i, false);
        Balance();
    }
    void Erase(int i)
    {
        if (where_[i] == 1)
            Remove(low_, place_[i], true);
        else
            Remove(high_, place_[i], false);
        Balance();
    }
    std::size_t Count() const { return low_.size() + high_.size(); }
    T Lower() const { return Top(low_); }  // the middle value for an odd count, the lower one for an even count
    T Upper() const { return high_.empty() ? Top(low_) : v_[high_[0]]; }

private:
    T Top(const std::vector<int>& h) const { return v_[h[0]]; }
    // True when a must sit above b in the heap.
    bool Above(int a, int b, bool max) const { return max ? v_[b] < v_[a] : v_[a] < v_[b]; }
    void Set(std::vector<int>& h, std::size_t pos, int i, bool max)
    {
        h[pos] = i;
        where_[i] = max ? 1 : 2;
        place_[i] = pos;
    }
    void SiftUp(std::vector<int>& h, std::size_t pos, bool max)
    {
        const int i = h[pos];
        while (pos > 0) {
            const std::size_t parent = (pos - 1) / 2;
            if (!Above(i, h[parent], max)) break;
            Set(h, pos, h[parent], max);
            pos = parent;
        }
        Set(h, pos, i, max);
    }
    void SiftDown(std::vector<int>& h, std::size_t pos, bool max)
    {
        const int i = h[pos];
        const std::size_t size = h.size();
        for (;;) {
            std::size_t child = 2 * pos + 1;
            if (child >= size) break;
            if (child + 1 < size && Above(h[child + 1], h[child], max)) ++child;
            if (!Above(h[child], i, max)) break;
            Set(h, pos, h[child], max);
            pos = child;
        }
        Set(h, pos, i, max);
    }
    void Push(std::vector<int>& h, int i, bool max)
    {
        h.push_back(i);
        SiftUp(h, h.size() - 1, max);
    }
    void Remove(std::vector<int>& h, std::size_t pos, bool max)
    {
        const int last = h.back();
        h.pop_back();
        if (pos == h.size()) return;
        Set(h, pos, last, max);
        SiftUp(h, pos, max);
        SiftDown(h, place_[last], max);
    }
    int PopTop(std::vector<int>& h, bool max)
    {
        const int i = h[0];
        Remove(h, 0, max);
        return i;
    }
    void Balance()
    {
        const std::size_t want = (Count() + 1) / 2;
        while (low_.size() > want) Push(high_, PopTop(low_, true), false);
        while (low_.size() < want) Push(low_, PopTop(high_, false), true);
    }

    const T* v_;
    std::vector<int> low_, high_;
    std::vector<unsigned char> where_;
    std::vector<std::size_t> place_;
};

template <class T>
void MedianHeaps(const T* in, T* out, int n, int w)
{
    WindowHeaps<T> heaps(in, n);
    int lo = 0, hi = -1;
    for (int i = 0; i < n; ++i) {
        const int wantLo = std::max(0, i - w);
        const int wantHi = std::min(n - 1, i + w);
        while (hi < wantHi) heaps.Insert(++hi);
        while (lo < wantLo) heaps.Erase(lo++);
        out[i] = SelectMedian(heaps.Lower(), heaps.Upper(), heaps.Count(), in[i]);
    }
}

template <class T>
int RunningMedian(const T* input, T* output, int n, int w)
{
    if (n <= 0 || w < 0) return 0;
    int result = 0;
    for (int i = 0; i < n; ++i)
        if (IsDummyMagnitude(input[i])) {
            result = -1;
            break;
        }
    if (2 * static_cast<long>(w) + 1 <= kSortedWindowLimit)
        MedianSortedWindow(input, output, n, w);
    else
        MedianHeaps(input, output, n, w);
    return result;
}

// ---- Gaussian: dummies (magnitude 1e30 or more) are left out of every sum, so short gaps are filled ---------
template <class T>
void RunningGaussian(const T* input, T* output, int n, double sigma, int radius)
{
    if (n <= 0) return;
    long h;
    if (radius == 0) {
        const double span = 3.0 * (sigma - 1e-9) + 2.0;  // truncated towards zero
        h = !(span >= 1.0) ? 0 : (span >= n ? n : static_cast<long>(span));
    } else if (radius > 0) {
        h = static_cast<long>(radius) + 1;
    } else {
        h = n;
    }
    h = std::min<long>(h, n);  // offsets beyond the series reach nothing
    if (h < 1) {
        std::copy(input, input + n, output);
        return;
    }
    std::vector<T> weight(h);
    const double norm = sigma * std::sqrt(2.0 * kvnum::kPi);
    for (long k = 0; k < h; ++k)
        weight[k] = static_cast<T>(std::exp(-static_cast<double>(k * k) / (2.0 * sigma * sigma)) / norm);
    for (int i = 0; i < n; ++i) {
        double S = 0.0, W = 0.0;
        const long kLo = std::max<long>(-(h - 1), -i);
        const long kHi = std::min<long>(h - 1, n - 1 - i);
        for (long k = kLo; k <= kHi; ++k) {
            const T v = input[i + k];
            if (IsDummyMagnitude(v)) continue;
            const double g = weight[k < 0 ? -k : k];
            S += g * v;
            W += g;
        }
        output[i] = (W == 0.0 || std::isnan(W)) ? input[i] : static_cast<T>(S / W);
    }
}

// Column c of a grid, as a series, and back.
void TakeColumn(const float* grid, int nRows, int nCols, int c, std::vector<float>& col)
{
    col.resize(nRows);
    for (int r = 0; r < nRows; ++r) col[r] = grid[static_cast<std::size_t>(r) * nCols + c];
}
void PutColumn(float* grid, int nRows, int nCols, int c, const std::vector<float>& col)
{
    for (int r = 0; r < nRows; ++r) grid[static_cast<std::size_t>(r) * nCols + c] = col[r];
}

// A row pass into a temporary grid, then a column pass into the output.
template <class RowFilter, class ColFilter>
void Separable(const float* input, float* output, int nRows, int nCols, RowFilter rowFilter, ColFilter colFilter)
{
    const std::size_t count = static_cast<std::size_t>(nRows) * nCols;
    std::vector<float> temp(count);
    for (int r = 0; r < nRows; ++r)
        rowFilter(input + static_cast<std::size_t>(r) * nCols, temp.data() + static_cast<std::size_t>(r) * nCols);
    std::vector<float> col, filtered(nRows);
    for (int c = 0; c < nCols; ++c) {
        TakeColumn(temp.data(), nRows, nCols, c, col);
        colFilter(col.data(), filtered.data());
        PutColumn(output, nRows, nCols, c, filtered);
    }
}

}  // namespace

extern "C" {

void One_Dimensional_Mean_Filter(float* input, float* output, int n, int w)
{
    RunningMean(input, output, n, w);
}

void Export_OneD_Mean_Filter_Double_Version(double* input, double* output, int n, int w)
{
    RunningMean(input, output, n, w);
}

int ONE_DIMENSION_Median_Filter(float* input, float* output, int n, int w)
{
    return RunningMedian(input, output, n, w);
}

int Export_One_Dimensinal_Median_Filter_Check_Data_Double_Version(double* input, double* output, int n, int w)
{
    return RunningMedian(input, output, n, w);
}

void One_Dimensional_Gaussian_Filter(float* input, float* output, int n, float sigma, int radius)
{
    RunningGaussian(input, output, n, static_cast<double>(sigma), radius);
}

void Export_Gaussian_Filter_Double(double* input, double* output, int n, double sigma, int radius)
{
    RunningGaussian(input, output, n, sigma, radius);
}

// The second name of Export_Gaussian_Filter_Double: the same entry point.
void Export_OneD_Gaussian_Filter_Double_Version(double* input, double* output, int n, double sigma, int radius)
    __attribute__((alias("Export_Gaussian_Filter_Double")));

}  // extern "C"

void Two_Dimensional_Mean_Filter(float* input, float* output, int nRows, int nCols, int wRow, int wCol)
{
    if (nRows < 1 || nCols < 1 || wRow < 0 || wCol < 0) return;
    Separable(
        input, output, nRows, nCols, [&](const float* in, float* out) { RunningMean(in, out, nCols, wRow); },
        [&](const float* in, float* out) { RunningMean(in, out, nRows, wCol); });
}

void Two_Dimensional_Gaussian_Filter(float* input, float* output, int nRows, int nCols, float sigmaRow, float sigmaCol,
                                     int radiusRow, int radiusCol)
{
    if (nRows < 1 || nCols < 1) return;
    Separable(
        input, output, nRows, nCols,
        [&](const float* in, float* out) { RunningGaussian(in, out, nCols, static_cast<double>(sigmaRow), radiusRow); },
        [&](const float* in, float* out) {
            RunningGaussian(in, out, nRows, static_cast<double>(sigmaCol), radiusCol);
        });
}

void TwoD_Median_Filter(float* input, float* output, int nRows, int nCols, int rowExtent, int colExtent)
{
    if (nRows < 1 || nCols < 1 || rowExtent < 1 || colExtent < 1) return;
    std::vector<float> block;
    block.reserve(static_cast<std::size_t>(2 * rowExtent - 1) * (2 * colExtent - 1));
    for (int r = 0; r < nRows; ++r) {
        for (int c = 0; c < nCols; ++c) {
            block.clear();
            const int r0 = std::max(0, r - (rowExtent - 1)), r1 = std::min(nRows - 1, r + rowExtent - 1);
            const int c0 = std::max(0, c - (colExtent - 1)), c1 = std::min(nCols - 1, c + colExtent - 1);
            for (int i = r0; i <= r1; ++i)
                for (int j = c0; j <= c1; ++j) block.push_back(input[static_cast<std::size_t>(i) * nCols + j]);
            std::sort(block.begin(), block.end());
            const std::size_t k = block.size();
            output[static_cast<std::size_t>(r) * nCols + c] =
                k % 2 == 1 ? block[k / 2] : static_cast<float>((block[k / 2 - 1] + block[k / 2]) * 0.5);
        }
    }
}
