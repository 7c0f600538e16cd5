// Direct and fast Fourier transforms.
//
// The fast transforms are in-place radix-4 decimation-in-time transforms (one radix-2 pass first when the
// length is an odd power of two) with exact twiddle factors from tables, applied after a bit-reversal
// permutation. The small passes run block by block so that a block stays in cache while it is worked on.
// Double data use two-complex vectors (AVX where the processor has it, SSE2 otherwise; both give the same
// bits, no fused multiply-add is used); single-precision data are worked in double and stored as float after
// every butterfly. A sign other than +1 or -1 takes the classic radix-2 route with its trigonometric
// recurrence, which uses the sign as a factor of the angle.
#include "kv/filters/fourier.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

constexpr double kTwoPiDirect = 6.283185308;
constexpr double kTwoPiFast = 6.28318530717959;

bool IsPowerOfTwo(std::uint64_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}
unsigned Log2(std::uint64_t n)
{
    return 63u - static_cast<unsigned>(__builtin_clzll(n));
}

// ---------------------------------------------------------------------------------------------------------
// Twiddle tables. The pass with quarter span m needs W^k, W^2k and W^3k for k < m, W = exp(+i*2*pi/(4m));
// they are kept as three interleaved complex arrays of m entries, built once per m and shared by every
// length and every thread (they are constants: a table never changes after it is published).

// exp(+i*2*pi*q/span), span a multiple of 4, exact on the axes.
void UnitRoot(std::uint64_t q, std::uint64_t span, double& c, double& s)
{
    q %= span;
    const std::uint64_t quarter = span / 4;
    const std::uint64_t quadrant = q / quarter;
    const std::uint64_t rest = q % quarter;
    long double cr = 1.0L;
    long double sr = 0.0L;
    if (rest != 0) {
        const long double angle = 6.283185307179586476925286766559L * static_cast<long double>(rest) /
                                  static_cast<long double>(span);
        cr = std::cos(angle);
        sr = std::sin(angle);
    }
    switch (quadrant) {
    case 0:
        c = static_cast<double>(cr);
        s = static_cast<double>(sr);
        break;
    case 1:
        c = static_cast<double>(-sr);
        s = static_cast<double>(cr);
        break;
    case 2:
        c = static_cast<double>(-cr);
        s = static_cast<double>(-sr);
        break;
    default:
        c = static_cast<double>(sr);
        s = static_cast<double>(-cr);
        break;
    }
}

std::atomic<const double*> g_stageTables[64];
std::mutex g_stageMutex;
// The tables go with the library that carries them: a plug-in that is loaded for one command and freed again
// would otherwise leave its tables behind at every load.
struct StageTablesRelease {
    ~StageTablesRelease()
    {
        for (std::atomic<const double*>& t : g_stageTables) delete[] t.exchange(nullptr);
    }
} g_stageTablesRelease;

const double* StageTwiddles(unsigned log2m)
{
    const double* table = g_stageTables[log2m].load(std::memory_order_acquire);
    if (table) return table;
    std::lock_guard<std::mutex> lock(g_stageMutex);
    table = g_stageTables[log2m].load(std::memory_order_relaxed);
    if (table) return table;
    const std::uint64_t m = std::uint64_t{1} << log2m;
    double* t = new double[6 * m];
    for (std::uint64_t j = 1; j <= 3; ++j) {
        double* w = t + 2 * m * (j - 1);
        for (std::uint64_t k = 0; k < m; ++k) UnitRoot(j * k, 4 * m, w[2 * k], w[2 * k + 1]);
    }
    g_stageTables[log2m].store(t, std::memory_order_release);
    return t;
}

// ---------------------------------------------------------------------------------------------------------
// Bit reversal of L rows of S complex values each (S = 1 for a plain series).
//
// From 64 rows on, the swaps go in blocks: a row index is split into its top three bits a, its middle bits m and
// its low three bits c, and its partner is rev(c), rev(m), rev(a). Each middle value is taken together with its
// reversal and their 8 x 8 rows are swapped at once, so every run of 8 neighbouring rows is read and written in
// one go instead of one row at a time at scattered places. The result is the same permutation.
template <class T>
void SwapRows(T* x, std::size_t i, std::size_t j, std::size_t row)
{
    T* a = x + i * row;
    T* b = x + j * row;
    for (std::size_t t = 0; t < row; ++t) std::swap(a[t], b[t]);
}

