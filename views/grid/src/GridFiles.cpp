// The grid document's grid files: "G2.1" (through the core's reader), the Geosoft binary grid and the Surfer text
// grid, and the grid difference.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GridFormats.h"
#include "kv/core/KVGridFile.h"
#include "kv/core/UAC.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/grid/KVGridding.h"
#include "kv/prompt.h"
#include "kv/ui/commdlg.h"

namespace {

constexpr char kUnknownFormat[] = "The grid file format is unknown. File could not be read.";
constexpr char kLoadFilter[] = "Grid Files (*.tgq)|*.tgq|Geosoft  (*.grd)|*.grd|All Files (*.*)|*.*||";
constexpr char kSaveFilter[] =
    "Grid Files (*.tgq)|*.tgq|Geosoft  (*.grd)|*.grd|Surfer text file (*.grd)|*.grd|All Files (*.*)|*.*||";
// Nodes moved per write.
constexpr long kChunk = 1L << 15;
// Value bytes read at once.
constexpr std::int64_t kReadBlock = 1 << 16;

// Every grid file is written here: beside the target, then renamed over it.
bool writeGridFile(const std::string& path, const std::function<bool(kvgrid::FileSink&)>& body)
{
    return kvgrid::WriteReplacing(path, body);
}

struct Descriptor {
    int fd;
    explicit Descriptor(const char* path) : fd(::open(path, O_RDONLY | O_CLOEXEC)) { }
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
    // Reads size bytes at offset; false on a short read.
    bool readAt(void* data, std::size_t size, off_t offset) const
    {
        auto* p = static_cast<char*>(data);
        while (size > 0) {
            const ssize_t n = ::pread(fd, p, size, offset);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            size -= static_cast<std::size_t>(n);
            offset += n;
        }
        return true;
    }
};

std::string withPath(const char* pattern, const char* path)
{
    std::string s = pattern;
    const std::size_t at = s.find("%s");
    if (at != std::string::npos) s.replace(at, 2, path);
    return s;
}

}  // namespace

BOOL CKVGridDoc::LoadGrid()
{
    CFileDialog dialog(TRUE, nullptr, "", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kLoadFilter);
    dialog.m_ofn.lpstrTitle = "Load grid";
    if (dialog.DoModal() != IDOK) return FALSE;
    const std::string path = dialog.GetPathName();
    switch (dialog.m_ofn.nFilterIndex) {
    case 1: return ReadTGQFile(path.c_str());
    case 2: return ReadGeosoftFile(path.c_str());
    default: return FALSE;
    }
}

BOOL CKVGridDoc::SaveGridAs()
{
    // A save dialog: a new name must be accepted, an existing file confirmed.
    CFileDialog dialog(FALSE, nullptr, "", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kSaveFilter);
    dialog.m_ofn.lpstrTitle = "Save As";
    if (dialog.DoModal() != IDOK) return FALSE;
    std::string path = dialog.GetPathName();
    const int index = static_cast<int>(dialog.m_ofn.nFilterIndex);
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.find('.') == std::string::npos && index >= 1 && index <= 3)
        path += "." + CUAC::GetExtention(kSaveFilter, index);
    switch (index) {
    case 1: return WriteTGQFile(path.c_str());
    case 2: return WriteGeosoftFile(path.c_str());
    case 3: return WriteSurferFile(path.c_str());
    default: AfxMessageBox("Please choose a grid format to save the grid in."); return FALSE;
    }
}

BOOL CKVGridDoc::ReadTGQFile(const char* path)
{
    int nU = 0, nV = 0;
    double uMin = 0, uMax = 0, vMin = 0, vMax = 0, xCenter = 0, yCenter = 0, radius = 0;
    float angle = 0;
    double *x = nullptr, *y = nullptr, *z = nullptr;
    if (!ReadTGFFile(path, nU, nV, uMin, uMax, vMin, vMax, xCenter, yCenter, angle, radius, x, y, z)) return FALSE;
    std::unique_ptr<double[]> ox(x), oy(y), oz(z);
    const long count = static_cast<long>(nU) * nV;
    bool sound = nU >= 2 && nV >= 2;
    for (double v : {uMin, uMax, vMin, vMax, xCenter, yCenter, static_cast<double>(angle), radius})
        sound = sound && std::isfinite(v);
    for (long k = 0; sound && k < count; ++k) sound = std::isfinite(x[k]) && std::isfinite(y[k]);
    if (!sound) {
        AfxMessageBox(kUnknownFormat);
        return FALSE;
    }
    for (long k = 0; k < count; ++k)
        if (!std::isfinite(z[k])) z[k] = kvgrid::kBlank;
    SetNodes(ox.release(), oy.release(), oz.release(), count);
    if (!m_pGridding) m_pGridding = new CKVGridding(this);
    m_pGridding->SetGridFromFile(uMin, uMax, vMin, vMax, nU, nV, xCenter, yCenter, angle, radius);
    return TRUE;
}

