// Writes the two example surveys shipped with Kavrel from their models (see examples/README.md):
//   make_examples <folder>   writes <folder>/gravity-lines.kvt and <folder>/magnetic-lines.kvt, and a small map of
//   the gravity survey's area, <folder>/gravity-area.bmp with its world file gravity-area.bpw, and the gravity
//   survey as an XYZ text file, <folder>/gravity-lines.xyz.
// The noise comes from std::mt19937_64 with fixed seeds and our own Box-Muller transform, so every run writes
// the same files.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "kv/core/KVDateTime.h"
#include "kv/core/KVFileUtil.h"
#include "kv/gravity/grav_reduce.h"
#include "kv/magnetics/field_model.h"
#include "kv/projection/map_proj.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kWgs84 = 22;
constexpr int kZone = 33;  // UTM zone of the survey area (central meridian 15 degrees east)

// Normal deviates from a 64-bit Mersenne Twister: Box-Muller on two uniforms in (0, 1].
class Noise {
public:
    explicit Noise(std::uint64_t seed) : m_rng(seed) { }
    double Next(double sigma)
    {
        if (m_hasSpare) {
            m_hasSpare = false;
            return sigma * m_spare;
        }
        const double u1 = uniform(), u2 = uniform();
        const double r = std::sqrt(-2.0 * std::log(u1));
        m_spare = r * std::sin(2.0 * kPi * u2);
        m_hasSpare = true;
        return sigma * r * std::cos(2.0 * kPi * u2);
    }

private:
    double uniform() { return (static_cast<double>(m_rng() >> 11) + 1.0) * 0x1.0p-53; }
    std::mt19937_64 m_rng;
    double m_spare = 0;
    bool m_hasSpare = false;
};

struct Channel {
    std::string name, units;
    DisplayFormat format;
    int decimals;
    int templateFormat;
    std::vector<double> values;  // all lines, in file order
};

struct Survey {
    std::vector<std::string> lineNames;
    long perLine = 0;
    std::vector<Channel> channels;
};

bool writeSurvey(const std::string& path, const Survey& s)
{
    CKVFileUtil file;
    if (!file.SetFileName(path, SVY_CREATE, nullptr)) return false;
    for (const std::string& name : s.lineNames) file.AddProfileToStructure(name, s.perLine);
    for (const Channel& c : s.channels)
        file.AddChannelToStructure(c.name, c.units, DT_DOUBLE, RT_NUMERIC, 1, 0, c.format, c.decimals,
                                   c.templateFormat);
    if (!file.SaveProfileStructure() || !file.SaveChannelStructure() || !file.StartWriteData()) return false;
    for (const Channel& c : s.channels)
        for (double v : c.values) file.SaveData(DT_DOUBLE, &v);
    return file.EndWriteData() && file.CloseCurFile();
}

void latLon(double easting, double northing, double& latitude, double& longitude)
{
    Export_DefenseFromMercToLatLon(0, easting, northing, 0, kWgs84, kZone, &latitude, &longitude);
}

double surveyDate(const char* text)
{
    CKVDateTime dates;
    double value = 0;
    dates.GetDoubleDate(text, 0, value);  // template 0: YYYY/MM/DD
    return value;
}

// ------------------------------------------------------------------------------------------------ gravity

// Vertical attraction (mGal) at a station (x, y, depth z; z positive down) of a box of density contrast rho
// (kg/m3) made of two triangular prisms.
double boxGravity(double x, double y, double z, double x0, double x1, double y0, double y1, double top, double bottom,
                  double rho)
{
    double point[3] = {x, y, z};
    double dens[6] = {rho, rho, rho, rho, rho, rho};
    double g1 = 0, g2 = 0;
    int err = 0;
    double A[3] = {x0, y0, top}, B[3] = {x1, y0, top}, C[3] = {x1, y1, top};
    double D[3] = {x0, y0, bottom}, E[3] = {x1, y0, bottom}, F[3] = {x1, y1, bottom};
    TRIPRISM_GRAV(point, dens, A, B, C, D, E, F, g1, err);
    double A2[3] = {x0, y0, top}, B2[3] = {x1, y1, top}, C2[3] = {x0, y1, top};
    double D2[3] = {x0, y0, bottom}, E2[3] = {x1, y1, bottom}, F2[3] = {x0, y1, bottom};
    TRIPRISM_GRAV(point, dens, A2, B2, C2, D2, E2, F2, g2, err);
    return g1 + g2;
}

