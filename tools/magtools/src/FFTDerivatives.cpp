/*
 * Grids data scattered along survey lines, takes derivatives on the grid by FFT and carries them
 * back to the locations. RunFFTDerivatives checks the settings, then drives the engine: the
 * geometry and points are read from the session, Apply imposes the chosen grid, and Compute
 * interpolates, transforms and interpolates back. Results are written to new or existing channels
 * only at the end. The engine keeps its session, channels and geometry between calls, so
 * SetChannels and BuildGeometry must come before the rest.
 */
#include "FFTDerivatives.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "FFTNodeCount.h"
#include "MagChannels.h"
#include "kv/interp/profile_interp.h"
#include "kv/interp/scatter_fit.h"
#include "kv/magnetics/wave_deriv.h"
#include "kv/prompt.h"
#include "kv/user_messages.h"

namespace kvmag {

namespace {

bool present(double v, double tolerance)
{
    return std::fabs(v - kMissing) > tolerance;
}

// Puts the session back on its line whatever way a pass over the lines ends, so that the views, refreshed after
// it, show the line the user had.
struct LineKeeper {
    explicit LineKeeper(CFileSession& s) : session(s), line(s.GetCurrentProfile()) { }
    ~LineKeeper() { session.SetCurrentProfile(line); }
    CFileSession& session;
    int line;
};

}  // namespace

void CFFTDerivativeEngine::SetChannels(CFileSession* session, int x, int y, int data)
{
    m_session = session;
    m_x = x;
    m_y = y;
    m_data = data;
}

bool CFFTDerivativeEngine::BuildGeometry()
{
    // The grid holds a pointer to m_lines, so it is dropped before the lines are replaced. It
    // stays null if the build fails, which makes the other methods return early.
    m_grid.reset();
    m_lines = std::make_unique<CProfileGeometry_dbl>();
    if (!m_session) return false;
    const LineKeeper keeper(*m_session);
    int added = 0;
    for (int line = 0; line < m_session->GetRealProfileNumber(); ++line) {
        if (m_session->IsProfileMarkedToDelete(line)) continue;
        m_session->SetCurrentProfile(line);
        const std::vector<double> x = ReadChannel(*m_session, m_x, line), y = ReadChannel(*m_session, m_y, line);
        std::vector<double*> points;
        for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
            if (m_session->IsLocMarkedToDelete(line, static_cast<long>(i)) || !present(x[i], 1e-6) ||
                !present(y[i], 1e-6))
                continue;
            points.push_back(new double[3]{x[i], y[i], 0.0});
        }
        // A line without usable points is left out, so line numbers in m_lines can differ from
        // those of the session.
        if (points.empty()) continue;
        double** owned = new double*[points.size()];
        for (std::size_t k = 0; k < points.size(); ++k) owned[k] = points[k];
        // The point arrays and the array of pointers to them are handed over to m_lines; nothing
        // here deletes them.
        m_lines->SetProfile(owned, static_cast<int>(points.size()), "");
        ++added;
    }
    if (added == 0) return false;
    m_grid = std::make_unique<CDataGridding_dbl>(m_lines.get(), 20);
    m_grid->Initialize(0, 1);
    m_grid->AutoCalculGridCell();
    return true;
}

FFTGrid CFFTDerivativeEngine::ProposedGrid()
{
    FFTGrid g;
    if (!m_grid) return g;
    double u0, u1, v0, v1;
    m_grid->GetLocalGridBounds(u0, u1, v0, v1);
    // Widens the bounds by 5 percent of the extent on each side: 0 to 1000 becomes -50 to 1050.
    const double wu = 0.05 * (u1 - u0), wv = 0.05 * (v1 - v0);
    g.minU = u0 - wu, g.maxU = u1 + wu, g.minV = v0 - wv, g.maxV = v1 + wv;
    // At least two nodes each way, so that there is an interval to have a spacing.
    g.nU = std::max(m_grid->GetNU(), 2), g.nV = std::max(m_grid->GetNV(), 2);
    m_grid->SetNU(g.nU);
    m_grid->SetNV(g.nV);
    m_grid->SetLocalGridBounds(g.minU, g.maxU, g.minV, g.maxV);
    g.nU = RoundNodeCount(g.nU), g.nV = RoundNodeCount(g.nV);
    m_grid->SetNU(g.nU);
    m_grid->SetNV(g.nV);
    g.angle = m_grid->GetAngle(1);
    // Read last, so that spacing and centre belong to the widened bounds and the rounded counts.
    g.dU = m_grid->GetDeltaX(), g.dV = m_grid->GetDeltaY();
    g.centreX = m_grid->GetXCenter(), g.centreY = m_grid->GetYCenter();
    g.lineSpacing = m_grid->GetAverDistBtwLines(), g.locationSpacing = m_grid->GetAverDistBtwLocs();
    return g;
}

