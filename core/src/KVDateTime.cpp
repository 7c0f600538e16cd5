// Date, time and degree texts by template, and the numbers they stand for.
#include "kv/core/KVDateTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "kv/core/helpers.h"
#include "kv/missing.h"

namespace {

using kv::kMissing;
// More decimals than a double carries mean nothing.
constexpr int kMaxDecimals = 15;

bool isLeap(long year)
{
    // Year 0 counts as a leap year here, as 0 divides by 400, and daysBeforeYear relies on the
    // same. 1900 is not one, 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInYear(long year)
{
    return isLeap(year) ? 366 : 365;
}

// Days of the year before the start of each month, and the year's length at index 12.
void cumulativeDays(long year, int table[13])
{
    static const int base[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
    // The leap day enters from index 2 on, because table[2] is the number of days before March: 60
    // instead of 59. The length of month m (1 to 12) is therefore table[m] - table[m - 1].
    for (int m = 0; m < 13; ++m) table[m] = base[m] + (m >= 2 && isLeap(year) ? 1 : 0);
}

// Days from the start of year 0 to the start of year y (y >= 0), by the Gregorian calendar.
long daysBeforeYear(long y)
{
    // The three quotients count the multiples of 4, 100 and 400 from 0 to y - 1, year 0 included.
    // For y = 1 that is 365 + 1 - 1 + 1 = 366, the length of leap year 0; for y = 0 all terms are
    // 0.
    return 365 * y + (y + 3) / 4 - (y + 99) / 100 + (y + 399) / 400;
}

// Lines the fields of a text up with the template's: walking the separators in pairs from the left, a text
// field that ends before the template's is filled with leading zeros, one that ends after it loses its first
// characters. The last field is left as it is. False when a digit other than 0 had to go, that is when the
// text's number does not fit the template's field.
bool alignFields(std::string& text, const std::string& tmpl, char separator)
{
    // With template "DD/MM/YYYY", "5/3/2024" becomes "05/3/2024" after the first pair of
    // separators and "05/03/2024" after the second. Callers can then read text and template by the
    // same index.
    bool fits = true;
    std::size_t start = 0;  // the current field starts here in both texts
    for (;;) {
        const std::size_t t = tmpl.find(separator, start);
        const std::size_t x = text.find(separator, start);
        if (t == std::string::npos || x == std::string::npos) break;
        if (t > x) {
            text.insert(start, t - x, '0');
        } else if (t < x) {
            // Characters about to be erased are checked first: "005/" loses its first 0 and still
            // fits "DD/", while "105/" loses a 1 and makes the result false. The walk goes on
            // either way, so the text is lined up even then.
            for (std::size_t i = start; i < start + (x - t); ++i) fits = fits && !(text[i] >= '1' && text[i] <= '9');
            text.erase(start, x - t);
        }
        // Both separators now stand at t, whether the text was filled or cut, so one start serves
        // both strings.
        start = t + 1;
    }
    return fits;
}

std::vector<std::size_t> positionsOf(const std::string& s, char c)
{
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == c) out.push_back(i);
    return out;
}

int digitOf(char c)
{
    // A character that is not a digit counts as 0 and is not reported, so "2x" in a two-character
    // field reads as 20.
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

std::string twoDigits(long v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, v < 10 ? "0%ld" : "%ld", v);
    return buf;
}

// v rounded half away from zero to the given decimals.
double roundTo(double v, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return static_cast<double>(GetRoundLong(v * scale)) / scale;
}

// Seconds with the given decimals, with a leading zero below 10.
std::string secondsText(double seconds, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, seconds);
    // The leading zero is decided on the rounded value, as the printed one is rounded too: 9.9996
    // with 3 decimals prints as "10.000", and a test on the raw seconds would make it "010.000".
    return (roundTo(seconds, decimals) < 10 ? "0" : "") + std::string(buf);
}

int clampDecimals(int decimals)
{
    return std::clamp(decimals, 0, kMaxDecimals);
}

// The C library's integer conversion, saturating.
double integerOf(const std::string& text)
{
    return static_cast<double>(std::strtoll(text.c_str(), nullptr, 10));
}

// A date value as days since the start of year 0. False for values no date has.
bool dayNumber(double value, long& days)
{
    // The range check comes before the cast to long, which is undefined for values that do not
    // fit. The upper limit also keeps day numbers near 365 million at most, so a difference of two
    // fits an int.
    if (!std::isfinite(value) || value < 0 || value >= 1e6) return false;
    const long year = static_cast<long>(value);
    // The fraction is the day of the year divided by the year's length, so 2024 + 61/366 adds 61
    // days. A whole number adds 0 and gives the same day number as 31 December of the year before.
    days = daysBeforeYear(year) + GetRoundLong((value - static_cast<double>(year)) * daysInYear(year));
    return true;
}

}  // namespace

