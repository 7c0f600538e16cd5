// Cell decomposition of a primitive, and the volume and centre of mass of every cell: the primitive is laid out
// in a frame of its own and cut into layers, columns and rows within right triangles, each cell a solid between
// two footprints whose volume is summed from tetrahedra. The layout is this library's own; the cells with their
// masses at their centres of mass make the classical point-mass model of a body.
#include "cells.h"

#include <algorithm>
#include <limits>
#include <new>

#include "kv/gravity/grav_reduce.h"

namespace kvgrav {
namespace {

using Mat = std::array<Vec3, 3>;  // rows

// The rows of r are the axes of the new frame written in the old one, so each dot product gives
// one new coordinate of v.
Vec3 Apply(const Mat& r, const Vec3& v)
{
    return {Dot(r[0], v), Dot(r[1], v), Dot(r[2], v)};
}

// The transpose of a rotation is its inverse, so this undoes Apply with the same matrix: the x
// axis of a local frame goes back to row 0 of r. Cells are laid out in the local frame and pass
// through here on their way out.
Vec3 ApplyTransposed(const Mat& r, const Vec3& v)
{
    Vec3 w = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) w[j] += r[i][j] * v[i];
    return w;
}

// The product applies b first and a second, the order FrameFrom relies on when it levels a base
// and then turns it.
Mat Multiply(const Mat& a, const Mat& b)
{
    Mat m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) m[i][j] += a[i][k] * b[k][j];
    return m;
}

Triangle Apply(const Mat& r, const Triangle& t)
{
    return {Apply(r, t[0]), Apply(r, t[1]), Apply(r, t[2])};
}

// The rotation that maps the normal n onto +z.
bool RotFromNormal(Vec3 n, double tol, Mat& r)
{
    const double len = Length(n);
    // The negated comparison also rejects a NaN length, so a degenerate triangle cannot put NaN
    // into the matrix.
    if (!(len > 0) || EqualNew(len, 0.0, tol)) return false;
    for (double& x : n) x /= len;
    double c = n[2];
    double s = std::sin(std::acos(std::clamp(c, -1.0, 1.0)));
    // Near the z axis the horizontal direction is undefined, so s becomes 0 and c exactly 1 or -1,
    // and the divisions by s below are skipped. A normal of (0, 0, -1) then gives the rows (-1, 0,
    // 0), (0, 1, 0), (0, 0, -1), a half turn about y.
    if (EqualNew(s, 0.0, tol)) {
        s = 0;
        c = c / std::fabs(c);
    }
    if (EqualNew(c, 0.0, tol)) {
        c = 0;
        s = 1;
    }
    double cphi = 1, sphi = 0;
    if (s != 0) {
        cphi = n[0] / s;
        sphi = n[1] / s;
    }
    // The last row is n itself, so n maps to (0, 0, 1); the other two rows are unit vectors
    // perpendicular to it and to each other.
    r = {Vec3{c * cphi, c * sphi, -s}, Vec3{-sphi, cphi, 0}, Vec3{s * cphi, s * sphi, c}};
    return true;
}

// The rotation about z that maps the horizontal direction u onto +x.
bool RotToX(const Vec3& u, double tol, Mat& r)
{
    const double len = Length(u);
    // A direction with a vertical part is refused, because a turn about z alone could not bring it
    // onto the x axis.
    if (!EqualNew(u[2], 0.0, tol) || !(len > 0) || EqualNew(len, 0.0, tol)) return false;
    const double a = u[0] / len, b = u[1] / len;
    r = {Vec3{a, b, 0}, Vec3{-b, a, 0}, Vec3{0, 0, 1}};
    return true;
}

// The point at height z on each side edge from base corner k to top corner k; an edge without height gives
// its base corner, and a height beyond the edge its nearer end.
Triangle Section(const Triangle& top, const Triangle& base, double z)
{
    Triangle s;
    for (int k = 0; k < 3; ++k) {
        const double dz = top[k][2] - base[k][2];
        if (dz == 0) {
            s[k] = base[k];
            continue;
        }
        // The clamp keeps the point on its own edge when the side edges differ in height. For an
        // edge from z = 0 to z = 10, z = 4 gives f = 0.4 and z = 12 gives the top corner.
        const double f = std::clamp((z - base[k][2]) / dz, 0.0, 1.0);
        for (int c = 0; c < 3; ++c) s[k][c] = base[k][c] + f * (top[k][c] - base[k][c]);
        s[k][2] = base[k][2] + f * dz;
    }
    return s;
}

// n cell centres of [a, b]; false when a >= b.
bool PointFixnum(double a, double b, int n, double tol, std::vector<double>& x)
{
    x.clear();
    if (!(a < b)) return false;
    // A count of zero or less is a success with an empty list; only a reversed or empty interval
    // reports false.
    if (n <= 0) return true;
    const double h = (b - a) / n;
    for (int i = 1; i <= n; ++i) {
        // Centres lie at odd multiples of half a step: [0, 6] with n = 3 gives 1, 3 and 5. Values
        // within tol of zero become exactly 0.
        double v = a + (2 * i - 1) * h / 2;
        if (std::fabs(v) <= tol) v = 0;
        x.push_back(v);
    }
    return true;
}

