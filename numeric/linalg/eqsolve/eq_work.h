#pragma once
// The frame shared by EqSolve's exports: work arrays obtained at the start of a call and released at its end,
// copies between the caller's column-major arrays and them, the small matrix routines, and the reports.
#include <cstddef>
#include <initializer_list>

#include "kv/imsl/imsl.h"
#include "kv/missing.h"

namespace kveq {

using kv::kMissing;  // what a failed SVD solver leaves in its outputs

// ε, the spacing of doubles at 1.
double Eps();

// Element count of a rows × cols array; a count that cannot be held gives an impossible size.
std::size_t Count(long long rows, long long cols = 1);

// One work array of doubles.
class Work {
public:
    explicit Work(std::size_t count) : count_(count) { }
    ~Work();
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;
    double* data() { return p_; }
    double& operator[](std::size_t i) { return p_[i]; }
    bool Allocate();

private:
    std::size_t count_;
    double* p_ = nullptr;
};

// Obtains every array; when one cannot be had, sends "ALLOCATION ERROR", releases the others and answers
// false.
bool Obtain(std::initializer_list<Work*> arrays);

// Sends the outcome's text (a warning or a fatal condition); answers true when the call may go on.
bool Report(const kvimsl::Outcome& outcome);
// Sends a text of EqSolve's own.
void Say(const char* text);

// Copies between a caller's m × n column-major array and a work array of the same shape, column by column.
void Copy(int m, int n, const double* from, double* to);
// C (l × n) = A (l × m) · B (m × n); each element summed over the inner index in increasing order from 0.
void Multiply(int l, int m, int n, const double* a, const double* b, double* c);
// B (n × m) = Aᵀ for A (m × n).
void Transpose(int m, int n, const double* a, double* b);
// Divides every column of an m × n array whose norm exceeds ε by that norm.
void NormaliseColumns(int m, int n, double* a);
// Fills count values with kMissing.
void FillMissing(double* p, std::size_t count);

}  // namespace kveq