BOOL CKVGridDoc::ReadGeosoftFile(const char* path)
{
    Descriptor file(path);
    struct stat st { };
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) return FALSE;
    unsigned char header[kvgrid::kGeosoftHeaderSize] = {};
    const std::size_t got = st.st_size >= static_cast<off_t>(sizeof header) ? sizeof header : 0;
    if (got && !file.readAt(header, got, 0)) return FALSE;
    kvgrid::GeosoftHeader h;
    const auto problems = kvgrid::ReadGeosoftHeader(header, got, st.st_size, h);
    for (kvgrid::GeosoftProblem p : problems)
        AfxMessageBox(p == kvgrid::GeosoftProblem::Compressed
                          ? withPath(" File %s is compressed \n Importing of compressed GRD file is impossible", path)
                          : withPath("<%s> Invalid header. Source file may be corrupted", path));
    if (!problems.empty()) return FALSE;
    // The values are within the file (the header checks said so): what is made is bounded by its size.
    const long count = static_cast<long>(h.ne) * h.nv;
    std::unique_ptr<double[]> x(NewGridNodes(count)), y(NewGridNodes(count)), z(NewGridNodes(count));
    // A few rows at a time: their values stay in the cache while they are decoded.
    const std::int64_t rowBytes = std::int64_t(h.ne) * h.es;
    const std::int32_t rowsPerBlock = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(kReadBlock / rowBytes, 1, h.nv));
    std::unique_ptr<unsigned char[]> block(new unsigned char[static_cast<std::size_t>(rowsPerBlock * rowBytes)]);
    for (std::int32_t row = 0; row < h.nv; row += rowsPerBlock) {
        const std::int32_t rows = std::min(rowsPerBlock, h.nv - row);
        if (!file.readAt(block.get(), static_cast<std::size_t>(rows * rowBytes),
                         static_cast<off_t>(kvgrid::kGeosoftHeaderSize + row * rowBytes)))
            return FALSE;
        kvgrid::DecodeGeosoftNodes(h, block.get(), x.get(), y.get(), z.get(), row, rows);
    }
    SetNodes(x.release(), y.release(), z.release(), count);
    const kvgrid::GridDescription g = kvgrid::GeosoftDescription(h);
    if (!m_pGridding) m_pGridding = new CKVGridding(this);
    m_pGridding->SetGridFromFile(g.uMin, g.uMax, g.vMin, g.vMax, g.nU, g.nV, g.xCenter, g.yCenter, g.angle, g.radius);
    return TRUE;
}

namespace {
// The current grid is whole when the node arrays hold its nU x nV nodes.
bool wholeGrid(const CKVGridding* g, long count, const double* x)
{
    return g && x && g->GetNU() >= 1 && g->GetNV() >= 1 && static_cast<long>(g->GetNU()) * g->GetNV() == count;
}
}  // namespace

BOOL CKVGridDoc::WriteTGQFile(const char* path)
{
    if (!wholeGrid(m_pGridding, m_nNodeCount, m_pNodeX)) return FALSE;
    kvgrid::GridDescription g;
    g.nU = m_pGridding->GetNU();
    g.nV = m_pGridding->GetNV();
    g.uMin = m_pGridding->GetUMin();
    g.uMax = m_pGridding->GetUMax();
    g.vMin = m_pGridding->GetVMin();
    g.vMax = m_pGridding->GetVMax();
    g.xCenter = m_pGridding->GetCenterX();
    g.yCenter = m_pGridding->GetCenterY();
    g.angle = static_cast<float>(m_pGridding->GetAngle(TRUE));
    g.radius = m_pGridding->m_radius;
    unsigned char header[kvgrid::kTGQHeaderSize];
    kvgrid::PutTGQHeader(g, m_dValueMin, m_dValueMax, header);
    return writeGridFile(path,
                         [&](kvgrid::FileSink& out) {
                             if (!out.Write(header, sizeof header)) return false;
                             std::vector<double> chunk(static_cast<std::size_t>(3 * kChunk));
                             for (long k = 0; k < m_nNodeCount; k += kChunk) {
                                 const long n = std::min(kChunk, m_nNodeCount - k);
                                 for (long j = 0; j < n; ++j) {
                                     chunk[static_cast<std::size_t>(3 * j)] = m_pNodeX[k + j];
                                     chunk[static_cast<std::size_t>(3 * j + 1)] = m_pNodeY[k + j];
                                     chunk[static_cast<std::size_t>(3 * j + 2)] = m_pNodeZ[k + j];
                                 }
                                 if (!out.Write(chunk.data(), static_cast<std::size_t>(n) * kvgrid::kTGQNodeSize))
                                     return false;
                             }
                             return true;
                         })
               ? TRUE
               : FALSE;
}

