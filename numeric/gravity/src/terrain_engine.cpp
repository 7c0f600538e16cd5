// The terrain correction engine: the ground of every grid cell in the ring around a station as vertical
// triangular prisms between the station's level and the terrain, each attraction in closed form
// (polyhedron.cpp), summed over the ring; the innermost zone as a fan of such prisms with a corner at the
// station. The triangular-element method of Zhou, X., Zhong, B. and Li, X., 1990, "Gravimetric terrain
// corrections by triangular-element method", Geophysics 55, 232-238.
#include "terrain_engine.h"

#include <algorithm>

#include "kv/gravity/grav_reduce.h"
#include "kv/numeric/status_channel.h"
#include "polyhedron.h"

namespace kvgrav {
namespace {

// Limits the work per station. With equal reach on both axes, 386 cells each way give 773 * 773 =
// 597529 nodes and pass, while 387 give 600625 and are refused.
constexpr std::int64_t kMaxWindowNodes = 600000;

// Corners of a cell listed by a classification code (the corners outside the circle).
void CodeCorners(int code, bool outside[4])
{
    for (int k = 0; k < 4; ++k) outside[k] = false;
    // Each decimal digit names a corner from 1 to 4: 412 marks corners 2, 1 and 4 in turn. Code 0
    // marks none.
    for (int c = code; c > 0; c /= 10) outside[c % 10 - 1] = true;
}

// The point of the edge from corner a to corner b (ring index) at horizontal distance radius from the station.
void EdgeCrossing(double radius, const CornerRing& cell, int a, int b, CornerRing& out)
{
    // Corner b must follow a in the ring, and the ring must run (x0, y0), (x1, y0), (x1, y1), (x0,
    // y1) as TerrainCorrectionAtStation builds it. Only then does the index of a tell which
    // coordinate is constant along the edge.
    const bool constantY = (a == 0 || a == 2);  // edges 1-2 and 3-4
    const double fixed = constantY ? cell.y[a] : cell.x[a];
    const double from = constantY ? cell.x[a] : cell.y[a];
    const double to = constantY ? cell.x[b] : cell.y[b];
    // The lower bound of 0 keeps the root real when the edge's line does not reach the circle.
    const double q = std::sqrt(std::max(0.0, radius * radius - fixed * fixed));
    const double lo = std::min(from, to), hi = std::max(from, to);
    auto outsideBy = [&](double v) {
        return v < lo ? lo - v : (v > hi ? v - hi : 0.0);
    };
    // The line meets the circle at q and -q; the root in or nearest to the edge's span is taken.
    // With radius 5 and fixed 3, q is 4: an edge from 2 to 6 takes 4, and t = (4 - 2) / (6 - 2) =
    // 0.5 interpolates height and density. An edge from -6 to -2 takes -4.
    const double root = outsideBy(q) <= outsideBy(-q) ? q : -q;
    const double t = (to != from) ? (root - from) / (to - from) : 0.0;
    const int k = out.n++;
    out.x[k] = constantY ? root : fixed;
    out.y[k] = constantY ? fixed : root;
    out.h[k] = cell.h[a] + t * (cell.h[b] - cell.h[a]);
    out.d[k] = cell.d[a] + t * (cell.d[b] - cell.d[a]);
}

void CopyCorner(const CornerRing& from, int k, CornerRing& to)
{
    const int i = to.n++;
    to.x[i] = from.x[k];
    to.y[i] = from.y[k];
    to.h[i] = from.h[k];
    to.d[i] = from.d[k];
}

// Replaces the dropped corners in ring order by the crossing points of the edges that join them to kept ones.
// Crossing points go to the boundary list too when one is given.
void ClipRing(double radius, const CornerRing& cell, const bool kept[4], CornerRing& polygon, BoundaryPoints* boundary)
{
    // One dropped corner gives two crossings and so 5 vertices, two adjacent ones give 4, and
    // three give 3, because the middle one has no kept neighbour.
    polygon.n = 0;
    auto crossing = [&](int a, int b) {
        EdgeCrossing(radius, cell, a, b, polygon);
        const int i = polygon.n - 1;
        if (boundary) boundary->Add(polygon.x[i], polygon.y[i], polygon.h[i], polygon.d[i]);
    };
    for (int k = 0; k < 4; ++k) {
        if (kept[k]) {
            CopyCorner(cell, k, polygon);
            continue;
        }
        const int prev = (k + 3) % 4, next = (k + 1) % 4;
        // The crossing with the previous corner comes first, then the one with the next. This
        // keeps the polygon in ring order, which the fan in PolygonColumnAttraction relies on.
        if (kept[prev]) crossing(prev, k);
        if (kept[next]) crossing(k, next);
    }
}

// Checks all four edges, since an edge of almost no length leaves a cell without usable area.
bool DegenerateCell(const CornerRing& c)
{
    return std::fabs(c.x[0] - c.x[1]) < 1e-10 || std::fabs(c.x[2] - c.x[3]) < 1e-10 ||
           std::fabs(c.y[0] - c.y[3]) < 1e-10 || std::fabs(c.y[2] - c.y[1]) < 1e-10;
}

int FinishPolygon(CornerRing& polygon)
{
    // A corner lying on the circle can coincide with a crossing point. Fewer than three distinct
    // vertices enclose no area, so the caller then skips the cell.
    polygon.n = RemoveDuplicatePoints(polygon.n, polygon.x, polygon.y, polygon.h, polygon.d);
    return polygon.n > 2 ? 1 : -1;
}

// Heights whose magnitude is below 1e-8 become +-0.0001 by sign; an exact 0 stays 0.
double Lift(double h)
{
    if (h != 0 && std::fabs(h) < 1e-8) return h > 0 ? 0.0001 : -0.0001;
    return h;
}

}  // namespace

// The result lists the outside corners as digits: distances 4, 6, 7, 4 with radius 5 give 23. It
// is 1234 when all are outside, 0 when none is, and -100 when no pattern fits, as with two
// opposite corners outside or a NaN distance.
int ClassifyCellCorners(double radius, const double x[4], const double y[4])
{
    double d[4];
    for (int k = 0; k < 4; ++k) d[k] = std::sqrt(x[k] * x[k] + y[k] * y[k]);
    auto out = [&](int k) {
        return d[k] >= radius;
    };
    auto in = [&](int k) {
        return d[k] < radius;
    };
    if (out(0) && out(1) && out(2) && out(3)) return 1234;
    static constexpr int kThree[4][4] = {{0, 1, 2, 3}, {1, 2, 3, 0}, {2, 3, 0, 1}, {3, 0, 1, 2}};
    static constexpr int kThreeCode[4] = {123, 234, 341, 412};
    for (int r = 0; r < 4; ++r) {
        const auto& q = kThree[r];
        if (out(q[0]) && out(q[1]) && out(q[2]) && in(q[3])) return kThreeCode[r];
    }
    static constexpr int kTwoCode[4] = {12, 23, 34, 41};
    for (int r = 0; r < 4; ++r) {
        const int a = r, b = (r + 1) % 4, c = (r + 2) % 4, e = (r + 3) % 4;
        if (out(a) && out(b) && in(c) && in(e)) return kTwoCode[r];
    }
    // Here a corner exactly on the circle counts as inside, unlike in the tests above. A cell that
    // only touches the circle with one corner, the rest inside, thus ends as 0 and not as a single
    // outside corner.
    for (int r = 0; r < 4; ++r) {
        bool others = true;
        for (int k = 0; k < 4; ++k)
            if (k != r && !(d[k] <= radius)) others = false;
        if (d[r] > radius && others) return r + 1;
    }
    if (d[0] <= radius && d[1] <= radius && d[2] <= radius && d[3] <= radius) return 0;
    return -100;
}

int ClipCellToOuterRadius(double r1, double r2, const CornerRing& cell, CornerRing& polygon, BoundaryPoints& boundary)
{
    if (DegenerateCell(cell)) return -1;
    const int code = ClassifyCellCorners(r2, cell.x, cell.y);
    if (code == 1234 || code == -100) return -1;
    // With no corner beyond r2 the cell may still reach into the inner circle, so the other clip
    // decides. A cell cut at r2 below is not tested against r1.
    if (code == 0) return ClipCellToInnerRadius(r1, cell, polygon, boundary);
    bool outside[4], kept[4];
    CodeCorners(code, outside);
    // For the outer circle the corners inside are kept, the reverse of the inner clip.
    for (int k = 0; k < 4; ++k) kept[k] = !outside[k];
    ClipRing(r2, cell, kept, polygon, nullptr);
    return FinishPolygon(polygon);
}

// Keeps the part of the cell outside r1; a cell with no corner beyond r1 gives -1. Points cut on
// the circle are collected in boundary for the check at the end of TerrainCorrectionAtStation.
int ClipCellToInnerRadius(double r1, const CornerRing& cell, CornerRing& polygon, BoundaryPoints& boundary)
{
    if (DegenerateCell(cell)) return -1;
    const int code = ClassifyCellCorners(r1, cell.x, cell.y);
    if (code == 0 || code == -100) return -1;
    polygon.n = 0;
    if (code == 1234) {
        for (int k = 0; k < 4; ++k) CopyCorner(cell, k, polygon);
    } else {
        bool kept[4];
        // The code lists the corners outside the circle, and outside the inner circle is the side
        // to keep, so the marks are used directly.
        CodeCorners(code, kept);
        ClipRing(r1, cell, kept, polygon, &boundary);
    }
    return FinishPolygon(polygon);
}

double TriangularPrismAttraction(int method, const double x[3], const double y[3], const double h[3],
                                 const double density[3])
{
    // A corner exactly at the station's level with the other two on opposite sides of it (a fan triangle of the
    // innermost zone whose ground crosses the station's level): the triangle is cut where the ground crosses the
    // level, and each part counts with its own magnitude, so ground below the station adds as ground above does.
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        if (h[a] != 0 || !(h[b] * h[c] < 0)) continue;
        // Linear interpolation to height 0: heights 2 and -3 give t = 2 / 5 = 0.4, and 2 + 0.4 *
        // (-5) = 0. Position and density are taken at the same t.
        const double t = h[b] / (h[b] - h[c]);
        const double px = x[b] + t * (x[c] - x[b]), py = y[b] + t * (y[c] - y[b]);
        const double pd = density[b] + t * (density[c] - density[b]);
        const double x1[3] = {x[a], x[b], px}, y1[3] = {y[a], y[b], py}, h1[3] = {0, h[b], 0};
        const double d1[3] = {density[a], density[b], pd};
        const double x2[3] = {x[a], px, x[c]}, y2[3] = {y[a], py, y[c]}, h2[3] = {0, 0, h[c]};
        const double d2[3] = {density[a], pd, density[c]};
        // The recursion goes one level deep: each part has two heights of 0, so the product test
        // above cannot hold again.
        return TriangularPrismAttraction(method, x1, y1, h1, d1) + TriangularPrismAttraction(method, x2, y2, h2, d2);
    }
    double top[3] = {Lift(h[0]), Lift(h[1]), Lift(h[2])};
    // Heights of both signs (a corner exactly at the station's level does not hide the others' signs): the
    // prism takes the mean height.
    const bool up = top[0] > 0 || top[1] > 0 || top[2] > 0;
    const bool down = top[0] < 0 || top[1] < 0 || top[2] < 0;
    if (up && down) {
        // Heights of opposite sign can nearly cancel, so the mean goes through Lift again. Heights
        // 3, -1 and 1 become 1 at all three corners.
        const double mean = Lift((top[0] + top[1] + top[2]) / 3.0);
        top[0] = top[1] = top[2] = mean;
    }
    // Upper and lower corners carry the same three densities, so this is their plain mean: 2000,
    // 2300 and 2600 give 2300.
    const double rho = (density[0] + density[1] + density[2] + density[0] + density[1] + density[2]) / 6.0;
    if (method != 2) {
        // The solid of the three-tetrahedron split, evaluated through its two end faces; a flat piece adds 0.
        return std::fabs(VerticalPrismZ(x, y, top, rho));
    }
    // The station is the origin and the lower face lies at its level, z = 0. The lower three
    // corners come first and the upper three follow in the same order.
    const Vec3 corners[6] = {Vec3{x[0], y[0], 0},      Vec3{x[1], y[1], 0},      Vec3{x[2], y[2], 0},
                             Vec3{x[0], y[0], top[0]}, Vec3{x[1], y[1], top[1]}, Vec3{x[2], y[2], top[2]}};
    bool ok = false;
    const double g = TriPrismZ(Vec3{0, 0, 0}, rho, corners, true, true, ok);
    // The magnitude is taken because ground above the station and missing ground below it both
    // lower the measured gravity. A prism that could not be evaluated adds 0.
    return ok ? std::fabs(g) : 0.0;
}

