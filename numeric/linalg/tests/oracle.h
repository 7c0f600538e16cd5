#pragma once
// Test helpers: small dense matrices, row-pointer views of them, and a batch of reference computations made
// by numpy/scipy (the oracle interpreter, KV_PYTHON) in one run of oracle.py.
#include <string>
#include <vector>

namespace linalgtest {

// A row-major matrix (a vector is a 1 × n or n × 1 matrix).
struct Mat {
    int rows = 0, cols = 0;
    std::vector<double> a;
    Mat() = default;
    Mat(int r, int c, double fill = 0.0) : rows(r), cols(c), a(static_cast<std::size_t>(r) * c, fill) { }
    Mat(int r, int c, std::vector<double> values) : rows(r), cols(c), a(std::move(values)) { }
    double& operator()(int i, int j) { return a[static_cast<std::size_t>(i) * cols + j]; }
    double operator()(int i, int j) const { return a[static_cast<std::size_t>(i) * cols + j]; }
    static Mat Vector(std::vector<double> v)
    {
        const int n = static_cast<int>(v.size());
        return Mat(n, 1, std::move(v));
    }
    static Mat Scalar(double v) { return Mat(1, 1, std::vector<double>{v}); }
    std::vector<double> ColMajor() const;
    static Mat FromColMajor(int r, int c, const double* p);
    Mat T() const;
};

Mat operator*(const Mat& x, const Mat& y);
Mat operator-(const Mat& x, const Mat& y);
Mat operator+(const Mat& x, const Mat& y);
double Norm(const Mat& x);  // Frobenius
double MaxAbs(const Mat& x);

// Condition of the part that a truncated solve keeps: the largest singular value over the smallest one above
// cutoff (s decreasing).
double KeptCondition(const std::vector<double>& s, double cutoff);

// An editable row-pointer copy of a matrix, as the row-pointer interfaces take it.
class Rows {
public:
    explicit Rows(const Mat& m);
    Rows(int r, int c, double fill = 0.0) : Rows(Mat(r, c, fill)) { }
    double** get() { return ptr_.data(); }
    Mat ToMat() const;

private:
    int rows_, cols_;
    std::vector<double> data_;
    std::vector<double*> ptr_;
};

// A matrix of a peer table.
struct Named {
    const char* name;
    Mat a;
};

// Matrices of the peer tables (deterministic).
Mat Random(int r, int c, unsigned seed);  // entries uniform in [−1, 1)
Mat Hilbert(int n);
Mat WithSingularValues(int r, int c, const std::vector<double>& s, unsigned seed);  // U·diag(s)·Vᵀ
Mat RandomSpd(int n, double cond, unsigned seed);  // symmetric positive definite, given 2-norm condition

// Requests are collected, then Run() sends them all to numpy/scipy at once. Operations (arguments → results):
//   svd A → s;  inv A → A⁻¹;  pinv A, tol → A⁺ (singular values ≤ tol dropped);  gelsy A, b → x;
//   eigh A → w, V (w by decreasing |λ|);  solve A, b → x;  cond A → κ₂;  polyfit x, y, degree → c;
//   corrcoef X → C;  ridge A, b, λ → (AᵀA + λI)⁻¹Aᵀb.
class Oracle {
public:
    int Add(const std::string& op, std::vector<Mat> args);
    // Runs the requests; false (with the reason in error()) when python or the peers could not be run.
    bool Run();
    const std::vector<Mat>& Result(int request) const { return results_.at(static_cast<std::size_t>(request)); }
    const std::string& error() const { return error_; }

private:
    std::vector<std::pair<std::string, std::vector<Mat>>> requests_;
    std::vector<std::vector<Mat>> results_;
    std::string error_;
};

}  // namespace linalgtest
