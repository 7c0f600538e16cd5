/*
 * Decides which names in a folder listing are update archives and which of those are newer than
 * the installation. ParseListing filters and sorts the raw text, and SelectUpdates then cuts the
 * list by day and last file. Both lean on the fixed-width name, because zero-padded dates and
 * numbers make text order equal to time order. The remaining functions turn names and times into
 * days and prepare listed text for the log.
 */
#include "ArchiveNames.h"

#include <algorithm>
#include <ctime>

namespace {
// Changes ASCII letters only, so the result does not depend on the locale.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
}  // namespace

int CompareNoCase(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned bytes, so bytes from 0x80 up sort after ASCII whether or not char
        // is signed.
        const auto x = static_cast<unsigned char>(lower(a[i])), y = static_cast<unsigned char>(lower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool LessNoCase(const std::string& a, const std::string& b)
{
    return CompareNoCase(a, b) < 0;
}

bool IsUpdateArchiveName(const std::string& name)
{
    // kavrel-yyyymmdd-nnn.zip
    if (name.size() != 23) return false;
    // With the length fixed at 23, the prefix takes 0-6, the day 7-14, a dash 15, the number 16-18
    // and the ending 19-22. No position is left open, so a path separator cannot get through.
    if (CompareNoCase(name.substr(0, 7), "kavrel-") != 0 || name[15] != '-' ||
        CompareNoCase(name.substr(19), ".zip") != 0)
        return false;
    for (std::size_t i : {7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 16u, 17u, 18u})
        if (!isDigit(name[i])) return false;
    return name.compare(16, 3, "000") != 0;
}

ListingResult ParseListing(const std::string& listing)
{
    ListingResult result;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = listing.find('\n', start);
        // An unfinished last line may be a name cut short, so it is not used.
        if (end == std::string::npos) break;  // text after the last line feed
        // The line without its line end. libcurl hands a listing over with its CR LF line ends turned into LF,
        // so the CR before the LF is optional.
        std::size_t length = end - start;
        if (length > 0 && listing[end - 1] == '\r') --length;
        if (length > 0) {
            std::string line = listing.substr(start, length);
            if (IsUpdateArchiveName(line))
                result.names.push_back(std::move(line));
            else {
                std::string low = line;
                for (char& c : low) c = lower(c);
                if (low.find("kavrel-") != std::string::npos && low.find(".zip") != std::string::npos)
                    result.refused.push_back(std::move(line));
            }
        }
        start = end + 1;
    }
    // Names that differ only in case keep their listed order.
    std::stable_sort(result.names.begin(), result.names.end(), LessNoCase);
    return result;
}

std::vector<std::string> SelectUpdates(const std::vector<std::string>& names, const std::string& builtDay,
                                       const std::string& lastUpdateDay, const std::string& lastFilename)
{
    // 999 is the highest number of a day, so everything from the build day itself is left out.
    const std::string b1 = "kavrel-" + builtDay + "-999.zip";
    const std::string b2 = "kavrel-" + lastUpdateDay + "-001.zip";
    std::vector<std::string> kept;
    for (const auto& name : names) {
        if (CompareNoCase(name, b1) <= 0 || CompareNoCase(name, b2) < 0) continue;
        // With the last file kavrel-20240115-002.zip, number 002 of that day is dropped and 003 is
        // kept.
        if (!lastFilename.empty() && CompareNoCase(name, lastFilename) <= 0) continue;
        kept.push_back(name);
    }
    return kept;
}

std::int64_t UpdateTimeFromName(const std::string& name, std::int64_t now)
{
    const std::size_t at = name.find_first_of("12");
    // The test for position 0 must come before name[at - 1] is read.
    if (at == std::string::npos || at == 0 || name[at - 1] != '-' || at + 8 > name.size()) return now;
    for (std::size_t i = at; i < at + 8; ++i)
        if (!isDigit(name[i])) return now;
    auto number = [&](std::size_t from, std::size_t count) {
        int v = 0;
        for (std::size_t i = from; i < from + count; ++i) v = v * 10 + (name[i] - '0');
        return v;
    };
    std::tm day{};
    day.tm_year = number(at, 4) - 1900;
    day.tm_mon = number(at + 4, 2) - 1;
    day.tm_mday = number(at + 6, 2);
    // Lets mktime work out whether daylight saving time applies on that day.
    day.tm_isdst = -1;
    const std::time_t t = std::mktime(&day);
    return t == static_cast<std::time_t>(-1) ? now : static_cast<std::int64_t>(t);
}

std::string LocalDay(std::int64_t time)
{
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    char text[16] = {};
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

std::string Printable(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // Tested before each character is added: a text of exactly 80 stays whole, and an 81st
        // character becomes "...".
        if (out.size() >= 80) {
            out += "...";
            break;
        }
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    }
    return out;
}
