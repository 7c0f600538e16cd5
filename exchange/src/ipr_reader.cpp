/*
 * Converts an IPR-12 text dump into an XYZ table with one row per reading. Convert first has
 * CheckFormat verify the heading block, then rewinds and collects the column names, and goes on
 * from there through the data without rewinding again. In the data pass a separator line is
 * followed by a line of positions, a line of station values and then the readings, which take
 * three lines apiece. The m_ fields carry the latest positions, station and reading to record,
 * which writes "*" where a value is missing.
 */
#include "kv/exchange/ipr_reader.h"

#include <charconv>
#include <cstdio>
#include <istream>
#include <ostream>

#include "kv/exchange/ascii_text.h"
#include "kv/exchange/xyz_conversion.h"

namespace {
constexpr std::string_view kSeparators = " ,|\t\n#";
// Has no '|', because ParseValueLine needs the bar to tell the two sides of a line apart.
constexpr std::string_view kValueSeparators = " ,\t\n#";

bool has(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// The fallback is static, so the returned reference stays valid after the call.
const std::string& at(const std::vector<std::string>& list, std::size_t i)
{
    static const std::string missing = "*";
    return i < list.size() ? list[i] : missing;
}

std::vector<std::string> tail(const std::vector<std::string>& tokens)
{
    return tokens.size() > 1 ? std::vector<std::string>(tokens.begin() + 1, tokens.end()) : std::vector<std::string>{};
}

// The number has to use up the whole text: "12" passes, "12E" does not.
bool wholeNumber(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end;
}

// Value-line words: the GetTokens split, without the empty word of an empty part.
std::vector<std::string> valueWords(std::string_view part)
{
    std::vector<std::string> out;
    if (kvx::Trim(part).empty()) return out;
    std::vector<std::string_view> tokens;
    kvx::SplitTokens(part, kValueSeparators, tokens);
    // An empty token becomes "*" rather than being dropped, so the values after it keep their
    // place.
    for (auto t : tokens) out.emplace_back(t.empty() ? std::string_view("*") : t);
    return out;
}
}  // namespace

CIpr12DumpReader::CIpr12DumpReader() = default;
CIpr12DumpReader::~CIpr12DumpReader() = default;

void CIpr12DumpReader::LineTokens(std::string_view line, std::vector<std::string>& tokens)
{
    std::vector<std::string_view> words;
    kvx::SplitWords(kvx::Trim(line), kSeparators, words);
    tokens.assign(words.begin(), words.end());
}

// Gives nine slots: 0 to 6 for values left of the bar, 7 and 8 for those right of it. Left values
// are aligned to the end, so five of them fill slots 2 to 6; more than seven leave all seven slots
// at "*". The right side counts when the line has exactly one bar, and a single value there goes
// to slot 8.
std::vector<std::string> CIpr12DumpReader::ParseValueLine(std::string_view line)
{
    std::vector<std::string> slots(9, "*");
    const auto bar = line.find('|');
    const bool one = bar != std::string_view::npos && line.find('|', bar + 1) == std::string_view::npos;
    const std::vector<std::string> left = valueWords(line.substr(0, bar));
    if (left.size() <= 7)
        for (std::size_t i = 0; i < left.size(); ++i) slots[7 - left.size() + i] = left[i];
    if (one) {
        const std::vector<std::string> right = valueWords(line.substr(bar + 1));
        if (right.size() == 1) slots[8] = right[0];
        if (right.size() == 2) {
            slots[7] = right[0];
            slots[8] = right[1];
        }
    }
    return slots;
}

// Mode 0 cuts the text at '+', so "12+50" gives 12. Any other mode splits at a compass letter and
// puts a minus before the first part for S or W, so "4W+50" gives -4. Text that does not split
// into exactly two parts comes back unchanged.
std::string CIpr12DumpReader::ConvertPosition(const std::string& text, int mode)
{
    if (mode == 0) return text.substr(0, text.find('+'));
    std::vector<std::string_view> parts;
    kvx::SplitTokens(text, "NSEW", parts);
    if (parts.size() != 2) return text;
    const std::string first(parts[0]);
    return text.find_first_of("SW") != std::string::npos ? "-" + first : first;
}

void CIpr12DumpReader::ConvertPositions(std::vector<std::string>& values)
{
    // The letter has to be handled before the cut: "4+50W" cut at '+' first would be 4 and lose
    // its W.
    for (std::string& v : values) v = ConvertPosition(ConvertPosition(v, 1), 0);
}

// Reading k lies between positions k-1 and k, counted from 0. The ninth has no position after it,
// so the spacing of the last two is carried on: 70 and 80 give 2 * 80 - 70 = 90. If either is not
// a number, r2 stays "*", and so do both results for k outside 1 to 9.
void CIpr12DumpReader::ReadingPositions(const std::vector<std::string>& p, int k, std::string& r1, std::string& r2)
{
    r1 = r2 = "*";
    if (k >= 1 && k <= 8) {
        r1 = at(p, static_cast<std::size_t>(k - 1));
        r2 = at(p, static_cast<std::size_t>(k));
        return;
    }
    if (k != 9) return;
    r1 = at(p, 8);
    double a = 0, b = 0;
    if (!wholeNumber(at(p, 7), a) || !wholeNumber(at(p, 8), b)) return;
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, 2 * b - a);
    if (ec == std::errc()) r2.assign(text, end);
}