using Footprint = std::vector<Vec3>;

// Cuts one primitive into cells and delivers either a point for each cell or the cell solids. Run
// chooses between one cell, straight parts and wedges; these end in Straight, which slices into
// layers, and Slab and RightSlab, which split the layers further. Each stage works in its own
// frame, remembers the output size at its start, and transforms what was added since then back to
// the frame of its caller.
class Decomposer {
public:
    Decomposer(const Vec3& d, const CellLimits& limits, double tol, double volumeTol, std::vector<Vec3>* points,
               std::vector<CellSolid>* cells)
        : m_d(d), m_limits(limits), m_tol(tol), m_volumeTol(volumeTol), m_points(points), m_cells(cells)
    {
    }

    // Set by Straight when the cells of a part do not add up to its volume, and not cleared again,
    // so it covers every part of the primitive.
    bool mismatch = false;

    CellStatus Run(const Triangle& t, const Triangle& b)
    {
        // An end whose first two corners coincide has no proper triangle to pair or to build a
        // frame on, so the primitive goes straight to the split into tetrahedra, in its original
        // coordinates.
        if (EQUAL_POINT(t[0], t[1], m_tol) || EQUAL_POINT(b[0], b[1], m_tol)) return Wedge(t, b);

        Triangle p;
        if (!MATCH_TRIANGLES(t, b, p, m_tol)) return CellStatus::Failed;
        // Here p holds the corners of b reordered to pair with those of t, which is why the single
        // cell is built from p and not from b.
        if (SmallPrism(t, p)) {
            if (m_points) return AddPoint(PrimCentroid(t, b, m_tol));
            return AddCell(t, p, 3);
        }
        Triangle tl, bl;
        Mat r;
        if (!PrismFrame(t, b, bl, tl, r)) return CellStatus::Failed;
        // Entries before this mark belong to earlier primitives or callers and must not be rotated
        // by RotateBack below.
        const std::size_t start = Size();
        CellStatus s = CellStatus::Ok;
        Triangle m;
        switch (PrismCase(tl, bl, m)) {
        case 0: s = StraightPrism(bl, tl); break;
        case 1: s = Wedge(bl, tl); break;
        // The part from the base up to m has parallel ends and can be layered directly; the rest,
        // between m and the tilted top, is cut as a wedge. The wedge is skipped once the straight
        // part has failed or overflowed.
        default:
            s = StraightPrism(m, bl);
            if (s == CellStatus::Ok) s = Wedge(m, tl);
            break;
        }
        RotateBack(start, r);
        return s;
    }

private:
    // Exactly one of the two output lists is set by PrismPoints or PrismCells; a non-null m_points
    // selects the point mode throughout the class.
    std::size_t Size() const { return m_points ? m_points->size() : m_cells->size(); }

    CellStatus AddPoint(const Vec3& p)
    {
        // The limit is compared with the whole list, including entries present before the run. The
        // signed comparison makes a zero or negative limit overflow at the first point. What was
        // stored before the overflow stays in the list.
        if (static_cast<long long>(m_points->size()) >= m_limits.maxCells) return CellStatus::Overflow;
        m_points->push_back(p);
        return CellStatus::Ok;
    }

    // Corner k of lower must correspond to corner k of upper, and upper must have at least as many
    // corners as lower, since the count is taken from lower alone.
    CellStatus AddCell(const Footprint& lower, const Footprint& upper)
    {
        if (static_cast<long long>(m_cells->size()) >= m_limits.maxCells) return CellStatus::Overflow;
        CellSolid c;
        c.count = static_cast<int>(lower.size());
        for (int k = 0; k < c.count; ++k) {
            c.lower[k] = lower[k];
            c.upper[k] = upper[k];
        }
        m_cells->push_back(c);
        return CellStatus::Ok;
    }

    CellStatus AddCell(const Triangle& lower, const Triangle& upper, int)
    {
        return AddCell(Footprint(lower.begin(), lower.end()), Footprint(upper.begin(), upper.end()));
    }

    // Only entries from index from onward change, so nested stages can each undo their own frame
    // without touching cells already in final position.
    template <typename F>
    void Transform(std::size_t from, F f)
    {
        if (m_points) {
            for (std::size_t i = from; i < m_points->size(); ++i) (*m_points)[i] = f((*m_points)[i]);
            return;
        }
        for (std::size_t i = from; i < m_cells->size(); ++i) {
            CellSolid& c = (*m_cells)[i];
            for (int k = 0; k < c.count; ++k) {
                c.lower[k] = f(c.lower[k]);
                c.upper[k] = f(c.upper[k]);
            }
        }
    }

