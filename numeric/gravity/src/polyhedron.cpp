// Closed-form gravity of polyhedra: the vertical attraction of a body bounded by plane faces as a sum over its
// faces, the surface integral of each face turned into a sum over its edges of logarithm and arctangent terms
// (the line-integral method for polygonal faces, after Plouff, D., 1976, "Gravity and magnetic fields of
// polygonal prisms and application to magnetic terrain corrections", Geophysics 41, 727-741). Triangular
// prisms and tetrahedra are first turned into oriented face lists.
#include "polyhedron.h"

#include <utility>

#include "kv/gravity/grav_reduce.h"

namespace kvgrav {
namespace {

const char kInputError[] = "INPUT ERROR---TrianPoly";

void AddFace(FaceList& faces, int& used, std::initializer_list<Vec3> vertices)
{
    faces.counts[faces.nface++] = static_cast<int>(vertices.size());
    for (const Vec3& v : vertices) faces.v[used++] = v;
}

// x ~ y of the attraction formula: relative to y when |y| > 1e-10, so a comparison with 0 is absolute.
bool Near(double x, double y, double eps)
{
    if (x == 0) std::swap(x, y);
    double d = std::fabs(x - y);
    if (std::fabs(y) > 1e-10) d /= std::fabs(y);
    return d <= eps;
}

// The log term of an edge from its ends' positions u along it and distances r from the point, w the point's
// distance from the edge's line and z' from the face's plane.
double EdgeLog(double u1, double r1, double u2, double r2, double w1, double zp, double eps)
{
    if (!Near(r2, std::fabs(u2), eps) && !Near(r1, std::fabs(u1), eps)) return std::log((r2 + u2) / (r1 + u1));
    if (u1 < 0 && u2 < 0) return -std::log((r2 - u2) / (r1 - u1));
    if (u1 * u2 >= 0) {
        double a = r1 + u1, b = r2 + u2;
        if (Near(a, 0.0, eps)) a = 1e-4;
        if (Near(b, 0.0, eps)) b = 1e-4;
        const double ratio = b / a;
        return ratio > 0 ? std::log(ratio) : (ratio < 0 ? -std::log(std::fabs(ratio)) : 0.0);
    }
    // The point lies on the edge's line between its ends. With r + u = (w^2 + z'^2) / (r - u) the log term
    // stays accurate near the edge; on the edge itself its factor w is 0 and so is the term.
    const double d2 = w1 * w1 + zp * zp;
    return d2 > 0 ? std::log((r2 + u2) * (r1 - u1) / d2) : 0.0;
}

}  // namespace

bool PyramidFaces(const Vec3& apex, Triangle& base, FaceList& faces, double tol, bool texts)
{
    faces = FaceList{};
    Vec3 d = Sub(apex, base[0]);
    const double len = Length(d);
    if (len > 1e-10) d = {d[0] / len, d[1] / len, d[2] / len};
    if (!PYRAMID_CHECK(base[0], base[1], base[2], apex, tol)) {
        if (texts) Say(kInputError);
        return false;
    }
    const Vec3 n = UNIT_NORMAL(base[0], base[1], base[2], tol);
    if (Dot(n, d) < 0) std::swap(base[0], base[2]);
    int used = 0;
    AddFace(faces, used, {base[0], base[1], base[2]});
    for (int k = 0; k < 3; ++k) AddFace(faces, used, {apex, base[(k + 1) % 3], base[k]});
    return true;
}

bool TrianPoly(Triangle& t, Triangle& b, FaceList& faces, double tol, bool texts)
{
    faces = FaceList{};
    if (EQUAL_POINT(t[0], t[1], tol)) return PyramidFaces(t[0], b, faces, tol, texts);
    if (EQUAL_POINT(b[0], b[1], tol)) return PyramidFaces(b[0], t, faces, tol, texts);

    Triangle p;
    if (!MATCH_TRIANGLES(t, b, p, tol)) {
        if (texts) Say(kInputError);
        return false;
    }
    Triangle q = t;
    for (int i = 0; i < 3; ++i) {
        const Vec3 diff = Sub(p[i], t[0]);
        const double dist = Length(diff);
        if (EqualThree(dist, 0.0, tol)) continue;
        const Vec3 d = {diff[0] / dist, diff[1] / dist, diff[2] / dist};
        if (Dot(UNIT_NORMAL(t[0], t[1], t[2], tol), d) < 0) {
            q = {t[2], t[1], t[0]};
            std::swap(p[0], p[2]);
        }
        break;
    }
    int used = 0;
    AddFace(faces, used, {q[0], q[1], q[2]});
    AddFace(faces, used, {p[2], p[1], p[0]});
    for (int k = 0; k < 3; ++k) {
        const int k1 = (k + 1) % 3;
        if (EQUAL_POINT(q[k1], p[k1], tol))
            AddFace(faces, used, {p[k], p[k1], q[k]});
        else if (EQUAL_POINT(q[k], p[k], tol))
            AddFace(faces, used, {p[k], p[k1], q[k1]});
        else
            AddFace(faces, used, {p[k], p[k1], q[k1], q[k]});
    }
    return true;
}

double FaceAttraction(const Vec3* v, int n, const Vec3& p, int c, double eps)
{
    const Vec3 nrm = Cross(Sub(v[2], v[1]), Sub(v[1], v[0]));
    const double len = Length(nrm);
    if (!(len > 0)) return 0;
    const double cz = nrm[2] / len;
    double s = std::sin(std::acos(cz));
    if (Near(s, 0.0, eps)) s = 0;
    double cphi = 1, sphi = 0;
    if (s != 0) {
        cphi = nrm[0] / (s * len);
        sphi = nrm[1] / (s * len);
    }
    const Vec3 unit = {s * cphi, s * sphi, cz};
    const double proj = unit[c];
    if (Near(proj, 0.0, eps)) return 0;

    // Face-local coordinates: the third row of the rotation is the outward normal.
    auto local = [&](const Vec3& vertex, double& x, double& y) {
        const Vec3 d = Sub(vertex, p);
        x = cz * cphi * d[0] + cz * sphi * d[1] - s * d[2];
        y = -sphi * d[0] + cphi * d[1];
    };
    const Vec3 d0 = Sub(v[0], p);
    const double zp = s * cphi * d0[0] + s * sphi * d0[1] + cz * d0[2];

    double sum = 0;
    for (int k = 0; k < n; ++k) {
        double x1, y1, x2, y2;
        local(v[k], x1, y1);
        local(v[(k + 1) % n], x2, y2);
        const double L = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
        const double cs = (x2 - x1) / L;
        const double sn = (y2 - y1) / L;
        const double u1 = x1 * cs + y1 * sn, u2 = x2 * cs + y2 * sn;
        const double w1 = y1 * cs - x1 * sn;
        const double r1 = std::sqrt(u1 * u1 + w1 * w1 + zp * zp);
        const double w2 = y2 * cs - x2 * sn;
        const double r2 = std::sqrt(u2 * u2 + w2 * w2 + zp * zp);

        const double C = zp * cs;
        double T = 0;
        if (!Near(C, 0.0, eps)) T = std::atan(((1 + sn) * r2 + u2 + y2) / C) - std::atan(((1 + sn) * r1 + u1 + y1) / C);

        const double lambda = EdgeLog(u1, r1, u2, r2, w1, zp, eps);
        sum = sum - w1 * lambda - 2 * zp * T;
    }
    return -sum * proj;
}

double PolyAttraction(const FaceList& faces, const Vec3& p, int c, double eps)
{
    double acc = 0;
    int start = 0;
    for (int f = 0; f < faces.nface; ++f) {
        acc += FaceAttraction(faces.v + start, faces.counts[f], p, c, eps);
        start += faces.counts[f];
    }
    return acc;
}

bool ModelGravity(const std::vector<Vec3>& points, const std::vector<Body>& bodies,
                  const std::vector<Primitive>& primitives, std::vector<Vec3>& out)
{
    out.assign(points.size(), Vec3{0, 0, 0});
    // A reference point near the model: the mean vertex of each body's first primitive, over the bodies.
    Vec3 ref = {0, 0, 0};
    int counted = 0;
    std::size_t first = 0;
    for (const Body& body : bodies) {
        if (body.count > 0 && first < primitives.size()) {
            const Primitive& pr = primitives[first];
            Vec3 mean = {0, 0, 0};
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 3; ++c) mean[c] += pr.t[k][c] + pr.b[k][c];
            for (int c = 0; c < 3; ++c) ref[c] += mean[c] / 6.0;
            ++counted;
        }
        first += static_cast<std::size_t>(body.count > 0 ? body.count : 0);
    }
    if (counted > 0)
        for (double& r : ref) r /= counted;

