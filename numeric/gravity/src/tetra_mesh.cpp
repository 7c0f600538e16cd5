// A primitive file of tetrahedra is rebuilt as a mesh (shared corners, four corner numbers per tetrahedron) and
// neighbouring tetrahedra are merged into fewer primitives: two into a pyramid with a four-sided base, three
// into a triangular prism. Two tetrahedra are neighbours when outer faces of the two lie in one plane and meet
// along an edge, so that the merged body has a plane face there.
#include <algorithm>
#include <map>
#include <new>
#include <set>
#include <unordered_map>

#include "kv/gravity/grav_reduce.h"
#include "primitives.h"

namespace kvgrav {
namespace {

constexpr std::size_t kMaxVertices = 2000;

// The number of the last point of the list equal to p, -1 when none.
int FindPoint(const Vec3& p, const std::vector<Vec3>& list, double tol)
{
    for (std::size_t i = list.size(); i-- > 0;)
        if (EQUAL_POINT(p, list[i], tol)) return static_cast<int>(i);
    return -1;
}

// Keeps the first point and each later one that equals no kept point.
void UniquePoints(std::vector<Vec3>& points, double tol)
{
    std::vector<Vec3> kept;
    for (const Vec3& p : points)
        if (kept.empty() || FindPoint(p, kept, tol) < 0) kept.push_back(p);
    points.swap(kept);
}

bool AllTetra(const std::vector<Primitive>& prims, double tol)
{
    for (const Primitive& p : prims) {
        const bool top = EQUAL_POINT(p.t[0], p.t[1], tol) && EQUAL_POINT(p.t[1], p.t[2], tol);
        const bool bottom = EQUAL_POINT(p.b[0], p.b[1], tol) && EQUAL_POINT(p.b[1], p.b[2], tol);
        if (!top && !bottom) return false;
    }
    return true;
}

enum class MeshResult { Ok, NotFourCorners, TooManyVertices, NoMemory };

struct Face {
    int v[3];  // corner numbers in the vertex table
    Vec3 normal;
};

struct Element {
    int v[4];
    int nface = 0;  // 0 for a flat tetrahedron
    Face faces[4];
};

class Merger {
public:
    Merger(const std::vector<Primitive>& prims, double tol) : m_prims(prims), m_tol(tol) { }

    MeshResult Build()
    {
        // The vertex table: every corner in file order, each distinct one once.
        for (const Primitive& p : m_prims)
            for (int k = 0; k < 6; ++k) {
                const Vec3& c = k < 3 ? p.t[k] : p.b[k - 3];
                if (FindPoint(c, m_vertices, m_tol) >= 0) continue;
                if (m_vertices.size() >= kMaxVertices) return MeshResult::TooManyVertices;
                m_vertices.push_back(c);
            }
        try {
            m_elements.reserve(m_prims.size());
        } catch (const std::bad_alloc&) {
            Say("ALLOCATION ");
            return MeshResult::NoMemory;
        }
        for (const Primitive& p : m_prims) {
            std::vector<Vec3> corners = {p.t[0], p.t[1], p.t[2], p.b[0], p.b[1], p.b[2]};
            UniquePoints(corners, m_tol);
            if (corners.size() != 4) return MeshResult::NotFourCorners;
            Element e;
            for (int k = 0; k < 4; ++k) {
                e.v[k] = FindPoint(corners[k], m_vertices, m_tol);
                if (e.v[k] < 0) return MeshResult::NotFourCorners;
            }
            TetraFaces(e);
            m_elements.push_back(e);
        }
        m_alive.assign(m_elements.size(), true);
        Adjacency();
        return MeshResult::Ok;
    }

