// Preconditioned conjugate gradient by reverse communication.
//
// One solve runs through these phases (the caller answers each request and calls again):
//   start → [z ← A·x0, r ← b − z] → precondition → product → update x and r → precondition → …
// The stopping test estimates the relative error of x as |M⁻¹r| / (λ·|x|), λ the smallest eigenvalue of
// the Lanczos tridiagonal that the iteration's coefficients define (a Ritz value of the preconditioned
// operator, refined as the iteration goes on).
#include <cmath>
#include <string>
#include <vector>

#include "kv/imsl/imsl.h"

namespace kvimsl {

struct PcgState {
    enum Phase { Idle, InitialProduct, Precondition, Product };
    Phase phase = Idle;
    int n = 0;
    int iterations = 0;
    double rho = 0.0;  // r·z of the current residual
    double sign = 1.0;  // +1 for positive definite systems, −1 for negative definite ones (DJCGRC only)
    double alpha = 0.0, beta = 0.0, prevAlpha = 0.0;
    std::vector<double> diag, offdiag;  // the Lanczos tridiagonal
    double ritz = 0.0;  // its smallest eigenvalue when last computed (0: not yet)
};

PcgHandle::PcgHandle() : state(new PcgState)
{
}
PcgHandle::~PcgHandle()
{
    delete state;
}

namespace {

double Dot(int n, const double* a, const double* b)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}

double Norm(int n, const double* a)
{
    return std::sqrt(Dot(n, a, a));
}

// Number of eigenvalues of the symmetric tridiagonal (d, e) below x (Sturm count of the LDLᵀ pivots).
int CountBelow(const std::vector<double>& d, const std::vector<double>& e, double x)
{
    int count = 0;
    double q = 1.0;
    for (std::size_t i = 0; i < d.size(); ++i) {
        const double off = i > 0 ? e[i - 1] * e[i - 1] / q : 0.0;
        q = d[i] - x - off;
        if (q == 0.0) q = -1e-300;
        if (q < 0.0) ++count;
    }
    return count;
}

// The smallest eigenvalue of the tridiagonal, to about 0.1 %, by bisection inside the Gershgorin bounds.
double SmallestEigenvalue(const std::vector<double>& d, const std::vector<double>& e)
{
    double lo = d[0], hi = d[0];
    for (std::size_t i = 0; i < d.size(); ++i) {
        const double r = (i > 0 ? std::fabs(e[i - 1]) : 0.0) + (i < e.size() ? std::fabs(e[i]) : 0.0);
        lo = std::fmin(lo, d[i] - r);
        hi = std::fmax(hi, d[i] + r);
    }
    for (int step = 0; step < 200 && hi - lo > 1e-3 * std::fabs(hi); ++step) {
        const double mid = 0.5 * (lo + hi);
        if (CountBelow(d, e, mid) >= 1) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return hi;
}

Outcome Fail(int& task, const char* routine, const std::string& condition)
{
    task = -1;
    return Outcome::Fail(std::string(routine) + ": " + condition);
}

// One step of the state machine. precondition(z, r) applies the preconditioner itself and answers true, or
// answers false to hand the step to the caller (task 2).
template <class Precondition>
Outcome Step(const char* routine, int& task, int n, double* x, double* p, double* r, double* z, double relerr,
             int itmax, PcgState& s, int convergedTask, double sign, Precondition precondition)
{
    if (task == 0) {
        if (n < 1) return Fail(task, routine, "the order of the system N = " + std::to_string(n) + " is less than 1.");
        s = PcgState{};
        s.n = n;
        s.sign = sign;
        bool zero = true;
        for (int i = 0; i < n && zero; ++i) zero = x[i] == 0.0;
        if (!zero) {
            for (int i = 0; i < n; ++i) p[i] = x[i];
            s.phase = PcgState::InitialProduct;
            task = 1;
            return Outcome::Good();
        }
        s.phase = PcgState::Precondition;
    } else if (s.phase == PcgState::Idle || s.n != n) {
        return Fail(task, routine, "the task does not continue a solve in progress.");
    } else if (s.phase == PcgState::InitialProduct) {
        for (int i = 0; i < n; ++i) r[i] -= z[i];
        s.phase = PcgState::Precondition;
    } else if (s.phase == PcgState::Product) {
        // z = A·p: step along p.
        const double pq = Dot(n, p, z);
        if (!(s.sign * pq > 0.0)) {
            s.phase = PcgState::Idle;
            return Fail(task, routine, "the matrix is not definite.");
        }
        s.alpha = s.rho / pq;
        for (int i = 0; i < n; ++i) {
            x[i] += s.alpha * p[i];
            r[i] -= s.alpha * z[i];
        }
        ++s.iterations;
        s.phase = PcgState::Precondition;
    } else if (s.phase == PcgState::Precondition) {
        // The caller has preconditioned: z = M⁻¹·r.
        const double rho = Dot(n, r, z);
        const double rnorm = Norm(n, r);
        if (rnorm == 0.0) {
            s.phase = PcgState::Idle;
            task = convergedTask;
            return Outcome::Good();
        }
        if (!std::isfinite(rho)) {
            s.phase = PcgState::Idle;
            return Fail(task, routine, "the iteration produced values that are not finite.");
        }
        if (!(s.sign * rho > 0.0)) {
            s.phase = PcgState::Idle;
            return Fail(task, routine, "the preconditioner is not definite.");
        }
        if (s.iterations > 0) {
            // The Lanczos tridiagonal: diag_k = 1/α_k + β_{k−1}/α_{k−1}, offdiag_k = √β_k / α_k.
            const double newBeta = rho / s.rho;
            const double prevTerm = s.diag.empty() ? 0.0 : s.beta / s.prevAlpha;
            s.diag.push_back(1.0 / s.alpha + prevTerm);
            s.prevAlpha = s.alpha;
            // The smallest Ritz value only decreases as the tridiagonal grows, so an earlier one gives a lower
            // estimate of the error: while even that is above relerr the solve goes on without a new one.
            // It is renewed every 16 iterations all the same, and whenever the stopping test would pass.
            const double xnorm = Norm(n, x), znorm = Norm(n, z);
            auto estimateWith = [&](double lambda) {
                return lambda > 0.0 && xnorm > 0.0 ? znorm / (lambda * xnorm) : HUGE_VAL;
            };
            double estimate = estimateWith(s.ritz);
            if (s.ritz == 0.0 || estimate <= relerr || s.iterations % 16 == 0) {
                s.ritz = SmallestEigenvalue(s.diag, s.offdiag);
                estimate = estimateWith(s.ritz);
            }
            if (estimate <= relerr) {
                s.phase = PcgState::Idle;
                task = convergedTask;
                return Outcome::Good();
            }
            if (s.iterations >= itmax) {
                s.phase = PcgState::Idle;
                return Fail(task, routine, "no convergence within " + std::to_string(itmax) + " iterations.");
            }
            s.offdiag.push_back(std::sqrt(newBeta) / s.alpha);
            s.beta = newBeta;
            for (int i = 0; i < n; ++i) p[i] = z[i] + newBeta * p[i];
        } else {
            for (int i = 0; i < n; ++i) p[i] = z[i];
        }
        s.rho = rho;
        s.phase = PcgState::Product;
        task = 1;
        return Outcome::Good();
    }
    // Ask for (or apply) the preconditioner for the current residual.
    task = 2;
    if (precondition(z, r))
        return Step(routine, task, n, x, p, r, z, relerr, itmax, s, convergedTask, sign, precondition);
    return Outcome::Good();
}

}  // namespace

Outcome DPCGRC(int& task, int n, double* x, double* p, double* r, double* z, double relerr, int itmax, PcgHandle& h)
{
    return Step("DPCGRC", task, n, x, p, r, z, relerr, itmax, *h.state, 3, 1.0, [n](double* z, const double* r) {
        // z starts as r, so that an element the caller leaves alone is left unpreconditioned.
        for (int i = 0; i < n; ++i) z[i] = r[i];
        return false;
    });
}

Outcome DJCGRC(int& task, int n, const double* diag, double* x, double* p, double* r, double* z, double relerr,
               int itmax, PcgHandle& h)
{
    // A diagonal of one sign: a negative one means a negative definite system.
    double sign = 1.0;
    if (task == 0 && n >= 1) {
        bool positive = false, negative = false;
        for (int i = 0; i < n; ++i) {
            if (diag[i] == 0.0) return Fail(task, "DJCGRC", "diagonal element " + std::to_string(i + 1) + " is zero.");
            (diag[i] > 0.0 ? positive : negative) = true;
        }
        if (positive && negative) return Fail(task, "DJCGRC", "the diagonal elements have different signs.");
        sign = negative ? -1.0 : 1.0;
    } else if (task != 0) {
        sign = h.state->sign;
    }
    return Step("DJCGRC", task, n, x, p, r, z, relerr, itmax, *h.state, 2, sign, [n, diag](double* z, const double* r) {
        for (int i = 0; i < n; ++i) z[i] = r[i] / diag[i];
        return true;
    });
}

}  // namespace kvimsl
