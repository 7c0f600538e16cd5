// Smooth bivariate interpolation of scattered data after Akima: Delaunay triangulation (hull fan, then Lawson
// insertion with edge flips), partial derivatives up to second order from vector products of nearby points, a
// quintic per triangle whose normal derivative along each edge is cubic (so neighbouring pieces join with matching
// first derivatives), and outside the hull a quadratic continuation across the nearest hull edge or a second-order
// Taylor expansion about the nearest hull vertex.
#include "surf.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numeric>
#include <vector>

namespace scatterfit {

namespace {

struct Pt {
    double x, y;
};

double Orient(const Pt& a, const Pt& b, const Pt& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// > 0 when d lies strictly inside the circle through the counter-clockwise triangle a, b, c.
double InCircle(const Pt& a, const Pt& b, const Pt& c, const Pt& d)
{
    const double adx = a.x - d.x, ady = a.y - d.y, bdx = b.x - d.x, bdy = b.y - d.y, cdx = c.x - d.x, cdy = c.y - d.y;
    const double al = adx * adx + ady * ady, bl = bdx * bdx + bdy * bdy, cl = cdx * cdx + cdy * cdy;
    return adx * (bdy * cl - bl * cdy) - ady * (bdx * cl - bl * cdx) + al * (bdx * cdy - bdy * cdx);
}

// Triangle with counter-clockwise vertices; nb[k] is the triangle across the edge opposite v[k], -1 on the hull.
struct Tri {
    int v[3];
    int nb[3];
};

class Triangulation {
public:
    explicit Triangulation(const std::vector<Pt>& p) : p_(p) { }

    // hull: counter-clockwise convex hull without collinear vertices (at least 3).
    void Build(const std::vector<int>& hull, const std::vector<int>& order)
    {
        tris_.reserve(2 * p_.size());
        for (std::size_t i = 1; i + 1 < hull.size(); ++i) {
            const int t = NewTri(hull[0], hull[i], hull[i + 1]);
            if (i > 1) Link(t, t - 1);
        }
        int last = 0;
        for (int q : order) last = Insert(q, last);
    }

    // Triangle that holds point q (on its closure), or -1 with the last triangle reached in *exit when q lies
    // outside the hull.
    int Locate(const Pt& q, int start, int* exitTri = nullptr) const
    {
        int t = start;
        const std::size_t cap = 4 * tris_.size() + 16;
        for (std::size_t step = 0; step < cap; ++step) {
            const Tri& T = tris_[t];
            int next = -2;
            for (int r = 0; r < 3; ++r) {
                const int k = int((step + r) % 3);
                if (Orient(p_[T.v[(k + 1) % 3]], p_[T.v[(k + 2) % 3]], q) < 0) {
                    next = T.nb[k];
                    break;
                }
            }
            if (next == -2) return t;
            if (next == -1) {
                if (exitTri) *exitTri = t;
                return -1;
            }
            t = next;
        }
        // A walk that does not settle (rounding in near-degenerate layouts): look at every triangle.
        for (std::size_t i = 0; i < tris_.size(); ++i) {
            const Tri& T = tris_[i];
            if (Orient(p_[T.v[0]], p_[T.v[1]], q) >= 0 && Orient(p_[T.v[1]], p_[T.v[2]], q) >= 0 &&
                Orient(p_[T.v[2]], p_[T.v[0]], q) >= 0)
                return int(i);
        }
        if (exitTri) *exitTri = start;
        return -1;
    }

    const std::vector<Tri>& Tris() const { return tris_; }

private:
    int NewTri(int a, int b, int c)
    {
        tris_.push_back(Tri{{a, b, c}, {-1, -1, -1}});
        return int(tris_.size() - 1);
    }
    // Index k of the edge {a, b} of t (the edge opposite v[k]), or -1.
    int EdgeOf(int t, int a, int b) const
    {
        const Tri& T = tris_[t];
        for (int k = 0; k < 3; ++k) {
            const int e1 = T.v[(k + 1) % 3], e2 = T.v[(k + 2) % 3];
            if ((e1 == a && e2 == b) || (e1 == b && e2 == a)) return k;
        }
        return -1;
    }
    // Makes t and u neighbours across the edge {a, b} (u may be -1: the hull).
    void SetNb(int t, int a, int b, int u)
    {
        tris_[t].nb[EdgeOf(t, a, b)] = u;
        if (u >= 0) tris_[u].nb[EdgeOf(u, a, b)] = t;
    }
    // Links two triangles that share an edge.
    void Link(int t, int u)
    {
        const Tri& T = tris_[t];
        for (int k = 0; k < 3; ++k) {
            const int a = T.v[(k + 1) % 3], b = T.v[(k + 2) % 3];
            if (EdgeOf(u, a, b) >= 0) {
                SetNb(t, a, b, u);
                return;
            }
        }
    }
    // Neighbour of t across {a, b}.
    int Across(int t, int a, int b) const { return tris_[t].nb[EdgeOf(t, a, b)]; }

    int Insert(int q, int start)
    {
        const Pt& P = p_[q];
        int t = Locate(P, start);
        if (t < 0) return start;  // cannot happen for points inside the hull; kept out of the surface if it does
        const Tri T = tris_[t];
        int onEdge = -1;
        for (int k = 0; k < 3; ++k)
            if (Orient(p_[T.v[(k + 1) % 3]], p_[T.v[(k + 2) % 3]], P) == 0) onEdge = k;
        std::vector<int>& stack = stack_;
        stack.clear();
        if (onEdge < 0) {
            const int a = T.v[0], b = T.v[1], c = T.v[2];
            const int nab = Across(t, a, b), nbc = Across(t, b, c), nca = Across(t, c, a);
            tris_[t] = Tri{{a, b, q}, {-1, -1, -1}};
            const int t1 = NewTri(b, c, q), t2 = NewTri(c, a, q);
            SetNb(t, a, b, nab);
            SetNb(t1, b, c, nbc);
            SetNb(t2, c, a, nca);
            Link(t, t1);
            Link(t1, t2);
            Link(t2, t);
            stack = {t, t1, t2};
        } else {
            const int c = T.v[onEdge], a = T.v[(onEdge + 1) % 3], b = T.v[(onEdge + 2) % 3];
            const int u = T.nb[onEdge];
            const int nca = Across(t, c, a), nbc = Across(t, b, c);
            tris_[t] = Tri{{c, a, q}, {-1, -1, -1}};
            const int t2 = NewTri(c, q, b);
            SetNb(t, c, a, nca);
            SetNb(t2, b, c, nbc);
            Link(t, t2);
            stack = {t, t2};
            if (u >= 0) {
                const Tri U = tris_[u];
                const int d = U.v[EdgeOf(u, a, b)];
                const int nad = Across(u, a, d), ndb = Across(u, d, b);
                tris_[u] = Tri{{d, b, q}, {-1, -1, -1}};
                const int u2 = NewTri(d, q, a);
                SetNb(u, d, b, ndb);
                SetNb(u2, a, d, nad);
                Link(u, u2);
                Link(u, t2);
                Link(u2, t);
                stack.push_back(u);
                stack.push_back(u2);
            }
        }
        const int last = stack.front();
        while (!stack.empty()) {
            const int s = stack.back();
            stack.pop_back();
            const Tri S = tris_[s];
            int k = 0;
            while (S.v[k] != q) ++k;
            const int b = S.v[(k + 1) % 3], c = S.v[(k + 2) % 3];
            const int u = S.nb[k];
            if (u < 0) continue;
            const int d = tris_[u].v[EdgeOf(u, b, c)];
            if (InCircle(p_[q], p_[b], p_[c], p_[d]) <= 0) continue;
            // Flip the edge {b, c} into {q, d}.
            const int nqb = Across(s, q, b), ncq = Across(s, c, q), nbd = Across(u, b, d), ndc = Across(u, d, c);
            tris_[s] = Tri{{q, b, d}, {-1, -1, -1}};
            tris_[u] = Tri{{q, d, c}, {-1, -1, -1}};
            SetNb(s, q, b, nqb);
            SetNb(s, b, d, nbd);
            SetNb(u, c, q, ncq);
            SetNb(u, d, c, ndc);
            Link(s, u);
            stack.push_back(s);
            stack.push_back(u);
        }
        return last;
    }

    const std::vector<Pt>& p_;
    std::vector<Tri> tris_;
    std::vector<int> stack_;
};

// Counter-clockwise convex hull without collinear points (monotone chain) of points sorted by x, then y.
std::vector<int> ConvexHull(const std::vector<Pt>& p, const std::vector<int>& sorted)
{
    std::vector<int> h(2 * sorted.size() + 1);
    std::size_t k = 0;
    for (int i : sorted) {
        while (k >= 2 && Orient(p[h[k - 2]], p[h[k - 1]], p[i]) <= 0) --k;
        h[k++] = i;
    }
    for (std::size_t j = sorted.size() - 1, lower = k + 1; j-- > 0;) {
        const int i = sorted[j];
        while (k >= lower && Orient(p[h[k - 2]], p[h[k - 1]], p[i]) <= 0) --k;
        h[k++] = i;
    }
    h.resize(k > 1 ? k - 1 : k);
    return h;
}

// Nearest neighbours through a uniform cell grid.
class CellGrid {
public:
    explicit CellGrid(const std::vector<Pt>& p) : p_(p)
    {
        double x0 = p[0].x, x1 = x0, y0 = p[0].y, y1 = y0;
        for (const Pt& q : p) {
            x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
        x0_ = x0, y0_ = y0;
        const double w = std::max(x1 - x0, 1e-300), h = std::max(y1 - y0, 1e-300);
        const double cells = std::max(1.0, double(p.size()) / 2.0);
        size_ = std::sqrt(w * h / cells);
        if (!(size_ > 0) || std::max(w, h) / size_ > 4096) size_ = std::max(w, h) / 4096;
        nx_ = std::max(1, int(w / size_) + 1), ny_ = std::max(1, int(h / size_) + 1);
        head_.assign(std::size_t(nx_) * ny_ + 1, 0);
        for (const Pt& q : p) ++head_[Cell(q) + 1];
        std::partial_sum(head_.begin(), head_.end(), head_.begin());
        items_.resize(p.size());
        std::vector<int> fill(head_.begin(), head_.end() - 1);
        for (std::size_t i = 0; i < p.size(); ++i) items_[fill[Cell(p[i])]++] = int(i);
    }
    // The k points nearest to point i (itself excluded), nearest first.
    void Nearest(int i, int k, std::vector<std::pair<double, int>>& found) const
    {
        found.clear();
        const Pt& q = p_[i];
        const int ci = CellX(q.x), cj = CellY(q.y);
        k = std::min<int>(k, int(p_.size()) - 1);
        for (int ring = 0;; ++ring) {
            for (int j = cj - ring; j <= cj + ring; ++j) {
                if (j < 0 || j >= ny_) continue;
                const bool edgeRow = j == cj - ring || j == cj + ring;
                for (int c = ci - ring; c <= ci + ring; c += (edgeRow ? 1 : 2 * ring)) {
                    if (c >= 0 && c < nx_) {
                        const std::size_t cell = std::size_t(j) * nx_ + c;
                        for (int m = head_[cell]; m < head_[cell + 1]; ++m) {
                            const int o = items_[m];
                            if (o == i) continue;
                            const double dx = p_[o].x - q.x, dy = p_[o].y - q.y;
                            found.emplace_back(dx * dx + dy * dy, o);
                        }
                    }
                    if (ring == 0) break;
                }
            }
            if (int(found.size()) >= k) {
                std::partial_sort(found.begin(), found.begin() + k, found.end());
                const double reach = ring * size_;
                if (found[k - 1].first <= reach * reach) break;
            }
            if (ring > nx_ + ny_) break;
        }
        std::sort(found.begin(), found.end());
        found.resize(std::min<std::size_t>(found.size(), std::size_t(k)));
    }

private:
    int CellX(double x) const { return std::clamp(int((x - x0_) / size_), 0, nx_ - 1); }
    int CellY(double y) const { return std::clamp(int((y - y0_) / size_), 0, ny_ - 1); }
    std::size_t Cell(const Pt& q) const { return std::size_t(CellY(q.y)) * nx_ + CellX(q.x); }
    const std::vector<Pt>& p_;
    double x0_, y0_, size_;
    int nx_, ny_;
    std::vector<int> head_, items_;
};

// Slopes of the field f at point i from the vector products of the planes through i and pairs of its neighbours
// (each product turned upwards); false when every such plane is vertical.
bool VectorProductSlopes(const std::vector<Pt>& p, const double* f, int i,
                         const std::vector<std::pair<double, int>>& nbrs, double& fx, double& fy)
{
    double sx = 0, sy = 0, sz = 0;
    for (std::size_t a = 0; a < nbrs.size(); ++a) {
        const int j1 = nbrs[a].second;
        const double dx1 = p[j1].x - p[i].x, dy1 = p[j1].y - p[i].y, dz1 = f[j1] - f[i];
        for (std::size_t b = a + 1; b < nbrs.size(); ++b) {
            const int j2 = nbrs[b].second;
            const double dx2 = p[j2].x - p[i].x, dy2 = p[j2].y - p[i].y, dz2 = f[j2] - f[i];
            double nx = dy1 * dz2 - dz1 * dy2, ny = dz1 * dx2 - dx1 * dz2, nz = dx1 * dy2 - dy1 * dx2;
            if (nz < 0) nx = -nx, ny = -ny, nz = -nz;
            sx += nx, sy += ny, sz += nz;
        }
    }
    if (!(sz > 0)) return false;
    fx = -sx / sz, fy = -sy / sz;
    return true;
}

constexpr int kNeighbours = 5;  // points of the derivative estimates

// Quintic of one triangle in its own affine coordinates s, t (vertex 1 at s = t = 0, vertex 2 at s = 1, vertex 3 at
// t = 1): 21 coefficients of s^i t^j, i + j <= 5.
struct Piece {
    double ox, oy;  // vertex 1
    double a[2][2];  // (s, t) = a (x - ox, y - oy)
    double c[21];
};

constexpr int kMonoI[21] = {0, 1, 0, 2, 1, 0, 3, 2, 1, 0, 4, 3, 2, 1, 0, 5, 4, 3, 2, 1, 0};
constexpr int kMonoJ[21] = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 5};

double Falling(int n, int k)
{
    double r = 1;
    for (int m = 0; m < k; ++m) r *= n - m;
    return r;
}
double Pow(double b, int e)
{
    double r = 1;
    for (int m = 0; m < e; ++m) r *= b;
    return r;
}
// d^(ds + dt) / ds^ds dt^dt of s^i t^j at (s, t).
double MonoDeriv(int i, int j, int ds, int dt, double s, double t)
{
    if (ds > i || dt > j) return 0;
    return Falling(i, ds) * Falling(j, dt) * Pow(s, i - ds) * Pow(t, j - dt);
}

// Derivatives at a point: value, d/ds, d/dt, d2/ds2, d2/dsdt, d2/dt2 of the piece.
void PieceDerivs(const Piece& pc, double s, double t, double d[6])
{
    static constexpr int kD[6][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}};
    for (int r = 0; r < 6; ++r) {
        double sum = 0;
        for (int m = 0; m < 21; ++m) sum += pc.c[m] * MonoDeriv(kMonoI[m], kMonoJ[m], kD[r][0], kD[r][1], s, t);
        d[r] = sum;
    }
}

double PieceValue(const Piece& pc, double x, double y)
{
    const double dx = x - pc.ox, dy = y - pc.oy;
    const double s = pc.a[0][0] * dx + pc.a[0][1] * dy, t = pc.a[1][0] * dx + pc.a[1][1] * dy;
    double sp[6], tp[6];
    sp[0] = tp[0] = 1;
    for (int m = 1; m < 6; ++m) sp[m] = sp[m - 1] * s, tp[m] = tp[m - 1] * t;
    double sum = 0;
    for (int m = 20; m >= 0; --m) sum += pc.c[m] * sp[kMonoI[m]] * tp[kMonoJ[m]];
    return sum;
}

// Solves the 21 x 21 system m x = r by elimination with partial pivoting; false when it is singular.
bool Solve21(double m[21][21], double r[21])
{
    for (int col = 0; col < 21; ++col) {
        int piv = col;
        for (int row = col + 1; row < 21; ++row)
            if (std::fabs(m[row][col]) > std::fabs(m[piv][col])) piv = row;
        if (m[piv][col] == 0) return false;
        if (piv != col) {
            std::swap_ranges(m[piv], m[piv] + 21, m[col]);
            std::swap(r[piv], r[col]);
        }
        for (int row = col + 1; row < 21; ++row) {
            const double f = m[row][col] / m[col][col];
            if (f == 0) continue;
            for (int k = col; k < 21; ++k) m[row][k] -= f * m[col][k];
            r[row] -= f * r[col];
        }
    }
    for (int row = 20; row >= 0; --row) {
        double s = r[row];
        for (int k = row + 1; k < 21; ++k) s -= m[row][k] * r[k];
        r[row] = s / m[row][row];
    }
    return true;
}

// Partial derivatives at a data point: f, fx, fy, fxx, fxy, fyy.
struct Derivs {
    double d[6];
};

bool FitPiece(const std::vector<Pt>& p, const std::vector<Derivs>& der, const Tri& T, Piece& pc)
{
    const Pt &P1 = p[T.v[0]], &P2 = p[T.v[1]], &P3 = p[T.v[2]];
    const double xs = P2.x - P1.x, ys = P2.y - P1.y, xt = P3.x - P1.x, yt = P3.y - P1.y;
    const double det = xs * yt - xt * ys;
    if (!(det != 0)) return false;
    pc.ox = P1.x, pc.oy = P1.y;
    pc.a[0][0] = yt / det, pc.a[0][1] = -xt / det, pc.a[1][0] = -ys / det, pc.a[1][1] = xs / det;
    double m[21][21] = {}, r[21] = {};
    static constexpr double kVs[3] = {0, 1, 0}, kVt[3] = {0, 0, 1};
    static constexpr int kD[6][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}};
    int row = 0;
    for (int k = 0; k < 3; ++k) {
        const double* f = der[T.v[k]].d;
        // The vertex data in the affine coordinates (chain rule).
        const double local[6] = {f[0],
                                 f[1] * xs + f[2] * ys,
                                 f[1] * xt + f[2] * yt,
                                 f[3] * xs * xs + 2 * f[4] * xs * ys + f[5] * ys * ys,
                                 f[3] * xs * xt + f[4] * (xs * yt + ys * xt) + f[5] * ys * yt,
                                 f[3] * xt * xt + 2 * f[4] * xt * yt + f[5] * yt * yt};
        for (int q = 0; q < 6; ++q, ++row) {
            for (int c = 0; c < 21; ++c)
                m[row][c] = MonoDeriv(kMonoI[c], kMonoJ[c], kD[q][0], kD[q][1], kVs[k], kVt[k]);
            r[row] = local[q];
        }
    }
    // Along each edge the normal derivative has no fourth-degree term.
    const Pt* V[3] = {&P1, &P2, &P3};
    for (int e = 0; e < 3; ++e, ++row) {
        const int ka = (e + 1) % 3, kb = (e + 2) % 3;
        const double ds = kVs[kb] - kVs[ka], dt = kVt[kb] - kVt[ka];
        const double nx = -(V[kb]->y - V[ka]->y), ny = V[kb]->x - V[ka]->x;
        const double al = pc.a[0][0] * nx + pc.a[0][1] * ny, be = pc.a[1][0] * nx + pc.a[1][1] * ny;
        for (int c = 15; c < 21; ++c) {
            const int i = kMonoI[c], j = kMonoJ[c];
            double v = 0;
            if (i > 0) v += al * i * Pow(ds, i - 1) * Pow(dt, j);
            if (j > 0) v += be * j * Pow(ds, i) * Pow(dt, j - 1);
            m[row][c] = v;
        }
    }
    if (!Solve21(m, r)) return false;
    std::copy(r, r + 21, pc.c);
    return true;
}

template <class T>
bool Reserve(std::vector<T>& v, std::size_t n)
{
    try {
        v.resize(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int Fit(int n, const double* x, const double* y, const double* z, int nx, int ny, const double* xg, const double* yg,
        double* out, std::size_t strideX, std::size_t strideY)
{
    if (n < 4) return kSurfaceTooFewPoints;
    // Work in coordinates about the data mean.
    double mx = 0, my = 0;
    for (int i = 0; i < n; ++i) mx += x[i], my += y[i];
    mx /= n, my /= n;
    std::vector<Pt> p(static_cast<std::size_t>(n), Pt{0, 0});
    for (int i = 0; i < n; ++i) p[i] = Pt{x[i] - mx, y[i] - my};
    std::vector<int> sorted(static_cast<std::size_t>(n));
    std::iota(sorted.begin(), sorted.end(), 0);
    std::sort(sorted.begin(), sorted.end(), [&](int a, int b) { return x[a] < x[b] || (x[a] == x[b] && y[a] < y[b]); });
    for (int k = 1; k < n; ++k)
        if (x[sorted[k]] == x[sorted[k - 1]] && y[sorted[k]] == y[sorted[k - 1]]) return kSurfaceDuplicatePoints;
    const std::vector<int> hull = ConvexHull(p, sorted);
    if (hull.size() < 3) return kSurfaceCollinear;
    if (nx < 1 || ny < 1) return kSurfaceBadNodes;
    for (int i = 1; i < nx; ++i)
        if (!(xg[i] > xg[i - 1])) return kSurfaceBadNodes;
    for (int j = 1; j < ny; ++j)
        if (!(yg[j] > yg[j - 1])) return kSurfaceBadNodes;

    // Insertion order: the points not on the hull, strip by strip in alternating directions, so that each walk
    // starts near its goal.
    std::vector<char> onHull(static_cast<std::size_t>(n), 0);
    for (int h : hull) onHull[h] = 1;
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(n));
    {
        const int strips = std::max(1, int(std::sqrt(double(n) / 4)));
        double y0 = p[0].y, y1 = y0;
        for (const Pt& q : p) y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        const double h = (y1 - y0) / strips;
        auto strip = [&](int i) {
            return h > 0 ? std::min(strips - 1, int((p[i].y - y0) / h)) : 0;
        };
        for (int i : sorted)
            if (!onHull[i]) order.push_back(i);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int sa = strip(a), sb = strip(b);
            if (sa != sb) return sa < sb;
            return (sa % 2 == 0) ? p[a].x < p[b].x : p[a].x > p[b].x;
        });
    }
    Triangulation tri(p);
    tri.Build(hull, order);
    const std::vector<Tri>& tris = tri.Tris();

    // Partial derivatives at the data points.
    std::vector<Derivs> der(static_cast<std::size_t>(n));
    std::vector<double> fx(static_cast<std::size_t>(n)), fy(static_cast<std::size_t>(n));
    {
        CellGrid cells(p);
        std::vector<std::vector<int>> near(static_cast<std::size_t>(n));
        std::vector<std::pair<double, int>> found;
        for (int i = 0; i < n; ++i) {
            for (int k = kNeighbours;; k = std::min(n - 1, 2 * k)) {
                cells.Nearest(i, k, found);
                if (VectorProductSlopes(p, z, i, found, fx[i], fy[i])) break;
                if (k >= n - 1) {
                    fx[i] = fy[i] = 0;
                    break;
                }
            }
            near[i].clear();
            for (const auto& f : found) near[i].push_back(f.second);
        }
        for (int i = 0; i < n; ++i) {
            found.clear();
            for (int o : near[i]) found.emplace_back(0.0, o);
            double fxx = 0, fxy1 = 0, fyx = 0, fyy = 0;
            const bool okx = VectorProductSlopes(p, fx.data(), i, found, fxx, fxy1);
            const bool oky = VectorProductSlopes(p, fy.data(), i, found, fyx, fyy);
            if (!okx) fxx = fxy1 = 0;
            if (!oky) fyx = fyy = 0;
            der[i] = Derivs{{z[i], fx[i], fy[i], fxx, 0.5 * (fxy1 + fyx), fyy}};
        }
    }

    std::vector<Piece> pieces;
    if (!Reserve(pieces, tris.size())) return kSurfaceNoMemory;
    std::vector<char> good(tris.size(), 0);
    for (std::size_t t = 0; t < tris.size(); ++t) good[t] = FitPiece(p, der, tris[t], pieces[t]);

    // Hull edges (counter-clockwise), each with the triangle behind it.
    struct HullEdge {
        int a, b, tri;
    };
    std::vector<HullEdge> edges;
    for (std::size_t t = 0; t < tris.size(); ++t)
        for (int k = 0; k < 3; ++k)
            if (tris[t].nb[k] < 0) edges.push_back({tris[t].v[(k + 1) % 3], tris[t].v[(k + 2) % 3], int(t)});

    auto taylor = [&](int i, double qx, double qy) {
        const double* f = der[i].d;
        const double dx = qx - p[i].x, dy = qy - p[i].y;
        return f[0] + f[1] * dx + f[2] * dy + 0.5 * (f[3] * dx * dx + 2 * f[4] * dx * dy + f[5] * dy * dy);
    };
    auto outside = [&](double qx, double qy) {
        // The nearest point of the hull's boundary decides: inside an edge's span the surface goes on as a
        // quadratic in the distance from that edge (value and slope of the edge's piece); beyond a vertex, as the
        // vertex's Taylor expansion.
        double best = HUGE_VAL, bestTau = 0;
        const HullEdge* be = nullptr;
        for (const HullEdge& e : edges) {
            const double ex = p[e.b].x - p[e.a].x, ey = p[e.b].y - p[e.a].y;
            const double wx = qx - p[e.a].x, wy = qy - p[e.a].y;
            const double tau = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0, 1.0);
            const double rx = wx - tau * ex, ry = wy - tau * ey, d2 = rx * rx + ry * ry;
            if (d2 < best) best = d2, bestTau = tau, be = &e;
        }
        if (bestTau <= 0) return taylor(be->a, qx, qy);
        if (bestTau >= 1) return taylor(be->b, qx, qy);
        const Piece& pc = pieces[be->tri];
        if (!good[be->tri]) return taylor(be->a, qx, qy);
        const double ex = p[be->b].x - p[be->a].x, ey = p[be->b].y - p[be->a].y, len = std::hypot(ex, ey);
        const double fxp = p[be->a].x + bestTau * ex, fyp = p[be->a].y + bestTau * ey;
        const double nxv = ey / len, nyv = -ex / len;  // outward unit normal
        const double dist = (qx - fxp) * nxv + (qy - fyp) * nyv;
        const double s = pc.a[0][0] * (fxp - pc.ox) + pc.a[0][1] * (fyp - pc.oy);
        const double t = pc.a[1][0] * (fxp - pc.ox) + pc.a[1][1] * (fyp - pc.oy);
        double d[6];
        PieceDerivs(pc, s, t, d);
        const double al = pc.a[0][0] * nxv + pc.a[0][1] * nyv, bt = pc.a[1][0] * nxv + pc.a[1][1] * nyv;
        const double dn = al * d[1] + bt * d[2];
        // The curvature across the edge comes from the two end points' second derivatives, taken linearly along
        // the edge: the piece's own one is unsteady on the thin triangles that line a hull.
        auto across = [&](int i) {
            const double* f = der[i].d;
            return f[3] * nxv * nxv + 2 * f[4] * nxv * nyv + f[5] * nyv * nyv;
        };
        const double dnn = (1 - bestTau) * across(be->a) + bestTau * across(be->b);
        return d[0] + dist * dn + 0.5 * dist * dist * dnn;
    };

