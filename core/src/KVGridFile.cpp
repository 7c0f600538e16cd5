#include "kv/core/KVGridFile.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "kv/prompt.h"
#include "kv/sys/file.h"
#include "replace_file.h"
#include "survey_internal.h"

namespace {

constexpr char kMagic[] = "G2.1";
// The magic line, then two ints, nine doubles and a float.
constexpr long kHeaderSize = 89;
constexpr long kNodeSize = 24;
// Nodes moved per read or write: the interleaved block stays in the cache while it is spread over the arrays.
constexpr long kNodesPerChunk = 1L << 12;
// The large page of the machine's memory.
constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
constexpr std::uintptr_t kPage = 4096;

struct Header {
    std::int32_t nU = 0, nV = 0;
    double uMin = 0, uMax = 0, vMin = 0, vMax = 0, xCenter = 0, yCenter = 0;
    float angle = 0;
    double radius = 0, zMin = 0, zMax = 0;
};

// The header fields after the magic line, in file order.
template <class Visit>
void fields(Header& h, Visit visit)
{
    visit(h.nU);
    visit(h.nV);
    visit(h.uMin);
    visit(h.uMax);
    visit(h.vMin);
    visit(h.vMax);
    visit(h.xCenter);
    visit(h.yCenter);
    visit(h.angle);
    visit(h.radius);
    visit(h.zMin);
    visit(h.zMax);
}

void unknownFormat()
{
    AfxMessageBox("The grid file format is unknown. File could not be read.", MB_OK);
}

}  // namespace

double* NewGridNodes(std::int64_t count)
{
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(double);
    auto* nodes = new double[static_cast<std::size_t>(count)];
    // Filling a fresh array costs a page fault per page: the large pages inside it make them 512 times fewer, and
    // the pages are made in one call rather than one fault at a time. Only advice; the array stays what new[] made.
    const auto begin = reinterpret_cast<std::uintptr_t>(nodes), end = begin + bytes;
    const auto from = (begin + kLargePage - 1) & ~(kLargePage - 1), to = end & ~(kLargePage - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    const auto first = (begin + kPage - 1) & ~(kPage - 1), last = end & ~(kPage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
    return nodes;
}

int ReadTGFFile(std::string path, int& nU, int& nV, double& uMin, double& uMax, double& vMin, double& vMax,
                double& xCenter, double& yCenter, float& angle, double& radius, double*& X, double*& Y, double*& Z)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) return 0;
    try {
        // The first line, up to its line feed; a longer first line is not the magic anyway.
        std::string first;
        char c = 0;
        while (first.size() <= sizeof kMagic && file.Read(&c, 1) == 1 && c != '\n') first += c;
        if (first != kMagic || c != '\n') {
            unknownFormat();
            return 0;
        }
        const std::int64_t length = file.GetLength();
        char raw[kHeaderSize - 5];
        if (length < kHeaderSize || file.Read(raw, sizeof raw) != sizeof raw) {
            unknownFormat();
            return 0;
        }
        Header h;
        const char* p = raw;
        fields(h, [&](auto& field) {
            std::memcpy(&field, p, sizeof field);
            p += sizeof field;
        });
        // The sizes must describe exactly the nodes the file holds.
        const std::int64_t nodes = std::int64_t(h.nU) * h.nV;
        if (h.nU < 0 || h.nV < 0 || (length - kHeaderSize) / kNodeSize != nodes ||
            (length - kHeaderSize) % kNodeSize != 0) {
            unknownFormat();
            return 0;
        }
        std::unique_ptr<double[]> x, y, z;
        if (nodes > 0) {
            x.reset(NewGridNodes(nodes));
            y.reset(NewGridNodes(nodes));
            z.reset(NewGridNodes(nodes));
            double chunk[3 * kNodesPerChunk];
            for (std::int64_t k = 0; k < nodes; k += kNodesPerChunk) {
                const std::int64_t n = std::min<std::int64_t>(kNodesPerChunk, nodes - k);
                const std::size_t bytes = static_cast<std::size_t>(n * kNodeSize);
                if (file.Read(chunk, bytes) != bytes) {
                    unknownFormat();
                    return 0;
                }
                double* const xk = x.get() + k;
                double* const yk = y.get() + k;
                double* const zk = z.get() + k;
                for (std::int64_t j = 0; j < n; ++j) {
                    xk[j] = chunk[3 * j];
                    yk[j] = chunk[3 * j + 1];
                    zk[j] = chunk[3 * j + 2];
                }
            }
        }
        file.Close();
        nU = h.nU;
        nV = h.nV;
        uMin = h.uMin;
        uMax = h.uMax;
        vMin = h.vMin;
        vMax = h.vMax;
        xCenter = h.xCenter;
        yCenter = h.yCenter;
        angle = h.angle;
        radius = h.radius;
        X = x.release();
        Y = y.release();
        Z = z.release();
        return 1;
    } catch (const CFileException& e) {
        file.Abort();
        kvcore::showFileError(e);
        return 0;
    }
}

int SaveTGFFile(std::string path, int nU, int nV, double uMin, double uMax, double vMin, double vMax, double xCenter,
                double yCenter, float angle, double radius, double* X, double* Y, double* Z)
{
    if (nU < 0 || nV < 0) return 0;
    const std::int64_t nodes = std::int64_t(nU) * nV;
    if (nodes > 0 && (!X || !Y || !Z)) return 0;
    Header h;
    h.nU = nU;
    h.nV = nV;
    h.uMin = uMin;
    h.uMax = uMax;
    h.vMin = vMin;
    h.vMax = vMax;
    h.xCenter = xCenter;
    h.yCenter = yCenter;
    h.angle = angle;
    h.radius = radius;
    // Blank nodes count too; a grid without nodes stores the blank value for both.
    h.zMin = nodes > 0 ? *std::min_element(Z, Z + nodes) : 1e30;
    h.zMax = nodes > 0 ? *std::max_element(Z, Z + nodes) : 1e30;

    kvcore::ReplacingFile target;
    try {
        target.Begin(path);
    } catch (const CFileException&) {
        return 0;
    }
    try {
        CStdioFile& out = target.File();
        char raw[kHeaderSize];
        std::memcpy(raw, "G2.1\n", 5);
        char* p = raw + 5;
        fields(h, [&](auto& field) {
            std::memcpy(p, &field, sizeof field);
            p += sizeof field;
        });
        out.Write(raw, sizeof raw);
        std::unique_ptr<double[]> chunk(new double[static_cast<std::size_t>(3 * kNodesPerChunk)]);
        for (std::int64_t k = 0; k < nodes; k += kNodesPerChunk) {
            const std::int64_t n = std::min<std::int64_t>(kNodesPerChunk, nodes - k);
            for (std::int64_t j = 0; j < n; ++j) {
                chunk[3 * j] = X[k + j];
                chunk[3 * j + 1] = Y[k + j];
                chunk[3 * j + 2] = Z[k + j];
            }
            out.Write(chunk.get(), static_cast<std::size_t>(n * kNodeSize));
        }
        target.Commit();
    } catch (const CFileException& e) {
        kvcore::showFileError(e);
        return 0;
    }
    return 1;
}
