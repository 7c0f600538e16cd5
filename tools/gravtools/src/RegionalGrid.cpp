/*
 * Turns scattered longitude, latitude and elevation points into a regular grid file.
 * BuildRegionalGrid projects the points, derives the extents and node counts, merges coinciding
 * points, interpolates and saves, and each step works on the previous one's result. The
 * interpolation runs in single precision around a rounded offset, while the saved node coordinates
 * are full values in double precision. Window texts pass through one shared forwarding object that
 * is connected only during the interpolation call.
 */
#include "RegionalGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "GravChannels.h"
#include "kv/core/KVGridFile.h"
#include "kv/gridding/leading_digits.h"
#include "kv/interp/scatter_fit.h"
#include "kv/projection/map_proj.h"
#include "kv/prompt.h"

namespace kvgrav {
namespace {

// The interpolation library keeps the last window it was given for its later texts. It only ever gets this one,
// which lives as long as the program and hands texts on to the caller's window during a call only.
class ForwardingTarget : public KVMessageTarget {
public:
    // The target is looked up at each message, so texts that arrive outside a ForwardDuring scope
    // go nowhere and return 0.
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        HWND to = m_to;
        return to ? SendMessage(to, message, wParam, lParam) : 0;
    }
    // Posted messages are dropped but reported as accepted; only sent ones are forwarded.
    bool Post(UINT, WPARAM, LPARAM) override { return true; }
    HWND m_to = nullptr;
};

// Constructed at the first call and kept until the program ends, so a pointer the library retains
// stays valid.
ForwardingTarget& Forwarder()
{
    static ForwardingTarget target;
    return target;
}

// Connects the window for one scope and disconnects it on every way out, an exception included. It
// resets to null, not to an earlier window, so scopes must not be nested.
struct ForwardDuring {
    explicit ForwardDuring(HWND to) { Forwarder().m_to = to; }
    ~ForwardDuring() { Forwarder().m_to = nullptr; }
};

}  // namespace

ProjectionEntries LinkedProjection()
{
    return {&Export_DefenseFromLatLonToMerc, &Export_LongitudeToZone};
}

int ZoneOfLongitude(double longitude, const ProjectionEntries& projection)
{
    int zone = 0;
    // The side and the size of the longitude go in separately: -75.5 becomes -1 and 75.5, and 0
    // counts as positive.
    projection.longitudeToZone(longitude < 0 ? -1 : 1, std::fabs(longitude), &zone);
    return zone;
}

bool GridNodeCounts(double xSpan, double ySpan, double cell, int& nU, int& nV)
{
    // Written as a negated comparison so that a NaN cell is refused too.
    if (!(cell > 0) || !std::isfinite(cell) || !std::isfinite(xSpan) || !std::isfinite(ySpan)) return false;
    // A span of 12500 with a cell of 1000 gives 12 nodes, and a span of 900 is raised to 3.
    const double u = std::max(std::trunc(xSpan / cell), 3.0), v = std::max(std::trunc(ySpan / cell), 3.0);
    // The product is formed in double, where it cannot overflow as an int could. With both counts
    // at least 3, the limit also keeps each one within int range.
    if (!(u * v <= 1e8)) return false;
    nU = static_cast<int>(u);
    nV = static_cast<int>(v);
    return true;
}

