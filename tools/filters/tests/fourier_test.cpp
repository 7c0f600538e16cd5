// Fourier transforms: frequency axes, guards, round trips, and the transform against numpy (sign +1 is
// n * numpy.fft.ifft).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "kv/filters/zuduzuvado.h"
#include "oracle.h"
#include "test_util.h"

using zdztest::kSentinel;
using zdztest::RandomSeries;
using zdztest::RelativeError;

namespace {

// One-based interleaved buffer of the complex samples re + i im.
std::vector<double> Interleave(const std::vector<double>& re, const std::vector<double>& im)
{
    // The extra element is slot 0, which carries no sample and keeps kSentinel so that a test can
    // see whether a transform wrote there. Three samples give 7 elements, with sample 1 at slots 3
    // and 4. The imaginary vector must be at least as long as the real one, because only the real
    // length bounds the loop.
    std::vector<double> buf(2 * re.size() + 1, kSentinel);
    for (std::size_t k = 0; k < re.size(); ++k) {
        buf[2 * k + 1] = re[k];
        buf[2 * k + 2] = im[k];
    }
    return buf;
}

// Inverse of Interleave: slot 0 is skipped and the sample count comes from the buffer size, so 7
// elements give 3 samples. The buffer must hold at least slot 0, since the unsigned subtraction
// would wrap on an empty one. The output vectors are resized, so callers may pass empty ones or
// reuse them.
void Split(const std::vector<double>& buf, std::vector<double>& re, std::vector<double>& im)
{
    const std::size_t n = (buf.size() - 1) / 2;
    re.resize(n);
    im.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        re[k] = buf[2 * k + 1];
        im[k] = buf[2 * k + 2];
    }
}

}  // namespace

// With 4 samples at spacing 0.5 the frequency step is 1 / (4 * 0.5) = 0.5. Bin 2 sits exactly at
// the Nyquist frequency, where +1.0 and -1.0 describe the same sampled wave: the direct transform
// reports the positive sign and the fast one the negative. The values are exact in binary, so
// plain equality is enough.
TEST(FourierAxes, DirectAndFastAxesDifferAtNyquist)
{
    const std::vector<double> re = {1, 2, 3, 4}, im = {0, 0, 0, 0};
    std::vector<double> outRe(4), outIm(4), freq(4);
    Export_DiscreteFourierTransform(1, 0.5, 4, re.data(), im.data(), outRe.data(), outIm.data(), freq.data());
    EXPECT_EQ(freq, (std::vector<double>{0, 0.5, 1.0, -0.5}));
    Export_FFTFourierTransform(0.5, 4, re.data(), im.data(), outRe.data(), outIm.data(), freq.data(), 1);
    EXPECT_EQ(freq, (std::vector<double>{0, 0.5, -1.0, -0.5}));
}

TEST(FourierAxes, FastAxisIsNumpyFftfreq)
{
    for (int n : {2, 8, 64}) {
        std::vector<double> re(n, 1.0), im(n, 0.0), outRe(n), outIm(n), freq(n);
        Export_FFTFourierTransform(0.25, n, re.data(), im.data(), outRe.data(), outIm.data(), freq.data(), 1);
        for (int k = 0; k < n; ++k) {
            // The upper half of the bins wraps to negative frequencies, starting at n / 2 itself.
            // For n = 8 the divisor is 2, so bin 3 gives 1.5 and bin 4 gives (4 - 8) / 2 = -2.
            const double expected = (k < n / 2 ? k : k - n) / (n * 0.25);
            EXPECT_DOUBLE_EQ(freq[k], expected) << n << " " << k;
        }
    }
}

