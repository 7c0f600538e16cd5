#pragma once
// Tolerant comparisons and geometric predicates of the polyhedron code. Two values are equal when their
// difference, taken relative to the second when that exceeds the tolerance and 1e-10, is at most the tolerance.
#include "common.h"

namespace kvgrav {

using Triangle = std::array<Vec3, 3>;

double REL_DIFF(double a, double b, double tol);
bool EqualThree(double a, double b, double tol);
Vec3 UNIT_NORMAL(const Vec3& p1, const Vec3& p2, const Vec3& p3, double tol);
bool EQUAL_POINT(const Vec3& p, const Vec3& q, double tol);
// Parallel (or a zero vector involved): sign +1 for the same direction, -1 for opposite.
bool PARALLEL_CHECK(const Vec3& u, const Vec3& v, int& sign, double tol);
bool COLLINEAR_CHECK(const Vec3& p0, const Vec3& p1, const Vec3& p2, double tol);
bool COPLANAR_CHECK(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4, double tol);
bool ON_SEGMENT(const Vec3& p, const Vec3& a, const Vec3& b, double tol);
// False when the apex lies in the plane of the base, or the base is degenerate.
bool PYRAMID_CHECK(const Vec3& b1, const Vec3& b2, const Vec3& b3, const Vec3& apex, double tol);
int FACE_START(int face, const int* counts);

struct LineCut {
    Vec3 x{0, 0, 0};
    bool meet = false;  // the lines meet in one point (n = 1)
    bool onBoth = false;  // that point lies on both segments (flag "Y")
};
// Intersection of segment AB with segment CD.
LineCut LineCutLine(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, double tol);
// Pairs the vertices of B with those of T (P[k] joined to T[k]); false when no plane, uncrossed pairing exists.
bool MATCH_TRIANGLES(const Triangle& t, const Triangle& b, Triangle& p, double tol);

// Checks a closed polyhedron in face form; sends the text of the first defect found.
void InpolyCheck(const double* coords, const int* counts, int nface, int& valid, int& err, double tol);

}  // namespace kvgrav