// ------------------------------------------------------------------------------------------ CKVDateTime

CKVDateTime::CKVDateTime()
    : dateTemplates{"YYYY/MM/DD", "YY/MM/DD", "DD/MM/YYYY", "DD/MM/YY", "MM/DD/YYYY", "MM/DD/YY"},
      timeTemplates{"HH:MM", "HH:MM:SS", "HH:MM:SS.S"},
      importDateTemplates{0, 1, 2, 3, 4, 5},
      importTimeTemplates{0, 1, 2}
{
}

CKVDateTime::~CKVDateTime() = default;

namespace {
void importList(const std::vector<std::string>& texts, const std::vector<int>& numbers, std::vector<std::string>& names,
                int*& out)
{
    // The array comes from new[] and no pointer to it is kept here, so the caller has to delete[]
    // it. Its length is the number of names added; names already in the vector stay in front of
    // them.
    out = new int[numbers.size()];
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        out[k] = numbers[k];
        names.push_back(texts[static_cast<std::size_t>(numbers[k])]);
    }
}
}  // namespace

void CKVDateTime::GetImportDateTemplate(std::vector<std::string>& names, int*& numbers) const
{
    importList(dateTemplates, importDateTemplates, names, numbers);
}

void CKVDateTime::GetImportTimeTemplate(std::vector<std::string>& names, int*& numbers) const
{
    importList(timeTemplates, importTimeTemplates, names, numbers);
}

std::string CKVDateTime::GetTemplateString(DisplayFormat format, int templateNumber, int decimals) const
{
    const std::vector<std::string>* list = format == DF_TIME   ? &timeTemplates
                                           : format == DF_DATE ? &dateTemplates
                                                               : nullptr;
    // An unknown format and a template number out of range both give an empty string.
    if (!list || templateNumber < 0 || templateNumber >= static_cast<int>(list->size())) return {};
    std::string t = (*list)[static_cast<std::size_t>(templateNumber)];
    const std::size_t point = t.find('.');
    // The character after the point is repeated once per decimal: "HH:MM:SS.S" with 3 decimals
    // becomes "HH:MM:SS.SSS". With 0 or fewer decimals, or without a point, the template is
    // returned unchanged.
    if (decimals > 0 && point != std::string::npos && point + 1 < t.size())
        t = t.substr(0, point + 1) + std::string(static_cast<std::size_t>(clampDecimals(decimals)), t[point + 1]);
    return t;
}

int CKVDateTime::CheckTemplateDate(std::string text, int templateNumber) const
{
    if (templateNumber < 0 || templateNumber >= static_cast<int>(dateTemplates.size())) return 0;
    const std::string& tmpl = dateTemplates[static_cast<std::size_t>(templateNumber)];
    // The result is ignored because this checks the layout, not the numbers; GetDoubleDate is the
    // one that refuses digits that do not fit and days that do not exist. The text is a copy, so
    // the caller's string keeps its form.
    alignFields(text, tmpl, '/');
    // The equal length makes the last field full width, which alignFields does not see to:
    // "1/2/20" becomes "01/02/20" and fails against "DD/MM/YYYY".
    return text.size() == tmpl.size() && positionsOf(text, '/') == positionsOf(tmpl, '/');
}