    void RotateBack(std::size_t from, const Mat& r)
    {
        Transform(from, [&](const Vec3& v) { return ApplyTransposed(r, v); });
    }

    void MirrorX(std::size_t from)
    {
        Transform(from, [](const Vec3& v) { return Vec3{-v[0], v[1], v[2]}; });
    }

    CellStatus Levels(double a, double b, double d, std::vector<double>& out) const
    {
        // Every level of any axis holds at least one cell, so a list longer than the cell capacity overflows too.
        return CellLevels(a, b, d, m_tol, std::min(m_limits.maxLevels, m_limits.maxCells), out);
    }

    bool SmallPrism(const Triangle& t, const Triangle& p) const
    {
        // hmax is the longest edge of the two ends and vmax the longest side edge. If one is at
        // most a hundredth of the other, the primitive is a thin plate or needle and takes the
        // full decomposition instead of becoming one cell.
        double hmax = 0, vmax = 0;
        for (int k = 0; k < 3; ++k) {
            const int k1 = (k + 1) % 3;
            hmax = std::max({hmax, Length(Sub(t[k1], t[k])), Length(Sub(p[k1], p[k]))});
            vmax = std::max(vmax, Length(Sub(p[k], t[k])));
        }
        if (!(hmax > 0) || !(vmax > 0)) return false;
        if (vmax / hmax <= 0.01 || hmax / vmax <= 0.01) return false;
        // Either horizontal cell size may admit the ends, so the larger one decides. With d = {10,
        // 20, 10}, ends with edges up to just under 30 and side edges just under 15 still make a
        // single cell.
        return vmax < 1.5 * m_d[2] && (hmax < 1.5 * m_d[1] || hmax < 1.5 * m_d[0]);
    }

    // The frame of a base and a top whose corners are paired: the base horizontal below the top, its longest
    // edge from corner 1 to corner 2 along +x. With laterTies an edge as long as the chosen one replaces it.
    bool FrameFrom(Triangle base, Triangle top, bool laterTies, Triangle& bl, Triangle& tl, Mat& r) const
    {
        Vec3 n = UNIT_NORMAL(base[0], base[1], base[2], m_tol);
        Vec3 e = {0, 0, 0};
        // The first top corner that differs from base corner 0 shows on which side of the base the
        // top lies; in a wedge some top corners may coincide with base corners.
        for (int k = 0; k < 3; ++k)
            if (!EQUAL_POINT(top[k], base[0], m_tol)) {
                e = Sub(top[k], base[0]);
                break;
            }
        if (Dot(n, e) < 0) {
            // Swapping corners 0 and 2 reverses the winding to agree with the negated normal. Both
            // ends are swapped alike so that the side edges still join paired corners.
            std::swap(base[0], base[2]);
            std::swap(top[0], top[2]);
            n = {-n[0], -n[1], -n[2]};
        }
        Mat r1;
        if (!RotFromNormal(n, m_tol, r1)) return false;
        const Triangle rb = Apply(r1, base);
        int best = -1;
        double bestLength = 0;
        Vec3 direction{};
        for (int i = 0; i < 3; ++i) {
            const Vec3 edge = Sub(rb[(i + 1) % 3], rb[i]);
            const double len = Length(edge);
            if (EqualNew(len, 0.0, m_tol)) continue;
            if (best < 0 || len > bestLength || (laterTies && len >= bestLength)) {
                best = i;
                bestLength = len;
                direction = edge;
            }
        }
        Mat r2;
        if (best < 0 || !RotToX(direction, m_tol, r2)) return false;
        // The base is levelled first by r1 and then turned about z by r2. There is no translation,
        // so the base keeps whatever height the rotation gives it, and the transposed matrix alone
        // leads back.
        r = Multiply(r2, r1);
        for (int k = 0; k < 3; ++k) {
            // The cyclic shift makes the chosen edge run from index 0 to index 1 and keeps the
            // winding. If edge 2 is the longest, the corners are taken in the order 2, 0, 1, for
            // the top as well.
            bl[k] = Apply(r, base[(k + best) % 3]);
            tl[k] = Apply(r, top[(k + best) % 3]);
        }
        return true;
    }

    bool PrismFrame(const Triangle& t, const Triangle& b, Triangle& bl, Triangle& tl, Mat& r) const
    {
        Triangle p;
        if (!MATCH_TRIANGLES(t, b, p, m_tol)) return false;
        const double at = TriangleArea(t[0], t[1], t[2], m_tol);
        const double ap = TriangleArea(p[0], p[1], p[2], m_tol);
        // The larger end becomes the base, and ends of equal area leave t below. Callers must
        // therefore use bl and tl and not assume that the first argument ended up on top.
        if (ap > at && !EqualNew(at, ap, m_tol)) return FrameFrom(p, t, false, bl, tl, r);
        return FrameFrom(t, p, false, bl, tl, r);
    }