Survey gravitySurvey()
{
    const int lines = 5, stations = 81;
    const double spacing = 25.0, lineGap = 100.0;
    const double e0 = 452000.0, n0 = 5412000.0;  // south-west corner of the grid of stations
    const double h0 = 420.0;  // elevation at the corner
    const double date = surveyDate("2024/06/12");
    Survey s;
    s.perLine = stations;
    Channel X{"X", "m", DF_FIXED, 2, -1, {}}, Y{"Y", "m", DF_FIXED, 2, -1, {}};
    Channel H{"Elevation", "m", DF_FIXED, 2, -1, {}}, Date{"Date", "", DF_DATE, 0, 0, {}};
    Channel Time{"Time", "", DF_TIME, 0, 1, {}}, G{"Gravity", "mGal", DF_FIXED, 3, -1, {}};
    Noise noise(20240612);
    // The block: 200 m east-west, 300 m north-south, 80 m thick, its top 60 m below the middle of the grid.
    const double cx = e0 + 1000.0, cy = n0 + 200.0;
    const double hc = h0 + 0.012 * 1000.0 + 0.004 * 200.0;
    for (int l = 0; l < lines; ++l) {
        s.lineNames.push_back("L" + std::to_string(100 + 10 * l));
        for (int k = 0; k < stations; ++k) {
            // Lines run west to east, one after the other, a station a minute and ten minutes between lines.
            const double de = k * spacing, dn = l * lineGap;
            const double e = e0 + de, n = n0 + dn;
            const double h = h0 + 0.012 * de + 0.004 * dn;  // a gentle slope up to the north-east
            const int minuteOfDay = 8 * 60 + l * (stations + 10) + k;
            const double hours = minuteOfDay / 60.0;
            double lat = 0, lon = 0;
            latLon(e, n, lat, lon);
            double normal = 0, freeAir = 0, tide = 0;
            Export_LatitudeCorrection(1967, lat, normal);
            Export_Free_Air_Correction(h, freeAir);
            Export_TIDAL(2024, 6, 12, minuteOfDay / 60, minuteOfDay % 60, lat, lon, h, tide);
            const double block = boxGravity(e, n, hc - h, cx - 100.0, cx + 100.0, cy - 150.0, cy + 150.0, 60.0, 140.0,
                                            400.0);
            const double regional = 0.5e-3 * (0.6 * de + 0.8 * dn);
            const double drift = 0.05 * (hours - 8.0);
            X.values.push_back(e);
            Y.values.push_back(n);
            H.values.push_back(h);
            Date.values.push_back(date);
            Time.values.push_back(hours);
            G.values.push_back(normal + freeAir + block + tide + regional + drift + noise.Next(0.005));
        }
    }
    s.channels = {X, Y, H, Date, Time, G};
    return s;
}

// ----------------------------------------------------------------------------------------------- magnetic