    std::vector<FaceList> lists;
    std::vector<double> densities;
    std::size_t next = 0;
    for (const Body& body : bodies) {
        for (int i = 0; i < body.count && next < primitives.size(); ++i, ++next) {
            Primitive pr = primitives[next];
            for (int k = 0; k < 3; ++k) {
                pr.t[k] = Sub(pr.t[k], ref);
                pr.b[k] = Sub(pr.b[k], ref);
            }
            FaceList faces;
            if (!TrianPoly(pr.t, pr.b, faces, body.tolerance)) return false;
            lists.push_back(faces);
            densities.push_back(body.density);
        }
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec3 p = Sub(points[i], ref);
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (std::size_t f = 0; f < lists.size(); ++f)
                sum += densities[f] * PolyAttraction(lists[f], p, c, kFaceTolerance);
            out[i][c] = -kG * sum;
        }
    }
    return true;
}

namespace {
// The prism cut into tetrahedra (apex over base), with the reference point of its local coordinates: the mean
// vertex of the first tetrahedron (apex three times and base).
struct PrismSplit {
    struct Tetra {
        Vec3 apex;
        Triangle base;
    };
    Tetra tetra[3];
    int count = 0;
    Vec3 ref = {0, 0, 0};
};
PrismSplit SplitPrism(const Vec3 corners[6], bool alternative)
{
    const Vec3 &A = corners[0], &B = corners[1], &C = corners[2], &D = corners[3], &E = corners[4], &F = corners[5];
    PrismSplit s;
    if (alternative) {
        s.tetra[s.count++] = {F, {A, B, C}};
        s.tetra[s.count++] = {B, {E, F, D}};
    } else {
        s.tetra[s.count++] = {A, {D, E, F}};
        s.tetra[s.count++] = {F, {A, B, C}};
        s.tetra[s.count++] = {B, {E, F, A}};
    }
    for (int c = 0; c < 3; ++c)
        s.ref[c] = (3 * s.tetra[0].apex[c] + s.tetra[0].base[0][c] + s.tetra[0].base[1][c] + s.tetra[0].base[2][c]) /
                   6.0;
    return s;
}

// The vertical component of one triangular face whose vertices are given relative to the observation point:
// FaceAttraction(v, 3, origin, 2, eps) with the work of each vertex done once and one arctangent per edge.
double TriangleFaceZ(const Vec3 v[3], double eps)
{
    const Vec3 nrm = Cross(Sub(v[2], v[1]), Sub(v[1], v[0]));
    const double len = Length(nrm);
    if (!(len > 0)) return 0;
    const double cz = nrm[2] / len;
    if (Near(cz, 0.0, eps)) return 0;
    double s = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1]) / len;
    if (Near(s, 0.0, eps)) s = 0;
    double cphi = 1, sphi = 0;
    if (s != 0) {
        cphi = nrm[0] / (s * len);
        sphi = nrm[1] / (s * len);
    }
    const double zp = s * cphi * v[0][0] + s * sphi * v[0][1] + cz * v[0][2];
    double x[3], y[3], r[3];
    for (int k = 0; k < 3; ++k) {
        x[k] = cz * cphi * v[k][0] + cz * sphi * v[k][1] - s * v[k][2];
        y[k] = -sphi * v[k][0] + cphi * v[k][1];
        r[k] = std::sqrt(x[k] * x[k] + y[k] * y[k] + zp * zp);
    }
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
        const int k1 = k == 2 ? 0 : k + 1;
        const double x1 = x[k], y1 = y[k], x2 = x[k1], y2 = y[k1], r1 = r[k], r2 = r[k1];
        const double L = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
        const double cs = (x2 - x1) / L;
        const double sn = (y2 - y1) / L;
        const double u1 = x1 * cs + y1 * sn, u2 = x2 * cs + y2 * sn;
        const double w1 = y1 * cs - x1 * sn;

        // atan(a2 / C) - atan(a1 / C) as one angle: both lie within a half turn, so their difference is the
        // angle of (a2 - a1, C + a1 a2 / C), scaled by C^2 > 0.
        const double C = zp * cs;
        double T = 0;
        if (!Near(C, 0.0, eps)) {
            const double a1 = (1 + sn) * r1 + u1 + y1, a2 = (1 + sn) * r2 + u2 + y2;
            T = std::atan2((a2 - a1) * C, C * C + a1 * a2);
        }
        const double lambda = EdgeLog(u1, r1, u2, r2, w1, zp, eps);
        sum = sum - w1 * lambda - 2 * zp * T;
    }
    return -sum * cz;
}
}  // namespace

