// Natural-neighbour interpolation on a TILE4 store: sub-tile areas (Sibson's coordinates) with their gradients,
// the linear and the smooth interpolants, and gradient estimates at the data points.
#include <cmath>

#include "tile4.h"

namespace tile4 {

namespace {
struct Vec {
    float x, y;
};

// The point c with c.(p - o) = (|p|^2 - |o|^2)/2 and c.(q - o) = (|q|^2 - |o|^2)/2.
Vec Circumcentre(Vec o, Vec p, Vec q)
{
    // Solves the two equations by Cramer's rule on the differences from o. For o = (0, 0), p = (2,
    // 0) and q = (0, 2), r1 = r2 = 2 and det = 4, giving (1, 1). The three points must not lie on
    // one line, where det is 0.
    const float px = p.x - o.x, py = p.y - o.y;
    const float qx = q.x - o.x, qy = q.y - o.y;
    const float oo = o.x * o.x + o.y * o.y;
    const float pp = p.x * p.x + p.y * p.y;
    const float qq = q.x * q.x + q.y * q.y;
    const float r1 = (pp - oo) * 0.5f;
    const float r2 = (qq - oo) * 0.5f;
    const float det = px * qy - py * qx;
    const float nx = r1 * qy - r2 * py;
    const float ny = px * r2 - qx * r1;
    return {nx / det, ny / det};
}
}  // namespace

// Splits the tile of (X, Y) into the parts its neighbours would own without it, one area per entry
// of list, whose first cell is the count. Coordinates are offsets from (X, Y), so the point itself
// is the origin. Gradients are all cleared before the main loop because a side's turn also changes
// the gradient of other neighbours.
int Tile4Subtiles(const Store& s, const int* list, float X, float Y, NeighbourWork& w, bool withGradients)
{
    const int m = list[0];
    if (w.NW < m) return kTooManyNeighbours;
    w.NNB = m;
    int ierr = kOk;
    for (int k = 1; k <= m; ++k) {
        float dx = 0.0f, dy = 0.0f;
        Tile4Offset(s, X, Y, list[k], dx, dy, ierr);
        if (ierr != kOk) return ierr;
        w.DXY[2 * (k - 1)] = dx;
        w.DXY[2 * (k - 1) + 1] = dy;
        if (withGradients) w.DSAREA[2 * (k - 1)] = w.DSAREA[2 * (k - 1) + 1] = 0.0f;
    }
    w.TAREA = 0.0f;
    w.KSIDE = 0;
    auto d = [&](int k) {
        return Vec{w.DXY[2 * (k - 1)], w.DXY[2 * (k - 1) + 1]};
    };
    auto next = [m](int k) {
        return k == m ? 1 : k + 1;
    };
    auto addGrad = [&](int k, float fx, float fy) {
        w.DSAREA[2 * (k - 1)] += fx;
        w.DSAREA[2 * (k - 1) + 1] += fy;
    };
    const Vec origin{0.0f, 0.0f};
    for (int k = 1; k <= m; ++k) {
        const bool side = list[k] <= 0;
        if (side) w.KSIDE = 5;
        const Vec a = d(k), b = d(k == 1 ? m : k - 1), c = d(next(k));
        const Vec V1 = Circumcentre(origin, b, a);
        const Vec V2 = Circumcentre(origin, a, c);
        const float aa = a.x * a.x + a.y * a.y;
        if (withGradients && !side) {
            const float ex = V2.x - V1.x, ey = V2.y - V1.y;
            // The bisector facing a fixed neighbour sweeps area as the point moves; the gradient
            // is the edge's midpoint times its length over |a|. For a = (2, 0) and the corners (1,
            // -1) and (1, 1), h is 0.5 and the gradient (1, 0): a step towards the neighbour
            // shifts the edge, 2 long, by half that step.
            const float h = 0.5f * std::sqrt((ex * ex + ey * ey) / aa);
            addGrad(k, (V1.x + V2.x) * h, (V1.y + V2.y) * h);
        }
        Vec p = c;
        int jp = next(k);
        Vec u = V2;
        float area = 0.0f;
        for (;;) {
            // Looks for the next corner of the sub-tile beyond the edge between a and p. Here t is
            // the cotangent of the angle at q over the segment from a to p, so the smallest t is
            // the widest angle, whose circle through a, p and q holds no other candidate. Entries
            // with sv not positive lie on the wrong side.
            int cand = 0;
            float best = 0.0f;
            for (int j = next(jp); j != k; j = next(j)) {
                const Vec q = d(j);
                const float s1 = (q.x - p.x) * (a.y - p.y);
                const float s2 = (q.y - p.y) * (a.x - p.x);
                const float sv = s1 - s2;
                if (!(sv > 0.0f)) continue;
                const float dot = (q.x - a.x) * (q.x - p.x) + (q.y - a.y) * (q.y - p.y);
                const float t = dot / sv;
                if (cand == 0 || t < best) {
                    cand = j;
                    best = t;
                } else if (t == best) {
                    // Equal values mean that the candidates share a circle with a and p; taking
                    // the later one skips an edge of length zero. For neighbours (2, 0), (0, 2),
                    // (-2, 0), (0, -2) and k = 1, both candidates have t = 1, the fourth is taken,
                    // and the corner is (0, 0).
                    cand = j;
                }
            }
            const Vec wv = cand == 0 ? V1 : Circumcentre(a, p, d(cand));
            const float f1 = (wv.y - V1.y) * (u.x - V1.x);
            const float f2 = (wv.x - V1.x) * (u.y - V1.y);
            // Adds the signed triangle V1, u, wv. In the example above the corners (1, -1), (1,
            // 1), (0, 0) give area 1, a quarter of the whole tile; the closing step with wv = V1
            // adds 0.
            area += 0.5f * (f1 - f2);
            if (withGradients && side) {
                const float ex = wv.x - u.x, ey = wv.y - u.y;
                const float gx = p.x - a.x, gy = p.y - a.y;
                // A side's reference moves as the mirror image of the point, so its inner edges
                // move while the edge on the side stays fixed. The gradient for a moving a is
                // found first, then reflected along a: for a = (2, 0), (3, 1) becomes (-3, 1).
                // What k gains across the edge, jp loses.
                const float h = 0.5f * std::sqrt((ex * ex + ey * ey) / (gx * gx + gy * gy));
                float fx = (u.x + wv.x - 2.0f * a.x) * h;
                float fy = (u.y + wv.y - 2.0f * a.y) * h;
                const float af = 2.0f * (a.x * fx + a.y * fy) / aa;
                fx = fx - a.x * af;
                fy = fy - a.y * af;
                addGrad(k, fx, fy);
                addGrad(jp, -fx, -fy);
            }
            if (cand == 0) break;
            p = d(cand);
            jp = cand;
            u = wv;
        }
        w.SAREA[k - 1] = area;
        w.TAREA += area;
    }
    return kOk;
}

int Tile4LocalCoords(Store& s, int start, float X, float Y, int& NEAR, NeighbourWork& w, ProbeSpace* space,
                     bool derivatives)
{
    const int* list = nullptr;
    const int st = Tile4Probe(s, start, X, Y, NEAR, space, list);
    if (st != kOk) return st;
    return Tile4Subtiles(s, list, X, Y, w, derivatives);
}

namespace {
template <bool derivatives>
int Interpolate(Store& s, int start, float X, float Y, int& NEAR, NeighbourWork& w, const float* VAL, const float* GRAD,
                bool gradVariant, Interpolants& r, ProbeSpace* space)
{
    const int st = Tile4LocalCoords(s, start, X, Y, NEAR, w, space, derivatives);
    if (st == kCoincident) {
        const int i = NEAR;
        r.ZLIN = VAL[i - 1];
        r.ZLINX = r.ZLINY = 0.0f;
        if (gradVariant) {
            const float gx = GRAD[2 * (i - 1)], gy = GRAD[2 * (i - 1) + 1];
            const float t1 = gx * (X - s.pt(1, i));
            const float t2 = gy * (Y - s.pt(2, i));
            r.ZC1 = VAL[i - 1] + t1 + t2;
            r.ZC1X = gx;
            r.ZC1Y = gy;
        } else {
            r.ZC1 = VAL[i - 1];
            r.ZC1X = r.ZC1Y = 0.0f;
        }
        return st;
    }
    if (st != kOk) return st;

    // The list the probe built, found again here; its cell 0 is the count and entry k matches
    // SAREA[k - 1].
    const int* list = space ? &space->cells[space->base] : &s.heap(s.LFREE + 1);
    const bool side = w.KSIDE != 0;
    float S0 = 0, S1 = 0, S2 = 0, S3 = 0, S4 = 0, S5 = 0;
    float S0x = 0, S0y = 0, S1x = 0, S1y = 0, S2x = 0, S2y = 0, S3x = 0, S3y = 0;
    float S4x = 0, S4y = 0, S5x = 0, S5y = 0;
    float Ex = 0, Ey = 0, Gx = 0, Gy = 0;  // sums of w e and w gamma
    float Exx = 0, Exy = 0, Eyx = 0, Eyy = 0, Gxx = 0, Gxy = 0, Gyx = 0, Gyy = 0;  // their derivatives
    for (int k = 1; k <= w.NNB; ++k) {
        const int i = list[k];
        if (i <= 0) continue;
        const float wk = w.SAREA[k - 1];
        const float gx = w.DSAREA[2 * (k - 1)], gy = w.DSAREA[2 * (k - 1) + 1];
        const float ex = -w.DXY[2 * (k - 1)], ey = -w.DXY[2 * (k - 1) + 1];
        const float r2 = ex * ex + ey * ey;
        const float rr = std::sqrt(r2);
        const float z = VAL[i - 1];
        const float cx = GRAD ? GRAD[2 * (i - 1)] : 0.0f;
        const float cy = GRAD ? GRAD[2 * (i - 1) + 1] : 0.0f;
        // The value at (X, Y) of the plane through data point i with its gradient; without
        // gradients it is just z.
        const float xi = z + (cx * ex + cy * ey);

        S0 += wk;
        S1 += wk * rr;
        S2 += wk * r2;
        S3 += wk / rr;
        S4 += wk * z;
        S5 += wk * xi / rr;

        if (gradVariant && side) {
            Ex += wk * ex;
            Ey += wk * ey;
            Gx += wk * cx;
            Gy += wk * cy;
        }
        if constexpr (!derivatives) continue;

        S0x += gx;
        S0y += gy;
        S1x += gx * rr + wk * ex / rr;
        S1y += gy * rr + wk * ey / rr;
        S2x += gx * r2;
        S2y += gy * r2;
        // Without sides the weighted offsets add up to zero, a property of Sibson's coordinates,
        // so this term matters only when a side is a neighbour.
        if (side) {
            S2x += 2.0f * wk * ex;
            S2y += 2.0f * wk * ey;
        }
        S3x += (gx - wk * ex / r2) / rr;
        S3y += (gy - wk * ey / r2) / rr;
        S4x += z * gx;
        S4y += z * gy;
        S5x += (xi * gx + (cx - xi * ex / r2) * wk) / rr;
        S5y += (xi * gy + (cy - xi * ey / r2) * wk) / rr;

        if (gradVariant && side) {
            Exx += gx * ex + wk;
            Exy += gy * ex;
            Eyx += gx * ey;
            Eyy += gy * ey + wk;
            Gxx += gx * cx;
            Gxy += gy * cx;
            Gyx += gx * cy;
            Gyy += gy * cy;
        }
    }

    r.ZLIN = S4 / S0;
    float L = S4, U = 0.0f;
    if (gradVariant && side) {
        // Next to a side the weighted offsets no longer cancel, so the mean offset times the mean
        // gradient is added to the linear part. One point with weight 2, z = 5, offset (1, 0) and
        // gradient (3, 0) gives U = 2 * 6 / 2 = 6 and L = 16, so L / S0 is 8 = 5 + 3.
        const float num = Ex * Gx + Ey * Gy;
        U = num / S0;
        L = S4 + U;
    }
    // Sibson's smooth blend of the linear value L / S0 and the slope value S5 / S3, with weights
    // S1 / S3 and S2 / S0. Multiplying through by S0 * S3 leaves one division.
    const float N = L * S1 + S5 * S2;
    const float D = S1 * S0 + S3 * S2;
    r.ZC1 = N / D;
    if constexpr (!derivatives) return kOk;

    // The quotient rule in the form (N' - (N / D) D') / D, which reuses the values already
    // computed.
    r.ZLINX = (S4x - r.ZLIN * S0x) / S0;
    r.ZLINY = (S4y - r.ZLIN * S0y) / S0;
    float Lx = S4x, Ly = S4y;
    if (gradVariant && side) {
        const float numx = Exx * Gx + Ex * Gxx + Eyx * Gy + Ey * Gyx;
        const float numy = Exy * Gx + Ex * Gxy + Eyy * Gy + Ey * Gyy;
        Lx = S4x + (numx - U * S0x) / S0;
        Ly = S4y + (numy - U * S0y) / S0;
    }
    const float Nx = Lx * S1 + L * S1x + S5x * S2 + S5 * S2x;
    const float Ny = Ly * S1 + L * S1y + S5y * S2 + S5 * S2y;
    const float Dx = S1x * S0 + S1 * S0x + S3x * S2 + S3 * S2x;
    const float Dy = S1y * S0 + S1 * S0y + S3y * S2 + S3 * S2y;
    r.ZC1X = (Nx - r.ZC1 * Dx) / D;
    r.ZC1Y = (Ny - r.ZC1 * Dy) / D;
    return kOk;
}
}  // namespace

// Passing no gradients makes every slope zero. Without derivatives the four derivative fields of r
// are left as they were, except at a coincident point, where they are set to 0.
int Tile4Interp(Store& s, int start, float X, float Y, int& NEAR, NeighbourWork& w, const float* VAL, Interpolants& r,
                ProbeSpace* space, bool derivatives)
{
    return derivatives ? Interpolate<true>(s, start, X, Y, NEAR, w, VAL, nullptr, false, r, space)
                       : Interpolate<false>(s, start, X, Y, NEAR, w, VAL, nullptr, false, r, space);
}

// Interpolates several value sets with one probe and one set of areas. The sums are fixed arrays,
// so sets must not exceed kMostSets. On a coincidence each set gives its data value.
int Tile4InterpSets(Store& s, int start, float X, float Y, int& NEAR, NeighbourWork& w, const float* const* VAL,
                    int sets, float* ZC1, ProbeSpace* space)
{
    const int st = Tile4LocalCoords(s, start, X, Y, NEAR, w, space, false);
    if (st == kCoincident) {
        for (int m = 0; m < sets; ++m) ZC1[m] = VAL[m][NEAR - 1];
        return st;
    }
    if (st != kOk) return st;
    // The sums of Tile4Interp without gradients: those of the weights and distances once, those of the values
    // once per set, each added up in the same order.
    const int* list = space ? &space->cells[space->base] : &s.heap(s.LFREE + 1);
    float S0 = 0, S1 = 0, S2 = 0, S3 = 0;
    float S4[kMostSets] = {}, S5[kMostSets] = {};
    for (int k = 1; k <= w.NNB; ++k) {
        const int i = list[k];
        if (i <= 0) continue;
        const float wk = w.SAREA[k - 1];
        const float ex = -w.DXY[2 * (k - 1)], ey = -w.DXY[2 * (k - 1) + 1];
        const float r2 = ex * ex + ey * ey;
        const float rr = std::sqrt(r2);
        const float cx = 0.0f, cy = 0.0f;
        const float slope = cx * ex + cy * ey;
        S0 += wk;
        S1 += wk * rr;
        S2 += wk * r2;
        S3 += wk / rr;
        for (int m = 0; m < sets; ++m) {
            const float z = VAL[m][i - 1];
            const float xi = z + slope;
            S4[m] += wk * z;
            S5[m] += wk * xi / rr;
        }
    }
    const float D = S1 * S0 + S3 * S2;
    for (int m = 0; m < sets; ++m) {
        const float N = S4[m] * S1 + S5[m] * S2;
        ZC1[m] = N / D;
    }
    return kOk;
}

// GRAD must be given: the coincident case reads it without a test. It holds two numbers per point,
// as Tile4Gradients writes them.
int Tile4InterpGrad(Store& s, int start, float X, float Y, int& NEAR, NeighbourWork& w, const float* VAL,
                    const float* GRAD, Interpolants& r, ProbeSpace* space, bool derivatives)
{
    return derivatives ? Interpolate<true>(s, start, X, Y, NEAR, w, VAL, GRAD, true, r, space)
                       : Interpolate<false>(s, start, X, Y, NEAR, w, VAL, GRAD, true, r, space);
}

// A stored point's list has the same layout as a probe's, a count followed by codes, so the areas
// are those its neighbours would take over if the point were absent.
int Tile4PointCoords(const Store& s, int I, NeighbourWork& w)
{
    if (I < 1 || I > s.NPT || s.lpt(I) < 1) return kNotAccepted;
    const int L = s.lpt(I);
    return Tile4Subtiles(s, &s.heap(L + 1), s.pt(1, I), s.pt(2, I), w, false);
}

int Tile4PointGradient(const Store& s, const float* VAL, int I, NeighbourWork& w, float& GX, float& GY, float& CURV,
                       int& KFIT)
{
    if (I < 1 || I > s.NPT || s.lpt(I) < 1) return kNotAccepted;
    const int L = s.lpt(I);
    const int n = s.heap(L + 1);
    const float z0 = VAL[I - 1];
    float A0 = 0, A1 = 0, A2 = 0, A3 = 0, A4 = 0, B11 = 0, B12 = 0, B22 = 0, C1 = 0, C2 = 0;
    int nd = 0, ns = 0;
    for (int k = 1; k <= n; ++k) {
        const int c = s.heap(L + 1 + k);
        if (c < 0) {
            ++ns;
            continue;
        }
        if (c == 0) return kCheckGradientZeroCode;
        ++nd;
        const float delta = VAL[c - 1] - z0;
        w.DZ[k - 1] = delta;
        const float wk = w.SAREA[k - 1];
        const float dx = w.DXY[2 * (k - 1)], dy = w.DXY[2 * (k - 1) + 1];
        const float rho2 = dx * dx + dy * dy;
        const float om = wk / rho2;
        A0 += wk;
        A1 += wk * dx;
        A2 += wk * dy;
        A3 += wk * rho2;
        A4 += wk * delta;
        B11 += om * dx * dx;
        B12 += om * dx * dy;
        B22 += om * dy * dy;
        C1 += om * dx * delta;
        C2 += om * dy * delta;
    }
    if (w.NNB != n) return kCheckGradientCount;
    const float threshold = 1.0E-6f;
    bool done = false;
    if (ns == 0) {
        KFIT = 0;
        // With no sides A1 and A2 vanish, by the same property of the coordinates, so gradient and
        // curvature can be solved apart.
        const float det = B22 * B11 - B12 * B12;
        GX = (C1 * B22 - C2 * B12) / det;
        GY = (C2 * B11 - C1 * B12) / det;
        CURV = A4 / A3;
        return kOk;
    }
    if (nd > 2) {
        // Sides break that separation, so the curvature is eliminated from the equations first and
        // recovered from A4 afterwards. Three unknowns need at least three data neighbours, and a
        // small det means that they hardly fix the fit; the plane is tried next.
        const float E11 = B11 - A1 * A1 / A3;
        const float E12 = B12 - A2 * A1 / A3;
        const float E22 = B22 - A2 * A2 / A3;
        const float det = E22 * E11 - E12 * E12;
        if (det / A0 >= threshold) {
            KFIT = 1;
            const float F1 = C1 - A4 * A1 / A3;
            const float F2 = C2 - A4 * A2 / A3;
            GX = (F1 * E22 - F2 * E12) / det;
            GY = (F2 * E11 - F1 * E12) / det;
            CURV = (A4 - GX * A1 - GY * A2) / A3;
            done = true;
        }
    }
    if (!done && nd > 1) {
        const float det = B22 * B11 - B12 * B12;
        if (det / A0 >= threshold) {
            KFIT = 2;
            GX = (C1 * B22 - C2 * B12) / det;
            GY = (C2 * B11 - C1 * B12) / det;
            CURV = 0.0f;
            done = true;
        }
    }
    if (!done) {
        if (nd == 0) {
            KFIT = 4;
            GX = GY = CURV = 0.0f;
        } else {
            KFIT = 3;
            // Still defined for a single neighbour: at (2, 0) with delta = 4 and area 3, C1 is 6
            // and GX = 6 / 3 = 2, the slope towards it.
            GX = C1 / A0;
            GY = C2 / A0;
            CURV = 0.0f;
        }
    }
    for (int k = 1; k <= n; ++k) {
        if (s.heap(L + 1 + k) >= 0) continue;
        const float dx = w.DXY[2 * (k - 1)], dy = w.DXY[2 * (k - 1) + 1];
        // Sides have no data, so their DZ is the difference the fitted model predicts at the
        // mirror image.
        w.DZ[k - 1] = GX * dx + GY * dy + (dx * dx + dy * dy) * CURV;
    }
    return kOk;
}

// Leaves the GRAD entries of points that were not accepted untouched. The areas are computed anew
// for each point because w is shared by all of them.
int Tile4Gradients(const Store& s, const float* VAL, NeighbourWork& w, float* GRAD)
{
    for (int I = 1; I <= s.NPT; ++I) {
        int st = Tile4PointCoords(s, I, w);
        if (st == kNotAccepted) continue;
        if (st != kOk) return st;
        float gx, gy, curv;
        int kfit;
        if (Tile4PointGradient(s, VAL, I, w, gx, gy, curv, kfit) != kOk) return kCheckGradientStatus;
        GRAD[2 * (I - 1)] = gx;
        GRAD[2 * (I - 1) + 1] = gy;
    }
    return kOk;
}

}  // namespace tile4
