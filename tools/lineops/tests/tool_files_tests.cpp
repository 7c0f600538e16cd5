// Moving results over chosen files, scratch files and the conversion of computed values onto a data section.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ToolFiles.h"
#include "kv/testing/temp_dir.h"

namespace {

using kvtest::ReadBytes;
using kvtest::TestPath;
using kvtest::WriteBytes;

// stat follows symbolic links, so a link whose target is gone counts as absent; so does a path
// that cannot be reached.
bool Exists(const std::string& p)
{
    struct stat st { };
    return ::stat(p.c_str(), &st) == 0;
}

TEST(ToolFiles, MoveReplacesTheTargetOrLeavesItAsItWas)
{
    const std::string from = TestPath("result.kvt~"), to = TestPath("chosen.kvt");
    WriteBytes(from, "new");
    WriteBytes(to, "old");
    // The steps depend on their order: this first move uses up the source, and its absence is the
    // failure the second call needs.
    ASSERT_TRUE(kvlineops::MoveResultFile(from, to));
    EXPECT_EQ(ReadBytes(to), "new");
    EXPECT_FALSE(Exists(from));

    // No source: the target stays.
    EXPECT_FALSE(kvlineops::MoveResultFile(from, to));
    EXPECT_EQ(ReadBytes(to), "new");

    // A target folder that does not exist: the source stays.
    WriteBytes(from, "again");
    EXPECT_FALSE(kvlineops::MoveResultFile(from, TestPath("no/such/folder.kvt")));
    EXPECT_EQ(ReadBytes(from), "again");
}

TEST(ToolFiles, MoveCrossesFileSystems)
{
    struct stat a {
    }, b{};
    const std::string from = TestPath("across.kvt~");
    WriteBytes(from, "bytes");
    // Only two different device numbers make this a crossing, where a plain rename fails and the
    // bytes have to be copied. A stat failure on either side skips the test as well.
    if (::stat(kvtest::TestDir().c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system here";
    // The process id keeps runs at the same time apart in this shared folder.
    const std::string to = "/dev/shm/kv-move-" + std::to_string(::getpid()) + ".kvt";
    WriteBytes(to, "old");
    ASSERT_TRUE(kvlineops::MoveResultFile(from, to));
    EXPECT_EQ(ReadBytes(to), "bytes");
    EXPECT_FALSE(Exists(from));
    ::unlink(to.c_str());
}

TEST(ToolFiles, SameFileSeesLinksAndSpellings)
{
    const std::string p = TestPath("survey.kvt");
    WriteBytes(p, "x");
    ASSERT_EQ(::symlink(p.c_str(), TestPath("link.kvt").c_str()), 0);
    EXPECT_TRUE(kvlineops::SameFile(p, TestPath("link.kvt")));
    EXPECT_TRUE(kvlineops::SameFile(p, kvtest::TestDir() + "/./survey.kvt"));
    // other.kvt was never created, so this also covers a path with no file behind it.
    EXPECT_FALSE(kvlineops::SameFile(p, TestPath("other.kvt")));
}

TEST(ToolFiles, ScratchFilesAreUniqueInTheUsersTmpFolder)
{
    std::string a, b;
    ASSERT_TRUE(kvlineops::MakeScratchFile(a));
    ASSERT_TRUE(kvlineops::MakeScratchFile(b));
    EXPECT_NE(a, b);
    EXPECT_TRUE(Exists(a) && Exists(b));
    EXPECT_NE(a.find("/Kavrel/tmp/"), std::string::npos) << a;
    ::unlink(a.c_str());
    ::unlink(b.c_str());
}

// The computed values of one channel land in the data section in the channel's own type.
TEST(ToolFiles, ComputedValuesAreStoredInTheChannelsType)
{
    // Each value probes one conversion: 2.5 and -3.7 lose their fraction towards zero, 1e30 stops
    // at the largest integer of the type, 70000 fits 32 bits but becomes 32767 in 16, and 0.1
    // becomes 0.
    const std::vector<double> v{2.5, -3.7, 1e30, 70000.0, 0.1};
    struct Case {
        DataType type;
        std::string expected;
    };
    auto bytes = [](const auto& values) {
        return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(values[0]));
    };
    // DT_LONG expects four bytes per value whatever the size of long on the platform. DT_TEXT
    // expects success with nothing written.
    const std::vector<Case> cases{
        {DT_FLOAT, bytes(std::vector<float>{2.5f, -3.7f, 1e30f, 70000.0f, 0.1f})},
        {DT_DOUBLE, bytes(v)},
        {DT_INT, bytes(std::vector<std::int32_t>{2, -3, 2147483647, 70000, 0})},
        {DT_LONG, bytes(std::vector<std::int32_t>{2, -3, 2147483647, 70000, 0})},
        {DT_SHORT, bytes(std::vector<short>{2, -3, 32767, 32767, 0})},
        {DT_TEXT, ""},
    };
    for (const Case& c : cases) {
        const std::string path = TestPath("block" + std::to_string(c.type) + ".bin");
        CKVFileUtil out;
        ASSERT_TRUE(out.file.Open(path, CFile::modeCreate | CFile::modeWrite));
        EXPECT_TRUE(kvlineops::AppendConverted(out, c.type, v.data(), v.size()));
        // Closed before the file is read back, so the comparison sees everything that was written.
        out.file.Close();
        EXPECT_EQ(ReadBytes(path), c.expected) << "type " << c.type;
    }
}

}  // namespace