void CFFTDerivativeEngine::Apply(const FFTGrid& g)
{
    if (!m_grid) return;
    // Constant spacing is switched off first, because here bounds and counts are given and the
    // spacing has to follow. The angle precedes the bounds, which are measured along the turned
    // axes.
    m_grid->SetKeepingDeltaXConst(0);
    m_grid->SetKeepingDeltaYConst(0);
    m_grid->SetAngle(g.angle, 1);
    m_grid->SetLocalGridBounds(g.minU, g.maxU, g.minV, g.maxV);
    m_grid->SetNU(g.nU);
    m_grid->SetNV(g.nV);
}

// Collects the usable locations as floats. Each point's at is its index among all locations of the
// session, so that Compute can write into arrays covering the whole file.
CFFTDerivativeEngine::Points CFFTDerivativeEngine::ReadPoints()
{
    Points p;
    if (!m_session) return p;
    const LineKeeper keeper(*m_session);
    long first = 0;
    for (int line = 0; line < m_session->GetRealProfileNumber(); ++line) {
        const long count = m_session->GetProfileLocationNum(line, 0);
        if (!m_session->IsProfileMarkedToDelete(line)) {
            m_session->SetCurrentProfile(line);
            const std::vector<double> x = ReadChannel(*m_session, m_x, line), y = ReadChannel(*m_session, m_y, line),
                                      v = ReadChannel(*m_session, m_data, line);
            for (long i = 0; i < count && i < static_cast<long>(std::min({x.size(), y.size(), v.size()})); ++i) {
                // Written as a negated comparison so that a NaN is dropped along with the large
                // values.
                if (m_session->IsLocMarkedToDelete(line, i) || !(v[i] < 1e20) || !present(x[i], 1e-5) ||
                    !present(y[i], 1e-5))
                    continue;
                p.x.push_back(static_cast<float>(x[i]));
                p.y.push_back(static_cast<float>(y[i]));
                p.v.push_back(static_cast<float>(v[i]));
                p.at.push_back(first + i);
            }
        }
        first += count;
    }
    return p;
}

