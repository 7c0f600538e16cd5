/*
 * Exercises the functions that turn one text token into a typed channel value. The tests follow
 * the steps of reading a text file: a line is recognised as data, cut into tokens, each token is
 * given a kind, later tokens widen that kind, and a conversion produces the element to store.
 * Several tests keep their inputs and expected results in a table run by one loop, with the input
 * printed on a failure. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "kv/core/helpers.h"
#include "kv/exchange/ascii_text.h"

using namespace kvx;

TEST(AsciiTokens, SplitAgreesWithTheCoreOnRandomLines)
{
    // The standard fixes the output of mt19937 but not that of its distributions, so a fixed seed
    // with plain modulo gives the same lines on every run and a failure can be repeated.
    std::mt19937 random(7);
    // With so few characters, lines of at most 13 often hold runs of separators, unclosed quotes
    // and empty fields; length 0 occurs too.
    const std::string alphabet = " ,\t\"a1.-*";
    std::vector<std::string_view> views;
    std::vector<std::string> tokens;
    for (int round = 0; round < 20000; ++round) {
        std::string line;
        const int length = static_cast<int>(random() % 14);
        for (int k = 0; k < length; ++k) line += alphabet[random() % alphabet.size()];
        for (std::string_view seps : {kBlankSeparators, kCsvSeparators}) {
            // Both vectors are reused in all rounds, so the size check also fails if one of the
            // functions appends to the tokens of an earlier line instead of replacing them.
            SplitTokens(line, seps, views);
            GetTokens(line, tokens, std::string(seps));
            ASSERT_EQ(views.size(), tokens.size()) << "[" << line << "]";
            for (std::size_t k = 0; k < views.size(); ++k) ASSERT_EQ(views[k], tokens[k]) << "[" << line << "]";
        }
    }
}

// An integer has to pass two limits to be short: at most five characters with its sign, and a
// value a short can store. So -3276 is short, while -12345 has six characters and is long although
// it would fit.
TEST(AsciiTokens, Classification)
{
    struct Case {
        const char* token;
        int kind;
    } cases[] = {
        {"2003/05/12", CK_DATE},
        {"12-05-2003", CK_DATE},
        {"10:30:15.5", CK_TIME},
        {"4.30.15.5", CK_GEOGRAPHIC},
        {"123", CK_SHORT},
        {"123456", CK_LONG},
        {"12.5", CK_SINGLE},
        {"12.1234567", CK_DOUBLE},
        {"1.5E-5", CK_SINGLE_EXP},
        {"1.123456E-5", CK_DOUBLE_EXP},
        {"1.2E-3-4", CK_DOUBLE_EXP},
        {"-12", CK_SHORT},
        {"-12345", CK_LONG},
        // Five characters beyond a short are long: a short would store them as missing.
        {"99999", CK_LONG},
        {"32766", CK_SHORT},
        {"32767", CK_LONG},
        {"-32767", CK_LONG},
        {"-3276", CK_SHORT},
        {"ABC", CK_NONE},
        {"*", CK_NONE},
    };
    for (const auto& c : cases) EXPECT_EQ(ClassifyToken(c.token), c.kind) << c.token;
}

// Each token's proposal, and the token's value read back from the element the proposal stores, printed with the
// token's decimals: a proposal never loses a written digit, and a value a smaller type holds keeps it.
TEST(AsciiTokens, ProposalsHoldTheWrittenDigits)
{
    struct Case {
        const char* token;
        int kind;
    } cases[] = {
        {"5412000.00", CK_SINGLE},  // a whole northing: exact in single precision
        {"5412000.37", CK_DOUBLE},  // single precision rounds it to 5412000.50
        {"980837.842", CK_DOUBLE},  // to 980837.875
        {"12345678.9", CK_DOUBLE},
        {"1234567.8", CK_SINGLE},  // 1234567.75 prints as 1234567.8
        {"0.5", CK_SINGLE},
        {"12.25", CK_SINGLE},
        {"-0.1", CK_SINGLE},
        {"99999", CK_LONG},
        {"-32768", CK_LONG},
        {"32766", CK_SHORT},
        {"2147483646", CK_LONG},
        {"2147483647", CK_DOUBLE},  // a long's missing value
        {"2147483648", CK_DOUBLE},
        {"-2147483648", CK_DOUBLE},
        {"99999999999", CK_DOUBLE},
        {"1.5E+07", CK_SINGLE_EXP},
        {"1.23E+07", CK_DOUBLE_EXP},  // six characters after the point: double by their
                                      // count alone
        {"2.5E-45", CK_DOUBLE_EXP},  // below single precision's smallest steps
    };
    for (const auto& c : cases) {
        const std::string token = c.token;
        // The conversion below is chosen by the expected kind, so a token of another kind must
        // stop the test here.
        ASSERT_EQ(ClassifyToken(token), c.kind) << token;
        const auto dot = token.find('.');
        const auto e = token.find('E');
        // Counts the digits after the point, up to the exponent if there is one: 980837.842 gives
        // 10 - 6 - 1 = 3, and 1.23E+07 gives 4 - 1 - 1 = 2.
        const int decimals = dot == std::string::npos
                                 ? 0
                                 : static_cast<int>((e == std::string::npos ? token.size() : e) - dot - 1);
        double back = 0.0;
        switch (c.kind) {
        case CK_SHORT: back = ToShortElement(token); break;
        case CK_LONG: back = ToLongElement(token); break;
        case CK_SINGLE:
        case CK_SINGLE_EXP: back = ToFloatElement(token); break;
        default: back = ToDoubleElement(token);
        }
        char text[64];
        // Printing with the token's own decimals rounds off what the binary form adds. Both texts
        // are then compared as numbers, so the way an exponent is written does not count.
        std::snprintf(text, sizeof text, e == std::string::npos ? "%.*f" : "%.*E", decimals, back);
        EXPECT_EQ(std::strtod(text, nullptr), std::strtod(token.c_str(), nullptr)) << token << " read back as " << text;
    }
}

// Widening goes one way: a double stays double after 0.5. A short followed by 2.5 may become
// single because a float holds each short exactly, but 16777217 is 2^24 + 1, the first whole
// number a float cannot hold, and forces double.
TEST(AsciiTokens, LaterTokensWidenAColumnsKind)
{
    struct Case {
        int kind;
        const char* token;
        int widened;
    } cases[] = {
        {CK_SHORT, "123", CK_SHORT},
        {CK_SHORT, "40000", CK_LONG},
        {CK_SHORT, "3000000000", CK_DOUBLE},
        {CK_LONG, "12", CK_LONG},
        {CK_SHORT, "2.5", CK_SINGLE},
        {CK_SHORT, "2.5E+01", CK_SINGLE_EXP},
        {CK_SHORT, "5412000.37", CK_DOUBLE},
        {CK_LONG, "2.5", CK_DOUBLE},  // a single would not hold the column's longs
        {CK_SINGLE, "12.5", CK_SINGLE},
        {CK_SINGLE, "7", CK_SINGLE},
        {CK_SINGLE, "16777217", CK_DOUBLE},
        {CK_SINGLE, "980837.842", CK_DOUBLE},
        {CK_SINGLE, "1.1234567", CK_DOUBLE},
        {CK_SINGLE_EXP, "9.87654E-03", CK_DOUBLE_EXP},
        {CK_SINGLE_EXP, "1.5", CK_SINGLE_EXP},
        {CK_DOUBLE, "0.5", CK_DOUBLE},
        // Missing values and words decide nothing; other kinds keep theirs.
        {CK_SINGLE, "*", CK_SINGLE},
        {CK_SHORT, "ABC", CK_SHORT},
        {CK_DATE, "5412000.37", CK_DATE},
        {CK_TEXT, "40000", CK_TEXT},
    };
    for (const auto& c : cases) EXPECT_EQ(WidenKind(c.kind, c.token), c.widened) << c.kind << " " << c.token;
}

TEST(AsciiTokens, ElementConversions)
{
    // 2e30 is within the range of a float and still gives missing, so the limit lies below the
    // type's own.
    EXPECT_EQ(ToFloatElement("2e30"), kMissingFloat);
    EXPECT_EQ(ToFloatElement("12.5m"), 12.5f);
    EXPECT_EQ(ToShortElement("40000"), kMissingShort);
    EXPECT_EQ(ToLongElement("-3e9"), kMissingLong);
    // Fractions are cut towards zero, not rounded: 12.9 gives 12 and -12.9 gives -12.
    EXPECT_EQ(ToShortElement("12.9"), 12);
    EXPECT_EQ(ToShortElement("-12.9"), -12);
    EXPECT_EQ(ToLongElement("+7"), 7);
    EXPECT_EQ(ToDoubleElement(" .5"), 0.5);
    // Too small for a double, yet still a number: it becomes 0, not missing.
    EXPECT_EQ(ToDoubleElement("1e-400"), 0.0);
    // No leading number: missing, never 0.
    for (const char* t : {"N/A", "-", "nan", "inf", "", "*", "1*", "abc", "."}) {
        // nan and inf are refused although strtod would accept them, and 1* is missing despite its
        // digit, unlike 12.5m above.
        EXPECT_EQ(ToDoubleElement(t), kMissingDouble) << t;
        EXPECT_EQ(ToFloatElement(t), kMissingFloat) << t;
        EXPECT_EQ(ToLongElement(t), kMissingLong) << t;
        EXPECT_EQ(ToShortElement(t), kMissingShort) << t;
    }
    std::string text;
    // The quotes go, the inner blank stays, and the four characters left are padded to the width
    // of 6. A longer text is cut to the width, and an asterisk is kept as ordinary text.
    ToTextElement("\"\"ab c\"", 6, text);
    EXPECT_EQ(text, "ab c  ");
    ToTextElement("abcdefgh", 3, text);
    EXPECT_EQ(text, "abc");
    ToTextElement("*", 2, text);
    EXPECT_EQ(text, "* ");
}

// The word line rules a row out in any case and even inside another word, as in Pipeline; its
// letters must be adjacent, so "lin e" is still data.
TEST(AsciiTokens, DataLines)
{
    struct Case {
        const char* line;
        bool data;
    } cases[] = {{"1 2 3", true},    {"  ", false},           {"/ comment", false}, {"\\ comment", false},
                 {"LINE 10", false}, {"Pipeline 1 2", false}, {"line\t7", false},   {" 12 lin e", true}};
    for (const auto& c : cases) EXPECT_EQ(IsDataLine(c.line), c.data) << c.line;
}

// The text has 24 characters and the word four, so starts 0 to 20 cover each possible place, the
// last one ending with the text.
TEST(AsciiTokens, LineWordAtEveryPlace)
{
    for (std::size_t at = 0; at <= 20; ++at) {
        std::string text(24, '7');
        text.replace(at, 4, "LiNe");
        EXPECT_TRUE(ContainsLineWord(text)) << text;
        text.replace(at, 4, "Lin7");
        EXPECT_FALSE(ContainsLineWord(text)) << text;
    }
    // A text that ends after three of the four letters must not match.
    EXPECT_FALSE(ContainsLineWord("12345678 lin"));
    EXPECT_TRUE(ContainsLineWord("12345678 line"));
}
