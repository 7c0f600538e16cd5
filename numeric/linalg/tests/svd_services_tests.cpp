/*
 * Checks the exported matrix services that take matrices as arrays of row pointers: inverse,
 * eigen-pairs, linear and ridge solvers, correlation and products. Expected values come from
 * column-major calls doing the same job, from an Oracle whose requests are queued with Add and
 * read with Result after one Run, or from numbers worked by hand. The tests share one recording
 * window, emptied before each test, so a text count covers the current test or the time since the
 * last Clear. Outputs start at kUnset where an untouched value must be told from a written one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kv/linalg/eqsolve.h"
#include "kv/linalg/svdsolve.h"
#include "markers.h"
#include "oracle.h"
#include "status_fixture.h"

namespace {

using linalgtest::Mat;
using linalgtest::Oracle;
using linalgtest::Rows;

using linalgtest::kMissing;
using linalgtest::kUnset;

class SvdServices : public linalgtest::StatusTest { };

// Entry (i, j) is a(i, j) + a(j, i) and its mirror is the same sum in the other order, so the
// result is symmetric to the last bit and either triangle gives a solver the same matrix.
Mat Symmetric(const Mat& a)
{
    return a + a.T();
}

// Runs each pair of calls on the same matrix, once as a column-major array and once through row
// pointers, and demands exact equality: a forwarder may rearrange storage but must not compute
// differently.
TEST_F(SvdServices, ForwardersAgreeWithEqSolve)
{
    const Mat general = linalgtest::Random(5, 5, 1);  // not symmetric: a transposed copy would show
    const Mat spd = linalgtest::RandomSpd(5, 30.0, 2);
    const Mat sym = Symmetric(linalgtest::Random(5, 5, 3));
    int n = 5;
    {
        std::vector<double> f = general.ColMajor(), inv(25);
        Export_InverseRealMatrix(n, f.data(), inv.data());
        Rows a(general), out(5, 5);
        Export_InverseMatrixFortran(n, a.get(), out.get());
        // FromColMajor brings the direct result into the row order that ToMat uses; without it the
        // inverse would be compared with its own transpose.
        EXPECT_EQ(out.ToMat().a, Mat::FromColMajor(5, 5, inv.data()).a);
    }
    {
        std::vector<double> f = sym.ColMajor(), w(5), v(25);
        Export_EigenvaluesEigenvectors(n, f.data(), w.data(), v.data());
        Rows a(sym), vecs(5, 5);
        std::vector<double> w2(5);
        Export_FindEigenValuesEigenVectorsFortran(n, a.get(), w2.data(), vecs.get());
        EXPECT_EQ(w2, w);
        EXPECT_EQ(vecs.ToMat().a, Mat::FromColMajor(5, 5, v.data()).a);
    }
    {
        std::vector<double> f = spd.ColMajor(), b = linalgtest::Random(5, 1, 4).a, x1(5), x2(5);
        Export_SymmetricPositiveSolver(n, f.data(), x1.data(), b.data());
        Rows a(spd);
        Export_SymmetricMatrixSolver(n, a.get(), x2.data(), b.data());
        EXPECT_EQ(x1, x2);
    }
    // Success must be silent; this one check covers the six calls above.
    EXPECT_TRUE(Texts().empty());
}

// The forwarders have no failure path of their own: EqSolve's text reaches the registered window, and what the
// refused call would have written stays as it was (a conjugate-gradient x holds the last iterate, r is not
// written).
TEST_F(SvdServices, ForwardersLeaveOutputsOnRefusal)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The determinant is 1·4 - 2·2 = 0, exactly, since these integers carry no rounding.
    const Mat singular(2, 2, std::vector<double>{1.0, 2.0, 2.0, 4.0});
    // Its eigenvalues are 3 and -1: symmetric and invertible, but not positive definite, so the
    // three solvers that need definiteness must refuse it.
    const Mat indefinite(2, 2, std::vector<double>{1.0, 2.0, 2.0, 1.0});
    // The NaN stands on both sides of the diagonal, so it is met whichever triangle is read.
    const Mat withNan(2, 2, std::vector<double>{1.0, nan, nan, 2.0});
    // Each case runs one forwarder on a 2 × 2 matrix and answers the outputs that must still hold kUnset.
    using Run = std::function<std::vector<double>(int&, double**)>;
    const struct {
        const char* name;
        Mat a;
        Run run;
        const char* text;
    } cases[] = {
        {"inverse of a singular matrix", singular,
         [](int& n, double** a) {
             Rows out(2, 2, kUnset);
             Export_InverseMatrixFortran(n, a, out.get());
             return out.ToMat().a;
         },
         "DLINRG: the input matrix is singular."},
        {"eigen-pairs with a NaN", withNan,
         [](int& n, double** a) {
             Rows vecs(2, 2, kUnset);
             std::vector<double> vals(2, kUnset);
             Export_FindEigenValuesEigenVectorsFortran(n, a, vals.data(), vecs.get());
             std::vector<double> out = vecs.ToMat().a;
             // Both outputs go into one vector so that the common loop below can check them
             // together.
             out.insert(out.end(), vals.begin(), vals.end());
             return out;
         },
         "DEVCSF:"},
        {"positive definite solve of an indefinite matrix", indefinite,
         [](int& n, double** a) {
             std::vector<double> b{1.0, 2.0}, x(2, kUnset);
             Export_SymmetricMatrixSolver(n, a, x.data(), b.data());
             return x;
         },
         "DLINDS:"},
        {"Jacobi conjugate gradient, indefinite", indefinite,
         [](int& n, double** a) {
             // From a zero start the first residual is b, and b·Ab = 1·5 + 2·4 = 13 is positive.
             // In the textbook method the first step therefore succeeds and the negative direction
             // shows only later, which is why r is checked and not x.
             std::vector<double> b{1.0, 2.0}, x(2, kUnset), x0(2, 0.0), r(2, kUnset);
             Export_ConjugateGradientCcode(n, a, x.data(), b.data(), x0.data(), r.data());
             return r;
         },
         "DJCGRC: the matrix is not definite."},
        {"conjugate gradient, indefinite", indefinite,
         [](int& n, double** a) {
             std::vector<double> b{1.0, 2.0}, x(2, kUnset), x0(2, 0.0), r(2, kUnset);
             Export_ConjugateGradientCcodeNon(n, a, x.data(), b.data(), x0.data(), r.data(), nullptr);
             return r;
         },
         "DPCGRC: the matrix is not definite."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rows a(c.a);
        int n = 2;
        const std::vector<double> untouched = c.run(n, a.get());
        std::vector<std::string> texts;
        for (const std::string& t : Texts())
            if (!t.empty()) texts.push_back(t);  // ConjugateGradientSolver's empty text as it starts
        // An assertion rather than an expectation, because texts[0] is read next. ExpectOneText
        // does not fit here, as it would count the empty texts too.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].rfind(c.text, 0), 0u) << texts[0];
        // The window outlives the loop pass, so without this the next case would count this case's
        // text as well.
        Window().Clear();
        for (double v : untouched) EXPECT_EQ(v, kUnset);
        const std::vector<double> after = a.ToMat().a;
        // The input must survive a refusal. Comparing bytes is needed because NaN is unequal to
        // itself, so an ordinary comparison would fail on an unchanged matrix.
        EXPECT_EQ(std::memcmp(after.data(), c.a.a.data(), after.size() * sizeof(double)), 0);  // NaN included
    }
}

TEST_F(SvdServices, EigenValueAnalysisSolver)
{
    const Mat regular = linalgtest::RandomSpd(6, 1e3, 5);
    // Rank 2 of 3: the zero eigenvalue is dropped, giving the minimum-norm solution.
    const Mat q = linalgtest::WithSingularValues(3, 3, {1, 1, 1}, 6);
    // The eigenvalues are 2, -1 and 0. The negative one belongs to the solution, so the cutoff has
    // to act on magnitude and not on sign.
    Mat d(3, 3);
    d(0, 0) = 2.0;
    d(1, 1) = -1.0;
    Mat singular = q * d * q.T();
    // Rounding in the triple product can leave mirrored entries slightly different; copying the
    // upper triangle over the lower makes the matrix exactly symmetric.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < i; ++j) singular(i, j) = singular(j, i);
    const Mat b6 = linalgtest::Random(6, 1, 7), b3 = linalgtest::Random(3, 1, 8);
    Oracle oracle;
    const int sol = oracle.Add("solve", {regular, b6});
    const int pinv = oracle.Add("pinv", {singular, Mat::Scalar(1e-10)});
    ASSERT_TRUE(oracle.Run()) << oracle.error();
    {
        int n = 6;
        Rows a(regular);
        std::vector<double> b = b6.a, x(6), res(6);
        Export_EigenValueAnalysisSolver(n, a.get(), x.data(), b.data(), res.data());
        EXPECT_LE(linalgtest::Norm(Mat::Vector(x) - oracle.Result(sol)[0]),
                  1e-11 * linalgtest::Norm(oracle.Result(sol)[0]));
        for (double r : res) EXPECT_LE(r, 1e-13);
    }
    {
        int n = 3;
        Rows a(singular);
        std::vector<double> b = b3.a, x(3), res(3);
        Export_EigenValueAnalysisSolver(n, a.get(), x.data(), b.data(), res.data());
        const Mat ref = oracle.Result(pinv)[0] * b3;
        EXPECT_LE(linalgtest::Norm(Mat::Vector(x) - ref), 1e-14);
        // The residual is the part of b outside the range of A: along the null vector q₃.
        double qb = 0.0;
        // qb is the length of b along q₃, so the unreachable part of b is qb·q₃. The expected
        // residuals are absolute values, component by component.
        for (int i = 0; i < 3; ++i) qb += q(i, 2) * b3.a[i];
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(res[i], std::fabs(q(i, 2) * qb), 1e-14);
    }
}

// The filter acts on the eigenvalues of N, not on the singular values of A, so this is not
// ordinary ridge on A. For e = 2 and λ = 0.3 the factor is 2/4.3 = 0.465, where ordinary ridge
// would give 1/2.3 = 0.435.
TEST_F(SvdServices, RidgeForSymmetricMatrixFiltersEigenvaluesOfTheNormalMatrix)
{
    const Mat a = linalgtest::Random(10, 3, 9), b = linalgtest::Random(10, 1, 10);
    const Mat normal = a.T() * a, c = a.T() * b;
    Oracle oracle;
    const int ols = oracle.Add("gelsy", {a, b});
    // f = e/(e² + λ) on the eigenvalues of N = AᵀA: x = (N² + λI)⁻¹·N·c.
    const int filtered = oracle.Add("ridge", {normal, c, Mat::Scalar(0.3)});
    ASSERT_TRUE(oracle.Run()) << oracle.error();
    for (double lambda : {0.0, 0.3}) {
        Rows rows(a);
        std::vector<double> bb = b.a, x(3, kUnset);
        Export_RidgeRegressionForRealSymmetricMatrix(lambda, rows.get(), bb.data(), 10, 3, x.data());
        // With λ = 0 the factor e/(e² + λ) becomes 1/e, so the plain least-squares solution is the
        // reference.
        const Mat& ref = oracle.Result(lambda == 0.0 ? ols : filtered)[0];
        EXPECT_LE(linalgtest::Norm(Mat::Vector(x) - ref), 1e-13 * linalgtest::Norm(ref)) << lambda;
    }
}

// Unlike the forwarders, which leave outputs alone, these solvers overwrite them with kMissing
// after EqSolve has refused the decomposition.
TEST_F(SvdServices, EigenSolversWithFailedDecompositionGiveMissing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Rows a(Mat(2, 2, std::vector<double>{1.0, nan, nan, 2.0}));
    int n = 2;
    std::vector<double> b{1.0, 1.0}, x(2, kUnset), res(2, kUnset);
    Export_EigenValueAnalysisSolver(n, a.get(), x.data(), b.data(), res.data());
    // This also clears the window, so the second solver's text is counted on its own.
    ExpectOneText("DEVCSF:");
    EXPECT_EQ(x, std::vector<double>(2, kMissing));
    EXPECT_EQ(res, std::vector<double>(2, kMissing));
    std::vector<double> xr(2, kUnset);
    Export_RidgeRegressionForRealSymmetricMatrix(0.1, a.get(), b.data(), 2, 2, xr.data());
    ExpectOneText("DEVCSF:");
    EXPECT_EQ(xr, std::vector<double>(2, kMissing));
}

TEST_F(SvdServices, EigenpairsOfTheNormalMatrixFromTheDecomposition)
{
    const Mat a = linalgtest::Random(7, 4, 11);
    Oracle oracle;
    const int eig = oracle.Add("eigh", {a.T() * a});
    ASSERT_TRUE(oracle.Run()) << oracle.error();
    Rows rows(a), v(4, 4);
    std::vector<double> w(4);
    EXPECT_EQ(Export_FindEigenValuesEigenVectorsC(rows.get(), 7, 4, w.data(), v.get()), 1);
    EXPECT_EQ(rows.ToMat().a, a.a);
    std::vector<double> sorted = w;
    // Sorting through reverse iterators gives decreasing order, to match the reference. A copy is
    // sorted because w must keep its pairing with the columns of v.
    std::sort(sorted.rbegin(), sorted.rend());
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(sorted[j], oracle.Result(eig)[0].a[j], 1e-13);
    // Column j of evecs belongs to evals[j].
    const Mat n = a.T() * a, vm = v.ToMat();
    for (int j = 0; j < 4; ++j) {
        Mat col(4, 1);
        for (int i = 0; i < 4; ++i) col.a[i] = vm(i, j);
        const Mat nv = n * col;
        // Testing N·v = w·v avoids comparing eigenvectors directly, whose sign is arbitrary.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(nv.a[i], w[j] * col.a[i], 1e-13);
    }
    // A 2 × 3 matrix is refused.
    Rows wide(linalgtest::Random(2, 3, 12)), v3(3, 3, kUnset);
    std::vector<double> w3(3, kUnset);
    // This refusal is reported on the standard error stream and not through the status window.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Export_FindEigenValuesEigenVectorsC(wide.get(), 2, 3, w3.data(), v3.get()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "#rows must be > #cols \n");
    EXPECT_EQ(w3, std::vector<double>(3, kMissing));
    EXPECT_EQ(v3.ToMat().a, std::vector<double>(9, kMissing));
}

TEST_F(SvdServices, CorrelationMatrix)
{
    Mat x = linalgtest::Random(30, 4, 13);
    // Column 1 is built from columns 0 and 2, so the matrix holds correlations well away from zero
    // as well as the small ones of independent columns.
    for (int i = 0; i < 30; ++i) x(i, 1) = 0.5 * x(i, 0) + x(i, 2);
    Oracle oracle;
    const int cc = oracle.Add("corrcoef", {x});
    ASSERT_TRUE(oracle.Run()) << oracle.error();
    Rows rows(x), c(4, 4);
    Export_DetermineCeoffVectorMatrces(30, 4, rows.get(), c.get());
    EXPECT_LE(linalgtest::MaxAbs(c.ToMat() - oracle.Result(cc)[0]), 1e-14);
    // Two identical columns and a constant one.
    Mat y = linalgtest::Random(6, 3, 14);
    for (int i = 0; i < 6; ++i) {
        y(i, 1) = y(i, 0);
        // A constant column has zero variance, which would make its correlation 0/0. The service
        // answers 0 for the whole row and column, the diagonal included, rather than NaN or 1.
        y(i, 2) = 7.5;
    }
    Rows yr(y), cy(3, 3);
    Export_DetermineCeoffVectorMatrces(6, 3, yr.get(), cy.get());
    const Mat r = cy.ToMat();
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_NEAR(r(i, j), 1.0, 1e-15);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r(2, k), 0.0);
        EXPECT_EQ(r(k, 2), 0.0);
    }
}

// The shapes are not square, so mixed-up row and column counts would show. The first product entry
// is 1·7 + 2·9 + 3·11 = 58, and the first entry of the vector product is 1 - 3 = -2.
TEST_F(SvdServices, MatrixProductsAndTranspose)
{
    const Mat a(2, 3, std::vector<double>{1, 2, 3, 4, 5, 6});
    const Mat b(3, 2, std::vector<double>{7, 8, 9, 10, 11, 12});
    Rows ar(a), br(b), c(2, 2, kUnset), t(3, 2, kUnset);
    Export_MatrixMultiplication(ar.get(), 2, 3, 2, br.get(), c.get());
    EXPECT_EQ(c.ToMat().a, (std::vector<double>{58, 64, 139, 154}));
    Export_TransposeMatrix(ar.get(), 2, 3, t.get());
    EXPECT_EQ(t.ToMat().a, (std::vector<double>{1, 4, 2, 5, 3, 6}));
    std::vector<double> v{1.0, 0.0, -1.0}, out(2, kUnset);
    Export_MatrixMultiplyVector(ar.get(), 2, 3, v.data(), out.data());
    EXPECT_EQ(out, (std::vector<double>{-2.0, -2.0}));
}

}  // namespace
