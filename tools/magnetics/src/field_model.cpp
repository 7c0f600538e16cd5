// Spherical harmonic synthesis of the main geomagnetic field from an SHC coefficient table.
#include "kv/magnetics/field_model.h"

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "kv/missing.h"
#include "kv/numeric/constants.h"

namespace {

namespace fs = std::filesystem;

constexpr float kMissing = kv::kMissingFloat;
constexpr int kMaxDegree = 13;
constexpr int kPairs = (kMaxDegree + 1) * (kMaxDegree + 2) / 2;  // (n, m) with 0 <= m <= n <= kMaxDegree
constexpr double kReferenceRadius = 6371.2;  // km
constexpr double kDegree = kvnum::kPi / 180.0;
// WGS84
constexpr double kEquatorialRadius = 6378.137;  // km
constexpr double kFlattening = 1.0 / 298.257223563;
constexpr double kPolarRadius = kEquatorialRadius * (1.0 - kFlattening);
constexpr char kTableName[] = "IGRF14.SHC";

constexpr int PairIndex(int n, int m)
{
    return n * (n + 1) / 2 + m;
}

// The coefficient table: for each epoch, g and h of every (n, m) at 2*PairIndex(n, m) and the next place.
struct Table {
    int status = kFieldModelMissing;
    std::string path;
    int degree = 0;
    double first = 0.0, last = 0.0;  // the span of dates served
    std::vector<double> epochs;
    std::vector<std::array<double, 2 * kPairs>> coefficients;
};

// The file looked for: share/kavrel/igrf beside the folder of this library (or of the program, when the
// library's own path cannot be learnt).
std::string TablePath()
{
    static const int anchor = 0;
    fs::path folder;
    Dl_info info{};
    if (dladdr(&anchor, &info) != 0 && info.dli_fname && *info.dli_fname) {
        folder = fs::path(info.dli_fname).parent_path();
    } else {
        std::error_code ec;
        folder = fs::read_symlink("/proc/self/exe", ec).parent_path();
    }
    if (folder.empty()) folder = ".";
    std::error_code ec;
    const fs::path absolute = fs::absolute(folder, ec);
    if (!ec) folder = absolute;
    return (folder / ".." / "share" / "kavrel" / "igrf" / kTableName).lexically_normal().string();
}

// The next line that is neither empty nor a comment.
bool NextLine(std::istream& in, std::string& line)
{
    while (std::getline(in, line)) {
        const std::size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') continue;
        return true;
    }
    return false;
}

// Reads an SHC table: the line "nmin nmax nepochs spline_order nsteps tmin tmax", the epochs, then one row
// "n m values..." per coefficient, n from 1 up, m from 0 up, the g row before the h row for m > 0.
bool ReadTable(std::istream& in, Table& t)
{
    std::string line;
    if (!NextLine(in, line)) return false;
    std::istringstream head(line);
    int nmin = 0, nmax = 0, count = 0, order = 0, steps = 0;
    double tmin = 0.0, tmax = 0.0;
    if (!(head >> nmin >> nmax >> count >> order >> steps >> tmin >> tmax)) return false;
    if (nmin != 1 || nmax < 1 || nmax > kMaxDegree || count < 1 || count > 1000 || !(tmin <= tmax)) return false;

    if (!NextLine(in, line)) return false;
    std::istringstream epochLine(line);
    t.epochs.resize(static_cast<std::size_t>(count));
    for (double& e : t.epochs)
        if (!(epochLine >> e) || !std::isfinite(e)) return false;
    for (int k = 1; k < count; ++k)
        if (!(t.epochs[k] > t.epochs[k - 1])) return false;

    t.coefficients.assign(static_cast<std::size_t>(count), {});
    for (int n = 1; n <= nmax; ++n) {
        for (int m = 0; m <= n; ++m) {
            for (int part = 0; part < (m == 0 ? 1 : 2); ++part) {
                if (!NextLine(in, line)) return false;
                std::istringstream row(line);
                int rn = -1, rm = -1;
                if (!(row >> rn >> rm) || rn != n || rm != m) return false;
                for (int e = 0; e < count; ++e) {
                    double v = 0.0;
                    if (!(row >> v) || !std::isfinite(v)) return false;
                    t.coefficients[e][2 * PairIndex(n, m) + part] = v;
                }
                std::string extra;
                if (row >> extra) return false;
            }
        }
    }
    if (NextLine(in, line)) return false;  // more rows than the degree announces
    t.degree = nmax;
    t.first = std::max(tmin, t.epochs.front());
    t.last = std::min(tmax, t.epochs.back());
    return t.first <= t.last;
}

const Table& TheTable()
{
    static Table table;
    static std::once_flag once;
    std::call_once(once, [] {
        table.path = TablePath();
        std::ifstream in(table.path);
        if (!in) {
            table.status = kFieldModelMissing;
            return;
        }
        Table read;
        if (ReadTable(in, read)) {
            read.path = table.path;
            read.status = kFieldModelLoaded;
            table = std::move(read);
        } else {
            table.status = kFieldModelInvalid;
        }
    });
    return table;
}

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// year + (day of the year - 1) / (days of the year); false for a date that does not exist.
bool DecimalYear(int year, int month, int day, double& t)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    const bool leap = IsLeap(year);
    const int inMonth = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > inMonth) return false;
    int dayOfYear = day;
    for (int k = 0; k < month - 1; ++k) dayOfYear += kDays[k] + (k == 1 && leap ? 1 : 0);
    t = year + (dayOfYear - 1) / (leap ? 366.0 : 365.0);
    return true;
}

