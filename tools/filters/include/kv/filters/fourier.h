#pragma once
// Fourier transforms on caller-owned arrays. fourier.cpp is compiled once: the filter library exports it, and
// the libraries that carry the same transform without linking it link its static copy, local to each of them.
// (KV_FOURIER_HIDDEN declares it without the export mark.)
//
// Conventions: coefficient j of a transform with sign s is sum_k x[k] * exp(+i*s*2*pi*j*k/n); +1 is the
// forward transform, -1 the inverse. The in-place transforms take one-based interleaved complex arrays
// (element 0 is never touched, element 2k+1 is the real and 2k+2 the imaginary part of sample k) and never
// normalise. Their lengths must be powers of two (1 included); any other length is refused and the data are
// left as they are.
#include <cstdint>

#include "kv/export.h"

#if defined(KV_FOURIER_HIDDEN)
#define KV_FOURIER_API
#else
#define KV_FOURIER_API KV_EXPORT
#endif

extern "C" {
// Forward direct transform; freq is written only when wantFrequencies is exactly 1.
KV_FOURIER_API void Export_DiscreteFourierTransform(int wantFrequencies, double dt, int n, const double* re,
                                                    const double* im, double* outRe, double* outIm, double* freq);
// Direct transform with sign -1, divided by n; always writes freq.
KV_FOURIER_API void Export_InverseDiscreteFourierTransform(double dt, int n, const double* re, const double* im,
                                                           double* outRe, double* outIm, double* freq);
// Modulus of the forward direct transform of the real series x.
KV_FOURIER_API void Export_OutputPowerDiscreteFourierTransform(double dt, int n, const double* x, double* amplitude,
                                                               double* freq);
// Fast transform of a power-of-two length on split arrays (input and output may be the same arrays);
// divides by n for sign -1.
KV_FOURIER_API void Export_FFTFourierTransform(double dt, int n, const double* re, const double* im, double* outRe,
                                               double* outIm, double* freq, int sign);
// Any length: zero-pads to the next power of two N, transforms, returns the first n coefficients and their
// frequencies k/(N*dt); the inverse divides by N.
KV_FOURIER_API void Export_FFTFourierTransformFreq(double dt, int n, const double* re, const double* im, double* outRe,
                                                   double* outIm, double* freq, int sign);
// In-place transform of n complex doubles (one-based interleaved), unnormalised.
KV_FOURIER_API void Export_Fourier_Transform_1D_Double(double* data, unsigned long n, int sign);
// In-place multi-dimensional transform; dims[1] is the slowest dimension, dims[ndim] the fastest.
KV_FOURIER_API void Export_Fourier_Transform_Multi_Double(double* data, std::uint32_t* dims, int ndim, int sign);
// Repeated first difference: every pass puts 0 in element 0. An order below 1 copies.
KV_FOURIER_API void Export_Difference(int order, int n, const double* in, double* out);
}

// Single-precision twins of the in-place transforms (typed exports).
KV_FOURIER_API void four1(float* data, unsigned long n, int sign);
KV_FOURIER_API void fourn(float* data, std::uint32_t* dims, int ndim, int sign);

// The routines the filters build on (never exported).
// Direct transform with a free sign; always writes freq; divides by n when the sign is -1.
void DiscreteFourierTransform(double dt, int n, const double* re, const double* im, double* outRe, double* outIm,
                              double* freq, int sign);
// The body of Export_Fourier_Transform_Multi_Double.
void fourn_dbl(double* data, std::uint32_t* dims, int ndim, int sign);
