#pragma once
// Closed-form gravity of bodies bounded by plane faces.
#include "constants.h"
#include "geometry.h"

namespace kvgrav {

// The gravitational factor of the attraction formula (constants.h).
inline const double kG = kGravitationalConstantMgalKgm3M;
// Tolerance of the face builders and of the attraction formula.
inline const double kBodyTolerance = Widen(1e-10f);
inline const double kFaceTolerance = Widen(1e-8f);

// One primitive as a face list: at most 6 faces and 24 listed vertices. Faces are oriented so that
// (P2 - P1) x (P3 - P2) of their first three vertices points into the body.
struct FaceList {
    int nface = 0;
    int counts[6] = {0, 0, 0, 0, 0, 0};
    Vec3 v[24];
};

// Face lists of a tetrahedron (apex over base) and of a primitive (triangles T and B). They return false for
// a flat or degenerate piece (and send "INPUT ERROR---TrianPoly" when texts is true). PyramidFaces may
// exchange the first and third vertex of the base.
bool PyramidFaces(const Vec3& apex, Triangle& base, FaceList& faces, double tol, bool texts = true);
bool TrianPoly(Triangle& t, Triangle& b, FaceList& faces, double tol, bool texts = true);

// Contribution of one face (n vertices) to component c (0, 1, 2) of the attraction at p, for unit density and
// without the gravitational factor; the face list's sum is POLY_ATTRACTION.
double FaceAttraction(const Vec3* v, int n, const Vec3& p, int c, double eps);
double PolyAttraction(const FaceList& faces, const Vec3& p, int c, double eps);

// A body model: runs of primitives of uniform density.
struct Primitive {
    Triangle t, b;
};
struct Body {
    int count = 0;
    double density = 0;
    double tolerance = 0;
};
// Attraction vectors (mGal) at the points; false (err = -1) when a primitive's faces cannot be built.
bool ModelGravity(const std::vector<Vec3>& points, const std::vector<Body>& bodies,
                  const std::vector<Primitive>& primitives, std::vector<Vec3>& out);

// Vertical attraction of the prism A B C - D E F split into tetrahedra (three, or two for the alternative
// split). With skipFlat, a flat tetrahedron adds nothing and the others are summed, without texts; without it,
// a flat tetrahedron fails the whole prism (ok false) and sends its text.
double TriPrismZ(const Vec3& point, double density, const Vec3 corners[6], bool alternative, bool skipFlat, bool& ok);

// TriPrismZ of the three-tetrahedron split, failing and sending the text as it does; a prism whose joined corners
// share x and y, with every corner of one end above its partner, is summed over its two end faces instead.
double VerticalTriPrismZ(const Vec3& point, double density, const Vec3 corners[6], bool& ok);

// Vertical attraction (mGal) at the origin of the vertical prism between the triangle (x, y) at height 0 and
// the same triangle at the heights h (all of one sign), bounded by its two end faces; 0 for a flat prism.
double VerticalPrismZ(const double x[3], const double y[3], const double h[3], double density);

}  // namespace kvgrav
