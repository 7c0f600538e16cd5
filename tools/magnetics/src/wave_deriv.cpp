// Grid derivatives in the wave-number domain and the quartile outlier filter.
//
// The grid (mean removed, borders tapered) is transformed once; its x and y derivative spectra are joined
// into one complex spectrum (x derivative as the real part, y derivative as the imaginary part of the
// result) and the vertical derivative spectrum is formed in place, so two inverse transforms give the three
// outputs. Joining is exact because each output is the real part of its own inverse transform, that is the
// inverse of the Hermitian part of its spectrum: for i*wx*F that part is i*wx*F itself except on the
// Nyquist row of x, where it vanishes (likewise the Nyquist column for y); |w|*F is Hermitian throughout.
#include "kv/magnetics/wave_deriv.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "kv/core/label_sort.h"
#include "kv/filters/fourier.h"
#include "kv/missing.h"
#include "kv/numeric/constants.h"
#include "kv/prompt.h"

namespace {

using kv::kMissing;
constexpr double kPi = kvnum::kPi;
constexpr double kTwoPi = 2.0 * kvnum::kPi;

bool IsMissing(double v)
{
    return !(std::fabs(v) < kMissing);
}
bool IsPowerOfTwo(int n)
{
    return n >= 2 && (n & (n - 1)) == 0;
}

// Width of the taper at each end of an axis of n points: trunc(percent * 0.01 * (n div 2)), worked in single
// precision (so that 100 % gives the whole half-length), kept within 0 .. n div 2.
int TaperWidth(int percent, int n)
{
    const float width = static_cast<float>(percent) * 0.01f * static_cast<float>(n / 2);
    if (!(width > 0.0f)) return 0;
    if (width >= static_cast<float>(n / 2)) return n / 2;
    return static_cast<int>(width);
}

// Cosine-bell weights of one axis; a width of 0 leaves every weight at 1.
std::vector<double> TaperWeights(int n, int e)
{
    std::vector<double> w(static_cast<std::size_t>(n), 1.0);
    if (e <= 0) return w;
    for (int i = 0; i < n; ++i) {
        if (i < e)
            w[i] = 0.5 * (1.0 + std::cos(kPi * (i - e) / e));
        else if (i >= n - e)
            w[i] = 0.5 * (1.0 + std::cos(kPi * (i - (n - e)) / e));
    }
    return w;
}

// Angular wave numbers of one axis: 2*pi*k with k = i / (n d) up to n div 2, i / (n d) - 1 / d above.
std::vector<double> WaveNumbers(int n, double d)
{
    std::vector<double> w(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        double k = i / (n * d);
        if (i > n / 2) k -= 1.0 / d;
        w[i] = kTwoPi * k;
    }
    return w;
}

// Memory this process can still take: the kernel's estimate of available memory, bounded by the address
// space limit.
double AvailableBytes()
{
    double available = -1.0;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    double value = 0.0;
    std::string unit;
    while (meminfo >> key >> value >> unit) {
        if (key == "MemAvailable:") {
            available = value * 1024.0;
            break;
        }
    }
    if (available < 0.0) {
        const long pages = sysconf(_SC_AVPHYS_PAGES);
        const long size = sysconf(_SC_PAGESIZE);
        available = pages > 0 && size > 0 ? static_cast<double>(pages) * static_cast<double>(size) : 0.0;
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        available = std::min(available, static_cast<double>(limit.rlim_cur));
    return available;
}

int RefuseMemory(int nx, int ny, double needed, double available)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "The grid of %d x %d points is too large: its transforms need %.0f MB of memory and only "
                  "%.0f MB are available.",
                  nx, ny, needed / 1048576.0, available / 1048576.0);
    return AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// A one-based interleaved complex array of n elements (fourn_dbl's layout), its data 64-byte aligned. Large
// arrays are placed on huge pages where the system offers them: they are written once in full right after
// allocation, and faulting them in page by page would cost as much as a transform.
struct AlignedFree {
    std::size_t alignment = 64;
    void operator()(double* p) const { ::operator delete[](p, std::align_val_t(alignment)); }
};

struct Spectrum {
    static constexpr std::size_t kHuge = std::size_t{2} << 20;
    std::unique_ptr<double[], AlignedFree> block;
    double* data = nullptr;  // complex element k at data[2k], data[2k + 1]

