#include "kv/exchange/ascii_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kvx {
namespace {
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool onlyOf(std::string_view text, std::string_view allowed)
{
    return text.find_first_not_of(allowed) == std::string_view::npos;
}
// Whether c occurs at two different places.
bool twice(std::string_view text, char c)
{
    const auto first = text.find(c);
    return first != std::string_view::npos && text.find(c, first + 1) != std::string_view::npos;
}
}  // namespace

void SplitTokens(std::string_view text, std::string_view separators, std::vector<std::string_view>& tokens)
{
    SplitTokens(text, SeparatorSet(separators), tokens);
}

void SplitTokens(std::string_view text, const SeparatorSet& separators, std::vector<std::string_view>& tokens)
{
    tokens.clear();
    std::size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b])) ++b;
    while (e > b && isBlank(text[e - 1])) --e;
    const char* p = text.data() + b;
    const char* const end = text.data() + e;
    const char* start = p;
    for (; p < end; ++p) {
        if (!separators(*p)) continue;
        tokens.emplace_back(start, static_cast<std::size_t>(p - start));
        start = p + 1;
        while (start < end && isBlank(*start)) ++start;
        p = start - 1;
    }
    tokens.emplace_back(start, static_cast<std::size_t>(end - start));
}

void SplitWords(std::string_view text, std::string_view separators, std::vector<std::string_view>& words)
{
    words.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && separators.find(text[i]) == std::string_view::npos) continue;
        if (i > start) words.push_back(text.substr(start, i - start));
        start = i + 1;
    }
}

std::string RightAligned(std::string_view value, int width)
{
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
    std::string out(value.size() < w ? w - value.size() : 1, ' ');
    out.append(value);
    return out;
}

std::string_view Trim(std::string_view text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && isSpace(text[b])) ++b;
    while (e > b && isSpace(text[e - 1])) --e;
    return text.substr(b, e - b);
}

std::string_view StripQuotes(std::string_view text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] == '"') ++b;
    while (e > b && text[e - 1] == '"') --e;
    return text.substr(b, e - b);
}

std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = upper(c);
    return out;
}

bool ContainsLineWord(std::string_view text)
{
    const std::size_t n = text.size();
    const char* p = text.data();
    const auto at = [&](std::size_t i) {
        return i + 4 <= n && (p[i] | 0x20) == 'l' && upper(p[i + 1]) == 'I' && upper(p[i + 2]) == 'N' &&
               upper(p[i + 3]) == 'E';
    };
    // Eight bytes at a time: only a word holding an "l" in either case is looked at byte by byte.
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        const std::uint64_t x = (w | 0x2020202020202020ULL) ^ 0x6C6C6C6C6C6C6C6CULL;
        if (((x - ones) & ~x & highs) == 0) continue;
        for (std::size_t k = i; k < i + 8; ++k)
            if (at(k)) return true;
    }
    for (; i < n; ++i)
        if (at(i)) return true;
    return false;
}

bool IsDataLine(std::string_view line)
{
    line = Trim(line);
    if (line.empty() || line.front() == '/' || line.front() == '\\') return false;
    return !ContainsLineWord(line);
}

namespace {
// The value of a token that is one number and nothing else (an optional sign, digits with an optional point and
// fraction, an optional exponent), and the number of digits after its point; false for anything else.
bool wholeNumber(std::string_view t, double& value, int& decimals)
{
    const std::string_view body = !t.empty() && (t.front() == '+' || t.front() == '-') ? t.substr(1) : t;
    if (body.empty() || !((body.front() >= '0' && body.front() <= '9') || body.front() == '.')) return false;
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
    if (ptr != body.data() + body.size() || ec != std::errc()) return false;
    value = t.front() == '-' ? -v : v;
    const auto dot = body.find('.');
    const auto e = body.find_first_of("Ee");
    decimals = dot == std::string_view::npos
                   ? 0
                   : static_cast<int>((e == std::string_view::npos ? body.size() : e) - dot - 1);
    return true;
}

// The ranges a short and a long element hold; the largest value of each is its missing value.
bool inShortRange(double v)
{
    return v >= -32767.0 && v <= 32766.0;
}
bool inLongRange(double v)
{
    return v >= -2147483647.0 && v <= 2147483646.0;
}

bool isWholeKind(int kind)
{
    return kind == CK_SHORT || kind == CK_LONG;
}
bool isFloatKind(int kind)
{
    return kind >= CK_SINGLE && kind <= CK_DOUBLE_EXP;
}
// The double precision kind of a float kind, keeping its notation.
int doubleOf(int kind)
{
    return kind == CK_SINGLE_EXP || kind == CK_DOUBLE_EXP ? CK_DOUBLE_EXP : CK_DOUBLE;
}
}  // namespace

