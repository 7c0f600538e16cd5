// Pending updates with a real installer: a copy of the program in a program folder of the test's own, started as a
// child with "-copy", answering through the real shared memory.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "PendingUpdates.h"
#include "kv/app/KavrelApp.h"
#include "kv/sys/shared_memory.h"
#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"

namespace {
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a file that was not moved shows up as
// a failed comparison and not as an exception.
std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A program folder holding a copy of the program (its libraries found through LD_LIBRARY_PATH).
struct ProgramFolder {
    fs::path root = kvtest::TestPath("program");
    // Must stay below root, since members are initialized in the order of their declaration and
    // this one is built from it.
    fs::path pending = root / kPendingUpdateFolder;
    CKavrelApp app;
    explicit ProgramFolder(bool withProgram = true)
    {
        fs::create_directories(root);
        if (withProgram) fs::copy_file(KV_KAVREL_PROGRAM, root / "Kavrel");
        // Set in the test's own environment, which a child started later inherits. The 1 replaces
        // a value that is already there.
        setenv("LD_LIBRARY_PATH", KV_PROGRAM_FOLDER, 1);
        app.SetProgramFolder(root.string() + "/");
    }
    void add(const std::string& name, const std::string& bytes)
    {
        // The pending folder appears with the first file added, so a test that adds nothing runs
        // without the folder. The temporary stream on the next line is closed at the end of its
        // statement, which puts the bytes on disk before the application looks for them.
        fs::create_directories(pending);
        std::ofstream(pending / name, std::ios::binary) << bytes;
    }
};
}  // namespace

TEST(PendingUpdates, NothingPendingStartsNoInstaller)
{
    ProgramFolder none(false);
    EXPECT_FALSE(none.app.HasPendingUpdates());
    EXPECT_TRUE(none.app.InstallPendingUpdatesFirst());  // no program copy: a start would have failed and said so
    // A pending folder that holds nothing but a subfolder counts as nothing pending.
    fs::create_directories(none.pending / "sub");
    EXPECT_FALSE(none.app.HasPendingUpdates());
    EXPECT_TRUE(none.app.InstallPendingUpdatesFirst());
}

TEST(PendingUpdates, TheInstallerMovesEveryFileAndStartUpGoesOn)
{
    ProgramFolder folder;
    folder.add("libnew.so", "library");
    folder.add("Updater", "updater program");
    folder.add("readme.txt", "text");
    // A file of the same name already stands in the program folder, so this one has to be
    // replaced, not just added.
    std::ofstream(folder.root / "readme.txt") << "old text";
    // The owner's execute permission has to survive the move, which is checked below on the
    // installed file.
    fs::permissions(folder.pending / "Updater", fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_TRUE(folder.app.HasPendingUpdates());
    EXPECT_TRUE(folder.app.InstallPendingUpdatesFirst());
    EXPECT_EQ(readAll(folder.root / "libnew.so"), "library");
    EXPECT_EQ(readAll(folder.root / "readme.txt"), "text");
    EXPECT_EQ(fs::status(folder.root / "Updater").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    // The pending folder itself is expected to remain: is_empty would throw for a path that does
    // not exist.
    EXPECT_TRUE(fs::is_empty(folder.pending));
    // The answer is gone once read.
    CSharedMemory stale;
    EXPECT_FALSE(stale.Open(CKavrelApp::UpdateMemoryName(), CKavrelApp::kUpdateMemorySize, true));
}

TEST(PendingUpdates, AFileThatCannotBeInstalledStopsTheStartAndTheOthersGoIn)
{
    // A stale answer of a killed installer must not speak for this one.
    {
        // Takes away a segment that an earlier run may have left under this name. The result is
        // ignored because there may be none.
        const std::string name = CSharedMemory::SystemName(CKavrelApp::UpdateMemoryName());
        ::shm_unlink(name.c_str());
        static CSharedMemory* left = nullptr;  // left behind, as by a crash (never destroyed)
        left = new CSharedMemory;
        ASSERT_TRUE(left->Create(CKavrelApp::UpdateMemoryName(), CKavrelApp::kUpdateMemorySize));
        // Ten characters without the terminating zero. InstallPendingUpdatesFirst has to return
        // false below although this text was already in the memory when it started.
        std::memcpy(left->Data(), "runproduct", 10);
    }
    ProgramFolder folder;
    folder.add("a.txt", "a");
    folder.add("blocked", "b");
    folder.add("c.txt", "c");
    // A folder that is not empty stands where the file "blocked" should go, so that one move fails
    // while a.txt and c.txt have a free way.
    fs::create_directories(folder.root / "blocked" / "inside");
    EXPECT_FALSE(folder.app.InstallPendingUpdatesFirst());
    EXPECT_EQ(readAll(folder.root / "a.txt"), "a");
    EXPECT_EQ(readAll(folder.root / "c.txt"), "c");
    // The file that failed stays pending, while those that went in are gone from the folder.
    EXPECT_TRUE(fs::exists(folder.pending / "blocked"));
    EXPECT_FALSE(fs::exists(folder.pending / "a.txt"));
}

TEST(PendingUpdates, AnInstallerThatCannotStartIsSaid)
{
    // Without a copy of the program there is nothing to start as a child, so the pending file must
    // stay where it is.
    ProgramFolder folder(false);
    folder.add("a.txt", "a");
    kvtest::Responder r;
    r.ExpectContaining(folder.pending.string(), IDOK);
    EXPECT_FALSE(folder.app.InstallPendingUpdatesFirst());
    EXPECT_TRUE(fs::exists(folder.pending / "a.txt"));
}

TEST(PendingUpdates, TheInstallerInProcessReportsFailuresAndKeepsWhatItCouldNotMove)
{
    ProgramFolder folder(false);
    folder.add("ok.txt", "ok");
    folder.add("dir", "x");
    fs::create_directories(folder.root / "dir" / "inside");
    kvtest::Responder r;
    r.Expect("Could not install file " + (folder.pending / "dir").string() +
                 "\nPlease move this file to the BIN directory manually",
             IDOK);
    // Called directly, the installing half does its work in the test's process, so its message
    // reaches the responder here.
    EXPECT_FALSE(folder.app.InstallPendingUpdates());
    EXPECT_EQ(r.SeenPrompts().at(0).caption, "Installation of updates failed");
    EXPECT_EQ(readAll(folder.root / "ok.txt"), "ok");
    unsigned mode = 0;
    // mode starts at 0, so the 0600 (read and write for the owner alone) can only come from the
    // call.
    EXPECT_EQ(CKavrelApp::BuildUpdateSecurityDescriptor(mode), 1);
    EXPECT_EQ(mode, 0600u);
}
