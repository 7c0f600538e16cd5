// The column tools on a generated XYZ file of 6 columns (line, longitude, latitude, gravity, height, time) in
// survey lines of 5000 records, at 10^5 and 10^6 records: the conversion of longitude and latitude (columns 2
// and 3) to UTM with the results added, text to text, beside cs2cs converting the same pairs text to text; and
// the interpolation of the gravity and height columns (with gaps), beside a numpy script (np.loadtxt, np.interp
// per run, np.savetxt). The fastest of 3 runs of each, taken turn about; the time per record shows whether it
// stays flat from the small file to the large one.
//   build/bin/kv_bench_xyzcolumns [folder for the files] [largest number of records, 1000000]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ColumnInterpolation.h"
#include "CoordConversion.h"

namespace {

constexpr int kRuns = 3;
constexpr const char* kWgs84 = "+a=6378137 +rf=298.257223563";

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The survey file and, beside it, the longitude and latitude pairs alone for cs2cs.
void writeFiles(const std::string& path, const std::string& pairs, std::int64_t records)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::FILE* p = std::fopen(pairs.c_str(), "wb");
    if (!f || !p) std::exit(2);
    std::mt19937_64 rng(56);
    std::uniform_int_distribution<int> gap(0, 99);
    std::fprintf(f, "/ generated survey\n/ LINE LON LAT GRAV HEIGHT TIME\n");
    int missing[2] = {0, 0};
    for (std::int64_t r = 0; r < records; ++r) {
        const std::int64_t line = r / 5000;
        if (r % 5000 == 0) std::fprintf(f, "LINE %lld\n", static_cast<long long>(1000 + line));
        // The lines step north by 0.05 degrees and start again at 25 degrees after 600 lines (30 degrees), so that
        // every latitude stays within range however many records are asked for.
        const double lon = -83.9 + (r % 5000) * 0.0011, lat = 25.0 + (line % 600) * 0.05 + (r % 7) * 1e-5;
        char field[2][32];
        for (int c = 0; c < 2; ++c) {
            if (missing[c] == 0 && gap(rng) == 0) missing[c] = 1 + gap(rng) % 20;
            // Every line starts and ends with known values, so that both sides keep every record.
            const bool edge = r % 5000 == 0 || r % 5000 == 4999;
            if (missing[c] > 0 && !edge) {
                --missing[c];
                std::snprintf(field[c], sizeof field[c], "*");
            } else {
                std::snprintf(field[c], sizeof field[c], c ? "%.2f" : "%.3f",
                              c ? 300.0 + (r % 31) * 0.5 : 980800.0 + (r % 1013) * 0.0137);
            }
        }
        std::fprintf(f, "%lld %.6f %.6f %s %s %.5f\n", static_cast<long long>(1000 + line), lon, lat, field[0],
                     field[1], 8.0 + r / 36000.0);
        std::fprintf(p, "%.6f %.6f\n", lon, lat);
    }
    std::fclose(f);
    std::fclose(p);
}

double timeShell(const std::string& command)
{
    const double t = now();
    const int rc = std::system(command.c_str());
    if (rc != 0) std::fprintf(stderr, "the command failed (%d): %s\n", rc, command.c_str());
    return now() - t;
}

double timeBody(const std::function<void()>& body)
{
    const double t = now();
    body();
    return now() - t;
}

void openFile(CXyzTextReader& reader, const std::string& path)
{
    reader.Open(path);
    std::vector<XyzHeaderEntry> header;
    reader.ReadHeader(header);
}

void bench(const std::string& folder, std::int64_t records, const std::string& script)
{
    const std::string in = folder + "/columns.xyz", pairs = folder + "/pairs.txt";
    writeFiles(in, pairs, records);
    double convert = 1e300, cs2cs = 1e300, interp = 1e300, numpy = 1e300;
    std::int64_t leftOut = -1;
    for (int run = 0; run < kRuns; ++run) {
        convert = std::min(convert, timeBody([&] {
                               CXyzTextReader reader;
                               openFile(reader, in);
                               xyz::XyzOutput out;
                               out.Open(folder + "/columns_utm.xyz");
                               xyz::ConversionSettings s;
                               s.zone = 17;
                               s.eastWest = -1;
                               s.first = 1;
                               s.second = 2;
                               s.columnCount = 6;
                               xyz::WriteConversion(reader, out, s, 2);
                           }));
        cs2cs = std::min(cs2cs,
                         timeShell(std::string("cs2cs -f %.6f +proj=longlat ") + kWgs84 + " +to +proj=utm +zone=17 " +
                                   kWgs84 + " <'" + pairs + "' >'" + folder + "/pairs_utm.txt'"));
        interp = std::min(interp, timeBody([&] {
                              CXyzTextReader reader;
                              openFile(reader, in);
                              xyz::XyzOutput out;
                              out.Open(folder + "/columns_interp.xyz");
                              xyz::InterpolationSettings s;
                              s.columns = {3, 4};
                              s.headings = {"4: GRAV", "5: HEIGHT"};
                              s.columnCount = 6;
                              s.workParent = folder;
                              leftOut = xyz::Interpolate(reader, out, s).leftOut;
                          }));
        numpy = std::min(numpy, timeShell("/usr/bin/python3 '" + script + "' '" + in + "' '" + folder +
                                          "/columns_numpy.txt' 0 3 4"));
    }
    const double n = static_cast<double>(records);
    std::printf("\n%lld records (%lld left out by the interpolation)\n", static_cast<long long>(records),
                static_cast<long long>(leftOut));
    std::printf("  %-28s %8.3f s  %7.3f us/record  %.2f x cs2cs\n", "convert to UTM (Add)", convert, convert / n * 1e6,
                convert / cs2cs);
    std::printf("  %-28s %8.3f s  %7.3f us/record\n", "cs2cs, the same pairs", cs2cs, cs2cs / n * 1e6);
    std::printf("  %-28s %8.3f s  %7.3f us/record  %.2f x numpy\n", "interpolate 2 columns", interp, interp / n * 1e6,
                interp / numpy);
    std::printf("  %-28s %8.3f s  %7.3f us/record\n", "numpy loadtxt/interp/savetxt", numpy, numpy / n * 1e6);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    const std::int64_t largest = argc > 2 ? std::atoll(argv[2]) : 1000000;
    const std::string script = std::string(KV_XYZ_BENCH_DIR) + "/interp_numpy.py";
    std::filesystem::create_directories(folder);
    for (std::int64_t records = std::max<std::int64_t>(largest / 10, 1); records <= largest; records *= 10)
        bench(folder, records, script);
    return 0;
}
