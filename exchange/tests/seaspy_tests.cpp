// SeaSPY (Marine Magnetics) logs: the format check, the record columns, dates and times, interpolated positions
// and the logs that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>

#include "kv/core/KVFileUtil.h"
#include "kv/exchange/ascii_reader.h"
#include "kv/exchange/engine.h"
#include "kv/sys/folders.h"
#include "kv/testing/peak_memory.h"
#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"
#include "test_files.h"

namespace {
namespace fs = std::filesystem;

std::string record(const char* date, const char* time, const char* mag, const char* tail = "")
{
    return std::string("*") + date + "/" + time + " F[" + mag +
           " 1234 456 12.3 45.6 0] R[48120.123 1200 450 12.1 0] 3.333" + tail + "\n";
}

// Headers, blank lines and a LINE line among the records: none of them counts.
std::string mode1()
{
    return "SeaSPY log\n\n" + record("07.123", "12:30:45.5", "48123.456") + "# comment\n" +
           record("80.366", "23:59:59.9", "48124.5") + "*LINE 5\n   \n" + record("81.001", "00:00:00.0", "48125");
}

std::string mode2()
{
    return record("07.123", "12:30:45.5", "48123.456", " x:456123.4 y:5123456.7 <REAL>") +
           record("07.124", "12:30:46.5", "48123.5", " x:456124.5 y:5123457.5 <INTERP>") +
           record("07.125", "12:30:47.5", "48123.75", " X:456125.5 Y:5123458.5 <REAL>");
}

struct Result {
    int ok = 0;
    std::vector<std::vector<double>> channels;
    std::vector<std::string> lines;
};

// An import through the engine; answer is the reply to the question about interpolated positions (0: none).
Result importSeaSpy(const std::string& text, int answer = 0, const std::string& failure = "")
{
    const std::string source = kvtest::WriteTestFile("survey.mag", text);
    const std::string target = kvtest::TestPath("survey.kvt");
    fs::remove(target);
    kvtest::Responder responder;
    responder.ExpectSaveFile(target);
    if (!failure.empty()) {
        responder.Expect(failure, IDOK);
    } else {
        if (answer) responder.Expect("Do you want to import interpolated coordinates? ", answer);
        responder.ExpectModal("dialog", 4003, [](void*) -> std::intptr_t { return IDOK; });
    }
    CKVFileUtil file;
    std::string chosen;
    Result r;
    r.ok = CRazIdiEngine(&file).RunImport(source, IF_SEASPY, &chosen, nullptr);
    if (!r.ok) return r;
    const kvtest::ReadBack back = kvtest::ReadSurvey(target);
    EXPECT_TRUE(back.opened);
    r.lines = back.lines;
    r.channels = back.channels;
    return r;
}
}  // namespace

TEST(SeaSpyReader, DatesAndTimes)
{
    struct Case {
        const char* text;
        double value;
    } dates[] = {
        {"07.123", 2007 + 123 / 365.0},
        {"07123", 2007 + 123 / 365.0},
        {"80.366", 2080 + 366 / 366.0},
        {"81.001", 1981 + 1 / 365.0},
        {"00.060", 2000 + 60 / 366.0},
        {"7.123", 1e30},
        {"07.12", 1e30},
        {"07.1234", 1e30},
        {"ab.cde", 1e30},
        {"", 1e30},
    };
    for (const auto& c : dates) EXPECT_EQ(CAsciiFileReader::SeaSpyDateToDouble(c.text), c.value) << c.text;
    struct Time {
        const char* text;
        double value;
    } times[] = {
        {"12:30:45.5", 12 + 30 / 60.0 + 45 / 3600.0 + 5 / 36000.0},
        {"00:00:00.0", 0},
        {"12:30:45", 1e30},
        {"12:30:45.55", 1e30},
        {"12-30-45.5", 1e30},
        {"1a:30:45.5", 1e30},
    };
    for (const auto& c : times) EXPECT_EQ(CAsciiFileReader::SeaSpyTimeToDouble(c.text), c.value) << c.text;
}

