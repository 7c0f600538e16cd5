// The tolerant comparisons and geometric predicates of the polyhedron code (equal points, parallel, collinear and
// coplanar tests, crossing edges, the matching of a primitive's two triangles, the check of a face list), on
// which the face builders and the attraction formula rely.
#include "geometry.h"

#include <utility>

#include "kv/gravity/grav_reduce.h"

namespace kvgrav {

// A zero on either side gives the absolute difference: when a is 0 the swap makes b the zero, and
// the division is skipped. So (0, 5) gives 5, not 5 / 5 = 1. Otherwise the order of the arguments
// matters, since only b scales the result.
double REL_DIFF(double a, double b, double tol)
{
    if (a == 0) std::swap(a, b);
    double d = std::fabs(a - b);
    const double tiny = Widen(1e-10f);
    if (std::fabs(b) > tol && std::fabs(b) > tiny) d /= std::fabs(b);
    return d;
}

bool EqualThree(double a, double b, double tol)
{
    return REL_DIFF(a, b, tol) <= tol;
}

// The cross product's length is twice the triangle's area. At or below the tolerance, or 1e-10,
// the triangle counts as degenerate and gives the zero vector, which PARALLEL_CHECK then takes as
// parallel to anything. Vertices anticlockwise seen from the normal's tip: (0,0,0), (1,0,0),
// (0,1,0) give (0,0,1).
Vec3 UNIT_NORMAL(const Vec3& p1, const Vec3& p2, const Vec3& p3, double tol)
{
    Vec3 n = Cross(Sub(p2, p1), Sub(p3, p2));
    const double len = Length(n);
    if (len <= 1e-10 || EqualThree(len, 0.0, tol)) return {0, 0, 0};
    return {n[0] / len, n[1] / len, n[2] / len};
}

// Each coordinate is compared relative to q's, so the slack grows with the distance from the
// origin: at 500000 and a tolerance of 1e-6, points 0.4 apart are equal.
bool EQUAL_POINT(const Vec3& p, const Vec3& q, double tol)
{
    return EqualThree(p[0], q[0], tol) && EqualThree(p[1], q[1], tol) && EqualThree(p[2], q[2], tol);
}

// Compares |u.v| with |u||v|, so the tolerance acts on the cosine: for vectors of ordinary length,
// 1e-6 accepts angles up to about 0.0014 radians. A zero vector returns true with sign -1.
bool PARALLEL_CHECK(const Vec3& u, const Vec3& v, int& sign, double tol)
{
    const double d = Dot(u, v);
    const double m = Length(u) * Length(v);
    if (EqualThree(std::fabs(d), m, tol)) {
        sign = (m * d > 0) ? 1 : -1;
        return true;
    }
    sign = 0;
    return false;
}

bool COLLINEAR_CHECK(const Vec3& p0, const Vec3& p1, const Vec3& p2, double tol)
{
    int sign = 0;
    return PARALLEL_CHECK(Sub(p1, p0), Sub(p2, p0), sign, tol);
}

// Two triangles sharing an edge lie in one plane when their normals are parallel. Coinciding
// points, or a degenerate triangle with its zero normal, also count as coplanar.
bool COPLANAR_CHECK(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4, double tol)
{
    const Vec3* p[4] = {&p1, &p2, &p3, &p4};
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (EQUAL_POINT(*p[i], *p[j], tol)) return true;
    // In each row the first two indices are the shared edge, the last two the third corners of the
    // two triangles. One agreeing row is enough.
    static constexpr int kOrders[5][4] = {{0, 1, 2, 3}, {3, 0, 1, 2}, {2, 3, 0, 1}, {1, 2, 3, 0}, {0, 2, 1, 3}};
    for (const auto& o : kOrders) {
        const Vec3& q1 = *p[o[0]];
        const Vec3& q2 = *p[o[1]];
        const Vec3 n1 = UNIT_NORMAL(q1, q2, *p[o[2]], tol);
        const Vec3 n2 = UNIT_NORMAL(q1, q2, *p[o[3]], tol);
        int sign = 0;
        if (PARALLEL_CHECK(n1, n2, sign, tol)) return true;
    }
    return false;
}

// The point is on the segment when its distances to the two ends add up to the length. A sideways
// offset h at the middle adds only about 2(h/L)^2 relatively, so a tolerance of 1e-6 admits h up
// to about 0.0007 L.
bool ON_SEGMENT(const Vec3& p, const Vec3& a, const Vec3& b, double tol)
{
    if (EQUAL_POINT(p, a, tol) || EQUAL_POINT(p, b, tol)) return true;
    if (EQUAL_POINT(a, b, tol)) return false;
    return EqualThree(Length(Sub(a, p)) + Length(Sub(b, p)), Length(Sub(b, a)), tol);
}

// Compares the base's normal with that of the side face on edge b1-b2. An apex in line with that
// edge has a zero normal and fails as well.
bool PYRAMID_CHECK(const Vec3& b1, const Vec3& b2, const Vec3& b3, const Vec3& apex, double tol)
{
    int sign = 0;
    return !PARALLEL_CHECK(UNIT_NORMAL(b1, b2, b3, tol), UNIT_NORMAL(b1, b2, apex, tol), sign, tol);
}

// Faces are numbered from 1, and the result counts vertices, not doubles: with counts 4, 3, 3,
// face 3 starts at vertex 7.
int FACE_START(int face, const int* counts)
{
    int start = 0;
    for (int f = 1; f < face; ++f) start += counts[f - 1];
    return start;
}

// Whether the lines share a plane is not tested here; PairEdges runs COPLANAR_CHECK before it
// relies on a crossing.
LineCut LineCutLine(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, double tol)
{
    LineCut cut;
    int sign = 0;
    // Parallel lines report no meeting, even when the segments overlap on one line. A zero-length
    // segment also leaves here.
    if (PARALLEL_CHECK(Sub(b, a), Sub(d, c), sign, tol)) return cut;
    cut.meet = true;
    cut.onBoth = true;

    // Shared or collinear ends decide at once.
    auto decide = [&](const Vec3& x, const Vec3& segA, const Vec3& segB) {
        cut.x = x;
        cut.onBoth = ON_SEGMENT(x, segA, segB, tol);
        return cut;
    };
    if (EQUAL_POINT(c, a, tol) || EQUAL_POINT(d, a, tol)) {
        cut.x = a;
        return cut;
    }
    if (EQUAL_POINT(c, b, tol) || EQUAL_POINT(d, b, tol)) {
        cut.x = b;
        return cut;
    }
    // An end of one segment lying on the other's line is the crossing itself, so only its place
    // within that other segment remains to be tested.
    if (COLLINEAR_CHECK(a, b, c, tol)) return decide(c, a, b);
    if (COLLINEAR_CHECK(a, b, d, tol)) return decide(d, a, b);
    if (COLLINEAR_CHECK(c, d, a, tol)) return decide(a, c, d);
    if (COLLINEAR_CHECK(c, d, b, tol)) return decide(b, c, d);

    if (EQUAL_POINT(a, b, tol) || EQUAL_POINT(c, d, tol)) {
        cut.meet = false;
        cut.onBoth = false;
        return cut;
    }

    // General case: the first axis is the first coordinate in which A and B differ.
    int i = 0;
    while (i < 2 && EqualThree(a[i], b[i], tol)) ++i;
    const int j = (i + 1) % 3;
    const int k = (i + 2) % 3;
    const double ab = b[i] - a[i];
    auto slopeAB = [&](int axis) {
        return (b[axis] - a[axis]) / ab;
    };
    double xi = 0;
    // CD is constant along the first axis, so the crossing has that coordinate and no slope of CD
    // is needed, which would divide by zero.
    if (EqualThree(c[i], d[i], tol)) {
        xi = c[i];
    } else {
        const double cd = d[i] - c[i];
        bool solved = false;
        for (int axis : {j, k}) {
            const double m1 = slopeAB(axis);
            const double m2 = (d[axis] - c[axis]) / cd;
            // Equal slopes mean the projections on this axis plane are parallel and fix no
            // crossing; the other plane is tried next.
            if (EqualThree(m1, m2, tol)) continue;
            // Solves a + m1 (x - a_i) = c + m2 (x - c_i). For (0,0)-(2,2) and (0,2)-(2,0), m1 = 1
            // and m2 = -1 give x = 2 / 2 = 1.
            xi = (c[axis] - a[axis] + m1 * a[i] - m2 * c[i]) / (m1 - m2);
            solved = true;
            break;
        }
        if (!solved) {
            // The lines meet in no axis plane: no crossing is reported at a point that was never computed.
            Say("*** Algorithm Error ***LineCutLine");
            cut.meet = false;
            cut.onBoth = false;
            return cut;
        }
    }
    cut.x[i] = xi;
    cut.x[j] = a[j] + slopeAB(j) * (xi - a[i]);
    cut.x[k] = a[k] + slopeAB(k) * (xi - a[i]);
    // The point was built on AB's line, so the test against CD also rejects a point that CD does
    // not pass through.
    if (!ON_SEGMENT(cut.x, a, b, tol) || !ON_SEGMENT(cut.x, c, d, tol)) cut.onBoth = false;
    return cut;
}

namespace {

// Touching counts as crossing, a shared end included.
bool Crosses(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, double tol)
{
    const LineCut cut = LineCutLine(a, b, c, d, tol);
    return cut.meet && cut.onBoth;
}

// Pairs edge (T[ia], T[ib]) with edge (B[ic], B[id]); writes the two P entries on success.
bool PairEdges(const Triangle& t, const Triangle& b, int ia, int ib, int ic, int id, Triangle& p, double tol)
{
    const Vec3 &ta = t[ia], &tb = t[ib], &bc = b[ic], &bd = b[id];
    if (EQUAL_POINT(ta, tb, tol) || EQUAL_POINT(bc, bd, tol)) return false;
    if (!COPLANAR_CHECK(ta, tb, bc, bd, tol)) return false;
    // Edges that cross each other cannot be opposite sides of a plane quadrilateral.
    if (Crosses(ta, tb, bd, bc, tol)) return false;
    // The joins must not cross. For (0,0)-(1,0) against (0,1)-(1,1) they are the sides x = 0 and x
    // = 1, and the given order stands; with the second edge reversed they are diagonals meeting at
    // (0.5, 0.5), and the swapped order below is taken.
    if (!Crosses(ta, bc, tb, bd, tol)) {
        p[ia] = bc;
        p[ib] = bd;
        return true;
    }
    if (!Crosses(ta, bd, tb, bc, tol)) {
        p[ia] = bd;
        p[ib] = bc;
        return true;
    }
    return false;
}

}  // namespace

// Two or more coinciding pairs leave ok false. On failure p may already be partly written, so
// callers must use it only after true.
bool MATCH_TRIANGLES(const Triangle& t, const Triangle& b, Triangle& p, double tol)
{
    bool ok = false;
    int equalPairs = 0, i0 = -1, j0 = -1;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (EQUAL_POINT(t[i], b[j], tol)) {
                ++equalPairs;
                i0 = i;
                j0 = j;
            }
    // With one shared vertex, that vertex is its own partner and only the edges opposite it need
    // pairing.
    if (equalPairs == 1) {
        p[i0] = b[j0];
        ok = PairEdges(t, b, (i0 + 1) % 3, (i0 + 2) % 3, (j0 + 1) % 3, (j0 + 2) % 3, p, tol);
    } else if (equalPairs == 0) {
        // Without shared vertices all nine edge combinations are tried. Exactly three may succeed,
        // one per side face, and each entry of p is then written by two of them; the checks below
        // confirm that the result is consistent.
        int successes = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (PairEdges(t, b, i, (i + 1) % 3, j, (j + 1) % 3, p, tol)) ++successes;
        ok = successes == 3;
    }
    if (!ok) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (EQUAL_POINT(p[i], p[j], tol)) return false;
    // Each vertex of b must appear exactly once, which makes p a reordering of b.
    for (int j = 0; j < 3; ++j) {
        int seen = 0;
        for (int i = 0; i < 3; ++i)
            if (EQUAL_POINT(p[i], b[j], tol)) ++seen;
        if (seen != 1) return false;
    }
    return true;
}

// The checks build on each other: plane faces with distinct vertices, then no neighbours in one
// plane, then edge pairing, and last the orientation, which one face can decide once the edges are
// known to be consistent.
void InpolyCheck(const double* coords, const int* counts, int nface, int& valid, int& err, double tol)
{
    valid = 1;
    err = 0;
    auto defect = [&](const char* text) {
        Say(text);
        valid = 0;
        err = 1;
    };
    auto vertex = [&](int face, int k) {
        return Load(coords + 3 * (FACE_START(face, counts) + k));
    };

    std::vector<Vec3> normals(nface > 0 ? nface : 0);
    for (int f = 1; f <= nface; ++f) {
        const int n = counts[f - 1];
        if (n < 3) {
            defect("INPUT ERROR--vertices do not form plane");
            return;
        }
        const Vec3 p1 = vertex(f, 0), p2 = vertex(f, 1), p3 = vertex(f, 2);
        normals[f - 1] = UNIT_NORMAL(p1, p2, p3, tol);
        for (int k = 3; k < n; ++k)
            if (!COPLANAR_CHECK(p1, p2, p3, vertex(f, k), tol)) {
                defect("INPUT ERROR--vertices do not form plane");
                return;
            }
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b)
                if (EQUAL_POINT(vertex(f, a), vertex(f, b), tol)) {
                    defect("INPUT ERROR--repeated vertices in facet");
                    return;
                }
    }
    for (int f = 1; f <= nface; ++f)
        for (int g = f + 1; g <= nface; ++g) {
            // Equal normals together with a common vertex mean the two faces lie in one plane.
            if (!EQUAL_POINT(normals[f - 1], normals[g - 1], tol)) continue;
            for (int a = 0; a < counts[f - 1]; ++a)
                for (int b = 0; b < counts[g - 1]; ++b)
                    if (EQUAL_POINT(vertex(f, a), vertex(g, b), tol)) {
                        defect("Input ERROR--Adjoint facets in same plane");
                        return;
                    }
        }

