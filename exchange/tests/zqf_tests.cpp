// ZQF files: the channel header, the decoders, the interpolation count, the survey file of a whole import and the
// files that cannot be imported.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kv/core/KVFileUtil.h"
#include "kv/exchange/engine.h"
#include "kv/exchange/zqf_reader.h"
#include "kv/sys/folders.h"
#include "kv/testing/peak_memory.h"
#include "kv/testing/responder.h"
#include "kv/testing/survey_readback.h"
#include "kv/testing/temp_dir.h"
#include "test_files.h"

namespace {
namespace fs = std::filesystem;

// Little-endian fields of a record.
struct Record {
    std::string bytes;
    // Pads with zero bytes up to the width, or cuts a longer text, so the field takes exactly the
    // bytes its channel line declares: "A" at width 4 becomes A and three zeros.
    Record& text(const std::string& t, std::size_t width)
    {
        std::string f = t;
        f.resize(width, '\0');
        bytes += f;
        return *this;
    }
    // The argument's type fixes the field width, which is why callers cast: an int passed
    // unchanged would write four bytes and shift every later field. The bytes are copied in host
    // order, so the host must be little-endian.
    template <class T>
    Record& put(T v)
    {
        char b[sizeof(T)];
        std::memcpy(b, &v, sizeof v);
        bytes.append(b, sizeof b);
        return *this;
    }
};

// Builds a whole file: a line before BEGIN, the channel lines, END, the byte 26, then the records
// back to back. The first record starts right after byte 26, so nothing may be put between them.
// The tail adds loose bytes after the last record.
std::string zqf(const std::string& channels, const std::vector<Record>& records, const std::string& tail = "")
{
    std::string s = "Lumo survey\r\nBEGIN\r\n" + channels + "END\r\n";
    s += '\x1a';
    for (const auto& r : records) s += r.bytes;
    return s + tail;
}

// The channels of the main fixture: the line name, a two-sample float, a four-sample scaled short, an integer
// array of three elements, a float array (no channel), a byte channel without scale, a channel named with END.
const std::string kChannels = "line,4,as,,,,\r\n"
                              "mag,2,fl,1,0,nT,total field\r\n"
                              "\r\n"
                              "depth,4,in,0.5,10,m,\r\n"
                              "cnt,3,wd*,1,0,,\r\n"
                              "spectrum,2,fl*,1,0,,\r\n"
                              "raw,1,si,,,,\r\n"
                              "TREND,1,by,2,1,u,c\r\n";

// Writes one record in the order and widths of kChannels: 4 + 8 + 8 + 6 + 8 + 1 + 1 = 36 bytes.
// The two must change together, as the file has no field marks inside a record. The depth samples
// are d to d + 3 and the cnt elements c to c + 2, so expected values can be worked out from one
// argument each. The last byte, 7, is the TREND sample.
Record record(const char* line, float m0, float m1, std::int16_t d, std::uint16_t c, std::int8_t raw)
{
    Record r;
    r.text(line, 4).put(m0).put(m1);
    for (int i = 0; i < 4; ++i) r.put(static_cast<std::int16_t>(d + i));
    r.put(c).put(static_cast<std::uint16_t>(c + 1)).put(static_cast<std::uint16_t>(c + 2));
    r.put(1.5f).put(2.5f).put(raw).put(static_cast<std::uint8_t>(7));
    return r;
}

// Default stream output drops trailing zeros, so 0.5 reads "0.5" and 1 reads "1", as the expected
// strings have it; std::to_string would give "0.500000".
std::string number(float v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

// An import through the engine; the message the responder gets, when one is expected.
int importZqf(const std::string& bytes, const std::string& message = "")
{
    // The responder must know the output path and the expected message before RunImport starts,
    // because the import asks for them while it runs. The tests take 1 as a finished import and 0
    // as a refused one.
    const std::string source = kvtest::WriteTestFile("survey.p01", bytes);
    kvtest::Responder responder;
    responder.ExpectSaveFile(kvtest::TestPath("survey.kvt"));
    if (!message.empty()) responder.Expect(message, IDOK);
    CKVFileUtil file;
    std::string chosen;
    return CRazIdiEngine(&file).RunImport(source, IF_LUMO, &chosen, nullptr);
}
}  // namespace

TEST(ZqfReader, DecodersByTypeCode)
{
    // Bytes are given lowest first: {0, 128} is 0x8000, which is -32768 as "in" but 32768 as "wd",
    // and {0, 0, 192, 63} is 0x3FC00000, the float 1.5. A star after the code leaves the decoding
    // of one element as it is, and an unknown or empty code gives 0.
    struct Case {
        const char* type;
        std::vector<unsigned char> bytes;
        double value;
    } cases[] = {
        {"by", {255}, 255},
        {"si", {255}, -1},
        {"si*", {128}, -128},
        {"in", {0, 128}, -32768},
        {"wd", {0, 128}, 32768},
        {"wd*", {255, 255}, 65535},
        {"li", {255, 255, 255, 255}, -1},
        {"li", {1, 0, 0, 128}, -2147483647},
        {"fl", {0, 0, 192, 63}, 1.5},
        {"db", {0, 0, 0, 0, 0, 0, 4, 64}, 2.5},
        {"xx", {1, 2, 3, 4, 5, 6, 7, 8}, 0},
        {"", {1, 2, 3, 4, 5, 6, 7, 8}, 0},
    };
    for (const auto& c : cases) {
        // Two filler bytes of 9 stand before the value, so a decoder that ignored its offset
        // argument would return something else.
        std::vector<unsigned char> buffer(2, 9);
        buffer.insert(buffer.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(CZqfFileRead::ConvertByte(buffer.data(), 2, c.type), c.value) << c.type;
    }
    const unsigned char one[] = {255, 0, 128, 255, 255, 255, 255};
    // Each of the narrow decoders answers its own codes only.
    EXPECT_EQ(CZqfFileRead::ConvertByteToInt(one, 0, "li"), 0);
    EXPECT_EQ(CZqfFileRead::ConvertByteToLong(one, 0, "in"), 0);
    EXPECT_EQ(CZqfFileRead::ConvertByteToFloat(one, 0, "db"), 0.0f);
    EXPECT_EQ(CZqfFileRead::ConvertByteToDouble(one, 0, "fl"), 0.0);
    const unsigned char text[] = {' ', 'A', ' ', 'B', ' ', 0, 'C', 'D'};
    // The text ends at the zero byte, so C and D are not seen. Blanks at both ends go, the one
    // between A and B stays. The next check reads a field that fills its width without a zero
    // byte, and the last one shows that a code other than text gives an empty string.
    EXPECT_EQ(CZqfFileRead::GetCharacter(text, 0, 8, "as"), "A B");
    EXPECT_EQ(CZqfFileRead::GetCharacter(text, 6, 2, "as"), "CD");
    EXPECT_EQ(CZqfFileRead::GetCharacter(text, 0, 8, "by"), "");
}

TEST(ZqfReader, ChannelLinesAndInterpolationCount)
{
    // A field counts only when a comma closes it. In "raw,1,si,2" the 2 is therefore the comment
    // and the scale stays 1; in " x , 3 ,by,4,5,u" the u is the comment and the units are empty;
    // "a,2,by" has no type at all. Blanks are kept in the name and allowed around the sample
    // count, while type codes must be in lower case.
    struct Line {
        const char* text;
        const char* parsed;  // name|samples|type|scale|offset|units|comment, or the reason
    } lines[] = {
        {"mag,2,fl,0.5,3,nT,total field", "mag|2|fl|0.5|3|nT|total field"},
        // A missing scale is 1, a missing offset 0; fields without a comma after them stay in the comment.
        {"raw,1,si,,,,", "raw|1|si|1|0||"},
        {"raw,1,si,2", "raw|1|si|1|0||2"},
        {" x , 3 ,by,4,5,u", " x |3|by|4|5||u"},
        {"a,0,by,,,,", "its samples per record are below 1"},
        {"a,-2,by,,,,", "its samples per record are below 1"},
        {"a,x,by,,,,", "its samples per record are below 1"},
        {"a,2,BY,,,,", "its type code \"BY\" is unknown"},
        {"a,2,by", "its type code \"\" is unknown"},
    };
    for (const auto& c : lines) {
        ZqfChannelInfo info;
        std::string reason;
        const std::string got = CZqfFileRead::ParseChannelLine(c.text, info, reason)
                                    ? info.name + "|" + std::to_string(info.samples) + "|" + info.type + "|" +
                                          number(info.scale) + "|" + number(info.offset) + "|" + info.units + "|" +
                                          info.comment
                                    : reason;
        EXPECT_EQ(got, c.parsed) << c.text;
    }

    // The count must be divisible by the samples of each channel that takes part, so that every
    // sample falls on a location. It need not be the smallest such number: 2, 3 and 4 give 24, not
    // 12, while 4, 2 and 8 give 8. Text and array channels take no part, hence 1 for 8 characters
    // and 5 array elements. A count that grows too large is reported as 0.
    struct Count {
        std::vector<std::pair<int, const char*>> channels;
        long long n;
    } counts[] = {
        {{{2, "fl"}, {3, "in"}, {4, "by"}}, 24},
        {{{4, "fl"}, {2, "in"}, {8, "by"}}, 8},
        {{{8, "as"}, {5, "li*"}}, 1},
        {{}, 1},
        {{{1000, "by"}, {999, "by"}, {997, "by"}}, 0},
    };
    for (const auto& c : counts) {
        std::vector<ZqfChannelInfo> table;
        for (const auto& [samples, type] : c.channels) {
            ZqfChannelInfo info;
            info.samples = samples;
            info.type = type;
            table.push_back(info);
        }
        EXPECT_EQ(CZqfFileRead::InterpolationCount(table), c.n) << c.channels.size();
    }
}

TEST(ZqfImport, LinesInterpolationAndChannels)
{
    // The samples 2, 4 and 1 of the fixture give four locations per record interval. A channel
    // with one sample is interpolated between records: raw goes from -1 to 5 in steps of 1.5, and
    // on line B from 7 to -128 in steps of -33.75.
    const std::vector<Record> records = {
        record("A", 1, 2, 100, 10, -1),  record("A", 3, 5, 200, 20, 5),      record("A", 0.1234567f, 9, 300, 30, 6),
        record("B", 10, 20, 400, 40, 7), record("B", 30, 40, 500, 50, -128),
    };
    // Bytes after the last whole record are ignored.
    ASSERT_EQ(importZqf(zqf(kChannels, records, "abc")), 1);
    kvtest::SurveyReadBack o(kvtest::TestPath("survey.kvt"));
    ASSERT_EQ(o.f.GetProfileNumber(), 2);
    // The last record of a line adds one location instead of four: three records of A make 2 * 4 +
    // 1 = 9, two of B make 4 + 1 = 5.
    EXPECT_EQ(o.LineCount(0), "A:9");
    EXPECT_EQ(o.LineCount(1), "B:5");
    std::vector<std::string> names;
    for (int c = 0; c < o.f.GetChannelNumber(); ++c) names.push_back(o.f.GetChannelName(c));
    // The integer array becomes one channel per element, numbered from 1, and the float array
    // leaves no channel, though its 8 bytes still have to be stepped over in each record. The
    // letters END inside TREND do not close the channel list.
    EXPECT_EQ(names, (std::vector<std::string>{"line", "mag", "depth", "cnt_1", "cnt_2", "cnt_3", "raw", "TREND"}));
    EXPECT_EQ(o.f.GetChannelDataType(0), DT_TEXT);
    EXPECT_EQ(o.f.GetChannelDataType(1), DT_DOUBLE);
    EXPECT_EQ(o.f.GetChannelDataType(3), DT_LONG);
    EXPECT_EQ(o.f.GetChannelUnits(1), "nT");

    // Two samples on four locations: sample 0, the mean, sample 1, the mean with the next record's sample 0; the
    // last record of a line gives its sample 0 only. The float is stored as it was, not rounded.
    const double f = 0.1234567f;
    // Line A ends on f and line B starts afresh at 10; nothing is interpolated across the change
    // of line.
    EXPECT_EQ(o.Numbers(1), (std::vector<double>{1, 1.5, 2, 2.5, 3, 4, 5, 5 + (f - 5) / 2, f, 10, 15, 20, 25, 30}));
    // Four samples, each on its own location, scaled and offset.
    EXPECT_EQ(o.Numbers(2),
              (std::vector<double>{60, 60.5, 61, 61.5, 110, 110.5, 111, 111.5, 160, 210, 210.5, 211, 211.5, 260}));
    // Array elements at the first location of an interval, -1 at the others.
    EXPECT_EQ(o.Numbers(3), (std::vector<double>{10, -1, -1, -1, 20, -1, -1, -1, 30, 40, -1, -1, -1, 50}));
    // The third element is c + 2, so the record with 10 gives 12.
    EXPECT_EQ(o.Numbers(5), (std::vector<double>{12, -1, -1, -1, 22, -1, -1, -1, 32, 42, -1, -1, -1, 52}));
    // Without scale the values stay as they were read; with scale 2 and offset 1.
    EXPECT_EQ(o.Numbers(6),
              (std::vector<double>{-1, 0.5, 2, 3.5, 5, 5.25, 5.5, 5.75, 6, 7, -26.75, -60.5, -94.25, -128}));
    // 7 * 2 + 1 = 15 in every record, so interpolation gives 15 at all 9 + 5 locations.
    EXPECT_EQ(o.Numbers(7), std::vector<double>(14, 15));
    long n = 0;
    char* block = nullptr;
    // The text comes back as one block of 4 characters per location, padded with blanks although
    // the file held zero bytes. Line A fills the first nine cells, so B starts at 4 * 9. The block
    // is the caller's to delete.
    o.f.FillCharArrTotalChanData(0, n, block, 0, -1);
    ASSERT_EQ(n, 14);
    EXPECT_EQ(std::string(block, 8), "A   A   ");
    EXPECT_EQ(std::string(block + 4 * 9, 4), "B   ");
    delete[] block;
}

// The text channel n changes from x to y to z, yet it does not split the data into lines. With one
// sample per channel there is one location per record, so three records give three locations.
TEST(ZqfImport, WithoutALineChannelOneUnnamedLine)
{
    Record r1, r2, r3;
    r1.put(std::int32_t{1});
    r2.put(std::int32_t{2});
    r3.put(std::int32_t{-3});
    ASSERT_EQ(importZqf(zqf("v,1,li,,,,\r\nn,4,as,,,,\r\n", {r1.text("x", 4), r2.text("y", 4), r3.text("z", 4)})), 1);
    kvtest::SurveyReadBack o(kvtest::TestPath("survey.kvt"));
    ASSERT_EQ(o.f.GetProfileNumber(), 1);
    EXPECT_EQ(o.LineCount(0), ":3");
    EXPECT_EQ(o.Numbers(0), (std::vector<double>{1, 2, -3}));
}

TEST(ZqfImport, FilesThatCannotBeImported)
{
    const std::string cannot = "The ZQF file cannot be imported: the channel line\n";
    Record one;
    one.put(std::int16_t{1});
    // Each case breaks one rule and must give its own message. The garbage text is built with its
    // length, 15, because a zero byte inside it would otherwise end the string early. The cut
    // record needs 4 bytes and has 2. The oversized counts go beyond 32 bits, once in the byte
    // size and once in the number itself, and must still end as "no whole record". For the
    // interpolation count the message names c, the channel at which the count became too large,
    // not a or b.
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"empty", "", "The ZQF file has no end of its header (the byte 26)."},
        {"garbage", std::string("\x7f\x45\x4c\x46\x02\x01\x01\x00garbage", 15),
         "The ZQF file has no end of its header (the byte 26)."},
        {"no BEGIN", "a,1,in,,,,\r\nEND\r\n\x1a\x01\x00", "The ZQF file holds no channel lines between BEGIN and END."},
        {"END before BEGIN", "THE END\r\nBEGIN\r\na,1,in,,,,\r\nEND\r\n\x1a\x01\x00",
         "The ZQF file holds no channel lines between BEGIN and END."},
        {"no channel line", zqf("\r\n", {one}), "The ZQF file holds no channel lines between BEGIN and END."},
        {"no record", zqf("a,1,in,,,,\r\n", {}), "The ZQF file holds no whole record after its header."},
        {"cut record", zqf("a,2,in,,,,\r\n", {one}), "The ZQF file holds no whole record after its header."},
        {"oversized sample count", zqf("a,2000000000,db*,,,,\r\nb,2147483647999,as,,,,\r\n", {one}),
         "The ZQF file holds no whole record after its header."},
        {"no samples", zqf("a,1,in,,,,\r\nb,0,by,,,,\r\n", {one}),
         cannot + "b,0,by,,,,\nits samples per record are below 1."},
        {"unknown type", zqf("a,1,int,,,,\r\n", {one}), cannot + "a,1,int,,,,\nits type code \"int\" is unknown."},
        {"empty type", zqf("a,1,,,,,\r\n", {one}), cannot + "a,1,,,,,\nits type code \"\" is unknown."},
        {"interpolation count", zqf("a,1000,by,,,,\r\nb,999,by,,,,\r\nc,997,by,,,,\r\n", {one}),
         cannot + "c,997,by,,,,\nmakes the number of locations between two records too large."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(importZqf(c.bytes, c.message), 0) << c.what;
        EXPECT_FALSE(fs::exists(kvtest::TestPath("survey.kvt"))) << c.what;
        // A refused import may leave nothing beside its source, not even a partly written output
        // under another name; names that start with a dot are let through.
        for (const auto& e : fs::directory_iterator(kvtest::TestDir()))
            EXPECT_TRUE(e.path().filename().string()[0] == '.' || e.path().filename() == "survey.p01") << c.what;
    }
    EXPECT_TRUE(fs::is_empty(KVUserKavrelTempFolder(true)));
}

namespace {
// The header pass alone.
struct HeaderPass : CZqfFileRead {
    using CZqfFileRead::CZqfFileRead;
    using CZqfFileRead::GetZqfDataChannels;
};
}  // namespace

TEST(ZqfReader, AHeaderWithoutItsEndOrPastTheBoundIsRefusedWithoutBeingLoaded)
{
    // Sparse files of zero bytes: one without the end mark, one whose mark comes after 17 MB.
    const std::string none = kvtest::TestPath("none.zqf"), late = kvtest::TestPath("late.zqf");
    std::ofstream(none, std::ios::binary).close();
    fs::resize_file(none, std::uintmax_t(128) << 20);
    {
        std::ofstream out(late, std::ios::binary);
        // Seeking to one byte before 17 MB makes the mark the last byte of a file of exactly 17
        // MB, past the 16 MB bound.
        out.seekp((std::streamoff(17) << 20) - 1);
        out.put('\x1a');
    }
    struct Case {
        std::string path, message;
    } cases[] = {
        {none, "The ZQF file has no end of its header (the byte 26)."},
        {late, "The ZQF file cannot be imported: its header is longer than 16 MB."},
    };
    for (const Case& c : cases) {
        std::string message;
        // The reader is created inside the measured call, so whatever it allocates counts. The
        // limit of 40 MB leaves room for a header at the 16 MB bound, but not for the whole 128 MB
        // file.
        const long grown = kvtest::PeakGrowthKb([&] {
            HeaderPass reader(c.path, kvtest::TestPath("out.kvt"));
            EXPECT_EQ(reader.GetZqfDataChannels(message), 0) << c.path;
        });
        EXPECT_EQ(message, c.message);
        EXPECT_LT(grown, 40L * 1024) << c.path << ": kB at the peak";
    }
}
