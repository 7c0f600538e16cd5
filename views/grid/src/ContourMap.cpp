#include "ContourMap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

#include "GridAxes.h"
#include "KVGridView.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/grid/KVGridding.h"

namespace {

// A node value above the single-precision 1e20 blanks the cell's centre; a triangle value above the
// single-precision 1e29 blanks the triangle.
constexpr double kCentreBlank = 1.0000000200408773e20;
constexpr double kTriangleBlank = 1.0000000150474662e29;
constexpr double kOrderStart = 1.0000000150474662e30;
constexpr double kTie = 1e-15;
constexpr double kFlat = 1e-13;

// Truncation toward zero of a device coordinate, kept inside the int range (and 0 for what is not a number).
int toDevice(double d)
{
    if (!(d == d)) return 0;
    if (d >= 1e9) return 1000000000;
    if (d <= -1e9) return -1000000000;
    return static_cast<int>(d);
}

bool blank(double v)
{
    return !std::isfinite(v) || v > kTriangleBlank;
}

double cross(const POINT& o, const POINT& a, const POINT& b)
{
    return double(a.x - o.x) * double(b.y - o.y) - double(a.y - o.y) * double(b.x - o.x);
}

double area2(const POINT* p, int n)
{
    double s = 0;
    for (int k = 0; k < n; ++k) {
        const POINT& a = p[k];
        const POINT& b = p[(k + 1) % n];
        s += double(a.x) * b.y - double(b.x) * a.y;
    }
    return s;
}

// Twice the area of the convex hull of the points (monotone chain). Bands have at most five points: those stay on
// the stack.
double hullArea2(const POINT* in, int n)
{
    POINT small[8], hull[16];
    std::vector<POINT> big, bigHull;
    POINT* p = small;
    POINT* h = hull;
    if (n > 8) {
        big.assign(in, in + n), bigHull.resize(2 * std::size_t(n));
        p = big.data(), h = bigHull.data();
    } else {
        std::copy(in, in + n, small);
    }
    std::sort(p, p + n, [](const POINT& a, const POINT& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::size_t k = 0;
    for (std::size_t i = 0; i < std::size_t(n); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    for (std::size_t i = std::size_t(n) - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    return k > 1 ? std::fabs(area2(h, static_cast<int>(k - 1))) : 0.0;
}

}  // namespace

// Pens and brushes of the colours met in one drawing, made once each.
struct CContourMap::Tools {
    std::unordered_map<COLORREF, std::unique_ptr<CPen>> pens;
    std::unordered_map<COLORREF, std::pair<std::unique_ptr<CPen>, std::unique_ptr<CBrush>>> fills;
    int width = 1;
    CDC* dc = nullptr;
    CPen* oldPen = nullptr;
    CBrush* oldBrush = nullptr;
    bool selected = false;
    COLORREF linePen = 0xFFFFFFFF, fillColour = 0xFFFFFFFF;
    bool fillSelected = false;

    void remember()
    {
        if (selected) return;
        oldPen = dc->GetCurrentPen();
        oldBrush = dc->GetCurrentBrush();
        selected = true;
    }
    void line(COLORREF c)
    {
        remember();
        if (c == linePen && !fillSelected) return;
        auto& pen = pens[c];
        if (!pen) pen = std::make_unique<CPen>(PS_SOLID, width, c);
        dc->SelectObject(pen.get());
        linePen = c;
        fillSelected = false;
    }
    void fill(COLORREF c)
    {
        remember();
        if (c == fillColour && fillSelected) return;
        auto& f = fills[c];
        if (!f.first) {
            f.first = std::make_unique<CPen>(PS_SOLID, 1, c);
            f.second = std::make_unique<CBrush>(c);
        }
        dc->SelectObject(f.first.get());
        dc->SelectObject(f.second.get());
        fillColour = c;
        linePen = 0xFFFFFFFF;
        fillSelected = true;
    }
    void restore()
    {
        if (!selected) return;
        // What was selected before comes back, none included: the context keeps nothing of ours.
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
        selected = false;
    }
};

// The bands of a redraw without lines, put straight into the pixels of the layer's bitmap. Each band is what the
// polygon path (CDC::Polygon with a one-pixel pen and a brush of its colour) gives: a band is drawn through that
// path once, on a scratch bitmap of the layer's size, and the pixels it covers are copied; a small band away from
// the edges (at most 8 x 8 pixels) covers the same pixels, relative to its corner, wherever it lies, so its pixels
// are kept by shape and reused. The bands keep their order, so where two share a pixel the later one wins, as on
// the polygon path.
struct CContourMap::DirectFill {
    static constexpr int kSide = 8;  // the largest band kept by shape
    static constexpr int kEdge = 4;  // its distance from the bitmap's edges

    CDC* dc = nullptr;
    CBitmap* layer = nullptr;
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // the layer's pixels, as GetBitmapBits gives them
    CDC scratch;
    CBitmap scratchBitmap;
    CBitmap* scratchOld = nullptr;
    Tools* tools = nullptr;
    std::unordered_map<std::uint64_t, std::uint64_t> shapes;  // shape -> the pixels it covers (row by row)

    // Whether the polygon path on dc draws in the bitmap's own pixels: a memory context in device units with the
    // copy mode and no clip smaller than the bitmap.
    static bool Usable(CDC* dc)
    {
        CBitmap* b = dc ? dc->GetCurrentBitmap() : nullptr;
        if (!b || dc->IsPrinting() || dc->GetMapMode() != MM_TEXT || dc->GetROP2() != R2_COPYPEN) return false;
        const CPoint wo = dc->GetWindowOrg(), vo = dc->GetViewportOrg();
        if (wo.x || wo.y || vo.x || vo.y) return false;
        const CSize size = b->GetSize();
        if (size.cx < 1 || size.cy < 1) return false;
        RECT clip{};
        return dc->GetClipBox(&clip) == SIMPLEREGION && clip.left <= 0 && clip.top <= 0 && clip.right >= size.cx &&
               clip.bottom >= size.cy;
    }

    bool Begin(CDC* target, Tools& scratchTools)
    {
        dc = target;
        layer = dc->GetCurrentBitmap();
        const CSize size = layer->GetSize();
        width = size.cx, height = size.cy;
        const std::size_t count = std::size_t(width) * std::size_t(height);
        pixels.resize(count);
        if (layer->GetBitmapBits(DWORD(count * 4), pixels.data()) != count * 4) return false;
        scratch.CreateCompatibleDC(nullptr);
        if (!scratchBitmap.CreateCompatibleBitmap(&scratch, width, height)) return false;
        scratchOld = scratch.SelectObject(&scratchBitmap);
        const int mode = dc->SetPolyFillMode(ALTERNATE);
        dc->SetPolyFillMode(mode);
        scratch.SetPolyFillMode(mode);
        scratch.KVBeginBatch();
        scratchTools.dc = &scratch;
        tools = &scratchTools;
        return true;
    }

    void Finish()
    {
        tools->restore();
        scratch.KVEndBatch();
        scratch.SelectObject(scratchOld);
        layer->SetBitmapBits(DWORD(pixels.size() * 4), pixels.data());
    }

    static std::uint32_t value(COLORREF c)
    {
        return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }

    // A band's points as traced (not yet in convex order): the shape is known by them, and only a band of a new
    // shape is put into convex order, as the polygon path puts it, before it is drawn.
    void Fill(COLORREF colour, POINT* p, int count)
    {
        if (count < 2) return;
        LONG x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (int k = 1; k < count; ++k) {
            x0 = std::min(x0, p[k].x), x1 = std::max(x1, p[k].x);
            y0 = std::min(y0, p[k].y), y1 = std::max(y1, p[k].y);
        }
        const std::uint32_t v = value(colour);
        const bool keep = count <= 5 && x1 - x0 < kSide && y1 - y0 < kSide && x0 >= kEdge && y0 >= kEdge &&
                          x1 < width - kEdge && y1 < height - kEdge;
        std::uint64_t key = 0;
        if (keep) {
            key = std::uint64_t(count);
            for (int k = 0; k < count; ++k)
                key = (key << 6) | (std::uint64_t(p[k].x - x0) << 3) | std::uint64_t(p[k].y - y0);
            const auto found = shapes.find(key);
            if (found != shapes.end()) {
                put(found->second, x0, y0, v);
                return;
            }
        }
        // Through the polygon path on the scratch bitmap, over a cleared box one pixel wider than the band.
        ConvexOrder(p, count);
        const LONG bx0 = std::max<LONG>(x0 - 1, 0), by0 = std::max<LONG>(y0 - 1, 0);
        const LONG bx1 = std::min<LONG>(x1 + 1, width - 1), by1 = std::min<LONG>(y1 + 1, height - 1);
        if (bx0 > bx1 || by0 > by1) {
            tools->fill(colour);
            scratch.Polygon(p, count);
            return;
        }
        const COLORREF other = colour ^ 0x00FFFFFF;
        scratch.FillSolidRect(bx0, by0, bx1 - bx0 + 1, by1 - by0 + 1, other);
        tools->fill(colour);
        scratch.Polygon(p, count);
        std::uint64_t mask = 0;
        bool outside = false;
        for (LONG y = by0; y <= by1; ++y)
            for (LONG x = bx0; x <= bx1; ++x) {
                if (scratchBitmap.GetPixel(x, y) != colour) continue;
                pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = v;
                if (x < x0 || x > x1 || y < y0 || y > y1)
                    outside = true;
                else if (keep)
                    mask |= std::uint64_t(1) << ((y - y0) * kSide + (x - x0));
            }
        if (keep && !outside) shapes.emplace(key, mask);
    }

    void put(std::uint64_t mask, LONG x0, LONG y0, std::uint32_t v)
    {
        while (mask) {
            const int bit = __builtin_ctzll(mask);
            mask &= mask - 1;
            pixels[std::size_t(y0 + bit / kSide) * std::size_t(width) + std::size_t(x0 + bit % kSide)] = v;
        }
    }
};

CContourMap::CContourMap(CKVGridView* owner) : m_pOwner(owner)
{
    if (owner) m_lfLabels = owner->m_lines.labelFont;
}

CContourMap::~CContourMap() = default;

COLORREF CContourMap::classColour(double v) const
{
    return m_pOwner ? m_pOwner->ValueToColour(v) : RGB(0, 0, 0);
}

void CContourMap::ComputeLevels()
{
    m_levels.clear();
    const CKVGridDoc* doc = m_pOwner ? m_pOwner->m_pDoc : nullptr;
    const double min = doc ? doc->m_dValueMin : 0, max = doc ? doc->m_dValueMax : 0;
    m_levels.push_back(min);
    if (m_nLevels < 2) return;
    const double step = (max - min) / (m_nLevels - 1);
    for (int k = 1; k < m_nLevels; ++k) m_levels.push_back(m_levels.back() + step);
}

void CContourMap::Draw(CDC* dc)
{
    m_allSegments.clear();
    CKVGridDoc* doc = m_pOwner ? m_pOwner->m_pDoc : nullptr;
    if (!doc || !doc->m_pGridding || !doc->m_pNodeX || !doc->m_pNodeY || !doc->m_pNodeZ) return;
    const long nU = doc->m_pGridding->GetNU(), nV = doc->m_pGridding->GetNV();
    if (nU < 1 || nV < 1 || nU * nV > doc->GetNodeCount()) return;
    syncLevels();
    m_inDraw = true;
    Tools tools;
    tools.dc = dc;
    tools.width = m_nLineThickness;
    m_tools = dc ? &tools : nullptr;
    // The bands alone go straight into the layer's pixels.
    Tools scratchTools;
    DirectFill direct;
    if (dc && m_bFilled && !m_bLines && m_directFill && DirectFill::Usable(dc) && direct.Begin(dc, scratchTools))
        m_direct = &direct;
    const double* X = doc->m_pNodeX;
    const double* Y = doc->m_pNodeY;
    const double* Z = doc->m_pNodeZ;
    // The device positions of two rows of nodes at a time.
    std::vector<int> px[2], py[2];
    const auto row = [&](long j, int slot) {
        px[slot].resize(static_cast<std::size_t>(nU));
        py[slot].resize(static_cast<std::size_t>(nU));
        for (long i = 0; i < nU; ++i) {
            px[slot][static_cast<std::size_t>(i)] = m_pOwner->WorldToDeviceX(X[j * nU + i]);
            py[slot][static_cast<std::size_t>(i)] = m_pOwner->WorldToDeviceY(Y[j * nU + i]);
        }
    };
    if (nV >= 2 && nU >= 2) row(0, 0);
    for (long j = 0; j + 1 < nV; ++j) {
        const int lo = static_cast<int>(j & 1), hi = 1 - lo;
        row(j + 1, hi);
        for (long i = 0; i + 1 < nU; ++i) {
            const std::size_t a = static_cast<std::size_t>(i), b = a + 1;
            const double cx[4] = {double(px[lo][a]), double(px[lo][b]), double(px[hi][b]), double(px[hi][a])};
            const double cy[4] = {double(py[lo][a]), double(py[lo][b]), double(py[hi][b]), double(py[hi][a])};
            const long k0 = j * nU + i;
            const double w[4] = {Z[k0], Z[k0 + 1], Z[k0 + nU + 1], Z[k0 + nU]};
            // A blank corner blanks the centre and with it all four triangles.
            bool anyBlank = false;
            for (double z : w) anyBlank = anyBlank || !(z <= kCentreBlank);
            if (anyBlank) continue;
            const double centreX = toDevice(std::fabs(cx[0] - cx[2]) * 0.5 + std::min(cx[0], cx[2]));
            const double centreY = toDevice(std::fabs(cy[3] - cy[1]) * 0.5 + std::min(cy[3], cy[1]));
            const double centreV = (w[0] + w[1] + w[2] + w[3]) * 0.25;
            // Without bands to fill, a cell that no level reaches gives nothing: its triangles need no tracing.
            if (!m_bFilled && m_sortedLevels &&
                !levelWithin(std::min({w[0], w[1], w[2], w[3], centreV}), std::max({w[0], w[1], w[2], w[3], centreV})))
                continue;
            for (int t = 0; t < 4; ++t) {
                const int n = (t + 1) % 4;
                double x[3] = {cx[t], cx[n], centreX}, y[3] = {cy[t], cy[n], centreY}, v[3] = {w[t], w[n], centreV};
                if (TraceTriangle(dc, x, y, v) && m_bLines && dc) DrawTriangleSegments(dc);
            }
        }
    }
    if (m_direct) m_direct->Finish();
    m_direct = nullptr;
    tools.restore();
    m_tools = nullptr;
    m_inDraw = false;
}

bool CContourMap::levelWithin(double lo, double hi) const
{
    const auto k = std::lower_bound(m_pLevelBuffer.begin(), m_pLevelBuffer.end(), lo);
    return k != m_pLevelBuffer.end() && *k <= hi;
}

void CContourMap::syncLevels()
{
    m_pLevelBuffer = m_levels;
    m_levelColours.assign(m_pLevelBuffer.size(), kUnknownColour);
    m_sortedLevels = std::is_sorted(m_pLevelBuffer.begin(), m_pLevelBuffer.end()) &&
                     std::none_of(m_pLevelBuffer.begin(), m_pLevelBuffer.end(), [](double l) { return l != l; });
}

BOOL CContourMap::OrderTriangle(const double z[3], int order[3])
{
    int iMin = -1, iMax = -1;
    double lo = kOrderStart, hi = -kOrderStart;
    for (int k = 0; k < 3; ++k) {
        if (z[k] < lo) {
            lo = z[k];
            iMin = k;
        }
        if (z[k] > hi) {
            hi = z[k];
            iMax = k;
        }
    }
    if (iMin < 0) iMin = 0;
    if (iMax < 0) iMax = iMin == 2 ? 1 : 2;
    const int middle = iMin == iMax ? iMin : 3 - iMin - iMax;
    order[0] = iMin;
    order[1] = middle;
    order[2] = iMax;
    BOOL descending = FALSE;
    const auto set = [&](int a, int b, int c, bool down) {
        order[0] = a;
        order[1] = b;
        order[2] = c;
        descending = down ? TRUE : FALSE;
    };
    if (std::fabs(z[0] - z[1]) < kTie) set(2, 0, 1, z[0] < z[2]);
    if (std::fabs(z[1] - z[2]) < kTie) set(0, 1, 2, z[1] < z[0]);
    if (std::fabs(z[0] - z[2]) < kTie) set(1, 0, 2, z[0] < z[1]);
    return descending;
}

BOOL CContourMap::LevelSegment(double level, const ContourTriangle& t, double x[2], double y[2])
{
    bool first = false, second = false;
    const auto crossed = [level](double a, double b) {
        if (std::fabs(a - b) < kFlat) return false;
        const double lo = std::min(a, b), hi = std::max(a, b);
        return lo <= level && level <= hi;
    };
    // E0 = (T0, T1) and E1 = (T1, T2), each from A to B.
    for (int e = 0; e < 2; ++e) {
        const int A = e, B = e + 1;
        if (!crossed(t.v[A], t.v[B])) continue;
        const double s = (level - t.v[B]) / (t.v[A] - t.v[B]);
        const double px = t.x[B] + s * (t.x[A] - t.x[B]), py = t.y[B] + s * (t.y[A] - t.y[B]);
        const int slot = first ? 1 : 0;
        x[slot] = px;
        y[slot] = py;
        (first ? second : first) = true;
    }
    // E2 = (T2, T0) is always the second point.
    if (crossed(t.v[2], t.v[0])) {
        const double s = (level - t.v[0]) / (t.v[2] - t.v[0]);
        x[1] = t.x[0] + s * (t.x[2] - t.x[0]);
        y[1] = t.y[0] + s * (t.y[2] - t.y[0]);
        second = true;
    }
    if (!first && !second) return FALSE;
    // One crossing alone (a flat edge beside it) gives a segment of one point.
    if (!first) {
        x[0] = x[1];
        y[0] = y[1];
    } else if (!second) {
        x[1] = x[0];
        y[1] = y[0];
    }
    return TRUE;
}

BOOL CContourMap::TraceTriangle(CDC* dc, double x[3], double y[3], double v[3])
{
    // Inside Draw the levels were copied once for all triangles.
    if (!m_inDraw) syncLevels();
    if (blank(v[0]) || blank(v[1]) || blank(v[2])) return FALSE;
    int order[3];
    ContourTriangle t;
    t.descending = OrderTriangle(v, order);
    for (int k = 0; k < 3; ++k) {
        t.x[k] = x[order[k]];
        t.y[k] = y[order[k]];
        t.v[k] = v[order[k]];
    }
    m_triangleSegments.clear();
    const std::vector<double>& L = m_pLevelBuffer;
    const long n = static_cast<long>(L.size());
    // Only the levels between the smallest and the largest value can cut the triangle: with ascending levels
    // those alone are visited, in the same order.
    long first = 0, last = n;
    if (m_sortedLevels) {
        const double lo = std::min({v[0], v[1], v[2]}), hi = std::max({v[0], v[1], v[2]});
        first = std::lower_bound(L.begin(), L.end(), lo) - L.begin();
        last = std::upper_bound(L.begin(), L.end(), hi) - L.begin();
    }
    double sx[2], sy[2];
    const auto visit = [&](long k) {
        if (LevelSegment(L[static_cast<std::size_t>(k)], t, sx, sy))
            m_triangleSegments.push_back({sx[0], sx[1], sy[0], sy[1], L[static_cast<std::size_t>(k)]});
    };
    if (t.descending)
        for (long k = last - 1; k >= first; --k) visit(k);
    else
        for (long k = first; k < last; ++k) visit(k);
    // An uncut triangle takes the level below its lowest (or odd) vertex: that colours it.
    if (m_triangleSegments.empty() && n >= 2) {
        long k = -1;
        if (m_sortedLevels) {
            const long p = (std::lower_bound(L.begin(), L.end(), t.v[0]) - L.begin()) - 1;
            if (p >= 0 && p + 1 < n && t.v[0] < L[static_cast<std::size_t>(p + 1)]) k = p;
        } else {
            for (long q = 0; q + 1 < n; ++q)
                if (L[static_cast<std::size_t>(q)] < t.v[0] && t.v[0] < L[static_cast<std::size_t>(q + 1)]) {
                    k = q;
                    break;
                }
        }
        if (k >= 0) t.v[0] = t.v[1] = t.v[2] = L[static_cast<std::size_t>(k)];
    }
    for (const TriangleSegment& s : m_triangleSegments)
        m_allSegments.push_back({static_cast<float>(s.x1), static_cast<float>(s.y1), static_cast<float>(s.x2),
                                 static_cast<float>(s.y2), s.level});
    if (m_bFilled) FillTriangleBands(dc, t);
    return TRUE;
}

void CContourMap::DrawTriangleSegments(CDC* dc)
{
    Tools local;
    Tools* tools = m_tools && m_tools->dc == dc ? m_tools : &local;
    if (tools == &local) {
        local.dc = dc;
        local.width = m_nLineThickness;
    }
    for (const TriangleSegment& s : m_triangleSegments) {
        tools->line(m_nColourMode == ContourClassColours ? classColour(s.level) : RGB(0, 0, 0));
        dc->MoveTo(toDevice(s.x1), toDevice(s.y1));
        dc->LineTo(toDevice(s.x2), toDevice(s.y2));
    }
    local.restore();
}

COLORREF CContourMap::BandColour(double v) const
{
    const std::vector<double>& L = m_inDraw ? m_pLevelBuffer : m_levels;
    const std::size_t n = L.size();
    if (m_inDraw && m_sortedLevels) {
        const std::size_t k = static_cast<std::size_t>(std::upper_bound(L.begin(), L.end(), v) - L.begin());
        if (k >= 1 && k < n) {
            // The colour of a level is looked up once a drawing.
            COLORREF& c = m_levelColours[k - 1];
            if (c == kUnknownColour) c = classColour(L[k - 1]);
            return c;
        }
        return classColour(v);
    }
    for (std::size_t k = 1; k < n; ++k)
        if (L[k - 1] <= v && v < L[k]) return classColour(L[k - 1]);
    return classColour(v);
}

void CContourMap::ComputeTriangleBands(const ContourTriangle& t)
{
    m_bands.clear();
    const CKVGridDoc* doc = m_pOwner ? m_pOwner->m_pDoc : nullptr;
    const double docMax = doc ? doc->m_dValueMax : 0;
    struct Builder {
        ContourBand b;
        double sum = 0;
        int values = 0;
        void point(double x, double y, double v)
        {
            b.x[b.count] = x;
            b.y[b.count] = y;
            ++b.count;
            sum += v;
            ++values;
        }
        void segment(const TriangleSegment& s)
        {
            point(s.x1, s.y1, s.level);
            point(s.x2, s.y2, s.level);
        }
    };
    const auto finish = [&](Builder& w, double reference) {
        w.b.reference = reference;
        w.b.mean = w.values ? w.sum / w.values : reference;
        w.b.colour = w.b.mean > docMax ? BandColour(w.b.mean) : BandColour(reference);
        m_bands.push_back(w.b);
    };
    const auto vertex = [&](Builder& w, int k) {
        w.point(t.x[k], t.y[k], t.v[k]);
    };
    const std::vector<TriangleSegment>& S = m_triangleSegments;
    if (S.empty()) {
        Builder w;
        for (int k = 0; k < 3; ++k) vertex(w, k);
        finish(w, t.v[0]);
        return;
    }
    bool used1 = false, used2 = false;
    // A middle vertex that a segment passes through lies on a band's edge and in the bands beside it: it is
    // used, so the last band does not take it in again (its hull would cover the bands in between).
    for (const TriangleSegment& s : S) used1 = used1 || s.level == t.v[1];
    // One extra vertex at most (the later test wins); every vertex met counts in the mean.
    const auto extra = [&](Builder& w, bool in1, bool in2) {
        int chosen = -1;
        if (in1) {
            chosen = 1;
            used1 = true;
        }
        if (in2) {
            if (chosen >= 0) {
                w.sum += t.v[1];
                ++w.values;
            }
            chosen = 2;
            used2 = true;
        }
        if (chosen >= 0) vertex(w, chosen);
    };
    {
        Builder w;
        vertex(w, 0);
        w.segment(S[0]);
        const double L0 = S[0].level;
        extra(w, t.v[0] < t.v[1] && t.v[1] < L0, t.v[0] < t.v[2] && t.v[2] < L0);
        finish(w, t.v[0]);
    }
    for (std::size_t e = 1; e < S.size(); ++e) {
        Builder w;
        w.segment(S[e - 1]);
        w.segment(S[e]);
        const double lo = std::min(S[e - 1].level, S[e].level), hi = std::max(S[e - 1].level, S[e].level);
        extra(w, lo < t.v[1] && t.v[1] < hi, lo < t.v[2] && t.v[2] < hi);
        // The band's lower level gives its colour, whichever way the levels were visited.
        finish(w, t.descending ? S[e].level : S[e - 1].level);
    }
    {
        Builder w;
        const TriangleSegment& s = S.back();
        w.segment(s);
        if (!used1 && !used2) {
            vertex(w, 1);
            vertex(w, 2);
            // Downwards the band ends at the two lower vertices: their value lies inside it.
            finish(w, t.descending ? t.v[1] : s.level);
        } else if (used1 && !used2) {
            vertex(w, 2);
            finish(w, t.v[2]);
        } else {
            vertex(w, 1);
            finish(w, t.v[1]);
        }
    }
}

void CContourMap::FillTriangleBands(CDC* dc, const ContourTriangle& t)
{
    ComputeTriangleBands(t);
    if (!dc) return;
    for (ContourBand& b : m_bands) {
        POINT p[5];
        for (int k = 0; k < b.count; ++k) p[k] = {toDevice(b.x[k]), toDevice(b.y[k])};
        FillConvexPolygon(dc, b.colour, p, b.count);
    }
}

void CContourMap::ConvexOrder(POINT* in, int n)
{
    if (n <= 3) return;
    POINT small[8];
    std::vector<POINT> big;
    if (n > 8) big.resize(static_cast<std::size_t>(n));
    POINT* out = n > 8 ? big.data() : small;
    int start = 0;
    for (int k = 1; k < n; ++k)
        if (in[k].x > in[start].x) start = k;
    out[0] = in[start];
    for (int c = 0; c + 1 < n; ++c) {
        const POINT cur = out[static_cast<std::size_t>(c)];
        POINT cand = in[c + 1];
        double dx = double(cand.x) - cur.x, dy = double(cand.y) - cur.y;
        for (int k = 0; k < n; ++k)
            if (std::fabs(dx) < 1e-5 || std::fabs(dy) < 1e-5) {
                cand = in[k];
                dx = double(cand.x) - cur.x;
                dy = double(cand.y) - cur.y;
            }
        for (int k = 0; k < n; ++k)
            if ((double(in[k].y) - cur.y) * dx - (double(in[k].x) - cur.x) * dy < 0) {
                cand = in[k];
                dx = double(cand.x) - cur.x;
                dy = double(cand.y) - cur.y;
            }
        out[static_cast<std::size_t>(c + 1)] = cand;
    }
    // The wrapping can repeat a point and miss a corner (integer points on axis-parallel and collinear edges):
    // then the points are ordered by their angle about the centroid, which is exact for a convex set.
    if (std::fabs(std::fabs(area2(out, n)) - hullArea2(in, n)) > 1e-9) {
        double mx = 0, my = 0;
        for (int k = 0; k < n; ++k) {
            mx += in[k].x;
            my += in[k].y;
        }
        mx /= n;
        my /= n;
        std::stable_sort(in, in + n, [mx, my](const POINT& a, const POINT& b) {
            return std::atan2(a.y - my, a.x - mx) < std::atan2(b.y - my, b.x - mx);
        });
        return;
    }
    std::copy(out, out + n, in);
}

void CContourMap::FillConvexPolygon(CDC* dc, COLORREF colour, POINT* points, int count)
{
    if (!dc || count <= 0) return;
    if (m_direct && m_direct->dc == dc) {
        m_direct->Fill(colour, points, count);
        return;
    }
    ConvexOrder(points, count);
    Tools local;
    Tools* tools = m_tools && m_tools->dc == dc ? m_tools : &local;
    if (tools == &local) local.dc = dc;
    tools->fill(colour);
    dc->Polygon(points, count);
    local.restore();
}

std::vector<std::size_t> CContourMap::LabelIndexes(std::size_t count, int density)
{
    std::vector<std::size_t> out;
    if (std::abs(density) <= 1e-6) return out;
    // Fewer records than the density give a step of 0, which would never end: every record is then taken.
    long step = static_cast<long>(static_cast<double>(count) / density);
    if (step < 1) step = 1;
    for (std::size_t k = 5; k < count; k += static_cast<std::size_t>(step)) out.push_back(k);
    return out;
}

void CContourMap::DrawLinesAndLabels(CDC* dc)
{
    CKVGridDoc* doc = m_pOwner ? m_pOwner->m_pDoc : nullptr;
    if (!dc || !doc || doc->GetNodeCount() <= 0) return;
    const bool printing = dc->IsPrinting() != FALSE;
    Tools tools;
    tools.dc = dc;
    tools.width = m_nLineThickness;
    const auto colourOf = [this](double level) {
        return m_nColourMode == ContourClassColours ? classColour(level) : RGB(10, 10, 10);
    };
    for (const ContourSegmentRecord& s : m_allSegments) {
        const POINT a{toDevice(s.x1), toDevice(s.y1)}, b{toDevice(s.x2), toDevice(s.y2)};
        if (printing && (!m_pOwner->IsInsidePrintArea(&a) || !m_pOwner->IsInsidePrintArea(&b))) continue;
        tools.line(colourOf(s.level));
        dc->MoveTo(a.x, a.y);
        dc->LineTo(b.x, b.y);
    }
    tools.restore();
    if (!m_bLabels) return;
    const UINT oldAlign = dc->SetTextAlign(TA_CENTER | TA_TOP);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const LOGFONT lf = FontForContext(dc, m_lfLabels);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc->SelectObject(&font);
    const COLORREF oldColour = dc->GetTextColor();
    for (std::size_t k : LabelIndexes(m_allSegments.size(), m_nLabelDensity)) {
        const ContourSegmentRecord& s = m_allSegments[k];
        const POINT first{toDevice(s.x1), toDevice(s.y1)};
        if (printing && !m_pOwner->IsInsidePrintArea(&first)) continue;
        const std::string text = FormatLabelValue(s.level, m_bExpLabels, m_nDecimals);
        dc->SetTextColor(colourOf(s.level));
        const CSize extent = dc->GetTextExtent(text);
        const int x = toDevice(std::fabs(double(s.x1) - s.x2) * 0.5 + std::min<double>(s.x1, s.x2));
        const int y = toDevice(std::fabs(double(s.y1) - s.y2) * 0.5 + std::min<double>(s.y1, s.y2) - extent.cy * 0.5);
        dc->TextOut(x, y, text);
    }
    dc->SetTextColor(oldColour);
    dc->SelectObject(oldFont);
    dc->SetBkMode(oldMode);
    dc->SetTextAlign(oldAlign);
}
