// The one writer of whole files, with failures put in place of its system calls: whatever fails, the target stays
// byte for byte as it was (or, once renamed, holds the new file whole), and no copy is left beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../atomic/atomic_file_calls.h"
#include "kv/sys/atomic_file.h"
#include "kv/testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

enum class Call { None, Open, Write, Fsync, Rename, FsyncFolder };

// The failure in place: which call fails, and how. A write that fills the disk first takes a few bytes.
struct Injected {
    Call call = Call::None;
    int error = 0;
    bool partial = false;  // the failing write is preceded by one that takes a few bytes
    int exdev = 0;  // renames still to answer EXDEV (a move across file systems), before any fault
    int writes = 0;
} g;

int fails(Call c)
{
    if (g.call != c) return 0;
    errno = g.error;
    return -1;
}

const kvsys::AtomicFileCalls kFaulty{
    [](const char* path, int flags, mode_t mode) { return fails(Call::Open) ? -1 : ::open(path, flags, mode); },
    [](int fd, const void* bytes, size_t count) -> ssize_t {
        if (g.call == Call::Write && g.partial && g.writes++ == 0)
            return ::write(fd, bytes, std::min<size_t>(count, 3));
        return fails(Call::Write) ? -1 : ::write(fd, bytes, count);
    },
    // A failing write stands for every way of putting bytes into the copy.
    [](int to, int from) {
        if (g.call != Call::Write) return ::ioctl(to, FICLONE, from);
        errno = EOPNOTSUPP;
        return -1;
    },
    [](int from, int to, size_t count) -> ssize_t {
        if (g.call == Call::Write && g.partial && g.writes++ == 0)
            return ::copy_file_range(from, nullptr, to, nullptr, std::min<size_t>(count, 3), 0);
        return fails(Call::Write) ? -1 : ::copy_file_range(from, nullptr, to, nullptr, count, 0);
    },
    [](int fd) { return fails(Call::Fsync) ? -1 : ::fsync(fd); },
    [](const char* from, const char* to) {
        if (g.exdev > 0) {
            --g.exdev;
            errno = EXDEV;
            return -1;
        }
        return fails(Call::Rename) ? -1 : ::rename(from, to);
    },
    [](int fd) { return fails(Call::FsyncFolder) ? -1 : ::fsync(fd); },
};

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = kvsys::AtomicFileSystemCalls();
        kvsys::AtomicFileSystemCalls() = kFaulty;
        g = {};
        mask = ::umask(027);
    }
    void TearDown() override
    {
        kvsys::AtomicFileSystemCalls() = saved;
        ::umask(mask);
    }
    kvsys::AtomicFileCalls saved{};
    mode_t mask = 0;
};

// The files of the test's folder (its own sub-folders left out).
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (!e.is_directory()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

unsigned modeOf(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : ~0u;
}

const std::string kOld = "the only good copy";
const std::string kNew = std::string(200000, 'n') + "the end";

struct Fault {
    const char* what;
    Call call;
    int error;
    bool partial;
    bool renamed;  // the failure comes after the copy took the target's name
};
const Fault kFaults[] = {
    {"the copy cannot be made", Call::Open, EACCES, false, false},
    {"a write fails", Call::Write, EIO, false, false},
    {"the disk fills during the write", Call::Write, ENOSPC, true, false},
    {"the flush to disk fails", Call::Fsync, EIO, false, false},
    {"the rename fails", Call::Rename, EIO, false, false},
    {"the folder's flush fails", Call::FsyncFolder, EIO, false, true},
};

}  // namespace

TEST_F(AtomicFileTest, EachFailureLeavesTheTargetWholeAndNoCopy)
{
    const std::string target = kvtest::TestPath("survey.kvt");
    for (const Fault& f : kFaults) {
        SCOPED_TRACE(f.what);
        kvtest::WriteBytes(target, kOld);
        ::chmod(target.c_str(), 0604);
        g = {f.call, f.error, f.partial};
        errno = 0;
        EXPECT_FALSE(kvsys::WriteFileAtomically(target, kNew));
        EXPECT_EQ(errno, f.error) << std::strerror(errno);
        EXPECT_EQ(kvtest::ReadBytes(target), f.renamed ? kNew : kOld);
        EXPECT_EQ(modeOf(target), 0604u);
        EXPECT_EQ(filesIn(kvtest::TestDir()), std::vector<std::string>{"survey.kvt"});
    }
}

TEST_F(AtomicFileTest, EachFailureOfAMoveAcrossFileSystemsKeepsTheTargetAndTheSource)
{
    const std::string target = kvtest::TestPath("result.kvt"), scratch = kvtest::TestPath("scratch.tmp");
    for (const Fault& f : kFaults) {
        SCOPED_TRACE(f.what);
        kvtest::WriteBytes(target, kOld);
        kvtest::WriteBytes(scratch, kNew);
        ::chmod(scratch.c_str(), 0600);
        g = {f.call, f.error, f.partial};
        g.exdev = 1;
        errno = 0;
        EXPECT_FALSE(kvsys::MoveFileOver(scratch, target));
        EXPECT_EQ(errno, f.error) << std::strerror(errno);
        EXPECT_EQ(kvtest::ReadBytes(target), f.renamed ? kNew : kOld);
        // The moved file is gone once it took the target's name; until then it stays as it was.
        if (f.renamed) {
            EXPECT_FALSE(fs::exists(scratch));
        } else {
            EXPECT_EQ(kvtest::ReadBytes(scratch), kNew);
            EXPECT_EQ(modeOf(scratch), 0600u);
        }
        std::vector<std::string> expected{"result.kvt"};
        if (!f.renamed) expected.push_back("scratch.tmp");
        EXPECT_EQ(filesIn(kvtest::TestDir()), expected);
    }
}

