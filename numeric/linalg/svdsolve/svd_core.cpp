// The singular value decomposition of SvdSolve (Golub–Reinsch: Householder reduction to bidiagonal form,
// accumulation of the right-hand and left-hand transformations, implicit-shift QR on the bidiagonal) and the
// back-substitution and least-squares solve built directly on it.
//
// The caller's matrix is an array of row pointers; the work is done on a column-major copy, so that the
// Householder reflections and the plane rotations, which act on whole columns, run over contiguous memory.
// Every element sees the same operations in the same order as on the rows.
#include "svd_core.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "kv/linalg/svdsolve.h"

namespace kvsvd {
namespace {

const char kRowsText[] = "#rows must be > #cols \n";
const char kConvergenceText[] = "No convergence after 30,000! iterations \n";
// Limit on the QR steps spent on one singular value; Diagonalise counts anew for each k.
constexpr int kMaxIterations = 30;

// √(a² + b²) without overflow or destructive underflow.
double Hypot(double a, double b)
{
    // The larger magnitude is factored out, so only a ratio of at most 1 is squared: 3e200 and
    // 4e200 give 4e200·√(1 + 0.5625) = 5e200, where the plain squares would overflow.
    const double aa = std::fabs(a), ab = std::fabs(b);
    if (ab < aa) {
        const double r = ab / aa;
        return aa * std::sqrt(1.0 + r * r);
    }
    if (ab > 0.0) {
        const double r = aa / ab;
        return ab * std::sqrt(1.0 + r * r);
    }
    return 0.0;
}

// The magnitude of a with the sign of b, where b = 0 counts as positive. The Householder steps
// need that case: a leading element of 0 must still give a g that is not 0.
double WithSign(double a, double b)
{
    return b >= 0.0 ? std::fabs(a) : -std::fabs(a);
}

// The plane rotation of two columns: x ← x·c + y·s, y ← y·c − x·s.
void Rotate(double* x, double* y, std::size_t len, double c, double s)
{
    for (std::size_t r = 0; r < len; ++r) {
        // Both old values are held first, since the second formula needs x[r] from before the
        // rotation.
        const double xr = x[r], yr = y[r];
        x[r] = xr * c + yr * s;
        y[r] = yr * c - xr * s;
    }
}

// Works in place on the arrays of a Decomposition, which must outlive it and keep their size. u_
// starts as the copy of the matrix, holds the Householder vectors after Bidiagonalise and becomes
// U in AccumulateLeft. w_ carries the diagonal of the bidiagonal and rv1_ the elements above it,
// rv1_[i] standing over w_[i] in column i. Each step consumes what the one before left, so an
// object serves for one Run.
class GolubReinsch {
public:
    explicit GolubReinsch(Decomposition& d)
        : m_(static_cast<std::size_t>(d.m)),
          n_(d.n),
          u_(d.u.data()),
          v_(d.v.data()),
          w_(d.w.data()),
          rv1_(static_cast<std::size_t>(d.n)),
          work_(std::max<std::size_t>(m_, static_cast<std::size_t>(d.n)))
    {
    }

    bool Run()
    {
        // The order matters: AccumulateRight reads the row reflections stored right of the
        // diagonal in u_, and AccumulateLeft then sets those places to zero.
        Bidiagonalise();
        AccumulateRight();
        AccumulateLeft();
        // A matrix holding an infinity or a NaN gives a norm that is not finite; its bidiagonal cannot converge.
        if (!std::isfinite(anorm_)) return false;
        return Diagonalise();
    }

private:
    double* Col(int j) const { return u_ + static_cast<std::size_t>(j) * m_; }
    double* VCol(int j) const { return v_ + static_cast<std::size_t>(j) * static_cast<std::size_t>(n_); }
    double& A(int i, int j) const { return Col(j)[i]; }
    double& V(int i, int j) const { return VCol(j)[i]; }