TEST(FourierGuards, RefusedArgumentsWriteNothing)
{
    const std::vector<double> re = {1, 2, 3}, im = {0, 1, 0};
    struct Case {
        const char* what;
        int want;
        double dt;
        int n;
        // The two flags are separate because a want value of 0 or 2 suppresses only the frequency
        // axis while the transform is still computed. A bad dt or a zero n must leave both kinds
        // of output alone.
        bool freqUntouched, outUntouched;
    };
    const Case cases[] = {
        {"dt zero", 1, 0.0, 3, true, true},
        {"dt tiny", 1, 1e-11, 3, true, true},
        {"n zero", 1, 1.0, 0, true, true},
        {"no frequencies (0)", 0, 1.0, 3, true, false},
        {"no frequencies (2)", 2, 1.0, 3, true, false},
    };
    for (const Case& c : cases) {
        std::vector<double> outRe(3, kSentinel), outIm(3, kSentinel), freq(3, kSentinel);
        Export_DiscreteFourierTransform(c.want, c.dt, c.n, re.data(), im.data(), outRe.data(), outIm.data(),
                                        freq.data());
        // An expected true requires both end elements to be unchanged. On the next line an
        // expected false is met as soon as either the real or the imaginary part of bin 1 has been
        // written.
        EXPECT_EQ(freq[0] == kSentinel && freq[2] == kSentinel, c.freqUntouched) << c.what;
        EXPECT_EQ(outRe[1] == kSentinel && outIm[1] == kSentinel, c.outUntouched) << c.what;
    }
    std::vector<double> amp(3, kSentinel), freq(3, kSentinel);
    Export_OutputPowerDiscreteFourierTransform(0.0, 3, re.data(), amp.data(), freq.data());
    EXPECT_EQ(amp, std::vector<double>(3, kSentinel));
    EXPECT_EQ(freq, std::vector<double>(3, kSentinel));
    std::vector<double> out(3, kSentinel);
    // The order is valid here and only the length is zero, so the three sentinels show that
    // nothing is written for empty input.
    Export_Difference(2, 0, re.data(), out.data());
    EXPECT_EQ(out, std::vector<double>(3, kSentinel));
}

TEST(FourierGuards, LengthsThatAreNotPowersOfTwoAreRefused)
{
    // The buffers are exactly as long as the length asks, so a transform that went ahead would be caught by
    // the sanitizer as well as by the untouched values.
    for (unsigned long n : {3ul, 6ul, 12ul, 1000ul}) {
        std::vector<double> buf = Interleave(RandomSeries(n, 1), RandomSeries(n, 2));
        const std::vector<double> before = buf;
        Export_Fourier_Transform_1D_Double(buf.data(), n, 1);
        EXPECT_EQ(buf, before) << n;
        // The reference copy is taken after narrowing to float, so rounding of the random values
        // or of the sentinel cannot cause a false mismatch. Sign -1 is used here and +1 for
        // double, which covers refusal in both directions.
        std::vector<float> fbuf(buf.begin(), buf.end());
        const std::vector<float> fbefore = fbuf;
        four1(fbuf.data(), n, -1);
        EXPECT_EQ(fbuf, fbefore) << n;
    }
    std::vector<double> buf = Interleave(RandomSeries(12, 3), RandomSeries(12, 4));
    const std::vector<double> before = buf;
    // Dimension arrays are one-based like the sample buffers, so slot 0 is filler. The shape 4 by
    // 3 matches the 12 samples. One unsuitable axis must refuse the whole call, and before the
    // valid axis of length 4 has been transformed, or the buffer would come back half processed.
    std::uint32_t dims[3] = {0, 4, 3};
    Export_Fourier_Transform_Multi_Double(buf.data(), dims, 2, 1);
    EXPECT_EQ(buf, before);
    std::vector<float> fbuf(buf.begin(), buf.end());
    const std::vector<float> fbefore = fbuf;
    fourn(fbuf.data(), dims, 2, -1);
    EXPECT_EQ(fbuf, fbefore);
    // Two degenerate shapes follow: a single axis of length zero, and a dimension count of zero
    // with otherwise filled lengths. Both must return with the buffer still equal to the copy
    // taken earlier.
    std::uint32_t zero[2] = {0, 0};
    Export_Fourier_Transform_Multi_Double(buf.data(), zero, 1, 1);
    Export_Fourier_Transform_Multi_Double(buf.data(), dims, 0, 1);
    EXPECT_EQ(buf, before);
    std::vector<double> re(6, 1.0), im(6, 0.0), outRe(6, kSentinel), outIm(6, kSentinel), freq(6, kSentinel);
    Export_FFTFourierTransform(1.0, 6, re.data(), im.data(), outRe.data(), outIm.data(), freq.data(), 1);
    EXPECT_EQ(outRe, std::vector<double>(6, kSentinel));
}

