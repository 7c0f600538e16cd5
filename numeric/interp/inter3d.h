#pragma once
// ScatterFit internals shared by the front end, the method drivers and the tests.
#include <cstddef>
#include <memory>
#include <new>

#include "kv/interp/scatter_fit.h"

namespace scatterfit {

// Array routines (counts by value, arrays of n floats).
void NodeCoordinates(float* coords, int n, float min, float max);
float ArrayMean(const float* a, int n);
void ArrayShift(float* a, int n, float c);  // subtracts c from every element
float ArrayMax(const float* a, int n);
float ArrayMin(const float* a, int n);

// Status texts: ShowText pads a line to 256 characters and sends it with one more blank; ReportPercent sends the
// " % completed" texts that fall on item current of total (steps parts).
void ShowText(const char* line);
void ReportPercent(long long current, long long total, int steps);
void AllocationError();
// The status channel and message boxes as every ScatterFit routine reaches them: held back on a thread that holds
// its texts (HoldTexts), else sent at once.
void StatusInit(HWND window, const char* text);
void StatusText(const char* text);
void MessageBoxText(const char* text);
// The work cells lent to this thread's point-to-point interpolation calls (LendInterpScratch), or null.
struct InterpScratch;
InterpScratch* LentInterpScratch();

// Asks for large pages over the whole 2 MiB pages of a large block that nothing has touched yet, so that its first
// use takes a few page faults instead of one per 4 KiB (advice only: the contents are the same either way).
void AdviseLargePages(void* p, std::size_t bytes);

// An uninitialised array of n elements, or null (after "ALLOCATION ERROR") when it cannot be had.
template <class T>
std::unique_ptr<T[]> Allocate(std::size_t n)
{
    std::unique_ptr<T[]> p(new (std::nothrow) T[n == 0 ? 1 : n]);
    if (!p)
        AllocationError();
    else
        AdviseLargePages(p.get(), n * sizeof(T));
    return p;
}

// Data and grid frame: u = dy S + dx C, v = dy C - dx S about (xCenter, yCenter), angle in degrees.
void DegreeCosSin(float angle, double& c, double& s);
void RotateToGrid(int n, const float* x, const float* y, float angle, float xCenter, float yCenter, float* u, float* v);

// Cleaning (sorts of DataPoint records, first..last with 0-based indices).
void SortByX(DataPoint* records, long first, long last);
void SortByY(DataPoint* records, long first, long last);

// Centring, dispatch and the plane loop. Returns 0, or the non-zero result of a per-plane driver that stopped it.
int Inter3D_Planes(int dispatch, float* u, float* v, float* z, float* values, float* gradients, int gradientMode, int n,
                   float* uNodes, float* vNodes, float* levels, float* result, int nU, int nV, int planes, int* status,
                   float* tolerance, int* iterationsOut, int* maxIterations);

// Natural-neighbour gridding of one plane (data rotated and centred).
void Tile4Plane(const float* u, const float* v, const float* z, const float* values, const float* gradients, int mode,
                int n, const float* uNodes, const float* vNodes, float level, float* plane, int nU, int nV,
                int* status);

// Method 2 for one plane (data rotated and centred): 0, or -1 when the surface fit refuses the data.
int SurfPlane(const float* u, const float* v, const float* z, const float* values, const float* gradients, int n,
              const float* uNodes, const float* vNodes, float level, float* plane, int nU, int nV);

}  // namespace scatterfit
