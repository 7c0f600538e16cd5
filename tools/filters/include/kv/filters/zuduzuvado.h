#pragma once
// Zuduzuvado: numerical filters on caller-owned arrays.
//
// Shared rules: sizes are sample counts; 1e30 marks a sample without data (each family says whether it tests
// the value or its magnitude); refused arguments leave the outputs untouched and nothing is reported. The
// library keeps no state between calls except the design of the recursive filter, so every other routine may
// run on several threads at once on distinct arrays.
#include <cstdint>

#include "kv/export.h"
#include "kv/filters/fourier.h"

extern "C" {

// ---- Butterworth gain tables and filters of series --------------------------------------------------------
// Gains in single precision (fc and f are converted to float): low-pass 1/sqrt(1 + (f/fc)^(2p)), high-pass
// |f/fc|^p / sqrt(1 + (f/fc)^(2p)); a cut-off at or below 1e-10 in magnitude gives 0 (low) or 1 (high).
KV_EXPORT void Export_Low_Pass_One_Dimention_Butter_Filter_Double_Version(int n, const double* f, double fc, int order,
                                                                          double* out);
KV_EXPORT void Export_Hign_Pass_One_Dimention_Butter_Filter_Double_Version(int n, const double* f, double fc, int order,
                                                                           double* out);
// high-pass(fLow) * low-pass(fHigh); the band stop is 1 minus it.
KV_EXPORT void Export_Band_Pass_One_Dimention_Butter_Filter(int n, const double* f, double fLow, double fHigh,
                                                            int order, double* out);
KV_EXPORT void Export_Band_Stop_One_Dimention_Butter_Filter(int n, const double* f, double fLow, double fHigh,
                                                            int order, double* out);
// Zero-phase filters through the fast transform: the series is extended with zeros to a power of two.
KV_EXPORT void Export_OneD_Butter_LowPassFilter_FFT(double dt, const double* in, double* out, int n, double fc,
                                                    int order);
KV_EXPORT void Export_OneD_Butter_HighPassFilter_FFT(double dt, const double* in, double* out, int n, double fc,
                                                     int order);
KV_EXPORT void Export_OneD_Butter_BandPassFilter_FFT(double dt, const double* in, double* out, int n, double fHigh,
                                                     double fLow, int order);
// The time-domain response of the zero-phase high-pass on the padded length (the input values do not matter).
KV_EXPORT void Export_OneD_Butter_HighPassFilter_FFT_XY(double dt, const double* in, double* outRe, double* outIm,
                                                        int n, double fc, int order);
// Zero-phase filters through the direct transform, after the gaps are filled; any length.
KV_EXPORT void Export_LowPassTimeSeries(double dt, int n, const double* data, int order, double fc, double* out);
KV_EXPORT void Export_HighPassTimeSeries(double dt, int n, const double* data, int order, double fc, double* out);
KV_EXPORT void Export_BandPassTimeSeries(double dt, int n, const double* data, int order, double fHigh, double fLow,
                                         double* out);

// ---- Recursive Butterworth filter ---------------------------------------------------------------------------
// kind 1 low-pass (corner freq2), 2 high-pass (corner freq1), 3 band-pass (freq2 lower, freq1 upper). init = 1
// stores the new design settings; any other value reuses the stored ones. Orders above 20 (above 10 for a band
// designed in one piece) are refused. These two calls share the stored design and must not overlap.
KV_EXPORT void Export_ButterworthFilterTimeDomain(int init, int filterKind, double freq1, double freq2, int order,
                                                  double rate, int n, const double* x, double* y);
KV_EXPORT void Export_ComputeMagnitudeResponse(int init, int filterKind, double freq1, double freq2, int order,
                                               double rate, int n, double* freq, double* magnitude);

// ---- Interpolation, trend line and compensation smoothers ---------------------------------------------------
KV_EXPORT void Export_Linear_Interpolation(const double* x, const double* y, int n, const double* xq, int m,
                                           double* yq);
// The four arrays are allocated with new[] and belong to the caller, who releases them with delete[].
KV_EXPORT void Get_Linear_Interpolation_Arrays(const double* x, const double* y, int n, double threshold,
                                               double** knownX, double** knownY, int* knownCount, double** gapX,
                                               int* gapCount, int** gapIndex);
KV_EXPORT void Export_Remove_Linear_Trend(const double* x, const double* y, int n, double* slope, double* intercept);
// Spread kernels: 22*s + 1 taps; a spacing s below 1 is refused.
KV_EXPORT void Export_LowPassStatic(int s, double* kernel, int* length);
KV_EXPORT void Export_LowPassStaticGaussian(double sigma, int s, double* kernel, int* length);
KV_EXPORT void Export_LP_FilterMagComp(int s, const double* data, int n, double* out);
KV_EXPORT void Export_HP_FilterMagComp(int s, const double* data, int n, double* out);
KV_EXPORT void Export_LP_FilterMagCompGaussian(double sigma, int s, const double* data, int n, double* out);
KV_EXPORT void Export_HP_FilterMagCompGaussian(double sigma, int s, const double* data, int n, double* out);
KV_EXPORT void Export_MagConvolution(const double* data, int n, double* out);

// ---- Running filters (windows counted in samples) -----------------------------------------------------------
// A negative half width is refused; a half width of 0 returns the input.
KV_EXPORT void One_Dimensional_Mean_Filter(float* input, float* output, int n, int w);
KV_EXPORT void Export_OneD_Mean_Filter_Double_Version(double* input, double* output, int n, int w);
// Return -1 when the input holds a dummy (magnitude 1e30 or more), else 0.
KV_EXPORT int ONE_DIMENSION_Median_Filter(float* input, float* output, int n, int w);
KV_EXPORT int Export_One_Dimensinal_Median_Filter_Check_Data_Double_Version(double* input, double* output, int n,
                                                                            int w);
KV_EXPORT void One_Dimensional_Gaussian_Filter(float* input, float* output, int n, float sigma, int radius);
// Two names of one routine.
KV_EXPORT void Export_Gaussian_Filter_Double(double* input, double* output, int n, double sigma, int radius);
KV_EXPORT void Export_OneD_Gaussian_Filter_Double_Version(double* input, double* output, int n, double sigma,
                                                          int radius);

// ---- Savitzky-Golay filters ---------------------------------------------------------------------------------
KV_EXPORT void OneDimensional_Savitzky_Filter(float* input, float* output, int n, int nl, int nr, int m);
// Gap filling over an abscissa x (any order).
KV_EXPORT void Export_Savitzky_Golay_InterpolateSingleVariable(double* x, double* y, int n, double* output);
// Gap filling over the cumulative distance along the line (x, y).
KV_EXPORT void Export_Savitzky_Golay_Interpolate(double* x, double* y, double* values, int n, double* output);

// ---- Spatial-distance filters (windows of radius R; the merge of coincident samples writes into v) ----------
KV_EXPORT void Export_Mean_Filter_Spatial_Distance(double* x, double* y, double* v, int n, double R, double* output);
KV_EXPORT void Export_One_Dimensinal_Median_Filter_Spatial_Distance(double* x, double* y, double* v, int n, double R,
                                                                    double* output);
KV_EXPORT void Export_Gaussian_Filter_Spatial_Distance(double* x, double* y, double* v, int n, double sigma, double R,
                                                       double* output);
KV_EXPORT void Export_Auto_Sigma_Radius_Gaussian_Filter_Spatial_Distance(double* x, double* y, double* v, int n,
                                                                         double sigma, double R, double* output);
KV_EXPORT void Export_Two_Dimensinal_Mean_Filter_Spatial_Distance(double* x, double* y, double* v, int n, double R,
                                                                  double* output);
KV_EXPORT void Export_Two_Dimensinal_Median_Filter_Spatial_Distance(double* x, double* y, double* v, int n, double R,
                                                                    double* output);
KV_EXPORT void Export_2D_Gaussian_Filter_Spatial_Distance(double* x, double* y, double* v, int n, double sigma,
                                                          double R, double* output);

// ---- Savitzky-Golay filters on distance ---------------------------------------------------------------------
KV_EXPORT void Export_Savitzky_Filter_Spatial_Ondistance(double* x, double* y, double* v, int n, int nl, int nr,
                                                         int order, double* output);
// Uses v as work space: it is overwritten.
KV_EXPORT void Export_Savitzky_Filter_Spatial_Ondistance_Spatial_Radius(double* x, double* y, double* v, int n,
                                                                        double R, int order, double* output);

// ---- Decimation along the line ------------------------------------------------------------------------------
// Output positions every `step` of distance along the line, from 0 up to (not including) its end; the output
// arrays need room for ceil(length / step) + 1 entries. A step that is not positive writes count = 0.
KV_EXPORT void Export_Mean_Filter_Spatial_Decimation(double* x, double* y, double* v, int n, double step, double R,
                                                     double* outValues, double* outX, double* outY, int* count);
KV_EXPORT void Export_Median_Filter_Spatial_Decimation(double* x, double* y, double* v, int n, double step, double R,
                                                       double* outValues, double* outX, double* outY, int* count);
KV_EXPORT void Export_Gaussian_Filter_Spatial_Decimation(double* x, double* y, double* v, int n, double step, double R,
                                                         double sigma, double* outValues, double* outX, double* outY,
                                                         int* count);
KV_EXPORT void Export_Savitzky_Filter_Spatial_Decimation(double* x, double* y, double* v, int n, double step, double R,
                                                         int order, double* outValues, double* outX, double* outY,
                                                         int* count);

}  // extern "C"

