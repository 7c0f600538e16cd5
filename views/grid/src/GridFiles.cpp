// The grid document's grid files: "G2.1" (through the core's reader), the Geosoft binary grid and the Surfer text
// grid, and the grid difference.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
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
#include "kv/sys/error.h"
#include "kv/sys/file.h"
#include "kv/ui/commdlg.h"

namespace {

constexpr char kUnknownFormat[] = "The grid file format is unknown. File could not be read.";
// nFilterIndex counts these pairs from 1, and LoadGrid chooses the reader by that number, so the
// order here and the cases there must change together.
constexpr char kLoadFilter[] = "Grid Files (*.tgq)|*.tgq|Geosoft  (*.grd)|*.grd|All Files (*.*)|*.*||";
// The order is tied to the cases in SaveGridAs, which also takes the extension for a bare name
// from the pair with the same number.
constexpr char kSaveFilter[] =
    "Grid Files (*.tgq)|*.tgq|Geosoft  (*.grd)|*.grd|Surfer text file (*.grd)|*.grd|All Files (*.*)|*.*||";
// Nodes moved per write.
constexpr long kChunk = 1L << 15;

// Every grid file is written here: beside the target, then renamed over it. A failure is told with the file's
// name and why; the file that was there stays as it was.
bool writeGridFile(const std::string& path, const std::function<bool(kvgrid::FileSink&)>& body)
{
    if (kvgrid::WriteReplacing(path, body)) return true;
    // errno is read right after the failed write, before another call can change it. If it is
    // zero, EIO stands in, so that the message still gives a cause.
    const int error = errno ? errno : EIO;
    const CFileException why(CFileException::OsErrorToCause(error), error, path);
    AfxMessageBox("File could not be saved\n" + why.GetErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// Puts the path in place of the first %s. The text is pasted, not used as a format, so percent
// signs in a path come out unchanged; a pattern without %s is returned as it is.
std::string withPath(const char* pattern, const char* path)
{
    std::string s = pattern;
    const std::size_t at = s.find("%s");
    if (at != std::string::npos) s.replace(at, 2, path);
    return s;
}

// What a file picked under "All Files" holds: "G2.1" by its first line, Geosoft by its element size.
enum class GridContent { TGQ, Geosoft, Unknown };
// Reads at most five bytes. A file that cannot be opened leaves got at 0 and so counts as Unknown,
// like one that is too short.
GridContent contentOf(const std::string& path)
{
    unsigned char head[5] = {};
    std::size_t got = 0;
    if (std::FILE* f = std::fopen(path.c_str(), "rbe")) {
        got = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    }
    // The line end belongs to the test, so a first line that merely begins with G2.1 does not
    // match.
    if (got == 5 && std::memcmp(head, "G2.1\n", 5) == 0) return GridContent::TGQ;
    if (got >= 4) {
        std::int32_t es = 0;
        std::memcpy(&es, head, sizeof es);
        // Sizes from 1024 up are tested with 1024 taken off: 1026 counts as 2 and 1028 as 4. Such
        // files go on to the Geosoft reader, which decides whether it can take them and tells the
        // user if not.
        if (es >= 1024) es -= 1024;
        if (es == 2 || es == 4) return GridContent::Geosoft;
    }
    return GridContent::Unknown;
}

}  // namespace

BOOL CKVGridDoc::LoadGrid()
{
    CFileDialog dialog(TRUE, nullptr, "", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kLoadFilter);
    dialog.m_ofn.lpstrTitle = "Load grid";
    // A cancelled dialog returns FALSE just as a failed read does, so a caller cannot tell the two
    // apart.
    if (dialog.DoModal() != IDOK) return FALSE;
    const std::string path = dialog.GetPathName();
    // With the first two filters the user's choice picks the reader, without a look at the
    // contents.
    switch (dialog.m_ofn.nFilterIndex) {
    case 1: return ReadTGQFile(path.c_str());
    case 2: return ReadGeosoftFile(path.c_str());
    default: break;
    }
    // Any other filter: the file's contents decide.
    switch (contentOf(path)) {
    case GridContent::TGQ: return ReadTGQFile(path.c_str());
    case GridContent::Geosoft: return ReadGeosoftFile(path.c_str());
    default:
        AfxMessageBox(withPath("%s is not a grid file that can be loaded.\nGrids are loaded from Grid Files (*.tgq) "
                               "and Geosoft binary grids (*.grd).",
                               path.c_str()));
        return FALSE;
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
    // The dot is looked for in the last part of the path alone, so a folder such as maps.old does
    // not count: /maps.old/area still gets the extension of the chosen filter, while area.v2 keeps
    // its name as typed.
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.find('.') == std::string::npos && index >= 1 && index <= 3)
        path += "." + CUAC::GetExtention(kSaveFilter, index);
    // "All Files" is the fourth filter and names no format, so it ends in the message and nothing
    // is written.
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
    // The reader hands over raw arrays. They get owners at once, so that every return below frees
    // them unless SetNodes has taken them.
    std::unique_ptr<double[]> ox(x), oy(y), oz(z);
    // One factor is widened first, so the product is formed as long and not as int.
    const long count = static_cast<long>(nU) * nV;
    // A grid needs at least two nodes each way. The tests gather in one flag, and the document is
    // not touched until all of them have passed.
    bool sound = nU >= 2 && nV >= 2;
    for (double v : {uMin, uMax, vMin, vMax, xCenter, yCenter, static_cast<double>(angle), radius})
        sound = sound && std::isfinite(v);
    // Places as the Geosoft reader takes them: finite and within the coordinate limit.
    for (double v : {xCenter, yCenter}) sound = sound && std::fabs(v) < kvgrid::kCoordinateLimit;
    // The loop ends at the first bad node and does not start if the description was already
    // refused. A comparison with NaN is false and infinity is not below the limit, so neither
    // needs a test of its own.
    for (long k = 0; sound && k < count; ++k)
        sound = std::fabs(x[k]) < kvgrid::kCoordinateLimit && std::fabs(y[k]) < kvgrid::kCoordinateLimit;
    if (!sound) {
        AfxMessageBox(kUnknownFormat);
        return FALSE;
    }
    // A value that is not finite does not refuse the file, as a bad place does: the node stays in
    // the grid as a blank.
    for (long k = 0; k < count; ++k)
        if (!std::isfinite(z[k])) z[k] = kvgrid::kBlank;
    // The nodes and the description must agree, with count equal to nU times nV; wholeGrid checks
    // this again before a grid is written.
    SetNodes(std::move(ox), std::move(oy), std::move(oz), count);
    if (!m_pGridding) m_pGridding = std::make_unique<CKVGridding>(this);
    m_pGridding->SetGridFromFile(uMin, uMax, vMin, vMax, nU, nV, xCenter, yCenter, angle, radius);
    return TRUE;
}

BOOL CKVGridDoc::ReadGeosoftFile(const char* path)
{
    // The reader allocates the node arrays through the function passed to it and reports how it
    // ended in outcome. Every outcome but Read leaves the document's nodes as they were.
    kvgrid::GeosoftGrid read = kvgrid::ReadGeosoftGrid(path, [](std::int64_t n) { return NewGridNodes(n); });
    switch (read.outcome) {
    case kvgrid::GeosoftGrid::Read: break;
    case kvgrid::GeosoftGrid::NotOpened: return FALSE;
    case kvgrid::GeosoftGrid::Refused:
        // A header can have several problems, and each gets its own message.
        for (kvgrid::GeosoftProblem p : read.problems) {
            if (p == kvgrid::GeosoftProblem::Compressed)
                AfxMessageBox(
                    withPath(" File %s is compressed \n Importing of compressed GRD file is impossible", path));
            else if (p == kvgrid::GeosoftProblem::Damaged)
                AfxMessageBox(withPath(read.fileLength < std::int64_t(kvgrid::kGeosoftHeaderSize)
                                           ? "The grid file %s is damaged: it ends within its header."
                                           : "The grid file %s is damaged: it ends before the values its header "
                                             "announces.",
                                       path));
            else
                AfxMessageBox(withPath("<%s> Invalid header. Source file may be corrupted", path));
        }
        return FALSE;
    case kvgrid::GeosoftGrid::NoMemory: {
        char amounts[160];
        // The amounts are in bytes and are divided by 1048576 for the message: 524288000 bytes
        // show as 500 MB.
        std::snprintf(amounts, sizeof amounts, "its %d x %d nodes need %.0f MB, and %.0f MB are available.",
                      read.header.ne, read.header.nv, read.needed / 1048576.0, read.available / 1048576.0);
        AfxMessageBox(withPath("Not enough memory to read the grid file %s: ", path) + amounts,
                      MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    case kvgrid::GeosoftGrid::ReadFailed:
        // An error number of zero means that the file simply ended too early, so there is no
        // system text to show.
        AfxMessageBox(withPath("The grid file %s could not be read: ", path) +
                      (read.error ? KVErrorText(static_cast<DWORD>(read.error))
                                  : std::string("it ended while its values were read.")));
        return FALSE;
    }
    const long count = static_cast<long>(read.count);
    // From here the steps are those of ReadTGQFile: the nodes pass to the document, then the
    // gridding object, made if there is none, gets the description. The header is turned into the
    // same kind of description, so later code need not know the format.
    SetNodes(std::move(read.x), std::move(read.y), std::move(read.z), count);
    const kvgrid::GridDescription g = kvgrid::GeosoftDescription(read.header);
    if (!m_pGridding) m_pGridding = std::make_unique<CKVGridding>(this);
    m_pGridding->SetGridFromFile(g.uMin, g.uMax, g.vMin, g.vMax, g.nU, g.nV, g.xCenter, g.yCenter, g.angle, g.radius);
    return TRUE;
}

namespace {
// The current grid is whole when the node arrays hold its nU x nV nodes.
bool wholeGrid(const CKVGridding* g, long count, const double* x)
{
    // A grid of 100 by 80 must have exactly 8000 nodes. The pointers are tested before they are
    // used, and a true result also means that node 0 exists, which WriteGeosoftFile relies on for
    // its origin.
    return g && x && g->GetNU() >= 1 && g->GetNV() >= 1 && static_cast<long>(g->GetNU()) * g->GetNV() == count;
}
}  // namespace

BOOL CKVGridDoc::WriteTGQFile(const char* path)
{
    if (!wholeGrid(m_pGridding.get(), m_nNodeCount, m_pNodeX)) return FALSE;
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
    // The header carries the document's current value range, which the Contour page can set from
    // its levels, and not extremes worked out from the nodes here.
    kvgrid::PutTGQHeader(g, m_dValueMin, m_dValueMax, header);
    return writeGridFile(path,
                         [&](kvgrid::FileSink& out) {
                             if (!out.Write(header, sizeof header)) return false;
                             // One buffer serves all the writes, with the x, y and z of a node
                             // side by side. kTGQNodeSize must therefore stay the size of three
                             // doubles.
                             std::vector<double> chunk(static_cast<std::size_t>(3 * kChunk));
                             for (long k = 0; k < m_nNodeCount; k += kChunk) {
                                 // The last chunk is usually shorter: 70000 nodes go out as 32768,
                                 // 32768 and 4464. The write below is sized by n, so what is left
                                 // in the buffer from the chunk before is not written again.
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
    if (!wholeGrid(m_pGridding.get(), m_nNodeCount, m_pNodeX)) return FALSE;
    kvgrid::GeosoftHeader h;
    // The element size must match the chunks written below, which hold four-byte floats.
    h.es = 4;
    h.sf = 2;
    h.ne = m_pGridding->GetNU();
    h.nv = m_pGridding->GetNV();
    h.kx = 1;
    h.de = m_pGridding->GetDeltaU();
    h.dv = m_pGridding->GetDeltaV();
    // The origin is the first node. The file gets the values alone, so the places of the nodes
    // have to follow from this origin, the two spacings and the rotation.
    h.x0 = m_pNodeX[0];
    h.y0 = m_pNodeY[0];
    h.rot = m_pGridding->GetAngle(TRUE);
    // With a base of 0 and a multiplier of 1 the stored values stand for themselves.
    h.zbase = 0;
    h.zmult = 1;
    h.nvpts = h.ne * h.nv;
    double zmin = 0, zmax = 0, mean = 0;
    // Here the extremes and the mean come from the nodes, unlike the other two writers, which
    // store the document's value range.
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
    if (!wholeGrid(m_pGridding.get(), m_nNodeCount, m_pNodeX)) return FALSE;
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
                                 // The nodes lie row by row with U running fastest, so row j
                                 // starts at j times nU: with 100 nodes in a row, row 3 starts at
                                 // node 300.
                                 kvgrid::AppendSurferRow(text, m_pNodeZ + static_cast<long>(j) * nU, nU);
                                 // Rows collect until the text reaches a megabyte, which saves a
                                 // write for each row. The test for the last row sends out the
                                 // remainder, which would otherwise be lost in a small grid.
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
    // The old copy and its counts go first, so that an early return leaves nothing that
    // ApplyGridDifference would accept.
    m_pSavedNodeZ.Reset();
    m_nSavedNodeCount = 0;
    m_nSavedNU = m_nSavedNV = 0;
    // Without node values of its own the document keeps no copy: an older one would be subtracted.
    if (!m_pNodeZ || m_nNodeCount == 0 || !m_pGridding) return;
    m_pSavedNodeZ.Make(static_cast<std::size_t>(m_nNodeCount));
    std::memcpy(m_pSavedNodeZ, m_pNodeZ, static_cast<std::size_t>(m_nNodeCount) * sizeof(double));
    m_nSavedNodeCount = static_cast<int>(m_nNodeCount);
    // The shape is kept beside the count, since grids of 100 by 80 and 80 by 100 both have 8000
    // nodes but do not match node for node.
    m_nSavedNU = m_pGridding->GetNU();
    m_nSavedNV = m_pGridding->GetNV();
}

BOOL CKVGridDoc::ApplyGridDifference()
{
    // The difference is taken by index, so the count and both dimensions must agree; a missing
    // copy also counts as different.
    const bool same = m_pGridding && m_pSavedNodeZ && m_nSavedNodeCount == m_nNodeCount &&
                      m_nSavedNU == m_pGridding->GetNU() && m_nSavedNV == m_pGridding->GetNV();
    if (!same) {
        AfxMessageBox("Grids are different");
        return FALSE;
    }
    // The loaded values are changed in place, new minus saved: 12.5 over a saved 10 leaves 2.5. A
    // blank in the loaded grid stays blank, and where the saved node is blank the loaded value
    // stays as read.
    for (long k = 0; k < m_nNodeCount; ++k)
        if (!kvgrid::IsBlankNode(m_pNodeZ[k]) && !kvgrid::IsBlankNode(m_pSavedNodeZ[k]))
            m_pNodeZ[k] -= m_pSavedNodeZ[k];
    return TRUE;
}

BOOL CKVGridDoc::LoadGridDifference()
{
    // The copy must be made before LoadGrid, which replaces the node values.
    SaveNodeCopy();
    if (!LoadGrid()) return FALSE;
    // Set before the difference is tried, because the loaded grid is in the document even if the
    // two turn out not to match.
    m_bHasGrid = TRUE;
    if (!ApplyGridDifference()) return FALSE;
    // The range is taken again, as the values are now differences. The data range gets the full
    // extremes before ClipNodeValueRange works on the value range, and the classes are computed
    // last, from the clipped one.
    GetNodeValueRange(m_dValueMin, m_dValueMax);
    m_dDataMin = m_dValueMin;
    m_dDataMax = m_dValueMax;
    ClipNodeValueRange(m_dValueMin, m_dValueMax);
    ComputeNodeClasses(m_dValueMin, m_dValueMax, m_nClassMode);
    return TRUE;
}