int CKVDateTime::CheckTemplateTime(std::string text, int templateNumber) const
{
    if (templateNumber < 0 || templateNumber >= static_cast<int>(timeTemplates.size())) return 0;
    const std::string& tmpl = timeTemplates[static_cast<std::size_t>(templateNumber)];
    alignFields(text, tmpl, ':');
    // Unlike for dates, the length is not compared, so the last field may have another width:
    // "7:05:30.1234" passes for "HH:MM:SS.S", since the colons and the point line up.
    return positionsOf(text, ':') == positionsOf(tmpl, ':') && positionsOf(text, '.') == positionsOf(tmpl, '.');
}

int CKVDateTime::GetDoubleDate(std::string text, int templateNumber, double& value) const
{
    // Set before the first check, so each return of 0 leaves the missing value behind.
    value = kMissing;
    if (templateNumber < 0 || templateNumber >= static_cast<int>(dateTemplates.size()) || text.empty()) return 0;
    const std::string& tmpl = dateTemplates[static_cast<std::size_t>(templateNumber)];
    if (!alignFields(text, tmpl, '/')) return 0;
    long day = 0, month = 0, year = 0;
    // The template letter at the same index tells which number a digit belongs to, so one loop
    // serves all orders of day, month and year. This needs the text lined up by alignFields first.
    for (std::size_t i = 0; i < std::min(text.size(), tmpl.size()); ++i) {
        const int digit = digitOf(text[i]);
        switch (tmpl[i]) {
        case 'D': day = day * 10 + digit; break;
        case 'M': month = month * 10 + digit; break;
        case 'Y': year = year * 10 + digit; break;
        default: break;
        }
    }
    if (year > 9999 || month < 1 || month > 12) return 0;
    // Years below 100 get their century here, 49 becoming 2049 and 50 becoming 1950, also when
    // typed with four digits as "0049". It must happen before cumulativeDays, which needs the full
    // year to tell leap years.
    if (year < 50)
        year += 2000;
    else if (year < 100)
        year += 1900;
    int table[13];
    cumulativeDays(year, table);
    if (day < 1 || day > table[month] - table[month - 1]) return 0;
    // 1 March 2024 is day 60 + 1 = 61 and gives 2024 + 61/366. 31 December gives the whole number
    // of the next year, so 2023/12/31 is 2024.0; GetStringDate turns that back.
    value = static_cast<double>(year) + static_cast<double>(table[month - 1] + day) / table[12];
    return 1;
}

int CKVDateTime::GetDoubleTime(std::string text, int templateNumber, int decimals, double& value) const
{
    value = kMissing;
    if (templateNumber < 0 || templateNumber >= static_cast<int>(timeTemplates.size())) return 0;
    // The template is widened to the wanted decimals, so the loop below has an 'S' for that many
    // digits and drops further ones.
    const std::string tmpl = GetTemplateString(DF_TIME, templateNumber, decimals);
    if (!alignFields(text, tmpl, ':')) return 0;
    // An empty time is midnight and succeeds, whereas GetDoubleDate fails on an empty date.
    if (text.empty()) {
        value = 0;
        return 1;
    }
    double hours = 0, minutes = 0, seconds = 0;
    int fraction = 0;
    bool inFraction = false;
    for (std::size_t i = 0; i < std::min(text.size(), tmpl.size()); ++i) {
        if (text[i] == '.') {
            inFraction = true;
            continue;
        }
        const int digit = digitOf(text[i]);
        switch (tmpl[i]) {
        case 'H': hours = hours * 10 + digit; break;
        case 'M': minutes = minutes * 10 + digit; break;
        case 'S':
            seconds = seconds * 10 + digit;
            if (inFraction) ++fraction;
            break;
        default: break;
        }
    }
    // Whole and decimal digits were gathered in one number: "15.25" has become 1525 with fraction
    // 2, and the division gives 15.25.
    seconds /= std::pow(10.0, fraction);
    // 60 is accepted for minutes and seconds, so a text such as "10:59:60.0", which GetStringTime
    // can write after rounding, reads back as 11 hours.
    if (hours > 23 || minutes > 60 || seconds > 60) return 0;
    value = hours + minutes / 60 + seconds / 3600;
    return 1;
}