    // Merges until no merge is found (at most once per tetrahedron) and lists the primitives to write: the
    // merged ones in the order they were made, then the remaining tetrahedra with their fourth corner as the top.
    std::vector<Primitive> Merge()
    {
        for (std::size_t round = 0; round < m_elements.size(); ++round)
            if (!FindMerge()) break;
        std::vector<Primitive> out = m_merged;
        for (std::size_t i = 0; i < m_elements.size(); ++i) {
            if (!m_alive[i]) continue;
            const Element& e = m_elements[i];
            const Vec3& apex = m_vertices[e.v[3]];
            out.push_back({{apex, apex, apex}, {m_vertices[e.v[0]], m_vertices[e.v[1]], m_vertices[e.v[2]]}});
        }
        return out;
    }

private:
    void TetraFaces(Element& e) const
    {
        const Vec3 c[4] = {m_vertices[e.v[0]], m_vertices[e.v[1]], m_vertices[e.v[2]], m_vertices[e.v[3]]};
        if (COPLANAR_CHECK(c[0], c[1], c[2], c[3], m_tol)) return;
        Triangle base = {c[0], c[1], c[2]};
        FaceList faces;
        if (!PyramidFaces(c[3], base, faces, m_tol, false)) return;
        for (int f = 0; f < 4; ++f) {
            Face& face = e.faces[f];
            for (int k = 0; k < 3; ++k) {
                const Vec3& v = faces.v[3 * f + k];
                int id = 0;
                while (id < 3 && !(v == c[id])) ++id;
                face.v[k] = e.v[id];
            }
            // The outward unit normal of corners A, B, C: (C - B) x (B - A).
            const Vec3& a = faces.v[3 * f];
            const Vec3& b = faces.v[3 * f + 1];
            const Vec3& cc = faces.v[3 * f + 2];
            const Vec3 n = Cross(Sub(cc, b), Sub(b, a));
            const double len = Length(n);
            face.normal = len == 0 ? Vec3{0, 0, 0} : Vec3{n[0] / len, n[1] / len, n[2] / len};
        }
        e.nface = 4;
    }

    static bool ShareEdge(const Face& a, const Face& b)
    {
        for (int i = 0; i < 3; ++i) {
            const int a1 = a.v[i], a2 = a.v[(i + 1) % 3];
            for (int j = 0; j < 3; ++j) {
                const int b1 = b.v[j], b2 = b.v[(j + 1) % 3];
                if ((a1 == b1 && a2 == b2) || (a1 == b2 && a2 == b1)) return true;
            }
        }
        return false;
    }

    bool TetraAdjacent(const Element& a, const Element& b) const
    {
        for (int i = 0; i < a.nface; ++i)
            for (int j = 0; j < b.nface; ++j)
                if (EQUAL_POINT(a.faces[i].normal, b.faces[j].normal, m_tol) && ShareEdge(a.faces[i], b.faces[j]))
                    return true;
        return false;
    }

    // Neighbours share an edge, so only tetrahedra with a common edge are compared.
    void Adjacency()
    {
        std::map<std::pair<int, int>, std::vector<int>> byEdge;
        for (std::size_t i = 0; i < m_elements.size(); ++i) {
            const Element& e = m_elements[i];
            if (e.nface == 0) continue;
            for (int a = 0; a < 4; ++a)
                for (int b = a + 1; b < 4; ++b)
                    byEdge[{std::min(e.v[a], e.v[b]), std::max(e.v[a], e.v[b])}].push_back(static_cast<int>(i));
        }
        m_adjacent.assign(m_elements.size(), {});
        std::set<std::pair<int, int>> tested;
        for (const auto& [edge, list] : byEdge)
            for (std::size_t x = 0; x < list.size(); ++x)
                for (std::size_t y = x + 1; y < list.size(); ++y) {
                    const int i = list[x], j = list[y];
                    if (!tested.insert({i, j}).second) continue;
                    if (TetraAdjacent(m_elements[i], m_elements[j])) {
                        m_adjacent[i].push_back(j);
                        m_adjacent[j].push_back(i);
                    }
                }
        for (auto& list : m_adjacent) std::sort(list.begin(), list.end());
    }

    bool Adjacent(int i, int j) const { return std::binary_search(m_adjacent[i].begin(), m_adjacent[i].end(), j); }

