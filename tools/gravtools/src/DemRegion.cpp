/*
 * Cuts a longitude and latitude window out of a raster of 16-bit elevations and writes its points
 * as a new line of a survey file, either fresh or appended. The header text becomes a model with
 * node corners, CutWindow turns a region into rows and columns of that model, and ExtractDemRegion
 * writes the window through Writer, with DemSamples reading the elevations. Longitude, latitude
 * and elevation are written in separate passes, so each pass has to visit the points in the same
 * order: rows from the north, and within a row from west to east. The output is built in a copy
 * that takes the target's place only at Commit.
 */
#include "DemRegion.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "GravChannels.h"
#include "kv/core/KVFileUtil.h"
#include "kv/prompt.h"
#include "kv/sys/atomic_file.h"
#include "kv/sys/file.h"

namespace kvgrav {
namespace {

// Counts samples in the reader and locations in the writer; progress and a request to stop are
// looked at once a block.
constexpr std::int64_t kBlock = 100000;
constexpr const char* kCannotRead = "Check settings for DEM-file.\nIt could not be read.";

bool Finite(double v)
{
    return std::isfinite(v);
}

// Takes the leading integer and ignores what follows it, so "16x" gives 16. Without digits or on
// overflow it returns false and leaves value untouched.
bool ParseInteger(const std::string& text, std::int64_t& value)
{
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE) return false;
    value = v;
    return true;
}

// strtod also accepts "nan" and "inf" and gives infinity on overflow, so a true result may still
// hold a value that is not finite; ParseDemHeader tests the cell sizes for this and ModelUsable
// the corners.
bool ParseDouble(const std::string& text, double& value)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return false;
    value = v;
    return true;
}

// Reads the samples of the window, row by row: one seek a row, blocks of at most kBlock samples.
class DemSamples {
public:
    bool Open(const std::string& path)
    {
        m_in.open(path, std::ios::binary);
        if (!m_in) return false;
        m_in.seekg(0, std::ios::end);
        // The length is kept so that Read can tell which samples lie past the end of the file.
        m_length = static_cast<std::int64_t>(m_in.tellg());
        return m_length >= 0;
    }
    // Calls put with each run of elevations of the window in point order; false when the file fails.
    bool Read(const DemModel& model, const DemWindow& w, const std::function<void(const double*, std::int64_t)>& put)
    {
        std::vector<unsigned char> raw;
        std::vector<double> values;
        for (std::int64_t r = 0; r < w.nLat; ++r) {
            // Byte offset of the row's first sample, two bytes each: with 100 columns, row 3 and
            // column 5 it is 2 * (300 + 5) = 610.
            const std::int64_t first = 2 * ((w.row0 + r) * model.cols + w.col0);
            // The blocks of one row follow each other in the file, so one seek serves them all;
            // the next row needs its own, because the columns outside the window lie between.
            bool positioned = false;
            for (std::int64_t c = 0; c < w.nLon; c += kBlock) {
                // A row of 250000 columns comes in blocks of 100000, 100000 and 50000.
                const std::int64_t n = std::min(kBlock, w.nLon - c);
                const std::int64_t offset = first + 2 * c;
                // All n values are handed on even where the file is too short, so the line keeps
                // the number of points that was announced for it.
                values.assign(static_cast<std::size_t>(n), kMissing);
                // The samples that the file holds; those at or beyond its end stay missing.
                const std::int64_t inFile = offset >= m_length ? 0 : std::min<std::int64_t>(n, (m_length - offset) / 2);
                // Half a sample at the end is not read: with 1001 bytes and an offset of 990,
                // (1001 - 990) / 2 gives 5 samples.
                if (inFile > 0) {
                    if (!positioned) {
                        // A seek on a stream whose fail bit is set does nothing, so the state is
                        // cleared first.
                        m_in.clear();
                        m_in.seekg(offset, std::ios::beg);
                        if (!m_in) return false;
                        positioned = true;
                    }
                    raw.resize(static_cast<std::size_t>(2 * inFile));
                    if (!m_in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size())))
                        return false;
                    for (std::int64_t k = 0; k < inFile; ++k) {
                        // The high byte comes first, and the cast restores the sign: 0x01 0x2C
                        // gives 300, 0xFF 0x38 gives 65336 and so -200.
                        const auto v = static_cast<std::int16_t>((raw[2 * k] << 8) | raw[2 * k + 1]);
                        // The sample value -9999 marks a point without elevation.
                        values[k] = v == -9999 ? kMissing : static_cast<double>(v);
                    }
                }
                put(values.data(), n);
            }
        }
        return true;
    }

