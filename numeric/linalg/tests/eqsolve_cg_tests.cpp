/*
 * Checks two conjugate gradient solvers and their row-pointer forwarders on solutions, residuals,
 * untouched inputs and status texts. The solvers sit in one table, so that a test body runs over
 * both with the same data. Reference solutions come from an oracle that is used in three steps:
 * queue the requests, run them once, then read the results by the saved index. Texts arrive in the
 * window of the fixture, which has to be cleared between runs whose texts are counted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "kv/linalg/eqsolve.h"
#include "kv/linalg/svdsolve.h"
#include "markers.h"
#include "oracle.h"
#include "status_fixture.h"

namespace {

using linalgtest::Mat;

using linalgtest::kUnset;

// Gives the tests the fixture's recording window, read through Texts() and emptied through
// Window().Clear().
class ConjugateGradient : public linalgtest::StatusTest { };

// Both solvers over one signature (the window of the first is null: the registered one stays).
using Solver = std::function<void(int&, double*, double*, double*, double*, double*)>;
// The order of the entries matters: the failure tests pick the expected text by index, 0 for the
// DPCGRC texts and 1 for the DJCGRC texts.
const struct {
    const char* name;
    Solver run;
} kSolvers[] = {
    {"ConjugateGradientSolver",
     [](int& n, double* a, double* x, double* b, double* x0, double* r) {
         ConjugateGradientSolver(n, a, x, b, x0, r, nullptr);
     }},
    {"Export_ConjugateGradientJacob", Export_ConjugateGradientJacob},
};

// The texts other than the empty one that ConjugateGradientSolver sends when it starts.
std::vector<std::string> NonEmpty(const std::vector<std::string>& texts)
{
    // Filtering lets the two solvers share one check, although only the first sends an empty text
    // at its start.
    std::vector<std::string> out;
    for (const auto& t : texts)
        if (!t.empty()) out.push_back(t);
    return out;
}

TEST_F(ConjugateGradient, AgreesWithNumpyAndLeavesInputs)
{
    struct Case {
        const char* name;
        Mat a;
        bool zeroStart;
    };
    std::vector<Case> cases = {
        {"spd 1e2", linalgtest::RandomSpd(30, 1e2, 1), true},
        {"spd 1e5", linalgtest::RandomSpd(40, 1e5, 2), false},
        {"hilbert 6", linalgtest::Hilbert(6), true},
    };
    {
        // Badly scaled rows and columns, which the diagonal preconditioner undoes.
        Mat a = linalgtest::RandomSpd(25, 1e3, 3);
        // Row i and column i get the same factor, so the matrix stays symmetric and positive
        // definite. The factors run from 0.01 to 100, which scales a(0, 0) by 1e-4 and a(4, 4) by
        // 1e4.
        for (int i = 0; i < 25; ++i)
            for (int j = 0; j < 25; ++j) a(i, j) *= std::pow(10.0, (i % 5) - 2) * std::pow(10.0, (j % 5) - 2);
        cases.push_back({"scaled", a, false});
    }
    linalgtest::Oracle oracle;
    std::vector<int> sol;
    std::vector<Mat> rhs;
    for (std::size_t t = 0; t < cases.size(); ++t) {
        rhs.push_back(linalgtest::Random(cases[t].a.rows, 1, 10 + static_cast<unsigned>(t)));
        // Add only queues the request; the index is kept because results can be read only after
        // Run.
        sol.push_back(oracle.Add("solve", {cases[t].a, rhs[t]}));
    }
    ASSERT_TRUE(oracle.Run()) << oracle.error();
    for (const auto& s : kSolvers) {
        for (std::size_t t = 0; t < cases.size(); ++t) {
            SCOPED_TRACE(std::string(s.name) + " " + cases[t].name);
            int n = cases[t].a.rows;
            // x and r start at kUnset so that an element the solver does not write shows up in the
            // comparisons, while before keeps a copy to prove that a is only read.
            std::vector<double> a = cases[t].a.ColMajor(), before = a, b = rhs[t].a,
                                x(static_cast<std::size_t>(n), kUnset), r(static_cast<std::size_t>(n), kUnset),
                                x0(static_cast<std::size_t>(n), 0.0);
            // A start of 0, 0.1, 0.2 and so on makes the first residual b − A·x0 differ from b,
            // which a zero start would not exercise.
            if (!cases[t].zeroStart)
                for (int i = 0; i < n; ++i) x0[i] = 0.1 * i;
            const std::vector<double> x0before = x0;
            s.run(n, a.data(), x.data(), b.data(), x0.data(), r.data());
            // The streamed element is evaluated only when the check fails, so indexing [0] does
            // not touch an empty vector.
            EXPECT_TRUE(NonEmpty(Texts()).empty()) << NonEmpty(Texts())[0];
            EXPECT_EQ(a, before);
            EXPECT_EQ(b, rhs[t].a);
            EXPECT_EQ(x0, x0before);
            const Mat& ref = oracle.Result(sol[t])[0];
            EXPECT_LE(linalgtest::Norm(Mat::Vector(x) - ref), 1e-7 * linalgtest::Norm(ref));
            // r is the updated residual of x; it drifts from b − A·x by rounding of the order ε·|A|·|x|.
            const Mat res = rhs[t] - cases[t].a * Mat::Vector(x);
            // The allowance grows with the entries of A, the length of x and n, since r is updated
            // step by step and gathers rounding that the freshly formed residual does not have.
            const double drift = 1e3 * 2.2e-16 * linalgtest::MaxAbs(cases[t].a) * linalgtest::Norm(Mat::Vector(x)) * n;
            EXPECT_LE(linalgtest::MaxAbs(Mat::Vector(r) - res), 1e-14 + drift);
        }
    }
}

TEST_F(ConjugateGradient, DiagonalSystem)
{
    for (const auto& s : kSolvers) {
        SCOPED_TRACE(s.name);
        int n = 4;
        // The solution is {0.5, −3, 2, 0}. Scaling by the diagonal turns the matrix into the
        // identity, so one step reaches the solution and the residual can be compared with exactly
        // 0.
        std::vector<double> a(16, 0.0), b{2.0, -9.0, 1.0, 0.0}, x(4, kUnset), r(4, kUnset), x0(4, 0.0);
        const double d[4] = {4.0, 3.0, 0.5, 7.0};
        for (int i = 0; i < 4; ++i) a[i * 4 + i] = d[i];
        s.run(n, a.data(), x.data(), b.data(), x0.data(), r.data());
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(x[i], b[i] / d[i]);
            EXPECT_EQ(r[i], 0.0);
        }
    }
}

TEST_F(ConjugateGradient, WindowRegistration)
{
    int n = 1;
    std::vector<double> a{2.0}, b{4.0}, x(1), r(1), x0{0.0};
    // A null window keeps the registered one, which receives one empty text.
    ConjugateGradientSolver(n, a.data(), x.data(), b.data(), x0.data(), r.data(), nullptr);
    EXPECT_EQ(Texts(), std::vector<std::string>{""});
    EXPECT_EQ(x[0], 2.0);
    // Another window takes its place, silently, and receives the later texts.
    kvtest::RecordingTarget other;
    other.TextParams(UM_TEXT, false, true);
    Window().Clear();
    // A negative 1 × 1 matrix forces a failure, so that there is a text to be received by the new
    // window.
    std::vector<double> bad{-1.0};
    ConjugateGradientSolver(n, bad.data(), x.data(), b.data(), x0.data(), r.data(), &other);
    EXPECT_TRUE(Texts().empty());
    ASSERT_EQ(other.Messages(UM_TEXT).size(), 1u);
    EXPECT_EQ(other.Messages(UM_TEXT)[0].lText, "DPCGRC: the preconditioner is not definite.");
    char empty[] = "";
    // Registers the fixture's window again before other, a local object, goes out of scope;
    // otherwise the registered window would be one that no longer exists.
    displayMessage(empty, &Window());
}

// Failures end the loop with a text naming the routine; r is not written and x keeps the iterate.
TEST_F(ConjugateGradient, FailuresEndTheIteration)
{
    struct Case {
        const char* name;
        Mat a;
        const char* pcg;  // the text of ConjugateGradientSolver, then of Export_ConjugateGradientJacob
        const char* jacobi;
    };
    // The rows are (2, 1, 0), (1, 0, 0) and (0, 0, 1). The zero sits at index 1, which the text
    // counts from one as element 2, and the leading 2 × 2 block has determinant −1, so the matrix
    // is also indefinite.
    Mat zeroDiag(3, 3);
    zeroDiag(0, 0) = 2.0;
    zeroDiag(0, 1) = zeroDiag(1, 0) = 1.0;
    zeroDiag(2, 2) = 1.0;
    Mat mixed(2, 2);
    mixed(0, 0) = 1.0;
    mixed(1, 1) = -1.0;
    // Its eigenvalues are 3 and −1 although the diagonal is positive, so the preconditioner is
    // accepted and the failure comes from the matrix itself.
    const Mat indefinite(2, 2, std::vector<double>{1.0, 2.0, 2.0, 1.0});
    const Case cases[] = {
        {"indefinite", indefinite, "DPCGRC: the matrix is not definite.", "DJCGRC: the matrix is not definite."},
        {"zero diagonal", zeroDiag, "DPCGRC: the matrix is not definite.", "DJCGRC: diagonal element 2 is zero."},
        {"mixed signs", mixed, "DPCGRC: the preconditioner is not definite.",
         "DJCGRC: the diagonal elements have different signs."},
        {"more than 1000 iterations", linalgtest::RandomSpd(60, 1e12, 4),
         "DPCGRC: no convergence within 1000 iterations.", "DJCGRC: no convergence within 1000 iterations."},
    };
    for (const Case& c : cases) {
        for (int which = 0; which < 2; ++which) {
            SCOPED_TRACE(std::string(c.name) + " " + kSolvers[which].name);
            int n = c.a.rows;
            std::vector<double> a = c.a.ColMajor(), b(static_cast<std::size_t>(n)),
                                x(static_cast<std::size_t>(n), kUnset), r(static_cast<std::size_t>(n), kUnset),
                                x0(static_cast<std::size_t>(n), 0.0);
            for (int i = 0; i < n; ++i) b[i] = i + 1.0;
            kSolvers[which].run(n, a.data(), x.data(), b.data(), x0.data(), r.data());
            const auto texts = NonEmpty(Texts());
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0], which == 0 ? c.pcg : c.jacobi);
            EXPECT_EQ(r, std::vector<double>(static_cast<std::size_t>(n), kUnset));
            // A finite value other than kUnset shows that x was written before the loop ended.
            for (double v : x) EXPECT_TRUE(std::isfinite(v) && v != kUnset);
            // Without this the next run would find the text of this one and the count of one would
            // fail.
            Window().Clear();
        }
    }
    // A system of order 0.
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(kSolvers[which].name);
        int zero = 0;
        std::vector<double> a{1.0}, x{kUnset}, r{kUnset}, b{1.0};
        // b also serves as the start vector, since an order of 0 is refused and x and r must keep
        // kUnset.
        kSolvers[which].run(zero, a.data(), x.data(), b.data(), b.data(), r.data());
        const auto texts = NonEmpty(Texts());
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0],
                  std::string(which == 0 ? "DPCGRC" : "DJCGRC") + ": the order of the system N = 0 is less than 1.");
        EXPECT_EQ(x[0], kUnset);
        EXPECT_EQ(r[0], kUnset);
        Window().Clear();
    }
}

// SvdSolve's forwarders hand their row-pointer matrices over as column-major copies.
TEST_F(ConjugateGradient, RowPointerForwarders)
{
    const Mat a = linalgtest::RandomSpd(8, 50.0, 6);
    const Mat b = linalgtest::Random(8, 1, 7);
    int n = 8;
    std::vector<double> ac = a.ColMajor(), bb = b.a, x0(8, 0.0), x1(8), r1(8), x2(8), r2(8);
    Export_ConjugateGradientJacob(n, ac.data(), x1.data(), bb.data(), x0.data(), r1.data());
    linalgtest::Rows rows(a);
    Export_ConjugateGradientCcode(n, rows.get(), x2.data(), bb.data(), x0.data(), r2.data());
    // Exact equality is wanted here: both calls solve the same numbers with the same start, so the
    // arithmetic should not differ in a single bit.
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(r1, r2);
    ConjugateGradientSolver(n, ac.data(), x1.data(), bb.data(), x0.data(), r1.data(), nullptr);
    Export_ConjugateGradientCcodeNon(n, rows.get(), x2.data(), bb.data(), x0.data(), r2.data(), nullptr);
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(r1, r2);
}

}  // namespace