    // Alternates a reflection from the left, which clears column i below the diagonal, with one
    // from the right, which clears row i beyond the element next to the diagonal. The reflection
    // vectors stay in u_ for the accumulation steps.
    void Bidiagonalise()
    {
        const int m = static_cast<int>(m_), n = n_;
        double g = 0.0, scale = 0.0;
        for (int i = 0; i < n; ++i) {
            const int l = i + 1;
            // scale and g still come from the row part of the previous pass, so this is the
            // element above the diagonal in column i. In the first pass both are 0, hence rv1_[0]
            // = 0, on which the split search relies.
            rv1_[i] = scale * g;
            g = scale = 0.0;
            double s = 0.0;
            // The column from the diagonal down.
            double* ci = Col(i);
            // Dividing by the sum of magnitudes keeps the squares from overflowing or vanishing. A
            // sum of 0 means there is nothing to reflect, and w_[i] becomes 0.
            for (int k = i; k < m; ++k) scale += std::fabs(ci[k]);
            if (scale != 0.0) {
                for (int k = i; k < m; ++k) {
                    ci[k] /= scale;
                    s += ci[k] * ci[k];
                }
                const double f = ci[i];
                // g takes the sign opposite to f, so that f − g adds magnitudes and no digits
                // cancel. Leaving the scaling aside, a column (3, 4) gives s = 25, g = −5, h = −40
                // and the reflection vector (8, 4).
                g = -WithSign(std::sqrt(s), f);
                const double h = f * g - s;
                ci[i] = f - g;
                for (int j = l; j < n; ++j) {
                    double* cj = Col(j);
                    double sum = 0.0;
                    for (int k = i; k < m; ++k) sum += ci[k] * cj[k];
                    const double fj = sum / h;
                    for (int k = i; k < m; ++k) cj[k] += fj * ci[k];
                }
                for (int k = i; k < m; ++k) ci[k] *= scale;
            }
            w_[i] = scale * g;
            g = s = scale = 0.0;
            // The row right of the diagonal.
            if (i != n - 1) {
                for (int k = l; k < n; ++k) scale += std::fabs(A(i, k));
                if (scale != 0.0) {
                    for (int k = l; k < n; ++k) {
                        A(i, k) /= scale;
                        s += A(i, k) * A(i, k);
                    }
                    const double f = A(i, l);
                    g = -WithSign(std::sqrt(s), f);
                    const double h = f * g - s;
                    A(i, l) = f - g;
                    // rv1_[l..n−1] is scratch space here; the later passes overwrite each of these
                    // entries with its real element.
                    for (int k = l; k < n; ++k) rv1_[k] = A(i, k) / h;
                    // For every row j below: s_j = Σ_k A(j, k)·A(i, k), then A(j, k) += s_j·rv1[k]; the sums are
                    // formed column by column, each in increasing k.
                    std::fill(work_.begin() + l, work_.begin() + m, 0.0);
                    for (int k = l; k < n; ++k) {
                        const double aik = A(i, k);
                        const double* ck = Col(k);
                        for (int j = l; j < m; ++j) work_[j] += ck[j] * aik;
                    }
                    for (int k = l; k < n; ++k) {
                        const double rk = rv1_[k];
                        double* ck = Col(k);
                        for (int j = l; j < m; ++j) ck[j] += work_[j] * rk;
                    }
                    for (int k = l; k < n; ++k) A(i, k) *= scale;
                }
            }
            // The largest |w| + |rv1| of a column is the yardstick by which Diagonalise calls an
            // element negligible.
            anorm_ = std::max(anorm_, std::fabs(w_[i]) + std::fabs(rv1_[i]));
            // std::max keeps its first argument when the second is a NaN, so the NaN is put in by
            // hand. Once there it stays, and Run sees it.
            if (std::isnan(w_[i]) || std::isnan(rv1_[i])) anorm_ = NAN;
        }
        g_ = g;
    }

    // Builds V from its last column to its first, applying each stored row reflection to the part
    // already built. g holds rv1_[l] from the pass before; 0 means that row i has no reflection to
    // apply.
    void AccumulateRight()
    {
        const int n = n_;
        double g = g_;
        int l = n;
        for (int i = n - 1; i >= 0; --i) {
            if (i < n - 1) {
                if (g != 0.0) {
                    const double ail = A(i, l);
                    for (int k = l; k < n; ++k) work_[k] = A(i, k);
                    double* vi = VCol(i);
                    // Division twice, to avoid a possible underflow.
                    for (int j = l; j < n; ++j) vi[j] = (work_[j] / ail) / g;
                    for (int j = l; j < n; ++j) {
                        double* vj = VCol(j);
                        double s = 0.0;
                        for (int k = l; k < n; ++k) s += work_[k] * vj[k];
                        for (int k = l; k < n; ++k) vj[k] += s * vi[k];
                    }
                }
                for (int j = l; j < n; ++j) V(i, j) = V(j, i) = 0.0;
            }
            V(i, i) = 1.0;
            g = rv1_[i];
            l = i;
        }
    }