private:
    std::ifstream m_in;
    std::int64_t m_length = 0;
};

// The bytes of one value of a channel's type, or its missing value.
void AppendValue(std::string& out, int type, int width, double v)
{
    const bool missing = !IsUsable(v);
    switch (type) {
    case DT_FLOAT: {
        const float f = missing ? 1e30f : static_cast<float>(v);
        out.append(reinterpret_cast<const char*>(&f), sizeof f);
        break;
    }
    case DT_INT:
    case DT_LONG: {
        // The range is tested before the conversion, so no value overflows it. The limit lies one
        // below the missing value 2147483647, so a real value cannot round to it.
        const std::int32_t i = missing || std::fabs(v) > 2147483646.0 ? 2147483647
                                                                      : static_cast<std::int32_t>(std::lround(v));
        out.append(reinterpret_cast<const char*>(&i), sizeof i);
        break;
    }
    case DT_SHORT: {
        // Same rule as above with 32767 as the missing value: -40000 does not fit and is written
        // as 32767.
        const std::int16_t s = missing || std::fabs(v) > 32766.0 ? 32767 : static_cast<std::int16_t>(std::lround(v));
        out.append(reinterpret_cast<const char*>(&s), sizeof s);
        break;
    }
    // Text gets blanks whatever the value is, so a coordinate sent to a text channel leaves no
    // digits there.
    case DT_TEXT: out.append(static_cast<std::size_t>(std::max(width, 0)), ' '); break;
    default: {
        const double d = missing ? 1e30 : v;
        out.append(reinterpret_cast<const char*>(&d), sizeof d);
        break;
    }
    }
}

// Which values of the new line go into a channel.
enum class Values { Longitude, Latitude, Elevation, Missing };

// A stop asked through the progress while the values are written.
struct Stopped { };

// Holds references only, so the open file and the progress must outlive it.
struct Writer {
    CStdioFile& file;
    const KVToolProgress& progress;
    // Writes the new line's values of one channel in blocks; throws Stopped when the progress asks to stop, and the
    // file's own exception when a write fails.
    bool Put(Values what, int type, int width, int elementsPerLocation, const DemModel& model, const DemWindow& w,
             const std::string& demPath)
    {
        const std::int64_t total = w.Total();
        std::string block;
        std::int64_t written = 0;
        // Writes the block first and asks about a stop afterwards, so a stop takes effect at the
        // end of a block and leaves through the exception.
        auto flush = [&] {
            file.Write(block.data(), block.size());
            block.clear();
            // Share of the current channel, not of the whole run: 100000 of 250000 locations show
            // 40.
            progress.Step(total > 0 ? static_cast<int>(written * 100 / total) : 0);
            if (progress.Cancelled()) throw Stopped{};
        };
        auto put = [&](double v) {
            // Only the first element of a location carries the value; an array channel with 4
            // elements gets the value and three missing ones.
            for (int e = 0; e < elementsPerLocation; ++e) AppendValue(block, type, width, e == 0 ? v : kMissing);
            if (++written % kBlock == 0) flush();
        };
        if (what == Values::Elevation) {
            DemSamples samples;
            if (!samples.Open(demPath)) return false;
            if (!samples.Read(model, w, [&](const double* v, std::int64_t n) {
                    for (std::int64_t k = 0; k < n; ++k) put(v[k]);
                }))
                return false;
        } else {
            // Rows outside and columns inside, the order in which DemSamples::Read delivers
            // elevations; otherwise the coordinates would belong to other points than the
            // elevations.
            for (std::int64_t r = 0; r < w.nLat; ++r)
                for (std::int64_t c = 0; c < w.nLon; ++c)
                    put(what == Values::Longitude  ? w.Longitude(c)
                        : what == Values::Latitude ? w.Latitude(r)
                                                   : kMissing);
        }
        // Writes the rest that did not fill a block. It runs even when nothing is left, so a stop
        // asked at the very end is still noticed.
        flush();
        // The next channel starts its progress from zero.
        progress.Step(0);
        return true;
    }
};