BOOL CKVGridDoc::WriteGeosoftFile(const char* path)
{
    if (!wholeGrid(m_pGridding, m_nNodeCount, m_pNodeX)) return FALSE;
    kvgrid::GeosoftHeader h;
    h.es = 4;
    h.sf = 2;
    h.ne = m_pGridding->GetNU();
    h.nv = m_pGridding->GetNV();
    h.kx = 1;
    h.de = m_pGridding->GetDeltaU();
    h.dv = m_pGridding->GetDeltaV();
    h.x0 = m_pNodeX[0];
    h.y0 = m_pNodeY[0];
    h.rot = m_pGridding->GetAngle(TRUE);
    h.zbase = 0;
    h.zmult = 1;
    h.nvpts = h.ne * h.nv;
    double zmin = 0, zmax = 0, mean = 0;
    GetNodeValueRange(zmin, zmax);
    GetNodeMean(mean);
    h.zmin = static_cast<float>(zmin);
    h.zmax = static_cast<float>(zmax);
    h.zmed = 0;
    h.zmean = static_cast<float>(mean);
    unsigned char header[kvgrid::kGeosoftHeaderSize];
    kvgrid::PutGeosoftHeader(h, header);
    return writeGridFile(path,
                         [&](kvgrid::FileSink& out) {
                             if (!out.Write(header, sizeof header)) return false;
                             std::vector<float> chunk(static_cast<std::size_t>(kChunk));
                             for (long k = 0; k < m_nNodeCount; k += kChunk) {
                                 const long n = std::min(kChunk, m_nNodeCount - k);
                                 for (long j = 0; j < n; ++j)
                                     chunk[static_cast<std::size_t>(j)] = kvgrid::GeosoftValue(m_pNodeZ[k + j]);
                                 if (!out.Write(chunk.data(), static_cast<std::size_t>(n) * sizeof(float)))
                                     return false;
                             }
                             return true;
                         })
               ? TRUE
               : FALSE;
}

BOOL CKVGridDoc::WriteSurferFile(const char* path)
{
    if (!wholeGrid(m_pGridding, m_nNodeCount, m_pNodeX)) return FALSE;
    // The format has no rotation: a rotated grid would come out as a wrong box.
    if (m_pGridding->GetAngle(TRUE) != 0) {
        AfxMessageBox("A rotated grid cannot be saved as a Surfer text file.");
        return FALSE;
    }
    const int nU = m_pGridding->GetNU(), nV = m_pGridding->GetNV();
    double xmin = 1e30, xmax = 1e30, ymin = 1e30, ymax = 1e30;
    GetNodeExtent(xmin, xmax, ymin, ymax);
    const std::string header = kvgrid::SurferHeader(nU, nV, xmin, xmax, ymin, ymax, m_dValueMin, m_dValueMax);
    return writeGridFile(path,
                         [&](kvgrid::FileSink& out) {
                             if (!out.Write(header.data(), header.size())) return false;
                             std::string text;
                             text.reserve(1 << 20);
                             for (int j = 0; j < nV; ++j) {
                                 kvgrid::AppendSurferRow(text, m_pNodeZ + static_cast<long>(j) * nU, nU);
                                 if (text.size() >= (1u << 20) || j == nV - 1) {
                                     if (!out.Write(text.data(), text.size())) return false;
                                     text.clear();
                                 }
                             }
                             return true;
                         })
               ? TRUE
               : FALSE;
}

void CKVGridDoc::SaveNodeCopy()
{
    delete[] m_pSavedNodeZ;
    m_pSavedNodeZ = nullptr;
    m_nSavedNodeCount = 0;
    m_nSavedNU = m_nSavedNV = 0;
    // Without node values of its own the document keeps no copy: an older one would be subtracted.
    if (!m_pNodeZ || m_nNodeCount == 0 || !m_pGridding) return;
    m_pSavedNodeZ = new double[static_cast<std::size_t>(m_nNodeCount)];
    std::memcpy(m_pSavedNodeZ, m_pNodeZ, static_cast<std::size_t>(m_nNodeCount) * sizeof(double));
    m_nSavedNodeCount = static_cast<int>(m_nNodeCount);
    m_nSavedNU = m_pGridding->GetNU();
    m_nSavedNV = m_pGridding->GetNV();
}

BOOL CKVGridDoc::ApplyGridDifference()
{
    const bool same = m_pGridding && m_pSavedNodeZ && m_nSavedNodeCount == m_nNodeCount &&
                      m_nSavedNU == m_pGridding->GetNU() && m_nSavedNV == m_pGridding->GetNV();
    if (!same) {
        AfxMessageBox("Grids are different");
        return FALSE;
    }
    for (long k = 0; k < m_nNodeCount; ++k)
        if (!kvgrid::IsBlankNode(m_pNodeZ[k]) && !kvgrid::IsBlankNode(m_pSavedNodeZ[k]))
            m_pNodeZ[k] -= m_pSavedNodeZ[k];
    return TRUE;
}

BOOL CKVGridDoc::LoadGridDifference()
{
    SaveNodeCopy();
    if (!LoadGrid()) return FALSE;
    m_bHasGrid = TRUE;
    if (!ApplyGridDifference()) return FALSE;
    GetNodeValueRange(m_dValueMin, m_dValueMax);
    m_dDataMin = m_dValueMin;
    m_dDataMax = m_dValueMax;
    ClipNodeValueRange(m_dValueMin, m_dValueMax);
    ComputeNodeClasses(m_dValueMin, m_dValueMax, m_nClassMode);
    return TRUE;
}
