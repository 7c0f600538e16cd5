// Regional elevation grids around a set of stations: a scattered elevation model given by latitude and longitude
// is projected into UTM or UPS (projection.cpp), merged point by point, and gridded by Akima's scattered-data
// interpolation (scattered_grid.cpp) onto axes chosen from a table of cell sizes by latitude.
#include "regional_grid.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "kv/gravity/grav_reduce.h"
#include "kv/interp/scatter_fit.h"
#include "kv/numeric/status_channel.h"
#include "kv/prompt.h"
#include "projection.h"
#include "scattered_grid.h"

namespace kvgrav {
namespace {

// The three tables share one row index: CellSizeRow picks the row from the latitudes, and the
// other two give sizes that become axis steps in projected metres. East-west sizes shrink roughly
// with the cosine of the latitude (928 * cos 60 = 464, tabled 465), while north-south sizes hardly
// change.
constexpr double kTableLatitude[11] = {0, 10, 20, 30, 40, 50, 60, 70, 73, 78, 82};
constexpr double kTableEastWest[11] = {928, 914, 872, 804, 712, 598, 465, 318, 272, 193, 130};
constexpr double kTableNorthSouth[11] = {921, 922, 923, 924, 925, 927, 929, 930, 930, 930, 931};

// The comparison is strict, so the missing mark itself is refused, and a NaN fails it as well.
bool Usable(double v)
{
    return std::fabs(v) < kMissing;
}

// Starts inverted, with lo above hi, so the first Add sets both ends and Empty holds until then.
struct Range {
    double lo = std::numeric_limits<double>::max(), hi = -std::numeric_limits<double>::max();
    void Add(double v)
    {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    bool Empty() const { return lo > hi; }
    // An empty r passes this test, because its lo is the largest double and its hi the lowest.
    // Without usable stations PrepareRegion therefore gets past its box test and returns -3 later.
    bool Contains(const Range& r) const { return lo <= r.lo && hi >= r.hi; }
};

// What the three grid builders share: the stations' box and cell size, the model's box, and the projected,
// merged model points centred on their mean.
struct Region {
    Range stationLat, stationLon, modelLat, modelLon;
    double meanStationLatitude = 0, meanModelLongitude = 0;
    bool polar = false;
    std::vector<PlanePoint> merged;
    // Whatever leaves the grid builders as a position needs this centre added back.
    double cx = 0, cy = 0;
    Range sx, sy, mx, my;  // relative to (cx, cy)
};

// Which zone a point is projected in: that of its own longitude, or one zone for the whole region.
// Longitudes 5.9 and 6.1 fall in zones 31 and 32, so the first choice gives them unrelated
// eastings and the second keeps them in one plane.
enum class Zones { OwnLongitude, MeanModelLongitude };

// Steps up to the stations' projection. Returns 0 to go on, else the failing status (-2 box, -3 empty).
int PrepareRegion(int count, const double* lat, const double* lon, const double* value, const double* sLat,
                  const double* sLon, int n, Zones zones, Region& r, bool& noStations)
{
    double sum = 0;
    int stations = 0;
    for (int i = 0; i < n; ++i) {
        if (!Usable(sLat[i]) || !Usable(sLon[i])) continue;
        r.stationLat.Add(sLat[i]);
        r.stationLon.Add(sLon[i]);
        sum += sLat[i];
        ++stations;
        // One station beyond 80 degrees switches the whole region to the polar projection, model
        // points included, so that both sets share a plane. Exactly 80 stays in UTM.
        if (sLat[i] < -80 || sLat[i] > 80) r.polar = true;
    }
    r.meanStationLatitude = stations ? sum / stations : 0;
    double lonSum = 0;
    int points = 0;
    for (int i = 0; i < count; ++i) {
        if (!Usable(lat[i]) || !Usable(lon[i]) || !Usable(value[i])) continue;
        r.modelLat.Add(lat[i]);
        r.modelLon.Add(lon[i]);
        lonSum += lon[i];
        ++points;
    }
    r.meanModelLongitude = points ? lonSum / points : 0;
    // This compares the boxes in degrees and without the margin; the callers test the margin in
    // the plane once the points are projected.
    if (!r.modelLat.Contains(r.stationLat) || !r.modelLon.Contains(r.stationLon)) return -2;

    std::vector<PlanePoint> projected;
    // A second pass over the model is needed because the mean longitude and the polar flag must be
    // final before the first point is projected.
    for (int i = 0; i < count; ++i) {
        if (!Usable(lat[i]) || !Usable(lon[i]) || !Usable(value[i])) continue;
        PlanePoint p{0, 0, value[i]};
        const double zoneLon = zones == Zones::OwnLongitude ? lon[i] : r.meanModelLongitude;
        ProjectUtmUps(lon[i], lat[i], zoneLon, r.polar, p.x, p.y);
        projected.push_back(p);
    }
    r.merged = MergeNearbyPoints(projected);
    for (const PlanePoint& p : r.merged) {
        r.cx += p.x;
        r.cy += p.y;
    }
    if (!r.merged.empty()) {
        r.cx /= r.merged.size();
        r.cy /= r.merged.size();
    }
    // Northings run to millions, where a float is coarse: near 4500000 its step is 0.5 m. Centring
    // keeps the numbers small for the later conversion to float.
    for (PlanePoint& p : r.merged) {
        p.x -= r.cx;
        p.y -= r.cy;
        r.mx.Add(p.x);
        r.my.Add(p.y);
    }
    for (int i = 0; i < n; ++i) {
        if (!Usable(sLat[i]) || !Usable(sLon[i])) continue;
        // Stations must follow the same zone rule as the model points, or the two sets of ranges
        // could not be compared.
        const double zoneLon = zones == Zones::OwnLongitude ? sLon[i] : r.meanModelLongitude;
        double x = 0, y = 0;
        ProjectUtmUps(sLon[i], sLat[i], zoneLon, r.polar, x, y);
        r.sx.Add(x - r.cx);
        r.sy.Add(y - r.cy);
    }
    // Tells the caller which side was empty, since -3 stands for lacking stations and for a
    // lacking model alike.
    noStations = r.sx.Empty() || r.sy.Empty();
    if (noStations || r.mx.Empty() || r.my.Empty()) return -3;
    return 0;
}

// Axis values from start in steps of cell while not beyond end; false when more than the buffers hold.
bool Axis(double start, double end, double cell, std::vector<double>& axis)
{
    axis.clear();
    // Each value comes from k rather than from the previous value, so rounding does not pile up.
    // The last value may fall short of end: from 0 to 2500 in steps of 928 gives 0, 928 and 1856.
    // The size check also ends the loop when v is NaN.
    for (std::int64_t k = 0;; ++k) {
        const double v = start + k * cell;
        if (v > end) break;
        if (axis.size() >= static_cast<std::size_t>(kMaxAxisValues)) return false;
        axis.push_back(v);
    }
    return true;
}

const char kTooLarge[] = "Region too large for the grid buffers!";

// The two exports: the stations' box plus the margin, gridded by the smooth surface.
int RegionalGrid(bool testForm, int count, const double* lat, const double* lon, const double* elev, const double* sLat,
                 const double* sLon, int n, float marginF, double* xAxis, double* yAxis, int& nx, int& ny,
                 double** grid, double** nearestX, double** nearestY, double** nearestValue)
{
    if (count <= 1) return -1;
    Region r;
    bool noStations = false;
    const int prepared = PrepareRegion(count, lat, lon, elev, sLat, sLon, n,
                                       testForm ? Zones::MeanModelLongitude : Zones::OwnLongitude, r, noStations);
    if (prepared < 0) return prepared;
    const int row = CellSizeRow(r.meanStationLatitude);
    // The larger size serves both axes here, so the cells are square.
    const double cell = std::max(CellSizeEastWest(row), CellSizeNorthSouth(row));
    const double m = marginF;
    // The model must reach past the stations by the margin on all four sides. Negating the whole
    // condition makes a NaN margin fail too.
    if (!(r.mx.lo <= r.sx.lo - m && r.mx.hi >= r.sx.hi + m && r.my.lo <= r.sy.lo - m && r.my.hi >= r.sy.hi + m))
        return -4;
    std::vector<double> xs, ys;
    if (!Axis(r.sx.lo - m, r.sx.hi + m, cell, xs) || !Axis(r.sy.lo - m, r.sy.hi + m, cell, ys)) {
        Say(kTooLarge);
        return -5;
    }
    if (testForm)
        for (PlanePoint& p : r.merged) {
            // The test form replaces the elevations by a known surface, a cone with elliptical
            // contours around a fixed point. It is defined in full coordinates, hence the centre
            // added back: e = 200, nn = 0 gives sqrt(2), and e = 0, nn = 100 gives 1.
            const double e = p.x + r.cx - 380668, nn = p.y + r.cy - 4439795;
            p.value = std::sqrt(e * e / 20000 + nn * nn / 10000);
        }
    std::vector<double> px, py, pv;
    for (const PlanePoint& p : r.merged) {
        px.push_back(p.x);
        py.push_back(p.y);
        pv.push_back(p.value);
    }
    const int kx = static_cast<int>(xs.size()), ky = static_cast<int>(ys.size());
    std::vector<double> out(static_cast<std::size_t>(kx) * ky);
    if (GridScattered(static_cast<int>(px.size()), px.data(), py.data(), pv.data(), kx, ky, xs.data(), ys.data(),
                      out.data()) < 0) {
        Say("Regional grid not created: the interpolation of the elevation points failed.");
        return -1;
    }
    // The caller's axes, sizes and grid are written only from here on, so a refusal above leaves
    // them untouched.
    for (int k = 0; k < kx; ++k) xAxis[k] = xs[k] + r.cx;
    for (int l = 0; l < ky; ++l) yAxis[l] = ys[l] + r.cy;
    nx = kx;
    ny = ky;
    for (int k = 0; k < kx; ++k)
        for (int l = 0; l < ky; ++l) grid[k][l] = out[static_cast<std::size_t>(l) + static_cast<std::size_t>(ky) * k];
    // The plain form passes null for the three nearest arrays, so they may be touched only under
    // this test.
    if (testForm) {
        for (int k = 0; k < kx; ++k)
            for (int l = 0; l < ky; ++l) {
                // A plain search over the merged points for each node; of equal distances the
                // first point wins. Index 0 exists because PrepareRegion refuses an empty model.
                std::size_t best = 0;
                double bestD = std::numeric_limits<double>::max();
                for (std::size_t i = 0; i < r.merged.size(); ++i) {
                    const double dx = r.merged[i].x - xs[k], dy = r.merged[i].y - ys[l];
                    const double d = dx * dx + dy * dy;
                    if (d < bestD) {
                        bestD = d;
                        best = i;
                    }
                }
                nearestX[k][l] = r.merged[best].x + r.cx;
                nearestY[k][l] = r.merged[best].y + r.cy;
                nearestValue[k][l] = r.merged[best].value;
            }
    }
    return 1;
}

}  // namespace

int CellSizeRow(double latitude)
{
    // The strict comparison decides ties: 45 is 5 away from both 40 and 50, so row 4 (40 degrees)
    // stays.
    int best = 0;
    for (int i = 1; i < 11; ++i)
        if (std::fabs(kTableLatitude[i] - latitude) < std::fabs(kTableLatitude[best] - latitude)) best = i;
    return best;
}

// The row is not checked here; it has to be 0 to 10, as CellSizeRow returns it.
double CellSizeEastWest(int row)
{
    return kTableEastWest[row];
}
double CellSizeNorthSouth(int row)
{
    return kTableNorthSouth[row];
}

// Groups form greedily in input order around their first point, not around the running mean. With
// x = 0, 0.8 and 1.6 at equal y, the first two merge to 0.4 and the third stays alone, so the
// input order affects the result.
std::vector<PlanePoint> MergeNearbyPoints(const std::vector<PlanePoint>& points)
{
    std::vector<PlanePoint> in;
    for (const PlanePoint& p : points)
        if (std::fabs(p.value) < kMissing) in.push_back(p);
    // Points in cells of 1 m: a group's members lie in the 3 x 3 cells around its first point.
    auto key = [](double x, double y) {
        // Floor, unlike a plain cast, puts -0.5 in cell -1 and not in cell 0. Different cells may
        // share a key, so the coordinate test below decides membership, not the key.
        const auto cx = static_cast<std::int64_t>(std::floor(x)), cy = static_cast<std::int64_t>(std::floor(y));
        return static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(cy);
    };
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells;
    cells.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) cells[key(in[i].x, in[i].y)].push_back(i);

