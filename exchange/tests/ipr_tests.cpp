// Scintrex IPR_12 dumps: the XYZ text of the converter, its rules of positions and value lines, and the bad dumps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "kv/core/KVFileUtil.h"
#include "kv/exchange/engine.h"
#include "kv/exchange/ipr_reader.h"
#include "kv/sys/folders.h"
#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"
#include "test_files.h"

namespace {
namespace fs = std::filesystem;

// The column header: the Station line of 10 words, the six station names, the reading names, two slot lines.
const std::string kHeader = "Scintrex IPR-12 multi-channel dump\n"
                            "P-Line: 100N+00\n"
                            "\n"
                            "Station a b c d e f g h i\n"
                            "Stn C1 C2 I T Dly\n"
                            "D: Vp M1\n"
                            "s0 s1 s2 s3 s4 s5 s6 s7 s8\n"
                            "r0 r1 r2 r3 r4 r5 r6 r7 r8\n";

std::string readings(int count, const std::string& first = "1 2 3 4 5 6 7 | 8 9")
{
    std::string s;
    for (int k = 1; k <= count; ++k) {
        s += std::to_string(k) + ": " + std::to_string(k) + ".5 " + std::to_string(k * 10) + "\n";
        s += (k == 1 ? first : std::string("1 2 3 4 5")) + "\n";
        s += "-1 -2 -3 -4 -5 -6 -7 | 0.5\n";
    }
    return s;
}

// Ten readings at positions whose last two are 180 and 200, a new line after "---", and a group of one reading.
std::string dump()
{
    return kHeader +
           "*****\n"
           "St 20E 40E 60E 80E 100E 120E 140E 180E 200E\n"
           "1 25W 50S 1.5E+03 2.5e-2 7N\n" +
           readings(10) +
           "--- next line ---\n"
           "P-Line: 150W+50\n"
           "*****\n"
           "St 0N 10N\n"
           "2 30E 40N 12 1 3\n" +
           readings(1, "|");
}

std::string convertIpr(const std::string& text, int expect = 1, std::string* message = nullptr)
{
    std::istringstream in(text);
    std::ostringstream out;
    std::string m;
    EXPECT_EQ(CIpr12DumpReader().Convert(in, out, m), expect) << m;
    if (message) *message = m;
    return out.str();
}
}  // namespace

TEST(Ipr12Reader, DumpGivesTheGoldenText)
{
    const std::string text = convertIpr(dump());
    EXPECT_EQ(text, kvtest::BytesOf(std::string(KV_GOLDEN_DIR) + "/ipr_dump.xyz"));
}