template <class T>
void BitReverseRows(T* x, std::size_t L, std::size_t S)
{
    if (L < 4) return;  // lengths 1 and 2 are their own bit reversal
    const std::size_t row = 2 * S;
    // Steps a bit-reversed counter over `bits` bits (top = 2^(bits-1)).
    auto nextReversed = [](std::size_t& j, std::size_t top) {
        std::size_t bit = top;
        while (bit != 0 && (j & bit)) {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
    };
    if (L < 64) {
        std::size_t j = 0;
        for (std::size_t i = 0; i < L; ++i) {
            if (j > i) SwapRows(x, i, j, row);
            nextReversed(j, L >> 1);
        }
        return;
    }
    constexpr unsigned b = 3;
    constexpr std::size_t B = std::size_t{1} << b;
    constexpr std::size_t rev[B] = {0, 4, 2, 6, 1, 5, 3, 7};
    const unsigned shift = Log2(L) - b;
    const std::size_t M = L >> (2 * b);
    std::size_t mr = 0;  // m reversed over its bits
    for (std::size_t m = 0; m < M; ++m) {
        if (mr >= m) {
            for (std::size_t a = 0; a < B; ++a)
                for (std::size_t c = 0; c < B; ++c) {
                    const std::size_t i = (a << shift) | (m << b) | c;
                    const std::size_t j = (rev[c] << shift) | (mr << b) | rev[a];
                    // With mr != m every pair of the two blocks is met once, here; within one block, once each way.
                    if (mr != m || j > i) SwapRows(x, i, j, row);
                }
        }
        nextReversed(mr, M >> 1);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Double-precision passes on vectors of two complex values.
typedef double v4d __attribute__((vector_size(32)));
typedef double v2d __attribute__((vector_size(16)));
typedef long long v4i __attribute__((vector_size(32)));
typedef long long v2i __attribute__((vector_size(16)));

[[gnu::always_inline]] inline v4d Load4(const double* p)
{
    v4d v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void Store4(double* p, v4d v)
{
    std::memcpy(p, &v, sizeof v);
}
[[gnu::always_inline]] inline v2d Load2(const double* p)
{
    v2d v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void Store2(double* p, v2d v)
{
    std::memcpy(p, &v, sizeof v);
}

// a * w for two complex pairs; sg = (-s, s, -s, s) turns the product into a * conj(w) for the sign -1.
[[gnu::always_inline]] inline v4d CMul(v4d a, v4d w, v4d sg)
{
    const v4d wr = __builtin_shuffle(w, v4i{0, 0, 2, 2});
    const v4d wi = __builtin_shuffle(w, v4i{1, 1, 3, 3});
    const v4d as = __builtin_shuffle(a, v4i{1, 0, 3, 2});
    return a * wr + as * (wi * sg);
}
// i * s * a.
[[gnu::always_inline]] inline v4d MulI(v4d a, v4d sg)
{
    return __builtin_shuffle(a, v4i{1, 0, 3, 2}) * sg;
}
[[gnu::always_inline]] inline v2d MulI2(v2d a, v2d sg)
{
    return __builtin_shuffle(a, v2i{1, 0}) * sg;
}

// Radix-2 pass of span 2 (twiddles 1) over n complex values.
[[gnu::always_inline]] inline void PassRadix2(double* x, std::size_t n)
{
    for (std::size_t b = 0; b < n; b += 2) {
        double* p = x + 2 * b;
        const v2d a = Load2(p);
        const v2d c = Load2(p + 2);
        Store2(p, a + c);
        Store2(p + 2, a - c);
    }
}

// Radix-4 pass of span 4 (twiddles 1).
[[gnu::always_inline]] inline void PassRadix4First(double* x, std::size_t n, v2d sg)
{
    for (std::size_t b = 0; b < n; b += 4) {
        double* p = x + 2 * b;
        const v2d a = Load2(p), bb = Load2(p + 2), c = Load2(p + 4), d = Load2(p + 6);
        const v2d s0 = a + bb, s1 = a - bb, s2 = c + d, s3 = MulI2(c - d, sg);
        Store2(p, s0 + s2);
        Store2(p + 2, s1 + s3);
        Store2(p + 4, s0 - s2);
        Store2(p + 6, s1 - s3);
    }
}

// Radix-4 pass of quarter span m >= 2 over n complex values.
[[gnu::always_inline]] inline void PassRadix4(double* x, std::size_t n, std::size_t m, const double* tw, v4d sg)
{
    const double* t1 = tw;
    const double* t2 = tw + 2 * m;
    const double* t3 = tw + 4 * m;
    for (std::size_t b = 0; b < n; b += 4 * m) {
        double* p0 = x + 2 * b;
        double* p1 = p0 + 2 * m;
        double* p2 = p1 + 2 * m;
        double* p3 = p2 + 2 * m;
        for (std::size_t k = 0; k < 2 * m; k += 4) {
            const v4d a = Load4(p0 + k);
            const v4d bb = CMul(Load4(p1 + k), Load4(t2 + k), sg);
            const v4d c = CMul(Load4(p2 + k), Load4(t1 + k), sg);
            const v4d d = CMul(Load4(p3 + k), Load4(t3 + k), sg);
            const v4d s0 = a + bb, s1 = a - bb, s2 = c + d, s3 = MulI(c - d, sg);
            Store4(p0 + k, s0 + s2);
            Store4(p1 + k, s1 + s3);
            Store4(p2 + k, s0 - s2);
            Store4(p3 + k, s1 - s3);
        }
    }
}

// Passes of rows: L rows of S >= 2 complex values, every element of a row with the same twiddle.
[[gnu::always_inline]] inline void RowsRadix2(double* x, std::size_t L, std::size_t S)
{
    for (std::size_t b = 0; b < L; b += 2) {
        double* p0 = x + 2 * b * S;
        double* p1 = p0 + 2 * S;
        for (std::size_t t = 0; t < 2 * S; t += 4) {
            const v4d a = Load4(p0 + t), c = Load4(p1 + t);
            Store4(p0 + t, a + c);
            Store4(p1 + t, a - c);
        }
    }
}

[[gnu::always_inline]] inline void RowsRadix4(double* x, std::size_t L, std::size_t S, std::size_t m, const double* tw,
                                              v4d sg)
{
    const double* t1 = tw;
    const double* t2 = tw + 2 * m;
    const double* t3 = tw + 4 * m;
    const std::size_t rowStep = 2 * S;
    for (std::size_t b = 0; b < L; b += 4 * m) {
        for (std::size_t k = 0; k < m; ++k) {
            double* p0 = x + (b + k) * rowStep;
            double* p1 = p0 + m * rowStep;
            double* p2 = p1 + m * rowStep;
            double* p3 = p2 + m * rowStep;
            const v4d w1 = {t1[2 * k], t1[2 * k + 1], t1[2 * k], t1[2 * k + 1]};
            const v4d w2 = {t2[2 * k], t2[2 * k + 1], t2[2 * k], t2[2 * k + 1]};
            const v4d w3 = {t3[2 * k], t3[2 * k + 1], t3[2 * k], t3[2 * k + 1]};
            for (std::size_t t = 0; t < rowStep; t += 4) {
                const v4d a = Load4(p0 + t);
                const v4d bb = CMul(Load4(p1 + t), w2, sg);
                const v4d c = CMul(Load4(p2 + t), w1, sg);
                const v4d d = CMul(Load4(p3 + t), w3, sg);
                const v4d s0 = a + bb, s1 = a - bb, s2 = c + d, s3 = MulI(c - d, sg);
                Store4(p0 + t, s0 + s2);
                Store4(p1 + t, s1 + s3);
                Store4(p2 + t, s0 - s2);
                Store4(p3 + t, s1 - s3);
            }
        }
    }
}

// Complex values per cache block of the series transform.
constexpr std::size_t kBlock = std::size_t{1} << 11;

// One series of n complex values (n >= 2, a power of two), bit-reversed already.
[[gnu::always_inline]] inline void SeriesPasses(double* x, std::size_t n, int sign)
{
    const double s = sign;
    const v4d sg4 = {-s, s, -s, s};
    const v2d sg2 = {-s, s};
    const unsigned logn = Log2(n);
    // Quarter spans of the radix-4 passes, smallest first.
    unsigned firstLog = 0;  // log2 of the quarter span of the first twiddled radix-4 pass
    const bool odd = (logn & 1u) != 0;
    const std::size_t block = n < kBlock ? n : kBlock;
    for (std::size_t start = 0; start < n; start += block) {
        double* xb = x + 2 * start;
        unsigned lg;
        if (odd) {
            PassRadix2(xb, block);
            lg = 1;
        } else {
            PassRadix4First(xb, block, sg2);
            lg = 2;
        }
        // lg = log2 of the span done so far; the next radix-4 pass has quarter span 2^lg.
        for (; lg + 2 <= Log2(block); lg += 2) PassRadix4(xb, block, std::size_t{1} << lg, StageTwiddles(lg), sg4);
        firstLog = lg;
    }
    for (unsigned lg = firstLog; lg + 2 <= logn; lg += 2)
        PassRadix4(x, n, std::size_t{1} << lg, StageTwiddles(lg), sg4);
}

[[gnu::always_inline]] inline void RowPasses(double* x, std::size_t L, std::size_t S, int sign)
{
    const double s = sign;
    const v4d sg4 = {-s, s, -s, s};
    const unsigned logL = Log2(L);
    unsigned lg = 0;
    if (logL & 1u) {
        RowsRadix2(x, L, S);
        lg = 1;
    }
    for (; lg + 2 <= logL; lg += 2) RowsRadix4(x, L, S, std::size_t{1} << lg, StageTwiddles(lg), sg4);
}

// Transform of `outer` blocks of L rows of S complex values along the rows' index (sign +1 or -1).
[[gnu::always_inline]] inline void AxisDoubleBody(double* x, std::size_t outer, std::size_t L, std::size_t S, int sign)
{
    for (std::size_t o = 0; o < outer; ++o) {
        double* base = x + 2 * o * L * S;
        BitReverseRows(base, L, S);
        if (S == 1)
            SeriesPasses(base, L, sign);
        else
            RowPasses(base, L, S, sign);
    }
}

__attribute__((target("avx"))) void AxisDoubleAvx(double* x, std::size_t outer, std::size_t L, std::size_t S, int sign)
{
    AxisDoubleBody(x, outer, L, S, sign);
}
void AxisDoublePlain(double* x, std::size_t outer, std::size_t L, std::size_t S, int sign)
{
    AxisDoubleBody(x, outer, L, S, sign);
}

const bool g_haveAvx = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();

void AxisDouble(double* x, std::size_t outer, std::size_t L, std::size_t S, int sign)
{
    if (L < 2) return;
    if (g_haveAvx)
        AxisDoubleAvx(x, outer, L, S, sign);
    else
        AxisDoublePlain(x, outer, L, S, sign);
}

// ---------------------------------------------------------------------------------------------------------
// Single precision: the same passes on scalars, worked in double, stored as float after every butterfly.
struct Cd {
    double r, i;
};

template <class T>
inline Cd LoadC(const T* p)
{
    return {static_cast<double>(p[0]), static_cast<double>(p[1])};
}
template <class T>
inline void StoreC(T* p, Cd v)
{
    p[0] = static_cast<T>(v.r);
    p[1] = static_cast<T>(v.i);
}
inline Cd Mul(Cd a, double wr, double wi, double s)
{
    return {a.r * wr - a.i * (s * wi), a.i * wr + a.r * (s * wi)};
}

template <class T>
void Butterfly4(T* p0, T* p1, T* p2, T* p3, const double* w1, const double* w2, const double* w3, double s)
{
    const Cd a = LoadC(p0);
    Cd bb = LoadC(p1), c = LoadC(p2), d = LoadC(p3);
    if (w1) {
        bb = Mul(bb, w2[0], w2[1], s);
        c = Mul(c, w1[0], w1[1], s);
        d = Mul(d, w3[0], w3[1], s);
    }
    const Cd s0{a.r + bb.r, a.i + bb.i}, s1{a.r - bb.r, a.i - bb.i}, s2{c.r + d.r, c.i + d.i};
    const Cd cd{c.r - d.r, c.i - d.i};
    const Cd s3{-s * cd.i, s * cd.r};
    StoreC(p0, Cd{s0.r + s2.r, s0.i + s2.i});
    StoreC(p1, Cd{s1.r + s3.r, s1.i + s3.i});
    StoreC(p2, Cd{s0.r - s2.r, s0.i - s2.i});
    StoreC(p3, Cd{s1.r - s3.r, s1.i - s3.i});
}

template <class T>
void AxisScalar(T* x, std::size_t outer, std::size_t L, std::size_t S, int sign)
{
    if (L < 2) return;
    const double s = sign;
    const unsigned logL = Log2(L);
    const std::size_t row = 2 * S;
    for (std::size_t o = 0; o < outer; ++o) {
        T* base = x + 2 * o * L * S;
        BitReverseRows(base, L, S);
        unsigned lg = 0;
        if (logL & 1u) {
            for (std::size_t b = 0; b < L; b += 2) {
                T* p0 = base + b * row;
                T* p1 = p0 + row;
                for (std::size_t t = 0; t < row; t += 2) {
                    const Cd a = LoadC(p0 + t), c = LoadC(p1 + t);
                    StoreC(p0 + t, Cd{a.r + c.r, a.i + c.i});
                    StoreC(p1 + t, Cd{a.r - c.r, a.i - c.i});
                }
            }
            lg = 1;
        }
        for (; lg + 2 <= logL; lg += 2) {
            const std::size_t m = std::size_t{1} << lg;
            const double* tw = lg == 0 ? nullptr : StageTwiddles(lg);
            for (std::size_t b = 0; b < L; b += 4 * m) {
                for (std::size_t k = 0; k < m; ++k) {
                    T* p0 = base + (b + k) * row;
                    T* p1 = p0 + m * row;
                    T* p2 = p1 + m * row;
                    T* p3 = p2 + m * row;
                    const double* w1 = tw ? tw + 2 * k : nullptr;
                    const double* w2 = tw ? tw + 2 * m + 2 * k : nullptr;
                    const double* w3 = tw ? tw + 4 * m + 2 * k : nullptr;
                    for (std::size_t t = 0; t < row; t += 2) Butterfly4(p0 + t, p1 + t, p2 + t, p3 + t, w1, w2, w3, s);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// The classic radix-2 transform with the trigonometric recurrence (one-based data and dimension list), for
// signs other than +1 and -1.
template <class T>
void RecurrenceTransform(T* data, const std::uint64_t* nn, int ndim, int isign)
{
    std::uint64_t ntot = 1;
    for (int idim = 1; idim <= ndim; ++idim) ntot *= nn[idim];
    std::uint64_t nprev = 1;
    for (int idim = ndim; idim >= 1; --idim) {
        const std::uint64_t n = nn[idim];
        const std::uint64_t nrem = ntot / (n * nprev);
        const std::uint64_t ip1 = nprev << 1;
        const std::uint64_t ip2 = ip1 * n;
        const std::uint64_t ip3 = ip2 * nrem;
        std::uint64_t i2rev = 1;
        for (std::uint64_t i2 = 1; i2 <= ip2; i2 += ip1) {
            if (i2 < i2rev) {
                for (std::uint64_t i1 = i2; i1 <= i2 + ip1 - 2; i1 += 2) {
                    for (std::uint64_t i3 = i1; i3 <= ip3; i3 += ip2) {
                        const std::uint64_t i3rev = i2rev + i3 - i2;
                        std::swap(data[i3], data[i3rev]);
                        std::swap(data[i3 + 1], data[i3rev + 1]);
                    }
                }
            }
            std::uint64_t ibit = ip2 >> 1;
            while (ibit >= ip1 && i2rev > ibit) {
                i2rev -= ibit;
                ibit >>= 1;
            }
            i2rev += ibit;
        }
        std::uint64_t ifp1 = ip1;
        while (ifp1 < ip2) {
            const std::uint64_t ifp2 = ifp1 << 1;
            const double theta = isign * (kTwoPiFast / static_cast<double>(ifp2 / ip1));
            double wtemp = std::sin(0.5 * theta);
            const double wpr = -2.0 * wtemp * wtemp;
            const double wpi = std::sin(theta);
            double wr = 1.0;
            double wi = 0.0;
            for (std::uint64_t i3 = 1; i3 <= ifp1; i3 += ip1) {
                for (std::uint64_t i1 = i3; i1 <= i3 + ip1 - 2; i1 += 2) {
                    for (std::uint64_t i2 = i1; i2 <= ip3; i2 += ifp2) {
                        const std::uint64_t k1 = i2;
                        const std::uint64_t k2 = k1 + ifp1;
                        const double tempr = wr * data[k2] - wi * data[k2 + 1];
                        const double tempi = wr * data[k2 + 1] + wi * data[k2];
                        data[k2] = static_cast<T>(data[k1] - tempr);
                        data[k2 + 1] = static_cast<T>(data[k1 + 1] - tempi);
                        data[k1] = static_cast<T>(data[k1] + tempr);
                        data[k1 + 1] = static_cast<T>(data[k1 + 1] + tempi);
                    }
                }
                wtemp = wr;
                wr = wtemp * wpr - wi * wpi + wr;
                wi = wi * wpr + wtemp * wpi + wi;
            }
            ifp1 = ifp2;
        }
        nprev *= n;
    }
}

// Checks a one-based dimension list; false when a length is not a power of two or the product overflows.
bool ValidDims(const std::uint64_t* nn, int ndim, std::uint64_t& total)
{
    if (ndim < 1) return false;
    total = 1;
    for (int d = 1; d <= ndim; ++d) {
        if (!IsPowerOfTwo(nn[d])) return false;
        if (total > (std::uint64_t{1} << 60) / nn[d]) return false;
        total *= nn[d];
    }
    return true;
}

template <class T>
void Transform(T* data, const std::uint64_t* nn, int ndim, int sign)
{
    std::uint64_t total = 0;
    if (data == nullptr || !ValidDims(nn, ndim, total)) return;
    if (sign != 1 && sign != -1) {
        RecurrenceTransform(data, nn, ndim, sign);
        return;
    }
    T* x = data + 1;
    std::uint64_t S = 1;
    for (int d = ndim; d >= 1; --d) {
        const std::uint64_t L = nn[d];
        const std::uint64_t outer = total / (L * S);
        if constexpr (std::is_same_v<T, double>) {
            if (S == 1 || S % 2 == 0)
                AxisDouble(x, outer, L, S, sign);
            else
                AxisScalar(x, outer, L, S, sign);
        } else {
            AxisScalar(x, outer, L, S, sign);
        }
        S *= L;
    }
}

template <class T>
void TransformDims(T* data, const std::uint32_t* dims, int ndim, int sign)
{
    if (dims == nullptr || ndim < 1 || ndim > 64) return;
    std::uint64_t nn[65];
    nn[0] = 0;
    for (int d = 1; d <= ndim; ++d) nn[d] = dims[d];
    Transform(data, nn, ndim, sign);
}

// Frequency of coefficient j on the axis of the direct transform (Nyquist positive).
double DirectFrequency(int j, int n, double dt)
{
    const int h = n / 2;
    return (j <= h ? static_cast<double>(j) : static_cast<double>(j - n)) / (static_cast<double>(n) * dt);
}

void DirectTransform(double dt, int n, const double* re, const double* im, double* outRe, double* outIm, double* freq,
                     int sign)
{
    if (n <= 0 || std::fabs(dt) < 1e-10) return;
    for (int j = 0; j < n; ++j) {
        outRe[j] = 0.0;
        outIm[j] = 0.0;
    }
    for (int j = 0; j < n; ++j) {
        const double w = (static_cast<double>(sign) * j * kTwoPiDirect) / n;
        double sr = 0.0;
        double si = 0.0;
        for (int k = 0; k < n; ++k) {
            const double theta = k * w;
            const double c = std::cos(theta);
            const double d = std::sin(theta);
            sr += c * re[k] - d * im[k];
            si += d * re[k] + c * im[k];
        }
        outRe[j] += sr;
        outIm[j] += si;
        if (freq) freq[j] = DirectFrequency(j, n, dt);
    }
    if (sign == -1) {
        for (int j = 0; j < n; ++j) {
            outRe[j] /= n;
            outIm[j] /= n;
        }
    }
}

}  // namespace

void DiscreteFourierTransform(double dt, int n, const double* re, const double* im, double* outRe, double* outIm,
                              double* freq, int sign)
{
    DirectTransform(dt, n, re, im, outRe, outIm, freq, sign);
}

void fourn_dbl(double* data, std::uint32_t* dims, int ndim, int sign)
{
    TransformDims(data, dims, ndim, sign);
}

extern "C" {

void Export_DiscreteFourierTransform(int wantFrequencies, double dt, int n, const double* re, const double* im,
                                     double* outRe, double* outIm, double* freq)
{
    DirectTransform(dt, n, re, im, outRe, outIm, wantFrequencies == 1 ? freq : nullptr, 1);
}

void Export_InverseDiscreteFourierTransform(double dt, int n, const double* re, const double* im, double* outRe,
                                            double* outIm, double* freq)
{
    DirectTransform(dt, n, re, im, outRe, outIm, freq, -1);
}

void Export_OutputPowerDiscreteFourierTransform(double dt, int n, const double* x, double* amplitude, double* freq)
{
    if (n <= 0 || std::fabs(dt) < 1e-10) return;
    std::vector<double> re(x, x + n), im(n, 0.0), outRe(n), outIm(n);
    DirectTransform(dt, n, re.data(), im.data(), outRe.data(), outIm.data(), freq, 1);
    for (int j = 0; j < n; ++j) amplitude[j] = std::sqrt(outRe[j] * outRe[j] + outIm[j] * outIm[j]);
}

void Export_FFTFourierTransform(double dt, int n, const double* re, const double* im, double* outRe, double* outIm,
                                double* freq, int sign)
{
    if (n <= 0 || !IsPowerOfTwo(static_cast<std::uint64_t>(n))) return;
    std::vector<double> work(2 * static_cast<std::size_t>(n) + 1);
    for (int k = 0; k < n; ++k) {
        work[2 * k + 1] = re[k];
        work[2 * k + 2] = im[k];
    }
    std::uint32_t dims[2] = {0, static_cast<std::uint32_t>(n)};
    fourn_dbl(work.data(), dims, 1, sign);
    for (int k = 0; k < n; ++k)
        freq[k] = (2 * static_cast<long long>(k) < n ? static_cast<double>(k) : static_cast<double>(k - n)) /
                  (static_cast<double>(n) * dt);
    if (sign == -1) {
        for (std::size_t i = 1; i <= 2 * static_cast<std::size_t>(n); ++i) work[i] /= n;
    }
    for (int k = 0; k < n; ++k) {
        outRe[k] = work[2 * k + 1];
        outIm[k] = work[2 * k + 2];
    }
}

void Export_FFTFourierTransformFreq(double dt, int n, const double* re, const double* im, double* outRe, double* outIm,
                                    double* freq, int sign)
{
    if (n <= 0 || n > (1 << 30)) return;
    int N = 1;
    while (N < n) N *= 2;
    std::vector<double> r(N, 0.0), i(N, 0.0), f(N);
    std::copy(re, re + n, r.begin());
    std::copy(im, im + n, i.begin());
    Export_FFTFourierTransform(dt, N, r.data(), i.data(), r.data(), i.data(), f.data(), sign);
    std::copy(r.begin(), r.begin() + n, outRe);
    std::copy(i.begin(), i.begin() + n, outIm);
    std::copy(f.begin(), f.begin() + n, freq);
}

void Export_Fourier_Transform_1D_Double(double* data, unsigned long n, int sign)
{
    const std::uint64_t nn[2] = {0, n};
    Transform(data, nn, 1, sign);
}

void Export_Fourier_Transform_Multi_Double(double* data, std::uint32_t* dims, int ndim, int sign)
{
    fourn_dbl(data, dims, ndim, sign);
}

void Export_Difference(int order, int n, const double* in, double* out)
{
    if (n <= 0) return;
    std::vector<double> a(in, in + n), b(n);
    for (int pass = 0; pass < order; ++pass) {
        b[0] = 0.0;
        for (int k = 1; k < n; ++k) b[k] = a[k] - a[k - 1];
        a.swap(b);
    }
    std::copy(a.begin(), a.end(), out);
}

}  // extern "C"

void four1(float* data, unsigned long n, int sign)
{
    const std::uint64_t nn[2] = {0, n};
    Transform(data, nn, 1, sign);
}

void fourn(float* data, std::uint32_t* dims, int ndim, int sign)
{
    TransformDims(data, dims, ndim, sign);
}
