#pragma once
// The forward-model toolkit's shared pieces: measures of a primitive (two triangles T and B, corner k of T
// joined to the corner of B that the triangle matching pairs with it), the zero-volume test, and the primitive
// file (the count N on the first line, then six corner lines per primitive: three of T, three of B).
#include <string>
#include <vector>

#include "polyhedron.h"

namespace kvgrav {

// Tolerant comparison of the toolkit: the same rule as REL_DIFF.
inline bool EqualNew(double a, double b, double tol)
{
    return REL_DIFF(a, b, tol) <= tol;
}

// A 3x3 matrix of the interface is stored column by column; a triangle is such a matrix whose row k holds
// corner k, so coordinate c of corner k sits at k + 3c.
Triangle LoadColumns(const double* m);
void StoreColumns(const Triangle& t, double* m);

double TriangleArea(const Vec3& a, const Vec3& b, const Vec3& c, double tol);
// Cosine of the inner angle at corner k (0-based) of a polygon of n corners; 1 when an edge has no length.
double CornerCos(const Vec3* p, int n, int k, double tol);
double TetraVolume(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, double tol);

// The three tetrahedra whose volumes make up a primitive's volume (the top, the bottom re-paired with it).
struct Tetra {
    Vec3 v[4];
};
void PrismTetras(const Triangle& t, const Triangle& b, double tol, Tetra out[3]);
double PrismVolume(const Triangle& t, const Triangle& b, double tol);
// Mean of the distinct corners (a tetrahedron gives the mean of its four corners).
Vec3 PrimCentroid(const Triangle& t, const Triangle& b, double tol);
// Centre of mass of the solid that PrismVolume measures: its tetrahedra's centroids weighted by their volumes
// (the corner mean when it has no volume).
Vec3 PrismMassCentre(const Triangle& t, const Triangle& b, double tol);

struct EdgeStats {
    double emin = 0, emax = 0, cmax = 0;
};
EdgeStats EdgeStatsOf(const Triangle& t, const Triangle& b);

// True when the primitive has no volume (flat, or both ends straight segments or slivers).
bool TriPrismZero(const Triangle& t, const Triangle& b, double tol);

// The name in a blank-padded file-name field of at most 256 characters (a NUL ends it early).
std::string FieldName(const char* field);

// Reads a primitive file. A file that cannot be opened, has no valid count, ends before N primitives or holds
// a record that is not three numbers gives false and sends one text saying why.
bool ReadPrimitiveFile(const std::string& path, std::vector<Primitive>& out);
// Writes a primitive file (the count with " # number of primitives", then one corner per line, each
// coordinate rounded to single precision) into a fresh file beside the target and renames it over the target
// only when all of it was written; on failure the target is left as it was, a text is sent and false returned.
bool WritePrimitiveFile(const std::string& path, const std::vector<Primitive>& prims);

// Texts sent when working storage cannot be had.
inline constexpr char kAllocationError[] = "ALLOCATION ERROR";

}  // namespace kvgrav