    std::vector<char> grouped(in.size(), 0);
    std::vector<PlanePoint> out;
    std::vector<std::size_t> members;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (grouped[i]) continue;
        grouped[i] = 1;
        members.clear();
        for (int ox = -1; ox <= 1; ++ox)
            for (int oy = -1; oy <= 1; ++oy) {
                const auto it = cells.find(key(in[i].x + ox, in[i].y + oy));
                if (it == cells.end()) continue;
                // Only later, ungrouped points can join: an earlier one already belongs to a group
                // or has started its own.
                for (std::size_t j : it->second)
                    if (j > i && !grouped[j] && std::fabs(in[j].x - in[i].x) < 1 && std::fabs(in[j].y - in[i].y) < 1)
                        members.push_back(j);
            }
        if (members.empty()) {
            out.push_back(in[i]);
            continue;
        }
        // Sum in the order of the points, as one pass over the later points would.
        std::sort(members.begin(), members.end());
        PlanePoint sum = in[i];
        for (std::size_t j : members) {
            grouped[j] = 1;
            sum.x += in[j].x;
            sum.y += in[j].y;
            sum.value += in[j].value;
        }
        const double count = static_cast<double>(members.size() + 1);
        out.push_back({sum.x / count, sum.y / count, sum.value / count});
    }
    return out;
}

