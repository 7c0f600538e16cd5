#include <gtest/gtest.h>

#include <random>

#include "kv/core/helpers.h"
#include "kv/exchange/ascii_text.h"

using namespace kvx;

TEST(AsciiTokens, SplitAgreesWithTheCoreOnRandomLines)
{
    std::mt19937 random(7);
    const std::string alphabet = " ,\t\"a1.-*";
    std::vector<std::string_view> views;
    std::vector<std::string> tokens;
    for (int round = 0; round < 20000; ++round) {
        std::string line;
        const int length = static_cast<int>(random() % 14);
        for (int k = 0; k < length; ++k) line += alphabet[random() % alphabet.size()];
        for (std::string_view seps : {kBlankSeparators, kCsvSeparators}) {
            SplitTokens(line, seps, views);
            GetTokens(line, tokens, std::string(seps));
            ASSERT_EQ(views.size(), tokens.size()) << "[" << line << "]";
            for (std::size_t k = 0; k < views.size(); ++k) ASSERT_EQ(views[k], tokens[k]) << "[" << line << "]";
        }
    }
}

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

TEST(AsciiTokens, ElementConversions)
{
    EXPECT_EQ(ToFloatElement("2e30"), kMissingFloat);
    EXPECT_EQ(ToFloatElement("12.5m"), 12.5f);
    EXPECT_EQ(ToShortElement("40000"), kMissingShort);
    EXPECT_EQ(ToLongElement("-3e9"), kMissingLong);
    EXPECT_EQ(ToShortElement("12.9"), 12);
    EXPECT_EQ(ToShortElement("-12.9"), -12);
    EXPECT_EQ(ToLongElement("+7"), 7);
    EXPECT_EQ(ToDoubleElement(" .5"), 0.5);
    EXPECT_EQ(ToDoubleElement("1e-400"), 0.0);
    // No leading number: missing, never 0.
    for (const char* t : {"N/A", "-", "nan", "inf", "", "*", "1*", "abc", "."}) {
        EXPECT_EQ(ToDoubleElement(t), kMissingDouble) << t;
        EXPECT_EQ(ToFloatElement(t), kMissingFloat) << t;
        EXPECT_EQ(ToLongElement(t), kMissingLong) << t;
        EXPECT_EQ(ToShortElement(t), kMissingShort) << t;
    }
    std::string text;
    ToTextElement("\"\"ab c\"", 6, text);
    EXPECT_EQ(text, "ab c  ");
    ToTextElement("abcdefgh", 3, text);
    EXPECT_EQ(text, "abc");
    ToTextElement("*", 2, text);
    EXPECT_EQ(text, "* ");
}

TEST(AsciiTokens, DataLines)
{
    struct Case {
        const char* line;
        bool data;
    } cases[] = {{"1 2 3", true},    {"  ", false},           {"/ comment", false}, {"\\ comment", false},
                 {"LINE 10", false}, {"Pipeline 1 2", false}, {"line\t7", false},   {" 12 lin e", true}};
    for (const auto& c : cases) EXPECT_EQ(IsDataLine(c.line), c.data) << c.line;
}

TEST(AsciiTokens, LineWordAtEveryPlace)
{
    for (std::size_t at = 0; at <= 20; ++at) {
        std::string text(24, '7');
        text.replace(at, 4, "LiNe");
        EXPECT_TRUE(ContainsLineWord(text)) << text;
        text.replace(at, 4, "Lin7");
        EXPECT_FALSE(ContainsLineWord(text)) << text;
    }
    EXPECT_FALSE(ContainsLineWord("12345678 lin"));
    EXPECT_TRUE(ContainsLineWord("12345678 line"));
}