    bool Allocate(std::size_t n)
    {
        const std::size_t bytes = (2 * n + 8) * sizeof(double);
        const std::size_t alignment = bytes >= 2 * kHuge ? kHuge : 64;
        double* p = static_cast<double*>(::operator new[](bytes, std::align_val_t(alignment), std::nothrow));
        if (!p) return false;
        if (alignment == kHuge) madvise(p, bytes, MADV_HUGEPAGE);  // only advice: failure changes nothing
        block = std::unique_ptr<double[], AlignedFree>(p, AlignedFree{alignment});
        data = p + 8;
        return true;
    }
    double* OneBased() { return block.get() + 7; }
};

double MeanOfValid(double** grid, int nx, int ny)
{
    double sum = 0.0;
    std::size_t count = 0;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            if (!IsMissing(grid[i][j])) {
                sum += grid[i][j];
                ++count;
            }
    return count ? sum / static_cast<double>(count) : 0.0;
}

int Derivatives(int taperX, int taperY, int nx, int ny, float dx, float dy, double** grid, double** outX, double** outY,
                double** outZ)
{
    if (!IsPowerOfTwo(nx)) return AfxMessageBox("Number of points along x direction is not power of 2.");
    if (!IsPowerOfTwo(ny)) return AfxMessageBox("Number of points along y direction is not power of 2.");
    if (!(static_cast<double>(dx) > 1e-10)) return AfxMessageBox("Deltax is too small");
    if (!(static_cast<double>(dy) > 1e-10)) return AfxMessageBox("Deltay is too small");

    // Two complex arrays of nx*ny elements; refused before any allocation when they cannot fit.
    const std::uint64_t nodes = static_cast<std::uint64_t>(nx) * static_cast<std::uint64_t>(ny);
    const double needed = 2.0 * 16.0 * static_cast<double>(nodes);
    const double available = AvailableBytes();
    if (needed > available) return RefuseMemory(nx, ny, needed, available);
    Spectrum spectrum, joined;
    if (!spectrum.Allocate(nodes) || !joined.Allocate(nodes)) return RefuseMemory(nx, ny, needed, available);

    // Mean removal and taper, in place; missing nodes keep their marker.
    const double mean = MeanOfValid(grid, nx, ny);
    const std::vector<double> wx = TaperWeights(nx, TaperWidth(taperX, nx));
    const std::vector<double> wy = TaperWeights(ny, TaperWidth(taperY, ny));
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            if (!IsMissing(grid[i][j])) grid[i][j] = wx[i] * wy[j] * (grid[i][j] - mean);

    // The tapered grid less its mean fills the spectrum; missing nodes take that mean, so they enter as 0.
    const double level = MeanOfValid(grid, nx, ny);
    double* F = spectrum.data;
    for (int i = 0; i < nx; ++i) {
        double* row = F + 2 * static_cast<std::size_t>(i) * ny;
        for (int j = 0; j < ny; ++j) {
            row[2 * j] = IsMissing(grid[i][j]) ? 0.0 : grid[i][j] - level;
            row[2 * j + 1] = 0.0;
        }
    }
    std::uint32_t dims[3] = {0, static_cast<std::uint32_t>(nx), static_cast<std::uint32_t>(ny)};
    fourn_dbl(spectrum.OneBased(), dims, 2, 1);

    // i*wx*F + i*(i*wy*F) without the Nyquist terms of each axis, then |w|*F in place.
    const std::vector<double> ox = WaveNumbers(nx, dx);
    const std::vector<double> oy = WaveNumbers(ny, dy);
    double* C = joined.data;
    for (int i = 0; i < nx; ++i) {
        const double ax = i == nx / 2 ? 0.0 : ox[i];
        const std::size_t base = 2 * static_cast<std::size_t>(i) * ny;
        for (int j = 0; j < ny; ++j) {
            const double ay = j == ny / 2 ? 0.0 : oy[j];
            const std::size_t k = base + 2 * static_cast<std::size_t>(j);
            const double re = F[k], im = F[k + 1];
            C[k] = -ax * im - ay * re;
            C[k + 1] = ax * re - ay * im;
            const double modulus = std::sqrt(ox[i] * ox[i] + oy[j] * oy[j]);
            F[k] = modulus * re;
            F[k + 1] = modulus * im;
        }
    }
    fourn_dbl(joined.OneBased(), dims, 2, -1);
    fourn_dbl(spectrum.OneBased(), dims, 2, -1);

    // Divided by nx*ny (a power of two, so the reciprocal is exact) and negated.
    const double scale = -1.0 / static_cast<double>(nodes);
    for (int i = 0; i < nx; ++i) {
        const std::size_t base = 2 * static_cast<std::size_t>(i) * ny;
        for (int j = 0; j < ny; ++j) {
            const std::size_t k = base + 2 * static_cast<std::size_t>(j);
            if (IsMissing(grid[i][j])) {
                outX[i][j] = outY[i][j] = outZ[i][j] = kMissing;
            } else {
                outX[i][j] = C[k] * scale;
                outY[i][j] = C[k + 1] * scale;
                outZ[i][j] = F[k] * scale;
            }
        }
    }
    return 0;
}

// Median of the sorted records lo..hi.
double Median(const std::vector<set_element_label>& s, long lo, long hi)
{
    const long count = hi - lo + 1;
    const long mid = lo + (count - 1) / 2;
    return count % 2 ? s[mid].value : (s[mid].value + s[mid + 1].value) / 2.0;
}

}  // namespace

extern "C" {

int Export_ComputeFFTDerivativesKnowPercent(int taperX, int taperY, int nx, int ny, float dx, float dy, double** grid,
                                            double** derivX, double** derivY, double** derivZ)
{
    return Derivatives(taperX, taperY, nx, ny, dx, dy, grid, derivX, derivY, derivZ);
}

int Export_ComputeFFTDerivatives(int nx, int ny, float dx, float dy, double** grid, double** derivX, double** derivY,
                                 double** derivZ)
{
    return Derivatives(10, 10, nx, ny, dx, dy, grid, derivX, derivY, derivZ);
}

void Export_EliminateData(int n, double* values, double* result)
{
    if (n <= 0) return;
    std::vector<set_element_label> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        s[i].value = values[i];
        s[i].label = 1;
    }
    QuickSort_Double_Ele_Label(s, 0, n - 1);

    const double M = Median(s, 0, n - 1);
    const bool odd = n % 2 != 0;
    double q1 = M, q3 = M;
    for (long k = odd ? (n - 1) / 2 - 1 : n / 2 - 1; k >= 0; --k)
        if (s[k].value < M) {
            q1 = Median(s, 0, k);
            break;
        }
    for (long k = odd ? (n - 1) / 2 + 1 : n / 2; k < n; ++k)
        if (s[k].value > M) {
            q3 = Median(s, k, n - 1);
            break;
        }
    const double spread = q3 - q1;
    for (int i = 0; i < n; ++i) {
        const double v = values[i];
        const bool passes = !(spread > 0.0) || (q1 - 10.5 * spread <= v && v <= q3 + 10.5 * spread);
        result[i] = passes ? v : kMissing;
    }
}

}  // extern "C"
