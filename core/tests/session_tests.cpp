// The session of an open survey file: opening through a numbered work copy, reading in place, saving, saving in
// another format through the import and export library (here the stand-in built beside this program), and the end
// of a session.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "kv/core/FileSession.h"
#include "kv/core/PercentDialog.h"
#include "kv/prompt.h"
#include "kv/sys/error.h"
#include "kv/sys/folders.h"
#include "kv/testing/recording_target.h"
#include "kv/testing/recording_view.h"
#include "kv/testing/responder.h"
#include "kv/ui/doc.h"
#include "kv/ui/view.h"
#include "kv/user_messages.h"
#include "session_test_util.h"
#include "survey_test_util.h"

using kvtest::SurveyFixture;

// The calls that wait for the disk, counted wherever in this program they are made: the libraries' calls reach
// these definitions before the C library's own, which they then call.
namespace {
std::atomic<int> diskWaits{0};

template <class Proc>
Proc next(const char* name)
{
    return reinterpret_cast<Proc>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int fsync(int fd)
{
    ++diskWaits;
    static const auto real = next<int (*)(int)>("fsync");
    return real(fd);
}

extern "C" __attribute__((visibility("default"))) int fdatasync(int fd)
{
    ++diskWaits;
    static const auto real = next<int (*)(int)>("fdatasync");
    return real(fd);
}

extern "C" __attribute__((visibility("default"))) int syncfs(int fd)
{
    ++diskWaits;
    static const auto real = next<int (*)(int)>("syncfs");
    return real(fd);
}

extern "C" __attribute__((visibility("default"))) void sync()
{
    ++diskWaits;
    static const auto real = next<void (*)()>("sync");
    real();
}

namespace {

// What the percent windows of a session showed.
struct PercentLog {
    int made = 0;
    int gone = 0;
    std::vector<int> percents;  // UM_COPY_PERCENT as received
    std::vector<int> bar;  // the bar after each
    std::vector<std::string> texts;  // the percent text after each
    std::string caption;
    bool visible = false;
};

class RecordingPercentDialog : public CPercentDialog {
public:
    explicit RecordingPercentDialog(PercentLog& log) : m_log(log) { ++m_log.made; }
    ~RecordingPercentDialog() override { ++m_log.gone; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const LRESULT r = CPercentDialog::WindowProc(message, wParam, lParam);
        if (message == UM_COPY_PERCENT) {
            m_log.percents.push_back(static_cast<int>(wParam));
            m_log.bar.push_back(m_progress.GetPos());
            m_log.texts.push_back(m_percent);
            m_log.caption = GetWindowText();
            m_log.visible = IsWindowVisible();
        }
        return r;
    }

private:
    PercentLog& m_log;
};

// Sessions make recording percent windows while it lives.
class RecordPercentWindows {
public:
    RecordPercentWindows()
    {
        m_previous = CPercentDialog::SetMaker([this] { return std::make_unique<RecordingPercentDialog>(log); });
    }
    ~RecordPercentWindows() { CPercentDialog::SetMaker(m_previous); }
    PercentLog log;

private:
    CPercentDialog::Maker m_previous;
};

std::string tmpFolder()
{
    return KVUserKavrelTempFolder(false);
}

std::string surveyPath(const std::string& name = "survey.kvt")
{
    return kvtest::TestPath(name);
}

std::string writeSurvey(const std::string& name = "survey.kvt")
{
    return kvtest::AllTypesFixture().Write(surveyPath(name));
}

// A file of one double channel of n locations.
SurveyFixture doubles(long n)
{
    SurveyFixture s;
    s.lines = {{"L1", n}};
    kvtest::FixtureChannel c;
    c.name = "X";
    c.units = "m";
    c.dataType = 1;
    for (long k = 0; k < n; ++k) c.values.push_back(0.5 * static_cast<double>(k));
    s.channels = {c};
    return s;
}

double cell(CKVFileUtil& f, int chan, int line, long location)
{
    float fv;
    double dv = 0;
    int iv;
    std::int32_t lv;
    std::string sv;
    DataType type;
    f.GetData(chan, line, location, fv, dv, iv, lv, sv, type);
    return dv;
}

// Edits the work copy as a view would: a value of the double channel, and a deleted location.
void editWorkCopy(CFileSession& s)
{
    long location = 1;
    std::string text = "123.5";
    s.fileAccess.AlterData(2, 1, &location, &text, 1);
    s.fileAccess.MarkLocation(2, 0, 1);
    s.changed = TRUE;
}

// The session-end notices a view got.
std::vector<std::pair<WPARAM, LPARAM>> endsOf(const kvtest::RecordingView& view)
{
    std::vector<std::pair<WPARAM, LPARAM>> out;
    for (const auto& n : view.Notices(UM_SESSION_END)) out.push_back({n.wParam, n.lParam});
    return out;
}

}  // namespace

TEST(SessionLifecycle, WorkCopyIsNumberedAndGoesWithTheSession)
{
    const std::string path = writeSurvey();
    const std::string original = kvtest::ReadBytes(path);
    // A copy left by a crash holds the user's only edits: it is skipped, never replaced or removed.
    KVMakeFolders(tmpFolder());
    const std::string stale = tmpFolder() + "/survey.kv~1";
    kvtest::WriteBytes(stale, "left by a crash");
    {
        CFileSession first;
        std::string p = path;
        ASSERT_EQ(first.Open(OSM_OPEN, nullptr, p, 0), 1);
        EXPECT_EQ(first.fileAccess.GetKVFileName(), tmpFolder() + "/survey.kv~2");
        EXPECT_EQ(first.GetFileName(), path);
        EXPECT_EQ(first.GetFileMode(), SVY_READ_WRITE);
        EXPECT_EQ(first.IsFileChanged(), 0);
        EXPECT_EQ(kvtest::ReadBytes(tmpFolder() + "/survey.kv~2"), original);
        EXPECT_EQ(first.fileAccess.GetChannelNumber(), 6);
        {
            // The same file opened once more gets the next number.
            CFileSession second;
            std::string q = path;
            ASSERT_EQ(second.Open(OSM_OPEN, nullptr, q, 0), 1);
            EXPECT_EQ(second.fileAccess.GetKVFileName(), tmpFolder() + "/survey.kv~3");
        }
        EXPECT_EQ(EntriesOf(tmpFolder()), (std::vector<std::string>{"survey.kv~1", "survey.kv~2"}));
    }
    // Closing removed the session's own copies only; the file itself is as it was.
    EXPECT_EQ(EntriesOf(tmpFolder()), (std::vector<std::string>{"survey.kv~1"}));
    EXPECT_EQ(kvtest::ReadBytes(stale), "left by a crash");
    EXPECT_EQ(kvtest::ReadBytes(path), original);
}

// The work copy is scratch: it is made without waiting for the disk (a crash loses nothing the user keeps), in
// several steps of the kernel's copy for a file of some megabytes, and its bytes are the file's. The user's file
// stays as it was, the same file with the same bytes and time, through the open and the edits; only Save writes
// it, and that waits for the disk.
TEST(SessionLifecycle, WorkCopyIsScratchAndTheFileStaysUntouched)
{
    RecordPercentWindows windows;
    const std::string path = doubles(330000).Write(surveyPath("big.kvt"));
    const std::string original = kvtest::ReadBytes(path);
    struct stat before { };
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    CFileSession s;
    std::string p = path;
    diskWaits = 0;
    ASSERT_EQ(s.Open(OSM_OPEN, nullptr, p, 0), 1);
    EXPECT_EQ(diskWaits.load(), 0);
    EXPECT_GE(windows.log.percents.size(), 3u);
    const std::string work = s.fileAccess.GetKVFileName();
    EXPECT_EQ(kvtest::ReadBytes(work), original);

    long location = 3;
    std::string text = "-7.25";
    s.fileAccess.AlterData(0, 0, &location, &text, 1);
    s.changed = TRUE;
    EXPECT_NE(kvtest::ReadBytes(work), original);
    EXPECT_EQ(diskWaits.load(), 0);
    struct stat after { };
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(kvtest::ReadBytes(path), original);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    ASSERT_EQ(s.SaveFile(nullptr), 1);
    EXPECT_GT(diskWaits.load(), 0);
    CKVFileUtil saved;
    ASSERT_EQ(saved.SetFileName(path, SVY_READ_ONLY, nullptr), 1);
    EXPECT_EQ(cell(saved, 0, 0, 3), -7.25);
}

TEST(SessionLifecycle, SaveWritesTheEditIntoTheSurveyFile)
{
    const std::string path = writeSurvey();
    CFileSession s;
    std::string p = path;
    ASSERT_EQ(s.Open(OSM_OPEN, nullptr, p, 0), 1);
    editWorkCopy(s);
    // The survey file itself is not touched by edits.
    EXPECT_EQ(kvtest::ReadBytes(path), kvtest::AllTypesFixture().Bytes());

    kvtest::RecordingTarget owner;
    owner.TextParams(UM_STATUS_PROGRESS, true, true);
    ASSERT_EQ(s.SaveFile(&owner), 1);
    EXPECT_EQ(s.IsFileChanged(), 0);
    ASSERT_FALSE(owner.Messages(UM_STATUS_PROGRESS).empty());
    EXPECT_EQ(owner.Messages(UM_STATUS_PROGRESS).back().wText, "FINISH");

    CKVFileUtil saved;
    ASSERT_EQ(saved.SetFileName(path, SVY_READ_ONLY, nullptr), 1);
    // Line 2 lost its deleted first location, so the edited location 1 is now the first.
    EXPECT_EQ(saved.GetProfileLocationNum(2, 0), 2);
    EXPECT_EQ(cell(saved, 1, 2, 0), 123.5);
    EXPECT_EQ(cell(saved, 1, 0, 1), 500010.25);
    // The session goes on with its work copy: the mark is still in force there.
    EXPECT_EQ(s.fileAccess.IsLocMarkedToDelete(2, 0), 1);
    EXPECT_EQ(s.fileAccess.GetProfileLocationNum(2, 0), 3);
}

TEST(SessionLifecycle, ReadOnlyOpenReadsInPlaceAndIsNeverWritten)
{
    const std::string path = writeSurvey();
    const std::string original = kvtest::ReadBytes(path);
    {
        CFileSession s;
        std::string p = path;
        ASSERT_EQ(s.Open(OSM_OPEN, nullptr, p, 1), 1);
        EXPECT_EQ(s.GetFileMode(), SVY_READ_ONLY);
        EXPECT_EQ(s.fileAccess.GetKVFileName(), path);
        EXPECT_TRUE(EntriesOf(tmpFolder()).empty());
        // Even when asked to, Save does not rewrite the file from itself.
        s.changed = TRUE;
        EXPECT_EQ(s.SaveFile(nullptr), 0);
        EXPECT_EQ(s.IsFileChanged(), 1);
    }
    EXPECT_EQ(kvtest::ReadBytes(path), original);
    EXPECT_EQ(filesInTestDir(), (std::vector<std::string>{"survey.kvt"}));
}

TEST(SessionLifecycle, FailedSaveKeepsTheFileAndTheChangedFlag)
{
    const std::string path = writeSurvey();
    const std::string original = kvtest::ReadBytes(path);
    CFileSession s;
    std::string p = path;
    ASSERT_EQ(s.Open(OSM_OPEN, nullptr, p, 0), 1);
    editWorkCopy(s);
    {
        kvtest::Responder prompts;
        prompts.Expect("File could not be saved", IDOK);
        FileSizeLimit limit(original.size() / 2);
        EXPECT_EQ(s.SaveFile(nullptr), 0);
    }
    EXPECT_EQ(s.IsFileChanged(), 1);
    EXPECT_EQ(kvtest::ReadBytes(path), original);
    EXPECT_EQ(filesInTestDir(), (std::vector<std::string>{"survey.kvt"}));
    // With room again the same save goes through.
    EXPECT_EQ(s.SaveFile(nullptr), 1);
    EXPECT_EQ(s.IsFileChanged(), 0);
    EXPECT_NE(kvtest::ReadBytes(path), original);
}

TEST(SessionLifecycle, FilesThatCannotBeOpened)
{
    struct Case {
        const char* what;
        std::string bytes;  // the file's contents; none when absent
        bool exists;
        std::string message;  // the one message shown, if any
    };
    const std::vector<Case> cases = {
        {"plain text", "just some notes\n", true, ""},
        {"empty file", "", true, ""},
        {"header without data", "PROFILES START\nA,1\nPROFILES END\nCHANNELS START\nX,m,0,1,1\nCHANNELS END\n", true,
         ""},
        {"no such file", "", false, KVErrorText(ENOENT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = surveyPath("bad.kvt");
        std::filesystem::remove(path);
        if (c.exists) kvtest::WriteBytes(path, c.bytes);
        kvtest::Responder prompts;
        if (!c.message.empty()) prompts.Expect(c.message, IDOK);
        CFileSession s;
        std::string p = path;
        EXPECT_EQ(s.Open(OSM_OPEN, nullptr, p, 0), 0);
        // No work copy is left behind, not even while the failed session still exists.
        EXPECT_TRUE(EntriesOf(tmpFolder()).empty());
        if (!c.message.empty()) {
            ASSERT_EQ(prompts.Seen().size(), 1u);
            EXPECT_EQ(prompts.Seen()[0].caption, "Error");
            EXPECT_EQ(prompts.Seen()[0].type & MB_ICONMASK, MB_ICONINFORMATION);
        }
        if (c.exists) {
            EXPECT_EQ(kvtest::ReadBytes(path), c.bytes);
        }
    }
}

TEST(SessionLifecycle, CopyProgressInTheFileCopyWindow)
{
    RecordPercentWindows windows;
    // Nearly three blocks of the copy: the window moves from 0 to 100.
    const SurveyFixture big = doubles(330000);
    const std::string path = big.Write(surveyPath("big.kvt"));
    {
        CFileSession s;
        std::string p = path;
        ASSERT_EQ(s.Open(OSM_OPEN, nullptr, p, 0), 1);
    }
    const PercentLog& log = windows.log;
    EXPECT_EQ(log.made, 1);
    EXPECT_EQ(log.gone, 1);
    EXPECT_EQ(log.caption, "File Copy");
    EXPECT_TRUE(log.visible);
    ASSERT_GE(log.percents.size(), 3u);
    EXPECT_EQ(log.percents.front(), 0);
    EXPECT_EQ(log.percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(log.percents.begin(), log.percents.end()));
    EXPECT_GT(log.percents[1], 0);
    EXPECT_LT(log.percents[1], 100);
    EXPECT_EQ(log.bar, log.percents);
    EXPECT_EQ(log.texts.back(), "100%");
    EXPECT_EQ(log.texts.front(), "0%");
}

TEST(SessionLifecycle, CopyOfAnEmptyFileShowsZero)
{
    RecordPercentWindows windows;
    const std::string path = surveyPath("empty.kvt");
    kvtest::WriteBytes(path, "");
    CFileSession s;
    std::string p = path;
    EXPECT_EQ(s.Open(OSM_OPEN, nullptr, p, 0), 0);
    EXPECT_EQ(windows.log.percents, std::vector<int>{0});
    EXPECT_EQ(windows.log.gone, 1);
}

TEST(SessionLifecycle, FailedCopyLeavesNoPartialCopy)
{
    RecordPercentWindows windows;
    const std::string path = doubles(40000).Write(surveyPath());
    kvtest::Responder prompts;
    prompts.Expect(KVErrorText(EFBIG), IDOK);
    CFileSession s;
    std::string p = path;
    {
        FileSizeLimit limit(100000);
        EXPECT_EQ(s.Open(OSM_OPEN, nullptr, p, 0), 0);
    }
    ASSERT_EQ(prompts.Seen().size(), 1u);
    EXPECT_EQ(prompts.Seen()[0].caption, "Error");
    EXPECT_EQ(prompts.Seen()[0].owner, nullptr);
    // Not even a hidden part of the copy stays in the folder, and the window is gone.
    EXPECT_TRUE(EntriesOf(tmpFolder()).empty());
    EXPECT_EQ(windows.log.made, 1);
    EXPECT_EQ(windows.log.gone, 1);
}

TEST(SessionLifecycle, NoTempFolderNoWorkCopy)
{
    const std::string path = writeSurvey();
    const std::string blocked = kvtest::TestPath("not-a-folder");
    kvtest::WriteBytes(blocked, "");
    setenv("XDG_DATA_HOME", blocked.c_str(), 1);
    CFileSession s;
    std::string p = path;
    EXPECT_EQ(s.Open(OSM_OPEN, nullptr, p, 0), 0);
    EXPECT_EQ(s.GetFileName(), path);
    EXPECT_EQ(s.GetFileMode(), SVY_CLOSED);
    EXPECT_EQ(s.SaveFile(nullptr), 0);
}

TEST(SessionLifecycle, OpenAsksForTheFileWhenNoneIsGiven)
{
    const std::string path = writeSurvey();
    {
        // The open dialog, its read-only box ticked: the file is read in place.
        ScopedFileDialogs dialogs;
        dialogs->steps = {Choose(path, true)};
        CFileSession s;
        std::string p;
        ASSERT_EQ(s.Open(OSM_OPEN, nullptr, p, 0), 1);
        EXPECT_EQ(p, path);
        EXPECT_EQ(s.GetFileMode(), SVY_READ_ONLY);
        ASSERT_EQ(dialogs->seen.size(), 1u);
        const auto& r = dialogs->seen[0];
        EXPECT_TRUE(r.open);
        EXPECT_EQ(r.title, "Open KVT file");
        EXPECT_EQ(r.filter, "KVT files (*.kvt;*.svy)|*.kvt;*.svy|");
        EXPECT_EQ(r.flags, OFN_FILEMUSTEXIST);  // the read-only box is shown
        EXPECT_EQ(r.owner, nullptr);
    }
    {
        // Without the tick the file gets a work copy.
        ScopedFileDialogs dialogs;
        dialogs->steps = {Choose(path, false)};
        CFileSession s;
        std::string p;
        ASSERT_EQ(s.Open(OSM_OPEN, nullptr, p, 1), 1);
        EXPECT_EQ(s.GetFileMode(), SVY_READ_WRITE);
    }
    {
        // Cancel: nothing is opened and the path stays empty.
        ScopedFileDialogs dialogs;
        dialogs->steps = {Cancel()};
        CFileSession s;
        std::string p;
        EXPECT_EQ(s.Open(OSM_OPEN, nullptr, p, 0), 0);
        EXPECT_EQ(p, "");
        EXPECT_EQ(s.GetFileMode(), SVY_CLOSED);
    }
    {
        // Save-as mode with no path asks nothing and opens nothing; with a path it opens it like an open.
        ScopedFileDialogs dialogs;
        CFileSession s;
        std::string p;
        EXPECT_EQ(s.Open(OSM_SAVE_AS, nullptr, p, 0), 0);
        EXPECT_TRUE(dialogs->seen.empty());
        CFileSession t;
        std::string q = path;
        EXPECT_EQ(t.Open(OSM_SAVE_AS, nullptr, q, 0), 1);
        EXPECT_EQ(t.GetFileMode(), SVY_READ_WRITE);
    }
    {
        // The save dialog of the prompt.
        ScopedFileDialogs dialogs;
        dialogs->steps = {Choose(surveyPath("other.kvt"))};
        CFileSession s;
        std::string name = "proposed.kvt";
        FileType type = FT_SURVEY;
        int ro = 1;
        EXPECT_EQ(s.PromptForFileName(name, 0, OFN_HIDEREADONLY, OSM_SAVE_AS, type, ro), 1);
        EXPECT_EQ(name, surveyPath("other.kvt"));
        EXPECT_EQ(ro, 0);
        const auto& r = dialogs->seen.at(0);
        EXPECT_FALSE(r.open);
        EXPECT_EQ(r.title, "Save As");
        EXPECT_EQ(r.filter, "KVT files (*.kvt)|*.kvt|");
        EXPECT_EQ(r.fileName, "proposed.kvt");
        // Modes without a dialog give 0 and leave the name.
        EXPECT_EQ(s.PromptForFileName(name, 0, 0, OSM_IMPORT, type, ro), 0);
        EXPECT_EQ(name, surveyPath("other.kvt"));
        EXPECT_EQ(dialogs->seen.size(), 1u);
    }
}

TEST(SessionLifecycle, EndTellsTheSpreadsheetView)
{
    const std::string path = writeSurvey();
    CDocument document;
    document.m_bAutoDelete = FALSE;
    kvtest::RecordingView view;
    view.CreateMessageOnly();
    document.AddView(&view);
    {
        CFileSession s;
        std::string p = path;
        ASSERT_EQ(s.Open(OSM_OPEN, nullptr, p, 0), 1);
        s.SetSSDocument(&document);
        s.ssCreated = TRUE;
        EXPECT_EQ(s.GetSSDocument(), &document);
    }
    EXPECT_EQ(endsOf(view), (std::vector<std::pair<WPARAM, LPARAM>>{{0, 0}}));
    EXPECT_TRUE(EntriesOf(tmpFolder()).empty());
    // A session without documents sends nothing and still removes its copy.
    {
        CFileSession s;
        std::string p = path;
        ASSERT_EQ(s.Open(OSM_OPEN, nullptr, p, 0), 1);
        EXPECT_EQ(EntriesOf(tmpFolder()).size(), 1u);
    }
    EXPECT_EQ(endsOf(view).size(), 1u);
    EXPECT_TRUE(EntriesOf(tmpFolder()).empty());
}

TEST(SessionLifecycle, SaveNeedsTheRightToWriteTheFile)
{
    // The administrator's read-only file in the administrator's folder, opened by an ordinary user: the work copy
    // is the user's to edit, but the file cannot be saved.
    ::chmod(kvtest::TestDir().c_str(), 0755);
    const std::string data = kvtest::TestPath("child-data");
    std::filesystem::create_directories(data);
    GiveToUnprivileged(data);
    const std::string path = writeSurvey();
    ::chmod(path.c_str(), 0444);
    const std::string original = kvtest::ReadBytes(path);
    const std::string got = RunAsUnprivileged([&] {
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        // No windows in the child: it shares nothing of the parent's window system.
        CPercentDialog::SetMaker([] { return std::unique_ptr<CPercentDialog>(); });
        kvtest::Responder prompts;
        prompts.Expect("Access denied!", IDOK);
        std::ostringstream out;
        CFileSession s;
        std::string p = path;
        out << s.Open(OSM_OPEN, nullptr, p, 0);
        editWorkCopy(s);
        out << " " << s.GetFileMode() << " " << cell(s.fileAccess, 1, 2, 1);
        out << " " << s.SaveFile(nullptr) << " " << s.IsFileChanged() << " " << prompts.Done();
        return out.str();
    });
    EXPECT_EQ(got, "1 0 123.5 0 1 1");
    EXPECT_EQ(kvtest::ReadBytes(path), original);
}

TEST(PercentWindow, BarAndTextFollowThePercent)
{
    CPercentDialog dialog;
    ASSERT_TRUE(dialog.Create(CPercentDialog::IDD, nullptr));
    EXPECT_TRUE(dialog.IsWindowVisible());
    int lower = -1, upper = -1;
    dialog.m_progress.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 100);
    EXPECT_EQ(dialog.GetDlgItemText(CPercentDialog::IDC_PERCENT_TEXT), "0%");
    EXPECT_EQ(SendMessage(dialog.GetSafeHwnd(), UM_COPY_PERCENT, 42, 0), 0);
    EXPECT_EQ(dialog.m_progress.GetPos(), 42);
    EXPECT_EQ(dialog.GetDlgItemText(CPercentDialog::IDC_PERCENT_TEXT), "42%");
    dialog.SetPercent(100);
    EXPECT_EQ(dialog.GetDlgItemText(CPercentDialog::IDC_PERCENT_TEXT), "100%");
    dialog.SetWindowText("Insert record(s) to file");
    EXPECT_EQ(dialog.GetWindowText(), "Insert record(s) to file");
    EXPECT_TRUE(dialog.DestroyWindow());
}