    // Turns the column reflections into the columns of U in place. It runs from the last column to
    // the first because pass i changes only columns i and beyond, so the vectors still to be used
    // remain intact.
    void AccumulateLeft()
    {
        const int m = static_cast<int>(m_), n = n_;
        for (int i = n - 1; i >= 0; --i) {
            const int l = i + 1;
            double g = w_[i];
            for (int j = l; j < n; ++j) A(i, j) = 0.0;
            double* ci = Col(i);
            if (g != 0.0) {
                g = 1.0 / g;
                for (int j = l; j < n; ++j) {
                    double* cj = Col(j);
                    double s = 0.0;
                    // Starts at l, not i, because row i of column j has just been set to 0.
                    for (int k = l; k < m; ++k) s += ci[k] * cj[k];
                    const double f = (s / ci[i]) * g;
                    for (int k = i; k < m; ++k) cj[k] += f * ci[k];
                }
                for (int j = i; j < m; ++j) ci[j] *= g;
            } else {
                // No reflection is applied for w_[i] = 0; with the 1 added below, the column
                // becomes the i-th unit vector.
                for (int j = i; j < m; ++j) ci[j] = 0.0;
            }
            ci[i] += 1.0;
        }
    }

    // Finds the singular values from the last position to the first. Each round looks for the
    // block l..k that is cut off from the rest: a block of one element has converged, a longer one
    // gets another QR step. The values stay where they converge and are not sorted.
    bool Diagonalise()
    {
        const int n = n_;
        const double anorm = anorm_;
        for (int k = n - 1; k >= 0; --k) {
            for (int its = 0;; ++its) {
                // Split point: the first l from k down with a negligible rv1[l] (rv1[0] is always 0), or with a
                // negligible w[l − 1], whose rv1[l] is then cancelled.
                bool cancel = true;
                int l = k, nm = 0;
                for (; l >= 0; --l) {
                    nm = l - 1;
                    // Negligible means lost in rounding when added to anorm: with anorm = 1, 1e-17
                    // qualifies and 1e-15 does not. l == 0 is tested first, so that w_[−1] is not
                    // read below.
                    if (l == 0 || std::fabs(rv1_[l]) + anorm == anorm) {
                        cancel = false;
                        break;
                    }
                    if (std::fabs(w_[nm]) + anorm == anorm) break;
                }
                if (cancel) {
                    // Here w_[l − 1] is negligible but rv1_[l] is not. Rotating column l − 1 of U
                    // with the columns l to k in turn moves that element along the row until what
                    // is left of it is negligible. The division by h holds because f has just
                    // failed that test and is therefore not 0.
                    double c = 0.0, s = 1.0;
                    for (int i = l; i <= k; ++i) {
                        const double f = s * rv1_[i];
                        rv1_[i] = c * rv1_[i];
                        if (std::fabs(f) + anorm == anorm) break;
                        const double g = w_[i];
                        double h = Hypot(f, g);
                        w_[i] = h;
                        h = 1.0 / h;
                        c = g * h;
                        s = -f * h;
                        Rotate(Col(nm), Col(i), m_, c, s);
                    }
                }
                const double z = w_[k];
                if (l == k) {
                    // Singular values are returned non-negative. Negating the matching column of V
                    // as well leaves the product U·diag(w)·Vᵀ unchanged.
                    if (z < 0.0) {
                        w_[k] = -z;
                        double* vk = VCol(k);
                        for (int j = 0; j < n; ++j) vk[j] = -vk[j];
                    }
                    break;
                }
                // Comes after the convergence test, so a value that converges with the 30th step
                // still counts.
                if (its == kMaxIterations) return false;
                QrStep(l, k);
            }
        }
        return true;
    }

