/*
 * Turns a georeference into the text of a .map, world or TAB side file and back, with the path
 * helpers this needs. The parsers are built from the same parts: ForEachLine hands out lines as
 * views into the caller's text, Split cuts fields, and Number, Integer or Pixel check a value in
 * full. Results are stored at the very end, so a refused text leaves the caller's values alone.
 * The parsers do not judge whether an extent makes sense; ExtentProblem does that on a parsed
 * record.
 */
#include "georef_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "replace_file.h"

namespace kvimaging {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view Trim(std::string_view s)
{
    s = TrimLeft(s);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// Gives each line of a text, without its LF or CR LF end, to take until it answers false; nothing is collected, so
// a text of many lines costs no more than its bytes.
template <class Take>
void ForEachLine(std::string_view text, Take take)
{
    // An empty text gives no line, and an LF at the end does not start another: "a\r\nb\n" gives
    // "a" and "b". A last line without an LF is still given.
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!take(line) || end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

std::string_view FirstLine(std::string_view text)
{
    std::string_view first;
    ForEachLine(text, [&](std::string_view line) {
        first = line;
        return false;
    });
    return first;
}

std::vector<std::string_view> Split(std::string_view s, std::string_view separators)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // The loop runs one step past the end to close the last field. Empty fields are kept, so n
    // separators give n + 1 fields: "1;;2" gives "1", "" and "2".
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || separators.find(s[i]) != std::string_view::npos) {
            fields.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

// One finite number and nothing else (blanks around it aside).
bool Number(std::string_view s, double& value)
{
    s = Trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars reads "inf" and "nan" as numbers, hence the isfinite test. The end test refuses
    // "12abc", and the error code refuses "1e400", which is out of range.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool Integer(std::string_view s, std::int32_t& value)
{
    s = Trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    value = v;
    return true;
}

// A pixel position of a control point, cut toward zero.
bool Pixel(std::string_view s, long long& value)
{
    double v = 0;
    if (!Number(s, v) || std::fabs(v) > 1e15) return false;
    value = static_cast<long long>(std::trunc(v));
    return true;
}

}  // namespace

// Splits at the last slash, then at the last dot of the name: "/maps/a.b.jpg" gives "/maps/",
// "a.b" and "jpg". The folder keeps its slash, so callers join the parts directly.
PathParts SplitPath(const std::string& path)
{
    PathParts p;
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    p.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const auto dot = name.find_last_of('.');
    p.title = dot == std::string::npos ? name : name.substr(0, dot);
    p.ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    return p;
}

std::string FileNameOf(const std::string& path, bool windowsToo)
{
    const auto cut = path.find_last_of(windowsToo ? "/\\" : "/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st { };
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FormatMapLine(const MapInfo& info)
{
    std::string line = FormatC("%i; %f;%f;%f;%f;%10.8f;%s", static_cast<int>(info.kind), info.x0, info.y0, info.x1,
                               info.y1, info.scale, info.rasterFile.c_str());
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

// Accepts the seven fields of FormatMapLine, or five: four coordinates and the raster. In the
// short form the kind stays the caller's and the scale becomes 1. Text after the first line is
// ignored.
bool ParseMapText(const std::string& text, MapInfo& info)
{
    const std::string_view line = Trim(FirstLine(text));
    std::vector<std::string_view> fields = Split(line, ";");
    for (std::size_t i = 1; i < fields.size(); ++i) fields[i] = TrimLeft(fields[i]);
    MapInfo read = info;
    std::size_t at = 0;
    if (fields.size() == 7) {
        if (!Integer(fields[0], read.kind)) return false;
        at = 1;
    } else if (fields.size() != 5) {
        return false;
    }
    if (!Number(fields[at], read.x0) || !Number(fields[at + 1], read.y0) || !Number(fields[at + 2], read.x1) ||
        !Number(fields[at + 3], read.y1))
        return false;
    read.scale = 1.0;
    if (fields.size() == 7 && !Number(fields[5], read.scale)) return false;
    read.rasterFile = std::string(fields.back());
    info = std::move(read);
    return true;
}

const char* ExtentProblem(const MapInfo& info)
{
    // The comparison is negated so that a NaN, which is not less than anything, is refused too.
    for (double v : {info.x0, info.y0, info.x1, info.y1})
        if (!(std::fabs(v) < kSideFileCoordinateLimit)) return "an edge lies off any map";
    if (!(info.x1 > info.x0)) return "its right edge is not to the right of its left edge";
    if (!(info.y1 > info.y0)) return "its top edge is not above its bottom edge";
    return nullptr;
}

// Three letters become the first, the last and a w: "jpg" gives "jgw", "TIF" gives "tfw". Another
// length gets a w added: "tiff" gives "tiffw".
std::string WorldFileName(const std::string& raster)
{
    const PathParts p = SplitPath(raster);
    const std::string ext = Lower(p.ext);
    const std::string world = ext.size() == 3 ? std::string{ext[0], ext[2], 'w'} : ext + "w";
    return p.folder + p.title + "." + world;
}

std::string FormatWorldFile(const MapInfo& info, int width, int height)
{
    const int w = width == 0 ? 1 : width;
    const int h = height == 0 ? 1 : height;
    // Pixel width, two zero rotation terms, negative pixel height, left edge, top edge. An extent
    // of 100 to 300 across and 200 to 400 up on 400 by 300 pixels gives 0.500000 and -0.666667.
    return FormatC("%f\n%f\n%f\n%f\n%f\n%f\n", (info.x1 - info.x0) / w, 0.0, 0.0, -(info.y1 - info.y0) / h, info.x0,
                   info.y1);
}

bool ParseWorldText(const std::string& text, double& a, double& e, double& c, double& f)
{
    double v[6];
    int read = 0;
    bool numbers = true;
    ForEachLine(text, [&](std::string_view line) {
        numbers = Number(line, v[read]);
        // Reading ends at the sixth number, which keeps v[read] inside the array, or at the first
        // line that is not a number; a blank line counts as such. Later lines are ignored.
        return numbers && ++read < 6;
    });
    if (!numbers || read < 6) return false;
    a = v[0];
    e = v[3];
    c = v[4];
    f = v[5];
    return true;
}

std::string TabFileName(const std::string& raster)
{
    const PathParts p = SplitPath(raster);
    return p.folder + p.title + ".TAB";
}

std::string TabCoordSys(const MapInfo& info)
{
    const MapProjection& p = info.projection;
    if (!p.Known()) {
        // Plain metres; the bounds hold the picture with room around it.
        const double w = std::fabs(info.x1 - info.x0), h = std::fabs(info.y1 - info.y0);
        // The margin is the longer side, at least 1, so even a flat extent gets bounds with an
        // area. 100 to 300 by 200 to 400 gives (-100, 0) (500, 600).
        const double margin = std::max({w, h, 1.0});
        return FormatC("CoordSys NonEarth Units \"m\" Bounds (%f, %f) (%f, %f)\n", std::min(info.x0, info.x1) - margin,
                       std::min(info.y0, info.y1) - margin, std::max(info.x0, info.x1) + margin,
                       std::max(info.y0, info.y1) + margin);
    }
    // The library's ellipsoids 1 to 27 as MapInfo numbers them (same axis and flattening).
    static constexpr int kMapInfoEllipsoid[28] = {-1, 9,  13, 2, 10, 7,  6,  11, 17, 18, 19, 20, 21, 0,
                                                  22, 23, 4,  3, 24, 26, 27, 1,  28, 0,  7,  30, 4,  13};
    const int e = kMapInfoEllipsoid[p.ellipsoid];
    // WGS 84 and NAD 83 by their datums; any other ellipsoid with no datum shift.
    const std::string datum = p.ellipsoid == 22 ? "104" : p.ellipsoid == 23 ? "74" : FormatC("999,%d,0,0,0", e);
    if (p.ellipsoid == 27)
        // The Irish Grid: transverse Mercator about 8 degrees west at 53.5 north.
        return "CoordSys Earth Projection 8," + datum + ",\"m\",-8.0000000000,53.5000000000,1.000035,200000,250000\n";
    // The central meridian of a six-degree zone: zone 1 is at -177, zone 31 at 3.
    const double meridian = 6.0 * p.zone - 183.0;
    return FormatC("CoordSys Earth Projection 8,%s,\"m\",%.10f,0.0000000000,0.9996,500000,%d\n", datum.c_str(),
                   meridian, p.south ? 10000000 : 0);
}

// Ties the four corners to pixels, clockwise from the top left. Pixels count from 0, so 400 by 300
// ends at (399, 299). ParseTabText tells the edges apart by the zeros.
std::string FormatTab(const MapInfo& info, const std::string& rasterName, int width, int height)
{
    std::string t = "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n";
    t += "File \"" + rasterName + "\"\n";
    t += "Type  \"RASTER\"\n";
    t += FormatC("(%f , %f)  (0,0) ", info.x0, info.y1) + "Label \"Pt 1\",\n";
    t += FormatC("(%f , %f)  (%d,0) ", info.x1, info.y1, width - 1) + "Label \"Pt 2\",\n";
    t += FormatC("(%f , %f)  (%d ,%d) ", info.x1, info.y0, width - 1, height - 1) + "Label \"Pt 3\",\n";
    t += FormatC("(%f , %f)  (0,%d) ", info.x0, info.y0, height - 1) + "Label \"Pt 4\"\n";
    t += TabCoordSys(info);
    t += "Units \"m\"";
    return t;
}

bool ParseTabText(const std::string& text, MapInfo& info, std::string& rasterName)
{
    MapInfo read = info;
    std::string name;
    bool named = false, left = false, right = false, top = false, bottom = false, havePixels = false;
    long long column = 0, row = 0;
    bool sound = true;
    ForEachLine(text, [&](std::string_view line) {
        line = TrimLeft(line);
        if (line.empty() || line.front() == '!' || line.front() == 'D' || line.front() == 'T') return true;
        if (line.front() == 'F') {
            line = Trim(line);
            const auto open = line.find('"');
            // Needs two separate quotes, the second at the end of the line; with a lone one the
            // length below would wrap around. The assignment in the return records the refusal and
            // stops the loop in one step.
            if (open == std::string_view::npos || line.size() < open + 2 || line.back() != '"') return sound = false;
            name = std::string(line.substr(open + 1, line.size() - open - 2));
            named = true;
        } else if (line.front() == '(') {
            // "(100 , 400)  (399,0) Label" splits into an empty field, 100, 400, the blank between
            // the brackets, 399, 0 and the label. The map position is thus in fields 1 and 2 and
            // the pixel in 4 and 5.
            std::vector<std::string_view> fields = Split(line, "(),");
            for (std::size_t i = 1; i < fields.size(); ++i) fields[i] = TrimLeft(fields[i]);
            if (fields.size() >= 6) {
                if (!Pixel(fields[4], column) || !Pixel(fields[5], row)) return sound = false;
                havePixels = true;
            } else if (!havePixels || fields.size() < 3) {
                return true;  // no pixel position of its own or before it
            }
            double x = 0, y = 0;
            if (!Number(fields[1], x) || !Number(fields[2], y)) return sound = false;
            // Column 0 is the left edge and any other column the right one, whatever the raster's
            // width; rows work likewise, with 0 at the top.
            if (column == 0) {
                read.x0 = x;
                left = true;
            } else {
                read.x1 = x;
                right = true;
            }
            if (row == 0) {
                read.y1 = y;
                top = true;
            } else {
                read.y0 = y;
                bottom = true;
            }
        }
        return true;
    });
    // Two opposite corners are enough, since they give all four edges; a file with points along
    // one side only is refused.
    if (!sound || !named || !left || !right || !top || !bottom) return false;
    read.scale = 1.0;
    info = std::move(read);
    rasterName = std::move(name);
    return true;
}

}  // namespace kvimaging
