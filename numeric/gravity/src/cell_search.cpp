// Cell points of a whole primitive file, their count for one cell size under a fixed ceiling, and the search
// for the cell size that gives about a wanted number of cells.
#include <algorithm>
#include <new>

#include "cells.h"
#include "kv/gravity/grav_reduce.h"

namespace kvgrav {
namespace {

constexpr int kCountCeiling = 800;

struct FileRun {
    int npts = 0;
    bool fits = true;
    bool failed = false;
};

// The primitive file shifted by the offsets (single-precision values added to every coordinate).
bool ShiftedPrimitives(const char* name, float xo, float yo, float zo, std::vector<Primitive>& prims)
{
    if (!ReadPrimitiveFile(FieldName(name), prims)) return false;
    const Vec3 shift = {Widen(xo), Widen(yo), Widen(zo)};
    for (Primitive& p : prims)
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c) {
                p.t[k][c] += shift[c];
                p.b[k][c] += shift[c];
            }
    return true;
}

// The points of every primitive in file order, up to nmax; a primitive whose points do not fit all is left out
// and ends the run (fits false). With out, the points are written there.
FileRun FilePoints(const std::vector<Primitive>& prims, const Vec3& d, int nmax, double tol, double* out)
{
    FileRun run;
    std::vector<Vec3> points;
    for (const Primitive& p : prims) {
        points.clear();
        const CellStatus s = PrismPoints(p.t, p.b, d, {nmax - run.npts, nmax}, tol, points);
        if (s == CellStatus::Failed) {
            run.failed = true;
            return run;
        }
        if (s == CellStatus::Overflow) {
            run.fits = false;
            return run;
        }
        if (out)
            for (std::size_t i = 0; i < points.size(); ++i)
                for (int c = 0; c < 3; ++c) out[3 * (run.npts + i) + c] = points[i][c];
        run.npts += static_cast<int>(points.size());
    }
    return run;
}

// The count for the cell size d, enlarged by factors of 1.1 (up to 20 times) while the points exceed the
// ceiling.
int IterCount(const std::vector<Primitive>& prims, double& d, double tol, bool& failed)
{
    int n = 0;
    failed = false;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const FileRun run = FilePoints(prims, {d, d, d}, kCountCeiling, tol, nullptr);
        n = run.npts;
        if (run.failed) {
            failed = true;
            return n;
        }
        if (run.fits) return n;
        d *= 1.1;
    }
    return n;
}

// The cell size search; false when a count fails or the model has no volume.
bool SearchCellSize(const std::vector<Primitive>& prims, int target, double tol, double& result)
{
    double volume = 0, emin = 0, emax = 0;
    for (std::size_t i = 0; i < prims.size(); ++i) {
        volume += PrismVolume(prims[i].t, prims[i].b, tol);
        const EdgeStats s = EdgeStatsOf(prims[i].t, prims[i].b);
        emin = i == 0 ? s.emin : std::min(emin, s.emin);
        emax = std::max(emax, s.emax);
    }
    const double nt = std::max(target, static_cast<int>(prims.size()));
    if (prims.empty() || !(volume > 0) || !(nt > 0)) return false;
    double d = 1000 * emin < emax ? 2 * std::sqrt(volume / nt) : 2 * std::pow(volume / nt, 1.0 / 3.0);

    bool failed = false;
    auto count = [&](double& size) {
        const int n = IterCount(prims, size, tol, failed);
        return static_cast<double>(n);
    };
    const double up = Widen(1.2f), down = Widen(0.8f);
    double dHi = d * up, dLo = d * down;
    double nHi = count(dHi);
    if (failed) return false;
    double nLo = count(dLo);
    if (failed) return false;
    for (int pass = 0; pass < 20; ++pass) {
        if (nt < nHi) {
            dHi *= up;
            nHi = count(dHi);
            if (failed) return false;
        }
        if (nLo < nt) {
            dLo *= down;
            nLo = count(dLo);
            if (failed) return false;
        }
    }
    for (int step = 0; step < 20; ++step) {
        if (std::fabs(nHi - nt) < 0.1 * nHi) {
            result = dHi;
            return true;
        }
        if (std::fabs(nLo - nt) < 0.1 * nLo) {
            result = dLo;
            return true;
        }
        d = (dLo + dHi) / 2;
        const double n = count(d);
        if (failed) return false;
        if (std::fabs(n - nt) < 0.1 * n) {
            result = d;
            return true;
        }
        if (n > nLo || n < nHi) {
            result = std::fabs(nHi - nt) < std::fabs(nLo - nt) ? dHi : dLo;
            return true;
        }
        if (nt < n) {
            dLo = d;
            nLo = n;
        } else {
            dHi = d;
            nHi = n;
        }
    }
    result = d;
    return true;
}

}  // namespace
}  // namespace kvgrav

using namespace kvgrav;

namespace {

// Runs work on the shifted primitives of the file; false when the file cannot be read, the work fails or
// storage runs out.
template <typename Work>
bool OnFile(const char* name, float xo, float yo, float zo, Work work)
{
    try {
        std::vector<Primitive> prims;
        return ShiftedPrimitives(name, xo, yo, zo, prims) && work(prims);
    } catch (const std::bad_alloc&) {
        Say(kAllocationError);
        return false;
    }
}

}  // namespace

extern "C" {

void POLYFILE_POINT_XX(char* name, int& /*length*/, float& xo, float& yo, float& zo, double* D, int& nmax, int& npts,
                       double* pts, int& fits, int& err, void* /*reserved*/, double& tol)
{
    npts = 0;
    fits = 1;
    const bool ok = OnFile(name, xo, yo, zo, [&](const std::vector<Primitive>& prims) {
        const FileRun run = FilePoints(prims, Load(D), nmax, tol, pts);
        npts = run.npts;
        fits = run.fits ? 1 : 0;
        return !run.failed;
    });
    err = ok ? 0 : 1;
}

void ITERGRID_DIM(char* name, int& /*length*/, float& xo, float& yo, float& zo, double& d, int& n, int& err,
                  void* /*reserved*/, double& tol)
{
    n = 0;
    const bool ok = OnFile(name, xo, yo, zo, [&](const std::vector<Primitive>& prims) {
        bool failed = false;
        n = IterCount(prims, d, tol, failed);
        return !failed;
    });
    err = ok ? 0 : 1;
}

double DIM_GRID(char* name, int& /*length*/, float& xo, float& yo, float& zo, int& target, int& err, void* /*reserved*/,
                double& tol)
{
    double size = -1;
    const bool ok = OnFile(name, xo, yo, zo, [&](const std::vector<Primitive>& prims) {
        return SearchCellSize(prims, target, tol, size);
    });
    err = ok ? 0 : 1;
    return ok ? size : -1;
}

}  // extern "C"