float PolygonColumnAttraction(int method, const CornerRing& p)
{
    // Fans out a polygon of 3 to 5 vertices, of which n - 2 triangles are used: 3 vertices take
    // the first row, 4 the first two and 5 all three. The split fits because a cell cut by one
    // circle stays within 5 vertices.
    static constexpr int kFan[3][3] = {{0, 1, 2}, {2, 3, 0}, {3, 4, 0}};
    const int triangles = p.n - 2;
    double sum = 0;
    for (int t = 0; t < triangles && t < 3; ++t) {
        double x[3], y[3], h[3], d[3];
        for (int k = 0; k < 3; ++k) {
            const int v = kFan[t][k];
            x[k] = p.x[v];
            y[k] = p.y[v];
            h[k] = p.h[v];
            d[k] = p.d[v];
        }
        sum += TriangularPrismAttraction(method, x, y, h, d);
    }
    return static_cast<float>(sum);
}

// Compacts the four arrays in place and returns the new count; entries past it are stale, so
// callers must go on with that count. Points with a missing coordinate are dropped too.
int RemoveDuplicatePoints(int n, double* x, double* y, double* h, double* d)
{
    // A clipped cell has at most 5 vertices: its marks stay on the stack; the boundary list may be long.
    char few[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<char> many;
    char* dropped = few;
    if (n > 8) {
        many.assign(static_cast<std::size_t>(n), 0);
        dropped = many.data();
    }
    for (int i = 0; i < n; ++i) {
        if (std::fabs(x[i]) >= kMissing || std::fabs(y[i]) >= kMissing) {
            dropped[i] = 1;
            continue;
        }
        for (int j = i + 1; j < n; ++j) {
            if (dropped[j]) continue;
            const double dx = x[j] - x[i], dy = y[j] - y[i];
            if (std::sqrt(dx * dx + dy * dy) <= 1e-10) {
                // The earlier point of a coinciding pair goes, so the last one survives with its
                // own height and density.
                dropped[i] = 1;
                break;
            }
        }
    }
    // The write index never passes the read index, so no entry is overwritten before it has been
    // read.
    int m = 0;
    for (int i = 0; i < n; ++i) {
        if (dropped[i]) continue;
        x[m] = x[i];
        y[m] = y[i];
        h[m] = h[i];
        d[m] = d[i];
        ++m;
    }
    return m;
}

int CheckPointsOnCircle(const double* x, const double* y, int n, double r1)
{
    for (int i = 0; i < n; ++i) {
        if (std::fabs(x[i]) >= kMissing || std::fabs(y[i]) >= kMissing) return -1;
        // The tolerance is absolute, 0.1 in the units of the coordinates, whatever the radius.
        if (std::fabs(std::sqrt(x[i] * x[i] + y[i] * y[i]) - r1) > 0.1) return -1;
    }
    return 1;
}

float CellTerrainCorrection(int method, double r1, double r2, const CornerRing& cell, BoundaryPoints& boundary)
{
    CornerRing polygon;
    // A negative result means that nothing of the cell lies in the ring, which counts as 0 and not
    // as an error.
    if (ClipCellToOuterRadius(r1, r2, cell, polygon, boundary) < 0) return 0.0f;
    return PolygonColumnAttraction(method, polygon);
}

int TerrainCorrectionAtStation(int method, float r1f, float r2f, const StationGrid& g, double sx, double sy, double sz,
                               double& correction)
{
    Say("Starting Terrain Correction.");
    BoundaryPoints boundary;
    const double r1 = r1f, r2 = r2f;

    // The limits are written as negated comparisons so that a NaN extent is refused. The early
    // returns from here to the loop leave correction unwritten.
    if (!(g.xMin >= -1e7) || !(g.xMax <= 1e7) || !(g.yMin >= -1e7) || !(g.yMax <= 1e7)) return -1;
    if (g.nx <= 1 || g.ny <= 1) return -1;
    const double dx = (g.xMax - g.xMin) / (g.nx - 1);
    const double dy = (g.yMax - g.yMin) / (g.ny - 1);
    if (!(std::fabs(dx) >= 1e-10) || !(std::fabs(dy) >= 1e-10)) return -1;

    const std::int64_t ix = TruncIndex((sx - g.xMin) / dx);
    const std::int64_t iy = TruncIndex((sy - g.yMin) / dy);
    // The extra 1 carries the window past the circle after the fraction is dropped. With dx = 100,
    // r2 = 250 and the station 1030 from xMin, ix is 10 and kx is 3, so the cells span 700 to 1300
    // while the circle needs 780 to 1280.
    const std::int64_t kx = TruncIndex(r2 / dx) + 1;
    const std::int64_t ky = TruncIndex(r2 / dy) + 1;

    if (sx - r2 < g.xMin || sx + r2 > g.xMax || sy - r2 < g.yMin || sy + r2 > g.yMax) return -2;
    // The loops read node i + 1 up to ix + kx, so this test keeps the array indices within the
    // grid.
    if (ix - kx < 0 || ix + kx > g.nx - 1) return -3;
    if (iy - ky < 0 || iy + ky > g.ny - 1) return -3;
    if ((2 * kx + 1) * (2 * ky + 1) > kMaxWindowNodes) return -4;

    // Node positions are recomputed from the cell size; a rounding error of the last node does not count as
    // leaving the extent.
    const double slackX = 1e-9 * std::fabs(dx), slackY = 1e-9 * std::fabs(dy);
    double sum = 0;
    const std::int64_t nx = g.nx;
    for (std::int64_t i = ix - kx; i <= ix + kx - 1; ++i) {
        for (std::int64_t j = iy - ky; j <= iy + ky - 1; ++j) {
            const double x0 = g.xMin + i * dx, x1 = g.xMin + (i + 1) * dx;
            const double y0 = g.yMin + j * dy, y1 = g.yMin + (j + 1) * dy;
            if (x0 < g.xMin - slackX || x1 > g.xMax + slackX || y0 < g.yMin - slackY || y1 > g.yMax + slackY) {
                correction = sum;
                return -4;
            }
            // Nodes are stored with x running fastest. The corner order must match cx and cy below
            // and the edge rule in EdgeCrossing.
            const std::int64_t node[4] = {i + nx * j, i + 1 + nx * j, i + 1 + nx * (j + 1), i + nx * (j + 1)};
            CornerRing cell;
            cell.n = 4;
            const double cx[4] = {x0, x1, x1, x0}, cy[4] = {y0, y0, y1, y1};
            for (int k = 0; k < 4; ++k) {
                cell.x[k] = cx[k] - sx;
                cell.y[k] = cy[k] - sy;
                // A missing mark survives these steps: taking an ordinary station height from 1e30
                // leaves it unchanged, and the factor 1000 only makes it larger, so the tests
                // below still find it.
                cell.h[k] = g.elevations[node[k]] - sz;
                cell.d[k] = g.densities[node[k]] * 1000.0;
            }
            auto anyMissing = [](const double* v) {
                return std::fabs(v[0]) >= kMissing || std::fabs(v[1]) >= kMissing || std::fabs(v[2]) >= kMissing ||
                       std::fabs(v[3]) >= kMissing;
            };
            // One missing corner drops the whole cell from the sum, with a message per cell, and
            // the run goes on.
            if (anyMissing(cell.x)) {
                Say("Grid contains ZQ_NODATA in easting.");
                continue;
            }
            if (anyMissing(cell.y)) {
                Say("Grid contains ZQ_NODATA in northing.");
                continue;
            }
            if (anyMissing(cell.h)) {
                Say("Grid contains ZQ_NODATA in elevation.");
                continue;
            }
            if (anyMissing(cell.d)) {
                Say("Grid contains ZQ_NODATA in density.");
                continue;
            }
            sum += CellTerrainCorrection(method, r1, r2, cell, boundary);
        }
    }
    correction = sum;

    int status = 1;
    // The points cut at the inner circle serve as a check on the clipping. If one lies off the
    // circle the status becomes -1, but correction already holds the full sum.
    if (!boundary.x.empty()) {
        const int m = RemoveDuplicatePoints(static_cast<int>(boundary.x.size()), boundary.x.data(), boundary.y.data(),
                                            boundary.h.data(), boundary.d.data());
        if (CheckPointsOnCircle(boundary.x.data(), boundary.y.data(), m, r1) < 0) status = -1;
    }
    return status;
}

// Orders the points clockwise around their centroid, starting at point 0, and returns how many
// were reached, which may be fewer than n. Points (1,1), (-1,-1), (1,-1), (-1,1) come out in the
// order 0, 2, 1, 3.
int OrderPointsAroundCentroid(int n, double* x, double* y, double* h, double* d)
{
    if (n <= 0) return 0;
    double cx = 0, cy = 0;
    for (int i = 0; i < n; ++i) {
        cx += x[i];
        cy += y[i];
    }
    cx /= n;
    cy /= n;
    std::vector<int> order{0};
    std::vector<char> taken(static_cast<std::size_t>(n), 0);
    taken[0] = 1;
    int current = 0;
    for (int step = 0; step < n - 1; ++step) {
        const double ax = x[current] - cx, ay = y[current] - cy;
        const double la = std::sqrt(ax * ax + ay * ay);
        int best = -1;
        double bestCos = -2;
        for (int k = 0; k < n; ++k) {
            if (taken[k] || k == current) continue;
            const double bx = x[k] - cx, by = y[k] - cy;
            const double lb = std::sqrt(bx * bx + by * by);
            const double cross = ax * by - ay * bx;
            // A negative cross product limits the choice to points less than half a turn
            // clockwise. Points at the centroid have no direction and are passed over.
            if (!(cross < 0 && std::fabs(cross) > 1e-10 && la > 1e-10 && lb > 1e-10)) continue;
            const double cosine = (ax * bx + ay * by) / (la * lb);
            // Among those, the largest cosine means the smallest turn; the start value -2 lies
            // below any cosine.
            if (cosine > bestCos) {
                bestCos = cosine;
                best = k;
            }
        }
        if (best >= 0) {
            order.push_back(best);
            taken[best] = 1;
            current = best;
        } else {
            // With no candidate the search resumes from the next index, and this step adds no
            // point. The fixed number of steps guarantees an end.
            current = (current + 1) % n;
        }
    }
    const int m = static_cast<int>(order.size());
    if (m >= 2) {
        std::vector<double> ox(m), oy(m), oh(m), od(m);
        for (int i = 0; i < m; ++i) {
            ox[i] = x[order[i]];
            oy[i] = y[order[i]];
            oh[i] = h[order[i]];
            od[i] = d[order[i]];
        }
        std::copy(ox.begin(), ox.end(), x);
        std::copy(oy.begin(), oy.end(), y);
        std::copy(oh.begin(), oh.end(), h);
        std::copy(od.begin(), od.end(), d);
    }
    return m;
}

// Coordinates and heights are relative to the station, which is the first corner of each triangle.
// Consecutive points form the other two, so they must already be in ring order; the last joins the
// first.
int StationFanAttraction(int n, const double* x, const double* y, const double* h, const double* d, double& correction)
{
    for (int k = 0; k < n; ++k) {
        if (std::fabs(x[k]) >= kMissing || std::fabs(y[k]) >= kMissing) continue;
        // A point within 0.01 of the station would collapse the fan's triangles there, so the sum
        // is refused.
        if (std::sqrt(x[k] * x[k] + y[k] * y[k]) <= 0.01) return -1;
    }
    double mean = 0;
    int counted = 0;
    for (int k = 0; k < n; ++k)
        if (std::fabs(d[k]) < kMissing) {
            mean += d[k];
            ++counted;
        }
    // The station has no density of its own and takes the mean of the known ones.
    mean = counted ? mean / counted : 0.0;
    double sum = 0;
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        const double px[3] = {0, x[k], x[k1]}, py[3] = {0, y[k], y[k1]}, ph[3] = {0, h[k], h[k1]};
        const double pd[3] = {mean, d[k], d[k1]};
        sum += TriangularPrismAttraction(2, px, py, ph, pd);
    }
    correction = sum;
    return 1;
}