    int start = 0;
    for (int j = 0; j < ny; ++j) {
        for (int ii = 0; ii < nx; ++ii) {
            const int i = (j % 2 == 0) ? ii : nx - 1 - ii;  // snake order keeps the walks short
            const double qx = xg[i] - mx, qy = yg[j] - my;
            int exitTri = start;
            const int t = tri.Locate(Pt{qx, qy}, start, &exitTri);
            double value;
            if (t >= 0) {
                start = t;
                value = good[t] ? PieceValue(pieces[t], qx, qy) : taylor(tris[t].v[0], qx, qy);
            } else {
                start = exitTri;
                value = outside(qx, qy);
            }
            out[std::size_t(i) * strideX + std::size_t(j) * strideY] = value;
        }
    }
    return kSurfaceOk;
}

}  // namespace

int SurfaceFit(int n, const double* x, const double* y, const double* z, int nx, int ny, const double* xg,
               const double* yg, double* out, std::size_t strideX, std::size_t strideY)
{
    try {
        return Fit(n, x, y, z, nx, ny, xg, yg, out, strideX, strideY);
    } catch (const std::bad_alloc&) {
        return kSurfaceNoMemory;
    }
}

const char* SurfaceFitText(int code)
{
    switch (code) {
    case kSurfaceOk: return "";
    case kSurfaceTooFewPoints: return "SURFACE FIT: FEWER THAN 4 DATA POINTS";
    case kSurfaceDuplicatePoints: return "SURFACE FIT: TWO DATA POINTS AT THE SAME POSITION";
    case kSurfaceCollinear: return "SURFACE FIT: ALL DATA POINTS ON ONE LINE";
    case kSurfaceBadNodes: return "SURFACE FIT: GRID NODE COORDINATES NOT INCREASING";
    case kSurfaceNoMemory: return "ALLOCATION ERROR";
    default: return "SURFACE FIT: FAILED";
    }
}

}  // namespace scatterfit

extern "C" {
KV_EXPORT int ScatterSurfaceFit(int n, const double* x, const double* y, const double* z, int nx, int ny,
                                const double* xg, const double* yg, double* out)
{
    return scatterfit::SurfaceFit(n, x, y, z, nx, ny, xg, yg, out, std::size_t(ny > 0 ? ny : 0), 1);
}

KV_EXPORT const char* ScatterSurfaceFitText(int status)
{
    return scatterfit::SurfaceFitText(status);
}
}