// ---- Typed exports ----------------------------------------------------------------------------------------------
// Single-precision gain tables.
KV_EXPORT void One_Dimentional_Low_Pass_Butter_Filter(int n, float* f, float fc, int order, float* out);
KV_EXPORT void One_Dimentional_High_Pass_Butter_Filter(int n, float* f, float fc, int order, float* out);

// Two-dimensional Butterworth filters of grids stored row by row (value (r, c) at r*cols + c).
KV_EXPORT void Butter_Filter_2D(float* in, float* out, int rows, int cols, float fcRows, float fcCols, int order);
KV_EXPORT void Output_WaveNumber_TwoD_Butter_Filter(float* in, float* ampBefore, float* ampAfter, float* freqRows,
                                                    float* freqCols, int rows, int cols, float fcRows, float fcCols,
                                                    int order);
// Gain vectors of the two axes of a separable filter (N1 and N2 values, the powers of two >= len1, len2).
KV_EXPORT void Two_Dimentional_Low_Pass_Butter_Filter(int len1, int len2, float d1, float d2, float fc1, float fc2,
                                                      int order, float* g1, float* g2);
KV_EXPORT void Two_Dimentional_High_Pass_Butter_Filter(int len1, int len2, float d1, float d2, float fc1, float fc2,
                                                       int order, float* g1, float* g2);
