/*
 * Turns grids into and out of their file bytes: binary headers, scaled node values and Surfer
 * text. A read runs in one order: the header is decoded and checked, the memory is weighed, and
 * only then are the node arrays made and filled block by block. Later steps divide by and multiply
 * header fields without testing them again, so they rely on that check having passed. The corner
 * check, the decoded nodes and the description all use the spacings narrowed to float and must
 * change together. The writing functions fill a caller's buffer or append to its string, and
 * WriteReplacing supplies a sink for putting bytes into a file.
 */
#include "GridFormats.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kv/sys/atomic_file.h"

namespace kvgrid {

namespace {

// The type of v fixes how many bytes are written, so changing the type of a header field changes
// the file layout. The bytes keep the machine's own order.
template <class T>
void put(unsigned char*& p, T v)
{
    // memcpy because the cursor is often not aligned for T: the first integer after the five-byte
    // "G2.1" tag already sits at offset 5.
    std::memcpy(p, &v, sizeof v);
    p += sizeof v;
}

template <class T>
T get(const unsigned char*& p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

// The spacings as the nodes are built from them (single precision), positive and finite; the rotation within a turn;
// the four corners of the grid, and with them every node between, finite and within the coordinate limit.
bool soundGeometry(const GeosoftHeader& h)
{
    // Narrowing comes before the test: a spacing of 1e-50 is positive as a double but 0 as a
    // float, and would put the nodes on top of each other. The tests below are written as
    // negations so that NaN fails them too.
    const double de = static_cast<float>(h.de), dv = static_cast<float>(h.dv);
    // A rotation is a turn at most (the grid keeps it in single precision, where 1e40 is infinite).
    if (!(de > 0) || !(dv > 0) || !std::isfinite(de) || !std::isfinite(dv) || !(std::fabs(h.rot) <= 360)) return false;
    const double a = static_cast<float>(h.rot * kDegreesToRadians);
    const double c = std::cos(a), s = std::sin(a);
    for (const double u : {0.0, (h.ne - 1) * de})
        for (const double v : {0.0, (h.nv - 1) * dv}) {
            // The same expressions as in decodeRows, so the corners checked here are the corners
            // that will be decoded.
            const double x = u * c - v * s + h.x0, y = u * s + h.y0 + v * c;
            if (!(std::fabs(x) < kCoordinateLimit) || !(std::fabs(y) < kCoordinateLimit)) return false;
        }
    return true;
}

}  // namespace

// The fields are packed without padding: 5 bytes of tag, two 4-byte counts, six doubles, the angle
// as a float, then three doubles, 5 + 8 + 48 + 4 + 24 = 89 bytes. The caller's buffer must hold
// them all.
void PutTGQHeader(const GridDescription& g, double valueMin, double valueMax, unsigned char out[kTGQHeaderSize])
{
    unsigned char* p = out;
    std::memcpy(p, "G2.1\n", 5);
    p += 5;
    put<std::int32_t>(p, g.nU);
    put<std::int32_t>(p, g.nV);
    put(p, g.uMin);
    put(p, g.uMax);
    put(p, g.vMin);
    put(p, g.vMax);
    put(p, g.xCenter);
    put(p, g.yCenter);
    put(p, g.angle);
    put(p, g.radius);
    put(p, valueMin);
    put(p, valueMax);
}

// Walks the bytes with one cursor, so the order of the reads is the layout. Problems are collected
// rather than stopping at the first, except for a short header, which leaves h untouched. The
// fields end at byte 188; the rest of the 512 is not looked at.
std::vector<GeosoftProblem> ReadGeosoftHeader(const unsigned char* bytes, std::size_t size, std::int64_t fileLength,
                                              GeosoftHeader& h)
{
    std::vector<GeosoftProblem> problems;
    if (size < kGeosoftHeaderSize || fileLength < std::int64_t(kGeosoftHeaderSize)) {
        problems.push_back(GeosoftProblem::Damaged);
        return problems;
    }
    const unsigned char* p = bytes;
    h.es = get<std::int32_t>(p);
    // An ES of 1026 is kept as 2 with the flag set. The flag alone refuses nothing; it only
    // changes which problem is reported when the file is too short.
    h.compressedFlag = h.es >= 1024;
    if (h.compressedFlag) h.es -= 1024;
    h.sf = get<std::int32_t>(p);
    h.ne = get<std::int32_t>(p);
    h.nv = get<std::int32_t>(p);
    h.kx = get<std::int32_t>(p);
    h.de = get<double>(p);
    h.dv = get<double>(p);
    h.x0 = get<double>(p);
    h.y0 = get<double>(p);
    h.rot = get<double>(p);
    h.zbase = get<double>(p);
    h.zmult = get<double>(p);
    std::memcpy(h.label, p, sizeof h.label);
    p += sizeof h.label;
    std::memcpy(h.mapno, p, sizeof h.mapno);
    p += sizeof h.mapno;
    h.proj = get<std::int32_t>(p);
    h.unitx = get<std::int32_t>(p);
    h.unity = get<std::int32_t>(p);
    h.unitz = get<std::int32_t>(p);
    h.nvpts = get<std::int32_t>(p);
    // Worked out early because the short statistics below are divided by zmult; the problem itself
    // is reported further down, in its place in the order.
    const bool scaleOk = h.zmult != 0 && std::isfinite(h.zmult);
    // Statistics of a 2-byte grid are shorts scaled like its values: a raw 250 with zmult 10 and
    // zbase 5 gives 30. Those of other grids are floats taken as they stand.
    if (h.es == 2) {
        float* stats[] = {&h.zmin, &h.zmax, &h.zmed, &h.zmean};
        for (float* s : stats) {
            const auto v = get<std::int16_t>(p);
            *s = scaleOk ? static_cast<float>(v / h.zmult + h.zbase) : 0.0f;
        }
        // Four shorts and these 8 bytes equal the 16 bytes of four floats, so zvar is read at
        // offset 176 either way.
        p += 8;  // the statistics' room of a 4-byte grid: the values start at 512 all the same
    } else {
        h.zmin = get<float>(p);
        h.zmax = get<float>(p);
        h.zmed = get<float>(p);
        h.zmean = get<float>(p);
    }
    h.zvar = get<double>(p);
    h.prcs = get<std::int32_t>(p);
    // Origin and spacing are converted together, before the geometry check, so the coordinate
    // limit applies to metres. unitx itself stays 1.
    if (h.unitx == 1) {
        h.x0 *= kFootInMetres;
        h.de *= kFootInMetres;
    }
    if (h.unity == 1) {
        h.y0 *= kFootInMetres;
        h.dv *= kFootInMetres;
    }
    const bool countsOk = h.ne >= 2 && h.nv >= 2;
    // Counts claiming more values than the file holds are found here, before anything is made (the node count fits
    // in 64 bits; its bytes are compared by division, whatever ES claims).
    if (countsOk && h.es > 0) {
        // An ES of 1024 has become 0 by now; the test above keeps it out of the division, and it
        // is reported as a bad element size.
        const std::int64_t nodes = std::int64_t(h.ne) * h.nv;
        const std::int64_t room = fileLength - std::int64_t(kGeosoftHeaderSize);
        // With a file of 1012 bytes and ES 4 the room is 500 bytes, or 125 nodes: 10 x 12 passes,
        // 10 x 13 does not.
        if (room < 0 || nodes > room / h.es)
            problems.push_back(h.compressedFlag ? GeosoftProblem::Compressed : GeosoftProblem::Damaged);
    }
    if (h.es != 2 && h.es != 4) problems.push_back(GeosoftProblem::BadElementSize);
    if (h.sf != 1 && h.sf != -1 && h.sf != 2) problems.push_back(GeosoftProblem::BadStorage);
    if (!countsOk) problems.push_back(GeosoftProblem::BadCounts);
    if (!scaleOk) problems.push_back(GeosoftProblem::BadScale);
    if (h.kx != 1) problems.push_back(GeosoftProblem::BadOrientation);
    if (countsOk && !soundGeometry(h)) problems.push_back(GeosoftProblem::BadGeometry);
    return problems;
}

// The first factor is widened so that the whole product is worked out in 64 bits.
std::int64_t GeosoftValueBytes(const GeosoftHeader& h)
{
    return std::int64_t(h.ne) * h.nv * h.es;
}

namespace {
// values points at the first value of firstRow, while x, y and z are the whole arrays. Each node
// is computed from its own i and j, not from its neighbour, so splitting the rows into blocks does
// not change the result.
template <class Raw, class Value>
void decodeRows(const GeosoftHeader& h, const unsigned char* values, double* x, double* y, double* z,
                std::int32_t firstRow, std::int32_t rows, Value value)
{
    const float a = static_cast<float>(h.rot * kDegreesToRadians);
    const float de = static_cast<float>(h.de), dv = static_cast<float>(h.dv);
    const double c = std::cos(static_cast<double>(a)), s = std::sin(static_cast<double>(a));
    const unsigned char* p = values;
    // With 100 values to a row, firstRow 3 starts writing at node 300.
    std::int64_t k = std::int64_t(firstRow) * h.ne;
    for (std::int32_t j = firstRow; j < firstRow + rows; ++j) {
        const double v = static_cast<double>(j) * dv;
        for (std::int32_t i = 0; i < h.ne; ++i, ++k) {
            const double u = static_cast<double>(i) * de;
            x[k] = u * c - v * s + h.x0;
            y[k] = u * s + h.y0 + v * c;
            const double d = value(get<Raw>(p));
            // The test sees the value after scaling. The float dummy has no test of its own: with
            // zmult 1 and zbase 0, -1e32 is caught by its magnitude.
            z[k] = std::isnan(d) || std::fabs(d) > 1e30 ? kBlank : d;
        }
    }
}
}  // namespace

void DecodeGeosoftNodes(const GeosoftHeader& h, const unsigned char* values, double* x, double* y, double* z,
                        std::int32_t firstRow, std::int32_t rows)
{
    if (rows < 0) rows = h.nv - firstRow;
    if (h.es == 2)
        decodeRows<std::int16_t>(h, values, x, y, z, firstRow, rows, [&](std::int16_t raw) {
            // The short dummy is compared raw, since scaling would turn it into an
            // ordinary-looking number.
            return raw == kGeosoftShortDummy ? kBlank
                                             : static_cast<double>(static_cast<float>(raw / h.zmult + h.zbase));
        });
    else
        decodeRows<float>(h, values, x, y, z, firstRow, rows,
                          [&](float raw) { return static_cast<double>(static_cast<float>(raw / h.zmult + h.zbase)); });
}

// The bounds start at 0, so the centre given here is the position of node 0, the point the grid
// turns about. With 101 values spaced 25 apart, uMax is 2500.
GridDescription GeosoftDescription(const GeosoftHeader& h)
{
    GridDescription g;
    g.nU = h.ne;
    g.nV = h.nv;
    g.uMin = 0;
    g.uMax = (h.ne - 1) * static_cast<double>(static_cast<float>(h.de));
    g.vMin = 0;
    g.vMax = (h.nv - 1) * static_cast<double>(static_cast<float>(h.dv));
    g.xCenter = h.x0;
    g.yCenter = h.y0;
    g.angle = static_cast<float>(h.rot);
    g.radius = 0;
    return g;
}

double AvailableMemoryBytes()
{
    // The -1 marks that MemAvailable was not found, which is different from a reading of 0.
    double available = -1, swap = 0;
    if (std::FILE* f = std::fopen("/proc/meminfo", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            double kb = 0;
            // sscanf returns 1 only on the line that begins with this label; the figures are in
            // units of 1024 bytes.
            if (std::sscanf(line, "MemAvailable: %lf", &kb) == 1) available = kb * 1024;
            if (std::sscanf(line, "SwapFree: %lf", &kb) == 1) swap = kb * 1024;
        }
        std::fclose(f);
    }
    // Falls back on the free physical pages, and on 0 when those are unknown too.
    if (available < 0) {
        const long pages = ::sysconf(_SC_AVPHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
        available = pages > 0 && page > 0 ? double(pages) * double(page) : 0;
    }
    available += swap;
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        // What the limit leaves beside the address space the process holds now.
        double used = 0;
        if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
            char line[256];
            while (std::fgets(line, sizeof line, f)) {
                double kb = 0;
                if (std::sscanf(line, "VmSize: %lf", &kb) == 1) used = kb * 1024;
            }
            std::fclose(f);
        }
        // With a limit of 4 GB and 1 GB in use, at most 3 GB count, however much the machine has
        // free. If the process size could not be read, the whole limit counts.
        available = std::min(available, std::max(0.0, double(limit.rlim_cur) - used));
    }
    return available;
}

namespace {

// Owns the file descriptor and closes it on every way out of the reader. Copies are forbidden
// because each would close the same descriptor.
struct Descriptor {
    int fd;
    explicit Descriptor(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) { }
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // Reads size bytes at offset; false on a short read (errno 0 when the file ended).
    bool readAt(void* data, std::size_t size, off_t offset) const
    {
        auto* p = static_cast<char*>(data);
        while (size > 0) {
            // pread may deliver fewer bytes than asked, so the loop goes on from where it stopped.
            const ssize_t n = ::pread(fd, p, size, offset);
            if (n < 0 && errno == EINTR) continue;
            // At the end of the file pread leaves errno alone; clearing it keeps an older error
            // from being taken for the cause.
            if (n == 0) errno = 0;
            if (n <= 0) return false;
            p += n;
            size -= static_cast<std::size_t>(n);
            offset += n;
        }
        return true;
    }
};

// Value bytes read at once: a few rows whose values stay in the cache while they are decoded.
constexpr std::int64_t kReadBlock = 1 << 16;

}  // namespace

GeosoftGrid ReadGeosoftGrid(const std::string& path, const std::function<double*(std::int64_t)>& allocate)
{
    GeosoftGrid g;
    Descriptor file(path);
    struct stat st { };
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) {
        // The outcome is still its default, NotOpened.
        g.error = errno;
        return g;
    }
    g.fileLength = st.st_size;
    unsigned char header[kGeosoftHeaderSize] = {};
    // A file shorter than the header is passed on as 0 bytes, so it comes back as Refused with
    // Damaged rather than as a read error.
    const std::size_t got = st.st_size >= static_cast<off_t>(sizeof header) ? sizeof header : 0;
    if (got && !file.readAt(header, got, 0)) {
        // The file ending under this read leaves errno 0; EIO stands in so that the caller still
        // gets an error number.
        g.error = errno ? errno : EIO;
        return g;
    }
    g.problems = ReadGeosoftHeader(header, got, st.st_size, g.header);
    if (!g.problems.empty()) {
        g.outcome = GeosoftGrid::Refused;
        return g;
    }
    const GeosoftHeader& h = g.header;
    g.count = std::int64_t(h.ne) * h.nv;
    const std::int64_t rowBytes = std::int64_t(h.ne) * h.es;
    // Whole rows only, at least one even when a row is longer than the block. Rows of 4000 bytes
    // give 65536 / 4000 = 16 rows. The checked header keeps rowBytes above 0.
    const std::int32_t rowsPerBlock = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(kReadBlock / rowBytes, 1, h.nv));
    const std::int64_t blockBytes = rowsPerBlock * rowBytes;
    // The three node arrays and the block, asked for only when the memory is there.
    g.needed = 3.0 * double(g.count) * sizeof(double) + double(blockBytes);
    g.available = AvailableMemoryBytes();
    if (g.needed > g.available) {
        g.outcome = GeosoftGrid::NoMemory;
        return g;
    }
    std::unique_ptr<unsigned char[]> block;
    try {
        // The arrays are released with delete[], so allocate must return memory from new[], and a
        // failure is recognised by std::bad_alloc. The contents start unset; the decoding writes
        // each node.
        const auto make = [&]() {
            return allocate ? allocate(g.count) : new double[static_cast<std::size_t>(g.count)];
        };
        g.x.reset(make());
        g.y.reset(make());
        g.z.reset(make());
        block.reset(new unsigned char[static_cast<std::size_t>(blockBytes)]);
    } catch (const std::bad_alloc&) {
        // Some of the arrays may exist when a later one fails; they are given back at once.
        g.x.reset();
        g.y.reset();
        g.z.reset();
        g.outcome = GeosoftGrid::NoMemory;
        return g;
    }
    for (std::int32_t row = 0; row < h.nv; row += rowsPerBlock) {
        // The last block may be shorter: 50 rows in blocks of 16 go as 16, 16, 16 and 2.
        const std::int32_t rows = std::min(rowsPerBlock, h.nv - row);
        if (!file.readAt(block.get(), static_cast<std::size_t>(rows * rowBytes),
                         static_cast<off_t>(std::int64_t(kGeosoftHeaderSize) + row * rowBytes))) {
            // The file shrank under the read, or the disk failed.
            g.error = errno;
            // errno is saved before this, as releasing memory may change it. Half-filled arrays
            // are not handed out.
            g.x.reset();
            g.y.reset();
            g.z.reset();
            g.outcome = GeosoftGrid::ReadFailed;
            return g;
        }
        DecodeGeosoftNodes(h, block.get(), g.x.get(), g.y.get(), g.z.get(), row, rows);
    }
    g.outcome = GeosoftGrid::Read;
    return g;
}

