/*
 * Compares the dense solvers, inverses and decompositions of the library with reference results
 * from an oracle. The accuracy tests take named matrices from shared tables, queue their oracle
 * requests, run them once and then read the results by saved index. Tolerances mostly grow with
 * the condition number, because a fixed limit would be too strict for the graded and Hilbert
 * matrices. The remaining tests cover cut-offs, refused input and failed allocations, where
 * outputs prefilled with kUnset show whether an export wrote to them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "kv/linalg/eqsolve.h"
#include "markers.h"
#include "oracle.h"
#include "status_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
// The allocation-failure test asks for far more memory than exists; let the sanitizer's allocator say no.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    // By default the sanitizer ends the process on an impossible request; returning null instead
    // lets the library report the failure as a text.
    return "allocator_may_return_null=1";
}
#endif

namespace {

using linalgtest::Mat;
using linalgtest::Oracle;

using linalgtest::kEps;
using linalgtest::kMissing;
using linalgtest::kUnset;

// Adds no state of its own; it names the suite and brings in the window that collects the status
// texts.
class EqSolveDense : public linalgtest::StatusTest { };

using linalgtest::Named;

// Square matrices from well conditioned to a condition number of 1e12, with order 1 as the
// smallest size. Three tests share them, so a new entry must be invertible: the inverse test uses
// the whole table.
std::vector<Named> SquareTable()
{
    const std::vector<double> graded{1, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-8, 1e-10, 1e-12};
    return {
        {"random 6", linalgtest::Random(6, 6, 1)},
        {"random 30", linalgtest::Random(30, 30, 2)},
        {"hilbert 8", linalgtest::Hilbert(8)},
        {"graded 1e12", linalgtest::WithSingularValues(10, 10, graded, 3)},
        {"spd 1e3", linalgtest::RandomSpd(12, 1e3, 4)},
        {"one by one", Mat(1, 1, std::vector<double>{4.0})},
    };
}

// Symmetric positive definite matrices only, because the inverse and solver tested on them refuse
// anything else.
std::vector<Named> SpdTable()
{
    return {
        {"spd 1e2", linalgtest::RandomSpd(9, 1e2, 5)},
        {"spd 1e8", linalgtest::RandomSpd(15, 1e8, 6)},
        {"hilbert 8", linalgtest::Hilbert(8)},
    };
}

std::vector<Named> RectangularTable()
{
    // The position of the wide matrix is relied on: two tests erase index 1 because they need at
    // least as many rows as columns.
    std::vector<Named> t;
    t.push_back({"tall 20x4", linalgtest::Random(20, 4, 7)});
    t.push_back({"wide 3x7", linalgtest::Random(3, 7, 8)});
    t.push_back({"graded 15x5", linalgtest::WithSingularValues(15, 5, {10, 1, 1e-3, 1e-6, 1e-9}, 9)});
    {
        Mat a = linalgtest::Random(9, 4, 10);
        // Clearing column 1 leaves rank 3 out of 4, so one singular value is 0 and the solvers
        // have to drop it instead of dividing by it.
        for (int i = 0; i < 9; ++i) a(i, 1) = 0.0;
        t.push_back({"zero column", a});
    }
    return t;
}

double RelErr(const Mat& x, const Mat& ref)
{
    // The floor of 1e-300 keeps the quotient defined when the reference is zero.
    return linalgtest::Norm(x - ref) / std::fmax(linalgtest::Norm(ref), 1e-300);
}

// An export's result against the reference, the tolerance scaled by the condition number.
void ExpectClose(const Mat& x, const Mat& ref, double kappa, double factor = 100.0)
{
    // Relative rounding errors in a solution grow with the condition number: for kappa = 1e3 and
    // the default factor the limit is 1e5·kEps.
    EXPECT_LE(RelErr(x, ref), factor * kappa * kEps) << "kappa " << kappa;
}

TEST_F(EqSolveDense, InversesAgainstNumpy)
{
    const auto square = SquareTable(), spd = SpdTable();
    Oracle oracle;
    // The indices returned by Add run parallel to the tables, so entry t of a list belongs to
    // matrix t.
    std::vector<int> inv, cond, sinv, scond;
    for (const Named& c : square) {
        inv.push_back(oracle.Add("inv", {c.a}));
        cond.push_back(oracle.Add("cond", {c.a}));
    }
    for (const Named& c : spd) {
        sinv.push_back(oracle.Add("inv", {c.a}));
        scond.push_back(oracle.Add("cond", {c.a}));
    }
    ASSERT_TRUE(oracle.Run()) << oracle.error();
    for (std::size_t t = 0; t < square.size(); ++t) {
        SCOPED_TRACE(square[t].name);
        int n = square[t].a.rows;
        // out starts at kUnset so that a refused or partly written inverse cannot pass for a
        // result.
        std::vector<double> a = square[t].a.ColMajor(), before = a, out(a.size(), kUnset);
        Export_InverseRealMatrix(n, a.data(), out.data());
        EXPECT_EQ(a, before);
        ExpectClose(Mat::FromColMajor(n, n, out.data()), oracle.Result(inv[t])[0], oracle.Result(cond[t])[0].a[0]);
    }
    for (std::size_t t = 0; t < spd.size(); ++t) {
        SCOPED_TRACE(spd[t].name);
        int n = spd[t].a.rows;
        const double kappa = oracle.Result(scond[t])[0].a[0];
        std::vector<double> a = spd[t].a.ColMajor(), before = a, out(a.size(), kUnset);
        Export_InverseRealSymmetricPositiveDefiniteMatrix(n, a.data(), out.data());
        EXPECT_EQ(a, before);
        const Mat ref = oracle.Result(sinv[t])[0];
        ExpectClose(Mat::FromColMajor(n, n, out.data()), ref, kappa);
        // The solver is the inverse times b.
        const Mat b = linalgtest::Random(n, 1, 20 + static_cast<unsigned>(t));
        std::vector<double> bb = b.a, x(static_cast<std::size_t>(n), kUnset);
        Export_SymmetricPositiveSolver(n, a.data(), x.data(), bb.data());
        EXPECT_EQ(bb, b.a);
        // The expected solution is the reference inverse times b, which saves a further oracle
        // request and allows the same condition number in the limit.
        ExpectClose(Mat::Vector(x), ref * b, kappa);
    }
    // rfind with position 0 matches only at the start, so this is a prefix test that fits both
    // DLINRG and DLINDS.
    EXPECT_TRUE(Texts().empty() || Texts()[0].rfind("DLIN", 0) == 0);  // at most the ill-conditioning warnings
}

TEST_F(EqSolveDense, GeneralisedInverseAgainstNumpy)
{
    auto table = RectangularTable();
    for (const Named& c : SquareTable()) table.push_back(c);
    Oracle oracle;
    std::vector<int> pinv, svd;
    for (const Named& c : table) {
        // The cut-off goes to the oracle as well, so that both sides drop the same singular
        // values; with different cut-offs the results could differ completely on a matrix of
        // deficient rank.
        pinv.push_back(oracle.Add("pinv", {c.a, Mat::Scalar(kEps)}));
        svd.push_back(oracle.Add("svd", {c.a}));
    }
    ASSERT_TRUE(oracle.Run()) << oracle.error();
    for (std::size_t t = 0; t < table.size(); ++t) {
        SCOPED_TRACE(table[t].name);
        int m = table[t].a.rows, n = table[t].a.cols;
        // The plain condition number would be useless for the zero column, whose smallest singular
        // value is 0; only the values above the cut-off should set the tolerance.
        const double kappa = linalgtest::KeptCondition(oracle.Result(svd[t])[0].a, kEps);
        std::vector<double> a = table[t].a.ColMajor(), before = a, g(a.size(), kUnset);
        Export_InverseGeneralised(m, n, a.data(), g.data());
        EXPECT_EQ(a, before);
        const Mat ref = oracle.Result(pinv[t])[0];
        // The inverse of an m × n matrix is n × m, so the dimensions are swapped here while the
        // buffer size stays that of a.
        ExpectClose(Mat::FromColMajor(n, m, g.data()), ref, kappa);
        const Mat b = linalgtest::Random(m, 1, 40 + static_cast<unsigned>(t));
        std::vector<double> bb = b.a, x(static_cast<std::size_t>(n), kUnset);
        Export_GeneralisedSolver(m, n, a.data(), x.data(), bb.data());
        ExpectClose(Mat::Vector(x), ref * b, kappa);
    }
}

TEST_F(EqSolveDense, EigenpairsByDecreasingMagnitude)
{
    std::vector<Named> table = SpdTable();
    {
        // Eigenvalues −5, 3 and 1: the order is −5, 3, 1.
        const Mat q = linalgtest::WithSingularValues(3, 3, {1, 1, 1}, 11);
        // With singular values of 1 only, q is orthogonal, so q·d·qᵀ has exactly the diagonal of d
        // as eigenvalues, apart from rounding.
        Mat d(3, 3);
        d(0, 0) = 1.0;
        d(1, 1) = -5.0;
        d(2, 2) = 3.0;
        Mat a = q * d * q.T();
        // The product can differ across the diagonal in the last bits, so the upper triangle is
        // copied onto the lower one to make the matrix exactly symmetric.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < i; ++j) a(i, j) = a(j, i);
        table.push_back({"indefinite", a});
    }
    {
        Mat a = linalgtest::Random(20, 20, 12);
        // Adding the transpose gives a symmetric matrix with eigenvalues of both signs. This entry
        // has to stay last, because the check after the loop finds the indefinite case at size() −
        // 2.
        table.push_back({"random symmetric", a + a.T()});
    }
    Oracle oracle;
    std::vector<int> req;
    for (const Named& c : table) req.push_back(oracle.Add("eigh", {c.a}));
    ASSERT_TRUE(oracle.Run()) << oracle.error();
    for (std::size_t t = 0; t < table.size(); ++t) {
        SCOPED_TRACE(table[t].name);
        int n = table[t].a.rows;
        std::vector<double> a = table[t].a.ColMajor(), before = a, w(static_cast<std::size_t>(n), kUnset), w2 = w,
                            v(a.size(), kUnset);
        Export_EigenvaluesEigenvectors(n, a.data(), w.data(), v.data());
        // The export without vectors must give the same eigenvalues as the one with them, so both
        // are held against one reference.
        Export_FindEigenvalues(n, a.data(), w2.data());
        EXPECT_EQ(a, before);
        const auto& rw = oracle.Result(req[t])[0].a;
        const Mat& rv = oracle.Result(req[t])[1];
        // The first eigenvalue has the largest magnitude, which for a symmetric matrix is its
        // 2-norm and so the natural scale for the errors.
        const double norm = std::fabs(rw[0]);
        const Mat vm = Mat::FromColMajor(n, n, v.data());
        for (int j = 0; j < n; ++j) {
            EXPECT_NEAR(w[j], rw[j], 1e-13 * norm) << j;
            EXPECT_NEAR(w2[j], rw[j], 1e-13 * norm) << j;
            if (j > 0) {
                EXPECT_GE(std::fabs(w[j - 1]), std::fabs(w[j]));
            }
            // Unit length; for a simple eigenvalue the same direction up to sign, within ε‖A‖ over the gap.
            double len = 0.0, dot = 0.0;
            for (int i = 0; i < n; ++i) {
                len += vm(i, j) * vm(i, j);
                dot += vm(i, j) * rv(i, j);
            }
            EXPECT_NEAR(len, 1.0, 1e-14);
            // Eigenvectors become uncertain as eigenvalues approach one another. For −5, 3 and 1
            // the gap of 3 is min(8, 2) = 2, so with norm 5 the limit below is 1e-15 + 250·kEps.
            double gap = HUGE_VAL;
            for (int k = 0; k < n; ++k)
                if (k != j) gap = std::fmin(gap, std::fabs(rw[k] - rw[j]));
            // An eigenvector may come out with either sign, hence the magnitude of the dot
            // product.
            EXPECT_NEAR(std::fabs(dot), 1.0, 1e-15 + 100.0 * kEps * norm / gap) << j;
        }
    }
    const auto& ind = oracle.Result(req[table.size() - 2])[0].a;
    // Confirms that the reference itself is ordered by magnitude with the sign kept: by plain
    // value −5 would come last.
    EXPECT_NEAR(ind[0], -5.0, 1e-14);
    EXPECT_NEAR(ind[1], 3.0, 1e-14);
}

TEST_F(EqSolveDense, DecompositionAgainstNumpy)
{
    auto table = RectangularTable();
    table.erase(table.begin() + 1);  // the wide one is refused (below)
    for (const Named& c : SquareTable()) table.push_back(c);
    Oracle oracle;
    std::vector<int> req;
    for (const Named& c : table) req.push_back(oracle.Add("svd", {c.a}));
    ASSERT_TRUE(oracle.Run()) << oracle.error();
    for (std::size_t t = 0; t < table.size(); ++t) {
        SCOPED_TRACE(table[t].name);
        int m = table[t].a.rows, n = table[t].a.cols;
        std::vector<double> a = table[t].a.ColMajor(), before = a, u(a.size()), s(static_cast<std::size_t>(n)),
                            v(static_cast<std::size_t>(n) * n);
        // The sizes follow the thin form: u is m × n like a, s has n values and v is n × n.
        ExportDSVD(m, n, a.data(), u.data(), s.data(), v.data());
        EXPECT_EQ(a, before);
        const auto& rs = oracle.Result(req[t])[0].a;
        for (int j = 0; j < n; ++j) {
            // The limit is relative to the largest singular value, since rounding in the small
            // ones is of the order of ε times the largest.
            EXPECT_LE(std::fabs(s[j] - rs[j]), 1e-12 * rs[0]) << j;
            if (j > 0) {
                EXPECT_GE(s[j - 1], s[j]);
            }
        }
        const Mat um = Mat::FromColMajor(m, n, u.data()), vm = Mat::FromColMajor(n, n, v.data());
        Mat sd(n, n);
        for (int j = 0; j < n; ++j) sd(j, j) = s[j];
        // u and v are checked through their product instead of against the oracle, because a pair
        // of columns may change sign together without changing the decomposition.
        EXPECT_LE(linalgtest::Norm(table[t].a - um * sd * vm.T()), 1e-12 * linalgtest::Norm(table[t].a));
        Mat eye(n, n);
        for (int j = 0; j < n; ++j) eye(j, j) = 1.0;
        // Orthonormal columns are required even where the singular value is 0, a case that the
        // product above cannot see because such a column is multiplied by 0.
        EXPECT_LE(linalgtest::MaxAbs(um.T() * um - eye), 1e-13);
        EXPECT_LE(linalgtest::MaxAbs(vm.T() * vm - eye), 1e-13);
    }
}

TEST_F(EqSolveDense, TruncatedSvdSolver)
{
    const Mat a = linalgtest::WithSingularValues(12, 4, {8.0, 4.0, 2.0, 1.0}, 13);
    const Mat b = linalgtest::Random(12, 1, 14);
    Oracle oracle;
    // The square roots of the diagonal of (AᵀA)⁻¹ are the expected standard errors, with no
    // residual variance multiplied in.
    const int cov = oracle.Add("inv", {a.T() * a});
    ASSERT_TRUE(oracle.Run()) << oracle.error();
    int m = 12, n = 4;
    std::vector<double> ac = a.ColMajor(), bb = b.a, xg(4, kUnset);
    Export_GeneralisedSolver(m, n, ac.data(), xg.data(), bb.data());
    struct Case {
        int k;
        double tol;
    } cases[] = {{4, 1e-14}, {9, 1e-14}};
    // k = 9 exceeds the four columns and must give the same as k = 4; both keep the full solution,
    // so the generalised solver is the reference.
    for (Case c : cases) {
        std::vector<double> x(4, kUnset), se(4, kUnset);
        Export_SVD_SOLVER(c.k, m, n, ac.data(), x.data(), bb.data(), se.data());
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(x[i], xg[i], c.tol) << c.k;
            EXPECT_NEAR(se[i], std::sqrt(oracle.Result(cov)[0](i, i)), 1e-14) << c.k;
        }
    }
    int zero = 0;
    std::vector<double> x(4, kUnset), se(4, kUnset);
    // With k = 0 no component is kept, and the outputs must be set to 0 instead of being left at
    // kUnset.
    Export_SVD_SOLVER(zero, m, n, ac.data(), x.data(), bb.data(), se.data());
    EXPECT_EQ(x, std::vector<double>(4, 0.0));
    EXPECT_EQ(se, std::vector<double>(4, 0.0));
    // k = 1: the projection on the strongest component only; A·x then lies along the first left vector.
    int one = 1;
    Export_SVD_SOLVER(one, m, n, ac.data(), x.data(), bb.data(), se.data());
    std::vector<double> u(48), s(4), v(16);
    ExportDSVD(m, n, ac.data(), u.data(), s.data(), v.data());
    double ub = 0.0;
    // The first 12 entries of u are its first column, as the storage is column-major; likewise
    // v[0] to v[3] is the first right vector. A common sign change of both cancels in v·(uᵀb).
    for (int i = 0; i < 12; ++i) ub += u[i] * b.a[i];
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(x[i], v[i] * ub / s[0], 1e-15);
        EXPECT_NEAR(se[i], std::fabs(v[i]) / s[0], 1e-15);
    }
}

// A singular value or eigenvalue of magnitude exactly ε is dropped; one just above it takes part.
TEST_F(EqSolveDense, ThresholdIsStrictlyAboveEpsilon)
{
    // This is the next representable number above kEps, so the two runs differ by the smallest
    // possible step.
    const double above = std::nextafter(kEps, 1.0);
    for (double small : {kEps, above}) {
        SCOPED_TRACE(small);
        const bool kept = small > kEps;
        int m = 2, n = 2, k = 2;
        // The matrix is diag(2, small) and b is {4, small}, so x is {2, 1} when the second
        // component is kept and {2, 0} when it is dropped. Both values are exact in floating
        // point.
        std::vector<double> a{2.0, 0.0, 0.0, small}, b{4.0, small}, x(2, kUnset), se(2, kUnset);
        Export_SVD_SOLVER(k, m, n, a.data(), x.data(), b.data(), se.data());
        EXPECT_EQ(x[0], 2.0);
        EXPECT_EQ(x[1], kept ? 1.0 : 0.0);
        std::vector<double> xe(2, kUnset);
        // The same data serves here, because a positive diagonal matrix is symmetric and its
        // eigenvalues equal its singular values.
        Export_SymmetricEigenvaluesSolver(k, n, a.data(), xe.data(), b.data());
        EXPECT_EQ(xe[0], 2.0);
        EXPECT_EQ(xe[1], kept ? 1.0 : 0.0);
    }
}

TEST_F(EqSolveDense, SymmetricEigenvaluesSolverKeepsTheLargestMagnitudes)
{
    const Mat q = linalgtest::WithSingularValues(3, 3, {1, 1, 1}, 15);
    Mat d(3, 3);
    d(0, 0) = 0.5;
    // The largest magnitude is negative and stands in the middle, so neither ordering by value nor
    // taking the first column would choose it. Its eigenvector is column 1 of q.
    d(1, 1) = -4.0;
    d(2, 2) = 2.0;
    const Mat a = q * d * q.T();
    const Mat b = linalgtest::Random(3, 1, 16);
    Oracle oracle;
    const int sol = oracle.Add("solve", {a, b});
    ASSERT_TRUE(oracle.Run()) << oracle.error();
    int n = 3;
    std::vector<double> ac = a.ColMajor(), bb = b.a;
    // k = 3 keeps the whole spectrum, so the plain solution of the system is the reference; k = 1
    // needs the reference built below.
    for (int k : {3, 1}) {
        std::vector<double> x(3, kUnset);
        Export_SymmetricEigenvaluesSolver(k, n, ac.data(), x.data(), bb.data());
        // k = 1 keeps λ = −4 alone: x = q₁·(q₁ᵀb)/(−4).
        Mat ref = oracle.Result(sol)[0];
        if (k == 1) {
            double qb = 0.0;
            for (int i = 0; i < 3; ++i) qb += q(i, 1) * b.a[i];
            for (int i = 0; i < 3; ++i) ref.a[i] = q(i, 1) * qb / -4.0;
        }
        EXPECT_LE(linalgtest::Norm(Mat::Vector(x) - ref), 1e-14) << k;
    }
}

TEST_F(EqSolveDense, LeastSquaresAgainstGelsy)
{
    auto table = RectangularTable();
    // Removes the wide matrix, which stands at index 1 of the table.
    table.erase(table.begin() + 1);
    table.push_back({"square 8", linalgtest::Random(8, 8, 17)});
    Oracle oracle;
    std::vector<int> req, svd;
    std::vector<Mat> rhs;
    for (std::size_t t = 0; t < table.size(); ++t) {
        rhs.push_back(linalgtest::Random(table[t].a.rows, 1, 60 + static_cast<unsigned>(t)));
        req.push_back(oracle.Add("gelsy", {table[t].a, rhs[t]}));
        svd.push_back(oracle.Add("svd", {table[t].a}));
    }
    ASSERT_TRUE(oracle.Run()) << oracle.error();
    using Solver = std::function<void(int&, int&, double*, double*, double*, double*)>;
    // The plain and the refined solver take the same arguments and must meet the same limits.
    const Solver solvers[] = {Export_LeastSquareSolver, Export_LeastSquareIterativeSolver};
    for (const Solver& solve : solvers) {
        for (std::size_t t = 0; t < table.size(); ++t) {
            SCOPED_TRACE(table[t].name);
            int m = table[t].a.rows, n = table[t].a.cols;
            const auto& s = oracle.Result(svd[t])[0].a;
            // The cut-off is relative here. In the graded case it is 1e-13·10 = 1e-12, below the
            // smallest value 1e-9, so kappa is about 1e10; the zero column's vanishing value falls
            // under it.
            const double kappa = linalgtest::KeptCondition(s, 1e-13 * s[0]);
            std::vector<double> a = table[t].a.ColMajor(), before = a, bb = rhs[t].a,
                                x(static_cast<std::size_t>(n), kUnset), res(static_cast<std::size_t>(m), kUnset);
            solve(m, n, a.data(), x.data(), bb.data(), res.data());
            EXPECT_EQ(a, before);
            EXPECT_EQ(bb, rhs[t].a);
            ExpectClose(Mat::Vector(x), oracle.Result(req[t])[0], kappa);
            // res is b − A·x (before the zeroing), against the same formed here, within its rounding.
            const Mat r = rhs[t] - table[t].a * Mat::Vector(x);
            EXPECT_LE(linalgtest::MaxAbs(Mat::Vector(res) - r),
                      1e-14 + 10.0 * kEps * n * linalgtest::MaxAbs(table[t].a) * linalgtest::Norm(Mat::Vector(x)));
        }
    }
}

TEST_F(EqSolveDense, ExactSystemZeroesTinyEntries)
{
    using Solver = std::function<void(int&, int&, double*, double*, double*, double*)>;
    for (const Solver& solve : {Solver(Export_LeastSquareSolver), Solver(Export_LeastSquareIterativeSolver)}) {
        // An exactly solvable square system: entries of magnitude below ε are 0, the residual (near) zero.
        const Mat a = linalgtest::Random(5, 5, 18);
        // The exact zeros come back from a solve as rounding noise, which is what the zeroing of
        // tiny entries acts on.
        const Mat xt = Mat::Vector({1.0, 0.0, -2.0, 0.0, 0.5});
        const Mat b = a * xt;
        int m = 5, n = 5;
        std::vector<double> ac = a.ColMajor(), bb = b.a, x(5, kUnset), res(5, kUnset);
        solve(m, n, ac.data(), x.data(), bb.data(), res.data());
        // Nothing may lie strictly between 0 and kEps in magnitude.
        for (double v : x) EXPECT_TRUE(v == 0.0 || std::fabs(v) >= kEps) << v;
        EXPECT_LE(RelErr(Mat::Vector(x), xt), 1e-14);
        for (double r : res) EXPECT_LE(std::fabs(r), 1e-14);
        // A component of 1e-17 is replaced by 0; the residual is that of the solution before.
        std::vector<double> eye{1.0, 0.0, 0.0, 1.0}, small{1.0, 1e-17}, x2(2, kUnset), res2(2, kUnset);
        int two = 2;
        solve(two, two, eye.data(), x2.data(), small.data(), res2.data());
        EXPECT_EQ(x2, (std::vector<double>{1.0, 0.0}));
        // The residual is exactly 0 only because it is formed with the component 1e-17 still in x;
        // formed after the zeroing it would be 1e-17.
        EXPECT_EQ(res2, (std::vector<double>{0.0, 0.0}));
    }
}

TEST_F(EqSolveDense, RidgeRegression)
{
    const Mat a = linalgtest::Random(14, 3, 19), b = linalgtest::Random(14, 1, 20);
    Oracle oracle;
    const int ols = oracle.Add("gelsy", {a, b});
    // The expected e values are the eigenvalues of AᵀA, which do not depend on the penalty, so one
    // request serves both runs.
    const int eig = oracle.Add("eigh", {a.T() * a});
    const int ridge = oracle.Add("ridge", {a, b, Mat::Scalar(2.5)});
    ASSERT_TRUE(oracle.Run()) << oracle.error();
    int m = 14, n = 3;
    // With λ = 0 ridge regression is ordinary least squares, so that run is compared with the
    // "gelsy" result.
    for (double l : {0.0, 2.5}) {
        double lambda = l;
        std::vector<double> ac = a.ColMajor(), bb = b.a, x(3, kUnset), e(3, kUnset);
        Export_RidgeRegression(m, n, lambda, ac.data(), x.data(), bb.data(), e.data());
        EXPECT_LE(linalgtest::Norm(Mat::Vector(x) - oracle.Result(l == 0.0 ? ols : ridge)[0]), 1e-13) << l;
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(e[j], oracle.Result(eig)[0].a[j], 1e-13) << l;  // never holds λ
    }
}

// Every refusal sends a text naming the routine and leaves the outputs as they were; the SVD solvers' outputs
// hold 1e30 when the decomposition cannot be made.
TEST_F(EqSolveDense, RefusalsReportAndLeaveOutputs)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The rows (1, 2) and (2, 4) are multiples, and elimination gives an exact zero pivot. The
    // indefinite matrix has eigenvalues 3 and −1.
    const std::vector<double> singular{1.0, 2.0, 2.0, 4.0}, indefinite{1.0, 2.0, 2.0, 1.0}, withNan{1.0, nan, 0.5, 3.0},
        b{1.0, 1.0};
    struct Case {
        const char* name;
        std::function<void(std::vector<double>& out)> run;
        const char* text;
        double expect;  // what the outputs hold afterwards
    };
    // Wraps an export that takes order, matrix and output. The matrix is captured by value, so a
    // case owns its data, and the lambda is mutable because the exports take a non-const pointer.
    auto two = [](std::vector<double> a, auto fn) {
        return [a, fn](std::vector<double>& out) mutable {
            int n = 2;
            fn(n, a.data(), out.data());
        };
    };
    std::vector<Case> cases = {
        {"inverse of a singular matrix", two(singular, Export_InverseRealMatrix), "DLINRG:", kUnset},
        {"inverse with a NaN", two(withNan, Export_InverseRealMatrix), "DLINRG:", kUnset},
        {"SPD inverse, indefinite", two(indefinite, Export_InverseRealSymmetricPositiveDefiniteMatrix),
         "DLINDS:", kUnset},
        {"SPD solve, indefinite",
         two(indefinite,
             [&](int& n, double* a, double* x) {
                 std::vector<double> bb = b;
                 Export_SymmetricPositiveSolver(n, a, x, bb.data());
             }),
         "DLINDS:", kUnset},
        {"eigenvalues with a NaN", two(withNan, Export_FindEigenvalues), "DEVLSF:", kUnset},
        {"eigenvectors with a NaN",
         two(withNan, [](int& n, double* a, double* out) { Export_EigenvaluesEigenvectors(n, a, out, out + 2); }),
         "DEVCSF:", kUnset},
        {"eigen solver with a NaN",
         two(withNan,
             [&](int& n, double* a, double* x) {
                 int k = 2;
                 std::vector<double> bb = b;
                 Export_SymmetricEigenvaluesSolver(k, n, a, x, bb.data());
             }),
         "DEVCSF:", kUnset},
        {"decomposition with a NaN",
         two(withNan,
             [](int& n, double* a, double* out) {
                 int m = 2;
                 // The ten elements of out are shared between U (4 values), the singular values
                 // (2) and V (4), hence the offsets 4 and 6.
                 ExportDSVD(m, n, a, out, out + 4, out + 6);
             }),
         "DLSVRR:", kUnset},
        {"decomposition, more columns than rows",
         [](std::vector<double>& out) {
             int m = 1, n = 2;
             std::vector<double> a{1.0, 2.0};
             ExportDSVD(m, n, a.data(), out.data(), out.data() + 2, out.data() + 4);
         },
         "ExportDSVD:", kUnset},
        {"least squares with a NaN",
         two(withNan,
             [&](int& n, double* a, double* out) {
                 int m = 2;
                 std::vector<double> bb = b;
                 Export_LeastSquareSolver(m, n, a, out, bb.data(), out + 2);
             }),
         "DLSQRR:", kUnset},
        {"refined least squares with a NaN",
         two(withNan,
             [&](int& n, double* a, double* out) {
                 int m = 2;
                 std::vector<double> bb = b;
                 Export_LeastSquareIterativeSolver(m, n, a, out, bb.data(), out + 2);
             }),
         "DLSBRR:", kUnset},
        {"inverse of order 0",
         [](std::vector<double>& out) {
             int n = 0;
             std::vector<double> a{1.0};
             Export_InverseRealMatrix(n, a.data(), out.data());
         },
         "DLINRG:", kUnset},
        {"ridge, not positive definite",
         [&](std::vector<double>& out) {
             int m = 2, n = 2;
             // AᵀA + λI is −99 on the diagonal, so the positive definite step has to refuse it,
             // while the eigenvalues of AᵀA alone are 1 and 1.
             double lambda = -100.0;
             std::vector<double> a{1.0, 0.0, 0.0, 1.0}, bb = b, eig(2);
             Export_RidgeRegression(m, n, lambda, a.data(), out.data(), bb.data(), eig.data());
             EXPECT_EQ(eig, (std::vector<double>{1.0, 1.0}));  // taken before the failing step
         },
         "DLINDS:", kUnset},
        {"ridge with a NaN",
         two(withNan,
             [&](int& n, double* a, double* out) {
                 int m = 2;
                 double lambda = 0.5;
                 std::vector<double> bb = b;
                 Export_RidgeRegression(m, n, lambda, a, out, bb.data(), out + 2);  // x and the eigenvalues
             }),
         "DEVLSF:", kUnset},
        {"ridge without rows",
         [&](std::vector<double>& out) {
             // There are no rows to read, but the pointers still refer to real storage, so the
             // refusal is tested on the size alone.
             int m = 0, n = 2;
             double lambda = 0.5;
             std::vector<double> a{1.0, 2.0}, bb = b;
             Export_RidgeRegression(m, n, lambda, a.data(), out.data(), bb.data(), out.data() + 2);
         },
         "Export_RidgeRegression:", kUnset},
        {"SVD solver with a NaN",
         two(withNan,
             [&](int& n, double* a, double* out) {
                 int k = 2, m = 2;
                 std::vector<double> bb = b;
                 Export_SVD_SOLVER(k, m, n, a, out, bb.data(), out + 2);
             }),
         "DLSVRR:", kMissing},
        {"SVD solver, more columns than rows",
         [&](std::vector<double>& out) {
             // One row and two columns: unlike ExportDSVD, which leaves its outputs alone on such
             // a shape, this solver fills both x and the errors.
             int k = 2, m = 1, n = 2;
             std::vector<double> a{1.0, 2.0}, bb{1.0};
             Export_SVD_SOLVER(k, m, n, a.data(), out.data(), bb.data(), out.data() + 2);
             out.resize(4);
         },
         "Export_SVD_SOLVER:", kMissing},
        {"generalised inverse with a NaN",
         two(withNan,
             [](int& n, double* a, double* g) {
                 int m = 2;
                 Export_InverseGeneralised(m, n, a, g);
             }),
         "DLSGRR:", kMissing},
        {"generalised solver with a NaN",
         two(withNan,
             [&](int& n, double* a, double* x) {
                 int m = 2;
                 std::vector<double> bb = b;
                 Export_GeneralisedSolver(m, n, a, x, bb.data());
             }),
         "DLSGRR:", kMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the kMissing cases the size must match what the export fills, as any leftover kUnset
        // would fail: 4 for a 2 × 2 inverse or for x with its errors. For untouched outputs a
        // larger buffer does no harm, and 10 covers the biggest need.
        std::vector<double> out(c.expect == kMissing ? 4 : 10, kUnset);
        // This solver writes x alone, two values, so the buffer is shortened to fit.
        if (std::string(c.name).find("generalised solver") != std::string::npos) out.assign(2, kUnset);
        c.run(out);
        ExpectOneText(c.text);
        for (double v : out) EXPECT_EQ(v, c.expect);
    }
}

TEST_F(EqSolveDense, IllConditionedInverseWarnsAndAnswers)
{
    int n = 3;
    // Stored by columns, the rows are (1, 2, 3), (4, 5, 6) and (7, 8, 9); the third is twice the
    // second minus the first. Rounding with thirds and sevenths can leave a tiny pivot instead of
    // 0, so the routine warns and still delivers numbers.
    std::vector<double> a{1, 4, 7, 2, 5, 8, 3, 6, 9}, out(9, kUnset);
    Export_InverseRealMatrix(n, a.data(), out.data());
    ExpectOneText("DLINRG: the matrix is too ill-conditioned");
    EXPECT_NE(out[0], kUnset);
}

TEST_F(EqSolveDense, WorkArraysThatCannotBeHad)
{
    // A square matrix of this order needs 4e12 doubles, about 32 terabytes. The buffers passed in
    // hold only four values, so the exports must fail before they read or write them.
    int n = 2000000, m = 2000000;
    std::vector<double> a(4, 1.0), out(4, kUnset), b(4, 1.0);
    Export_InverseRealMatrix(n, a.data(), out.data());
    ExpectOneText("ALLOCATION ERROR");
    Export_InverseGeneralised(m, n, a.data(), out.data());
    ExpectOneText("ALLOCATION ERROR");
    // This is the largest int. Its square is about 4.6e18 elements, and eight bytes for each would
    // exceed even a 64-bit byte count, so the size calculation itself is put to the test.
    int huge = 2147483647;
    Export_EigenvaluesEigenvectors(huge, a.data(), out.data(), out.data());
    ExpectOneText("ALLOCATION ERROR");
    // out is never refilled between the three calls, so one pass at the end shows that none of
    // them wrote to it.
    for (double v : out) EXPECT_EQ(v, kUnset);
}

}  // namespace
