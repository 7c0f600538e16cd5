#pragma once
// The grid file layouts of the grid view, on bytes: the "G2.1" header, the Geosoft binary grid (version 2) and
// the Surfer text grid. Nothing here shows a message or touches a window; the document reads and writes files
// through these and reports what they find.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kvgrid {

// A blank node, a missing value.
constexpr double kBlank = 1e30;
// Node values from the single-precision 1e20 upward count as blank in files, means and differences.
constexpr double kBlankLimit = static_cast<double>(1e20f);
// The Geosoft dummy value and the short dummy.
constexpr float kGeosoftDummy = -1e32f;
constexpr std::int16_t kGeosoftShortDummy = -32767;
// Surfer's blank value, which its readers (GDAL among them) take as no data.
constexpr double kSurferBlank = 1.70141e38;
// Feet to metres as the Geosoft reader applies it for UNITX or UNITY 1.
constexpr double kFootInMetres = 0.30478512648582745;
constexpr double kDegreesToRadians = 0.017453292522222223;

inline bool IsBlankNode(double z)
{
    return !(z < kBlankLimit);  // NaN too
}

// What a grid file tells of its grid: node counts, the bounds in the grid's own rotated frame relative to the
// centre, the centre in data coordinates, the rotation in degrees and the blanking radius.
struct GridDescription {
    int nU = 0, nV = 0;
    double uMin = 0, uMax = 0, vMin = 0, vMax = 0;
    double xCenter = 0, yCenter = 0;
    float angle = 0;
    double radius = 0;
};

// ---- "G2.1"
constexpr std::size_t kTGQHeaderSize = 89;
constexpr std::size_t kTGQNodeSize = 24;
// The header with the value range written into it.
void PutTGQHeader(const GridDescription& g, double valueMin, double valueMax, unsigned char out[kTGQHeaderSize]);

// ---- Geosoft binary grid
constexpr std::size_t kGeosoftHeaderSize = 512;

struct GeosoftHeader {
    std::int32_t es = 4, sf = 2, ne = 0, nv = 0, kx = 1;
    // ES as read carried the compression flag (1024 added).
    bool compressedFlag = false;
    double de = 0, dv = 0, x0 = 0, y0 = 0, rot = 0, zbase = 0, zmult = 1;
    char label[48] = {};
    char mapno[16] = {};
    std::int32_t proj = 0, unitx = 0, unity = 0, unitz = 0, nvpts = 0;
    float zmin = 0, zmax = 0, zmed = 0, zmean = 0;
    double zvar = 0;
    std::int32_t prcs = 0;
};

// The checks a Geosoft header fails, each reported on its own.
enum class GeosoftProblem {
    Compressed,  // ES carries the compression flag and the file is shorter than its values
    Damaged,  // the file ends within its header or within its values
    BadElementSize,  // ES neither 2 nor 4
    BadStorage,  // SF none of 1, -1, 2
    BadCounts,  // fewer than 2 values along a vector or fewer than 2 vectors
    BadScale,  // ZMULT 0 or not finite
    BadOrientation,  // KX other than 1: vectors that are columns
    BadGeometry,  // spacings not positive numbers, a rotation beyond a turn, nodes off any map
};

// Node coordinates from this magnitude up are refused: the grid's own missing value (1e30) and the blank limit
// (1e20) could not be told from a place, and the view's sums over the extent would overflow.
constexpr double kCoordinateLimit = 1e15;

// Reads the header from the first bytes of a file of fileLength bytes (fewer than 512 bytes: a short file);
// ES of 1024 or more loses 1024, UNITX or UNITY 1 turn X0/DE or Y0/DV from feet to metres. Returns the failed
// checks in the order the reader reports them; empty when the values can be read.
std::vector<GeosoftProblem> ReadGeosoftHeader(const unsigned char* bytes, std::size_t size, std::int64_t fileLength,
                                              GeosoftHeader& h);
// The byte count of the values of a header that passed.
std::int64_t GeosoftValueBytes(const GeosoftHeader& h);
// The nodes of a header that passed from its values (GeosoftValueBytes of them): X, Y and Z of NE x NV nodes, U
// fastest; dummies, values beyond 1e30 and values that are not numbers are blank. Given rows, only the rows from
// firstRow on are decoded, from the values of those rows, into nodes firstRow x NE on of the whole arrays.
void DecodeGeosoftNodes(const GeosoftHeader& h, const unsigned char* values, double* x, double* y, double* z,
                        std::int32_t firstRow = 0, std::int32_t rows = -1);
// What the nodes describe: bounds 0 to (NE - 1) x DE and 0 to (NV - 1) x DV about node 0, the rotation.
GridDescription GeosoftDescription(const GeosoftHeader& h);
// Memory this process may still take, in bytes: the kernel's estimate of the memory available (the swap that is
// free included), bounded by what the address-space limit leaves.
double AvailableMemoryBytes();

// A Geosoft grid read from a file into node arrays, the whole read the document makes. The need for the three
// arrays is worked out from the header before any is made.
struct GeosoftGrid {
    enum Outcome {
        Read,  // the nodes are in x, y and z
        NotOpened,  // the file could not be opened or read (error holds errno)
        Refused,  // the header failed the checks in problems
        NoMemory,  // the arrays cannot be had: needed and available say how much
        ReadFailed,  // the values could not be read (error holds errno; 0 when the file ended under the read)
    };
    Outcome outcome = NotOpened;
    int error = 0;
    std::int64_t fileLength = 0;
    GeosoftHeader header;
    std::vector<GeosoftProblem> problems;
    std::int64_t count = 0;
    double needed = 0, available = 0;
    std::unique_ptr<double[]> x, y, z;
};
// allocate makes an array of that many doubles (new[] when not given); a failed allocation is NoMemory.
GeosoftGrid ReadGeosoftGrid(const std::string& path, const std::function<double*(std::int64_t)>& allocate = {});

// The 512 header bytes as this program writes them.
void PutGeosoftHeader(const GeosoftHeader& h, unsigned char out[kGeosoftHeaderSize]);
// A node value as written: blanks become the dummy, the rest single precision.
inline float GeosoftValue(double z)
{
    return IsBlankNode(z) ? kGeosoftDummy : static_cast<float>(z);
}

// ---- Surfer text grid
// "%f" of the C locale, whatever the process's locale.
void AppendFixed(std::string& out, double v);
// The five header lines.
std::string SurferHeader(int nU, int nV, double xMin, double xMax, double yMin, double yMax, double zMin, double zMax);
// One row: ten values to a line, the last line of the row ended, then an empty line.
void AppendSurferRow(std::string& out, const double* z, int nU);

// ---- writing
// Writes a file beside path and renames it over path once body has written all of it; an existing file stays as
// it was when anything fails. body returns false when a write failed.
class FileSink {
public:
    virtual ~FileSink() = default;
    virtual bool Write(const void* data, std::size_t size) = 0;
};
bool WriteReplacing(const std::string& path, const std::function<bool(FileSink&)>& body);

}  // namespace kvgrid
