/*
 * Checks dsvd, which factors A into U·W·Vᵀ, and the least-squares, ridge and component solvers
 * that work through that decomposition. Tests with a reference queue their requests in an Oracle,
 * run it once and then read results by the number Add returned; others use diagonal matrices whose
 * answers can be worked by hand. dsvd overwrites its input with U and leaves the singular values
 * in no promised order, so tests pass a Rows copy, keep the original for comparison and sort only
 * copies of w. Failures are reported on the standard error stream, which tests capture around the
 * call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "kv/linalg/svdsolve.h"
#include "markers.h"
#include "oracle.h"

namespace {

using linalgtest::Mat;
using linalgtest::Oracle;
using linalgtest::Rows;

using linalgtest::kEps;
using linalgtest::kMissing;

using linalgtest::Named;

// Well- and ill-conditioned matrices, tall and square, full rank and rank-deficient.
std::vector<Named> PeerTable()
{
    std::vector<Named> t;
    t.push_back({"random 8x5", linalgtest::Random(8, 5, 1)});
    t.push_back({"random 30x30", linalgtest::Random(30, 30, 2)});
    t.push_back({"random 200x12", linalgtest::Random(200, 12, 3)});
    t.push_back({"hilbert 8", linalgtest::Hilbert(8)});
    // The Hilbert matrix of order 12 is singular to working precision, so the truncated solve has
    // to discard its smallest values.
    t.push_back({"hilbert 12", linalgtest::Hilbert(12)});
    {
        std::vector<double> s;
        // The values run from 1 through 1e-2 and so on to 1e-12, reaching past the 1e-10 cutoff
        // used by the solver test.
        for (int i = 0; i < 7; ++i) s.push_back(std::pow(10.0, -2.0 * i));
        t.push_back({"graded 25x7 to 1e-12", linalgtest::WithSingularValues(25, 7, s, 4)});
    }
    // A triple singular value leaves its singular vectors free to rotate among themselves, so only
    // values, products and orthogonality can be compared.
    t.push_back({"repeated values", linalgtest::WithSingularValues(9, 4, {2.0, 2.0, 2.0, 0.5}, 5)});
    {
        Mat a = linalgtest::Random(10, 4, 6);
        for (int i = 0; i < 10; ++i) a(i, 2) = 0.0;
        t.push_back({"zero column", a});
    }
    {
        Mat a = linalgtest::Random(12, 5, 7);
        // Column 4 equals column 0 minus twice column 1, so the rank is 4 of 5, with no zero
        // column to give it away.
        for (int i = 0; i < 12; ++i) a(i, 4) = a(i, 0) - 2.0 * a(i, 1);
        t.push_back({"dependent column", a});
    }
    // Singular values are never negative: the expected value is 3.5, and the sign has to end up in
    // U or V.
    t.push_back({"one by one", Mat(1, 1, std::vector<double>{-3.5})});
    t.push_back({"single column", linalgtest::Random(6, 1, 8)});
    t.push_back({"scaled 1e150", [] {
                     Mat a = linalgtest::Random(7, 3, 9);
                     // Squares of these entries are near 1e300 and still fit a double, but a
                     // product of three overflows, so an algorithm without scaling would fail
                     // here.
                     for (double& v : a.a) v *= 1e150;
                     return a;
                 }()});
    return t;
}

// Used both to build test matrices and to put w back between U and Vᵀ; w is taken in the order
// given, so it must match the columns of U and V.
Mat Diag(const std::vector<double>& w)
{
    const int n = static_cast<int>(w.size());
    Mat d(n, n);
    for (int i = 0; i < n; ++i) d(i, i) = w[i];
    return d;
}

Mat Identity(int n)
{
    return Diag(std::vector<double>(static_cast<std::size_t>(n), 1.0));
}

// dsvd's singular values against numpy's, the reconstruction and the orthogonality of U and V.
TEST(Dsvd, PeerTable)
{
    const auto table = PeerTable();
    Oracle oracle;
    std::vector<int> req;
    // Requests are added in table order, which makes req[t] the result for table[t] after the
    // single run.
    for (const Named& c : table) req.push_back(oracle.Add("svd", {c.a}));
    ASSERT_TRUE(oracle.Run()) << oracle.error();
    for (std::size_t t = 0; t < table.size(); ++t) {
        const Named& c = table[t];
        SCOPED_TRACE(c.name);
        const int m = c.a.rows, n = c.a.cols;
        Rows a(c.a), v(n, n);
        std::vector<double> w(static_cast<std::size_t>(n));
        // On return a holds U in place of A, so the checks below take the original from c.a.
        ASSERT_EQ(dsvd(a.get(), m, n, w.data(), v.get()), 1);
        const Mat u = a.ToMat(), vm = v.ToMat();
        for (double x : w) EXPECT_GE(x, 0.0);
        std::vector<double> sorted = w;
        std::sort(sorted.rbegin(), sorted.rend());
        const auto& ref = oracle.Result(req[t])[0].a;
        // The tolerance is scaled by the largest singular value. Small values are thus checked to
        // 1e-12 of the largest, not to 1e-12 of themselves.
        for (int j = 0; j < n; ++j) EXPECT_LE(std::fabs(sorted[j] - ref[j]), 1e-12 * ref[0]) << "sigma " << j;
        // The unsorted w is needed here: w[j] belongs to column j of both u and vm.
        EXPECT_LE(linalgtest::Norm(c.a - u * Diag(w) * vm.T()), 1e-12 * linalgtest::Norm(c.a));
        EXPECT_LE(linalgtest::MaxAbs(vm.T() * vm - Identity(n)), 1e-13);
        // The columns of U that belong to non-zero singular values are orthonormal (a column of a zero value
        // is a unit vector that takes no part in any solution).
        const Mat utu = u.T() * u;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                if (w[i] != 0.0 && w[j] != 0.0) {
                    EXPECT_NEAR(utu(i, j), i == j ? 1.0 : 0.0, 1e-13);
                }
            }
        }
    }
}

// A refusal for m < n happens before anything is written, so the input and the -5.0 markers
// survive. Square matrices are accepted, as the table above shows.
TEST(Dsvd, RefusesMoreColumnsThanRows)
{
    Rows a(linalgtest::Random(2, 3, 1)), v(3, 3, -5.0);
    const Mat before = a.ToMat();
    std::vector<double> w(3, -5.0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(dsvd(a.get(), 2, 3, w.data(), v.get()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "#rows must be > #cols \n");
    EXPECT_EQ(a.ToMat().a, before.a);
    EXPECT_EQ(w, std::vector<double>(3, -5.0));
    EXPECT_EQ(v.ToMat().a, std::vector<double>(9, -5.0));
}

// A matrix holding a NaN or an infinity cannot converge; nothing partial is left behind.
TEST(Dsvd, NonConvergenceLeavesNoPartialResult)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        Mat m = linalgtest::Random(5, 3, 2);
        m(3, 1) = bad;
        Rows a(m), v(3, 3);
        std::vector<double> w(3);
        testing::internal::CaptureStderr();
        EXPECT_EQ(dsvd(a.get(), 5, 3, w.data(), v.get()), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "No convergence after 30,000! iterations \n");
        // The caller's matrix is lost too: it was the workspace for U, so a failed run fills it
        // with 1e30 like w and v. This differs from the refusal of a wide matrix, which leaves
        // everything as it was.
        for (double x : a.ToMat().a) EXPECT_EQ(x, kMissing);
        for (double x : w) EXPECT_EQ(x, kMissing);
        for (double x : v.ToMat().a) EXPECT_EQ(x, kMissing);
    }
}

// The value 1e-11 is tiny beside the largest, 4. Keeping it would give x[1] = 5/1e-11 = 5e11;
// dropping it gives 0, while the others stay 2/2 = 1 and 8/4 = 2.
TEST(Dsvd, SolveDropsSmallValuesInTheCallersArray)
{
    Mat m(3, 3);
    m(0, 0) = 2.0;
    m(1, 1) = 1e-11;
    m(2, 2) = 4.0;
    Rows a(m), v(3, 3);
    std::vector<double> w(3), x(3, -1.0), b{2.0, 5.0, 8.0};
    ASSERT_EQ(dsvd(a.get(), 3, 3, w.data(), v.get()), 1);
    dsvd_solve(a.get(), w.data(), v.get(), 3, 3, b.data(), x.data());
    // dsvd_solve writes the zero into w itself, so a caller that uses w again sees the truncated
    // values.
    EXPECT_EQ(std::count(w.begin(), w.end(), 0.0), 1);
    EXPECT_NEAR(x[0], 1.0, 1e-15);
    EXPECT_NEAR(x[1], 0.0, 1e-15);
    EXPECT_NEAR(x[2], 2.0, 1e-15);
}

TEST(ModifiedSvd, SortsDecreasingAndPermutesColumns)
{
    Rows a(Diag({1.0, 3.0, 2.0})), u(3, 3), v(3, 3);
    const Mat before = a.ToMat();
    std::vector<double> w(3);
    Export_ModifiedSVD(a.get(), 3, 3, u.get(), w.data(), v.get());
    EXPECT_EQ(a.ToMat().a, before.a);
    EXPECT_EQ(w, (std::vector<double>{3.0, 2.0, 1.0}));
    // The diagonal 1, 3, 2 sorted is 3, 2, 1, whose entries came from columns 1, 2 and 0. U and V
    // must be permuted alike, or they would no longer belong to w.
    const int source[3] = {1, 2, 0};  // the input column of each output component
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const double expect = i == source[j] ? 1.0 : 0.0;
            // The sign of a singular vector is free as long as U and V agree, so magnitudes are
            // compared.
            EXPECT_EQ(std::fabs(u.get()[i][j]), expect) << i << "," << j;
            EXPECT_EQ(std::fabs(v.get()[i][j]), expect) << i << "," << j;
        }
    }
}

// The reconstruction holds for any order of w as long as the columns of U and V follow it, so no
// order is asserted.
TEST(ModifiedSvd, UnsortedExportKeepsInputAndReconstructs)
{
    const Mat m = linalgtest::Random(9, 4, 21);
    Rows a(m), u(9, 4), v(4, 4);
    std::vector<double> w(4);
    EXPECT_EQ(Export_Modified_dsvd(a.get(), 9, 4, u.get(), w.data(), v.get()), 1);
    EXPECT_EQ(a.ToMat().a, m.a);
    EXPECT_LE(linalgtest::Norm(m - u.ToMat() * Diag(w) * v.ToMat().T()), 1e-13 * linalgtest::Norm(m));
}

// Minimum-norm least squares through the truncated decomposition against numpy's pseudo-inverse.
TEST(SvdSolverC, PeerTable)
{
    const auto table = PeerTable();
    Oracle oracle;
    std::vector<int> pinv, cond;
    std::vector<Mat> rhs;
    for (std::size_t t = 0; t < table.size(); ++t) {
        const Mat& a = table[t].a;
        rhs.push_back(linalgtest::Random(a.rows, 1, 100 + static_cast<unsigned>(t)));
        // The reference drops singular values below 1e-10 of the largest, and the condition number
        // below is taken with the same cutoff.
        pinv.push_back(oracle.Add("pinv", {a, Mat::Scalar(1e-10)}));
        cond.push_back(oracle.Add("svd", {a}));
    }
    ASSERT_TRUE(oracle.Run()) << oracle.error();
    for (std::size_t t = 0; t < table.size(); ++t) {
        SCOPED_TRACE(table[t].name);
        const Mat& a = table[t].a;
        const int m = a.rows, n = a.cols;
        const Mat ref = oracle.Result(pinv[t])[0] * rhs[t];
        const double kappa = linalgtest::KeptCondition(oracle.Result(cond[t])[0].a, 1e-10);
        Rows rows(a);
        std::vector<double> b = rhs[t].a, x(static_cast<std::size_t>(n), -1.0);
        Export_SVD_SOLVERC(rows.get(), b.data(), m, n, x.data());
        // Unlike a direct dsvd call, the solver must leave the matrix and the right-hand side
        // intact; the ridge call below relies on that, since it reuses both.
        EXPECT_EQ(rows.ToMat().a, a.a);
        EXPECT_EQ(b, rhs[t].a);
        const double err = linalgtest::Norm(Mat::Vector(x) - ref);
        // The allowed error grows in proportion to the condition number. The 1 in the sum keeps
        // the bound usable where the solution is tiny, as for the matrix scaled by 1e150.
        EXPECT_LE(err, 50.0 * kappa * kEps * (1.0 + linalgtest::Norm(ref))) << "kappa " << kappa;
        // Ridge with lambda 0 is the same solve.
        std::vector<double> xr(static_cast<std::size_t>(n), -1.0);
        Export_RidgeRegressionCcode(0.0, rows.get(), b.data(), m, n, xr.data());
        EXPECT_EQ(xr, x);
    }
}

// Nothing in b can determine x[1], as it multiplies a zero column. Any value fits equally well,
// and the minimum norm picks 0.
TEST(SvdSolverC, ZeroColumnGetsZeroInTheMinimumNormSolution)
{
    Mat m = linalgtest::Random(6, 3, 31);
    for (int i = 0; i < 6; ++i) m(i, 1) = 0.0;
    Rows a(m);
    std::vector<double> b = linalgtest::Random(6, 1, 32).a, x(3);
    Export_SVD_SOLVERC(a.get(), b.data(), 6, 3, x.data());
    EXPECT_LE(std::fabs(x[1]), 1e-15);
}

// The mask follows the components in decreasing order of singular value, not the columns of the
// matrix. With all ones as b the full solution is 1/1, 1/3, 1/2, and mask position 0 stands for
// the value 3, which feeds x[1].
TEST(SvdSolverComponents, KeepMaskRemovesChosenComponents)
{
    Mat m(4, 3);
    m(0, 0) = 1.0;
    m(1, 1) = 3.0;
    m(2, 2) = 2.0;
    struct Case {
        std::vector<int> keep;
        std::vector<double> x;
    } cases[] = {
        {{1, 1, 1}, {1.0, 1.0 / 3.0, 0.5}}, {{0, 1, 1}, {1.0, 0.0, 0.5}},  // the strongest component (3) removed
        {{1, 0, 1}, {1.0, 1.0 / 3.0, 0.0}},  // the middle one (2)
        {{1, 1, 0}, {0.0, 1.0 / 3.0, 0.5}}, {{0, 0, 0}, {0.0, 0.0, 0.0}},
        {{2, 1, 1}, {1.0, 0.0, 0.5}},  // only 1 keeps a component
    };
    for (Case& c : cases) {
        Rows a(m);
        std::vector<double> b(4, 1.0), x(3, -1.0);
        Export_SVD_SOLVER_COMPONENTS(c.keep.data(), a.get(), b.data(), 4, 3, x.data());
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(x[j], c.x[j], 1e-15) << c.keep[0] << c.keep[1] << c.keep[2];
    }
}

// Here λ is added to the squared singular values, as in (AᵀA + λI)x = Aᵀb. For a singular value of
// 2 and λ = 0.5 the factor is 2/4.5 = 0.444 instead of 1/2.
TEST(RidgeRegressionCcode, AgreesWithNormalEquations)
{
    Oracle oracle;
    const Mat a = linalgtest::Random(15, 4, 41), b = linalgtest::Random(15, 1, 42);
    const double lambdas[] = {1e-3, 0.5, 10.0};
    std::vector<int> req;
    for (double l : lambdas) req.push_back(oracle.Add("ridge", {a, b, Mat::Scalar(l)}));
    ASSERT_TRUE(oracle.Run()) << oracle.error();
    for (std::size_t k = 0; k < std::size(lambdas); ++k) {
        Rows rows(a);
        std::vector<double> bb = b.a, x(4);
        Export_RidgeRegressionCcode(lambdas[k], rows.get(), bb.data(), 15, 4, x.data());
        EXPECT_LE(linalgtest::Norm(Mat::Vector(x) - oracle.Result(req[k])[0]), 1e-13) << lambdas[k];
    }
}

TEST(SolveWithError, SolutionErrorsAndU)
{
    const Mat m = linalgtest::Random(20, 3, 51), b = linalgtest::Random(20, 1, 52);
    Oracle oracle;
    const int lsq = oracle.Add("gelsy", {m, b});
    const int cov = oracle.Add("inv", {m.T() * m});
    ASSERT_TRUE(oracle.Run()) << oracle.error();
    using Solver = std::function<void(double**, double*, int, int, double*, double*)>;
    const Solver solvers[] = {Solve_Equation_System_With_Error, Export_Solve_Equation_System_With_Error};
    for (const Solver& solve : solvers) {
        // A fresh copy is needed for each solver, because the call before has turned its matrix
        // into U.
        Rows a(m);
        std::vector<double> bb = b.a, x(3), err(3);
        solve(a.get(), bb.data(), 20, 3, x.data(), err.data());
        EXPECT_LE(linalgtest::Norm(Mat::Vector(x) - oracle.Result(lsq)[0]), 1e-14);
        const Mat& c = oracle.Result(cov)[0];
        // The error is the square root of a diagonal entry of (AᵀA)⁻¹, with no factor for the size
        // of the residual. A column of length 2 orthogonal to the others would give 1/2.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(err[i], std::sqrt(c(i, i)), 1e-14);
        // A is replaced by U, whose columns are orthonormal.
        const Mat u = a.ToMat();
        EXPECT_LE(linalgtest::MaxAbs(u.T() * u - Identity(3)), 1e-14);
    }
}

// Every solver checks the decomposition: after a refusal (m < n) or non-convergence (a NaN) its outputs hold
// 1e30, and the text of dsvd is on the standard error stream.
TEST(SvdSolvers, FailedDecompositionLeavesOutputsMissing)
{
    Mat wide = linalgtest::Random(2, 3, 61);
    Mat nan = linalgtest::Random(5, 3, 62);
    nan(2, 2) = std::numeric_limits<double>::quiet_NaN();
    struct Input {
        const char* name;
        Mat a;
        const char* text;
    } inputs[] = {{"wide", wide, "#rows must be > #cols \n"},
                  {"nan", nan, "No convergence after 30,000! iterations \n"}};
    // Every component is kept, so a missing value can come only from the failed decomposition and
    // not from the mask.
    int keepAll[3] = {1, 1, 1};
    // Adapts solvers with different parameter lists to one signature, so that every one of them
    // meets both bad inputs.
    struct Solver {
        const char* name;
        std::function<void(double**, double*, int, int, double*)> run;
    } solvers[] = {
        {"SVD_SOLVERC",
         [](double** a, double* b, int m, int n, double* x) {
             Export_SVD_SOLVERC(a, b, m, n, x);
         }},
        {"COMPONENTS",
         [&](double** a, double* b, int m, int n, double* x) {
             Export_SVD_SOLVER_COMPONENTS(keepAll, a, b, m, n, x);
         }},
        {"Ridge 0.1",
         [](double** a, double* b, int m, int n, double* x) {
             Export_RidgeRegressionCcode(0.1, a, b, m, n, x);
         }},
        {"Ridge 0",
         [](double** a, double* b, int m, int n, double* x) {
             Export_RidgeRegressionCcode(0.0, a, b, m, n, x);
         }},
        {"with error",
         [](double** a, double* b, int m, int n, double* x) {
             // The common signature has no place for the error estimates, so they are created and
             // checked inside the adapter.
             std::vector<double> err(static_cast<std::size_t>(n), -1.0);
             Solve_Equation_System_With_Error(a, b, m, n, x, err.data());
             for (double e : err) EXPECT_EQ(e, kMissing);
         }},
    };
    for (const Input& in : inputs) {
        for (const Solver& s : solvers) {
            SCOPED_TRACE(std::string(in.name) + " " + s.name);
            Rows a(in.a);
            std::vector<double> b(static_cast<std::size_t>(in.a.rows), 1.0), x(3, -1.0);
            testing::internal::CaptureStderr();
            s.run(a.get(), b.data(), in.a.rows, 3, x.data());
            // The match is on the whole stream, so the message must appear exactly once and
            // nothing else may be printed.
            EXPECT_EQ(testing::internal::GetCapturedStderr(), in.text);
            EXPECT_EQ(x, std::vector<double>(3, kMissing));
        }
        SCOPED_TRACE(in.name);
        Rows a(in.a), u(in.a.rows, 3, -1.0), v(3, 3, -1.0);
        std::vector<double> w(3, -1.0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Export_Modified_dsvd(a.get(), in.a.rows, 3, u.get(), w.data(), v.get()), 0);
        Export_ModifiedSVD(a.get(), in.a.rows, 3, u.get(), w.data(), v.get());
        // Ends the capture and discards the text of both calls; the messages were already checked
        // in the solver loop.
        testing::internal::GetCapturedStderr();
        for (double x : u.ToMat().a) EXPECT_EQ(x, kMissing);
        for (double x : w) EXPECT_EQ(x, kMissing);
        for (double x : v.ToMat().a) EXPECT_EQ(x, kMissing);
    }
}

}  // namespace
