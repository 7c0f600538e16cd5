/*
 * Scans GBN files made in memory and checks the channels, lines, value buffers and messages that
 * ScanGbn returns. The tests go through scanBytes, which puts the bytes on disk first, and read
 * single elements with at and textAt. A channel's buffer holds the lines one after the other and
 * is filled up with missing values, so an element's index is the number of locations in the
 * earlier lines plus its place in its own line. The conversion test calls GbnStore and GbnLoad
 * directly, without a file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gbn_fixture.h"
#include "kv/exchange/gbn_scan.h"
#include "kv/sys/file.h"
#include "kv/testing/temp_dir.h"

namespace {

// The file is closed when this returns, so the scan has to hold the values itself.
GbnScan scanBytes(const std::string& bytes)
{
    const std::string path = kvtest::TestPath("scan.gbn");
    kvtest::WriteBytes(path, bytes);
    CStdioFile file(path, CFile::modeRead | CFile::typeBinary);
    return ScanGbn(file, static_cast<std::int64_t>(bytes.size()));
}

template <class T>
T at(const GbnChannelItem& c, long k)
{
    T v;
    EXPECT_LE((k + 1) * static_cast<long>(sizeof(T)), static_cast<long>(c.buffer.bytes.size()));
    // The buffer is a plain array of char, so the value is copied out and not read through a cast
    // pointer, which would break the aliasing rules.
    std::memcpy(&v, c.buffer.bytes.data() + k * static_cast<long>(sizeof(T)), sizeof(T));
    return v;
}

std::string textAt(const GbnChannelItem& c, long k)
{
    // Texts have a fixed width and no terminator; text k starts at k * width and keeps its
    // trailing blanks.
    return std::string(c.buffer.bytes.data() + k * c.width, static_cast<std::size_t>(c.width));
}

// Three lines (1:205, 3.2, 5); channels: float Mag (format 2), double Alt (3), text Tag (-9, format 7), a kind 4
// record, long Empty without data, and a late short channel Late that only line 3 holds.
GbnBytes surveyFixture()
{
    GbnBytes f;
    f.header();
    f.channel("Mag", 4, 2, 3).channel("Alt", 5, 3).channel("Tag", -9, 7);
    // This record takes channel position 3, so Empty gets position 4 and Late position 5. Data
    // records refer to these positions, not to the order of the channels that are kept.
    f.byte(4).text("K4", 64).i32(0).i32(0).i32(0).i32(6).i32(1);
    f.channel("Empty", 3);
    f.line(1, 0, 205);
    f.data(0, 4, 100, 1000.0, 1.0);
    for (int k = 0; k < 100; ++k) f.f32(static_cast<float>(k) + 0.5f);
    f.data(1, 5, 80, 1.0, 1.0);
    for (int k = 0; k < 80; ++k) f.f64(-k * 0.25);
    f.data(3, 3, 2).i32(1).i32(2);  // the kind 4 record's values: read and dropped
    // Kind 7 is unknown and is skipped as a single byte. The kind 5 record after it is known and
    // passed over whole, which is why skippedBytes is 1 in the end.
    f.byte(7);
    f.byte(5).text("x", 64).text("y", 128);
    f.line(3, 2);
    // The first text is filled up with zero bytes, the second uses all nine bytes. They come out
    // as ABC with five blanks and as ABCDEFGH, because type -9 gives a width of 8.
    f.data(2, -9, 2).text("ABC", 9).raw("ABCDEFGHI");
    f.data(0, 4, 3, 2000.0, 0.5).f32(-1e32f).f32(1.f).f32(2.f);
    // Late appears after two lines have been read, so its buffer has to be filled for their 100 +
    // 3 locations before its own values follow at 103.
    f.channel("Late", 2);
    f.line(5);
    f.data(5, 2, 2).i16(-32767).i16(42);
    f.data(0, 4, 1, 3000.0, 2.0).f32(7.f);
    f.end();
    return f;
}

TEST(GbnScan, ChannelsLinesAndValuesOfAWalk)
{
    const GbnScan s = scanBytes(surveyFixture().b);
    EXPECT_TRUE(s.signatureMatches);
    EXPECT_EQ(s.stopMessage, "");
    ASSERT_EQ(s.channels.size(), 5u);
    const auto& mag = s.channels[0];
    const auto& alt = s.channels[1];
    const auto& tag = s.channels[2];
    const auto& empty = s.channels[3];
    const auto& late = s.channels[4];
    EXPECT_EQ(mag.name, "Mag");
    EXPECT_EQ(mag.dataType, DT_FLOAT);
    // Format 2 gives a time display and is kept as the template, format 3 gives a date display
    // with template 0, and Tag's format 7 falls back to DF_FIXED.
    EXPECT_EQ(mag.displayFormat, DF_TIME);
    EXPECT_EQ(mag.templateFormat, 2);
    EXPECT_EQ(mag.decimals, 3);
    EXPECT_EQ(alt.displayFormat, DF_DATE);
    EXPECT_EQ(alt.templateFormat, 0);
    EXPECT_EQ(tag.dataType, DT_TEXT);
    EXPECT_EQ(tag.recordType, RT_TEXT);
    EXPECT_EQ(tag.width, 8);
    EXPECT_EQ(tag.displayFormat, DF_FIXED);
    EXPECT_EQ(empty.gbnIndex, 4);  // the kind 4 record counts as a channel position
    EXPECT_EQ(empty.dataType, DT_LONG);
    EXPECT_EQ(late.dataType, DT_SHORT);
    EXPECT_EQ(late.gbnIndex, 5);

    ASSERT_EQ(s.lines.size(), 3u);
    EXPECT_EQ(s.lines[0].name, "1:205");
    EXPECT_EQ(s.lines[1].name, "3.2");
    EXPECT_EQ(s.lines[2].name, "5");
    EXPECT_EQ(s.lines[0].locations, 100);
    EXPECT_EQ(s.lines[1].locations, 3);
    EXPECT_EQ(s.lines[2].locations, 2);
    // The fiducials come from the longest channel of the line: Mag with 100 values gives 1000, not
    // Alt with 80 values, which starts at 1.
    EXPECT_EQ(s.lines[0].firstFiducial, 1000.0);
    EXPECT_EQ(s.lines[1].firstFiducial, 2000.0);
    EXPECT_EQ(s.lines[1].fiducialIncrement, 0.5);
    EXPECT_EQ(s.lines[2].firstFiducial, 1000.0);  // its longest channel is the late one (first on the tie)

    // 100 + 3 + 2 = 105 locations. Each channel has this count, even Empty, which has no data
    // record.
    for (const auto* c : {&mag, &alt, &tag, &empty, &late}) EXPECT_EQ(c->buffer.count, 105) << c->name;
    EXPECT_EQ(at<float>(mag, 99), 99.5f);
    EXPECT_EQ(at<double>(alt, 79), -79 * 0.25);
    EXPECT_EQ(at<double>(alt, 80), 1e30);  // the shorter channel is completed with its missing value
    // Element 100 is the first location of the second line, where the file has -1e32; in the
    // buffer a missing float is 1e30.
    EXPECT_EQ(at<float>(mag, 100), 1e30f);
    EXPECT_EQ(textAt(tag, 0), std::string(8, ' '));
    EXPECT_EQ(textAt(tag, 100), "ABC     ");
    EXPECT_EQ(textAt(tag, 101), "ABCDEFGH");
    EXPECT_EQ(at<std::int32_t>(empty, 50), 2147483647);
    EXPECT_EQ(at<std::int16_t>(late, 0), 32767);  // the lines before the late record
    // In a short channel, -32767 is an ordinary value; 32767 is the missing one.
    EXPECT_EQ(at<std::int16_t>(late, 103), -32767);
    EXPECT_EQ(at<std::int16_t>(late, 104), 42);
    EXPECT_EQ(at<float>(mag, 103), 7.f);
    EXPECT_EQ(s.skippedBytes, 1);
    EXPECT_NE(GbnSkippedNotice(s).find("1 unknown bytes"), std::string::npos);
}

TEST(GbnScan, ConversionTable)
{
    struct Row {
        const char* what;
        GbnValue in;
        DataType out;
        int width;
        // An empty string stands for a missing value, whether it came in as missing or did not fit
        // the output type.
        std::string expect;  // the element bytes as text: numbers through GbnLoad and GbnNumberText
    };
    const auto num = [](double v, bool integer) {
        GbnValue g;
        g.number = v;
        g.integer = integer;
        return g;
    };
    const auto txt = [](const char* t) {
        GbnValue g;
        g.isText = true;
        g.text = t;
        return g;
    };
    GbnValue missing;
    missing.missing = true;
    // Numbers outside the output type become missing instead of being cut to its range: 70000 does
    // not fit a short, and 1e300 is above the largest float, about 3.4e38. Fractions are cut
    // towards zero, so -2.7 gives -2. The integer flag decides the text: -12345 is written without
    // decimals, 1.5 as 1.500000.
    const Row rows[] = {
        {"text 42 to short", txt("42"), DT_SHORT, 1, "42"},
        {"text 42 to double", txt("42.5"), DT_DOUBLE, 1, "42.500000"},
        {"text without number", txt("abc"), DT_LONG, 1, ""},
        {"missing to short", missing, DT_SHORT, 1, ""},
        {"missing to text", missing, DT_TEXT, 4, ""},
        {"long max to short", num(2147483646, true), DT_SHORT, 1, ""},
        {"70000 to short", num(70000, true), DT_SHORT, 1, ""},
        {"-32768 to short", num(-32768, true), DT_SHORT, 1, "-32768"},
        {"float 1e20 to long", num(1e20, false), DT_LONG, 1, ""},
        {"-2.7 to long", num(-2.7, false), DT_LONG, 1, "-2"},
        {"NaN to float", num(std::nan(""), false), DT_FLOAT, 1, ""},
        {"1e300 to float", num(1e300, false), DT_FLOAT, 1, ""},
        {"long to text", num(-12345, true), DT_TEXT, 6, "-12345"},
        {"float to text", num(1.5, false), DT_TEXT, 8, "1.500000"},
        {"text cut", txt("ABCDEFGHIJ"), DT_TEXT, 4, "ABCD"},
    };
    for (const Row& r : rows) {
        std::vector<char> out;
        GbnStore(out, r.out, r.width, r.in);
        // GbnStore adds to the vector, which starts empty here, so its size has to be that of
        // exactly one element.
        ASSERT_EQ(out.size(), GbnElementBytes(r.out, r.width)) << r.what;
        EXPECT_EQ(GbnNumberText(GbnLoad(out.data(), r.out, r.width)), r.expect) << r.what;
    }
}

TEST(GbnScan, BadInputEndsInAMessageAndKeepsTheCompleteRecords)
{
    GbnBytes good;
    good.header().channel("A", 3).line(1).data(0, 3, 2).i32(10).i32(20);
    const std::size_t goodSize = good.b.size();
    const std::string cut = "The GBN file ends inside a record at byte ";
    const std::string damaged = "The GBN file is damaged at byte ";
    GbnBytes be;
    // Read as little-endian, the count 2 of this file turns into 33554432, which cannot fit.
    be.big = true;
    be.header().channel("A", 3).line(1).data(0, 3, 2).i32(10).i32(20).end();
    struct Row {
        const char* what;
        std::string bytes;
        std::string message;  // the start of the stop message, with the byte where the record starts
        std::size_t channels, lines;
        long values;  // the held values of the first channel
    };
    // Puts a record behind the complete ones, so that it starts at goodSize and the two good
    // values have to survive what follows.
    const auto tail = [&](const GbnBytes& extra) {
        return good.b + extra.b;
    };
    // A record head that is cut short gives the first message, while values that cannot fit give
    // the second. The blank or semicolon after a byte number keeps 130 from matching 1301. A line
    // whose first data record is incomplete is not counted. Files without the signature get no
    // stop message here, since signatureMatches reports them. In the row with unknown kinds, a
    // second data record for the same channel and line adds its value to the first two.
    const Row rows[] = {
        {"0 bytes", "", "", 0, 0, 0},
        {"not GBN", "hello world, not a GBN file at all", "", 0, 0, 0},
        {"ends in the header", "OASIS BINARY DA", "", 0, 0, 0},
        {"inside a channel record", std::string(good.b, 0, 20 + 40), cut + "20;", 0, 0, 0},
        {"inside a line record head", std::string(good.b, 0, 20 + 81 + 10), cut + "101;", 1, 0, 0},
        {"inside a data record head", std::string(good.b, 0, 20 + 81 + 29 + 5), cut + "130;", 1, 0, 0},
        {"inside the values", std::string(good.b, 0, goodSize - 2), damaged + "130 ", 1, 0, 0},
        {"count larger than the file", tail(GbnBytes().data(0, 3, 1000000).i32(1)),
         damaged + std::to_string(goodSize) + " ", 1, 1, 2},
        {"negative count", tail(GbnBytes().data(0, 3, -5)), damaged + std::to_string(goodSize) + " ", 1, 1, 2},
        {"text type longer than the file", tail(GbnBytes().data(0, -2000000000, 1).raw("AB")),
         damaged + std::to_string(goodSize) + " ", 1, 1, 2},
        {"value type outside the table", tail(GbnBytes().data(0, 9, 0)), damaged + std::to_string(goodSize) + " ", 1, 1,
         2},
        {"unknown kinds between records", tail(GbnBytes().byte(9).byte(200).data(0, 3, 1).i32(30).end()), "", 1, 1, 3},
        {"big-endian", be.b, damaged + "130 ", 1, 0, 0},
        {"channel of a huge text width", GbnBytes().header().channel("T", -2000000000).line(1).data(0, 3, 1).i32(1).b,
         damaged + "130 ", 1, 0, 0},
        {"late channel of a huge text width", tail(GbnBytes().channel("T", -2000000000)),
         damaged + std::to_string(goodSize) + " ", 1, 1, 2},
    };
    for (const Row& r : rows) {
        const GbnScan s = scanBytes(r.bytes);
        EXPECT_EQ(s.stopMessage.substr(0, r.message.size()), r.message) << r.what << ": " << s.stopMessage;
        // An empty prefix matches whatever the message is, so the rows that expect none need this
        // check of the whole string.
        if (r.message.empty()) {
            EXPECT_EQ(s.stopMessage, "") << r.what;
        }
        EXPECT_EQ(s.channels.size(), r.channels) << r.what;
        EXPECT_EQ(s.lines.size(), r.lines) << r.what;
        if (!s.channels.empty() && s.channels[0].hasBuffer) {
            EXPECT_EQ(s.channels[0].buffer.count, r.values) << r.what;
            EXPECT_EQ(s.channels[0].buffer.bytes.size(), static_cast<std::size_t>(r.values) * 4) << r.what;
        }
        // Memory has to follow the size of the file and not the counts or widths it claims: 200
        // bytes allow at most 3200 + 1048576 bytes in a channel.
        for (const auto& c : s.channels) EXPECT_LE(c.buffer.bytes.size(), 16 * r.bytes.size() + (1u << 20)) << r.what;
    }
    EXPECT_FALSE(scanBytes("hello world, not a GBN file at all").signatureMatches);
    // The row with unknown kinds is picked by its position, so a row added before it shifts this
    // index.
    const GbnScan skipped = scanBytes(rows[11].bytes);
    EXPECT_EQ(skipped.skippedBytes, 2);
    EXPECT_EQ(skipped.firstSkipped, static_cast<long long>(goodSize));
}

TEST(GbnScan, ALineThatCannotBeCompletedWithinBoundsIsDropped)
{
    // A text channel as wide as the file may be allowed, but padding it for every location of a long line is not.
    GbnBytes f;
    // T is 60000 bytes wide and N brings 60000 one-byte values. Filling T for the line would take
    // 60000 * 60000 = 3.6 billion bytes from a file of about 60 kB.
    f.header().channel("T", -60001).channel("N", 0).line(1).data(1, 0, 60000);
    f.b.append(60000, '\1');
    const GbnScan s = scanBytes(f.b);
    EXPECT_EQ(s.stopMessage.substr(0, 32), "The GBN file is damaged at byte ");
    EXPECT_TRUE(s.lines.empty());
    // N's values had been complete, but they go with the dropped line, so that the buffers still
    // agree with the list of lines.
    for (const auto& c : s.channels) EXPECT_EQ(c.buffer.bytes.size(), 0u);
}

}  // namespace
