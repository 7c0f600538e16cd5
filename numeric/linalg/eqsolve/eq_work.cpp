/*
 * Supplies the work arrays, reports and small column-major matrix routines that the solvers are
 * built from. A solver sizes its arrays with Count, obtains them together through Obtain, and lets
 * the Work destructors free them on every way out. Report then decides whether a library outcome
 * lets the call continue.
 */
#include "eq_work.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "kv/numeric/status_channel.h"

namespace kveq {

double Eps()
{
    return kvimsl::DMACH(4);
}

std::size_t Count(long long rows, long long cols)
{
    if (rows <= 0 || cols <= 0) return 0;
    constexpr std::size_t limit = std::numeric_limits<std::size_t>::max() / sizeof(double);
    const auto r = static_cast<std::size_t>(rows), c = static_cast<std::size_t>(cols);
    // Dividing the limit instead of multiplying the counts keeps the test itself from overflowing.
    // The limit acts as a marker that Work::Allocate refuses.
    if (r > limit / c) return limit;  // cannot be held
    return r * c;
}

Work::~Work()
{
    std::free(p_);
}

bool Work::Allocate()
{
    // A repeated call keeps the existing block and its contents.
    if (p_) return true;
    if (count_ >= std::numeric_limits<std::size_t>::max() / sizeof(double)) return false;
    // An empty array still gets one element, so a null pointer means failure and not size zero.
    // The memory is not initialised.
    p_ = static_cast<double*>(std::malloc((count_ ? count_ : 1) * sizeof(double)));
    return p_ != nullptr;
}

bool Obtain(std::initializer_list<Work*> arrays)
{
    // Stops at the first failure; blocks obtained earlier stay with their Work objects until these
    // are destroyed.
    for (Work* w : arrays) {
        if (!w->Allocate()) {
            kvstatus::Text("ALLOCATION ERROR");
            return false;
        }
    }
    return true;
}

// A warning is sent but still answers true; only a fatal outcome stops the caller.
bool Report(const kvimsl::Outcome& outcome)
{
    if (outcome.kind != kvimsl::Outcome::Ok) kvstatus::Text(outcome.text.c_str());
    return !outcome.fatal();
}

void Say(const char* text)
{
    kvstatus::Text(text);
}

void Copy(int m, int n, const double* from, double* to)
{
    const std::size_t rows = m > 0 ? static_cast<std::size_t>(m) : 0;
    for (int j = 0; j < n; ++j)
        for (std::size_t i = 0; i < rows; ++i) to[j * rows + i] = from[j * rows + i];
}

// c must not overlap a or b, since its elements are written while both are still being read.
void Multiply(int l, int m, int n, const double* a, const double* b, double* c)
{
    const auto L = static_cast<std::size_t>(l), M = static_cast<std::size_t>(m);
    for (int j = 0; j < n; ++j) {
        for (std::size_t i = 0; i < L; ++i) {
            double s = 0.0;
            for (std::size_t k = 0; k < M; ++k) s += a[k * L + i] * b[j * M + k];
            c[j * L + i] = s;
        }
    }
}

void Transpose(int m, int n, const double* a, double* b)
{
    const auto M = static_cast<std::size_t>(m), N = static_cast<std::size_t>(n);
    for (std::size_t j = 0; j < N; ++j)
        for (std::size_t i = 0; i < M; ++i) b[i * N + j] = a[j * M + i];
}

void NormaliseColumns(int m, int n, double* a)
{
    const auto M = static_cast<std::size_t>(m);
    const double eps = Eps();
    for (int j = 0; j < n; ++j) {
        double* col = a + j * M;
        double s = 0.0;
        for (std::size_t i = 0; i < M; ++i) s += col[i] * col[i];
        const double norm = std::sqrt(s);
        // A column of almost no length is left as it is, which avoids dividing by zero; (3, 4) has
        // norm 5 and becomes (0.6, 0.8).
        if (norm > eps)
            for (std::size_t i = 0; i < M; ++i) col[i] /= norm;
    }
}

void FillMissing(double* p, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) p[i] = kMissing;
}

}  // namespace kveq