Survey magneticSurvey()
{
    const int lines = 6, readings = 201;
    const double spacing = 5.0, lineGap = 40.0;
    const double e0 = 455500.0, n0 = 5410500.0;
    const double date = surveyDate("2024/06/13");
    Survey s;
    s.perLine = readings;
    Channel X{"X", "m", DF_FIXED, 2, -1, {}}, Y{"Y", "m", DF_FIXED, 2, -1, {}};
    Channel Date{"Date", "", DF_DATE, 0, 0, {}}, Time{"Time", "", DF_TIME, 0, 1, {}};
    Channel Mag{"Mag", "nT", DF_FIXED, 2, -1, {}};
    Noise noise(20240613);
    // The sphere: radius 25 m, its centre 45 m deep under the middle of the area, susceptibility 0.03 (SI),
    // magnetised by induction along the main field of the area's centre.
    const double se = e0 + 500.0, sn = n0 + 100.0, depth = 45.0, radius = 25.0, k = 0.03;
    double clat = 0, clon = 0;
    latLon(se, sn, clat, clon);
    BFieldBlock centre{};
    IncDecUpdated(1, 2024, 6, 13, 0, static_cast<float>(90.0 - clat), static_cast<float>(clon), 0.3f, &centre);
    const double inc = centre.inclination * kPi / 180.0, dec = centre.declination * kPi / 180.0;
    const double fx = std::cos(inc) * std::sin(dec), fy = std::cos(inc) * std::cos(dec), fz = std::sin(inc);
    const double moment = k * (4.0 / 3.0) * kPi * radius * radius * radius * centre.totalIntensity / (4.0 * kPi);
    for (int l = 0; l < lines; ++l) {
        s.lineNames.push_back("M" + std::to_string(l + 1));
        // Alternate lines are walked east and west; a reading every 5 s, two minutes between lines.
        const bool east = l % 2 == 0;
        for (int r = 0; r < readings; ++r) {
            const double de = (east ? r : readings - 1 - r) * spacing, dn = l * lineGap;
            const double e = e0 + de, n = n0 + dn;
            const double hours = 10.0 + (l * (readings * 5.0 + 120.0) + r * 5.0) / 3600.0;
            double lat = 0, lon = 0;
            latLon(e, n, lat, lon);
            BFieldBlock field{};
            IncDecUpdated(1, 2024, 6, 13, 0, static_cast<float>(90.0 - lat), static_cast<float>(lon), 0.3f, &field);
            // Dipole of the induced sphere, seen along the main field (z down).
            const double rx = e - se, ry = n - sn, rz = -depth;
            const double dist = std::sqrt(rx * rx + ry * ry + rz * rz);
            const double along = (fx * rx + fy * ry + fz * rz) / dist;
            const double anomaly = moment * (3.0 * along * along - 1.0) / (dist * dist * dist);
            const double regional = 2.0e-3 * (0.8 * de - 0.6 * dn);
            const double diurnal = 15.0 * std::sin(2.0 * kPi * (hours - 9.0) / 6.0);
            double value = field.totalIntensity + anomaly + regional + diurnal + noise.Next(0.2);
            if (l == 3 && r == 117) value = 1e30;  // the instrument dropped one reading
            X.values.push_back(e);
            Y.values.push_back(n);
            Date.values.push_back(date);
            Time.values.push_back(hours);
            Mag.values.push_back(value);
        }
    }
    s.channels = {X, Y, Date, Time, Mag};
    return s;
}

// The gravity survey as an XYZ text file: two comment lines (a title and the label line), each survey line under a
// "LINE <number>" header, the records' fields separated by blanks; one reading of gravity is missing ("*").
bool writeXyz(const std::string& path, const Survey& s)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "/ Gravity survey 2024-06-12, UTM zone 33 north (WGS 84)\n");
    std::fprintf(f, "/ X Y Elevation Time Gravity\n");
    const Channel &X = s.channels[0], &Y = s.channels[1], &H = s.channels[2], &T = s.channels[4], &G = s.channels[5];
    for (std::size_t l = 0; l < s.lineNames.size(); ++l) {
        std::fprintf(f, "LINE %s\n", s.lineNames[l].substr(1).c_str());
        for (long r = 0; r < s.perLine; ++r) {
            const std::size_t k = l * std::size_t(s.perLine) + std::size_t(r);
            std::fprintf(f, "%.2f %.2f %.3f %.6f ", X.values[k], Y.values[k], H.values[k], T.values[k]);
            if (l == 2 && r == 40)
                std::fprintf(f, "*\n");
            else
                std::fprintf(f, "%.4f\n", G.values[k]);
        }
    }
    return std::fclose(f) == 0;
}

