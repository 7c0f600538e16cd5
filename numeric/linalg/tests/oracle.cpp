/*
 * Supplies the solver tests with matrix arithmetic, reproducible test matrices and reference
 * results computed in Python. Matrices are held by rows, and the generators depend only on their
 * arguments, so a seed gives the same matrix again. Reference work goes through Oracle: Add queues
 * a request, Run writes the whole queue to a text file, starts the script and parses its answer,
 * and the index from Add then selects the result. Results exist only after a successful Run.
 */
#include "oracle.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "kv/testing/temp_dir.h"

namespace linalgtest {

// Entry (i, j) moves from i·cols + j to j·rows + i: in a 2 × 3 matrix, (0, 1) goes from position 1
// to position 2.
std::vector<double> Mat::ColMajor() const
{
    std::vector<double> out(a.size());
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) out[static_cast<std::size_t>(j) * rows + i] = (*this)(i, j);
    return out;
}

Mat Mat::FromColMajor(int r, int c, const double* p)
{
    Mat m(r, c);
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j) m(i, j) = p[static_cast<std::size_t>(j) * r + i];
    return m;
}

Mat Mat::T() const
{
    Mat t(cols, rows);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) t(j, i) = (*this)(i, j);
    return t;
}

// Needs x.cols == y.rows, which is not checked. Entries are accumulated, relying on z being
// constructed as zeros.
Mat operator*(const Mat& x, const Mat& y)
{
    Mat z(x.rows, y.cols);
    for (int i = 0; i < x.rows; ++i)
        for (int k = 0; k < x.cols; ++k)
            for (int j = 0; j < y.cols; ++j) z(i, j) += x(i, k) * y(k, j);
    return z;
}

Mat operator-(const Mat& x, const Mat& y)
{
    Mat z = x;
    for (std::size_t i = 0; i < z.a.size(); ++i) z.a[i] -= y.a[i];
    return z;
}

Mat operator+(const Mat& x, const Mat& y)
{
    Mat z = x;
    for (std::size_t i = 0; i < z.a.size(); ++i) z.a[i] += y.a[i];
    return z;
}

double Norm(const Mat& x)
{
    double s = 0.0;
    for (double v : x.a) s += v * v;
    return std::sqrt(s);
}

double MaxAbs(const Mat& x)
{
    double s = 0.0;
    for (double v : x.a) s = std::fmax(s, std::fabs(v));
    return s;
}

double KeptCondition(const std::vector<double>& s, double cutoff)
{
    // Since s decreases, the last value above the cutoff is the smallest kept: {4, 2, 1e-9} with
    // cutoff 1e-6 gives 4/2 = 2. If none is above it the result stays s[0]/s[0]. s must not be
    // empty.
    double smallest = s[0];
    for (double v : s)
        if (v > cutoff) smallest = v;
    return s[0] / smallest;
}

// The row pointers lead into this object's own data_, so writes through get() show up in ToMat.
// ToMat reads data_ directly and would not notice row pointers being reordered.
Rows::Rows(const Mat& m) : rows_(m.rows), cols_(m.cols), data_(m.a), ptr_(static_cast<std::size_t>(m.rows))
{
    for (int i = 0; i < rows_; ++i) ptr_[i] = data_.data() + static_cast<std::size_t>(i) * cols_;
}

Mat Rows::ToMat() const
{
    return Mat(rows_, cols_, data_);
}

Mat Random(int r, int c, unsigned seed)
{
    std::mt19937 gen(seed);
    Mat m(r, c);
    // The generator yields 0 to 2^32 - 1, so 0 maps to -1 and 2^31 to 0. Scaling by hand keeps the
    // values the same across standard libraries, which a std distribution would not promise.
    for (double& v : m.a) v = static_cast<double>(gen()) / 2147483648.0 - 1.0;
    return m;
}

Mat Hilbert(int n)
{
    Mat m(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) m(i, j) = 1.0 / (i + j + 1);
    return m;
}