int CKVDateTime::GetStringDate(double value, int templateNumber, std::string& text) const
{
    text = "*";
    // The limit is 10001 and not 10000 because 31 December 9999 is stored as 10000.0. Other values
    // from year 10000 are turned away by the year test further down.
    if (!std::isfinite(value) || value < 0 || value >= 10001) return 0;
    long year = static_cast<long>(value);
    int table[13];
    cumulativeDays(year, table);
    // Rounding recovers the whole day, since a stored fraction such as 61/366 may come back
    // slightly below or above 61.
    long d = GetRoundLong((value - static_cast<double>(year)) * table[12]);
    if (d == 0 && year > 0) {
        // A whole number is the last day of the year before.
        --year;
        cumulativeDays(year, table);
        d = table[12];
    }
    // Looks for the first month whose end reaches day d. For d = 61 in a leap year, table[2] = 60
    // is too small and table[3] = 91 is enough, so it is March, day 61 - 60 = 1.
    int month = 1;
    while (month <= 12 && table[month] < d) ++month;
    if (year > 9999 || month > 12) return 0;
    const long day = d - table[month - 1];
    if (day < 1 || day > table[month] - table[month - 1]) return 0;

    const std::string mm = twoDigits(month), dd = twoDigits(day), yyyy = std::to_string(year);
    char four[32];
    // Padding to four digits makes sure there are two to cut off: year 5 becomes "0005" and then
    // "05".
    std::snprintf(four, sizeof four, "%04ld", year);
    const std::string yy = std::string(four).substr(std::string(four).size() - 2);
    switch (templateNumber) {
    case 0: text = yyyy + "/" + mm + "/" + dd; break;
    case 1: text = yy + "/" + mm + "/" + dd; break;
    case 2: text = dd + "/" + mm + "/" + yyyy; break;
    case 3: text = dd + "/" + mm + "/" + yy; break;
    case 4: text = mm + "/" + dd + "/" + yyyy; break;
    case 5: text = mm + "/" + dd + "/" + yy; break;
    default: break;
    }
    return 1;
}

int CKVDateTime::GetStringTime(double value, int templateNumber, int decimals, std::string& text) const
{
    text = "*";
    if (templateNumber < 0 || templateNumber >= static_cast<int>(timeTemplates.size()) || !std::isfinite(value) ||
        value < 0 || value >= 24)
        return 0;
    long hours = static_cast<long>(value);
    // Minutes and seconds from the rest counted in microseconds, so that a value read from "01:01" does not
    // come out as 0 minutes and 59.99999 seconds.
    const double rest = std::round((value - static_cast<double>(hours)) * 3600e6);
    long minutes = static_cast<long>(rest / 60e6);
    double seconds = (rest - static_cast<double>(minutes) * 60e6) / 1e6;
    // Rounding to microseconds can fill the whole hour. It is then held as 59 minutes and 60
    // seconds, which the seconds branch for template 1 carries on into the hour.
    if (minutes >= 60) {
        minutes = 59;
        seconds = 60;
    }
    std::string ss;
    if (templateNumber == 1) {
        // Whole seconds are rounded, so 59.7 becomes 60 and has to go over into the minutes, and
        // from there perhaps into the hours below.
        long s = GetRoundLong(seconds);
        if (s >= 60) {
            s -= 60;
            ++minutes;
        }
        ss = twoDigits(s);
    } else if (templateNumber == 2) {
        ss = secondsText(seconds, clampDecimals(decimals));
    }
    if (minutes >= 60) {
        minutes = 0;
        ++hours;
    }
    text = twoDigits(hours) + ":" + twoDigits(minutes);
    if (templateNumber != 0) text += ":" + ss;
    return 1;
}

int CKVDateTime::DateCompare(double a, double b) const
{
    const double ya = std::trunc(a), yb = std::trunc(b);
    if (ya != yb) return ya < yb ? -1 : 1;
    return a < b ? -1 : a > b ? 1 : 0;
}

int CKVDateTime::GetDateDifference(double a, double b) const
{
    if (a == b) return 0;
    // The order of the dates does not matter and the result is not negative. A result of 0 can
    // also mean that a date was out of range.
    if (a > b) std::swap(a, b);
    long da = 0, db = 0;
    if (!dayNumber(a, da) || !dayNumber(b, db)) return 0;
    const double ya = std::trunc(a);
    // Within one year the difference of the fractions is scaled and rounded once: from 31/366 to
    // 61/366 is 30 days.
    if (ya == std::trunc(b)) return GetRoundInt((b - a) * daysInYear(static_cast<long>(ya)));
    return static_cast<int>(db - da);
}