// Looks for a Station line of ten tokens, followed by exactly four more lines with tokens before a
// line starting with "*" or the end of the dump. Lines ahead of Station are ignored. Convert's
// header pass relies on this block of five.
int CIpr12DumpReader::CheckFormat(std::istream& dump)
{
    std::string line;
    std::vector<std::string> t;
    int count = -1;
    while (std::getline(dump, line)) {
        LineTokens(line, t);
        if (t.empty()) continue;
        if (count < 0) {
            if (!has(t[0], "Station")) continue;
            if (t.size() != 10) return 0;
            count = 1;
            continue;
        }
        if (has(t[0], "*")) return count == 5 ? 1 : 0;
        if (++count > 5) return 0;
    }
    return count == 5 ? 1 : 0;
}

bool CIpr12DumpReader::nextLine(std::istream& in, std::string& line)
{
    while (std::getline(in, line))
        if (!kvx::Trim(line).empty()) return true;
    return false;
}

bool CIpr12DumpReader::nextTokens(std::istream& in, std::string& line, std::vector<std::string>& tokens)
{
    // A line of separators alone counts as empty.
    while (nextLine(in, line)) {
        LineTokens(line, tokens);
        if (!tokens.empty()) return true;
    }
    return false;
}

// Reads past the next "*" line, so the caller goes on with the line of positions. If several
// P-Line entries come before it, the last one wins; without one the name stays empty.
void CIpr12DumpReader::findNextLineName(std::istream& in, std::string& name)
{
    name.clear();
    std::string line;
    std::vector<std::string> t;
    while (nextTokens(in, line, t)) {
        if (has(t[0], "P-Line:") && t.size() > 1) name = t[1];
        if (has(t[0], "*")) return;
    }
}

// Needs the names gathered by the header pass. Its column order must match record, which writes
// the values under them.
std::string CIpr12DumpReader::header() const
{
    std::string h = "/" + kvx::RightAligned("PLine", 10) + kvx::RightAligned("R1Y", 10) + kvx::RightAligned("R2Y", 10);
    for (std::size_t i = 0; i < m_h2.size(); ++i) {
        if (i == 1)
            h += kvx::RightAligned("C1Y", 10);
        else if (i == 2)
            h += kvx::RightAligned("C2Y", 10);
        else if (i == 3)
            h += kvx::RightAligned(m_h2[i] + "(mA)", 10);
        else if (i == 4)
            h += kvx::RightAligned(m_h2[i] + "(Sec)", 14);
        else
            h += kvx::RightAligned(m_h2[i], 10);
    }
    for (const std::string& name : m_h3) h += kvx::RightAligned(name + "(mV)", 15);
    for (const auto* names : {&m_h4, &m_h5})
        for (std::size_t i = 0; i < 7; ++i) h += kvx::RightAligned(at(*names, i) + "(mV)", 15);
    h += kvx::RightAligned("Ms" + (m_h4.size() > 8 ? m_h4[8] : std::string()), 12);
    h += kvx::RightAligned("RMS" + (m_h5.size() > 8 ? m_h5[8] : std::string()), 10);
    return h + "\r\n";
}