    // One implicit-shift QR step on the bidiagonal rows l..k, the shift from the trailing 2 × 2 minor.
    void QrStep(int l, int k)
    {
        const std::size_t n = static_cast<std::size_t>(n_);
        const double z = w_[k];
        double x = w_[l];
        const int nm = k - 1;
        double y = w_[nm];
        double g = rv1_[nm];
        double h = rv1_[k];
        double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
        g = Hypot(f, 1.0);
        // WithSign gives g the sign of f, so the inner divisor has a magnitude of at least 1.
        f = ((x - z) * (x + z) + h * ((y / (f + WithSign(g, f))) - h)) / x;
        double c = 1.0, s = 1.0;
        // Each pass makes two rotations. The one from the right, kept in V, creates an element
        // below the diagonal; the one from the left, kept in U, removes it and creates one beyond
        // the superdiagonal, which the next pass picks up as h = s·g.
        for (int j = l; j <= nm; ++j) {
            const int i = j + 1;
            g = rv1_[i];
            y = w_[i];
            h = s * g;
            g = c * g;
            double zz = Hypot(f, h);
            rv1_[j] = zz;
            c = f / zz;
            s = h / zz;
            f = x * c + g * s;
            g = g * c - x * s;
            h = y * s;
            y *= c;
            Rotate(VCol(j), VCol(i), n, c, s);
            zz = Hypot(f, h);
            w_[j] = zz;
            // For zz = 0 the c and s of the first rotation stay in use, which avoids a division by
            // 0.
            if (zz != 0.0) {
                zz = 1.0 / zz;
                c = f * zz;
                s = h * zz;
            }
            f = c * g + s * y;
            x = c * y - s * g;
            Rotate(Col(j), Col(i), m_, c, s);
        }
        // The loop stored a length here at j = l, but the element belongs to the link with the
        // columns before the block, which is cut.
        rv1_[l] = 0.0;
        rv1_[k] = f;
        w_[k] = x;
    }

    // Declared ahead of work_, whose size is taken from m_: members are initialised in the order
    // of their declaration.
    std::size_t m_;
    int n_;
    double* u_;
    double* v_;
    double* w_;
    std::vector<double> rv1_, work_;
    double anorm_ = 0.0;
    double g_ = 0.0;
};

}  // namespace

// a is only read, and the result is built in d, so a caller may write U back over a afterwards.
// After a false answer d is not to be used: a refused shape leaves it as it was, a failure further
// on leaves it half worked.
bool Decompose(double* const* a, int m, int n, Decomposition& d)
{
    if (m < n) {
        std::fputs(kRowsText, stderr);
        return false;
    }
    // Refused without a message. Together with m ≥ n this makes both sizes 0 or more, which the
    // casts to std::size_t need.
    if (n < 0) return false;
    try {
        const std::size_t M = static_cast<std::size_t>(m), N = static_cast<std::size_t>(n);
        d.m = m;
        d.n = n;
        d.u.assign(M * N, 0.0);
        d.w.assign(N, 0.0);
        d.v.assign(N * N, 0.0);
        for (std::size_t i = 0; i < M; ++i) {
            const double* row = a[i];
            for (std::size_t j = 0; j < N; ++j) d.u[j * M + i] = row[j];
        }
        GolubReinsch run(d);
        if (run.Run()) return true;
    } catch (const std::bad_alloc&) {
        std::fputs("Not enough memory for the decomposition \n", stderr);
        return false;
    }
    std::fputs(kConvergenceText, stderr);
    return false;
}

void Apply(const Decomposition& d, const std::vector<double>& f, const double* b, double* x)
{
    const std::size_t m = static_cast<std::size_t>(d.m);
    const int n = d.n;
    std::vector<double> t(static_cast<std::size_t>(n), 0.0);
    for (int j = 0; j < n; ++j) {
        if (f[j] == 0.0) continue;
        const double* uj = d.u.data() + static_cast<std::size_t>(j) * m;
        double s = 0.0;
        for (std::size_t i = 0; i < m; ++i) s += uj[i] * b[i];
        t[j] = f[j] * s;
    }
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < n; ++j) s += d.V(i, j) * t[j];
        x[i] = s;
    }
}