int GridElevationModel(int cellRule, int, int count, const double* lat, const double* lon, const double* value,
                       const double* sLat, const double* sLon, int n, float marginF, double* xAxis, double* yAxis,
                       int& nx, int& ny, double* grid, HWND window)
{
    if (count <= 1) {
        Say("Inadequate DEM!");
        return -1;
    }
    Region r;
    bool noStations = false;
    // One zone for the whole region, so model points on both sides of a zone border stay in one
    // plane.
    const int prepared = PrepareRegion(count, lat, lon, value, sLat, sLon, n, Zones::MeanModelLongitude, r, noStations);
    if (prepared == -2) {
        Say("Inadequate DEM!");
        return -2;
    }
    if (prepared == -3) {
        Say(noStations ? "Inadequate Input Data!" : "Inadequate DEM!");
        return -3;
    }
    const int row = CellSizeRow(r.meanStationLatitude);
    double dx = CellSizeEastWest(row), dy = CellSizeNorthSouth(row);
    // For row 5 (598 and 927), rule 1 gives 927 for both axes, rule 2 gives 762.5 for both, and
    // another value keeps 598 by 927.
    if (cellRule == 1)
        dx = dy = std::max(dx, dy);
    else if (cellRule == 2)
        dx = dy = (dx + dy) / 2;

    // The mean is taken off before the values become floats and added back to the result, which
    // leaves more float digits for the relief. The division is sound because an empty model has
    // already returned -3.
    double mean = 0;
    for (const PlanePoint& p : r.merged) mean += p.value;
    mean /= static_cast<double>(r.merged.size());

    const double m = marginF;
    const char* missing = nullptr;
    // The grid extends one cell beyond the margin on each side, so the model must reach that far.
    // Only the first failing side is reported, in the order west, east, south, north.
    if (r.mx.lo > r.sx.lo - m - dx)
        missing = "Missing DEM Data to West!";
    else if (r.mx.hi < r.sx.hi + m + dx)
        missing = "Missing DEM Data to East!";
    else if (r.my.lo > r.sy.lo - m - dy)
        missing = "Missing DEM Data to South!";
    else if (r.my.hi < r.sy.hi + m + dy)
        missing = "Missing DEM Data to North!";
    if (missing) {
        MessageBox(nullptr, missing, "Message", MB_OK);
        Say(missing);
        return -4;
    }
    std::vector<double> xs, ys;
    if (!Axis(r.sx.lo - m - dx, r.sx.hi + m + dx, dx, xs) || !Axis(r.sy.lo - m - dy, r.sy.hi + m + dy, dy, ys) ||
        static_cast<std::int64_t>(xs.size()) * static_cast<std::int64_t>(ys.size()) > kMaxGridNodes) {
        Say(kTooLarge);
        return -5;
    }
    const int kx = static_cast<int>(xs.size()), ky = static_cast<int>(ys.size());

    OutputGrid target{};
    target.uMin = static_cast<float>(xs.front());
    target.uMax = static_cast<float>(xs.back());
    target.vMin = static_cast<float>(ys.front());
    target.vMax = static_cast<float>(ys.back());
    target.xCenter = (target.uMin + target.uMax) / 2;
    target.yCenter = (target.vMin + target.vMax) / 2;
    target.angle = 0;
    target.nU = kx;
    target.nV = ky;
    const std::size_t np = r.merged.size();
    std::vector<float> px(np), py(np), pz(np, 0.0f), pv(np);
    for (std::size_t i = 0; i < np; ++i) {
        // The points carry the same shift as the centre given in target, so the two have to be
        // changed together.
        px[i] = static_cast<float>(r.merged[i].x) + target.xCenter;
        py[i] = static_cast<float>(r.merged[i].y) + target.yCenter;
        pv[i] = static_cast<float>(r.merged[i].value - mean);
    }
    const std::size_t nodes = static_cast<std::size_t>(kx) * ky;
    // Nodes that the interpolation leaves unwritten keep 1e30 and come out as missing below.
    std::vector<float> level(nodes, 0.0f), out(nodes, 1e30f);
    int status = 0;
    Interp_2D_3D_no_grad(static_cast<int>(np), px.data(), py.data(), pz.data(), pv.data(), 1, &target, level.data(),
                         out.data(), &status, window);
    // The limit of 1e29 lies well under the mark, so the rounding of 1e30 to float does not
    // matter. The mean is added to valid nodes only, and the node order is passed on unchanged.
    for (std::size_t i = 0; i < nodes; ++i)
        grid[i] = std::fabs(out[i]) < 1e29f ? static_cast<double>(out[i]) + mean : kMissing;
    for (int k = 0; k < kx; ++k) xAxis[k] = xs[k] + r.cx;
    for (int l = 0; l < ky; ++l) yAxis[l] = ys[l] + r.cy;
    nx = kx;
    ny = ky;
    return 1;
}

}  // namespace kvgrav

