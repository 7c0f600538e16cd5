/*
 * Runs the kv/sys layer against the real system: files in the test's folder, environment
 * variables, child processes, a plugin library and shared memory. Where a call is meant to fail,
 * the tests often check the thread's last error as well, and they do so before another call can
 * replace it. Tests that need a second process fork one and judge it by its exit code; such
 * children leave through _exit, so they do not run the parent's cleanup. The access test has to
 * start as root, because its child gives those rights up.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "kv/sys/access.h"
#include "kv/sys/clock.h"
#include "kv/sys/copy.h"
#include "kv/sys/error.h"
#include "kv/sys/file_dialog.h"
#include "kv/sys/folders.h"
#include "kv/sys/library.h"
#include "kv/sys/process.h"
#include "kv/sys/profile.h"
#include "kv/sys/shared_memory.h"
#include "kv/sys/types.h"
#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"

namespace {
// stat follows links, so a link to nothing counts as missing, as does a path that cannot be
// reached for any other reason.
bool exists(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0;
}
// Runs body in a child process that has given up root for the unprivileged "nobody" user; the child's
// exit code is the number of failed checks (or 100 when it could not drop its rights).
int asUnprivileged(const std::function<int()>& body)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        // The group has to go first: once the process is no longer root, it may not change its
        // group. _exit skips exit handlers and buffered output copied from the parent.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal has no exit code; 200 stands in for it, so a crash is not
    // mistaken for zero failed checks.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}
}  // namespace

// ------------------------------------------------------------------------------------------- geometry

TEST(Geometry, RectangleOperations)
{
    // The arguments are left, top, right and bottom. The width is 110 - 10 = 100, the height 70 -
    // 20 = 50, and the centre ((10 + 110) / 2, (20 + 70) / 2) = (60, 45).
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);
    EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
    // The left and top edges belong to the rectangle, unlike the right one.
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(r.PtInRect(CPoint(110, 20)));  // the right edge lies outside
    // With right less than left and bottom less than top, the rectangle counts as empty until
    // NormalizeRect swaps the sides.
    CRect flipped(110, 70, 10, 20);
    EXPECT_TRUE(flipped.IsRectEmpty());
    flipped.NormalizeRect();
    EXPECT_EQ(flipped, r);

    // inter and uni are the expected results, and overlaps is what IntersectRect returns. Without
    // an overlap the intersection is all zeros, whatever i held before.
    struct Case {
        CRect a, b, inter, uni;
        bool overlaps;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, {0, 0, 15, 15}, true},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, {0, 0, 20, 10}, false},  // touching only
        {{0, 0, 10, 10}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 10, 10}, false},  // an empty one does not count
    };
    for (const auto& c : cases) {
        CRect i, u;
        EXPECT_EQ(i.IntersectRect(c.a, c.b), c.overlaps);
        EXPECT_EQ(i, c.inter);
        u.UnionRect(c.a, c.b);
        EXPECT_EQ(u, c.uni);
    }
    CRect m(0, 0, 4, 4);
    // Each side moves outwards, by 1 across and by 2 down, so (0, 0, 4, 4) grows by 2 in width and
    // 4 in height. Deflating by the same amounts undoes this exactly, and the offset then moves
    // all four sides.
    m.InflateRect(1, 2);
    EXPECT_EQ(m, CRect(-1, -2, 5, 6));
    m.DeflateRect(1, 2);
    m.OffsetRect(CPoint(3, -1));
    EXPECT_EQ(m, CRect(3, -1, 7, 3));
    EXPECT_EQ(CPoint(5, 5) - CPoint(2, 1), CSize(3, 4));
}

TEST(Geometry, ColoursAndPackedWords)
{
    constexpr COLORREF c = RGB(0x12, 0x34, 0x56);
    // Red sits in the lowest byte: 0x12 + (0x34 << 8) + (0x56 << 16) = 0x563412, the reverse of
    // the order in which the colour is written.
    static_assert(c == 0x563412);
    EXPECT_EQ(GetRValue(c), 0x12);
    EXPECT_EQ(GetGValue(c), 0x34);
    EXPECT_EQ(GetBValue(c), 0x56);
    // WORD(-5) is stored as 65531. GET_X_LPARAM has to read it back with its sign, as coordinates
    // can be negative, where LOWORD would give 65531.
    const LPARAM lp = MAKELPARAM(WORD(-5), 300);
    EXPECT_EQ(GET_X_LPARAM(lp), -5);
    EXPECT_EQ(GET_Y_LPARAM(lp), 300);
    EXPECT_EQ(LOWORD(MAKEWPARAM(7, 9)), 7);
    EXPECT_EQ(HIWORD(MAKEWPARAM(7, 9)), 9);
}

// ----------------------------------------------------------------------------------------- file copy

TEST(CopyFile, ReportsProgressUpToTheTotalAndKeepsPermissions)
{
    const std::string from = kvtest::TestPath("src.bin"), to = kvtest::TestPath("dst.bin");
    // The odd 17 bytes make the size no multiple of a round chunk size, so the copy has to end
    // with a short piece.
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    kvtest::WriteBytes(from, bytes);
    ::chmod(from.c_str(), 0640);
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    ASSERT_TRUE(KVCopyFile(from, to, false, [&](std::int64_t done, std::int64_t total) {
        calls.emplace_back(done, total);
        return KVCopyProgress::Continue;
    }));
    EXPECT_EQ(kvtest::ReadBytes(to), bytes);
    // At least three reports: one at zero, one or more on the way, and one at the total.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().first, 0);
    EXPECT_EQ(calls.back().first, std::int64_t(bytes.size()));
    // Strictly greater, so a repeated report fails too, including a second one at the end.
    for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_GT(calls[i].first, calls[i - 1].first);
    for (auto& c : calls) EXPECT_EQ(c.second, std::int64_t(bytes.size()));
    struct stat st { };
    ::stat(to.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(CopyFile, CancelOrFailureLeavesNoPartialTarget)
{
    const std::string from = kvtest::TestPath("src.bin"), fresh = kvtest::TestPath("fresh.bin"),
                      old = kvtest::TestPath("old.bin");
    kvtest::WriteBytes(from, std::string(3 * 1024 * 1024, 'x'));
    kvtest::WriteBytes(old, "the only good copy");
    // Cancel by the progress routine after the first chunk, and by the flag.
    int n = 0;
    // The first call reports zero bytes and lets the copy go on; the second comes after data has
    // been copied and cancels. n is shared between copies, so it has to be reset before the next
    // one.
    auto cancelSecond = [&](std::int64_t, std::int64_t) {
        return ++n > 1 ? KVCopyProgress::Cancel : KVCopyProgress::Continue;
    };
    EXPECT_FALSE(KVCopyFile(from, fresh, false, cancelSecond));
    EXPECT_EQ(GetLastError(), DWORD(ECANCELED));
    EXPECT_FALSE(exists(fresh));
    n = 0;
    EXPECT_FALSE(KVCopyFile(from, old, false, cancelSecond));
    EXPECT_EQ(kvtest::ReadBytes(old), "the only good copy");
    // The flag is already set when the copy starts. The progress function is left empty here,
    // which KVCopyFile has to accept.
    std::atomic<bool> cancel{true};
    EXPECT_FALSE(KVCopyFile(from, fresh, false, {}, &cancel));
    EXPECT_FALSE(exists(fresh));
    // No leftovers of the temporary copies either.
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(kvtest::TestDir())) entries += e.is_regular_file();
    // Just src.bin and old.bin remain, as fresh.bin was not left behind by any of the cancelled
    // copies.
    EXPECT_EQ(entries, 2);

    // Each case fails for a different reason. Copying a file onto itself must be refused before
    // anything is written; the check of the source after the loop shows that its bytes survived.
    struct Case {
        std::string from, to;
        bool failIfExists;
        DWORD error;
    } cases[] = {
        {kvtest::TestPath("missing"), fresh, false, DWORD(ENOENT)},
        {from, old, true, DWORD(EEXIST)},
        {from, kvtest::TestPath("no/such/folder/x"), false, DWORD(ENOENT)},
        {from, from, false, DWORD(EINVAL)},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(CopyFile(c.from, c.to, c.failIfExists)) << c.to;
        EXPECT_EQ(GetLastError(), c.error) << c.to << ": " << KVLastErrorText();
    }
    EXPECT_EQ(kvtest::ReadBytes(old), "the only good copy");
    EXPECT_EQ(kvtest::ReadBytes(from), std::string(3 * 1024 * 1024, 'x'));
    // The same target that was refused with failIfExists set is replaced when it is not.
    EXPECT_TRUE(CopyFile(from, old, FALSE));
    EXPECT_TRUE(DeleteFile(old));
    EXPECT_FALSE(DeleteFile(old));
}

// ------------------------------------------------------------------------------------------- folders

TEST(Folders, FollowTheEnvironment)
{
    const std::string home = kvtest::TestDir();
    // The test relies on HOME pointing at its own folder, so nothing is created in the real user's
    // home.
    EXPECT_EQ(KVHomeFolder(), home);
    EXPECT_EQ(KVDataHome(), home + "/.local/share");
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    // The XDG rules call for absolute paths, so a relative value is skipped and the default under
    // the home folder applies.
    setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    EXPECT_EQ(KVConfigHome(), home + "/.config");
    // Passing false asks for the path alone; the check after it shows that no folder was made. The
    // call for the temporary folder does create it, parents included.
    EXPECT_EQ(KVUserKavrelFolder(false), home + "/data/Kavrel");
    EXPECT_FALSE(exists(home + "/data/Kavrel"));
    EXPECT_EQ(KVUserKavrelTempFolder(), home + "/data/Kavrel/tmp");
    EXPECT_TRUE(std::filesystem::is_directory(home + "/data/Kavrel/tmp"));
    // A file in the way means the folder cannot be had.
    kvtest::WriteBytes(home + "/blocked", "");
    setenv("XDG_DATA_HOME", (home + "/blocked").c_str(), 1);
    // Called without false, it also has to create the folder. That cannot work below a plain file,
    // and the empty string reports it.
    EXPECT_EQ(KVUserKavrelFolder(), "");

    EXPECT_EQ(KVFileNameOf(KVProgramPath()), "kvsys_tests");
    // A file directly under the root keeps "/" as its folder, and a bare name gives ".", so the
    // result can be used as a path in both cases. KVJoinPath does not double a slash that is
    // already there.
    EXPECT_EQ(KVFolderOf("/a/b/c.txt"), "/a/b");
    EXPECT_EQ(KVFolderOf("/c.txt"), "/");
    EXPECT_EQ(KVFolderOf("c.txt"), ".");
    EXPECT_EQ(KVJoinPath("/a/", "b"), "/a/b");
}

// -------------------------------------------------------------------------------------- profile store

TEST(Profile, StringsIntsAndBinaryValuesRoundTripThroughTheIniFile)
{
    // The first name becomes a folder below the user's configuration folder, the second the name
    // of the ini file in it.
    CProfileStore store = CProfileStore::ForUser("Zolvar Quentis", "Kavrel");
    EXPECT_EQ(store.Path(), kvtest::TestDir() + "/.config/Zolvar Quentis/Kavrel.ini");
    EXPECT_EQ(store.GetProfileString("LastPath", "KVT", "none"), "none");
    EXPECT_EQ(store.GetProfileInt("Settings", "Width", -3), -3);

    // The text is full of characters that mean something in an ini file, such as the equals sign,
    // semicolon, brackets, hash, quotes and backslash. It has to come back unchanged.
    const std::string awkward = "C:\\odd, path=with;all \"sorts\" [of] #things";
    EXPECT_TRUE(store.WriteProfileString("LastPath", "KVT", awkward));
    EXPECT_TRUE(store.WriteProfileInt("Settings", "Width", -1234));
    std::uint8_t font[60];
    // Values wrap past 255 (59 * 5 = 295 is stored as 39), so the array mixes low and high bytes
    // and includes zeros.
    for (int i = 0; i < 60; ++i) font[i] = std::uint8_t(i * 5);
    EXPECT_TRUE(store.WriteProfileBinary("Settings", "SS_Font", font, sizeof font));
    std::uint32_t colour = RGB(255, 0, 128);
    EXPECT_TRUE(store.WriteProfileBinary("Settings", "SS_Font_Color", &colour, 4));

    // A second store is read while the first still exists, so the writes must already have reached
    // the file and not wait for the first store to go.
    CProfileStore again = CProfileStore::ForUser("Zolvar Quentis", "Kavrel");
    EXPECT_EQ(again.GetProfileString("LastPath", "KVT"), awkward);
    EXPECT_EQ(again.GetProfileInt("Settings", "Width", 0), -1234);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(again.GetProfileBinary("Settings", "SS_Font", bytes));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(font, font + 60));
    ASSERT_TRUE(again.GetProfileBinary("Settings", "SS_Font_Color", bytes));
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(std::memcmp(bytes.data(), &colour, 4), 0);
    // RGB(255, 0, 128) is 0x008000FF. In memory on a little-endian machine its bytes are FF 00 80
    // 00, and they are written as hex in that order.
    EXPECT_NE(kvtest::ReadBytes(store.Path()).find("SS_Font_Color=FF008000"), std::string::npos);
    // Text that is not a number or not hex gives the defaults.
    EXPECT_TRUE(store.WriteProfileString("Settings", "Bad", "12abc"));
    // The leading 12 is not accepted as a number; the whole text has to be one.
    EXPECT_EQ(store.GetProfileInt("Settings", "Bad", 7), 7);
    // The characters are all hex digits, yet five of them make no whole number of bytes.
    EXPECT_FALSE(store.GetProfileBinary("Settings", "Bad", bytes));
    EXPECT_TRUE(store.DeleteEntry("Settings", "Bad"));
    EXPECT_FALSE(store.HasEntry("Settings", "Bad"));
    EXPECT_TRUE(store.HasEntry("Settings", "Width"));

    CProfileStore machine = CProfileStore::ForMachine("Kavrel");
    EXPECT_EQ(machine.Path(), KVProgramFolder() + "/Kavrel.ini");
}

TEST(Profile, RecentFileListKeepsTheNewestFirstAndDropsTheOldest)
{
    CProfileStore store = CProfileStore::ForUser("Zolvar Quentis", "Kavrel");
    CRecentFileList list("Recent File List", 3);
    // After three adds the order is c, b, a. Adding a again moves it to the front instead of
    // listing it twice: a, c, b. Then d comes in first and b, the oldest, falls off the end of the
    // three places.
    for (const char* p : {"/a.kvt", "/b.kvt", "/c.kvt", "/a.kvt", "/d.kvt"}) list.Add(p);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0], "/d.kvt");
    EXPECT_EQ(list[1], "/a.kvt");
    EXPECT_EQ(list[2], "/c.kvt");
    // An index past the last entry gives an empty string.
    EXPECT_EQ(list[3], "");
    EXPECT_TRUE(list.WriteList(store));
    EXPECT_EQ(store.GetProfileString("Recent File List", "File1"), "/d.kvt");
    // Two entries are left for a section that holds three, so WriteList has to delete File3 as
    // well as renumber the others.
    list.Remove(0);
    EXPECT_TRUE(list.WriteList(store));
    EXPECT_FALSE(store.HasEntry("Recent File List", "File3"));  // nothing stale stays behind
    CRecentFileList read("Recent File List", 3);
    read.ReadList(store);
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read[0], "/a.kvt");
    EXPECT_EQ(read[1], "/c.kvt");
}

// --------------------------------------------------------------------------------- libraries, errors

TEST(Library, WindowsNamesOpenOurLibrariesFromTheProgramFolder)
{
    // A bare Windows name loses ".dll", gains "lib" and ".so", and is looked for beside the
    // program. A name with a folder is taken as it stands.
    EXPECT_EQ(KVLibraryPath("LineOps.dll"), KVProgramFolder() + "/libLineOps.so");
    EXPECT_EQ(KVLibraryPath("/opt/x/libY.so"), "/opt/x/libY.so");
    // The extension is written in capitals here, so it has to be recognised in either case.
    HMODULE m = LoadLibrary("kvsys_test_plugin.DLL");
    ASSERT_NE(m, nullptr) << KVLastErrorText();
    auto f = reinterpret_cast<int (*)(int)>(GetProcAddress(m, "KVTestPluginAnswer"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f(20), 41);
    // Opened with local scope: its names do not stand in for another library's.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "KVTestPluginAnswer"), nullptr);
    EXPECT_EQ(GetProcAddress(m, "NoSuchEntry"), nullptr);
    EXPECT_NE(KVLastErrorText().find("NoSuchEntry"), std::string::npos);
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_EQ(LoadLibrary("NoSuchLibrary.dll"), nullptr);
    // The text names the file that was actually looked for, not the Windows name passed in.
    EXPECT_NE(KVLastErrorText().find("libNoSuchLibrary.so"), std::string::npos);
}

TEST(Errors, TextsOfTheSystemCodes)
{
    EXPECT_EQ(KVErrorText(ENOENT), "No such file or directory");
    SetLastError(EACCES);
    EXPECT_EQ(GetLastError(), DWORD(EACCES));
    EXPECT_EQ(KVLastErrorText(), "Permission denied");
    // The last error belongs to its thread.
    std::thread([] { EXPECT_EQ(GetLastError(), 0u); }).join();
}

// ------------------------------------------------------------------------------------------ processes

TEST(Process, ArgumentsArriveVerbatimAndExitCodesComeBack)
{
    const std::string out = kvtest::TestPath("args.txt");
    CProcess p;
    // After "-c" and the script, sh takes the next argument as $0, here the output file, and the
    // others as "$@". printf repeats its format for each of them, so the empty last argument shows
    // as a bar with nothing before it.
    const std::vector<std::string> args = {"-c",    "printf '%s|' \"$@\" > \"$0\"; exit 3",
                                           out,     "a b",
                                           "\"q\"", "$(x)",
                                           ";",     ""};
    ASSERT_TRUE(p.Start("/bin/sh", args));
    EXPECT_EQ(p.Wait(), WAIT_OBJECT_0);
    EXPECT_EQ(p.ExitCode(), 3);
    EXPECT_EQ(kvtest::ReadBytes(out), "a b|\"q\"|$(x)|;||");

    CProcess slow;
    ASSERT_TRUE(slow.Start("sleep", {"5"}));  // a bare name falls back to PATH
    // A wait that times out leaves the child running, and the same object can be waited on again.
    EXPECT_EQ(slow.Wait(30), WAIT_TIMEOUT);
    EXPECT_TRUE(slow.IsRunning());
    slow.Terminate();
    EXPECT_EQ(slow.Wait(5000), WAIT_OBJECT_0);
    // A child ended by a signal reports 128 plus the signal number, as shells do, which gives 143
    // for SIGTERM.
    EXPECT_EQ(slow.ExitCode(), 128 + SIGTERM);

    CProcess none;
    // The missing program has to be reported by Start itself, with its error, and not as the exit
    // code of a child that could not run it. There is then nothing to wait for, so Wait fails at
    // once.
    EXPECT_FALSE(none.Start(kvtest::TestPath("no-such-program"), {}));
    EXPECT_EQ(GetLastError(), DWORD(ENOENT));
    EXPECT_EQ(none.Wait(0), WAIT_FAILED);

    CProcess inFolder;
    ASSERT_TRUE(inFolder.Start("/bin/sh", {"-c", "pwd > here.txt"}, kvtest::TestDir()));
    inFolder.Wait();
    EXPECT_EQ(kvtest::ReadBytes(kvtest::TestPath("here.txt")), kvtest::TestDir() + "\n");
}

// -------------------------------------------------------------------------------------- shared memory

TEST(SharedMemory, OpenerKeepsReadingAfterTheCreatorWent)
{
    // The pid keeps two runs on one machine from meeting under the same name. The "Global\" prefix
    // is dropped, and a slash is put in front, as POSIX shared memory names have.
    const std::string name = "Global\\KavrelTest" + std::to_string(::getpid());
    EXPECT_EQ(CSharedMemory::SystemName(name), "/KavrelTest" + std::to_string(::getpid()));
    CSharedMemory reader;
    // Opening does not create: before the creator exists, this has to fail.
    EXPECT_FALSE(reader.Open(name, 256, true));
    {
        CSharedMemory creator;
        ASSERT_TRUE(creator.Create(name, 256)) << KVLastErrorText();
        // New shared memory is filled with zeros; the last of the 256 bytes is checked to show
        // that the full size is mapped.
        EXPECT_EQ(static_cast<const char*>(creator.Data())[255], 0);
        CSharedMemory twice;
        // A second Create under a name in use is refused instead of joining the existing memory.
        EXPECT_FALSE(twice.Create(name, 256));
        ASSERT_TRUE(reader.Open(name, 256, true));
        EXPECT_FALSE(CSharedMemory().Open(name, 4096, true));  // larger than it is
        // Another process writes, as the installer does.
        pid_t pid = ::fork();
        // The child inherits a copy of creator. Leaving through _exit keeps its destructor from
        // running there, which would take the name away while the parent still needs it.
        if (pid == 0) {
            CSharedMemory w;
            if (!w.Open(name, 256, false)) ::_exit(1);
            // Ten characters, copied without a closing zero, which is why the reader later builds
            // its string with an explicit length.
            std::memcpy(w.Data(), "runproduct", 10);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_EQ(WEXITSTATUS(status), 0);
    }
    // The mapping stays valid after the name is gone, so reader still sees what the other process
    // wrote.
    EXPECT_EQ(std::string(static_cast<const char*>(reader.Data()), 10), "runproduct");
    EXPECT_FALSE(CSharedMemory().Open(name, 256, true));  // the name went with its creator
}

// ------------------------------------------------------------------------------------ access, clocks

TEST(Access, ChecksAreForTheEffectiveUser)
{
    const std::string file = kvtest::TestPath("mine.txt");
    kvtest::WriteBytes(file, "x");
    ::chmod(file.c_str(), 0644);
    ::chmod(kvtest::TestDir().c_str(), 0755);
    ASSERT_EQ(::geteuid(), 0u) << "the tests run as root";
    EXPECT_TRUE(KVIsAdmin());
    EXPECT_TRUE(KVCanAccess(file, KV_ACCESS_WRITE));
    EXPECT_FALSE(KVCanAccess(kvtest::TestPath("missing"), KV_ACCESS_EXISTS));
    EXPECT_EQ(GetLastError(), DWORD(ENOENT));
    // The body runs in the forked child and adds one for every wrong answer. An exit code of 0
    // therefore means that the rights were dropped and the five answers were right.
    const int failed = asUnprivileged([&] {
        int bad = 0;
        bad += KVIsAdmin();
        // Mode 0644 lets other users read the file but not write it, and 0755 on the folder lets
        // them reach it but add nothing. Root may write to both, so the same question has a
        // different answer in the parent.
        bad += KVCanAccess(file, KV_ACCESS_WRITE);
        bad += KVCanAccess(kvtest::TestDir(), KV_ACCESS_WRITE);
        bad += !KVCanAccess(file, KV_ACCESS_READ);
        bad += !KVCanAccess("/tmp", KV_ACCESS_WRITE);
        return bad;
    });
    EXPECT_EQ(failed, 0);
}

TEST(Clock, TicksAdvanceWithSleep)
{
    const std::uint64_t t0 = GetTickCount64();
    Sleep(20);
    // Only the lower bound is checked, because a busy machine may sleep longer than asked.
    EXPECT_GE(GetTickCount64() - t0, 20u);
    SYSTEMTIME local, utc;
    GetLocalTime(&local);
    GetSystemTime(&utc);
    EXPECT_GE(utc.wYear, 2024);
    EXPECT_GE(local.wMonth, 1);
    EXPECT_LE(local.wMonth, 12);
    EXPECT_GT(KVUnixTime(), 1700000000);
}

// --------------------------------------------------------------------------------------- file dialogs

TEST(FileDialog, FiltersSplitAndTheResponderAnswers)
{
    KVFileDialogRequest r;
    // Descriptions and patterns alternate between bars, several patterns are parted by semicolons,
    // and a double bar ends the list. The brackets in a description are plain text, so its own
    // patterns are not read from there.
    r.filter = "KVT files (*.kvt;*.svy)|*.kvt;*.svy|All Files (*.*)|*.*||";
    auto f = r.Filters();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].description, "KVT files (*.kvt;*.svy)");
    EXPECT_EQ(f[0].patterns, (std::vector<std::string>{"*.kvt", "*.svy"}));
    EXPECT_EQ(f[1].patterns, (std::vector<std::string>{"*.*"}));

    kvtest::Responder responder;
    // The answers are queued in the order in which the dialogs will run: a save, an open, then a
    // cancel.
    responder.ExpectSaveFile("/data/out", [](const KVFileDialogRequest& q) { EXPECT_EQ(q.title, "Save As"); });
    responder.ExpectOpenFile({"/data/a.kvt"});
    responder.ExpectFileDialogCancel(true);
    KVFileDialogRequest save;
    save.open = false;
    save.title = "Save As";
    save.defaultExt = "kvt";
    ASSERT_TRUE(KVRunFileDialog(save));
    EXPECT_EQ(save.paths, std::vector<std::string>{"/data/out.kvt"});  // the default extension is added
    KVFileDialogRequest open;
    ASSERT_TRUE(KVRunFileDialog(open));
    EXPECT_EQ(open.paths, std::vector<std::string>{"/data/a.kvt"});
    // The request still holds the path from the previous dialog. A cancel has to clear it, or a
    // caller looking at paths would take the old file for a new choice.
    EXPECT_FALSE(KVRunFileDialog(open));
    EXPECT_TRUE(open.paths.empty());
}