    // The first remaining tetrahedron other than i and j that neighbours both; -1 when none.
    int ThirdNeighbour(int i, int j) const
    {
        for (int k : m_adjacent[i])
            if (k != j && m_alive[k] && Adjacent(j, k)) return k;
        return -1;
    }

    void AddCorners(int e, std::vector<Vec3>& u) const
    {
        for (int k = 0; k < 4; ++k) u.push_back(m_vertices[m_elements[e].v[k]]);
    }

    // The first of the five points whose other four lie in one plane is the apex of a pyramid over them.
    bool PyramidFrom5(const std::vector<Vec3>& p, Primitive& out) const
    {
        for (int a = 0; a < 5; ++a) {
            Vec3 l[4];
            int n = 0;
            for (int i = 0; i < 5; ++i)
                if (i != a) l[n++] = p[i];
            if (!COPLANAR_CHECK(l[0], l[1], l[2], l[3], m_tol)) continue;
            const Triangle t = {p[a], l[0], l[1]};
            Triangle paired;
            if (!MATCH_TRIANGLES(t, {p[a], l[2], l[3]}, paired, m_tol)) return false;
            out = {t, paired};
            return true;
        }
        return false;
    }

    bool PrismFrom6(const std::vector<Vec3>& p, Primitive& out) const
    {
        for (int i = 1; i < 6; ++i)
            for (int j = 1; j < 6; ++j) {
                if (j == i) continue;
                Triangle b;
                int n = 0;
                for (int k = 1; k < 6; ++k)
                    if (k != i && k != j) b[n++] = p[k];
                const Triangle t = {p[0], p[i], p[j]};
                Triangle paired;
                if (MATCH_TRIANGLES(t, b, paired, m_tol)) {
                    out = {t, paired};
                    return true;
                }
            }
        return false;
    }

    double ElementVolume(int e) const
    {
        const int* v = m_elements[e].v;
        return TetraVolume(m_vertices[v[0]], m_vertices[v[1]], m_vertices[v[2]], m_vertices[v[3]], m_tol);
    }

    // A merged primitive must be the same body as its tetrahedra: convex (every corner on the inner side of
    // every face) and of their total volume. Two tetrahedra on a four-sided base with a reflex corner, for one,
    // pair into a primitive over another base.
    bool SameBody(const Primitive& merged, double volume) const
    {
        const double v = PrismVolume(merged.t, merged.b, m_tol);
        if (!(std::fabs(v - volume) <= 1e-9 * volume)) return false;
        Triangle t = merged.t, b = merged.b;
        FaceList faces;
        if (!TrianPoly(t, b, faces, m_tol, false)) return false;
        double scale = 0;
        for (int k = 0; k < 3; ++k)
            scale = std::max({scale, Length(Sub(merged.t[k], merged.b[0])), Length(Sub(merged.b[k], merged.b[0]))});
        int start = 0;
        for (int f = 0; f < faces.nface; ++f) {
            const Vec3* p = faces.v + start;
            start += faces.counts[f];
            const Vec3 inward = Cross(Sub(p[1], p[0]), Sub(p[2], p[1]));
            const double len = Length(inward);
            if (!(len > 0)) return false;
            for (int k = 0; k < 6; ++k) {
                const Vec3& c = k < 3 ? merged.t[k] : merged.b[k - 3];
                if (Dot(Sub(c, p[0]), inward) / len < -1e-9 * scale) return false;
            }
        }
        return true;
    }

    static long long Key(int i, int j) { return (static_cast<long long>(i) << 32) | static_cast<unsigned>(j); }
    bool BeforeResume(int i, int j) const { return i < m_ri || (i == m_ri && j < m_rj); }