// One is a power of two, so the fast routines must accept it instead of refusing it. The sum has a
// single term with factor 1, which makes exact comparison valid, and the only frequency is 0.
TEST(FourierSmall, LengthOneIsTheSampleItself)
{
    const double re[1] = {2.5}, im[1] = {-1.0};
    double outRe[1], outIm[1], freq[1] = {kSentinel};
    Export_DiscreteFourierTransform(1, 1.0, 1, re, im, outRe, outIm, freq);
    EXPECT_EQ(outRe[0], 2.5);
    EXPECT_EQ(outIm[0], -1.0);
    EXPECT_EQ(freq[0], 0.0);
    Export_FFTFourierTransform(1.0, 1, re, im, outRe, outIm, freq, 1);
    EXPECT_EQ(outRe[0], 2.5);
    EXPECT_EQ(freq[0], 0.0);
    double buf[3] = {kSentinel, 2.5, -1.0};
    Export_Fourier_Transform_1D_Double(buf, 1, 1);
    EXPECT_EQ(buf[0], kSentinel);
    EXPECT_EQ(buf[1], 2.5);
    EXPECT_EQ(buf[2], -1.0);
}

TEST(FourierRoundTrip, DirectForwardThenInverse)
{
    // 37 is not a power of two, so only the direct transform can take it. The result is compared
    // with the input without rescaling, which means the inverse has to contain the division by n.
    const int n = 37;
    const std::vector<double> re = RandomSeries(n, 5), im = RandomSeries(n, 6);
    std::vector<double> fr(n), fi(n), br(n), bi(n), freq(n);
    Export_DiscreteFourierTransform(1, 0.1, n, re.data(), im.data(), fr.data(), fi.data(), freq.data());
    Export_InverseDiscreteFourierTransform(0.1, n, fr.data(), fi.data(), br.data(), bi.data(), freq.data());
    EXPECT_LT(RelativeError(br, re), 1e-8);
    EXPECT_LT(RelativeError(bi, im), 1e-8);
}

TEST(FourierRoundTrip, InPlaceTransformsDoNotNormalise)
{
    for (unsigned long n : {1ul, 2ul, 4ul, 8ul, 32ul, 512ul, 2048ul, 8192ul}) {
        const std::vector<double> re = RandomSeries(n, 7), im = RandomSeries(n, 8);
        std::vector<double> buf = Interleave(re, im);
        Export_Fourier_Transform_1D_Double(buf.data(), n, 1);
        Export_Fourier_Transform_1D_Double(buf.data(), n, -1);
        std::vector<double> r, i;
        Split(buf, r, i);
        // A pass with sign +1 followed by one with sign -1 returns n times the input, so the test
        // divides before comparing. For n = 4 a sample of 0.5 comes back as 2.0.
        for (double& v : r) v /= n;
        for (double& v : i) v /= n;
        EXPECT_LT(RelativeError(r, re), 1e-14) << n;
        EXPECT_LT(RelativeError(i, im), 1e-14) << n;
        EXPECT_EQ(buf[0], kSentinel);
    }
}