    bool TetraFrame(const Triangle& base, const Vec3& apex, Triangle& bl, Triangle& tl, Mat& r) const
    {
        // The face with the smallest area becomes the base. Faces 0 to 2 join a base edge to the
        // apex and face 3 is the given base; among areas equal within tolerance the last face
        // wins.
        int chosen = -1;
        double smallest = 0;
        for (int f = 0; f < 4; ++f) {
            const double a = f < 3 ? TriangleArea(base[f], base[(f + 1) % 3], apex, m_tol)
                                   : TriangleArea(base[0], base[1], base[2], m_tol);
            if (chosen < 0 || a < smallest || EqualNew(a, smallest, m_tol)) {
                chosen = f;
                smallest = a;
            }
        }
        Triangle nb = base;
        Vec3 na = apex;
        if (chosen < 3) {
            // The new apex is the one corner absent from the chosen face. For face 1 the base is
            // corners 1, 2 and the old apex, and corner 0 becomes the apex.
            nb = {base[chosen], base[(chosen + 1) % 3], apex};
            na = base[(chosen + 2) % 3];
        }
        if (!PYRAMID_CHECK(nb[0], nb[1], nb[2], na, m_tol)) return false;
        return FrameFrom(nb, {na, na, na}, true, bl, tl, r);
    }

    // 0: parallel ends; 1: a wedge; 2: a straight part up to the section m, then a wedge.
    int PrismCase(const Triangle& tl, const Triangle& bl, Triangle& m) const
    {
        double h[3];
        for (int k = 0; k < 3; ++k) h[k] = std::fabs(tl[k][2] - bl[k][2]);
        int kmin = 0;
        for (int k = 1; k < 3; ++k)
            if (h[k] < h[kmin]) kmin = k;
        const double hmin = h[kmin], hmax = std::max({h[0], h[1], h[2]});
        int level = 0;
        for (int k = 0; k < 3; ++k)
            if (EqualNew(tl[k][2], tl[0][2], m_tol)) ++level;
        // This test comes before the one for parallel ends: it catches a side edge that has shrunk
        // to nothing, and also guards the division when all heights are zero.
        if (!(hmax > 0) || EqualNew(hmin / hmax, 0.0, m_tol)) return 1;
        if (level == 3) return 0;
        double zc = tl[kmin][2];
        const double d3 = m_d[2];
        if (d3 / 2 > hmin) return 1;
        // When the top tilts by less than half a cell height, the cut is lowered by that half so
        // that the wedge does not become a sliver. With d3 = 2 and heights 5, 5.5 and 5.8 above a
        // base at 0, the cut moves from 5 to 4; if hmin were not above 2, the whole primitive
        // would be a wedge.
        if (hmax - hmin < d3 / 2) {
            if (!(d3 < hmin)) return 1;
            zc -= d3 / 2;
        }
        m = Section(tl, bl, zc);
        return 2;
    }

    CellStatus Wedge(const Triangle& t, const Triangle& b)
    {
        const double tol = 1e-6;
        Vec3 p[6] = {t[0], t[1], t[2], b[0], b[1], b[2]};
        // Of the first two top corners, the one with the larger CornerCos value goes first. The
        // bottom corners swap with them, so the side edges are preserved.
        if (CornerCos(t.data(), 3, 0, tol) <= CornerCos(t.data(), 3, 1, tol)) {
            std::swap(p[0], p[1]);
            std::swap(p[3], p[4]);
        }
        // The three tetrahedra fill the prism without overlap: the top with bottom corner 3, the
        // bottom with top corner 2, and the remaining one on corners 1, 2, 3 and 4 of p.
        const Triangle bases[3] = {{p[0], p[1], p[2]}, {p[3], p[4], p[5]}, {p[1], p[2], p[3]}};
        const Vec3 apexes[3] = {p[3], p[2], p[4]};
        double v[3], vmax = 0;
        for (int i = 0; i < 3; ++i) {
            v[i] = TetraVolume(bases[i][0], bases[i][1], bases[i][2], apexes[i], m_tol);
            vmax = std::max(vmax, v[i]);
        }
        for (int i = 0; i < 3; ++i) {
            // Tetrahedra that are flat compared with the largest are skipped, as arise where a
            // side edge of the wedge has collapsed. Comparing ratios makes the test independent of
            // the size of the primitive.
            if (vmax > 0 && EqualNew(v[i] / vmax, 0.0, m_tol)) continue;
            const CellStatus s = StraightTetra(bases[i], apexes[i]);
            if (s != CellStatus::Ok) return s;
        }
        return CellStatus::Ok;
    }

    CellStatus StraightPrism(const Triangle& end1, const Triangle& end2)
    {
        Triangle bl, tl;
        Mat r;
        if (!PrismFrame(end1, end2, bl, tl, r)) return CellStatus::Failed;
        // The reference volume comes from the ends as given, not from the cells, so that Straight
        // can compare two independent results.
        return Straight(bl, tl, r, PrismVolume(end1, end2, m_tol));
    }

