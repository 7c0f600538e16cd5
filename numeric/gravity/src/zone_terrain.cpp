// Zone terrain corrections in single precision, zone by zone around a station: right rectangular prisms near
// the station (the closed form of Nagy, D., 1966, "The gravitational attraction of a right rectangular prism",
// Geophysics 31, 362-371), vertical line masses farther out, and the cells that a zone's circle cuts weighted
// by their share inside it: the digital terrain scheme of Kane, M. F., 1962, "A comprehensive system of terrain
// corrections using a digital computer", Geophysics 27, 455-462. Stations given by latitude and longitude are
// placed in the Swiss plane coordinates by the approximate series of the Swiss federal survey (swisstopo).
#include "zone_terrain.h"

#include <complex>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "constants.h"
#include "kv/gravity/grav_reduce.h"

namespace kvgrav {

// Origin of the Swiss plane in radians. LatLonToSwissCoord subtracts it, while SwissCoordToLatLon
// returns offsets from it that the caller must add back, as DistantZone does.
const double kSwissOriginLatitude = 0.819427490234375;
const double kSwissOriginLongitude = 0.1298377960920334;

namespace {

constexpr float kG = kGravitationalConstantMgalGcm3M;
// Upper limit on the nodes of one search window. A window reaching 35 nodes each way has 71 * 71 =
// 5041 and passes; 36 each way gives 73 * 73 = 5329 and is refused.
constexpr int kNodeCapacity = 5200;
constexpr float kMaxHeight = 5000.0f;
// Radians in one arc second, since a full turn has 360 * 3600 = 1296000 of them. Dividing by it
// turns radians into the seconds that the series work in.
const double kArcSecond = 2.0 * kvnum::kPi / 1296000.0;

// A selected grid cell: its centre, its height, and the share of it that counts towards the zone,
// 1 for a cell no circle cuts.
struct Node {
    float cx, cy, z, weight;
};

// Where a node's height comes from: the caller's array or the near-zone file.
class HeightSource {
public:
    virtual ~HeightSource() = default;
    // False on a read error (the reason is already reported).
    virtual bool Height(int i, int j, float& z) = 0;
};

class ArrayHeights : public HeightSource {
public:
    ArrayHeights(const float* h, int ny) : m_h(h), m_ny(ny) { }
    bool Height(int i, int j, float& z) override
    {
        // Indices are 1-based and y runs fastest: with ny = 3, node i = 2, j = 1 is element 3. The
        // near-zone file is ordered the other way, with x fastest.
        z = m_h[static_cast<std::int64_t>(i - 1) * m_ny + (j - 1)];
        return true;
    }

private:
    const float* m_h;
    int m_ny;
};

void Refuse(const char* text, bool toStdout = false)
{
    if (toStdout) {
        std::fputs(text, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    Say(text);
}

// NaN fails these comparisons and is refused along with coordinates out of range.
bool StationAccepted(float x, float y)
{
    return x >= -1e6f && x <= 1e7f && y >= -1e6f && y <= 1e7f;
}

// Selects the nodes of the window of radius R around the station and weighs them against the zone (a single
// circle when r1 < 0, else the ring r1 to R). Returns -2 (with its text) when the window does not fit the grid
// or the node capacity, -1 when a height cannot be read.
int SelectNodes(const ZoneGrid& g, HeightSource& source, float x, float y, float r1, float R, std::vector<Node>& out,
                bool capacityTextToStdout)
{
    out.clear();
    // The spacing below divides by nx - 1 and ny - 1, so a single node on an axis cannot be used.
    if (g.nx < 2 || g.ny < 2) {
        Refuse("Elevation grid has fewer than two nodes on an axis");
        return -2;
    }
    const float dx = (g.xmax - g.xmin) / (g.nx - 1);
    const float dy = (g.ymax - g.ymin) / (g.ny - 1);
    // Fractional 1-based position of the station in the grid: x = xmin gives 1.0.
    const float fi = (x - g.xmin) / dx + 1.0f, fj = (y - g.ymin) / dy + 1.0f;
    const float kif = R / dx + 1.0f, kjf = R / dy + 1.0f;
    // Checked before the casts because converting an out-of-range float to int is undefined. The
    // negated form also catches NaN and the infinities that a zero spacing produces.
    if (!(std::fabs(kif) < 1e9f) || !(std::fabs(kjf) < 1e9f) || !(std::fabs(fi) < 1e9f) || !(std::fabs(fj) < 1e9f)) {
        Refuse("Zone window does not fit the elevation grid");
        return -2;
    }
    const int ki = static_cast<int>(kif), kj = static_cast<int>(kjf);
    // The full window must lie within nodes 1 to nx and 1 to ny; a station too near the edge is
    // refused rather than summed over a partial zone.
    if (fi - ki < 1 || fi + ki > g.nx || fj - kj < 1 || fj + kj > g.ny) {
        Refuse("Zone window does not fit the elevation grid");
        return -2;
    }
    if (static_cast<std::int64_t>(2 * kj + 1) * (2 * ki + 1) > kNodeCapacity) {
        Refuse("Too many Grid Points", capacityTextToStdout);
        return -2;
    }
    const float hw = dx / 2, hv = dy / 2;
    // Positions here are at least 1, so the casts round down and the loop covers 2 * kj + 1 rows:
    // fj = 20.4 with kj = 11 runs from 9 to 31, 23 rows.
    for (int j = static_cast<int>(fj - kj); j <= static_cast<int>(fj + kj); ++j) {
        for (int i = static_cast<int>(fi - ki); i <= static_cast<int>(fi + ki); ++i) {
            if (i < 1 || i > g.nx || j < 1 || j > g.ny) {
                Refuse("Illegal Index", true);
                return -1;
            }
            float z = 0;
            if (!source.Height(i, j, z)) return -1;
            if (z > kMaxHeight) continue;  // no data
            // Cell i reaches from xmin + (i - 1) * dx to xmin + i * dx; with xmin = 0 and dx =
            // 100, cell 3 is centred at 250.
            const float cx = g.xmin + (i - 0.5f) * dx, cy = g.ymin + (j - 0.5f) * dy;
            const float cornerX[4] = {cx - hw, cx + hw, cx + hw, cx - hw};
            const float cornerY[4] = {cy - hv, cy - hv, cy + hv, cy + hv};
            const float a = std::fabs(x - cx), b = std::fabs(y - cy);
            float weight = 1;
            if (r1 < 0) {
                // Cells are judged by their corners: four outside the circle drop the cell, one to
                // three make it a cut cell with a partial weight, none leaves the weight at 1.
                int farther = 0;
                for (int k = 0; k < 4; ++k)
                    if (std::hypot(cornerX[k] - x, cornerY[k] - y) > R) ++farther;
                if (farther == 4) continue;
                if (farther > 0) weight = CELL_WEIGHT(a, b, R, dx, dx);
            } else {
                // Corners inside the inner circle count -1 and corners outside the outer one +1. A
                // total of -4 or 4 means the cell is wholly off the ring, a positive total that
                // the outer circle cuts it, and a negative total that the inner circle does, so
                // the share inside that circle is taken away.
                int count = 0;
                for (int k = 0; k < 4; ++k) {
                    const float d = std::hypot(cornerX[k] - x, cornerY[k] - y);
                    if (d < r1) --count;
                    if (d > R) ++count;
                }
                if (count == 4 || count == -4) continue;
                if (count > 0)
                    weight = CELL_WEIGHT(a, b, R, dx, dx);
                else if (count < 0)
                    weight = 1.0f - CELL_WEIGHT(a, b, r1, dx, dx);
            }
            out.push_back({cx, cy, z, weight});
        }
    }
    return 1;
}

// Attraction of a cell's mass gathered on a vertical line at distance r, between the levels z1 and
// z2. The result is positive when z2 is nearer the station's level than z1: r = 3, z1 = -4, z2 = 0
// gives the bracket 1/3 - 1/5 = 0.133.
float LineMass(float density, float d2, float r, float z1, float z2)
{
    return kG * density * d2 * (1.0f / std::sqrt(r * r + z2 * z2) - 1.0f / std::sqrt(r * r + z1 * z1));
}

// The prism of a node near the station, split at the station's vertical where it straddles it.
float PrismAtStation(float density, float a, float b, float d, float z1, float z2)
{
    const float hw = d / 2, hv = d / 2;
    // a and b are absolute distances, so a lower bound is negative only when the cell straddles
    // the station's vertical on that axis.
    const float x1 = a - hw, x2 = a + hw, y1 = b - hv, y2 = b + hv;
    float sum = 0;
    auto add = [&](float px1, float py1, float px2, float py2) {
        // The absolute value is taken piece by piece, so the pieces of a split cell add up
        // whatever sign the closed form gives them.
        sum += std::fabs(NAGY_PRISM(px1, py1, px2, py2, z1, z2));
    };
    // The station stands over the cell, which is cut into four prisms with a common corner at the
    // station. Parts on the negative side are mirrored, which leaves the vertical attraction
    // unchanged: d = 100 and a = 20 give x2 = 70 on one side and d - x2 = 30 on the other.
    if (b < hv && a < hw) {
        add(0, 0, x2, y2);
        add(0, 0, x2, d - y2);
        add(0, 0, d - x2, d - y2);
        add(0, 0, d - x2, y2);
    } else if (b < hv) {
        // Only y straddles, so the cell is cut into two prisms along y; the next branch does the
        // same along x.
        add(x1, 0, x2, y2);
        add(x1, 0, x2, d - y2);
    } else if (a < hw) {
        add(0, y1, x2, y2);
        add(0, y1, d - x2, y2);
    } else {
        add(x1, y1, x2, y2);
    }
    return kG * density * sum;
}

// Adds up the weighted columns of the selected nodes, each taken as a square of side d. Nodes
// within prismRadius use the prism formula and the rest the cheaper line mass; a negative
// prismRadius selects line masses throughout, because r is never below 0.
float ColumnSum(const std::vector<Node>& nodes, float density, float prismRadius, float d, float x, float y, float H)
{
    float sum = 0;
    for (const Node& n : nodes) {
        const float a = std::fabs(x - n.cx), b = std::fabs(y - n.cy);
        const float r = std::sqrt(a * a + b * b);
        // Depths are negative, measured from the station. The absolute difference makes a hill and
        // a valley of equal size count alike: with H = 500, heights of 700 and 300 both give z2 =
        // -200.
        const float z1 = -H, z2 = -std::fabs(H - n.z);
        const float column = r <= prismRadius ? PrismAtStation(density, a, b, d, z1, z2)
                                              : LineMass(density, d * d, r, z1, z2);
        sum += n.weight * column;
    }
    return sum;
}

// The near-zone grid file: the Surfer 6 binary layout, little-endian.
class GridFile : public HeightSource {
public:
    // Checks the four-byte mark, then takes the node counts and axis limits from the 52 bytes
    // after it. The stream stays open because Height reads the nodes one at a time, which is also
    // why grid.heights is null; such a grid must be paired with this object as its source.
    bool Open(const std::string& path, ZoneGrid& grid)
    {
        if (path.empty()) {
            Refuse("GRD File not found", true);
            return false;
        }
        m_in.open(path, std::ios::binary);
        char magic[4] = {0, 0, 0, 0};
        if (!m_in || !m_in.read(magic, 4) || std::memcmp(magic, "DSBB", 4) != 0) {
            Refuse("GRD File not found", true);
            return false;
        }
        unsigned char header[52];
        if (!m_in.read(reinterpret_cast<char*>(header), sizeof header)) {
            Refuse("Read Error on GRD File", true);
            return false;
        }
        // Numbers are put together byte by byte, so reading does not depend on the host's byte
        // order; the cast restores the sign.
        auto i16 = [&](int at) {
            return static_cast<std::int16_t>(header[at] | (header[at + 1] << 8));
        };
        auto f64 = [&](int at) {
            std::uint64_t bits = 0;
            for (int k = 7; k >= 0; --k) bits = (bits << 8) | header[at + k];
            double v;
            std::memcpy(&v, &bits, sizeof v);
            return v;
        };
        m_nx = i16(0);
        grid.nx = m_nx;
        grid.ny = i16(2);
        grid.xmin = static_cast<float>(f64(4));
        grid.xmax = static_cast<float>(f64(12));
        grid.ymin = static_cast<float>(f64(20));
        grid.ymax = static_cast<float>(f64(28));
        grid.heights = nullptr;
        return true;
    }
    bool Height(int i, int j, float& z) override
    {
        // The data follow 4 + 52 = 56 bytes of header as four-byte floats, row by row with x
        // fastest: nx = 10, i = 3, j = 2 lies at 56 + 4 * 12 = 104.
        const std::int64_t at = 56 + 4 * (static_cast<std::int64_t>(j - 1) * m_nx + i - 1);
        unsigned char b[4];
        m_in.seekg(at);
        if (!m_in.read(reinterpret_cast<char*>(b), 4)) {
            Refuse("Read Error on GRD File", true);
            return false;
        }
        // The top byte is widened to unsigned before the shift, as shifting it into the sign bit
        // of an int could overflow.
        const std::uint32_t bits = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
        std::memcpy(&z, &bits, sizeof z);
        return true;
    }

private:
    std::ifstream m_in;
    int m_nx = 0;
};

// A fixed-width field of a text line read as a Fortran number: blanks count as 0; false when unreadable.
bool Field(const std::string& line, std::size_t at, std::size_t width, double& value)
{
    // A field past the end of a short line becomes empty and so reads as 0; the test also keeps
    // substr from throwing on a start beyond the line.
    std::string f = at < line.size() ? line.substr(at, width) : std::string();
    std::size_t first = f.find_first_not_of(' ');
    if (first == std::string::npos) {
        value = 0;
        return true;
    }
    f = f.substr(first, f.find_last_not_of(' ') - first + 1);
    char* end = nullptr;
    value = std::strtod(f.c_str(), &end);
    // The number must fill the whole trimmed field: 12 is accepted, 12x is not.
    return end && *end == 0;
}

}  // namespace

// Share of a w by v cell, centred at offset (a, b) from the circle's centre, that lies within
// radius R. The arc is replaced by its tangent where the ray to the cell's centre meets the
// circle. Offsets must not be negative, and callers use it only for cells whose corners show that
// the circle cuts them.
float CELL_WEIGHT(float a, float b, float R, float w, float v)
{
    // On an axis the tangent is parallel to a cell side and the slopes below would divide by zero,
    // so the share is a plain strip: R = 100, b = 95, v = 20 gives 15 / 20 = 0.75.
    if (a == 0) return (R - b + v / 2) / v;
    if (b == 0) return (R - a + w / 2) / w;
    if (a == b && R == std::sqrt(a * a + b * b)) return 0.5f;
    // (s, p) is the tangent point, and mt and c are the tangent's slope and intercept. R = 5, a =
    // 4, b = 3 gives the point (4, 3), slope -4/3 and intercept 8.33.
    const float m = b / a;
    const float s = std::sqrt(R * R / (1 + m * m));
    const float p = s * m;
    const float mt = -1.0f / m;
    const float c = p - s * mt;
    const float x0 = a - w / 2, x1 = a + w / 2, y0 = b - v / 2, y1 = b + v / 2;
    // Where the tangent crosses the cell's bottom and top edges. The slope is negative, so xa is
    // always right of xb. Continuing the example with w = v = 2, the cell spans 3 to 5 and 2 to 4,
    // and xa = 4.75, xb = 3.25.
    const float xa = (y0 - c) / mt, xb = (y1 - c) / mt;
    auto yAt = [&](float xv) {
        return mt * xv + c;
    };
    float area;
    // The part below the tangent is a triangle at the near corner, a trapezoid standing on the
    // bottom edge, a trapezoid against the left edge, or the cell less its far corner. The example
    // takes the third case: 2 * (1.75 + 0.25) / 2 = 2, half of the cell's area of 4.
    if (xb <= x0 && xa <= x1)
        area = (yAt(x0) - y0) * (xa - x0) / 2;
    else if (xb <= x0)
        area = w * ((yAt(x1) - y0) + (yAt(x0) - y0)) / 2;
    else if (xa <= x1)
        area = v * ((xa - x0) + (xb - x0)) / 2;
    else
        area = (xb - x0) * v + (x1 - xb) * ((yAt(x1) - y0) + v) / 2;
    return area / (w * v);
}

// Evaluates the closed form at the eight corners and adds the results with alternating signs. The
// order of the z limits decides the sign of the total, so PrismAtStation takes its absolute value.
// Gravitational constant and density are left to the caller.
float NAGY_PRISM(float x1, float y1, float x2, float y2, float z1, float z2)
{
    const float halfPi = 1.5707964f;
    float sum = 0;
    const float xs[2] = {x1, x2}, ys[2] = {y1, y2}, zs[2] = {z1, z2};
    const float sx[2] = {-1, 1}, sy[2] = {-1, 1}, sz[2] = {1, -1};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) {
                const float x = xs[i], y = ys[j], z = zs[k];
                const float r = std::sqrt(x * x + y * y + z * z);
                float term = 0;
                // A zero factor skips its logarithm: at a corner that coincides with the station,
                // log(0) times 0 would turn the whole sum into NaN.
                if (x != 0) term += x * std::log(y + r);
                if (y != 0) term += y * std::log(x + r);
                if (z != 0) {
                    const float num = z * z + y * y + y * r;
                    const float den = (y + r) * std::sqrt(y * y + z * z);
                    // For x = 0 the numerator and denominator are equal in exact arithmetic, so
                    // rounding can push the ratio just above 1, where asin has no value. The limit
                    // of a right angle is used instead.
                    term += den < num ? z * halfPi : z * std::asin(num / den);
                }
                sum += sx[i] * sy[j] * sz[k] * term;
            }
    return sum;
}

// Longitude comes first, both angles in radians. The latitude offset is first stretched by a
// polynomial to X, then a complex polynomial in X + iY yields the northing from its real part and
// the easting from its imaginary part. At the origin both offsets are 0, so the result is exactly
// 600000, 200000.
void LatLonToSwissCoord(double lambda, double phi, double& x, double& y)
{
    static const double A[8] = {0.683825462627, -3.91798328045e-08, 1.4965410352e-15, -8.039471422e-23,
                                7.002139e-30,   -5.586904e-37,      4.0402e-44,       -3.06e-51};
    static const double C[8] = {45.15344386039, 0.000117912305209, 5.8474201864e-10, 2.73386187e-15,
                                1.4308547e-20,  7.66562e-26,       4.2445e-31,       2.4e-36};
    const double a = (lambda - kSwissOriginLongitude) / kArcSecond;
    const double b = (phi - kSwissOriginLatitude) / kArcSecond;
    const double Y = 30.918493270874023 * a;
    double X = 0, bk = 1;
    for (int k = 0; k < 8; ++k) {
        // The power is raised before use, so C[0] belongs to the first power and the series has no
        // constant term; the loops over A work the same way.
        bk *= b;
        X += C[k] * bk;
    }
    const std::complex<double> z(X, Y);
    std::complex<double> zk(1, 0);
    x = 600000;
    y = 200000;
    for (int k = 0; k < 8; ++k) {
        zk *= z;
        x += A[k] * zk.imag();
        y += A[k] * zk.real();
    }
}

// The reverse path: the complex series comes first, then the latitude polynomial. It expects e and
// n with 600000 and 200000 already subtracted and returns offsets in radians from the origin, not
// absolute angles.
void SwissCoordToLatLon(double e, double n, double& lambda, double& phi)
{
    static const double A[8] = {1.462361454963684, 1.225255821052e-07, 1.3687923002e-14, 1.971224191e-21,
                                2.97898051e-28,    4.650273e-35,       7.48203e-42,      1.229e-48};
    static const double C[8] = {0.022146704979846, -1.28081525373e-09, 7.4775676024e-18, 4.691943327e-24,
                                -3.6550101e-31,    3.71615e-39,        1.6901e-45,       1.96e-52};
    const std::complex<double> z(n, e);
    std::complex<double> zk(1, 0);
    double U = 0, V = 0;
    for (int k = 0; k < 8; ++k) {
        zk *= z;
        U += A[k] * zk.real();
        V += A[k] * zk.imag();
    }
    lambda = 0.032343101932327 * V * kArcSecond;
    double sum = 0, uk = 1;
    for (int k = 0; k < 8; ++k) {
        uk *= U;
        sum += C[k] * uk;
    }
    phi = kArcSecond * sum;
}

// Sums the full circle around the station. Any refusal, including the -2 of SelectNodes, comes
// back as -1 with correction left untouched.
int TopoInner(float density, float searchRadius, float prismRadius, const ZoneGrid& grid, float x, float y, float H,
              float& correction)
{
    if (!StationAccepted(x, y)) {
        Refuse("Station outside the accepted coordinate range");
        return -1;
    }
    ArrayHeights heights(grid.heights, grid.ny);
    std::vector<Node> nodes;
    if (SelectNodes(grid, heights, x, y, -1.0f, searchRadius, nodes, false) < 0) return -1;
    // Dividing by nx - 1 is sound only after SelectNodes has accepted the grid as having at least
    // two nodes on each axis.
    const float dx = (grid.xmax - grid.xmin) / (grid.nx - 1);
    correction = ColumnSum(nodes, density, prismRadius, dx, x, y, H);
    return 1;
}

// Sums the ring between the two radii. A negative innerRadius would make SelectNodes treat the
// zone as a full circle.
int TopoOuter(float density, float innerRadius, float outerRadius, const ZoneGrid& grid, float x, float y, float H,
              float& correction)
{
    if (innerRadius > outerRadius) {
        Refuse("Inner radius exceeds the outer radius");
        return -1;
    }
    if (!StationAccepted(x, y)) {
        Refuse("Station outside the accepted coordinate range");
        return -1;
    }
    ArrayHeights heights(grid.heights, grid.ny);
    std::vector<Node> nodes;
    if (SelectNodes(grid, heights, x, y, innerRadius, outerRadius, nodes, false) < 0) return -1;
    const float dx = (grid.xmax - grid.xmin) / (grid.nx - 1);
    // Every node of the ring counts as a line mass.
    correction = ColumnSum(nodes, density, -1.0f, dx, x, y, H);
    return 1;
}

// Full circle of 20 km around the station, with prisms out to 10 km and line masses beyond. Unlike
// TopoInner it passes on the -2 of SelectNodes, because Export_TopoGraphic_Correction treats a
// window that does not fit differently from other failures.
int NearZone(const std::string& gridFile, float x, float y, float H, float& correction)
{
    if (!StationAccepted(x, y)) {
        Refuse("Station outside the accepted coordinate range");
        return -1;
    }
    GridFile file;
    ZoneGrid grid{};
    if (!file.Open(gridFile, grid)) return -1;
    std::vector<Node> nodes;
    const int selected = SelectNodes(grid, file, x, y, -1.0f, 20000.0f, nodes, true);
    if (selected < 0) return selected;
    const float dx = (grid.xmax - grid.xmin) / (grid.nx - 1);
    correction = ColumnSum(nodes, 2.67f, 10000.0f, dx, x, y, H);
    return 1;
}

// Adds line masses for the ring from 20 to 167 km, starting where NearZone stops. The file holds
// blocks of one header line and 800 heights, 20 rows of 40 cells, written 15 to a line in
// five-character fields, so a full block takes 54 lines. Lengths are in kilometres here, hence the
// scaling of H and the heights.
int DistantZone(const std::string& blockFile, float x, float y, float H, float& correction)
{
    std::ifstream in(blockFile);
    if (blockFile.empty() || !in) {
        Refuse("Distant zone elevation file not found");
        return -1;
    }
    const float rho = 2.67f, earth = 6372.0f, inner = 20.0f, outer = 167.0f;
    const float Hk = H / 1000.0f;
    double dl = 0, dp = 0;
    SwissCoordToLatLon(static_cast<double>(x) - 600000.0, static_cast<double>(y) - 200000.0, dl, dp);
    const float phiS = static_cast<float>(dp + kSwissOriginLatitude);
    const float lamS = static_cast<float>(dl + kSwissOriginLongitude);
    // Station and cells are placed on a plane by arc length: latitude times the earth's radius,
    // and longitude times that radius and the cosine of the latitude.
    const float Ys = earth * phiS, Xs = earth * std::cos(phiS) * lamS;
    const float deg = static_cast<float>(kDegToRad);

    float sum = 0;
    std::string line;
    for (int block = 0; block < 100; ++block) {
        if (!std::getline(in, line)) break;
        double lat0 = 0, lon0 = 0;
        if (!Field(line, 4, 3, lat0) || !Field(line, 16, 3, lon0)) break;
        // A latitude of 99 marks the end of the list; a missing or unreadable header ends it too,
        // and the sum so far stands.
        if (lat0 == 99) break;
        std::vector<int> h;
        bool complete = true;
        while (complete && h.size() < 800) {
            if (!std::getline(in, line)) {
                complete = false;
                break;
            }
            for (int k = 0; k < 15 && h.size() < 800; ++k) {
                double v = 0;
                if (!Field(line, 5 * k, 5, v)) {
                    // An unreadable value ends the block; the heights before it still count, and
                    // no further block is read.
                    complete = false;
                    break;
                }
                h.push_back(static_cast<int>(v));
            }
        }
        // A block cut short counts as far as it was read.
        const float phi = static_cast<float>(lat0 - 0.025) * deg, lam = static_cast<float>(lon0 + 0.025) * deg;
        // Cells are 0.05 degrees wide each way, so a block covers 1 degree of latitude and 2 of
        // longitude. Rows run south and columns east from the corner in the header: lat0 = 47 puts
        // the first row's centre at 46.975.
        const float dphi = 0.05f * deg, dlam = 0.05f * deg;
        for (std::size_t idx = 0; idx < h.size(); ++idx) {
            // Heights are stored row by row, 40 to a row: idx = 85 is row 3, column 6.
            const int r = static_cast<int>(idx / 40) + 1, c = static_cast<int>(idx % 40) + 1;
            const float phiR = phi - (r - 1) * dphi;
            const float Yc = earth * phiR;
            const float dY = earth * dphi;
            const float dX = earth * std::cos(phiR) * dlam;
            const float Xc = earth * std::cos(phiR) * lam + (c - 1) * dX;
            const float DX = std::fabs(Xc - Xs), DY = std::fabs(Yc - Ys);
            const float r2 = DX * DX + DY * DY;
            // The nearest and farthest corner decide how the cell lies to the ring: wholly inside
            // 20 km or wholly beyond 167 km it is skipped, otherwise a circle running between the
            // two distances cuts it.
            float dmin = 1e30f, dmax = 0;
            for (float sxv : {-0.5f, 0.5f})
                for (float syv : {-0.5f, 0.5f}) {
                    const float d = std::sqrt((DX + sxv * dX) * (DX + sxv * dX) + (DY + syv * dY) * (DY + syv * dY));
                    dmin = std::min(dmin, d);
                    dmax = std::max(dmax, d);
                }
            if (dmax < inner || dmin > outer) continue;
            const float hc = h[idx] / 1000.0f;
            const float L = kGravitationalConstantMgalGcm3Km * rho * dX * dY *
                            (1.0f / std::sqrt(r2 + (Hk - hc) * (Hk - hc)) - 1.0f / std::sqrt(r2 + Hk * Hk));
            float weight = 1;
            if (dmin < inner)
                weight = 1.0f - CELL_WEIGHT(DX, DY, inner, dX, dY);
            else if (dmax > outer)
                weight = CELL_WEIGHT(DX, DY, outer, dX, dY);
            sum += weight * L;
        }
        if (!complete) break;
    }
    correction = sum;
    return 1;
}

namespace {
// Guards both paths, which exports on different threads may set and read.
std::mutex g_filesMutex;
std::string g_nearZoneGrid, g_distantZoneBlocks;

// Copies both paths under one lock, so a calculation sees a matching pair and reads its files
// without holding the mutex.
void Files(std::string& nearGrid, std::string& blocks)
{
    std::lock_guard<std::mutex> lock(g_filesMutex);
    nearGrid = g_nearZoneGrid;
    blocks = g_distantZoneBlocks;
}
}  // namespace

}  // namespace kvgrav

using namespace kvgrav;

extern "C" {

// Replaces both paths together; a null pointer is accepted. Calculations already under way keep
// the copies they took.
void Export_TopoGraphic_SetFiles(const char* nearZoneGrid, const char* distantZoneBlocks)
{
    std::lock_guard<std::mutex> lock(g_filesMutex);
    g_nearZoneGrid = nearZoneGrid ? nearZoneGrid : "";
    g_distantZoneBlocks = distantZoneBlocks ? distantZoneBlocks : "";
}

int Export_TopoGraphic_Inner_Elevation(float density, float searchRadius, float prismRadius, float xmin, float xmax,
                                       float ymin, float ymax, int nx, int ny, float* heights, float x, float y,
                                       float H, float& correction)
{
    const ZoneGrid grid{xmin, xmax, ymin, ymax, nx, ny, heights};
    return TopoInner(density, searchRadius, prismRadius, grid, x, y, H, correction);
}

int Export_TopoGraphic_Outter_Elevation(float density, float innerRadius, float outerRadius, float xmin, float xmax,
                                        float ymin, float ymax, int nx, int ny, float* heights, float x, float y,
                                        float H, float& correction)
{
    const ZoneGrid grid{xmin, xmax, ymin, ymax, nx, ny, heights};
    return TopoOuter(density, innerRadius, outerRadius, grid, x, y, H, correction);
}

// Every failure of the near zone is reported as -1, and correction is written only on success.
int Export_TopoGraphic_Small(double x, double y, double H, double& correction)
{
    std::string nearGrid, blocks;
    Files(nearGrid, blocks);
    float value = 0;
    if (NearZone(nearGrid, static_cast<float>(x), static_cast<float>(y), static_cast<float>(H), value) < 0) return -1;
    correction = value;
    return 1;
}

int Export_TopoGraphic_Large(double x, double y, double H, double& correction)
{
    std::string nearGrid, blocks;
    Files(nearGrid, blocks);
    float value = 0;
    if (DistantZone(blocks, static_cast<float>(x), static_cast<float>(y), static_cast<float>(H), value) < 0) return -1;
    correction = value;
    return 1;
}

// Takes degrees, converts them to Swiss coordinates, and adds the near and distant zones. The
// distant zone is required: if its file cannot be opened the call fails even when the near zone
// succeeded.
int Export_TopoGraphic_Correction(double latitude, double longitude, double H, double& correction)
{
    std::string nearGrid, blocks;
    Files(nearGrid, blocks);
    double x = 0, y = 0;
    LatLonToSwissCoord(longitude * 0.017453292519943295, latitude * 0.017453292519943295, x, y);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), fh = static_cast<float>(H);
    float nearValue = 0, farValue = 0;
    // A refused station or an unusable near-zone file leaves the distant zone alone; a near-zone window that
    // does not fit the file's grid refuses the whole correction.
    const int nearStatus = NearZone(nearGrid, fx, fy, fh, nearValue);
    if (nearStatus == -2) return -1;
    const bool nearOk = nearStatus > 0;
    if (DistantZone(blocks, fx, fy, fh, farValue) < 0) return -1;
    correction = nearOk ? static_cast<double>(nearValue + farValue) : static_cast<double>(farValue);
    return 1;
}

}  // extern "C"
