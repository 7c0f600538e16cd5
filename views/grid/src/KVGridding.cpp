#include "kv/grid/KVGridding.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "GridHost.h"
#include "kv/core/KVGridFile.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/gridding/blanking.h"
#include "kv/gridding/grid_layout.h"
#include "kv/gridding/leading_digits.h"
#include "kv/interp/scatter_fit.h"
#include "kv/missing.h"
#include "kv/prompt.h"

namespace kvgrid {

double TruncateSpacing(double x)
{
    if (!std::isfinite(x) || x <= 0) return 0.0;
    const double l = std::log10(x);
    const double p = l > 0 ? 100.0 : std::pow(10.0, std::ceil(std::fabs(l)) + 1);
    const double scaled = std::trunc(p * x);
    if (scaled >= 9.0e18) return scaled / p;
    return static_cast<double>(static_cast<std::int64_t>(scaled)) / p;
}

}  // namespace kvgrid

namespace {

constexpr float kBlankFloat = kv::kMissingFloat;
constexpr double kDegree = 0.017453292522222223;

// A location's value takes part when it is below the single-precision 1e20; its coordinates when they are finite
// and farther than tolerance from 1e30.
bool usableValue(double v)
{
    return v < static_cast<double>(1e20f);
}

bool usableCoordinate(double c, double tolerance)
{
    return std::isfinite(c) && std::fabs(c - 1e30) > tolerance;
}

// Room for n elements in v: its memory is kept when it holds n already, else made for exactly n (and not written
// yet). Throws std::bad_alloc.
template <class T>
void makeRoom(std::vector<T>& v, std::size_t n)
{
    if (v.size() == n) return;
    std::vector<T>().swap(v);
    v.reserve(n);
}

// n copies of value in v, written over v's elements when it holds n already (never zero-filled first).
template <class T>
void refill(std::vector<T>& v, std::size_t n, T value)
{
    makeRoom(v, n);
    v.assign(n, value);
}

}  // namespace

struct CKVGridding::Work {
    // Node-sized: the interpolated values, the z-levels, the marks of the nodes near data; the size of
    // m_pNearNodes.
    std::vector<float> values, levels;
    std::vector<unsigned char> near;
    long nearSize = 0;
    // Location-sized: the points in single precision, and the copy that the tiled search shifts in place.
    std::vector<float> x, y, z, v;
    std::vector<Point_dbl> search;
};

CKVGridding::CKVGridding(CKVGridDoc* document) : m_pDoc(document), m_work(std::make_unique<Work>())
{
}

CKVGridding::~CKVGridding()
{
    delete[] m_pNearNodes;
}

void CKVGridding::BuildGeometry()
{
    m_points.clear();
    m_nodes.clear();
    m_pGeometry.reset();
    m_pLines = std::make_unique<CProfileGeometry_dbl>();
    kvgridhost::Progress progress("Defaults...", 100, 100, FALSE, 0);
    progress.SetRange(0, 100, 1);
    const int total = std::max(m_pDoc->GetTotalLocationCount(), 1);
    long taken = 0;
    for (int line = 0; line < m_pDoc->GetLineCount(); ++line) {
        if (m_pDoc->IsLineDeleted(line)) continue;
        std::vector<double*> locations;
        const int count = m_pDoc->GetLocationCount(line);
        for (int loc = 0; loc < count; ++loc) {
            if (m_pDoc->IsLocationDeleted(line, loc)) continue;
            const double x = m_pDoc->GetX(line, loc), y = m_pDoc->GetY(line, loc);
            if (!usableValue(m_pDoc->GetValue(line, loc)) || !usableCoordinate(x, 1e-6) || !usableCoordinate(y, 1e-6) ||
                !m_pDoc->IsInFrame(line, loc))
                continue;
            locations.push_back(new double[3]{x, y, 0.0});
            m_points.push_back({x, y});
            ++taken;
        }
        progress.SetPos(static_cast<int>(taken * 100 / total));
        if (locations.empty()) continue;
        auto** array = new double*[locations.size()];
        std::copy(locations.begin(), locations.end(), array);
        m_pLines->SetProfile(array, static_cast<int>(locations.size()), std::string());
    }
    m_pGeometry = std::make_unique<CDataGridding_dbl>(m_pLines.get(), 20);
    m_pGeometry->Initialize(0, 1);
    m_pGeometry->AutoCalculGridCell();
    progress.Clear();
}