    CellStatus StraightTetra(const Triangle& base, const Vec3& apex)
    {
        Triangle bl, tl;
        Mat r;
        if (!TetraFrame(base, apex, bl, tl, r)) return CellStatus::Failed;
        // Repeating the apex three times turns the tetrahedron into a prism with a collapsed top,
        // so the same layering serves both shapes.
        return Straight(bl, tl, r, PrismVolume({apex, apex, apex}, base, m_tol));
    }

    // Layers between the horizontal base and the top (or apex) of a frame; the cells are rotated back with it.
    CellStatus Straight(const Triangle& base, const Triangle& top, const Mat& r, double volume)
    {
        const std::size_t start = Size();
        std::vector<double> z;
        CellStatus s = Levels(base[0][2], top[0][2], m_d[2], z);
        for (std::size_t i = 0; i < z.size() && s == CellStatus::Ok; ++i) {
            // Layers meet halfway between neighbouring levels, and the outermost ones use the true
            // ends. Heights from 0 to 10 with levels 1.5, 4.5 and 8.5 give layers 0 to 3, 3 to 6.5
            // and 6.5 to 10.
            const Triangle lower = i == 0 ? base : Section(top, base, (z[i - 1] + z[i]) / 2);
            const Triangle upper = i + 1 == z.size() ? top : Section(top, base, (z[i] + z[i + 1]) / 2);
            s = Slab(upper, lower);
        }
        // The rotation is undone even after a failed slab, so all entries from start onward share
        // the frame of the caller.
        RotateBack(start, r);
        if (s == CellStatus::Ok && m_cells) {
            // Only the cells of this part are summed. A difference beyond the tolerance sets the
            // flag but leaves the status Ok and the cells in place.
            double sum = 0;
            for (std::size_t i = start; i < m_cells->size(); ++i) sum += CellVolume((*m_cells)[i], m_tol);
            if (REL_DIFF(volume, sum, m_tol) > m_volumeTol) mismatch = true;
        }
        return s;
    }

    CellStatus Slab(const Triangle& upper, const Triangle& lower)
    {
        // hx is the extent along the edge from corner 1 to corner 2, hy the distance of corner 3
        // from it. The larger of the two ends counts, because the upper one may have shrunk to a
        // point.
        const double hx = std::max(std::fabs(lower[1][0] - lower[0][0]), std::fabs(upper[1][0] - upper[0][0]));
        const double hy = std::max(std::fabs(lower[0][1] - lower[2][1]), std::fabs(upper[0][1] - upper[2][1]));
        const double hz = upper[0][2] - lower[0][2];
        const double hmax = std::max({hx, hy, hz}), hmin = std::min({hx, hy, hz});
        // A layer within one and a half cell sizes on every axis becomes one cell, unless its
        // smallest extent is below a hundredth of its largest.
        if (hmax > 0 && hmin / hmax >= 0.01 && hx <= 1.5 * m_d[0] && hy <= 1.5 * m_d[1] && hz <= 1.5 * m_d[2]) {
            if (m_points) return AddPoint(PrimCentroid(upper, lower, m_tol));
            return AddCell(lower, upper, 3);
        }
        // Split at the foot of the perpendicular from corner 3 on the edge from corner 1 to corner 2; the
        // second right triangle is mirrored so that its acute corner lies at the lower x.
        auto foot = [](const Triangle& s) {
            const Vec3 u = Sub(s[1], s[0]);
            const double uu = Dot(u, u);
            // A collapsed end, such as the apex of a tetrahedron, has no edge to project on; its
            // own corner serves as the foot.
            if (!(uu > 0)) return s[0];
            const double f = Dot(Sub(s[2], s[0]), u) / uu;
            return Vec3{s[0][0] + f * u[0], s[0][1] + f * u[1], s[0][2] + f * u[2]};
        };
        auto mirror = [](Vec3 v) {
            return Vec3{-v[0], v[1], v[2]};
        };
        const Vec3 fl = foot(lower), fu = foot(upper);
        CellStatus s = RightSlab({lower[0], fl, lower[2]}, {upper[0], fu, upper[2]});
        if (s != CellStatus::Ok) return s;
        const std::size_t start = Size();
        // With corner 2 at x = 10 and the foot at x = 4, mirroring gives -10 and -4, so the acute
        // corner comes first in x as RightSlab requires. MirrorX then restores the sign of what
        // this call added, also when it failed.
        s = RightSlab({mirror(lower[1]), mirror(fl), mirror(lower[2])},
                      {mirror(upper[1]), mirror(fu), mirror(upper[2])});
        MirrorX(start);
        return s;
    }