namespace {
// Columns made orthonormal by modified Gram–Schmidt (twice, for accuracy).
Mat Orthonormal(int r, int c, unsigned seed)
{
    // Needs r >= c, as no more than r columns of length r can be orthonormal.
    Mat q = Random(r, c, seed);
    for (int pass = 0; pass < 2; ++pass) {
        for (int j = 0; j < c; ++j) {
            for (int k = 0; k < j; ++k) {
                double d = 0.0;
                for (int i = 0; i < r; ++i) d += q(i, j) * q(i, k);
                for (int i = 0; i < r; ++i) q(i, j) -= d * q(i, k);
            }
            double s = 0.0;
            for (int i = 0; i < r; ++i) s += q(i, j) * q(i, j);
            s = std::sqrt(s);
            for (int i = 0; i < r; ++i) q(i, j) /= s;
        }
    }
    return q;
}
}  // namespace

Mat WithSingularValues(int r, int c, const std::vector<double>& s, unsigned seed)
{
    // V takes the next seed because for r == c the same seed would make U and V equal and the
    // product symmetric.
    const Mat u = Orthonormal(r, c, seed), v = Orthonormal(c, c, seed + 1);
    Mat us = u;
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j) us(i, j) *= s[static_cast<std::size_t>(j)];
    return us * v.T();
}

Mat RandomSpd(int n, double cond, unsigned seed)
{
    std::vector<double> s(static_cast<std::size_t>(n));
    // Eigenvalues fall geometrically from 1 to 1/cond: n = 3 and cond = 100 give 1, 0.1, 0.01. For
    // n = 1 the divisor is 1, avoiding 0/0.
    for (int i = 0; i < n; ++i) s[i] = std::pow(cond, -static_cast<double>(i) / (n > 1 ? n - 1 : 1));
    const Mat q = Orthonormal(n, n, seed);
    Mat qs = q;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) qs(i, j) *= s[j];
    Mat a = qs * q.T();
    // Rounding can leave the two triangles slightly different, so the upper one is copied down to
    // make the symmetry exact.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j) a(i, j) = a(j, i);
    return a;
}

int Oracle::Add(const std::string& op, std::vector<Mat> args)
{
    requests_.emplace_back(op, std::move(args));
    return static_cast<int>(requests_.size()) - 1;
}

bool Oracle::Run()
{
    const std::string in = kvtest::TestPath("oracle.in"), out = kvtest::TestPath("oracle.out");
    {
        // The enclosing block closes, and so flushes, the file before the script reads it.
        std::ofstream f(in);
        char buf[32];
        f << requests_.size() << "\n";
        for (const auto& [op, args] : requests_) {
            f << op << " " << args.size() << "\n";
            for (const Mat& m : args) {
                f << m.rows << " " << m.cols << "\n";
                for (double v : m.a) {
                    // Seventeen significant digits bring a double back unchanged.
                    std::snprintf(buf, sizeof buf, "%.17g", v);
                    f << buf << "\n";
                }
            }
        }
    }
    const std::string cmd = std::string(KV_PYTHON " ") + KV_LINALG_ORACLE + " " + in + " " + out + " 2>&1";
    const int rc = std::system(cmd.c_str());
    if (rc != 0) {
        error_ = "oracle.py failed (" + std::to_string(rc) + ")";
        return false;
    }
    std::ifstream f(out);
    std::size_t count = 0;
    if (!(f >> count) || count != requests_.size()) {
        error_ = "oracle.py gave no results";
        return false;
    }
    // Replaces earlier results. The queue is kept, so another Run computes every request again.
    results_.assign(count, {});
    for (std::size_t r = 0; r < count; ++r) {
        std::size_t nres = 0;
        f >> nres;
        for (std::size_t k = 0; k < nres; ++k) {
            Mat m;
            f >> m.rows >> m.cols;
            m.a.resize(static_cast<std::size_t>(m.rows) * m.cols);
            for (double& v : m.a) {
                std::string t;
                f >> t;
                // Read as text first because strtod accepts nan and inf, which stream extraction
                // into a double does not.
                v = std::strtod(t.c_str(), nullptr);
            }
            results_[r].push_back(std::move(m));
        }
    }
    // A failed read leaves the stream failed, so one check here covers all the reads above.
    if (!f) {
        error_ = "oracle.py results truncated";
        return false;
    }
    return true;
}

}  // namespace linalgtest