double TriPrismZ(const Vec3& point, double density, const Vec3 corners[6], bool alternative, bool skipFlat, bool& ok)
{
    const PrismSplit split = SplitPrism(corners, alternative);
    const Vec3& ref = split.ref;
    FaceList lists[3];
    bool built[3] = {false, false, false};
    for (int i = 0; i < split.count; ++i) {
        const PrismSplit::Tetra& t = split.tetra[i];
        Triangle top = {Sub(t.apex, ref), Sub(t.apex, ref), Sub(t.apex, ref)};
        Triangle base = {Sub(t.base[0], ref), Sub(t.base[1], ref), Sub(t.base[2], ref)};
        built[i] = TrianPoly(top, base, lists[i], kBodyTolerance, !skipFlat);
        if (!built[i] && !skipFlat) {
            ok = false;
            return 0;
        }
    }
    ok = true;
    const Vec3 p = Sub(point, ref);
    double sum = 0;
    for (int i = 0; i < split.count; ++i)
        if (built[i]) sum += density * PolyAttraction(lists[i], p, 2, kFaceTolerance);
    return -kG * sum;
}

double VerticalTriPrismZ(const Vec3& point, double density, const Vec3 corners[6], bool& ok)
{
    bool vertical = true;
    for (int k = 0; k < 3; ++k)
        vertical = vertical && corners[k][0] == corners[k + 3][0] && corners[k][1] == corners[k + 3][1];
    int up = 0, down = 0;
    for (int k = 0; k < 3; ++k) {
        up += corners[k + 3][2] > corners[k][2] ? 1 : 0;
        down += corners[k + 3][2] < corners[k][2] ? 1 : 0;
    }
    if (!vertical || (up != 3 && down != 3)) return TriPrismZ(point, density, corners, false, false, ok);

    // The tetrahedra are checked as the split would build them, in the same local coordinates, so that a flat
    // one fails the prism (with its text) exactly when the split fails.
    const PrismSplit split = SplitPrism(corners, false);
    for (int i = 0; i < split.count; ++i) {
        const PrismSplit::Tetra& t = split.tetra[i];
        if (!PYRAMID_CHECK(Sub(t.base[0], split.ref), Sub(t.base[1], split.ref), Sub(t.base[2], split.ref),
                           Sub(t.apex, split.ref), kBodyTolerance)) {
            Say(kInputError);
            ok = false;
            return 0;
        }
    }
    ok = true;
    // The sides are vertical and add nothing. The lower end's inward normal points up: its vertices run
    // anticlockwise seen from above; the upper end runs the other way.
    const Vec3* lower = up == 3 ? corners : corners + 3;
    const Vec3* upper = up == 3 ? corners + 3 : corners;
    const double area2 = (corners[1][0] - corners[0][0]) * (corners[2][1] - corners[1][1]) -
                         (corners[1][1] - corners[0][1]) * (corners[2][0] - corners[1][0]);
    const bool ccw = area2 > 0;
    Vec3 bottom[3], top[3];
    for (int k = 0; k < 3; ++k) {
        const int kb = ccw ? k : 2 - k, kt = ccw ? 2 - k : k;
        bottom[k] = Sub(lower[kb], point);
        top[k] = Sub(upper[kt], point);
    }
    return -kG * density * (TriangleFaceZ(bottom, kFaceTolerance) + TriangleFaceZ(top, kFaceTolerance));
}