// Writes the fields in the order ReadGeosoftHeader takes them. The statistics go out as four
// floats, the form the reader expects when ES is not 2.
void PutGeosoftHeader(const GeosoftHeader& h, unsigned char out[kGeosoftHeaderSize])
{
    // The fields cover 188 bytes; the rest must not carry whatever the buffer held.
    std::memset(out, 0, kGeosoftHeaderSize);
    unsigned char* p = out;
    put(p, h.es);
    put(p, h.sf);
    put(p, h.ne);
    put(p, h.nv);
    put(p, h.kx);
    put(p, h.de);
    put(p, h.dv);
    put(p, h.x0);
    put(p, h.y0);
    put(p, h.rot);
    put(p, h.zbase);
    put(p, h.zmult);
    std::memcpy(p, h.label, sizeof h.label);
    p += sizeof h.label;
    std::memcpy(p, h.mapno, sizeof h.mapno);
    p += sizeof h.mapno;
    put(p, h.proj);
    put(p, h.unitx);
    put(p, h.unity);
    put(p, h.unitz);
    put(p, h.nvpts);
    put(p, h.zmin);
    put(p, h.zmax);
    put(p, h.zmed);
    put(p, h.zmean);
    put(p, h.zvar);
    put(p, h.prcs);
}

// The longest double needs 309 digits, a sign, a point and 6 decimals, which fits the buffer. Were
// the conversion to fail, nothing would be appended.
void AppendFixed(std::string& out, double v)
{
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6);
    out.append(buffer, r.ec == std::errc() ? r.ptr : buffer);
}