KVToolStatus CFFTDerivativeEngine::Compute(int ax, int ay, const Points& p, std::vector<double>& dx,
                                           std::vector<double>& dy, std::vector<double>& dz, HWND window)
{
    // The output vectors must already cover all locations, since p.at is used as an index without
    // a check; entries for unused locations are left as they were.
    if (!m_grid || p.x.empty()) return KVToolStatus::Refused;
    OutputGrid g{};
    m_grid->GetGridInOutputStruct(&g, 1);
    const int nU = g.nU, nV = g.nV;
    // One node gives a divisor of 1 instead of 0. 101 nodes from 0 to 1000 give a spacing of 10.
    const float du = (g.uMax - g.uMin) / std::max(nU - 1, 1), dv = (g.vMax - g.vMin) / std::max(nV - 1, 1);
    const double a = g.angle * 0.017453291666666666;
    const std::size_t nodes = static_cast<std::size_t>(nU) * nV;
    // Nodes with j (along V) fastest.
    std::vector<float> nx(nodes), ny(nodes), nz(nodes, 1.0f);
    for (int i = 0; i < nU; ++i)
        for (int j = 0; j < nV; ++j) {
            const double u = g.uMin + i * du, v = g.vMin + j * dv;
            // Turns the local (u, v) by the grid angle and shifts it to the centre: at 90 degrees,
            // (10, 0) lands 10 above the centre in Y.
            nx[static_cast<std::size_t>(i) * nV + j] = static_cast<float>(u * std::cos(a) - v * std::sin(a) +
                                                                          g.xCenter);
            ny[static_cast<std::size_t>(i) * nV + j] = static_cast<float>(u * std::sin(a) + v * std::cos(a) +
                                                                          g.yCenter);
        }
    const int n = static_cast<int>(p.x.size());
    // Heights are all 1, so the points and nodes lie in one plane. The output starts at 1e30.
    std::vector<float> px = p.x, py = p.y, pz(n, 1.0f), pv = p.v, level(nodes, 1.0f), out(nodes, 1e30f);
    int status = 0;
    Interp_2D_3D_no_grad_remove(n, px.data(), py.data(), pz.data(), pv.data(), 1, &g, level.data(), out.data(), &status,
                                window);
    // ScatterFit's nodes run U fastest: the rows (one per U index) take them transposed.
    std::vector<double> grid(nodes), gu(nodes, kMissing), gv(nodes, kMissing), gz(nodes, kMissing);
    std::vector<double*> rows(nU), ru(nU), rv(nU), rz(nU);
    for (int i = 0; i < nU; ++i) {
        for (int j = 0; j < nV; ++j)
            grid[static_cast<std::size_t>(i) * nV + j] = out[static_cast<std::size_t>(j) * nU + i];
        // The row pointers lead into single blocks, so the derivatives come out in the same node
        // order as nx and ny. The vectors must not be resized while the rows are in use.
        rows[i] = grid.data() + static_cast<std::size_t>(i) * nV;
        ru[i] = gu.data() + static_cast<std::size_t>(i) * nV;
        rv[i] = gv.data() + static_cast<std::size_t>(i) * nV;
        rz[i] = gz.data() + static_cast<std::size_t>(i) * nV;
    }
    if (window) ::SendMessage(window, UM_TEXT, reinterpret_cast<WPARAM>("FFT"), 0);
    // A non-zero return leaves before the caller's vectors are touched.
    if (Export_ComputeFFTDerivativesKnowPercent(ax, ay, nU, nV, du, dv, rows.data(), ru.data(), rv.data(), rz.data()) !=
        0)
        return KVToolStatus::Refused;
    float origin[3] = {g.xCenter, g.yCenter, 1.0f};
    // The three grids share their nodes: one tessellation carries all three back to the locations.
    std::vector<float> back[3], values[3];
    const std::vector<double>* derivs[3] = {&gu, &gv, &gz};
    float* backs[3];
    float* nodeValues[3];
    for (int k = 0; k < 3; ++k) {
        values[k].resize(nodes);
        for (std::size_t q = 0; q < nodes; ++q) values[k][q] = static_cast<float>((*derivs[k])[q]);
        // Starts at 1e30, so a location the interpolation leaves alone is recognised as missing
        // below.
        back[k].assign(n, 1e30f);
        backs[k] = back[k].data();
        nodeValues[k] = values[k].data();
    }
    Export_Interp_From_Profiles_To_ProfilesFormalLargeGridInfoSets(du, dv, g.angle, origin, n, px.data(), py.data(),
                                                                   pz.data(), backs, 1.0f, static_cast<int>(nodes),
                                                                   nx.data(), ny.data(), nz.data(), nodeValues, 3,
                                                                   window);
    for (int q = 0; q < n; ++q) {
        // One missing component makes all three missing, which is why the caller can test dz
        // alone.
        const bool missing = std::fabs(back[0][q]) >= 1e30f || std::fabs(back[1][q]) >= 1e30f ||
                             std::fabs(back[2][q]) >= 1e30f;
        const long at = p.at[q];
        dx[at] = missing ? kMissing : back[0][q];
        dy[at] = missing ? kMissing : back[1][q];
        dz[at] = missing ? kMissing : back[2][q];
    }
    return KVToolStatus::Done;
}