double VerticalPrismZ(const double x[3], const double y[3], const double h[3], double density)
{
    const double area2 = (x[1] - x[0]) * (y[2] - y[1]) - (y[1] - y[0]) * (x[2] - x[1]);
    if (h[0] == 0 && h[1] == 0 && h[2] == 0) return 0;
    const double extent = std::fabs(x[1] - x[0]) + std::fabs(x[2] - x[1]) + std::fabs(y[1] - y[0]) +
                          std::fabs(y[2] - y[1]);
    if (!(std::fabs(area2) > 1e-12 * extent * extent)) return 0;
    const bool above = h[0] > 0 || h[1] > 0 || h[2] > 0;
    // The bottom face's inward normal points up for a body above the origin's level, down for one below;
    // the other end face is oriented the other way. The vertical sides add nothing to the vertical component.
    const bool ccw = area2 > 0;
    const bool bottomAsGiven = (ccw == above);
    Vec3 bottom[3], top[3];
    for (int k = 0; k < 3; ++k) {
        const int kb = bottomAsGiven ? k : 2 - k;
        const int kt = bottomAsGiven ? 2 - k : k;
        bottom[k] = {x[kb], y[kb], 0};
        top[k] = {x[kt], y[kt], h[kt]};
    }
    const Vec3 origin = {0, 0, 0};
    const double sum = FaceAttraction(bottom, 3, origin, 2, kFaceTolerance) +
                       FaceAttraction(top, 3, origin, 2, kFaceTolerance);
    return -kG * density * sum;
}

}  // namespace kvgrav