using namespace kvgrav;

extern "C" {

// The unnamed first parameter has no effect. Model points and stations are each projected in the
// zone of their own longitude.
int CreateRegionalGridNoTest(int, int count, double* latitude, double* longitude, double* elevation,
                             double* stationLatitude, double* stationLongitude, int n, float margin, double* xAxis,
                             double* yAxis, int& nx, int& ny, double** grid)
{
    return RegionalGrid(false, count, latitude, longitude, elevation, stationLatitude, stationLongitude, n, margin,
                        xAxis, yAxis, nx, ny, grid, nullptr, nullptr, nullptr);
}

// The unnamed first parameter has no effect here either. This form uses the zone of the mean model
// longitude and grids the test surface in place of the given elevations, so nearestValue holds
// test values too.
int CreateRegionalGrid(int, int count, double* latitude, double* longitude, double* elevation, double* stationLatitude,
                       double* stationLongitude, int n, float margin, double* xAxis, double* yAxis, int& nx, int& ny,
                       double** grid, double** nearestX, double** nearestY, double** nearestValue)
{
    return RegionalGrid(true, count, latitude, longitude, elevation, stationLatitude, stationLongitude, n, margin,
                        xAxis, yAxis, nx, ny, grid, nearestX, nearestY, nearestValue);
}

}  // extern "C"