bool SameFile(const std::string& a, const std::string& b)
{
    // An empty path matches nothing, so without a refused output no target is turned down.
    if (a.empty() || b.empty()) return false;
    char ra[PATH_MAX], rb[PATH_MAX];
    // realpath resolves links and relative parts but fails for a file that does not exist; then
    // the paths are compared as written.
    if (realpath(a.c_str(), ra) && realpath(b.c_str(), rb)) return std::strcmp(ra, rb) == 0;
    return a == b;
}

std::string LineName(int before)
{
    char name[64];
    // Numbered one above the lines already there: none gives RegionalGrid_1, four give
    // RegionalGrid_5.
    std::snprintf(name, sizeof name, "RegionalGrid_%d", before + 1);
    return name;
}

}  // namespace

// Reads lines of a key and a value in any order and letter case. Unknown keys and lines with fewer
// than two words are passed over, and words after the second are ignored.
DemHeader ParseDemHeader(std::istream& in)
{
    DemHeader h;
    std::string line;
    while (std::getline(in, line)) {
        // The whole line is raised, values included, so a byte order given as "m" counts as "M".
        std::transform(line.begin(), line.end(), line.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        std::istringstream parts(line);
        std::string key, value;
        if (!(parts >> key >> value)) continue;
        std::int64_t i = 0;
        double d = 0;
        if (key == "NROWS") {
            // A count that cannot be read becomes -1, which ModelUsable turns down later because
            // it wants at least 2.
            h.rows = ParseInteger(value, i) ? i : -1;
        } else if (key == "NCOLS") {
            h.cols = ParseInteger(value, i) ? i : -1;
        } else if (key == "ULXMAP") {
            // An unreadable corner leaves the value as it was.
            if (ParseDouble(value, d)) h.ulx = d;
        } else if (key == "ULYMAP") {
            if (ParseDouble(value, d)) h.uly = d;
        } else if (key == "XDIM") {
            // An unreadable cell size becomes NaN, which fails the test for a positive number
            // after the loop.
            h.xdim = ParseDouble(value, d) ? d : std::nan("");
        } else if (key == "YDIM") {
            h.ydim = ParseDouble(value, d) ? d : std::nan("");
        } else if (key == "BYTEORDER") {
            // The layout flag is only cleared, so a later line cannot undo a mismatch. The three
            // layout keys count only where they are present. They stand for what DemSamples
            // assumes: high byte first, 16 bits, one band.
            if (value != "M") h.layoutOk = false;
        } else if (key == "NBITS") {
            if (!ParseInteger(value, i) || i != 16) h.layoutOk = false;
        } else if (key == "NBANDS") {
            if (!ParseInteger(value, i) || i != 1) h.layoutOk = false;
        }
    }
    // Cell sizes that are no positive numbers describe no raster of this layout.
    if (!(h.xdim > 0) || !(h.ydim > 0) || !Finite(h.xdim) || !Finite(h.ydim)) h.layoutOk = false;
    return h;
}

std::string DemHeaderPath(const std::string& demPath)
{
    const std::size_t dot = demPath.rfind('.');
    const std::size_t slash = demPath.rfind('/');
    // A dot counts as the start of an extension only after the last slash: "/a/dem.bil" gives
    // "/a/dem.hdr", but "/a.b/dem" gives "/a.b/dem.hdr".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return demPath + ".hdr";
    return demPath.substr(0, dot) + ".hdr";
}

// Makes no checks of its own; the result has to pass ModelUsable before it is used.
DemModel ModelFromHeader(const DemHeader& h)
{
    DemModel m;
    m.rows = h.rows;
    m.cols = h.cols;
    m.minLon = h.ulx;
    m.maxLat = h.uly;
    // The corners are nodes, so n columns span n - 1 steps: 5 columns of 0.25 from longitude 10
    // end at 11. Rows run southwards from the top, so the lowest latitude is found by subtraction.
    m.maxLon = h.ulx + static_cast<double>(h.cols - 1) * h.xdim;
    m.minLat = h.uly - static_cast<double>(h.rows - 1) * h.ydim;
    return m;
}

// Two rows and two columns are the least, because CutWindow divides by the counts less one. The
// upper bounds keep the byte offset 2 * rows * cols within 64 bits.
bool ModelUsable(const DemModel& m)
{
    return m.rows >= 2 && m.cols >= 2 && m.rows <= INT_MAX && m.cols <= INT_MAX && Finite(m.minLon) &&
           Finite(m.maxLon) && Finite(m.minLat) && Finite(m.maxLat) && std::fabs(m.maxLat - m.minLat) >= 0.0001 &&
           std::fabs(m.maxLon - m.minLon) >= 0.0001 && m.maxLat > m.minLat && m.maxLon > m.minLon;
}

// Areas that only touch count as overlapping. A NaN edge fails its comparisons and so excludes
// nothing; CutWindow then leaves that side of the model uncut.
bool Overlaps(const DemModel& m, const GeoRegion& r)
{
    return !(r.minLat > m.maxLat || r.maxLat < m.minLat || r.minLon > m.maxLon || r.maxLon < m.minLon);
}

bool CutWindow(const DemModel& m, const GeoRegion& r, DemWindow& w)
{
    if (!ModelUsable(m) || !Overlaps(m, r)) return false;
    w.dLat = (m.maxLat - m.minLat) / static_cast<double>(m.rows - 1);
    w.dLon = (m.maxLon - m.minLon) / static_cast<double>(m.cols - 1);
    // Node indices first, clipped to the model; the edges follow from them.
    auto steps = [](double span, double step, std::int64_t last) {
        // Rounding down the distance from the model's edge picks the node on or just outside the
        // region's edge, so the window covers the region where the model does. The clamp keeps the
        // index inside the model.
        const double q = std::trunc(span / step);
        return static_cast<std::int64_t>(std::clamp(q, 0.0, static_cast<double>(last)));
    };
    // With 11 rows from latitude 50 to 45 the step is 0.5; a region up to 49.35 lies 1.3 steps
    // below the top, so row 1 at 49.5 is the first.
    const std::int64_t top = r.maxLat <= m.maxLat ? steps(m.maxLat - r.maxLat, w.dLat, m.rows - 1) : 0;
    // Counted from the south in the same way: a region down to 46.2 lies 2.4 steps above 45, so
    // the last row is 10 - 2 = 8 at latitude 46, and rows 1 to 8 make 8 rows.
    const std::int64_t bottom = r.minLat >= m.minLat ? m.rows - 1 - steps(r.minLat - m.minLat, w.dLat, m.rows - 1)
                                                     : m.rows - 1;
    const std::int64_t left = r.minLon >= m.minLon ? steps(r.minLon - m.minLon, w.dLon, m.cols - 1) : 0;
    const std::int64_t right = r.maxLon <= m.maxLon ? m.cols - 1 - steps(m.maxLon - r.maxLon, w.dLon, m.cols - 1)
                                                    : m.cols - 1;
    // Happens when a region's lower and upper edges are swapped widely enough.
    if (bottom < top || right < left) return false;
    w.row0 = top;
    w.col0 = left;
    w.nLat = bottom - top + 1;
    w.nLon = right - left + 1;
    // Taken from the node index and not from the region, so the points written are nodes of the
    // model.
    w.top = m.maxLat - static_cast<double>(top) * w.dLat;
    w.left = m.minLon + static_cast<double>(left) * w.dLon;
    return true;
}

// Works in stages: settings and window are checked, the lines and channels of the output are laid
// out, the data go into a copy, and the copy is committed. Failures while writing are gathered in
// flags and one text, so the user sees a single message at the end, after the existing file has
// been closed.
DemExtractResult ExtractDemRegion(const DemExtractSettings& s, const KVToolProgress& progress,
                                  const std::function<void(const std::string&)>& stage)
{
    DemExtractResult result;
    if (s.demPath.empty() || !ModelUsable(s.model)) {
        AfxMessageBox(kCannotRead);
        return result;
    }
    if (s.outputPath.empty()) {
        AfxMessageBox("Specify file to export data");
        return result;
    }
    if (!CutWindow(s.model, s.region, result.window)) {
        AfxMessageBox("DEM-file area is out of selected region");
        return result;
    }
    const DemWindow& w = result.window;
    // The open session's own file is never rewritten under it.
    if (SameFile(s.outputPath, s.refusedOutput)) {
        // No message is shown here; the caller learns of it from the status alone.
        result.status = KVToolStatus::Failed;
        return result;
    }
    {
        // Finds an unreadable model before any output is started; Writer opens the file again for
        // the elevations.
        std::ifstream probe(s.demPath, std::ios::binary);
        if (!probe) {
            AfxMessageBox(kCannotRead);
            result.status = KVToolStatus::Failed;
            return result;
        }
    }
    // What the region asks for is weighed before anything is written: a header may promise a raster far larger than
    // its file (whose samples past the end are missing), and such a window is bounded here, not by a full disk.
    if (w.nLat > kMaxDemPoints || w.nLon > kMaxDemPoints || w.Total() > kMaxDemPoints) {
        char text[320];
        std::snprintf(text, sizeof text,
                      "The selected region holds %lld x %lld points of the DEM-file, more than the %lld points that "
                      "can be extracted at once.\nChoose a smaller region.",
                      static_cast<long long>(w.nLat), static_cast<long long>(w.nLon),
                      static_cast<long long>(kMaxDemPoints));
        AfxMessageBox(text);
        return result;
    }

    CKVFileUtil existing;
    CKVFileUtil fresh;
    // The writing below goes through this pointer, so it is the same for a fresh file and for one
    // that is appended to.
    CKVFileUtil* layout = &fresh;
    std::vector<KVProfileStruct> lines;
    if (s.append) {
        // A file whose data do not match its header is not carried over.
        if (!existing.SetFileName(s.outputPath, SVY_READ_ONLY, progress.window) || !existing.GetOpenWarning().empty()) {
            existing.CloseCurFile();
            AfxMessageBox("Unsuccessful operation to append data");
            result.status = KVToolStatus::Failed;
            return result;
        }
        // Both arrays run in the same order, as the index k joins a name to its result field.
        // Names are compared without regard to case, and the first channel that matches is kept.
        const char* names[] = {"LONGITUDE", "LATITUDE", "ELEVATION"};
        int* found[] = {&result.lonChannel, &result.latChannel, &result.elevChannel};
        for (int c = 0; c < existing.GetChannelNumber(); ++c)
            for (int k = 0; k < 3; ++k)
                if (*found[k] < 0 && Upper(existing.GetChannelName(c)) == names[k]) *found[k] = c;
        for (int k = 0; k < 3; ++k)
            if (*found[k] < 0) {
                AfxMessageBox(std::string(names[k]) +
                              " channel was not found in the export file\nData could not be appended");
                existing.CloseCurFile();
                return result;
            }
        for (int l = 0; l < existing.GetProfileNumber(); ++l) {
            std::string name;
            long count = 0;
            int mark = 0;
            existing.GetProfileInfo(l, name, count, mark);
            // Every location stays, those marked deleted included.
            lines.emplace_back(name, count, 0);
        }
        // The new line stands last, matching the data below, where the new values follow the
        // existing ones in each channel. The cast is covered by the point limit checked above.
        lines.emplace_back(LineName(existing.GetProfileNumber()), static_cast<long>(w.Total()), 0);
        layout = &existing;
    } else {
        lines.emplace_back(LineName(0), static_cast<long>(w.Total()), 0);
        for (const char* name : {"Longitude", "Latitude", "Elevation"})
            fresh.AddChannelToStructure(name, "", DT_DOUBLE, RT_NUMERIC, 1, 0, DF_FIXED, 2, -1);
        // The numbers follow the order in which the loop above added the channels.
        result.lonChannel = 0, result.latChannel = 1, result.elevChannel = 2;
    }

    kvsys::AtomicFile target;
    bool written = false;
    bool stopped = false;
    bool modelFailed = false;
    std::string writeFailure;
    if (!target.Open(s.outputPath)) {
        writeFailure = CFileException(CFileException::OsErrorToCause(target.Error() ? target.Error() : errno),
                                      target.Error() ? target.Error() : errno, s.outputPath)
                           .GetErrorMessage();
    } else {
        try {
            CStdioFile out;
            CFileException opening;
            if (!out.Open(target.CopyPath(), CFile::modeWrite | CFile::typeBinary, &opening)) {
                writeFailure = CFileException(opening.m_cause, static_cast<int>(opening.m_lOsError), s.outputPath)
                                   .GetErrorMessage();
            } else {
                // The chain stops at the first part that fails, and the channel loop is then not
                // entered.
                written = layout->SaveChangedProfileStructureToFile(&out, lines) &&
                          layout->SaveChannelStructureToFile(&out) && layout->StartWriteDataToFile(&out);
                Writer writer{out, progress};
                // Channel after channel as the header lists them: the existing values, then the new line's.
                for (int p = 0; written && p < layout->GetChannelNumber(); ++p) {
                    // p is the position in the file's order of channels; the other calls and the
                    // result fields use the channel index.
                    const int chan = layout->GetFileChanIndex(p);
                    const int type = layout->GetChannelDataType(chan);
                    const int width = layout->GetChannelArraySize(chan);
                    const int perLocation = layout->GetChannelRecordType(chan) != RT_NUMERIC ? width : 1;
                    const int elementSize = KVElementSize(type);
                    if (s.append) {
                        const long locations = existing.GetTotalLocationNum(0);
                        // For example, 1000 locations of 4 elements with 8 bytes each are 32000
                        // bytes; they are copied unchanged, in pieces of at most 1 MiB.
                        const std::int64_t bytes = static_cast<std::int64_t>(locations) * perLocation * elementSize;
                        std::vector<char> buffer(static_cast<std::size_t>(std::min<std::int64_t>(bytes, 1 << 20)));
                        existing.file.Seek(existing.GetOffset(chan, 0, 0), CFile::begin);
                        for (std::int64_t done = 0; done < bytes;) {
                            const auto n = static_cast<std::size_t>(
                                std::min<std::int64_t>(bytes - done, buffer.size()));
                            // A short read means that the existing data end too early. The break
                            // leaves only the copying loop, so the channel loop is left by its own
                            // test afterwards.
                            if (existing.file.Read(buffer.data(), n) != n) {
                                written = false;
                                break;
                            }
                            out.Write(buffer.data(), n);
                            done += static_cast<std::int64_t>(n);
                        }
                        if (!written) break;
                    }
                    // A channel that is none of the three still gets missing values for the new
                    // points, as each channel must hold a value for each location of the lines.
                    const Values what = chan == result.lonChannel    ? Values::Longitude
                                        : chan == result.latChannel  ? Values::Latitude
                                        : chan == result.elevChannel ? Values::Elevation
                                                                     : Values::Missing;
                    // One text element is already the full width in blanks; repeating it for each
                    // character would write width times too much.
                    const int elements = type == DT_TEXT ? 1 : perLocation;
                    if (stage && what != Values::Missing)
                        stage(what == Values::Longitude  ? "Export Longitude"
                              : what == Values::Latitude ? "Export Latitude"
                                                         : "Read DEM and dump data");
                    if (!writer.Put(what, type, type == DT_TEXT ? width : 0, elements, s.model, w, s.demPath)) {
                        written = false;
                        // Put returns false only while it reads elevations, so this separates a
                        // bad model from a failed write when the message is chosen.
                        modelFailed = what == Values::Elevation;
                    }
                }
                written = written && layout->EndWriteDataToFile(&out);
                // Closed inside the try, so that an exception from closing is handled like one
                // from writing and comes before the commit.
                out.Close();
            }
        } catch (const Stopped&) {
            written = false;
            stopped = true;
        } catch (const CFileException& e) {
            written = false;
            // A write into the copy fails as a write of the output (a read of the existing file is no write).
            if (e.m_strFileName == target.CopyPath())
                writeFailure =
                    CFileException(e.m_cause, static_cast<int>(e.m_lOsError), s.outputPath).GetErrorMessage();
        }
    }
    // The existing file is the output path itself, so it is closed before the commit replaces it.
    if (s.append) existing.CloseCurFile();
    if (written && !target.Commit()) {
        written = false;
        // The target's own error code comes first; errno serves only when it has none.
        const int error = target.Error() ? target.Error() : errno;
        writeFailure = CFileException(CFileException::OsErrorToCause(error), error, s.outputPath).GetErrorMessage();
    }
    if (!written) {
        // Drops the copy on a stop as on a failure; a stop asked by the user then ends without a
        // message.
        target.Cancel();
        if (stopped) {
            result.status = KVToolStatus::Cancelled;
            return result;
        }
        // The write's own failure says so with the file's name; a model that cannot be read, or an existing file
        // that cannot be carried over, says what it always said.
        if (!writeFailure.empty() && !modelFailed)
            AfxMessageBox(writeFailure, MB_OK | MB_ICONERROR);
        else
            AfxMessageBox(s.append ? "Unsuccessful operation to append data" : kCannotRead);
        result.status = KVToolStatus::Failed;
        return result;
    }
    result.status = KVToolStatus::Done;
    return result;
}

}  // namespace kvgrav