using namespace kvgrav;

namespace {

void PrismExport(double* point, double* densities, double* A, double* B, double* C, double* D, double* E, double* F,
                 double& g, int& err, bool alternative)
{
    double density = 0;
    for (int k = 0; k < 6; ++k) density += densities[k];
    density /= 6;
    const Vec3 corners[6] = {Load(A), Load(B), Load(C), Load(D), Load(E), Load(F)};
    bool ok = false;
    const double z = alternative ? TriPrismZ(Load(point), density, corners, true, false, ok)
                                 : VerticalTriPrismZ(Load(point), density, corners, ok);
    err = ok ? 0 : -1;
    if (ok) g = z;
}

}  // namespace

extern "C" {

void TRIPRISM_GRAV(double* point, double* densities, double* A, double* B, double* C, double* D, double* E, double* F,
                   double& g, int& err)
{
    PrismExport(point, densities, A, B, C, D, E, F, g, err, false);
}

void TRIPRISM_GRAV_ALT(double* point, double* densities, double* A, double* B, double* C, double* D, double* E,
                       double* F, double& g, int& err)
{
    PrismExport(point, densities, A, B, C, D, E, F, g, err, true);
}

void TRIANPOLY(double* T, double* B, int& nface, int* counts, double* coords, int& err, double& tol)
{
    Triangle t = {Load(T), Load(T + 3), Load(T + 6)};
    Triangle b = {Load(B), Load(B + 3), Load(B + 6)};
    FaceList faces;
    const bool ok = TrianPoly(t, b, faces, tol);
    // The tetrahedron builder may reorder the base in the caller's array.
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) {
            T[3 * k + c] = t[k][c];
            B[3 * k + c] = b[k][c];
        }
    err = ok ? 0 : 1;
    if (!ok) return;
    nface = faces.nface;
    int used = 0;
    for (int f = 0; f < 6; ++f) {
        counts[f] = f < faces.nface ? faces.counts[f] : 0;
        if (f < faces.nface) used += faces.counts[f];
    }
    for (int i = 0; i < used; ++i)
        for (int c = 0; c < 3; ++c) coords[3 * i + c] = faces.v[i][c];
}

}  // extern "C"