TEST(SeaSpyImport, RecordsWithoutPositionsFormOneLine)
{
    const Result r = importSeaSpy(mode1());
    ASSERT_EQ(r.ok, 1);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"LINE 1:3"}));
    ASSERT_EQ(r.channels.size(), 14u);
    EXPECT_EQ(r.channels[0], (std::vector<double>{2007 + 123 / 365.0, 2081.0, 1981 + 1 / 365.0}));
    EXPECT_EQ(r.channels[1][0], 12 + 30 / 60.0 + 45 / 3600.0 + 5 / 36000.0);
    EXPECT_EQ(r.channels[3], (std::vector<double>{1234, 1234, 1234}));
    EXPECT_EQ(r.channels[8], (std::vector<double>{48120.123f, 48120.123f, 48120.123f}));
    EXPECT_EQ(r.channels[13], (std::vector<double>{3.333f, 3.333f, 3.333f}));
}

TEST(SeaSpyImport, InterpolatedPositionsFollowTheAnswer)
{
    const double x0 = 456123.4f, x1 = 456124.5f, x2 = 456125.5f;
    for (int answer : {IDNO, IDYES}) {
        const Result r = importSeaSpy(mode2(), answer);
        ASSERT_EQ(r.ok, 1);
        ASSERT_EQ(r.channels.size(), 16u);
        EXPECT_EQ(r.channels[14], (std::vector<double>{x0, answer == IDYES ? x1 : 1e30, x2})) << answer;
        EXPECT_EQ(r.channels[15][1], answer == IDYES ? static_cast<double>(5123457.5f) : 1e30) << answer;
        EXPECT_EQ(r.channels[15][2], static_cast<double>(5123458.5f));
    }
}

TEST(SeaSpyImport, BadLogs)
{
    const std::string wrong = "Wrong SeaSPY(Marine magnetics) data format !";
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"garbage", std::string("\x89PNG\r\n\x1a\n\x00\x00*", 11)},
        {"no record", "SeaSPY log\nF[ R[\n"},
        {"first record without R[", "*07.123/12:30:45.5 F[48123.456 1234] 3.3\n" + record("07.1", "1", "2")},
        {"first record without F[", "* R[1 2]\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(importSeaSpy(c.text, 0, wrong).ok, 0) << c.what;
        EXPECT_FALSE(fs::exists(kvtest::TestPath("survey.kvt"))) << c.what;
    }
    // A cut record gives the missing value in the columns it lacks; lines beyond any fixed size are read whole.
    std::string longTail(300, ' ');
    longTail += "9";
    for (int i = 0; i < 45; ++i) longTail += " 1";
    const Result r = importSeaSpy(record("07.123", "12:30:45.5", std::string(40, '1').c_str(), longTail.c_str()) +
                                  "*07.124/12:30:46.5 F[48123.5 12");
    ASSERT_EQ(r.ok, 1);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"LINE 1:2"}));
    EXPECT_EQ(r.channels[3], (std::vector<double>{1234, 12}));
    EXPECT_EQ(r.channels[4][1], 1e30);
    EXPECT_EQ(r.channels[13][1], 1e30);
    EXPECT_TRUE(fs::is_empty(KVUserKavrelTempFolder(true)));
}

TEST(SeaSpyImport, AFileWithoutLineBreaksIsRefusedWithoutBeingLoaded)
{
    // 128 MB of zero bytes: one line, far longer than any record.
    const std::string path = kvtest::TestPath("one-line.mag");
    kvtest::WriteTestFile("one-line.mag", "");
    fs::resize_file(path, std::uintmax_t(128) << 20);
    const long grown = kvtest::PeakGrowthKb([&] {
        CAsciiFileReader reader;
        EXPECT_EQ(reader.OpenSeaSpyFile(path), 0);
        EXPECT_EQ(reader.SeaSpyMode, -1);
    });
    EXPECT_LT(grown, 16L * 1024) << "kB at the peak";
}