BOOL CKVGridding::UpdateDefaults()
{
    if (!m_bDataChanged && !m_bExtentChanged) return TRUE;
    const bool existed = m_pGeometry != nullptr;
    double dx = 0, dy = 0, angle = 0;
    if (existed) {
        dx = m_pGeometry->GetDeltaX();
        dy = m_pGeometry->GetDeltaY();
        angle = m_pGeometry->GetAngle(0);
    }
    BuildGeometry();
    m_radius = kvgrid::TruncateSpacing(0.75 * m_pGeometry->GetAverDistBtwLines());
    m_locationSpacing = kvgrid::TruncateSpacing(m_pGeometry->GetAverDistBtwLocs());
    m_lineSpacing = kvgrid::TruncateSpacing(m_pGeometry->GetAverDistBtwLines());
    if (existed && m_bExtentChanged) {
        m_pGeometry->SetAngle(angle, 0);
        if (dx > 1e-6 && dy > 1e-6) {
            double uLow, uHigh, vLow, vHigh;
            m_pGeometry->GetLocalGridBounds(uLow, uHigh, vLow, vHigh);
            if (std::trunc((uHigh - uLow) / dx) > 2 && std::trunc((vHigh - vLow) / dy) > 2) {
                m_pGeometry->SetDeltaX(dx);
                m_pGeometry->SetDeltaY(dy);
            }
        }
    }
    m_bExtentChanged = FALSE;
    return TRUE;
}

void CKVGridding::FindNodesNearData(const std::vector<KVGridPoint>& points, double x0, double y0, double uMin,
                                    double vMin, double dU, double dV, int nU, int nV, double angle, HWND view)
{
    m_nNearNodes = 0;
    const long size = std::max(static_cast<long>(nU) * nV, 1L);
    if (!m_pNearNodes || m_work->nearSize != size) {
        delete[] m_pNearNodes;
        m_pNearNodes = new (std::nothrow) int[static_cast<std::size_t>(size)];
        m_work->nearSize = m_pNearNodes ? size : 0;
    }
    if (!m_pNearNodes) return;
    // The search works on a copy: the fast one shifts the points in place.
    std::vector<Point_dbl>& copy = m_work->search;
    copy.clear();
    copy.reserve(points.size());
    for (const KVGridPoint& p : points) copy.push_back({p.x, p.y});
    int found = 0;
    if (m_bFastBlanking) {
        Find_Invalid_Data_LocusFastSplit(3, &copy, x0, y0, uMin, vMin, dU, dV, nU, nV, angle, m_radius, &m_pNearNodes,
                                         &found, view);
    } else {
        std::vector<Point_dbl> nodes;
        nodes.reserve(m_nodes.size());
        for (const KVGridPoint& p : m_nodes) nodes.push_back({p.x, p.y});
        Find_Invalid_Data_Locus(&copy, &nodes, m_radius, &m_pNearNodes, &found);
    }
    m_nNearNodes = found;
}

void CKVGridding::BlankNodesFarFromData(float* values, long count) const
{
    std::vector<unsigned char>& near = m_work->near;
    refill<unsigned char>(near, static_cast<std::size_t>(count), 0);
    for (int k = 0; k < m_nNearNodes; ++k)
        if (m_pNearNodes[k] >= 0 && m_pNearNodes[k] < count) near[static_cast<std::size_t>(m_pNearNodes[k])] = 1;
    for (long k = 0; k < count; ++k)
        if (!near[static_cast<std::size_t>(k)]) values[k] = kBlankFloat;
}