    // Edge table: distinct vertices and the directed edges of every face as vertex numbers. The table
    // grows with the polyhedron, so any number of faces and vertices fits.
    std::vector<Vec3> vertices;
    // Gives a vertex its number, counted from 1, and adds it if no equal one is stored. EqualThree
    // keeps these numbers apart while the tolerance is below one over the vertex count.
    auto number = [&](const Vec3& v) {
        for (std::size_t i = 0; i < vertices.size(); ++i)
            if (EQUAL_POINT(vertices[i], v, tol)) return static_cast<double>(i + 1);
        vertices.push_back(v);
        return static_cast<double>(vertices.size());
    };
    std::vector<std::array<double, 2>> edges;
    for (int f = 1; f <= nface; ++f) {
        const int n = counts[f - 1];
        for (int k = 0; k < n; ++k) {
            const double from = number(vertex(f, k));
            const double to = number(vertex(f, (k + 1) % n));
            edges.push_back({from, to});
        }
    }
    const std::size_t ne = edges.size();
    // One entry per ordered pair of edges, so memory grows with the square: a box of six
    // quadrilaterals has 24 directed edges and 576 entries.
    std::vector<signed char> matrix(ne * ne, 0);
    for (std::size_t a = 0; a < ne; ++a)
        for (std::size_t b = 0; b < ne; ++b) {
            if (a == b) continue;
            const bool same = EqualThree(edges[a][0], edges[b][0], tol) && EqualThree(edges[a][1], edges[b][1], tol);
            const bool opposite = EqualThree(edges[a][0], edges[b][1], tol) &&
                                  EqualThree(edges[a][1], edges[b][0], tol);
            matrix[a * ne + b] = same ? 1 : (opposite ? -1 : 0);
        }
    // In a closed body every edge is listed by two faces, so the total is even: a tetrahedron
    // gives 4 x 3 = 12.
    if (ne % 2 != 0) {
        defect("Input Error--open facet");
        return;
    }
    for (std::size_t a = 0; a < ne; ++a) {
        int sameDir = 0, oppositeDir = 0;
        for (std::size_t b = 0; b < ne; ++b) {
            if (matrix[a * ne + b] != matrix[b * ne + a]) {
                Say("** ROUTINE ERROR--loop not symmetric ***");
                return;
            }
            if (matrix[a * ne + b] == 1) ++sameDir;
            if (matrix[a * ne + b] == -1) ++oppositeDir;
        }
        if (sameDir + oppositeDir == 0) {
            defect("Input ERROR--open polyhedron");
            return;
        }
        // Neighbouring faces must run their common edge in opposite directions, 1 to 2 in one and
        // 2 to 1 in the other. A repeated direction means one of them is turned round.
        if (sameDir > 0 || oppositeDir == 0) {
            defect("Input ERROR-vertex numbering inappropriate");
            return;
        }
        if (oppositeDir > 1) {
            defect("Input ERROR-edge connected to more than 2 facets");
            return;
        }
    }