double AvailableMemoryBytes(const std::string& meminfo)
{
    // What the kernel reckons can be had without swapping (free pages, and the caches and buffers it can take
    // back); the free pages alone where it does not say.
    std::ifstream in(meminfo);
    for (std::string line; std::getline(in, line);) {
        // The figure is in units of 1024 bytes: 2048 becomes 2097152.
        unsigned long long kib = 0;
        if (std::sscanf(line.c_str(), "MemAvailable: %llu kB", &kib) == 1) return static_cast<double>(kib) * 1024.0;
    }
    return static_cast<double>(sysconf(_SC_AVPHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

double FFTGridBytes(int nU, int nV)
{
    // Four grids of doubles, their nodes and values in floats, and the complex transforms of WaveDeriv.
    return static_cast<double>(nU) * nV * (4 * 8 + 5 * 4 + 4 * 16);
}

FFTResult RunFFTDerivatives(CFileSession& session, const FFTSettings& s, const KVToolProgress& progress)
{
    FFTResult result;
    // Restores the user's line on every return below.
    LineKeeper keeper(session);
    if (s.x < 0 || s.y < 0 || s.data < 0) return result;
    const double available = AvailableMemoryBytes();
    // Size, names and write access are checked before any data is read or any channel added.
    if (s.grid.nU < 1 || s.grid.nV < 1 || FFTGridBytes(s.grid.nU, s.grid.nV) > available) {
        char text[160];
        std::snprintf(text, sizeof text, "The grid of %d x %d nodes needs more memory than is available.", s.grid.nU,
                      s.grid.nV);
        AfxMessageBox(text);
        return result;
    }
    if (s.create && (RefuseName(s.dxName) || RefuseName(s.dyName) || RefuseName(s.dzName))) return result;
    if (RefuseReadOnly(&session)) return result;

    CFFTDerivativeEngine engine;
    engine.SetChannels(&session, s.x, s.y, s.data);
    const bool geometry = engine.BuildGeometry();
    const CFFTDerivativeEngine::Points points = engine.ReadPoints();
    // Both tests are needed: the geometry looks only at X and Y, so it can succeed where no
    // location has data.
    if (!geometry || points.x.empty()) {
        AfxMessageBox("There are no locations with X, Y and data to grid.");
        return result;
    }
    engine.Apply(s.grid);
    progress.Step(0);
    const long n = session.GetTotalLocationNum(0);
    // Everything starts as missing and the arrays are written whole, so in Overwrite too the
    // locations left out of the gridding end up missing.
    std::vector<double> dx(n, kMissing), dy(n, kMissing), dz(n, kMissing);
    const KVToolStatus computed = engine.Compute(s.ax, s.ay, points, dx, dy, dz, progress.window);
    if (computed != KVToolStatus::Done) {
        result.status = computed;
        return result;
    }
    // A grid that gives no location a value (a single location, say) would only write missing values, in
    // Overwrite over the data itself.
    if (std::none_of(dz.begin(), dz.end(), [](double v) { return !IsMissing(v); })) {
        AfxMessageBox("The derivatives could not be carried back to any location; nothing was written.");
        return result;
    }
    if (s.create) {
        // Inserted only once there are values to write, so a refused run leaves no empty channels
        // behind.
        const std::vector<int> added = InsertChannels(session, -1, {{s.dxName, ""}, {s.dyName, ""}, {s.dzName, ""}});
        if (added.empty()) {
            result.status = KVToolStatus::Failed;
            return result;
        }
        result.dx = added[0], result.dy = added[1], result.dz = added[2];
    } else {
        result.dx = s.dxTarget, result.dy = s.dyTarget, result.dz = s.dzTarget;
    }
    if (n > 0) {
        session.WriteProfChanDataToFile(dx.data(), n, result.dx, 0, 0);
        session.WriteProfChanDataToFile(dy.data(), n, result.dy, 0, 0);
        session.WriteProfChanDataToFile(dz.data(), n, result.dz, 0, 0);
    }
    // Made current before the refresh, so that the views are redrawn with the dz channel selected.
    session.SetCurrentChannel(result.dz);
    session.RefreshSSViews();
    progress.Step(100);
    result.status = KVToolStatus::Done;
    return result;
}

}  // namespace kvmag