double CKVDateTime::GetTimeDifference(double dateA, double dateB, double timeA, double timeB) const
{
    // The times are swapped along with their dates, so timeA stays the time on the earlier day.
    if (DateCompare(dateA, dateB) > 0) {
        std::swap(dateA, dateB);
        std::swap(timeA, timeB);
    }
    const int d = GetDateDifference(dateA, dateB);
    // The rest of the first day, the full days between and the hours of the last day: 2 days
    // apart, from 22 to 3 o'clock, gives 24 + 2 + 3 = 29. On the same day the plain difference
    // below can be negative.
    if (d > 0) return (d - 1) * 24.0 + (24 - timeA) + timeB;
    return timeB - timeA;
}

// ---------------------------------------------------------------------------------------- CKVGeographic

CKVGeographic::CKVGeographic() : templates{"DD.MM.SS.SSS"}, importTemplates{0}
{
}

CKVGeographic::~CKVGeographic() = default;

void CKVGeographic::GetImportGeographTemplate(std::vector<std::string>& names, int*& numbers) const
{
    importList(templates, importTemplates, names, numbers);
}

int CKVGeographic::GetDoubleData(std::string text, int templateNumber, double& value, int& decimals) const
{
    value = kMissing;
    decimals = 0;
    if (templateNumber != 0) return 0;
    if (text.empty()) {
        value = 0;
        return 1;
    }
    std::vector<std::string> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t point = text.find('.', start);
        pieces.push_back(text.substr(start, point == std::string::npos ? std::string::npos : point - start));
        if (point == std::string::npos) break;
        start = point + 1;
    }
    const double degrees = integerOf(pieces[0]);
    const double minutes = pieces.size() > 1 ? integerOf(pieces[1]) : 0;
    double seconds = pieces.size() > 2 ? integerOf(pieces[2]) : 0;
    if (pieces.size() > 3) {
        const std::string& fraction = pieces.back();
        // The digit count is both the reported number of decimals and the scale, so leading zeros
        // keep their weight: "050" is 50/1000 = 0.05.
        decimals = static_cast<int>(std::min<std::size_t>(fraction.size(), 1000));
        seconds += integerOf(fraction) / std::pow(10.0, decimals);
    }
    // The parts are added up without sign, so that minutes and seconds lead away from zero:
    // "-12.30.0" is -(12 + 0.5).
    value = std::fabs(degrees) + minutes / 60 + seconds / 3600;
    // The sign is read from the text because the integer 0 has none: "-0.30.0" would otherwise
    // come out as +0.5.
    if (pieces[0].compare(0, 1, "-") == 0) value = -value;
    return 1;
}

int CKVGeographic::GetString(double value, int, int decimals, std::string& text) const
{
    if (!std::isfinite(value)) {
        text = "*";
        return 1;
    }
    const bool negative = value < 0;
    double v = std::fabs(value);
    // Exactly 360 stays as it is; 370 becomes 10, and -370 becomes -10 as the sign is put back at
    // the end.
    if (v > 360) v = std::fmod(v, 360.0);
    long degrees = static_cast<long>(v);
    long minutes = static_cast<long>((v - static_cast<double>(degrees)) * 60);
    const int shown = clampDecimals(decimals);
    // Seconds as they will be shown, so that 59.9996 shown with 3 decimals carries into the minutes.
    double seconds = roundTo((v - static_cast<double>(degrees) - minutes / 60.0) * 3600, shown);
    if (seconds >= 60) {
        seconds = 0;
        ++minutes;
    }
    if (minutes >= 60) {
        minutes = 0;
        ++degrees;
    }
    std::string deg = std::to_string(degrees);
    // The minus is added as text so that it survives 0 degrees: -0.5 without decimals gives
    // "-0.30.00", which GetDoubleData reads back as -0.5.
    if (negative) deg = "-" + deg;
    text = deg + "." + twoDigits(minutes) + "." + secondsText(seconds, shown);
    return 1;
}