TEST_F(AtomicFileTest, PermissionsLinksAndFoldersOfTheTargetsName)
{
    // A new file gets the mode the umask gives; an existing one keeps its own.
    const std::string fresh = kvtest::TestPath("fresh.txt"), old = kvtest::TestPath("old.txt");
    ASSERT_TRUE(kvsys::WriteFileAtomically(fresh, kNew));
    EXPECT_EQ(kvtest::ReadBytes(fresh), kNew);
    EXPECT_EQ(modeOf(fresh), 0640u);
    kvtest::WriteBytes(old, kOld);
    ::chmod(old.c_str(), 0751);
    ASSERT_TRUE(kvsys::WriteFileAtomically(old, "x"));
    EXPECT_EQ(modeOf(old), 0751u);

    // Through a link: the link stays, the file it names is replaced.
    const std::string link = kvtest::TestPath("link.txt");
    ASSERT_EQ(::symlink(old.c_str(), link.c_str()), 0);
    ASSERT_TRUE(kvsys::WriteFileAtomically(link, "through the link"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(kvtest::ReadBytes(old), "through the link");

    // A folder of that name is refused and stays as it is, by every shape of the writer.
    const std::string folder = kvtest::TestPath("folder.kvt");
    fs::create_directory(folder);
    kvtest::WriteBytes(folder + "/inside", kOld);
    kvtest::WriteBytes(kvtest::TestPath("scratch"), kNew);
    errno = 0;
    EXPECT_FALSE(kvsys::WriteFileAtomically(folder, kNew));
    EXPECT_EQ(errno, EISDIR);
    errno = 0;
    EXPECT_FALSE(kvsys::MoveFileOver(kvtest::TestPath("scratch"), folder));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(kvtest::ReadBytes(folder + "/inside"), kOld);
    EXPECT_EQ(kvtest::ReadBytes(kvtest::TestPath("scratch")), kNew);
    EXPECT_EQ(filesIn(kvtest::TestDir()), (std::vector<std::string>{"fresh.txt", "link.txt", "old.txt", "scratch"}));
}

TEST_F(AtomicFileTest, ACancelRemovesTheCopy)
{
    const std::string target = kvtest::TestPath("survey.kvt");
    kvtest::WriteBytes(target, kOld);
    std::string copy;
    errno = 0;
    EXPECT_FALSE(kvsys::WriteFileAtomically(target, [&](kvsys::AtomicFile& f) {
        copy = f.CopyPath();
        f.Write(kNew);
        return false;
    }));
    EXPECT_EQ(errno, ECANCELED);
    EXPECT_FALSE(copy.empty());
    EXPECT_EQ(fs::path(copy).parent_path(), fs::path(target).parent_path()) << "the copy is made beside the target";
    EXPECT_EQ(kvtest::ReadBytes(target), kOld);

    // A file left unfinished goes with the writer; one that must be new refuses a target that appeared meanwhile.
    {
        kvsys::AtomicFile f;
        ASSERT_TRUE(f.Open(kvtest::TestPath("new.kvt")));
        ASSERT_TRUE(f.Write(kNew));
        kvtest::WriteBytes(kvtest::TestPath("new.kvt"), kOld);
        errno = 0;
        EXPECT_FALSE(f.CommitNew());
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(kvtest::ReadBytes(kvtest::TestPath("new.kvt")), kOld);
        kvsys::AtomicFile unfinished;
        ASSERT_TRUE(unfinished.Open(target));
        ASSERT_TRUE(unfinished.Write(kNew));
    }
    EXPECT_EQ(kvtest::ReadBytes(target), kOld);
    EXPECT_EQ(filesIn(kvtest::TestDir()), (std::vector<std::string>{"new.kvt", "survey.kvt"}));
}

TEST_F(AtomicFileTest, AMoveTakesTheTargetsPermissionsOnOneFileSystemOrAcross)
{
    const std::string target = kvtest::TestPath("result.kvt"), scratch = kvtest::TestPath("scratch.tmp");
    for (int across = 0; across < 2; ++across) {
        SCOPED_TRACE(across ? "across file systems" : "on one file system");
        kvtest::WriteBytes(target, kOld);
        ::chmod(target.c_str(), 0644);
        kvtest::WriteBytes(scratch, kNew);
        ::chmod(scratch.c_str(), 0600);
        g.exdev = across;
        ASSERT_TRUE(kvsys::MoveFileOver(scratch, target));
        EXPECT_EQ(g.exdev, 0);
        EXPECT_EQ(kvtest::ReadBytes(target), kNew);
        EXPECT_EQ(modeOf(target), 0644u);
        EXPECT_EQ(filesIn(kvtest::TestDir()), std::vector<std::string>{"result.kvt"});
    }
    // A new result gets the usual mode, not the scratch file's private one.
    const std::string fresh = kvtest::TestPath("fresh.kvt");
    kvtest::WriteBytes(scratch, kNew);
    ::chmod(scratch.c_str(), 0600);
    ASSERT_TRUE(kvsys::MoveFileOver(scratch, fresh));
    EXPECT_EQ(modeOf(fresh), 0640u);
}