std::string CIpr12DumpReader::record() const
{
    std::string r1, r2;
    ReadingPositions(m_positions, m_reading_number, r1, r2);
    std::string row = kvx::RightAligned(m_pline, 10) + kvx::RightAligned(r1, 10) + kvx::RightAligned(r2, 10);
    for (std::size_t i = 0; i < 6; ++i) row += kvx::RightAligned(at(m_station, i), 10);
    // A reading of fewer values than the header names keeps the later columns in place.
    const std::size_t readings = std::max(m_reading.size(), m_h3.size());
    for (std::size_t i = 0; i < readings; ++i) row += kvx::RightAligned(at(m_reading, i), 10);
    for (const auto* v : {&m_v1, &m_v2})
        for (std::size_t i = 0; i < 7; ++i) row += kvx::RightAligned(at(*v, i), 10);
    // Slots 7 and 8 of both value lines go to the end of the row, behind the seven values of each.
    row += kvx::RightAligned(at(m_v1, 7), 12) + kvx::RightAligned(at(m_v1, 8), 12) +
           kvx::RightAligned(at(m_v2, 7), 10) + kvx::RightAligned(at(m_v2, 8), 10);
    return row + "\r\n";
}

int CIpr12DumpReader::Convert(std::istream& dump, std::ostream& xyz, std::string& message)
{
    if (!CheckFormat(dump)) {
        message = "Could not handle data format!\nPlease check the IPR_12 format.";
        return 0;
    }
    dump.clear();
    dump.seekg(0);

    // Header pass.
    enum { None, Header, Names, H4, Done } state = None;
    std::string line, lineName;
    std::vector<std::string> t;
    // The names come in a fixed order: Station line, a line of six tokens, the "D:" line, then two
    // more lines taken as they come. Stopping there leaves the stream right behind the heading
    // block for the data pass.
    while (state != Done && nextTokens(dump, line, t)) {
        if (state == Names) {
            m_h4 = t;
            state = H4;
            continue;
        }
        if (state == H4) {
            m_h5 = t;
            state = Done;
            continue;
        }
        if (has(t[0], "P-Line:") && t.size() > 1) lineName = t[1];
        if (has(t[0], "Station"))
            state = Header;
        else if (t.size() == 6 && state == Header)
            m_h2 = t;
        if (has(t[0], "D:")) {
            m_h3 = tail(t);
            state = Names;
        }
    }
    xyz << "//Data from sicntrex IPR_12 MULTI-CHANNEL dump file \r\n" << header();
    if (!lineName.empty()) {
        // The Line row keeps the compass letter, while the column value gets its sign from it.
        lineName = ConvertPosition(lineName, 0);
        m_pline = ConvertPosition(lineName, 1);
    } else {
        lineName = "*";
    }
    xyz << "Line  " << lineName << " \r\n";

    // Data pass.
    enum { Idle, AfterSeparator, Station, Values, Readings } at = Idle;
    while (nextTokens(dump, line, t)) {
        if (has(t[0], "---")) {
            std::string name;
            findNextLineName(dump, name);
            if (!name.empty()) {
                xyz << "LINE  " << ConvertPosition(name, 0) << "\r\n";
                m_pline = ConvertPosition(ConvertPosition(name, 0), 1);
            }
            at = AfterSeparator;
            continue;
        }
        if (has(t[0], "*")) {
            at = AfterSeparator;
            continue;
        }
        if (at == AfterSeparator) {
            m_positions = tail(t);
            at = Station;
        } else if (at == Station) {
            m_station = t;
            ConvertPositions(m_positions);
            // Of the station values only the two positions take the position rule.
            for (std::size_t i : {1, 2})
                if (i < m_station.size()) m_station[i] = ConvertPosition(ConvertPosition(m_station[i], 1), 0);
            // Readings are counted per station; the first becomes 1 and so gets the first two
            // positions.
            m_reading_number = 0;
            at = Values;
            continue;
        }
        if (has(t[0], ":")) {
            ++m_reading_number;
            m_reading = tail(t);
            std::string value;
            // Value lines are read raw, since LineTokens would swallow the bar. If the dump ends
            // here, the row is still written, with "*" for the missing values.
            m_v1 = nextLine(dump, value) ? ParseValueLine(kvx::Trim(value)) : std::vector<std::string>(9, "*");
            m_v2 = nextLine(dump, value) ? ParseValueLine(kvx::Trim(value)) : std::vector<std::string>(9, "*");
            xyz << record();
            at = Readings;
        }
    }
    return 1;
}

int CIpr12DumpReader::ConvertToXYZ(const std::string& dumpPath, const std::string& xyzPath)
{
    return kvx::ConvertToXyzFile(dumpPath, xyzPath, [this](std::istream& in, std::ostream& out, std::string& message) {
        return Convert(in, out, message);
    });
}