    if (nface < 2) return;
    const Vec3 p1 = vertex(1, 0), p2 = vertex(1, 1), p3 = vertex(1, 2);
    // Takes the first vertex of face 2 outside the plane of face 1 and looks at its side. It must
    // lie where face 1's normal points, so normals point into the body, as PyramidFaces also
    // orders them.
    for (int k = 0; k < counts[1]; ++k) {
        const Vec3 x = vertex(2, k);
        if (COPLANAR_CHECK(p1, p2, p3, x, tol)) continue;
        Vec3 d = Sub(x, p1);
        const double len = Length(d);
        if (len > 0) d = {d[0] / len, d[1] / len, d[2] / len};
        const double dn = Dot(d, normals[0]);
        if (dn < 0)
            defect("ERROR INPUT--vertex numbering in reverse order");
        else if (dn == 0)
            defect("ERROR INPUT--adjoint facets have same normal");
        return;
    }
}

}  // namespace kvgrav

using namespace kvgrav;

extern "C" {

// Arguments come by reference and the answer is 1 or 0; EQUAL_NEW_NEW runs the same comparison.
int EQUAL_THREE(double& a, double& b, double& tol)
{
    return EqualThree(a, b, tol) ? 1 : 0;
}

int EQUAL_NEW_NEW(double& a, double& b, double& tol)
{
    return EqualThree(a, b, tol) ? 1 : 0;
}

// coords holds x, y, z per vertex, face after face in the order of counts. Only valid and err are
// written.
void INPOLY_CHECK(double* coords, int* counts, int& nface, int& valid, int& err, double& tol)
{
    InpolyCheck(coords, counts, nface, valid, err, tol);
}

}  // extern "C"