TEST(FourierPeer, OneDimensionalEqualsNTimesNumpyIfft)
{
    const std::vector<int> sizes = {2, 4, 8, 16, 128, 1024, 4096};
    zdztest::Arrays in;
    // The size is part of the key, as in re_8, im_8 and dims_8, so one oracle run can answer for
    // the whole list of sizes.
    for (int n : sizes) {
        const std::string c = std::to_string(n);
        in["re_" + c] = RandomSeries(n, 100 + n);
        in["im_" + c] = RandomSeries(n, 200 + n);
        in["dims_" + c] = {double(n)};
    }
    const zdztest::Arrays ref = zdztest::RunOracle("fft", in);
    for (int n : sizes) {
        const std::string c = std::to_string(n);
        // A missing result ends the test here with a clear failure; otherwise the at() calls below
        // would throw.
        ASSERT_EQ(ref.count("re_" + c), 1u);
        const std::vector<double>&re = in["re_" + c], &im = in["im_" + c];
        const std::vector<double>&refRe = ref.at("re_" + c), &refIm = ref.at("im_" + c);
        std::vector<double> buf = Interleave(re, im);
        Export_Fourier_Transform_1D_Double(buf.data(), n, 1);
        std::vector<double> r, i;
        Split(buf, r, i);
        // Rounding error builds up over the log2(n) stages of a fast transform, so the limit grows
        // with them: 4e-15 for n = 2 and 4.8e-14 for n = 4096.
        const double tol = 4e-16 * std::log2(n) * 10;
        EXPECT_LT(RelativeError(r, refRe), tol) << n;
        EXPECT_LT(RelativeError(i, refIm), tol) << n;
        // Single precision.
        const std::vector<double> src = Interleave(re, im);
        // The float input comes from a freshly interleaved buffer because buf already holds the
        // transformed values.
        std::vector<float> fbuf(src.begin(), src.end());
        four1(fbuf.data(), n, 1);
        Split(std::vector<double>(fbuf.begin(), fbuf.end()), r, i);
        EXPECT_LT(RelativeError(r, refRe), 1e-6 * std::log2(n)) << n;
        EXPECT_LT(RelativeError(i, refIm), 1e-6 * std::log2(n)) << n;
        // The split-array transform, forward and inverse (which divides by n).
        std::vector<double> outRe(n), outIm(n), freq(n);
        Export_FFTFourierTransform(1.0, n, re.data(), im.data(), outRe.data(), outIm.data(), freq.data(), 1);
        EXPECT_LT(RelativeError(outRe, refRe), tol) << n;
        // The forward result is passed as both input and output, so this also checks that the
        // split-array transform tolerates aliased arrays.
        Export_FFTFourierTransform(1.0, n, outRe.data(), outIm.data(), outRe.data(), outIm.data(), freq.data(), -1);
        EXPECT_LT(RelativeError(outRe, re), tol) << n;
        EXPECT_LT(RelativeError(outIm, im), tol) << n;
    }
}

TEST(FourierPeer, MultiDimensionalEqualsNTimesNumpyIfftn)
{
    // The shapes include a length-1 axis in first and in last position, unequal axes that would
    // expose a swapped order, and one three-dimensional case.
    const std::vector<std::vector<std::uint32_t>> cases = {{4, 8}, {8, 2}, {1, 16}, {16, 1}, {2, 4, 8}, {32, 64}};
    zdztest::Arrays in;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        std::size_t total = 1;
        std::vector<double> dimsD;
        for (auto d : cases[c]) {
            total *= d;
            dimsD.push_back(d);
        }
        const std::string k = std::to_string(c);
        in["re_" + k] = RandomSeries(total, 300 + c);
        in["im_" + k] = RandomSeries(total, 400 + c);
        in["dims_" + k] = dimsD;
    }
    const zdztest::Arrays ref = zdztest::RunOracle("fft", in);
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const std::string k = std::to_string(c);
        ASSERT_EQ(ref.count("re_" + k), 1u);
        // The leading zero fills the unused slot 0, so the shape 4 by 8 is passed as 0, 4, 8 with
        // a dimension count of 2.
        std::vector<std::uint32_t> dims = {0};
        dims.insert(dims.end(), cases[c].begin(), cases[c].end());
        const int ndim = static_cast<int>(cases[c].size());
        std::vector<double> buf = Interleave(in["re_" + k], in["im_" + k]);
        // This copy must be taken before the in-place call below, as it is the input of the single
        // precision run.
        const std::vector<double> src = buf;
        Export_Fourier_Transform_Multi_Double(buf.data(), dims.data(), ndim, 1);
        std::vector<double> r, i;
        Split(buf, r, i);
        EXPECT_LT(RelativeError(r, ref.at("re_" + k)), 1e-13) << c;
        EXPECT_LT(RelativeError(i, ref.at("im_" + k)), 1e-13) << c;
        std::vector<float> fbuf(src.begin(), src.end());
        fourn(fbuf.data(), dims.data(), ndim, 1);
        Split(std::vector<double>(fbuf.begin(), fbuf.end()), r, i);
        EXPECT_LT(RelativeError(r, ref.at("re_" + k)), 1e-5) << c;
        EXPECT_LT(RelativeError(i, ref.at("im_" + k)), 1e-5) << c;
    }
}

