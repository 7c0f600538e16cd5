#pragma once
// The FFT derivatives: a data channel of every line gridded on a rotated grid of power-of-two node counts,
// differentiated in the wave-number domain (along the grid's U and V axes and vertically) and carried back to
// the locations, into three channels.
#include <memory>
#include <string>
#include <vector>

#include "kv/core/FileSession.h"
#include "kv/gridding/grid_layout.h"
#include "kv/tool_run.h"

namespace kvmag {

// The grid of a run: node counts, local bounds about the centre, rotation (degrees).
struct FFTGrid {
    int nU = 2, nV = 2;
    double minU = 0, maxU = 1, minV = 0, maxV = 1, angle = 0;
    double dU = 0, dV = 0, centreX = 0, centreY = 0, lineSpacing = 0, locationSpacing = 0;  // shown only
};

class CFFTDerivativeEngine {
public:
    void SetChannels(CFileSession* session, int x, int y, int data);
    // The line and grid geometry from the X and Y channels (lines and locations not deleted, both coordinates
    // present); false when no location has both.
    bool BuildGeometry();
    CDataGridding_dbl* Geometry() { return m_grid.get(); }
    // The proposed grid: the automatic one widened 5 % on every side, node counts rounded to powers of two.
    FFTGrid ProposedGrid();
    // Applies a grid to the geometry.
    void Apply(const FFTGrid& grid);

    // The points of the data: (x, y, value) of every location that holds all three, with the location's index
    // in the file (all lines, deleted included).
    struct Points {
        std::vector<float> x, y, v;
        std::vector<long> at;
    };
    Points ReadPoints();
    // Fills dx, dy, dz (one per location of the file, pre-set to 1e30). Refused (after WaveDeriv's message) when
    // the grid cannot be differentiated.
    KVToolStatus Compute(int ax, int ay, const Points& points, std::vector<double>& dx, std::vector<double>& dy,
                         std::vector<double>& dz, HWND window);

private:
    CFileSession* m_session = nullptr;
    int m_x = -1, m_y = -1, m_data = -1;
    std::unique_ptr<CProfileGeometry_dbl> m_lines;
    std::unique_ptr<CDataGridding_dbl> m_grid;
};

struct FFTSettings {
    int x = -1, y = -1, data = -1;
    FFTGrid grid;
    int ax = 10, ay = 10;  // taper percentages
    bool create = true;
    std::string dxName, dyName, dzName;
    int dxTarget = -1, dyTarget = -1, dzTarget = -1;  // overwrite
};

struct FFTResult {
    KVToolStatus status = KVToolStatus::Refused;
    int dx = -1, dy = -1, dz = -1;
};

// The bytes a grid of nU x nV nodes takes through the run (grids, transforms, nodes).
double FFTGridBytes(int nU, int nV);
// The memory the kernel says is available (MemAvailable of the given meminfo file), in bytes; the free pages when
// the file does not say.
double AvailableMemoryBytes(const std::string& meminfo = "/proc/meminfo");

// Checks, grids, differentiates and writes; nothing is made or written unless the derivatives were computed.
// The session's current line is restored on every way out.
FFTResult RunFFTDerivatives(CFileSession& session, const FFTSettings& settings, const KVToolProgress& progress = {});

}  // namespace kvmag