TEST(Ipr12Reader, ValueLinesPositionsAndReadingPositions)
{
    using V = std::vector<std::string>;
    struct Slots {
        const char* line;
        V slots;
    } lines[] = {
        {"1 2 3 4 5 6 7 | 8 9", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {"1 2 3 4 5", {"*", "*", "1", "2", "3", "4", "5", "*", "*"}},
        {"1 2 3 | 9", {"*", "*", "*", "*", "1", "2", "3", "*", "9"}},
        {"1 2 3 4 5 6 7 8 | 1 2 3", {"*", "*", "*", "*", "*", "*", "*", "*", "*"}},
        {"1 | 2 | 3", {"*", "*", "*", "*", "*", "*", "1", "*", "*"}},
        {"| 4 5", {"*", "*", "*", "*", "*", "*", "*", "4", "5"}},
        {"", V(9, "*")},
    };
    for (const auto& c : lines) EXPECT_EQ(CIpr12DumpReader::ParseValueLine(c.line), c.slots) << c.line;

    struct Position {
        const char* text;
        int mode;
        const char* result;
    } positions[] = {
        {"100N+00", 0, "100N"}, {"100N", 1, "100"},  {"100S", 1, "-100"},   {"25W", 1, "-25"},
        {"40E", 1, "40"},       {"12.5", 1, "12.5"}, {"1N2S3", 1, "1N2S3"}, {"150W+50", 0, "150W"},
    };
    for (const auto& c : positions)
        EXPECT_EQ(CIpr12DumpReader::ConvertPosition(c.text, c.mode), c.result) << c.text << " " << c.mode;

    struct Reading {
        V p;
        int k;
        const char* r1;
        const char* r2;
    } readings[] = {
        {{"0", "20", "40", "60", "80", "100", "120", "180", "200"}, 1, "0", "20"},
        {{"0", "20", "40", "60", "80", "100", "120", "180", "200"}, 8, "180", "200"},
        {{"0", "20", "40", "60", "80", "100", "120", "180", "200"}, 9, "200", "220"},
        {{"0", "20", "40", "60", "80", "100", "120", "180", "200"}, 10, "*", "*"},
        // On the numbers as read, in the shortest form that reads back equal.
        {{"0", "0", "0", "0", "0", "0", "0", "0.1", "0.25"}, 9, "0.25", "0.4"},
        {{"0", "0", "0", "0", "0", "0", "0", "-5", "-7.5"}, 9, "-7.5", "-10"},
        // Positions that are missing or no numbers.
        {{"0", "20"}, 2, "20", "*"},
        {{"0", "0", "0", "0", "0", "0", "0", "x", "200"}, 9, "200", "*"},
        {{}, 9, "*", "*"},
    };
    for (const auto& c : readings) {
        std::string r1, r2;
        CIpr12DumpReader::ReadingPositions(c.p, c.k, r1, r2);
        EXPECT_EQ(r1 + " " + r2, std::string(c.r1) + " " + c.r2) << c.k;
    }
}

TEST(Ipr12Reader, MissingPartsGiveStars)
{
    // No P-Line before the header, and a dump cut off after a reading line.
    std::string header = kHeader;
    header.erase(header.find("P-Line"), std::string("P-Line: 100N+00\n").size());
    const std::string text = convertIpr(header + "*\nSt 5 6\n1 2 3 4 5 6\n1: 7 8\n");
    EXPECT_NE(text.find("Line  * \r\n"), std::string::npos);
    const std::string last = text.substr(text.rfind("\r\n", text.size() - 3) + 2);
    std::istringstream row(last);
    std::vector<std::string> fields{std::istream_iterator<std::string>(row), std::istream_iterator<std::string>()};
    ASSERT_EQ(fields.size(), 3u + 6u + 2u + 18u);
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.begin() + 11),
              (std::vector<std::string>{"*", "5", "6", "1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(std::vector<std::string>(fields.begin() + 11, fields.end()), std::vector<std::string>(18, "*"));
}

TEST(Ipr12Reader, BadDumps)
{
    const std::string refused = "Could not handle data format!\nPlease check the IPR_12 format.";
    std::string nine = kHeader;
    nine.replace(nine.find("Station a b c d e f g h i"), 25, "Station a b c d e f g h");
    std::string six = kHeader;
    six += "extra line\n";
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"garbage", std::string("\x00\xff\x13 ::: ***\n|||\n", 13)},
        {"Station line of 9 words", nine + "*\n"},
        {"six header lines", six + "*\n"},
        {"cut inside the header", kHeader.substr(0, kHeader.find("D:"))},
    };
    for (const auto& c : cases) {
        std::string message;
        EXPECT_EQ(convertIpr(c.text, 0, &message), "") << c.what;
        EXPECT_EQ(message, refused) << c.what;
    }
    // Lines of separators alone are empty lines, wherever they stand.
    std::string spaced = dump();
    for (const char* at : {"Stn C1", "*****\nSt 20E", "--- next", "P-Line: 150W"})
        spaced.insert(spaced.find(at), " ,|#\n");
    EXPECT_EQ(convertIpr(spaced), convertIpr(dump()));
    // A header that ends the file passes; so do lines and words beyond any fixed size.
    EXPECT_NE(convertIpr(kHeader).find("Line  100N \r\n"), std::string::npos);
    const std::string word(300, '7');
    std::string many;
    for (int i = 0; i < 60; ++i) many += " " + std::to_string(i);
    const std::string text = convertIpr(kHeader + "*\nSt 1 2\n1 2 3 4 5 6\n1:" + many + "\n" + word + "\n\n");
    EXPECT_NE(text.find("        58        59"), std::string::npos);
    EXPECT_NE(text.find(" " + word), std::string::npos) << "a 300-character value is kept whole";
}

TEST(Ipr12Import, DumpBecomesASurveyFileAndLeavesNothingBehind)
{
    const std::string source = kvtest::WriteTestFile("survey.dmp", dump());
    const std::string target = kvtest::TestPath("survey.kvt");
    kvtest::Responder responder;
    responder.ExpectSaveFile(target);
    responder.ExpectModal("dialog", 4003, [](void*) -> std::intptr_t { return IDOK; });
    CKVFileUtil file;
    std::string chosen;
    ASSERT_EQ(CRazIdiEngine(&file).RunImport(source, IF_IPR12, &chosen, nullptr), 1);
    CKVFileUtil o;
    ASSERT_EQ(o.SetFileName(target, SVY_READ_ONLY, nullptr), 1);
    ASSERT_EQ(o.GetProfileNumber(), 2);
    std::string name;
    long count = 0;
    int deleted = 0;
    o.GetProfileInfo(0, name, count, deleted);
    EXPECT_EQ(name + ":" + std::to_string(count), "100N:10");
    o.GetProfileInfo(1, name, count, deleted);
    EXPECT_EQ(name + ":" + std::to_string(count), "150W:1");
    ASSERT_EQ(o.GetChannelNumber(), 29);
    long n = 0;
    double* v = nullptr;
    o.FillDblArrTotalChanData(2, n, v, 0, -1);
    const std::vector<double> r2y(v, v + n);
    delete[] v;
    EXPECT_EQ(r2y, (std::vector<double>{40, 60, 80, 100, 120, 140, 180, 200, 220, 1e30, 10}));
    EXPECT_EQ(kvtest::BytesOf(source), dump());
    for (const auto& e : fs::directory_iterator(kvtest::TestDir())) {
        const std::string entry = e.path().filename().string();
        if (entry[0] != '.') EXPECT_TRUE(entry == "survey.dmp" || entry == "survey.kvt") << entry;
    }
    EXPECT_TRUE(fs::is_empty(KVUserKavrelTempFolder(true)));
}