    // A layer between right triangles: corner 1 acute at (X1, Y1), corner 2 the right angle at (X2, Y1),
    // corner 3 at (X2, Y2).
    CellStatus RightSlab(const Triangle& lower, const Triangle& upper)
    {
        std::vector<double> z, x, y;
        CellStatus s = Levels(lower[0][2], upper[0][2], m_d[2], z);
        if (s != CellStatus::Ok) return s;
        const std::size_t start = Size();
        std::vector<int> rows;
        for (std::size_t i = 0; i < z.size(); ++i) {
            // Columns and rows are counted on the section at the level itself, while the solids
            // are later bounded by the sections midway to the neighbouring levels.
            const Triangle sec = Section(upper, lower, z[i]);
            const double x1 = sec[0][0], x2 = sec[1][0], y1 = sec[0][1], y2 = sec[2][1];
            if ((s = Levels(x1, x2, m_d[0], x)) != CellStatus::Ok) return s;
            rows.clear();
            for (double xv : x) {
                // The column reaches up to the slanted edge at its centre. For x from 0 to 10 and
                // y from 0 to 5, a column at x = 4 has its rows between 0 and 2.
                const double top = y1 + (xv - x1) * (y2 - y1) / (x2 - x1);
                if ((s = Levels(y1, top, m_d[1], y)) != CellStatus::Ok) return s;
                if (m_points) {
                    for (double yv : y)
                        if ((s = AddPoint({xv, yv, z[i]})) != CellStatus::Ok) return s;
                } else {
                    // For solids only the number of rows is kept. ClipCells divides both bounding
                    // sections by the same counts, which lets lower and upper footprints be paired
                    // by index.
                    rows.push_back(static_cast<int>(y.size()));
                }
            }
            if (m_points) continue;

            // The sub-layer of level i between the midway sections (the layer's own sections at its ends).
            const bool last = i + 1 == z.size();
            const Triangle lowerBound = i == 0 ? lower : Section(upper, lower, (z[i - 1] + z[i]) / 2);
            const Triangle upperBound = last ? upper : Section(upper, lower, (z[i] + z[i + 1]) / 2);
            std::vector<Footprint> below, above;
            if (!ClipCells(lowerBound, rows, below)) return CellStatus::Failed;
            const bool flatTop = EqualNew(upperBound[0][0], upperBound[1][0], m_tol) ||
                                 EqualNew(upperBound[0][1], upperBound[2][1], m_tol);
            // A top that has shrunk to a point or an edge cannot be clipped, since ClipCells needs
            // a positive extent in x and y. Each lower footprint is joined to the single corner
            // upperBound[0] instead.
            if (last && flatTop) {
                for (const Footprint& f : below) above.emplace_back(f.size(), upperBound[0]);
            } else if (!ClipCells(upperBound, rows, above)) {
                return CellStatus::Failed;
            }
            // Clipping and merging depend on the exact shape of each section, so paired footprints
            // can differ in their number of corners. One such pair discards the cells of all
            // levels of this call, not just those of level i.
            bool matched = below.size() == above.size();
            for (std::size_t c = 0; matched && c < below.size(); ++c) matched = below[c].size() == above[c].size();
            if (!matched) {
                // Footprints that do not correspond make no cells here; the volume check reports the loss.
                m_cells->resize(start);
                return CellStatus::Ok;
            }
            for (std::size_t c = 0; c < below.size(); ++c)
                if ((s = AddCell(below[c], above[c])) != CellStatus::Ok) return s;
        }
        return CellStatus::Ok;
    }