std::string SurferHeader(int nU, int nV, double xMin, double xMax, double yMin, double yMax, double zMin, double zMax)
{
    std::string s = "DSAA\n" + std::to_string(nU) + " " + std::to_string(nV) + "\n";
    const double pairs[3][2] = {{xMin, xMax}, {yMin, yMax}, {zMin, zMax}};
    for (const auto& pair : pairs) {
        AppendFixed(s, pair[0]);
        s += ' ';
        AppendFixed(s, pair[1]);
        s += '\n';
    }
    return s;
}

void AppendSurferRow(std::string& out, const double* z, int nU)
{
    int onLine = 0;
    for (int i = 0; i < nU; ++i) {
        // NaN and values from 1e20 up go out as Surfer's blank.
        AppendFixed(out, IsBlankNode(z[i]) ? kSurferBlank : z[i]);
        out += ' ';
        // One test for both cases, so a row of 20 values does not get a second line end after its
        // last value. A row of 25 is split 10, 10 and 5.
        if (++onLine == 10 || i == nU - 1) {
            out += '\n';
            onLine = 0;
        }
    }
    out += '\n';
}

namespace {

// The grid's bytes go to the copy that the one atomic writer replaces the file with.
class AtomicSink : public FileSink {
public:
    explicit AtomicSink(kvsys::AtomicFile& file) : m_file(file) { }
    bool Write(const void* data, std::size_t size) override { return m_file.Write(data, size); }

private:
    kvsys::AtomicFile& m_file;
};

}  // namespace

bool WriteReplacing(const std::string& path, const std::function<bool(FileSink&)>& body)
{
    if (path.empty()) return false;
    return kvsys::WriteFileAtomically(path, [&](kvsys::AtomicFile& file) {
        // The sink only refers to the file and lives for this call, so body must not keep it.
        AtomicSink sink(file);
        return body(sink);
    });
}

}  // namespace kvgrid