TEST(FourierPadded, AnyLengthIsPaddedToAPowerOfTwo)
{
    const std::vector<double> re = {1, 2, 3, 4, 5}, im(5, 0.0);
    std::vector<double> outRe(5), outIm(5), freq(5);
    // The length 5 is padded to 8 internally, yet the output arrays hold only 5 elements, so no
    // more than the first five coefficients may be written.
    Export_FFTFourierTransformFreq(0.5, 5, re.data(), im.data(), outRe.data(), outIm.data(), freq.data(), 1);
    // The first five coefficients of the 8-point transform of 1, 2, 3, 4, 5, 0, 0, 0.
    for (int k = 0; k < 5; ++k) {
        std::complex<double> sum = 0;
        // The positive exponent matches sign +1. The sum stops at 5 because the padded samples are
        // zero, but the angle still divides by 8.
        for (int j = 0; j < 5; ++j) sum += re[j] * std::polar(1.0, 2 * M_PI * j * k / 8);
        EXPECT_NEAR(outRe[k], sum.real(), 1e-12);
        EXPECT_NEAR(outIm[k], sum.imag(), 1e-12);
        // The axis follows the padded length too: the step is 1 / (8 * 0.5) = 0.25, and bin 4
        // wraps to -1.0.
        EXPECT_DOUBLE_EQ(freq[k], (k < 4 ? k : k - 8) / (8 * 0.5));
    }
    // The inverse divides by the padded length.
    std::vector<double> ones(5, 1.0), zeros(5, 0.0);
    // Bin 0 adds up the five ones and divides by 8, giving 0.625; dividing by the caller's length
    // would give 1.
    Export_FFTFourierTransformFreq(1.0, 5, ones.data(), zeros.data(), outRe.data(), outIm.data(), freq.data(), -1);
    EXPECT_DOUBLE_EQ(outRe[0], 5.0 / 8.0);
}

TEST(FourierAmplitude, ModulusOfTheForwardTransform)
{
    const int n = 16;
    std::vector<double> x(n), amp(n), freq(n);
    // Two whole cycles fit in the 16 samples, so the energy falls only in bin 2 and its mirror,
    // bin 14. Each has modulus 3 * 16 / 2 = 24, since the forward transform is not normalised.
    for (int k = 0; k < n; ++k) x[k] = 3.0 * std::cos(2 * M_PI * 2 * k / n);
    Export_OutputPowerDiscreteFourierTransform(1.0, n, x.data(), amp.data(), freq.data());
    for (int j = 0; j < n; ++j) EXPECT_NEAR(amp[j], (j == 2 || j == n - 2) ? 24.0 : 0.0, 1e-7) << j;
}

TEST(FourierDifference, RepeatedFirstDifference)
{
    const std::vector<double> in = {1, 4, 9, 16};
    std::vector<double> out(4);
    Export_Difference(2, 4, in.data(), out.data());
    // The first pass gives 0, 3, 5, 7. The second treats that leading zero as data and gives 0, 3
    // - 0, 5 - 3, 7 - 5. Order 0 below is a plain copy.
    EXPECT_EQ(out, (std::vector<double>{0, 3, 2, 2}));
    Export_Difference(0, 4, in.data(), out.data());
    EXPECT_EQ(out, in);
    Export_Difference(1, 4, in.data(), out.data());
    EXPECT_EQ(out, (std::vector<double>{0, 3, 5, 7}));
}