BOOL CKVGridding::Interpolate(HWND view)
{
    if (!m_pGeometry) return FALSE;
    OutputGrid record{};
    m_pGeometry->GetGridInOutputStruct(&record, 1);
    const int nU = record.nU, nV = record.nV;
    const std::int64_t wanted = static_cast<std::int64_t>(nU) * nV;
    if (nU < 1 || nV < 1 || wanted > INT_MAX) {
        AfxMessageBox("The grid is too large.");
        return FALSE;
    }
    const long count = static_cast<long>(wanted);
    kvgridhost::Progress progress("", 100, 100, FALSE, 0);
    const float dU = (record.uMax - record.uMin) / static_cast<float>(std::max(nU - 1, 1));
    const float dV = (record.vMax - record.vMin) / static_cast<float>(std::max(nV - 1, 1));
    // The rotation centre in double: the record's float centre would move the nodes by up to a quarter metre
    // at survey coordinates.
    const double xCenter = m_pGeometry->GetXCenter(), yCenter = m_pGeometry->GetYCenter();
    const double a = record.angle * kDegree, ca = std::cos(a), sa = std::sin(a);
    // Node k = i + j nU about the double centre.
    const auto nodeAt = [&](int i, int j, double& x, double& y) {
        const double v = j * static_cast<double>(dV) + record.vMin;
        const double u = i * static_cast<double>(dU) + record.uMin;
        x = u * ca - v * sa + xCenter;
        y = v * ca + u * sa + yCenter;
    };
    // A grid of as many nodes as the document holds is written over the document's arrays once it is made:
    // fresh arrays would cost a page fault per page of their first writes.
    const auto docHoldsCount = [&] {
        return m_pDoc->m_pNodeX && m_pDoc->m_pNodeY && m_pDoc->m_pNodeZ && m_pDoc->GetNodeCount() == count;
    };
    std::unique_ptr<double[]> X, Y, Z;
    std::vector<float>& values = m_work->values;
    std::vector<float>& levels = m_work->levels;
    const auto newNodes = [&] {
        try {
            X.reset(NewGridNodes(count));
            Y.reset(NewGridNodes(count));
            Z.reset(NewGridNodes(count));
        } catch (const std::bad_alloc&) {
            X.reset();
        }
        return X && Y && Z;
    };
    // Everything is allocated before anything is written, so that a grid too large for the memory is refused
    // before it is touched.
    bool made = true;
    try {
        made = docHoldsCount() || newNodes();
        if (made) {
            makeRoom(values, static_cast<std::size_t>(count));
            makeRoom(levels, static_cast<std::size_t>(count));
        }
        // The exhaustive search tests the node positions one by one; the tiled one works on the grid itself.
        m_nodes.clear();
        if (made && m_bBlank && !m_bFastBlanking) m_nodes.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        made = false;
    }
    if (!made) {
        std::vector<float>().swap(values);
        std::vector<float>().swap(levels);
        AfxMessageBox("The grid is too large.");
        return FALSE;
    }
    // Every node is blank until the interpolation writes it; every z-level is 1.
    values.assign(static_cast<std::size_t>(count), kBlankFloat);
    levels.assign(static_cast<std::size_t>(count), 1.0f);
    if (!m_nodes.empty())
        for (int j = 0; j < nV; ++j)
            for (int i = 0; i < nU; ++i) {
                KVGridPoint& p = m_nodes[static_cast<std::size_t>(j) * nU + i];
                nodeAt(i, j, p.x, p.y);
            }

    // The points go into single precision about a round reference near the centre.
    const double refX = std::fabs(xCenter) > 10000 ? kvgrid::RoundToLeadingDigits(xCenter) : 0.0;
    const double refY = std::fabs(yCenter) > 10000 ? kvgrid::RoundToLeadingDigits(yCenter) : 0.0;
    record.xCenter = static_cast<float>(xCenter - refX);
    record.yCenter = static_cast<float>(yCenter - refY);

    const int total = std::max(m_pDoc->GetTotalLocationCount(), 0);
    std::vector<float>&px = m_work->x, &py = m_work->y, &pz = m_work->z, &pv = m_work->v;
    px.clear();
    py.clear();
    pv.clear();
    px.reserve(static_cast<std::size_t>(total));
    py.reserve(static_cast<std::size_t>(total));
    pv.reserve(static_cast<std::size_t>(total));
    std::vector<KVGridPoint>& gridded = m_griddedPoints;
    gridded.clear();
    gridded.reserve(static_cast<std::size_t>(total));
    progress.SetText("Loading data...");
    progress.SetRange(0, 100, 1);
    progress.SetPos(0);
    for (int line = 0; line < m_pDoc->GetLineCount(); ++line) {
        if (m_pDoc->IsLineDeleted(line)) continue;
        progress.SetPos(total > 0 ? static_cast<int>(static_cast<long>(px.size()) * 100 / total) : 0);
        const int locations = m_pDoc->GetLocationCount(line);
        for (int loc = 0; loc < locations; ++loc) {
            if (m_pDoc->IsLocationDeleted(line, loc)) continue;
            const double x = m_pDoc->GetX(line, loc), y = m_pDoc->GetY(line, loc), value = m_pDoc->GetValue(line, loc);
            if (!usableValue(value) || !usableCoordinate(x, 1e-5) || !usableCoordinate(y, 1e-5)) continue;
            const float fx = static_cast<float>(x - refX), fy = static_cast<float>(y - refY);
            if (!std::isfinite(fx) || !std::isfinite(fy)) continue;
            px.push_back(fx);
            py.push_back(fy);
            pv.push_back(static_cast<float>(value));
            gridded.push_back({x, y});
        }
    }
    pz.assign(px.size(), 0.0f);
    progress.Clear();
    // A radius of 0 would keep no node at all: blanking is skipped then.
    const bool blank = m_bBlank && m_radius > 0 && std::isfinite(m_radius);
    if (blank) {
        FindNodesNearData(gridded, xCenter, yCenter, record.uMin, record.vMin, dU, dV, nU, nV, a, view);
        progress.Clear();
    }
    float* out = values.data();
    float tolerance = static_cast<float>(0.001 * (m_pDoc->m_dValueMax - m_pDoc->m_dValueMin));
    int iterations = m_nMaxIterations, flag = 1, status = 0;
    const int n = static_cast<int>(px.size());
    if (n > 0) {
        if (m_nMethod == 5)
            Interp_2D_3D_MinCurv_no_grad(n, px.data(), py.data(), pz.data(), pv.data(), 5, &record, levels.data(), out,
                                         &status, tolerance, iterations, flag, view);
        else
            Interp_2D_3D_no_grad_remove(n, px.data(), py.data(), pz.data(), pv.data(), m_nMethod, &record,
                                        levels.data(), out, &status, view);
    }
    if (blank) {
        progress.Clear();
        if (m_pNearNodes) BlankNodesFarFromData(out, count);
    }
    const auto isBlank = [](float o) {
        return !std::isfinite(o) || std::fabs(o - kBlankFloat) < 1e-4f;
    };
    long valued = 0;
    for (long k = 0; k < count; ++k) valued += isBlank(out[k]) ? 0 : 1;
    // A grid without a single value is no grid: the previous one stays.
    if (valued == 0) {
        AfxMessageBox("No grid node could be interpolated from these data.");
        return FALSE;
    }
    // Nothing may have replaced the document's grid meanwhile; if it did, the grid gets arrays of its own.
    if (!X && !docHoldsCount() && !newNodes()) {
        AfxMessageBox("The grid is too large.");
        return FALSE;
    }
    double* x = X ? X.get() : m_pDoc->m_pNodeX;
    double* y = X ? Y.get() : m_pDoc->m_pNodeY;
    double* z = X ? Z.get() : m_pDoc->m_pNodeZ;
    for (int j = 0; j < nV; ++j)
        for (int i = 0; i < nU; ++i) {
            const long k = static_cast<long>(j) * nU + i;
            nodeAt(i, j, x[k], y[k]);
            const float o = out[k];
            z[k] = isBlank(o) ? 1e30 : static_cast<double>(o);
        }
    if (X) m_pDoc->SetNodes(std::move(X), std::move(Y), std::move(Z), count);
    m_uMax = record.uMax;
    m_uMin = record.uMin;
    m_vMax = record.vMax;
    m_vMin = record.vMin;
    m_dU = dU;
    m_dV = dV;
    m_nU = nU;
    m_nV = nV;
    m_angle = record.angle;
    m_xCenter = xCenter;
    m_yCenter = yCenter;
    m_currentRadius = m_radius;
    m_bHasGrid = TRUE;
    m_bDataChanged = FALSE;
    return TRUE;
}

