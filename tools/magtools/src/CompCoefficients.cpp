/*
 * Reads compensation coefficients from text in one forward pass over its lines. Each line is split
 * into tokens and handled by a small state: a header picks the set and column count, the line
 * after it admits the data, and data lines are stored by sensor, set and term. Bad input raises no
 * error; the result holds what was stored before the reading stopped.
 */
#include "CompCoefficients.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kvmag {

namespace {

// The tokens are views into the line, so they last only as long as the text behind it. Counting
// '\r' as a separator lets CRLF files parse like the others.
std::vector<std::string_view> tokens(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == ',' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != ',' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

bool integer(std::string_view t, int& value)
{
    // from_chars accepts a minus sign but not a plus.
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
    // The whole token must be used up: "12a" is refused.
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

bool finiteNumber(std::string_view t, double& value)
{
    if (t.empty() || t.size() > 64) return false;
    const std::string copy(t);
    char* end = nullptr;
    value = std::strtod(copy.c_str(), &end);
    // An overflow such as 1e999 becomes infinity and is refused here.
    return end == copy.c_str() + copy.size() && std::isfinite(value);
}

}  // namespace

int CompTermNumber(std::string_view name)
{
    static const char* const names[] = {"XS",  "YS",  "ZS",  "Z2",  "XY",  "XZ",  "Y2",  "YZ", "DZZ",
                                        "DXY", "DXZ", "DYX", "DYY", "DYZ", "DZX", "DZY", "X2", "DXX"};
    // A name's place in the table is its term number (XS 0, DXX 17) and thus its place in the
    // store, so the order must not change.
    for (int term = 0; term < 18; ++term) {
        const std::string_view n = names[term];
        if (n.size() != name.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < n.size() && same; ++k)
            same = std::toupper(static_cast<unsigned char>(name[k])) == n[k];
        if (same) return term;
    }
    return -1;
}

CompCoefficients ParseCompCoefficients(std::string_view text)
{
    CompCoefficients c;
    enum class State { BeforeHeader, AfterHeader, Data, Skipping } state = State::BeforeHeader;
    int set = -1, columns = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;

        // Tested before the state, so a header is recognised anywhere, also while skipping.
        if (line.find("Ang") != std::string_view::npos) {
            const auto t = tokens(line);
            int s = 0, n = 0, heading = 0;
            if (t.size() >= 6 && integer(t[1], s) && integer(t[3], n) && integer(t[5], heading) && s >= 0 &&
                s < kMagSets && n >= 1 && n <= kMagSensors) {
                set = s;
                columns = n;
                c.headings[set] = heading;
                ++c.setsRead;
                state = State::AfterHeader;
            } else {
                state = State::Skipping;
            }
            continue;
        }
        const auto t = tokens(line);
        if (state == State::AfterHeader) {
            int flag = 0;
            if (t.size() != 1 || !integer(t[0], flag) || flag == 0) break;
            state = State::Data;
            continue;
        }
        // Blank lines pass before the BeforeHeader test, so they may precede the first header.
        if (t.empty() || state == State::Skipping) continue;
        if (state == State::BeforeHeader) break;
        double numbers[kMagSensors];
        int found = 0;
        while (found < columns && found < static_cast<int>(t.size()) && finiteNumber(t[found], numbers[found])) ++found;
        if (found < columns) break;
        if (static_cast<int>(t.size()) <= columns) continue;
        const int term = CompTermNumber(t[columns]);
        if (term < 0) continue;
        for (int sensor = 0; sensor < columns; ++sensor) c.at(sensor, set, term) = numbers[sensor];
    }
    return c;
}

}  // namespace kvmag