bool ReadsBackFromSingle(std::string_view t)
{
    double v = 0.0;
    int decimals = 0;
    if (!wholeNumber(t, v, decimals)) return true;  // not one number: nothing to lose that the reader would keep
    const bool exponent = t.find_first_of("Ee") != std::string_view::npos;
    const float f = static_cast<float>(v);
    if (!std::isfinite(f)) return false;
    char text[96];
    std::snprintf(text, sizeof text, exponent ? "%.*E" : "%.*f", decimals, static_cast<double>(f));
    return std::strtod(text, nullptr) == v;
}

int ClassifyToken(std::string_view t)
{
    if (twice(t, '/') || (twice(t, '-') && t.find('E') == std::string_view::npos)) return CK_DATE;
    if (t.find(':') != std::string_view::npos) return CK_TIME;
    if (twice(t, '.')) return CK_GEOGRAPHIC;
    const auto dot = t.find('.');
    if (dot == std::string_view::npos) {
        if (t.empty() || !onlyOf(t, "+-0123456789")) return CK_NONE;
        // A whole number is a short or a long only inside their ranges (beyond, the element would be stored as
        // missing): a five-character token beyond a short is long, one beyond a long is double.
        double v = 0.0;
        const bool number = LeadingNumber(t, v);
        if (number && !inLongRange(v)) return CK_DOUBLE;
        if (t.size() >= 6) return CK_LONG;
        if (number && !inShortRange(v)) return CK_LONG;
        return CK_SHORT;
    }
    if (!onlyOf(t, "+-0123456789.E")) return CK_NONE;
    const bool exponent = t.find('E') != std::string_view::npos;
    const std::size_t decimals = t.size() - dot - 1;
    if (decimals >= 6) return exponent ? CK_DOUBLE_EXP : CK_DOUBLE;
    // Single precision only for a value that comes back from it with the digits it was written with.
    const int kind = exponent ? CK_SINGLE_EXP : CK_SINGLE;
    return ReadsBackFromSingle(t) ? kind : doubleOf(kind);
}

int WidenKind(int kind, std::string_view t)
{
    if (!isWholeKind(kind) && !isFloatKind(kind)) return kind;
    const int token = ClassifyToken(t);
    if (!isWholeKind(token) && !isFloatKind(token)) return kind;
    if (isWholeKind(kind)) {
        if (isWholeKind(token)) return std::max(kind, token);
        // A fraction in a whole-number column: a float kind that holds the column's whole numbers too (a short
        // comes back from single precision whole, a long need not).
        return kind == CK_SHORT ? token : doubleOf(token);
    }
    if (kind == CK_DOUBLE || kind == CK_DOUBLE_EXP) return kind;
    const bool single = isWholeKind(token) ? ReadsBackFromSingle(t) : token == CK_SINGLE || token == CK_SINGLE_EXP;
    return single ? kind : doubleOf(kind);
}

bool LeadingNumber(std::string_view token, double& value)
{
    std::size_t i = 0;
    while (i < token.size() && isSpace(token[i])) ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    // A number begins with a digit, or with a point followed by a digit; "nan", "inf" and words are no numbers.
    const auto digit = [&](std::size_t k) {
        return k < token.size() && token[k] >= '0' && token[k] <= '9';
    };
    if (!(digit(i) || (i < token.size() && token[i] == '.' && digit(i + 1)))) return false;
    double v = 0.0;
    const char* first = token.data() + i;
    const auto [ptr, ec] = std::from_chars(first, token.data() + token.size(), v, std::chars_format::general);
    if (ptr == first) return false;
    if (ec == std::errc::result_out_of_range) {
        // Beyond a double: infinitely far out of every element's range, or a value that underflows to 0.
        v = std::strtod(std::string(first, ptr).c_str(), nullptr);
    }
    value = negative ? -v : v;
    return true;
}

namespace {
bool missingText(std::string_view token)
{
    return token.empty() || token.find('*') != std::string_view::npos;
}
}  // namespace

float ToFloatElement(std::string_view token)
{
    double v = 0.0;
    if (missingText(token) || !LeadingNumber(token, v) || !(v >= -1e30 && v <= 1e30)) return kMissingFloat;
    return static_cast<float>(v);
}

double ToDoubleElement(std::string_view token)
{
    double v = 0.0;
    if (missingText(token) || !LeadingNumber(token, v) || !(v >= -1e30 && v <= 1e30)) return kMissingDouble;
    return v;
}

std::int32_t ToLongElement(std::string_view token)
{
    double v = 0.0;
    if (missingText(token) || !LeadingNumber(token, v) || !(v >= -2147483647.0 && v <= 2147483647.0))
        return kMissingLong;
    return static_cast<std::int32_t>(std::trunc(v));
}

std::int16_t ToShortElement(std::string_view token)
{
    double v = 0.0;
    if (missingText(token) || !LeadingNumber(token, v) || !(v >= -32767.0 && v <= 32767.0)) return kMissingShort;
    return static_cast<std::int16_t>(std::trunc(v));
}

void ToTextElement(std::string_view token, int width, std::string& out)
{
    token = StripQuotes(token);
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
    out.assign(token.substr(0, w));
    out.resize(w, ' ');
}

}  // namespace kvx