// Elliptical gain tables on given frequency axes: out[i*len2 + j].
KV_EXPORT void Two_Dimentional_Low_Pass_Butter_Filter(int len1, int len2, float* f1, float* f2, float c1, float c2,
                                                      int order, float* out);
KV_EXPORT void Two_Dimentional_High_Pass_Butter_Filter(int len1, int len2, float* f1, float* f2, float c1, float c2,
                                                       int order, float* out);
// Radial filter of a double grid of ny rows of nx values; returns 0.
KV_EXPORT int Tovin_butterflt(double* in, double* out, int nx, int ny, double fc, int order);

// Running filters of grids (float). Mean and Gaussian: the first value acts along a row, the second along a
// column. Median: the first extent acts on the row index, the second on the column index; an extent counts the
// centre (1 = the node alone) and extents below 1 are refused.
KV_EXPORT void Two_Dimensional_Mean_Filter(float* input, float* output, int nRows, int nCols, int wRow, int wCol);
KV_EXPORT void TwoD_Median_Filter(float* input, float* output, int nRows, int nCols, int rowExtent, int colExtent);
KV_EXPORT void Two_Dimensional_Gaussian_Filter(float* input, float* output, int nRows, int nCols, float sigmaRow,
                                               float sigmaCol, int radiusRow, int radiusCol);