int InnerMostTerrainCorrection(int n, double* x, double* y, double* h, double* d, double& correction)
{
    // Ordering comes before the fan because its triangles join neighbours. Both steps rearrange
    // the caller's arrays, and the count shrinks with them.
    int m = OrderPointsAroundCentroid(n, x, y, h, d);
    m = RemoveDuplicatePoints(m, x, y, h, d);
    // Fewer than three points enclose no ground, which counts as a correction of 0 with success.
    if (m < 3) {
        correction = 0;
        return 1;
    }
    if (StationFanAttraction(m, x, y, h, d, correction) < 0) {
        correction = 0;
        return -1;
    }
    return 1;
}

}  // namespace kvgrav

using namespace kvgrav;

extern "C" {

int Export_TOPOCORRECTION(int method, float innerRadius, float outerRadius, double xMin, double xMax, double yMin,
                          double yMax, int nx, int ny, double* elevations, double* densities, double stationX,
                          double stationY, double stationZ, double& correction, HWND window)
{
    kvstatus::Init(window, "");
    const StationGrid grid{xMin, xMax, yMin, yMax, nx, ny, elevations, densities};
    return TerrainCorrectionAtStation(method, innerRadius, outerRadius, grid, stationX, stationY, stationZ, correction);
}

int Export_CalculateInnerMostTerrainCorrection(int n, double* x, double* y, double* z, double* density,
                                               double& correction)
{
    if (n <= 0 || !x || !y || !z || !density) {
        correction = 0;
        return 1;
    }
    // The scaling is done in the caller's array and undone below over all n entries, including
    // those that the ordering left out. The points themselves stay in their new order.
    for (int i = 0; i < n; ++i) density[i] *= 1000.0;
    double value = 0;
    // A refused fan reaches the caller as a correction of 0 with status 1.
    if (InnerMostTerrainCorrection(n, x, y, z, density, value) < 0) value = 0;
    for (int i = 0; i < n; ++i) density[i] *= 0.001;
    correction = value;
    return 1;
}

}  // extern "C"
