#pragma once
// The distance filters as loops over every pair of samples: the form that costs O(n^2) and that the windowed
// filters reproduce bit for bit. Used where the windows cannot be formed (coordinates that are not finite, an
// infinite radius) and as the yardstick of the benchmarks.
#include <vector>

namespace zdz {

double GaussWeight(double distance, double sigma);
double GaussWeightSquared(double squared, double sigma);
double PlaneDistanceSquared(const double* x, const double* y, int a, int b);
// Sorts the values and returns the middle one, or the mean of the two middle ones.
double MedianOf(std::vector<double>& values);
bool AllFinite(const std::vector<double>& d);
void AutoSigmaRadius(const std::vector<double>& d, double& sigma, double& R);

namespace reference {
// Along the line: d is the cumulative distance, v the (merged) values.
void MeanAlongLine(const std::vector<double>& d, const double* v, double R, double* output);
void MedianAlongLine(const std::vector<double>& d, const double* v, double R, double* output);
void GaussianAlongLine(const std::vector<double>& d, const double* v, double sigma, double R, double* output);
// In the plane.
void MeanPlane(const double* x, const double* y, const double* v, int n, double R, double* output);
void MedianPlane(const double* x, const double* y, const double* v, int n, double R, double* output);
void GaussianPlane(const double* x, const double* y, const double* v, int n, double sigma, double R, double* output);
// The merge of coincident samples, pair by pair.
void MergeCoincident(const double* x, const double* y, double* v, int n);
}  // namespace reference

}  // namespace zdz