RegionalGridResult BuildRegionalGrid(const ElevationPoints& p, const RegionalGridSettings& s,
                                     const KVToolProgress& progress, HWND textWindow,
                                     const std::function<void(const std::string&)>& stage)
{
    auto say = [&](const std::string& text) {
        if (stage) stage(text);
    };
    RegionalGridResult result;
    say("Calculate UTM Coordinates...");
    const std::size_t n = std::min({p.lon.size(), p.lat.size(), p.elevation.size()});
    std::vector<double> east, north, elevation;
    east.reserve(n), north.reserve(n), elevation.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        progress.Step(static_cast<int>(i * 100 / std::max<std::size_t>(n, 1)));
        const double lon = p.lon[i], lat = p.lat[i];
        // Preset to missing, so a point that is not projected is counted in result.left by the
        // test below.
        double e = kMissing, no = kMissing;
        // A point without a position would only widen the extents.
        if (IsUsable(lon) && IsUsable(lat))
            s.projection.toMercator(s.polar ? 1 : 0, lat < 0 ? 1 : 0, lon < 0 ? -1 : 1, lon, lat, s.ellipsoid, &e, &no);
        if (!IsUsable(e) || !IsUsable(no)) {
            ++result.left;
            continue;
        }
        east.push_back(e);
        north.push_back(no);
        // A point without an elevation is kept: it still counts for the extents and can take its
        // value from a point merged into it.
        elevation.push_back(IsUsable(p.elevation[i]) ? p.elevation[i] : kMissing);
    }
    progress.Step(0);
    say("");
    if (east.empty()) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "None of the %zu points of the elevation file has a longitude and latitude that can be "
                      "converted to UTM coordinates.\nNo grid was made.",
                      n);
        AfxMessageBox(text);
        return result;
    }
    const auto [eMin, eMax] = std::minmax_element(east.begin(), east.end());
    const auto [nMin, nMax] = std::minmax_element(north.begin(), north.end());
    const double minE = *eMin, maxE = *eMax, minN = *nMin, maxN = *nMax;
    if (!GridNodeCounts(maxE - minE, maxN - minN, s.cell, result.nU, result.nV)) {
        AfxMessageBox("Check settings for grid cell size");
        return result;
    }
    // The extents become relative to the centre: eastings from 400000 to 412500 give xc = 406250
    // and a range of -6250 to 6250.
    const double xc = (minE + maxE) / 2, yc = (minN + maxN) / 2;
    result.uMin = minE - xc, result.uMax = maxE - xc, result.vMin = minN - yc, result.vMax = maxN - yc;
    // Subtracted before the cast to float. Near a northing of 5000000 neighbouring floats are 0.5
    // apart, far too coarse for the 0.001 merge test. The grid centre is shifted by the same
    // offsets, so points and grid share one frame.
    const double offX = kvgrid::RoundToLeadingDigits(xc), offY = kvgrid::RoundToLeadingDigits(yc);
    OutputGrid grid{};
    grid.uMin = static_cast<float>(result.uMin);
    grid.uMax = static_cast<float>(result.uMax);
    grid.vMin = static_cast<float>(result.vMin);
    grid.vMax = static_cast<float>(result.vMax);
    grid.xCenter = static_cast<float>(xc - offX);
    grid.yCenter = static_cast<float>(yc - offY);
    grid.angle = 0;
    grid.nU = result.nU;
    grid.nV = result.nV;

    // Sorted by easting; a point within 0.001 of the previous kept one in both axes is merged into it.
    std::vector<std::size_t> order(east.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return east[a] < east[b]; });
    std::vector<float> x, y, v;
    std::vector<double> sum;
    std::vector<int> count;
    for (std::size_t k : order) {
        const float xk = static_cast<float>(east[k] - offX), yk = static_cast<float>(north[k] - offY);
        const bool missing = !IsUsable(elevation[k]);
        if (!x.empty() && std::fabs(xk - x.back()) < 0.001f && std::fabs(yk - y.back()) < 0.001f) {
            if (!missing) {
                sum.back() += elevation[k];
                ++count.back();
            }
            continue;
        }
        x.push_back(xk);
        y.push_back(yk);
        // A missing first elevation starts with count 0, so it does not weigh on the mean:
        // missing, 100 and 104 merged give 204 / 2 = 102.
        sum.push_back(missing ? 0 : elevation[k]);
        count.push_back(missing ? 0 : 1);
    }
    v.resize(x.size());
    for (std::size_t k = 0; k < x.size(); ++k) v[k] = count[k] > 0 ? static_cast<float>(sum[k] / count[k]) : 1e30f;
    result.used = static_cast<int>(x.size());
    std::vector<float> z(x.size(), 0.0f);
    const std::size_t nodes = static_cast<std::size_t>(result.nU) * result.nV;
    // Nodes the interpolation does not write keep 1e30 and are saved as missing.
    std::vector<float> level(nodes, 0.0f), out(nodes, 1e30f);
    int status = 0;
    say("Build Grid...");
    {
        const ForwardDuring forward(textWindow);
        Interp_2D_3D_no_grad_remove(static_cast<int>(x.size()), x.data(), y.data(), z.data(), v.data(),
                                    kNaturalNeighbour, &grid, level.data(), out.data(), &status, &Forwarder());
    }
    result.gridStatus = status;

    // The first and last nodes lie on the edges, so 12 nodes over 12500 are 12500 / 11, about
    // 1136.4, apart. The spacing can therefore differ from the requested cell.
    const double du = (result.uMax - result.uMin) / std::max(result.nU - 1, 1);
    const double dv = (result.vMax - result.vMin) / std::max(result.nV - 1, 1);
    std::vector<double> X(nodes), Y(nodes), Z(nodes);
    for (int j = 0; j < result.nV; ++j)
        for (int i = 0; i < result.nU; ++i) {
            const std::size_t k = static_cast<std::size_t>(j) * result.nU + i;
            // Adds the full centre, not the rounded offset, because uMin and vMin are relative to
            // that centre.
            X[k] = result.uMin + i * du + xc;
            Y[k] = result.vMin + j * dv + yc;
            // Compared by size, since 1e30 stored as a float is not exactly the double 1e30.
            Z[k] = std::isfinite(out[k]) && std::fabs(out[k]) < 1e29f ? static_cast<double>(out[k]) : kMissing;
        }
    result.xCenter = xc, result.yCenter = yc;
    if (!SaveTGFFile(s.gridPath, result.nU, result.nV, result.uMin, result.uMax, result.vMin, result.vMax, xc, yc, 0, 0,
                     X.data(), Y.data(), Z.data())) {
        AfxMessageBox("Grid file could not be written");
        result.status = KVToolStatus::Failed;
        return result;
    }
    result.status = KVToolStatus::Done;
    return result;
}

}  // namespace kvgrav