    // Tries to merge the neighbours i < j (with their first common neighbour, when there is one).
    bool TryPair(int i, int j, bool fromScan)
    {
        const int k = ThirdNeighbour(i, j);
        const auto cached = m_failed.find(Key(i, j));
        if (cached != m_failed.end() && cached->second == k) return false;
        std::vector<Vec3> u;
        AddCorners(i, u);
        AddCorners(j, u);
        if (k >= 0) AddCorners(k, u);
        UniquePoints(u, m_tol);
        Primitive merged;
        bool ok = k < 0 ? (u.size() == 5 && PyramidFrom5(u, merged)) : (u.size() == 6 && PrismFrom6(u, merged));
        if (ok) ok = SameBody(merged, ElementVolume(i) + ElementVolume(j) + (k >= 0 ? ElementVolume(k) : 0.0));
        if (!ok) {
            m_failed[Key(i, j)] = k;
            return false;
        }
        if (fromScan) {
            m_ri = i;
            m_rj = j;
        }
        m_merged.push_back(merged);
        for (int dead : {i, j, k})
            if (dead >= 0) m_alive[dead] = false;
        // Pairs that were refused with one of the merged tetrahedra as their third neighbour are tried again.
        for (int dead : {i, j, k}) {
            if (dead < 0) continue;
            const auto& around = m_adjacent[dead];
            for (std::size_t x = 0; x < around.size(); ++x)
                for (std::size_t y = x + 1; y < around.size(); ++y) {
                    const int a = around[x], b = around[y];
                    if (m_alive[a] && m_alive[b] && Adjacent(a, b) && BeforeResume(a, b)) m_pending.insert({a, b});
                }
        }
        return true;
    }

    // One merge at most: the first pair in the order (i, j), i < j, that merges. The pairs before the resume
    // point are known to fail unless listed as pending.
    bool FindMerge()
    {
        while (!m_pending.empty()) {
            const auto [i, j] = *m_pending.begin();
            m_pending.erase(m_pending.begin());
            if (m_alive[i] && m_alive[j] && TryPair(i, j, false)) return true;
        }
        const int n = static_cast<int>(m_elements.size());
        for (; m_ri < n; ++m_ri, m_rj = 0) {
            if (!m_alive[m_ri]) continue;
            for (int j : m_adjacent[m_ri]) {
                if (j <= m_ri || j < m_rj || !m_alive[j]) continue;
                if (TryPair(m_ri, j, true)) return true;
            }
        }
        return false;
    }

    const std::vector<Primitive>& m_prims;
    double m_tol;
    std::vector<Vec3> m_vertices;
    std::vector<Element> m_elements;
    std::vector<bool> m_alive;
    std::vector<std::vector<int>> m_adjacent;
    std::vector<Primitive> m_merged;
    std::unordered_map<long long, int> m_failed;
    std::set<std::pair<int, int>> m_pending;
    int m_ri = 0, m_rj = 0;
};

}  // namespace
}  // namespace kvgrav

using namespace kvgrav;

extern "C" {

void FILETETRATOPOLY(char* input, int& /*inputLength*/, int& n, char* output, int& /*outputLength*/, int& nOut,
                     double& /*volumeTol*/, double& tol)
{
    n = -1;
    nOut = -1;
    try {
        std::vector<Primitive> prims;
        if (!ReadPrimitiveFile(FieldName(input), prims)) return;
        n = static_cast<int>(prims.size());
        const std::string out = FieldName(output);
        if (!AllTetra(prims, tol)) {
            if (WritePrimitiveFile(out, prims)) nOut = n;
            return;
        }
        Merger merger(prims, tol);
        switch (merger.Build()) {
        case MeshResult::TooManyVertices:
            Say("Tetrahedral mesh of " + FieldName(input) + " has more than 2000 corners");
            return;
        case MeshResult::NotFourCorners:
            // A tetrahedron without four distinct corners: the file is copied as it is.
            if (WritePrimitiveFile(out, prims)) nOut = n;
            return;
        case MeshResult::NoMemory: return;
        case MeshResult::Ok: break;
        }
        const std::vector<Primitive> merged = merger.Merge();
        if (WritePrimitiveFile(out, merged)) nOut = static_cast<int>(merged.size());
    } catch (const std::bad_alloc&) {
        Say(kAllocationError);
        nOut = -1;
    }
}

}  // extern "C"