    // Footprints of the cells on one section of a right-triangle layer: rows[j] rows in column j.
    bool ClipCells(const Triangle& sec, const std::vector<int>& rows, std::vector<Footprint>& out) const
    {
        out.clear();
        const double x1 = sec[0][0], x2 = sec[1][0], y1 = sec[0][1], y2 = sec[2][1], zs = sec[0][2];
        if (!(x2 > x1) || !(y2 > y1)) return false;
        const double slope = (y2 - y1) / (x2 - x1);
        auto hyp = [&](double xv) {
            return y1 + (xv - x1) * slope;
        };
        auto hypX = [&](double yv) {
            return x1 + (yv - y1) / slope;
        };
        std::vector<double> cx, cy;
        // Columns are equal parts of the section, not the positions found by Levels, so they
        // shrink in proportion with a narrowing section.
        if (!PointFixnum(x1, x2, static_cast<int>(rows.size()), m_tol, cx)) return false;
        const std::size_t nx = cx.size();
        for (std::size_t j = 0; j < nx; ++j) {
            const double xl = j == 0 ? x1 : (cx[j - 1] + cx[j]) / 2;
            const double xr = j + 1 == nx ? x2 : (cx[j] + cx[j + 1]) / 2;
            if (!PointFixnum(y1, hyp(cx[j]), rows[j], m_tol, cy)) return false;
            const std::size_t ny = cy.size();
            for (std::size_t r = 0; r < ny; ++r) {
                const double yb = r == 0 ? y1 : (cy[r - 1] + cy[r]) / 2;
                // The left side of a row starts at the column border or where the slanted edge
                // crosses its lower line, whichever lies further right, so the footprint stays
                // inside the triangle.
                const double xa = std::max(xl, hypX(yb));
                Footprint f;
                // The top row takes everything up to the slanted edge. For x from 0 to 10, y from
                // 0 to 5 and two columns, the first column with one row gives corners (0, 0), (5,
                // 0), (5, 2.5) and (0, 0), which merge to a triangle.
                if (r + 1 == ny) {
                    f = {{xa, yb, zs}, {xr, yb, zs}, {xr, hyp(xr), zs}, {xa, hyp(xa), zs}};
                } else {
                    const double yt = (cy[r] + cy[r + 1]) / 2;
                    // The upper line of a row is held below the highest point of the slanted edge
                    // in this column. If that edge crosses the line left of xa the row is a
                    // rectangle; otherwise its corner is cut off, giving up to five corners.
                    const double yc = std::min(yt, hyp(xr));
                    const double xc = hypX(yc);
                    if (xc < xa)
                        f = {{xa, yb, zs}, {xr, yb, zs}, {xr, yc, zs}, {xa, yc, zs}};
                    else
                        f = {{xa, yb, zs}, {xr, yb, zs}, {xr, yc, zs}, {xc, yc, zs}, {xa, hyp(xa), zs}};
                }
                // Corners that coincide are merged.
                Footprint merged;
                for (const Vec3& v : f)
                    if (merged.empty() || !EQUAL_POINT(v, merged.back(), m_tol)) merged.push_back(v);
                while (merged.size() > 1 && EQUAL_POINT(merged.back(), merged.front(), m_tol)) merged.pop_back();
                out.push_back(std::move(merged));
            }
        }
        return true;
    }

    // Cell sizes along the axes of the local frame: along the longest base edge, across it, and
    // perpendicular to the base. They do not refer to the axes of the caller.
    Vec3 m_d;
    CellLimits m_limits;
    double m_tol, m_volumeTol;
    // Neither list is owned; both pointers refer to vectors of the caller, which must outlive the
    // object.
    std::vector<Vec3>* m_points;
    std::vector<CellSolid>* m_cells;
};

}  // namespace

// Places cell centres at spacing d from both ends of [a, b] towards the middle, in ascending
// order, so any irregular gap falls near the centre. From 0 to 10 with d = 3, the lower end gives
// 1.5 and 4.5, and the upper end 8.5.
CellStatus CellLevels(double a, double b, double d, double tol, int maxLevels, std::vector<double>& out)
{
    out.clear();
    if (!(a < b) || !(d > 0) || EqualNew(d, 0.0, tol)) return CellStatus::Failed;
    const double m = (a + b) / 2;
    // The counts stay in floating point until they are checked against maxLevels, since converting
    // a huge quotient to an integer would be undefined.
    const double ka = std::floor((m - a) / d) + 1;
    const double kb = std::floor((b - m) / d) + 1;
    // All but the last candidate from the lower end are retained, and all but two from the upper end.
    if (!(ka - 1 <= maxLevels) || !(kb - 2 <= maxLevels)) return CellStatus::Overflow;
    const long long na = static_cast<long long>(ka), nb = static_cast<long long>(kb);
    auto keep = [&](double v) {
        if (static_cast<long long>(out.size()) >= maxLevels) return false;
        out.push_back(v);
        return true;
    };
    for (long long i = 1; i <= na; ++i) {
        const double v = a + (2 * i - 1) * d / 2;
        if (v <= m && !keep(v)) return CellStatus::Overflow;
    }
    // An upper level must lie more than d / 2 above the last lower one, or two centres would
    // nearly coincide. In the example 5.5 is dropped because it does not exceed 4.5 + 1.5.
    const double ref = out.empty() ? -std::numeric_limits<double>::infinity() : out.back();
    for (long long i = nb; i >= 1; --i) {
        const double v = b - (2 * i - 1) * d / 2;
        if (v > m && v > ref + d / 2 && !keep(v)) return CellStatus::Overflow;
    }
    for (double& v : out)
        if (std::fabs(v) <= tol) v = 0;
    // An interval shorter than d can leave no candidate in its half; it then gets one level in the
    // middle. From 0 to 1 with d = 4 the result is 0.5, so success implies at least one level.
    if (out.empty() && !keep((a + b) / 2)) return CellStatus::Overflow;
    return CellStatus::Ok;
}

// Points are appended to out, and maxCells limits its total size. The volume tolerance is passed
// as 0 because the volume check runs only for solids.
CellStatus PrismPoints(const Triangle& t, const Triangle& b, const Vec3& d, const CellLimits& limits, double tol,
                       std::vector<Vec3>& out)
{
    Decomposer dec(d, limits, tol, 0, &out, nullptr);
    return dec.Run(t, b);
}

