#pragma once
// Text rules of the column readers: splitting a line into tokens as views into it (the core's GetTokens rules,
// without a string per token), the data-line test, the classification of a token into a column kind, and the
// conversion of a token into the element of a channel type.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kv/missing.h"

namespace kvx {

// Separators of the column readers: blank-separated sources and comma-separated ones.
inline constexpr std::string_view kBlankSeparators = " ,\t\n";
inline constexpr std::string_view kCsvSeparators = ",\t\n";

// GetTokens' rules on a view: the text loses blanks and tabs at both ends; while it holds a separator, the part
// before the first one is a token (trailing blanks kept) and the rest loses its leading blanks and tabs; the rest
// is the last token, also when empty. The views point into text.
void SplitTokens(std::string_view text, std::string_view separators, std::vector<std::string_view>& tokens);
// The same with the separators as a set, made once for many lines.
struct SeparatorSet {
    explicit SeparatorSet(std::string_view separators)
    {
        for (char c : separators) in[static_cast<unsigned char>(c)] = true;
    }
    bool operator()(char c) const { return in[static_cast<unsigned char>(c)]; }
    bool in[256] = {};
};
void SplitTokens(std::string_view text, const SeparatorSet& separators, std::vector<std::string_view>& tokens);

// Words of a text: the pieces between any characters of separators, empty pieces dropped.
void SplitWords(std::string_view text, std::string_view separators, std::vector<std::string_view>& words);

// A field of an XYZ text: the value right-aligned in width characters; a value that fills the width or is longer
// is written whole after one blank, so that it never runs into the field before it.
std::string RightAligned(std::string_view value, int width);

std::string_view Trim(std::string_view text);
// Leading and trailing double quotes removed (all of them).
std::string_view StripQuotes(std::string_view text);
std::string Upper(std::string_view text);
// Whether text holds "LINE" in any case.
bool ContainsLineWord(std::string_view text);
// A data line: trimmed, it is not empty, does not begin with "/" or "\" and holds no "LINE" in any case.
bool IsDataLine(std::string_view line);

// Column kinds of the ASCII settings.
enum ColumnKind : int {
    CK_NONE = -1,
    CK_DATE = 0,
    CK_TIME = 1,
    CK_GEOGRAPHIC = 2,
    CK_SHORT = 3,
    CK_LONG = 4,
    CK_SINGLE = 5,
    CK_DOUBLE = 6,
    CK_SINGLE_EXP = 7,
    CK_DOUBLE_EXP = 8,
    CK_TEXT = 9,
};
// The kind of one upper-cased token, or CK_NONE. A whole number is short or long only inside the range of the
// element (beyond a long it is double); a number with a point is single precision only when it reads back from
// single precision to its written digits (ReadsBackFromSingle), double otherwise.
int ClassifyToken(std::string_view upperToken);
// Whether the value of a token, rounded to single precision and printed with the token's decimals (and in its
// notation), gives the token's value again. A token that is not one number is taken as reading back.
bool ReadsBackFromSingle(std::string_view token);
// The kind of a column decided as kind, once a later token of it is seen: a whole-number or float kind widens to one
// that holds the token too (short to long to double, single to double); other kinds and other tokens leave it.
int WidenKind(int kind, std::string_view upperToken);

// The leading number of a token (leading blanks skipped, an optional sign, digits with an optional point and
// fraction, an optional exponent). false when the token does not begin with a number.
bool LeadingNumber(std::string_view token, double& value);

// Missing values written for each element type.
using kv::kMissingFloat;
inline constexpr double kMissingDouble = kv::kMissing;
using kv::kMissingLong;
using kv::kMissingShort;

// Conversions of a token to an element; a token that is empty, holds "*", holds no leading number or lies
// outside its type's range gives the missing value.
float ToFloatElement(std::string_view token);
double ToDoubleElement(std::string_view token);
std::int32_t ToLongElement(std::string_view token);
std::int16_t ToShortElement(std::string_view token);
// A text element: quotes removed, cut or padded with blanks to width.
void ToTextElement(std::string_view token, int width, std::string& out);

}  // namespace kvx