// The coefficients at date t (within the table's span), kept per thread for the last date asked.
struct DateCoefficients {
    double date = std::nan("");
    std::array<double, 2 * kPairs> at{};
};

// The thread's copy, looked up once per call (inlined, the compiler would look it up once per coefficient).
[[gnu::noinline]] DateCoefficients& ThreadCoefficients()
{
    thread_local DateCoefficients cache;
    return cache;
}

const std::array<double, 2 * kPairs>& CoefficientsAt(const Table& table, double t)
{
    DateCoefficients& c = ThreadCoefficients();
    if (t == c.date) return c.at;
    const std::vector<double>& e = table.epochs;
    std::size_t k = 0;
    while (k + 1 < e.size() && e[k + 1] <= t) ++k;
    const int used = 2 * PairIndex(table.degree, table.degree) + 2;
    const double* a = table.coefficients[k].data();
    double* out = c.at.data();
    if (k + 1 >= e.size()) {
        for (int i = 0; i < used; ++i) out[i] = a[i];
    } else {
        const double f = (t - e[k]) / (e[k + 1] - e[k]);
        const double* b = table.coefficients[k + 1].data();
        for (int i = 0; i < used; ++i) out[i] = a[i] + f * (b[i] - a[i]);
    }
    c.date = t;
    return c.at;
}

// Factors of the Legendre recurrences, as products so that the synthesis divides nowhere:
// P(n, m) = along(n, m) * cos * P(n - 1, m) - back(n, m) * P(n - 2, m), with along = (2n - 1) / sqrt(n^2 - m^2)
// and back = sqrt((n - 1)^2 - m^2) / sqrt(n^2 - m^2); diagonal(m) = sqrt((2m - 1) / (2m)).
struct Recurrence {
    double along[kMaxDegree + 1][kMaxDegree + 1] = {};
    double back[kMaxDegree + 1][kMaxDegree + 1] = {};
    double diagonal[kMaxDegree + 1] = {};
    Recurrence()
    {
        for (int n = 1; n <= kMaxDegree; ++n)
            for (int m = 0; m < n; ++m) {
                const double root = std::sqrt(static_cast<double>(n * n - m * m));
                along[n][m] = (2 * n - 1) / root;
                back[n][m] = std::sqrt(static_cast<double>((n - 1) * (n - 1) - m * m)) / root;
            }
        for (int m = 1; m <= kMaxDegree; ++m) diagonal[m] = std::sqrt((2.0 * m - 1.0) / (2.0 * m));
    }
};
const Recurrence kRecurrence;