// The map of the gravity survey's area: 10 m pixels from (451900, 5411900) to (454100, 5412500); a pale ground,
// grid lines every 500 m, the stations of the five lines and the outline of the buried block. A 24-bit BMP
// (rows bottom up, padded to 4 bytes) and its world file (the top-left pixel's centre).
bool writeAreaMap(const std::string& bmpPath, const std::string& worldPath)
{
    constexpr int W = 220, H = 60;
    constexpr double x0 = 451900, y1 = 5412500, cell = 10;
    std::vector<std::uint32_t> px(std::size_t(W) * H, 0xF2EEDC);
    auto put = [&](double x, double y, std::uint32_t colour) {
        const int c = int(std::floor((x - x0) / cell)), r = int(std::floor((y1 - y) / cell));
        if (c >= 0 && c < W && r >= 0 && r < H) px[std::size_t(r) * W + c] = colour;
    };
    for (double x = 452000; x <= 454000; x += 500)
        for (double y = y1 - cell / 2; y > y1 - H * cell; y -= cell) put(x + 1, y, 0xB4B4B4);
    for (double y = 5412000; y <= 5412500; y += 500)
        for (double x = x0 + cell / 2; x < x0 + W * cell; x += cell) put(x, y + 1, 0xB4B4B4);
    for (int line = 0; line < 5; ++line)
        for (int s = 0; s < 81; ++s) put(452000 + 25.0 * s + 1, 5412000 + 100.0 * line + 1, 0x202060);
    // The block: 200 m east-west, 300 m north-south, centred 1000 m east and 200 m north of the first station.
    for (double x = 452900; x <= 453100; x += cell / 2) {
        put(x, 5412050 + 1, 0xC02020);
        put(x, 5412350 - 1, 0xC02020);
    }
    for (double y = 5412050; y <= 5412350; y += cell / 2) {
        put(452900 + 1, y, 0xC02020);
        put(453100 - 1, y, 0xC02020);
    }
    const int stride = (W * 3 + 3) & ~3;
    const std::uint32_t dataSize = std::uint32_t(stride) * H, fileSize = 54 + dataSize;
    std::string bmp(54, '\0');
    auto u32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](std::size_t at, std::uint16_t v) {
        bmp[at] = char(v & 0xFF);
        bmp[at + 1] = char(v >> 8);
    };
    bmp[0] = 'B', bmp[1] = 'M';
    u32(2, fileSize);
    u32(10, 54);
    u32(14, 40);
    u32(18, W);
    u32(22, H);
    u16(26, 1);
    u16(28, 24);
    u32(34, dataSize);
    u32(38, 3780);
    u32(42, 3780);
    for (int r = H - 1; r >= 0; --r) {
        std::string row(std::size_t(stride), '\0');
        for (int c = 0; c < W; ++c) {
            const std::uint32_t v = px[std::size_t(r) * W + c];
            row[std::size_t(c) * 3] = char(v & 0xFF);
            row[std::size_t(c) * 3 + 1] = char((v >> 8) & 0xFF);
            row[std::size_t(c) * 3 + 2] = char((v >> 16) & 0xFF);
        }
        bmp += row;
    }
    FILE* f = std::fopen(bmpPath.c_str(), "wb");
    if (!f) return false;
    const bool wrote = std::fwrite(bmp.data(), 1, bmp.size(), f) == bmp.size();
    if (std::fclose(f) != 0 || !wrote) return false;
    FILE* w = std::fopen(worldPath.c_str(), "wb");
    if (!w) return false;
    const int n = std::fprintf(w, "%.1f\n0.0\n0.0\n%.1f\n%.1f\n%.1f\n", cell, -cell, x0 + cell / 2, y1 - cell / 2);
    return std::fclose(w) == 0 && n > 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    if (FieldModelStatus(nullptr, 0) != kFieldModelLoaded) {
        char path[512];
        FieldModelStatus(path, sizeof path);
        std::fprintf(stderr, "make_examples: the geomagnetic field table %s cannot be read\n", path);
        return 1;
    }
    const std::string folder = argv[1];
    const std::string gravity = folder + "/gravity-lines.kvt", magnetic = folder + "/magnetic-lines.kvt";
    const Survey gravityLines = gravitySurvey();
    if (!writeSurvey(gravity, gravityLines) || !writeXyz(folder + "/gravity-lines.xyz", gravityLines)) {
        std::fprintf(stderr, "make_examples: %s could not be written\n", gravity.c_str());
        return 1;
    }
    if (!writeSurvey(magnetic, magneticSurvey())) {
        std::fprintf(stderr, "make_examples: %s could not be written\n", magnetic.c_str());
        return 1;
    }
    if (!writeAreaMap(folder + "/gravity-area.bmp", folder + "/gravity-area.bpw")) {
        std::fprintf(stderr, "make_examples: the map of the gravity area could not be written\n");
        return 1;
    }
    return 0;
}