void CKVGridding::SetGridFromFile(double uMin, double uMax, double vMin, double vMax, int nU, int nV, double xCenter,
                                  double yCenter, float angle, double radius)
{
    m_bDataChanged = TRUE;
    UpdateDefaults();
    if (m_pGeometry) {
        OutputGrid record{static_cast<float>(uMin),
                          static_cast<float>(uMax),
                          static_cast<float>(vMin),
                          static_cast<float>(vMax),
                          static_cast<float>(xCenter),
                          static_cast<float>(yCenter),
                          angle,
                          nU,
                          nV};
        m_pGeometry->GetGridFromOutputStruct(&record, 1);
        // The record holds the centre in single precision; the geometry takes it whole.
        if (nU >= 2 && nV >= 2) m_pGeometry->SetCenter(xCenter, yCenter);
    }
    if (std::fabs(radius) > 0.001) {
        m_radius = radius;
        m_currentRadius = radius;
    }
    m_uMin = static_cast<float>(uMin);
    m_uMax = static_cast<float>(uMax);
    m_vMin = static_cast<float>(vMin);
    m_vMax = static_cast<float>(vMax);
    m_nU = nU;
    m_nV = nV;
    m_xCenter = xCenter;
    m_yCenter = yCenter;
    m_angle = angle;
    m_dU = static_cast<float>((uMax - uMin) / std::max(nU - 1, 1));
    m_dV = static_cast<float>((vMax - vMin) / std::max(nV - 1, 1));
    m_bHasGrid = TRUE;
    m_bDataChanged = FALSE;
    m_bExtentChanged = FALSE;
}

void CKVGridding::SetCenter(double x, double y)
{
    if (m_pGeometry) m_pGeometry->SetCenter(x, y);
}

void CKVGridding::RestoreGeometry()
{
    if (!m_bHasGrid) return;
    if (m_pGeometry) {
        OutputGrid record{m_uMin,  m_uMax, m_vMin, m_vMax, static_cast<float>(m_xCenter), static_cast<float>(m_yCenter),
                          m_angle, m_nU,   m_nV};
        m_pGeometry->GetGridFromOutputStruct(&record, 1);
        if (m_nU >= 2 && m_nV >= 2) m_pGeometry->SetCenter(m_xCenter, m_yCenter);
    }
    m_radius = m_currentRadius;
    m_bDataChanged = FALSE;
}

double CKVGridding::GetAngle(BOOL inDegrees) const
{
    return inDegrees ? m_angle : m_angle * 3.141592654 / 180;
}