// Field components (north, east, down, nT) at geocentric radius r (km), colatitude with cosine ct and sine st,
// and longitude lon (radians), from the coefficients c up to degree N. The Schmidt functions P(n, m) are
// carried for m >= 1 as R(n, m) = P(n, m) / sin(colatitude), so the east component needs no division and
// the poles need no special case; dP is the derivative by the colatitude.
void Synthesis(const std::array<double, 2 * kPairs>& c, int N, double r, double ct, double st, double lon, double& X,
               double& Y, double& Z)
{
    double cosm[kMaxDegree + 1], sinm[kMaxDegree + 1];
    cosm[0] = 1.0;
    sinm[0] = 0.0;
    const double c1 = std::cos(lon), s1 = std::sin(lon);
    for (int m = 1; m <= N; ++m) {
        cosm[m] = cosm[m - 1] * c1 - sinm[m - 1] * s1;
        sinm[m] = sinm[m - 1] * c1 + cosm[m - 1] * s1;
    }
    double ratio[kMaxDegree + 1];  // (a / r)^(n + 2)
    const double q = kReferenceRadius / r;
    ratio[0] = q * q;
    for (int n = 1; n <= N; ++n) ratio[n] = ratio[n - 1] * q;

    double x = 0.0, y = 0.0, z = 0.0;
    // m = 0: P(n, 0) and its derivative.
    {
        double p2 = 0.0, d2 = 0.0;  // degree n - 2
        double p1 = 1.0, d1 = 0.0;  // degree n - 1
        for (int n = 1; n <= N; ++n) {
            const double a = kRecurrence.along[n][0], b = kRecurrence.back[n][0];
            const double p = a * ct * p1 - b * p2;
            const double d = a * (ct * d1 - st * p1) - b * d2;
            p2 = p1, d2 = d1, p1 = p, d1 = d;
            const double g = c[2 * PairIndex(n, 0)];
            x += ratio[n] * g * d;
            z -= (n + 1) * ratio[n] * g * p;
        }
    }
    // m >= 1.
    double rmm = 1.0, pmm = st, dmm = ct;  // R, P and dP of (m, m), starting at m = 1
    for (int m = 1; m <= N; ++m) {
        if (m > 1) {
            const double k = kRecurrence.diagonal[m];
            dmm = k * (ct * pmm + st * dmm);
            rmm = k * st * rmm;
            pmm = st * rmm;
        }
        double r2 = 0.0, d2 = 0.0;  // degree n - 2 (R and dP)
        double r1 = rmm, d1 = dmm;  // degree n - 1
        for (int n = m; n <= N; ++n) {
            double rn = rmm, dn = dmm;
            if (n > m) {
                const double a = kRecurrence.along[n][m], b = kRecurrence.back[n][m];
                rn = a * ct * r1 - b * r2;
                dn = a * (ct * d1 - st * st * r1) - b * d2;
                r2 = r1, d2 = d1, r1 = rn, d1 = dn;
            }
            const double g = c[2 * PairIndex(n, m)], h = c[2 * PairIndex(n, m) + 1];
            const double along = g * cosm[m] + h * sinm[m];
            x += ratio[n] * along * dn;
            y += ratio[n] * m * (g * sinm[m] - h * cosm[m]) * rn;
            z -= (n + 1) * ratio[n] * along * st * rn;
        }
    }
    X = x;
    Y = y;
    Z = z;
}

void SetMissing(BFieldBlock* out)
{
    out->totalIntensity = out->declination = out->inclination = kMissing;
    out->horizontal = out->north = out->east = out->down = kMissing;
}

}  // namespace

extern "C" {

void IncDecUpdated(int frame, int year, int month, int day, int /*unused*/, float colatitude, float longitude,
                   float altitude, BFieldBlock* result)
{
    if (!result) return;
    SetMissing(result);
    const Table& table = TheTable();
    double t = 0.0;
    if (table.status != kFieldModelLoaded || (frame != 1 && frame != 2)) return;
    if (!DecimalYear(year, month, day, t) || !(t >= table.first && t <= table.last)) return;
    const double colat = colatitude, lon = longitude, h = altitude;
    if (!(colat >= 0.0 && colat <= 180.0) || !(lon >= -360.0 && lon <= 360.0) || !(h >= -1.0 && h <= 1000.0)) return;

    double ct = std::cos(colat * kDegree), st = std::sin(colat * kDegree);
    double r = kReferenceRadius + h;
    double cd = 1.0, sd = 0.0;  // rotation from the geocentric to the geodetic frame
    if (frame == 1) {
        constexpr double a2 = kEquatorialRadius * kEquatorialRadius;
        constexpr double b2 = kPolarRadius * kPolarRadius;
        const double one = a2 * st * st, two = b2 * ct * ct, three = one + two;
        const double rho = std::sqrt(three);
        r = std::sqrt(h * (h + 2.0 * rho) + (a2 * one + b2 * two) / three);
        cd = (h + rho) / r;
        sd = (a2 - b2) / rho * ct * st / r;
        const double c0 = ct;
        ct = ct * cd - st * sd;
        st = st * cd + c0 * sd;
    }

    double X, Y, Z;
    Synthesis(CoefficientsAt(table, t), table.degree, r, ct, st, lon * kDegree, X, Y, Z);
    if (frame == 1) {
        const double x = X;
        X = x * cd + Z * sd;
        Z = Z * cd - x * sd;
    }
    const double H = std::sqrt(X * X + Y * Y);
    result->totalIntensity = static_cast<float>(std::sqrt(H * H + Z * Z));
    result->declination = static_cast<float>(std::atan2(Y, X) / kDegree);
    result->inclination = static_cast<float>(std::atan2(Z, H) / kDegree);
    result->horizontal = static_cast<float>(H);
    result->north = static_cast<float>(X);
    result->east = static_cast<float>(Y);
    result->down = static_cast<float>(Z);
}

int FieldModelStatus(char* path, int size)
{
    const Table& table = TheTable();
    if (path && size > 0) {
        const std::size_t n = std::min(table.path.size(), static_cast<std::size_t>(size) - 1);
        std::memcpy(path, table.path.data(), n);
        path[n] = '\0';
    }
    return table.status;
}

}  // extern "C"
