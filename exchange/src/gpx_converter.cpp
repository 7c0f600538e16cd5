/*
 * Turns the points of a GPX stream into an XYZ text table, with Line rows that separate tracks and
 * waypoints. Convert passes over the stream up to three times: checkGpx looks for the gpx tag,
 * findPointFields for a first usable point, and the last pass writes the rows. eachElement drives
 * all three, handing over the tokens of one element at a time. The point being read lives in
 * m_lat, m_lon, m_ele, m_date and m_time, which fill up as its elements arrive, are written when
 * it ends and then go back to "*".
 */
#include "kv/exchange/gpx_converter.h"

#include <cstdio>
#include <istream>
#include <ostream>

#include "kv/exchange/ascii_text.h"
#include "kv/exchange/xyz_conversion.h"

namespace {
constexpr std::string_view kTokenSeparators = " ,<>\t\n#";
constexpr std::string_view kCheckSeparators = " ,|\t\n#<>";

bool has(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// Matches by substring, so "/trkpt" passes too; callers deal with the end of a point before they
// ask this.
bool isPoint(std::string_view t0)
{
    return has(t0, "trkpt") || has(t0, "wpt") || has(t0, "rtept");
}

bool isPointEnd(std::string_view t0)
{
    return has(t0, "/trkpt") || has(t0, "/wpt") || has(t0, "/rtept");
}

}  // namespace

CGpxConverter::CGpxConverter() = default;
CGpxConverter::~CGpxConverter() = default;

// Cuts behind a '>' when the next character past blanks is '<'. A point holding one ele on the
// same line gives three pieces: the opening tag, the whole ele element and the closing tag. The
// ele element stays whole because its value, not a '<', follows its first '>'. The pieces are
// views into line.
void CGpxConverter::SplitElements(std::string_view line, std::vector<std::string_view>& out)
{
    out.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '>') continue;
        std::size_t j = i + 1;
        while (j < line.size() && (line[j] == ' ' || line[j] == '\t' || line[j] == '\r')) ++j;
        if (j < line.size() && line[j] == '<') {
            out.push_back(line.substr(start, i + 1 - start));
            start = j;
            // The loop's own increment then lands on the '<' that opens the next piece.
            i = j - 1;
        }
    }
    out.push_back(line.substr(start));
}

void CGpxConverter::SplitText(std::string_view text, std::vector<std::string_view>& tokens, std::string_view separators)
{
    kvx::SplitWords(text, separators, tokens);
}

// An attribute such as lat="1" splits into two parts and gives lat; anything that does not split
// into exactly two gives "Ch".
std::string CGpxConverter::GetAttributeName(std::string_view attribute)
{
    std::vector<std::string_view> parts;
    SplitText(attribute, parts, " =");
    return parts.size() == 2 ? std::string(parts[0]) : std::string("Ch");
}

std::string CGpxConverter::GetFieldLabel(std::string_view field)
{
    if (field == "lat") return "Latitude";
    if (field == "lon") return "Longitude";
    if (field == "ele") return "Elevation(m)";
    return std::string(field);
}

std::string CGpxConverter::BuildHeaderLine() const
{
    // Every point row has the same five columns, whatever the first point holds or the order of its attributes.
    std::string line = "/";
    for (const char* field : {"lat", "lon", "ele", "Date", "Time"}) line += kvx::RightAligned(GetFieldLabel(field), 15);
    return line + "\n";
}

// Takes the two attributes in either order. One that is not a name and a value is passed over, so
// the field keeps the "*" set by ResetPoint.
void CGpxConverter::ParsePointPosition(std::string_view a1, std::string_view a2)
{
    std::vector<std::string_view> parts;
    for (std::string_view a : {a1, a2}) {
        SplitText(a, parts, " =");
        if (parts.size() != 2) continue;
        if (parts[0] == "lat") m_lat = std::string(kvx::StripQuotes(parts[1]));
        if (parts[0] == "lon") m_lon = std::string(kvx::StripQuotes(parts[1]));
    }
}

// Splitting at T and Z turns 2020-01-02T03:04:05Z into the date 2020-01-02 and the time 03:04:05.
// With fewer than two parts both fields stay as they were.
void CGpxConverter::ParsePointTime(std::string_view time)
{
    std::vector<std::string_view> parts;
    SplitText(time, parts, " TZ");
    if (parts.size() < 2) return;
    m_date = std::string(parts[0]);
    m_time = std::string(parts[1]);
}

void CGpxConverter::ResetPoint()
{
    m_lat = m_lon = m_ele = m_date = m_time = "*";
}

std::string CGpxConverter::FormatPointRow() const
{
    return kvx::RightAligned(m_lat, 15) + kvx::RightAligned(m_lon, 15) + kvx::RightAligned(m_ele, 12) +
           kvx::RightAligned(m_date, 12) + kvx::RightAligned(m_time, 12) + "\n";
}