// mismatch is overwritten whatever the status, so it has meaning only together with an Ok result.
CellStatus PrismCells(const Triangle& t, const Triangle& b, const Vec3& d, const CellLimits& limits, double tol,
                      double volumeTol, std::vector<CellSolid>& out, bool& mismatch)
{
    Decomposer dec(d, limits, tol, volumeTol, nullptr, &out);
    const CellStatus s = dec.Run(t, b);
    mismatch = dec.mismatch;
    return s;
}

double CellVolume(const CellSolid& cell, double tol)
{
    double v = 0;
    // The footprint is split as a fan from corner 0: four corners give the triangles 0, 1, 2 and
    // 0, 2, 3. Fewer than three corners give volume 0.
    for (int k = 1; k + 1 < cell.count; ++k)
        v += PrismVolume({cell.lower[0], cell.lower[k], cell.lower[k + 1]},
                         {cell.upper[0], cell.upper[k], cell.upper[k + 1]}, tol);
    return v;
}

// Averages the centres of the same fan of prisms that CellVolume uses, weighted by volume: parts
// of volume 1 and 3 centred at x = 0 and x = 4 give x = 3.
Vec3 CellMassCentre(const CellSolid& cell, double tol)
{
    Vec3 sum = {0, 0, 0};
    double volume = 0;
    for (int k = 1; k + 1 < cell.count; ++k) {
        const Triangle lower = {cell.lower[0], cell.lower[k], cell.lower[k + 1]};
        const Triangle upper = {cell.upper[0], cell.upper[k], cell.upper[k + 1]};
        const double v = PrismVolume(lower, upper, tol);
        const Vec3 c = PrismMassCentre(lower, upper, tol);
        for (int a = 0; a < 3; ++a) sum[a] += v * c[a];
        volume += v;
    }
    // The division is made only for a volume clearly different from zero; otherwise the undivided
    // weighted sum is returned.
    if (std::fabs(volume) > Widen(1e-10f))
        for (double& x : sum) x /= volume;
    return sum;
}

}  // namespace kvgrav

using namespace kvgrav;

namespace {

const char kCapacityText[] = "Cell capacity exceeded";

// Shared front of both entry points. Running out of memory is caught here and becomes Failed, so
// that exception does not leave through the C interface; overflow is reported and passed on.
CellStatus CellsOf(double* T, double* B, double* D, int nmax, int nlev, double tol, double volumeTol,
                   std::vector<CellSolid>& cells, bool& mismatch)
{
    CellStatus s = CellStatus::Failed;
    try {
        s = PrismCells(LoadColumns(T), LoadColumns(B), Load(D), {nmax, nlev}, tol, volumeTol, cells, mismatch);
    } catch (const std::bad_alloc&) {
        Say(kAllocationError);
        return CellStatus::Failed;
    }
    if (s == CellStatus::Overflow) Say(kCapacityText);
    return s;
}

}  // namespace

extern "C" {

// vol needs room for nmax values, as the cell limit keeps n within it. On err = 1 n stays 0 and
// vol is untouched. A volume mismatch is reported separately, with err still 0 and the volumes
// delivered.
void TRIPRISM_GRID_VOL(double* T, double* B, double* D, int& n, double* vol, int& nmax, int& nlev, int& err,
                       int& mismatch, double& volumeTol, double& tol)
{
    err = 0;
    mismatch = 0;
    n = 0;
    std::vector<CellSolid> cells;
    bool lost = false;
    if (CellsOf(T, B, D, nmax, nlev, tol, volumeTol, cells, lost) != CellStatus::Ok) {
        err = 1;
        return;
    }
    mismatch = lost ? 1 : 0;
    n = static_cast<int>(cells.size());
    for (int i = 0; i < n; ++i) vol[i] = CellVolume(cells[i], tol);
}

// Writes three consecutive coordinates per cell, so cm needs room for 3 * nmax values. The cells
// come in the same order as in TRIPRISM_GRID_VOL for equal input, so masses and centres can be
// joined by index.
void TRIPRISM_GRID_POINT_CM(double* T, double* B, double* D, double* cm, int& n, int& nmax, int& nlev, int& err,
                            double& tol)
{
    err = 0;
    n = 0;
    std::vector<CellSolid> cells;
    bool lost = false;
    // The volume tolerance of 0 affects only the mismatch flag, which is not passed on to the
    // caller here.
    if (CellsOf(T, B, D, nmax, nlev, tol, 0, cells, lost) != CellStatus::Ok) {
        err = 1;
        return;
    }
    n = static_cast<int>(cells.size());
    for (int i = 0; i < n; ++i) {
        const Vec3 c = CellMassCentre(cells[i], tol);
        for (int a = 0; a < 3; ++a) cm[3 * i + a] = c[a];
    }
}

}  // extern "C"
