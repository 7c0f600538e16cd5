/*
 * Checks the polynomial exports against numpy, hand-worked samples and one another. Coefficients
 * from Export_Polynomial are turned into values by Poly, which lets fits be compared by the curve
 * they describe. Output buffers are mostly preset to kUnset, so that a refused fit, which writes
 * nothing, differs visibly from a failed one, which writes kMissing. The numpy test queues every
 * case before its single oracle run, then fits and compares.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "kv/linalg/svdsolve.h"
#include "markers.h"
#include "oracle.h"

namespace {

using linalgtest::Mat;

using linalgtest::kMissing;
using linalgtest::kUnset;

// Coefficients are in ascending order, c[k] belonging to t^k. At t = 0 the constant survives
// because pow(0, 0) is 1.
double Poly(const std::vector<double>& c, double t)
{
    double p = 0.0;
    for (std::size_t k = 0; k < c.size(); ++k) p += c[k] * std::pow(t, static_cast<double>(k));
    return p;
}

TEST(Polynomial, AgreesWithNumpyPolyfit)
{
    struct Case {
        const char* name;
        std::vector<double> x, y;
        int degree;
        double tol;
        int request = 0;
    };
    std::vector<Case> cases;
    const Mat r = linalgtest::Random(60, 3, 71);
    // Builds one case from column 0 of r, so n may not exceed its 60 rows.
    auto series = [&](const char* name, int n, double x0, double dx, int degree, double tol) {
        Case c{name, {}, {}, degree, tol};
        for (int i = 0; i < n; ++i) {
            const double x = x0 + dx * i;
            // Rescales x to run from 0 to (n - 1)/n, so each series follows the same curve
            // whatever its offset and step. For the offset series, x from 1000 to 1014.5 becomes t
            // from 0 to 29/30.
            const double t = (x - x0) / (dx * n);
            c.x.push_back(x);
            c.y.push_back(3.0 - 2.0 * t + 0.5 * t * t * t + 0.01 * r(i, 0));
        }
        cases.push_back(c);
    };
    series("line through noise", 40, 0.0, 0.25, 1, 1e-13);
    series("cubic", 60, -3.0, 0.1, 3, 1e-12);
    series("constant", 7, 1.0, 1.0, 0, 1e-14);
    series("quartic, few points", 6, 0.0, 1.0, 4, 1e-10);
    // Over 1000 to 1014.5 the columns 1, x and x² are nearly dependent, which costs digits and
    // explains the wider tolerance.
    series("offset abscissae", 30, 1000.0, 0.5, 2, 1e-6);
    linalgtest::Oracle oracle;
    for (Case& c : cases)
        c.request = oracle.Add("polyfit", {Mat::Vector(c.x), Mat::Vector(c.y), Mat::Scalar(c.degree)});
    ASSERT_TRUE(oracle.Run()) << oracle.error();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> coef(static_cast<std::size_t>(c.degree) + 1, kUnset);
        Export_Polynomial(c.x.data(), c.y.data(), static_cast<int>(c.x.size()), c.degree, coef.data());
        const auto& ref = oracle.Result(c.request)[0].a;
        // Compare the fitted values, which are well determined even where the coefficients are not.
        double scale = 0.0, diff = 0.0;
        for (double x : c.x) {
            scale = std::fmax(scale, std::fabs(Poly(ref, x)));
            diff = std::fmax(diff, std::fabs(Poly(coef, x) - Poly(ref, x)));
        }
        // The bound is relative to the largest fitted reference value, not to each point, so a fit
        // passing near zero is not held to an impossible precision there.
        EXPECT_LE(diff, c.tol * scale);
    }
}

TEST(Polynomial, SampleCountAgainstDegree)
{
    const std::vector<double> x{0.0, 1.0, 2.0, 4.0}, y{1.0, -1.0, 2.0, 5.0};
    // n = degree: nothing fitted, c as it was (callers rely on it).
    std::vector<double> c(4, kUnset);
    // Degree 3 needs four samples. The refused calls share one buffer, so a write by any of them
    // would show in the comparison that follows it.
    Export_Polynomial(x.data(), y.data(), 3, 3, c.data());
    EXPECT_EQ(c, std::vector<double>(4, kUnset));
    Export_Polynomial(x.data(), y.data(), 2, 3, c.data());
    EXPECT_EQ(c, std::vector<double>(4, kUnset));
    Export_Polynomial(x.data(), y.data(), 4, -1, c.data());
    EXPECT_EQ(c, std::vector<double>(4, kUnset));
    // n = degree + 1: the polynomial passes through every point.
    Export_Polynomial(x.data(), y.data(), 4, 3, c.data());
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(Poly(c, x[i]), y[i], 1e-12);
    // Collinear points, degree 1: that line.
    const std::vector<double> lx{2.0, 4.0, 10.0}, ly{1.0, 2.0, 5.0};
    std::vector<double> line(2, kUnset);
    Export_Polynomial(lx.data(), ly.data(), 3, 1, line.data());
    // The points (2, 1), (4, 2), (10, 5) all satisfy y = x/2, hence intercept 0 and slope 0.5.
    EXPECT_NEAR(line[0], 0.0, 1e-14);
    EXPECT_NEAR(line[1], 0.5, 1e-14);
}

TEST(Polynomial, ApproximationSkipsMissingSamples)
{
    const std::vector<double> y{1.0, 1e30, 3.0};
    std::vector<double> out(3, kUnset);
    // The abscissa is the sample's index. Dropping the middle sample leaves a line through 1 at
    // index 0 and 3 at index 2, and that line also fills the gap with 2.
    Export_PolynomialApproximation(1, 3, y.data(), out.data());
    EXPECT_NEAR(out[0], 1.0, 1e-14);
    EXPECT_NEAR(out[1], 2.0, 1e-14);
    EXPECT_NEAR(out[2], 3.0, 1e-14);
    // NaN and -1e30 count as missing too; with no more kept samples than the degree nothing is written.
    const std::vector<double> sparse{-1e30, std::numeric_limits<double>::quiet_NaN(), 4.0, 2e30};
    std::vector<double> none(4, kUnset);
    Export_PolynomialApproximation(1, 4, sparse.data(), none.data());
    EXPECT_EQ(none, std::vector<double>(4, kUnset));
    // Only 4.0 is kept, too few for degree 1 but enough for a constant, which is written at all
    // four positions. Exactly 4.0 also shows that 2e30 was left out.
    Export_PolynomialApproximation(0, 4, sparse.data(), none.data());
    EXPECT_EQ(none, std::vector<double>(4, 4.0));
}

TEST(Polynomial, RemovalAndEvaluation)
{
    const int n = 12;
    std::vector<double> x(n), y(n);
    const Mat r = linalgtest::Random(n, 1, 81);
    for (int i = 0; i < n; ++i) {
        x[i] = 0.5 * i - 1.0;
        // The added noise leaves a residual of real size, so the comparisons below are not merely
        // between rounding errors.
        y[i] = 2.0 + 0.25 * i - 0.125 * i * i + r(i, 0);
    }
    std::vector<double> c(3);
    Export_Polynomial(x.data(), y.data(), n, 2, c.data());
    std::vector<double> approx(n), removed(n);
    // The fitted curve and the residual come from separate exports. The loop ties them together:
    // approx must match the coefficients from Export_Polynomial, and removed must be y less
    // approx.
    Export_PolynomialApproximationInd(2, n, x.data(), y.data(), approx.data());
    Export_RemovalPolynomialInd(2, n, x.data(), y.data(), removed.data());
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(approx[i], Poly(c, x[i]), 1e-13);
        EXPECT_NEAR(removed[i], y[i] - approx[i], 1e-13);
    }
    // Against the index: x[i] is affine in i, so the residual is the same.
    std::vector<double> byIndex(n), once(n), thrice(n);
    Export_RemovePolynomial(2, n, y.data(), byIndex.data());
    Export_PolyRemovalNoIndependent(0, n, y.data(), 2, once.data());
    Export_PolyRemovalNoIndependent(2, n, y.data(), 2, thrice.data());
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(byIndex[i], removed[i], 1e-12);
        // With 0 as first argument the result must equal Export_RemovePolynomial bit for bit,
        // while 2 may differ by rounding.
        EXPECT_EQ(once[i], byIndex[i]);
        EXPECT_NEAR(thrice[i], once[i], 1e-12);  // the residual holds no polynomial part to remove again
    }
}

// With no more samples than the degree, or a decomposition that fails, the evaluating exports never read
// unwritten coefficients: refused fits leave the output alone, failed ones give 1e30.
TEST(Polynomial, RefusedAndFailedFitsOfTheEvaluatingExports)
{
    using Export = std::function<void(int degree, int n, const double* x, const double* y, double* out)>;
    // The lambdas fit exports with other parameter lists to the common signature. Those two take
    // no abscissae, so x is dropped.
    const struct {
        const char* name;
        Export run;
    } exports[] = {
        {"RemovePolynomial",
         [](int d, int n, const double*, const double* y, double* o) {
             Export_RemovePolynomial(d, n, y, o);
         }},
        {"ApproximationInd", Export_PolynomialApproximationInd},
        {"RemovalInd", Export_RemovalPolynomialInd},
        {"NoIndependent",
         [](int d, int n, const double*, const double* y, double* o) {
             Export_PolyRemovalNoIndependent(1, n, y, d, o);
         }},
    };
    const std::vector<double> x{0.0, 1.0, 2.0}, y{1.0, 4.0, 2.0};
    for (const auto& e : exports) {
        SCOPED_TRACE(e.name);
        // Two samples are too few for degrees 2 and 3, and -1 is no valid degree. The buffer has a
        // third element, so a write past the given count would show as well.
        for (int degree : {2, 3, -1}) {
            std::vector<double> out(3, kUnset);
            e.run(degree, 2, x.data(), y.data(), out.data());
            EXPECT_EQ(out, std::vector<double>(3, kUnset)) << "degree " << degree;
        }
    }
    // A NaN abscissa makes the decomposition fail.
    const std::vector<double> badX{0.0, std::numeric_limits<double>::quiet_NaN(), 2.0};
    // Only these two entries pass x on, so only they can meet the NaN.
    for (const auto& e : {exports[1], exports[2]}) {
        SCOPED_TRACE(e.name);
        std::vector<double> out(3, kUnset);
        testing::internal::CaptureStderr();
        // Three samples are enough for degree 1, so this fit is attempted and fails instead of
        // being refused.
        e.run(1, 3, badX.data(), y.data(), out.data());
        // The text is compared whole, including the space before the newline, so rewording the
        // solver's message breaks this test.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "No convergence after 30,000! iterations \n");
        EXPECT_EQ(out, std::vector<double>(3, kMissing));
    }
    std::vector<double> c(2, kUnset);
    testing::internal::CaptureStderr();
    Export_Polynomial(badX.data(), y.data(), 3, 1, c.data());
    // The text is not examined here, but the call is needed to end the capture and restore stderr.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(c, std::vector<double>(2, kMissing));
}

}  // namespace
