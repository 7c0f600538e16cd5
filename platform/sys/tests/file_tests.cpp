/*
 * Drives CStdioFile and CFile against real files in the test's own folder. Inputs are laid down
 * and results read back with the kvtest helpers, so the classes under test are not checked by
 * their own reading or writing. The stream tests follow one file position through reads, writes
 * and seeks, while the others pin down who may open a file at the same time and which
 * CFileException cause a failure carries.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "kv/sys/file.h"
#include "kv/testing/temp_dir.h"

TEST(StdioFile, ReadStringKeepsCarriageReturnsAndLongLines)
{
    const std::string path = kvtest::TestPath("lines.txt");
    std::string longLine(200000, 'x');
    // Five lines in all: the carriage return belongs to the first, the second is empty, the fourth
    // is far longer than a usual buffer, and the last has no newline yet must still be returned.
    kvtest::WriteBytes(path, "a\r\n\nb\n" + longLine + "\nlast");
    CStdioFile f(path, CFile::modeRead | CFile::typeBinary);
    std::string line;
    std::vector<std::string> got;
    while (f.ReadString(line)) got.push_back(line);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], "a\r");
    EXPECT_EQ(got[1], "");
    EXPECT_EQ(got[2], "b");
    EXPECT_EQ(got[3], longLine);
    EXPECT_EQ(got[4], "last");
}

TEST(StdioFile, PositionsStayTrueAcrossMixedReadsWritesAndSeeks)
{
    const std::string path = kvtest::TestPath("mixed.bin");
    kvtest::WriteBytes(path, "0123456789abcdef");
    CStdioFile f(path, CFile::modeReadWrite | CFile::typeBinary);
    std::string line;
    char buf[4];
    EXPECT_EQ(f.Read(buf, 3), 3u);
    EXPECT_EQ(f.GetPosition(), 3);
    // The write follows a read directly. It must land at offset 3, where the caller stands, and
    // not where any read-ahead stopped, so it replaces "34".
    f.Write("XY", 2);
    EXPECT_EQ(f.GetPosition(), 5);
    // One step back from 5 is 4, the offset of the "Y" just written, so the next two bytes are
    // "Y5".
    f.Seek(-1, CFile::current);
    EXPECT_EQ(f.Read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "Y5");
    f.Seek(0, CFile::end);
    // The file is still 16 bytes long here because "XY" replaced bytes; the two added at the end
    // make 18.
    f.WriteString("\nZ");
    EXPECT_EQ(f.GetLength(), 18);
    // A seek past the end, and a read there, leave the length as it is.
    f.Seek(1000, CFile::begin);
    EXPECT_EQ(f.Read(buf, 2), 0u);
    EXPECT_EQ(f.GetLength(), 18);
    f.Close();
    EXPECT_EQ(kvtest::ReadBytes(path), "012XY56789abcdef\nZ");
}

TEST(StdioFile, LargeReadGoesPastTheBufferAndStopsAtTheEnd)
{
    const std::string path = kvtest::TestPath("big.bin");
    std::string bytes(300000, '\0');
    // The pattern repeats every 256 bytes, so a block shifted by a smaller amount shows up in the
    // comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    kvtest::WriteBytes(path, bytes);
    CStdioFile f(path, CFile::modeRead);
    std::string line;
    f.Seek(10, CFile::begin);
    std::vector<char> out(400000);
    EXPECT_EQ(f.Read(out.data(), out.size()), bytes.size() - 10);
    EXPECT_EQ(std::string(out.data(), bytes.size() - 10), bytes.substr(10));
}

TEST(File, ShareModesAreEnforcedBetweenOpeners)
{
    const std::string path = kvtest::TestPath("locked.kvt");
    kvtest::WriteBytes(path, "data");
    CFile first;
    ASSERT_TRUE(first.Open(path, CFile::modeReadWrite | CFile::shareExclusive));
    CFile second;
    CFileException e;
    // Both openers live in one process, so the lock has to work between open files and not merely
    // between processes.
    EXPECT_FALSE(second.Open(path, CFile::modeReadWrite | CFile::shareExclusive, &e));
    EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
    // An exclusive create must not empty the file it could not lock.
    EXPECT_FALSE(second.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &e));
    EXPECT_EQ(kvtest::ReadBytes(path), "data");
    // An opener that asks for no share protection is not refused.
    CFile reader;
    EXPECT_TRUE(reader.Open(path, CFile::modeRead));
    first.Close();
    EXPECT_TRUE(second.Open(path, CFile::modeReadWrite | CFile::shareExclusive));
}

TEST(File, FailuresNameTheirCause)
{
    struct Case {
        std::string path;
        unsigned flags;
        int cause;
    } cases[] = {
        {kvtest::TestPath("missing.kvt"), CFile::modeRead, CFileException::fileNotFound},
        {kvtest::TestDir(), CFile::modeRead, CFileException::accessDenied},
        {"", CFile::modeRead, CFileException::badPath},
        {kvtest::TestPath("no/such/folder/x"), CFile::modeCreate | CFile::modeWrite, CFileException::fileNotFound},
    };
    // A plain read-only open of a folder succeeds on Linux, so accessDenied for TestDir() needs a
    // check beyond the open itself.
    for (const auto& c : cases) {
        CFile f;
        CFileException e;
        EXPECT_FALSE(f.Open(c.path, c.flags, &e)) << c.path;
        EXPECT_EQ(e.m_cause, c.cause) << c.path;
        EXPECT_NE(e.GetErrorMessage().find(c.path.empty() ? "file" : c.path), std::string::npos);
    }
    // A constructor has no result to return, so the failure has to arrive as an exception.
    EXPECT_THROW(CFile(kvtest::TestPath("missing"), CFile::modeRead), CFileException);
    EXPECT_THROW(CFile::Remove(kvtest::TestPath("missing")), CFileException);
}

TEST(File, WriteToAFullDeviceThrows)
{
    CFile f;
    // Opening /dev/full succeeds and writing to it fails with ENOSPC. The error must come out of
    // Write itself, not wait for a later flush.
    ASSERT_TRUE(f.Open("/dev/full", CFile::modeWrite));
    char b[16] = {};
    try {
        f.Write(b, sizeof b);
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
    }
}
