#pragma once
// Helpers of the forward-model toolkit tests: file-name fields, primitive file texts, an independent volume and
// centroid of a primitive from its faces, and random primitives with plane sides.
#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kv/testing/temp_dir.h"

namespace toolkit {

using V3 = std::array<double, 3>;
using Tri = std::array<V3, 3>;

// A blank-padded 256-character file-name field.
struct Field {
    explicit Field(const std::string& name) : text(name) { text.resize(256, ' '); }
    char* data() { return text.data(); }
    int length = 256;
    std::string text;
};

// Column-by-column storage of a triangle: coordinate c of corner k at k + 3c.
inline std::array<double, 9> Columns(const Tri& t)
{
    std::array<double, 9> m{};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) m[k + 3 * c] = t[k][c];
    return m;
}

struct Prim {
    Tri t, b;
};

inline std::string PrimitiveText(const std::vector<Prim>& prims)
{
    std::ostringstream s;
    s.precision(17);
    s << prims.size() << " # number of primitives\n";
    for (const Prim& p : prims)
        for (int k = 0; k < 6; ++k) {
            const V3& v = k < 3 ? p.t[k] : p.b[k - 3];
            s << v[0] << ' ' << v[1] << ' ' << v[2] << '\n';
        }
    return s.str();
}

inline std::string WritePrimitives(const std::string& name, const std::vector<Prim>& prims)
{
    const std::string path = kvtest::TestPath(name);
    kvtest::WriteBytes(path, PrimitiveText(prims));
    return path;
}

inline V3 Sub(const V3& a, const V3& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline V3 Cross(const V3& a, const V3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double Dot(const V3& a, const V3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Volume and centroid of a convex primitive whose corner k of t is joined to corner k of b, from its faces
// (each fanned into triangles, oriented away from the corner mean): the divergence theorem, with no split of the
// solid into tetrahedra.
struct Mass {
    double volume = 0;
    V3 centroid{0, 0, 0};
};
inline Mass SolidOf(const Tri& t, const Tri& b)
{
    V3 mean{0, 0, 0};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) mean[c] += (t[k][c] + b[k][c]) / 6;
    std::vector<std::vector<V3>> faces = {{t[0], t[1], t[2]}, {b[0], b[1], b[2]}};
    for (int k = 0; k < 3; ++k) faces.push_back({t[k], t[(k + 1) % 3], b[(k + 1) % 3], b[k]});
    Mass m;
    for (const auto& f : faces)
        for (std::size_t i = 1; i + 1 < f.size(); ++i) {
            V3 a = f[0], p = f[i], q = f[i + 1];
            const V3 n = Cross(Sub(p, a), Sub(q, a));
            if (Dot(n, n) == 0) continue;
            if (Dot(n, Sub(a, mean)) < 0) std::swap(p, q);
            // Signed tetrahedron from the corner mean.
            const double v = Dot(Sub(a, mean), Cross(Sub(p, mean), Sub(q, mean))) / 6;
            m.volume += v;
            for (int c = 0; c < 3; ++c) m.centroid[c] += v * (a[c] + p[c] + q[c] + mean[c]) / 4;
        }
    for (double& c : m.centroid) c /= m.volume;
    return m;
}

// True when p lies inside the convex primitive (t joined corner by corner to b), within slack.
inline bool Inside(const Tri& t, const Tri& b, const V3& p, double slack)
{
    V3 mean{0, 0, 0};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) mean[c] += (t[k][c] + b[k][c]) / 6;
    std::vector<std::array<V3, 3>> planes = {{t[0], t[1], t[2]}, {b[0], b[1], b[2]}};
    for (int k = 0; k < 3; ++k) {
        const int k1 = (k + 1) % 3;
        // Three distinct corners of the side (a side may be a triangle).
        planes.push_back({t[k], t[k1], b[k1]});
        planes.push_back({t[k], b[k1], b[k]});
    }
    for (const auto& pl : planes) {
        V3 n = Cross(Sub(pl[1], pl[0]), Sub(pl[2], pl[0]));
        const double len = std::sqrt(Dot(n, n));
        if (len < 1e-12) continue;
        for (double& x : n) x /= len;
        if (Dot(n, Sub(mean, pl[0])) > 0)
            for (double& x : n) x = -x;
        if (Dot(n, Sub(p, pl[0])) > slack) return false;
    }
    return true;
}

// A random primitive with plane sides: a base triangle, side edges that are parallel or meet in a point above
// it, and a top cut by a plane that may be tilted. b is the base, t the top, corner k joined to corner k.
inline Prim RandomPrimitive(std::mt19937& rng, bool parallelEdges, bool tiltedTop)
{
    std::uniform_real_distribution<double> u(-1, 1);
    for (;;) {
        Tri base;
        for (auto& v : base) v = {10 * u(rng), 10 * u(rng), 3 * u(rng)};
        const V3 n0 = Cross(Sub(base[1], base[0]), Sub(base[2], base[0]));
        const double area = std::sqrt(Dot(n0, n0)) / 2;
        if (area < 10) continue;
        V3 up = n0;
        for (double& x : up) x /= 2 * area;
        V3 centre{0, 0, 0};
        for (const V3& v : base)
            for (int c = 0; c < 3; ++c) centre[c] += v[c] / 3;
        const double h = 4 + 6 * (u(rng) + 1);
        const V3 lean = {3 * u(rng), 3 * u(rng), 3 * u(rng)};
        const V3 apex = {centre[0] + h * up[0] + lean[0], centre[1] + h * up[1] + lean[1],
                         centre[2] + h * up[2] + lean[2]};
        V3 dir[3];
        for (int k = 0; k < 3; ++k) dir[k] = parallelEdges ? Sub(apex, centre) : Sub(apex, base[k]);
        // The top plane: normal near the base normal, through a point part of the way up.
        V3 n = up;
        if (tiltedTop)
            for (double& x : n) x += 0.3 * u(rng);
        const double f = 0.35 + 0.3 * (u(rng) + 1) / 2;
        const V3 through = {centre[0] + f * (apex[0] - centre[0]), centre[1] + f * (apex[1] - centre[1]),
                            centre[2] + f * (apex[2] - centre[2])};
        Tri top;
        bool ok = true;
        for (int k = 0; k < 3 && ok; ++k) {
            const double s = Dot(n, Sub(through, base[k])) / Dot(n, dir[k]);
            ok = s > 0.15 && s < (parallelEdges ? 3.0 : 0.9);
            for (int c = 0; c < 3; ++c) top[k][c] = base[k][c] + s * dir[k][c];
        }
        if (ok) return {top, base};
    }
}

}  // namespace toolkit