// A null p is skipped, which lets SolveWithError pass on an err that its caller left out.
void FillMissing(double* p, int count)
{
    if (!p) return;
    for (int i = 0; i < count; ++i) p[i] = kMissing;
}

void FillMissing(double** rows, int m, int n)
{
    if (!rows) return;
    for (int i = 0; i < m; ++i) FillMissing(rows[i], n);
}

namespace {
void WriteRows(const std::vector<double>& colMajor, int m, int n, double* const* rows)
{
    const std::size_t M = static_cast<std::size_t>(m);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) rows[i][j] = colMajor[static_cast<std::size_t>(j) * M + i];
}
}  // namespace

// err and u may be null. a is read in full by Decompose, so u may be the same rows as a. err is
// written before b is read, so those two must not overlap.
bool SolveWithError(double* const* a, const double* b, int m, int n, double* x, double* err, double* const* u)
{
    Decomposition d;
    if (!Decompose(a, m, n, d)) {
        FillMissing(x, n);
        FillMissing(err, n);
        // With m < n the rows of u are left alone, while x and err are filled in either case.
        if (u && m >= n) FillMissing(const_cast<double**>(u), m, n);
        return false;
    }
    // Standard errors before the back-substitution drops the small singular values.
    if (err) {
        // err[i] is the root of Σ_j (V(i, j) / w_j)²: with w = 2 and 4 and the V entries 0.6 and
        // 0.8 the sum is 0.09 + 0.04 = 0.13, and the error about 0.36.
        for (int i = 0; i < n; ++i) {
            double s = 0.0;
            for (int j = 0; j < n; ++j) {
                if (std::fabs(d.w[j]) > kThreshold) {
                    const double q = d.V(i, j) / d.w[j];
                    s += q * q;
                }
            }
            err[i] = std::sqrt(s);
        }
    }
    std::vector<double> t(static_cast<std::size_t>(n), 0.0);
    const std::size_t M = static_cast<std::size_t>(m);
    for (int j = 0; j < n; ++j) {
        // A dropped w_j leaves t[j] at 0, so x has no part along that column of V.
        if (std::fabs(d.w[j]) <= kThreshold) continue;
        const double* uj = d.u.data() + static_cast<std::size_t>(j) * M;
        double s = 0.0;
        for (std::size_t i = 0; i < M; ++i) s += uj[i] * b[i];
        t[j] = s / d.w[j];
    }
    if (u) WriteRows(d.u, m, n, u);
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < n; ++j) s += d.V(i, j) * t[j];
        x[i] = s;
    }
    return true;
}

}  // namespace kvsvd

extern "C" {

int dsvd(double** a, int m, int n, double* w, double** v)
{
    kvsvd::Decomposition d;
    if (!kvsvd::Decompose(a, m, n, d)) {
        // Tells a refused shape, which leaves the three arrays alone, from a decomposition that
        // was started and failed, which fills them all.
        if (m >= n && n >= 0) {
            kvsvd::FillMissing(a, m, n);
            kvsvd::FillMissing(w, n);
            kvsvd::FillMissing(v, n, n);
        }
        return 0;
    }
    kvsvd::WriteRows(d.u, m, n, a);
    std::copy(d.w.begin(), d.w.end(), w);
    kvsvd::WriteRows(d.v, n, n, v);
    return 1;
}

// Column j of u and of v must belong to w[j], but no sorting is needed. The zeros put into w
// remain for later calls with the same array.
void dsvd_solve(double** u, double* w, double** v, int m, int n, double* b, double* x)
{
    if (n <= 0) return;
    std::vector<double> t(static_cast<std::size_t>(n), 0.0);
    for (int j = 0; j < n; ++j) {
        if (std::fabs(w[j]) <= kvsvd::kThreshold) w[j] = 0.0;
        if (w[j] == 0.0) continue;
        double s = 0.0;
        for (int i = 0; i < m; ++i) s += u[i][j] * b[i];
        t[j] = s / w[j];
    }
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < n; ++j) s += v[i][j] * t[j];
        x[i] = s;
    }
}

// a is passed both as the matrix and as the place for U, which then replaces it.
void Solve_Equation_System_With_Error(double** a, double* b, int m, int n, double* x, double* err)
{
    kvsvd::SolveWithError(a, b, m, n, x, err, a);
}

}  // extern "C"
