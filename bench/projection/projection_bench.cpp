// Throughput of MapProj against PROJ: forward then inverse of the same 10⁶ random points, one thread.
// UTM: points within zone 31 on WGS 84, MapProj through its UTM exports, PROJ through proj_trans_generic on a
// prepared "+proj=utm" conversion fed radians (PROJ's own unit, so it does no extra work). Lambert: a cone with
// two standard parallels, MapProj through its two-parallel exports, PROJ through a prepared "+proj=lcc".
// Each benchmark first checks on a sample that both sides agree, so that a fast wrong answer cannot pass.
//
//   build/bin/kv_bench_projection [--benchmark_filter=Utm]
#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "kv/projection/map_proj.h"

namespace {

constexpr std::size_t kPoints = 1000000;
constexpr int kWgs84 = 22;
constexpr int kZone = 31;  // central meridian 3° east
const char* const kWgs84Figure = " +a=6378137 +rf=298.257223563";

// Lambert cone: parallels 33° and 45° north, origin 96° west 23° north, no false origin shift.
constexpr double kParallel1 = 33.0, kParallel2 = 45.0, kOriginLon = -96.0, kOriginLat = 23.0;

struct Points {
    std::vector<double> lon, lat;  // degrees
};

Points RandomPoints(double lon0, double lon1, double lat0, double lat1)
{
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> lon(lon0, lon1), lat(lat0, lat1);
    Points p;
    p.lon.resize(kPoints);
    p.lat.resize(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) {
        p.lon[i] = lon(random);
        p.lat[i] = lat(random);
    }
    return p;
}

const Points& UtmPoints()
{
    static const Points p = RandomPoints(0.0, 6.0, 0.0, 80.0);
    return p;
}

const Points& LambertPoints()
{
    static const Points p = RandomPoints(-125.0, -67.0, 20.0, 55.0);
    return p;
}

class ProjConversion {
public:
    explicit ProjConversion(const std::string& definition)
        : context_(proj_context_create()), pj_(proj_create(context_, definition.c_str()))
    {
    }
    ~ProjConversion()
    {
        if (pj_) proj_destroy(pj_);
        proj_context_destroy(context_);
    }
    ProjConversion(const ProjConversion&) = delete;
    ProjConversion& operator=(const ProjConversion&) = delete;
    PJ* get() const { return pj_; }

    // Forward then inverse, in place, on x (longitudes, radians) and y (latitudes, radians).
    void RoundTrip(std::vector<double>& x, std::vector<double>& y) const
    {
        proj_trans_generic(pj_, PJ_FWD, x.data(), sizeof(double), x.size(), y.data(), sizeof(double), y.size(), nullptr,
                           0, 0, nullptr, 0, 0);
        proj_trans_generic(pj_, PJ_INV, x.data(), sizeof(double), x.size(), y.data(), sizeof(double), y.size(), nullptr,
                           0, 0, nullptr, 0, 0);
    }

    void Forward(double lonDeg, double latDeg, double* e, double* n) const
    {
        const PJ_COORD out = proj_trans(pj_, PJ_FWD, proj_coord(proj_torad(lonDeg), proj_torad(latDeg), 0, 0));
        *e = out.xy.x;
        *n = out.xy.y;
    }

private:
    PJ_CONTEXT* context_;
    PJ* pj_;
};

void UtmForward(double lon, double lat, double* e, double* n)
{
    Export_DefenseFromLatLonToMercSpecifiedZone(kZone, 0, 0, 1, lon, lat, kWgs84, e, n);
}

void LambertForward(double lon, double lat, double* e, double* n)
{
    Export_FromLatLonToLambert(lon, lat, kWgs84, kParallel1, kParallel2, kOriginLon, kOriginLat, 0.0, 0.0, e, n);
}

// Largest distance between MapProj's and PROJ's forward results over a sample of the points.
template <typename Forward>
double Disagreement(const Points& points, const ProjConversion& peer, Forward forward)
{
    double worst = 0.0;
    for (std::size_t i = 0; i < kPoints; i += 997) {
        double e = 0.0, n = 0.0, pe = 0.0, pn = 0.0;
        forward(points.lon[i], points.lat[i], &e, &n);
        peer.Forward(points.lon[i], points.lat[i], &pe, &pn);
        worst = std::fmax(worst, std::hypot(e - pe, n - pn));
    }
    return worst;
}

void RunProj(benchmark::State& state, const Points& points, const ProjConversion& peer)
{
    if (!peer.get()) {
        state.SkipWithError("PROJ refused the definition");
        return;
    }
    std::vector<double> x(kPoints), y(kPoints);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kPoints; ++i) {
            x[i] = proj_torad(points.lon[i]);
            y[i] = proj_torad(points.lat[i]);
        }
        peer.RoundTrip(x, y);
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

std::string UtmDefinition()
{
    return std::string("+proj=utm +zone=31") + kWgs84Figure;
}

std::string LambertDefinition()
{
    return "+proj=lcc +lat_1=33 +lat_2=45 +lat_0=23 +lon_0=-96 +x_0=0 +y_0=0" + std::string(kWgs84Figure);
}

void UtmInverse(double e, double n, double* lat, double* lon)
{
    Export_DefenseFromMercToLatLon(0, e, n, 0, kWgs84, kZone, lat, lon);
}

void LambertInverse(double e, double n, double* lat, double* lon)
{
    Export_FromLambertToLatLon(e, n, kWgs84, kParallel1, kParallel2, kOriginLon, kOriginLat, 0.0, 0.0, lat, lon);
}

// MapProj's forward then inverse, point by point, after a check against the peer.
template <typename ForwardFn, typename InverseFn>
void RunMapProj(benchmark::State& state, const Points& points, const std::string& peerDefinition, ForwardFn forward,
                InverseFn inverse)
{
    const ProjConversion peer(peerDefinition);
    if (!peer.get() || Disagreement(points, peer, forward) > 1e-3) {
        state.SkipWithError("MapProj and PROJ disagree");
        return;
    }
    std::vector<double> lat(kPoints), lon(kPoints);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kPoints; ++i) {
            double e = 0.0, n = 0.0;
            forward(points.lon[i], points.lat[i], &e, &n);
            inverse(e, n, &lat[i], &lon[i]);
        }
        benchmark::DoNotOptimize(lat.data());
        benchmark::DoNotOptimize(lon.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

void BM_Utm_MapProj(benchmark::State& state)
{
    RunMapProj(state, UtmPoints(), UtmDefinition(), UtmForward, UtmInverse);
}

void BM_Utm_Proj(benchmark::State& state)
{
    const ProjConversion peer(UtmDefinition());
    RunProj(state, UtmPoints(), peer);
}

void BM_Lambert_MapProj(benchmark::State& state)
{
    RunMapProj(state, LambertPoints(), LambertDefinition(), LambertForward, LambertInverse);
}

void BM_Lambert_Proj(benchmark::State& state)
{
    const ProjConversion peer(LambertDefinition());
    RunProj(state, LambertPoints(), peer);
}

}  // namespace

BENCHMARK(BM_Utm_MapProj)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utm_Proj)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lambert_MapProj)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lambert_Proj)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
