/*
 * Checks that the GBN binary stream writes and reads the same bytes, and how it treats name
 * fields, dummy values and input that ends early. Tests either write a file through CGbnStream and
 * read it back, or build the bytes by hand with GbnBytes and store them with writeFixture. Reading
 * is in two steps: ReadRecordKind takes the kind byte, then the matching Read…Record fills
 * m_channel, m_line or m_data. Values have no tags, so they must be read in the order and widths
 * in which they were written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gbn_fixture.h"
#include "kv/exchange/gbn_stream.h"
#include "kv/sys/file.h"
#include "kv/testing/temp_dir.h"

namespace {

std::string writeFixture(const std::string& bytes, const std::string& name = "in.gbn")
{
    const std::string path = kvtest::TestPath(name);
    kvtest::WriteBytes(path, bytes);
    return path;
}

TEST(GbnStream, WrittenRecordsAndValuesReadBack)
{
    // The inner block ends the life of the output stream and file before the same path is opened
    // for reading.
    const std::string path = kvtest::TestPath("round.gbn");
    {
        CFile out(path, CFile::modeCreate | CFile::modeWrite);
        CGbnStream s(out);
        s.WriteHeader();
        s.WriteTextEnd();
        s.m_channel.SetName("Mag.Raw");
        s.m_channel.valueType = -9;
        s.m_channel.displayFormat = 3;
        s.m_channel.width = 12;
        s.m_channel.decimals = 4;
        s.WriteChannelRecord();
        s.m_line = {7, 2, 0, 205, 2026, 12, 17};
        s.WriteLineRecord();
        // The stream does not tie the values to the record: type and count are stored as given,
        // and the values below have mixed types.
        s.m_data = {1, GBN_DOUBLE, 1000.0, 0.5, 6};
        s.WriteDataRecord();
        s.WriteInt16(-32767);
        s.WriteInt32(-5);
        s.WriteFloat(2.5f);
        s.WriteDouble(-0.125);
        s.WriteText("ABC\0\0", 5);
        s.WriteInt16(70000);  // the low 2 bytes
        s.WriteEnd();
        // The terms follow the calls above: 20 for the header with its text end, 81 for the
        // channel (kind byte, 64 of name, 16 for four numbers), 29 each for line and data, then
        // the loose values and the end byte, 185 in all.
        EXPECT_EQ(s.Position(), 20 + 81 + 29 + 29 + 2 + 4 + 4 + 8 + 5 + 2 + 1);
    }
    CStdioFile in(path, CFile::modeRead);
    CGbnStream s(in);
    EXPECT_EQ(s.ReadHeader(), "OASIS BINARY DATA");
    EXPECT_TRUE(s.SkipHeaderText());
    ASSERT_EQ(s.ReadRecordKind(), 1);
    ASSERT_TRUE(s.ReadChannelRecord());
    EXPECT_EQ(s.m_channel.Name(), "Mag_Raw");
    EXPECT_EQ(s.m_channel.valueType, -9);
    EXPECT_EQ(s.m_channel.displayFormat, 3);
    EXPECT_EQ(s.m_channel.width, 12);
    EXPECT_EQ(s.m_channel.decimals, 4);
    ASSERT_EQ(s.ReadRecordKind(), 2);
    ASSERT_TRUE(s.ReadLineRecord());
    EXPECT_EQ(s.m_line.number, 7);
    EXPECT_EQ(s.m_line.version, 2);
    EXPECT_EQ(s.m_line.secondNumber, 205);
    EXPECT_EQ(s.m_line.day, 17);
    ASSERT_EQ(s.ReadRecordKind(), 3);
    ASSERT_TRUE(s.ReadDataRecord());
    EXPECT_EQ(s.m_data.channel, 1);
    EXPECT_EQ(s.m_data.valueType, GBN_DOUBLE);
    EXPECT_EQ(s.m_data.firstFiducial, 1000.0);
    EXPECT_EQ(s.m_data.fiducialIncrement, 0.5);
    EXPECT_EQ(s.m_data.count, 6);
    std::int16_t h = 0;
    std::int32_t i = 0;
    float f = 0;
    double d = 0;
    std::string t;
    ASSERT_TRUE(s.ReadInt16(h));
    EXPECT_EQ(h, -32767);
    ASSERT_TRUE(s.ReadInt32(i));
    EXPECT_EQ(i, -5);
    ASSERT_TRUE(s.ReadFloat(f));
    EXPECT_EQ(f, 2.5f);
    ASSERT_TRUE(s.ReadDouble(d));
    EXPECT_EQ(d, -0.125);
    ASSERT_TRUE(s.ReadText(5, t));
    EXPECT_EQ(t, "ABC");
    ASSERT_TRUE(s.ReadInt16(h));
    // Keeping the low 16 bits of 70000 gives 4464.
    EXPECT_EQ(h, 70000 - 65536);
    EXPECT_EQ(s.ReadRecordKind(), 0);
    EXPECT_EQ(s.ReadRecordKind(), 0);  // the end of the file
}

TEST(GbnStream, HeaderAndNameFieldBytes)
{
    const std::string path = kvtest::TestPath("head.gbn");
    {
        CFile out(path, CFile::modeCreate | CFile::modeWrite);
        CGbnStream s(out);
        s.WriteHeader();
        s.WriteTextEnd();
        s.m_channel.SetName("Mag.Raw");
        s.WriteChannelRecord();
        s.m_channel.SetName(std::string(70, 'x'));
        s.WriteChannelRecord();
    }
    const std::string b = kvtest::ReadBytes(path);
    ASSERT_EQ(b.size(), 20u + 81 + 81);
    EXPECT_EQ(b.substr(0, 20), std::string("OASIS BINARY DATA\r\n\x1a"));
    EXPECT_EQ(b[20], 1);
    EXPECT_EQ(b.substr(21, 64), std::string("Mag_Raw") + std::string(57, '\0'));
    // The second record's name starts at 21 + 81 = 102. Of the 70 characters 63 are kept, so the
    // 64-byte field still ends in a zero.
    EXPECT_EQ(b.substr(21 + 81, 64), std::string(63, 'x') + '\0');
}

TEST(GbnStream, FormatDummiesReadAsMissingValues)
{
    GbnBytes f;
    // Dummies stand next to ordinary neighbours: -2147483647 becomes the missing value but
    // -2147483646 stays; 65535 read as unsigned is missing but 40000 stays positive. The 16-bit
    // -32767 is passed on unchanged.
    f.i32(-2147483647).i32(-2147483646).f32(-1e32f).f64(-1e32).i16(-32767).i16(65535).i16(40000).byte(0xFF);
    f.text("ABC", 9).raw("ABCDEFGHI");
    CStdioFile in(writeFixture(f.b), CFile::modeRead);
    CGbnStream s(in);
    std::int32_t i = 0;
    ASSERT_TRUE(s.ReadInt32(i));
    EXPECT_EQ(i, 2147483647);
    ASSERT_TRUE(s.ReadInt32(i));
    EXPECT_EQ(i, -2147483646);
    float fl = 0;
    ASSERT_TRUE(s.ReadFloat(fl));
    EXPECT_EQ(fl, 1e30f);
    double d = 0;
    ASSERT_TRUE(s.ReadDouble(d));
    EXPECT_EQ(d, 1e30);
    std::int16_t h = 0;
    ASSERT_TRUE(s.ReadInt16(h));
    EXPECT_EQ(h, -32767);
    ASSERT_TRUE(s.ReadUInt16(i));
    EXPECT_EQ(i, 2147483647);
    ASSERT_TRUE(s.ReadUInt16(i));
    EXPECT_EQ(i, 40000);
    ASSERT_TRUE(s.ReadInt8(h));
    EXPECT_EQ(h, -1);
    std::string t;
    ASSERT_TRUE(s.ReadText(9, t));
    EXPECT_EQ(t, "ABC");
    ASSERT_TRUE(s.ReadText(9, t));
    EXPECT_EQ(t, "ABCDEFGHI");
}

TEST(GbnStream, ShortReadsKeepWhatWasHeld)
{
    GbnBytes f;
    f.line(4).byte(2).i32(9).i32(9);  // a complete line record, then one cut after 8 bytes
    // ReadLineRecord expects the kind byte to be consumed already, so the first record's kind is
    // dropped here.
    f.b.erase(0, 1);
    CStdioFile in(writeFixture(f.b), CFile::modeRead);
    CGbnStream s(in);
    ASSERT_TRUE(s.ReadLineRecord());
    EXPECT_EQ(s.ReadRecordKind(), 2);
    EXPECT_FALSE(s.ReadLineRecord());
    // The cut record held 9 in its first field; the old 4 shows that nothing is stored until the
    // record is complete.
    EXPECT_EQ(s.m_line.number, 4);
    EXPECT_EQ(s.m_line.version, 0);
    std::int32_t v = 77;
    // The failed record read used up the last 8 bytes, so even a 4-byte value is no longer
    // available, and the caller's variable stays as it was.
    EXPECT_FALSE(s.ReadInt32(v));
    EXPECT_EQ(v, 77);
    EXPECT_EQ(s.ReadRecordKind(), 0);
}

}  // namespace