// Visit returns false to end the whole scan, not just the current line. The tokens point into
// line, so a visitor must copy what it wants to keep before the next line is read.
template <class Visit>
void CGpxConverter::eachElement(std::istream& in, std::string_view separators, Visit visit)
{
    std::string line;
    std::vector<std::string_view> elements, tokens;
    while (std::getline(in, line)) {
        SplitElements(line, elements);
        for (std::string_view element : elements) {
            element = kvx::Trim(element);
            if (element.empty()) continue;
            // An element without content (<trkpt lat="1" lon="2"/>) opens and closes at once.
            const bool closed = element.ends_with("/>");
            // Dropping the "/>" keeps the slash out of the last attribute; closed tells the
            // visitor about it instead.
            SplitText(closed ? element.substr(0, element.size() - 2) : element, tokens, separators);
            if (tokens.empty()) continue;
            if (!visit(closed, tokens)) return;
        }
    }
}

// The gpx tag has to come before the first track, waypoint or route, where the scan stops. A
// stream with the tag but no points passes here and is turned down by findPointFields.
int CGpxConverter::checkGpx(std::istream& in)
{
    bool seen = false;
    eachElement(in, kCheckSeparators, [&](bool, const std::vector<std::string_view>& t) {
        if (!seen && has(t[0], "gpx")) seen = true;
        return !(has(t[0], "trk") || has(t[0], "wpt") || has(t[0], "rte"));
    });
    return seen ? 1 : 0;
}

// Succeeds at the first point that is closed in its own tag, reaches its time element or reaches
// its end tag. Its opening tag must have exactly two attributes, hence three tokens.
int CGpxConverter::findPointFields(std::istream& in)
{
    m_fields.clear();
    bool open = false;
    int found = 0;
    eachElement(in, kTokenSeparators, [&](bool closed, const std::vector<std::string_view>& t) {
        const std::size_t n = t.size();
        if (isPointEnd(t[0]) && n == 1 && open) {
            // Three fields mean position and elevation without a time, so the date and time names
            // are added here.
            if (m_fields.size() == 3) m_fields.insert(m_fields.end(), {"Date", "Time"});
            found = 1;
            return false;
        }
        if (has(t[0], "trk") && n == 1) return true;
        if (has(t[0], "name") || n == 1) return true;
        if (isPoint(t[0]) && n == 3) {
            open = true;
            m_fields.push_back(GetAttributeName(t[1]));
            m_fields.push_back(GetAttributeName(t[2]));
            if (closed) {
                found = 1;
                return false;
            }
            return true;
        }
        if (has(t[0], "ele") && n == 3 && has(t[2], "/ele") && open) {
            m_fields.emplace_back(t[0]);
            return true;
        }
        if (has(t[0], "time") && n == 3 && has(t[2], "/time") && open) {
            m_fields.insert(m_fields.end(), {"Date", "Time"});
            found = 1;
            return false;
        }
        return true;
    });
    return found;
}

int CGpxConverter::Convert(std::istream& gpx, std::ostream& xyz, std::string& message)
{
    if (!checkGpx(gpx)) {
        message = "Could not handle data format!\nPlease check the GPX format.";
        return 0;
    }
    // An earlier pass may have run to the end of the stream, and seekg fails while the fail bit is
    // set, so clear comes first.
    gpx.clear();
    gpx.seekg(0);
    if (findPointFields(gpx) != 1) {
        message = "Could not handle GPX data format.\n";
        return 0;
    }
    xyz << "//Data from GPX format \n" << BuildHeaderLine();
    gpx.clear();
    gpx.seekg(0);
    ResetPoint();
    bool open = false, named = false;
    eachElement(gpx, kTokenSeparators, [&](bool closed, const std::vector<std::string_view>& t) {
        const std::size_t n = t.size();
        const std::string_view t0 = t[0];
        // The length limit lets "/trk" and "/rte" through but not "/trkpt", "/trkseg" or "/rtept",
        // so named is reset at the end of a whole track or route.
        if ((has(t0, "/trk") || has(t0, "/rte")) && t0.size() <= 4) {
            named = false;
            return true;
        }
        if (isPointEnd(t0)) {
            if (n == 1) {
                if (open) xyz << FormatPointRow();
                ResetPoint();
                open = false;
                return true;
            }
        } else if (n == 1) {
            return true;
        }
        if (has(t0, "name") && !open && n > 2) {
            xyz << "Line  " << (n == 3 ? t[1] : t[2]) << " \n";
            ResetPoint();
            named = true;
            return true;
        }
        // Waypoints have no enclosing track, so the first one writes a common heading; named then
        // keeps the following ones from repeating it.
        if (has(t0, "wpt") && !named) {
            xyz << "Line  waypoint \n";
            ResetPoint();
            named = true;
        }
        if (isPoint(t0) && n > 2) {
            ParsePointPosition(t[1], t[2]);
            open = true;
            // No end tag will follow, so the row has to be written now.
            if (closed) {
                xyz << FormatPointRow();
                ResetPoint();
                open = false;
            }
            return true;
        }
        if (has(t0, "ele") && n > 2 && open) {
            m_ele = std::string(t[1]);
            return true;
        }
        if (has(t0, "time") && n > 2 && open) ParsePointTime(t[1]);
        return true;
    });
    return 1;
}

// Convert rewinds its input, so the stream passed to the lambda must be seekable.
int CGpxConverter::ConvertToXyz(const std::string& gpxPath, const std::string& xyzPath)
{
    return kvx::ConvertToXyzFile(gpxPath, xyzPath, [this](std::istream& in, std::ostream& out, std::string& message) {
        return Convert(in, out, message);
    });
}
