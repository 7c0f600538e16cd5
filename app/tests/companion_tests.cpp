// The companion programs and help: test-only stand-ins in a program folder of the test's own record their start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "app_test_util.h"
#include "kv/ui/help.h"

namespace {
namespace fs = std::filesystem;

struct Companions {
    fs::path folder = kvtest::TestPath("program");
    fs::path log = kvtest::TestPath("started.log");
    // The first start's open dialog is cancelled.
    kvtest::Responder startup;
    bool primed = [this] {
        startup.ExpectFileDialogCancel(true);
        return true;
    }();
    kvapptest::AppRun run;
    Companions()
    {
        fs::create_directories(folder);
        setenv("KV_STARTED_LOG", log.c_str(), 1);
        run.app->SetProgramFolder(folder.string() + "/");
        run.app->m_firstRunFolder.clear();  // past the first start's open dialog
    }
    void standIn(const std::string& name)
    {
        const fs::path p = folder / name;
        std::ofstream(p) << "#!/bin/sh\necho \"$0\" >> \"$KV_STARTED_LOG\"\n";
        fs::permissions(p, fs::perms::owner_all);
    }
    // The programs that started, waiting up to five seconds for the first whole line (the stand-in's shell creates
    // the log before it writes to it).
    std::string started(bool expectOne = true)
    {
        auto read = [this] {
            std::ifstream in(log);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        std::string text = read();
        for (int k = 0; expectOne && k < 500 && (text.empty() || text.back() != '\n'); ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            text = read();
        }
        return text;
    }
};
}  // namespace

TEST(Companions, TheFirstStartFindsTheProgramBesideKavrelAndRecordsIt)
{
    Companions c;
    ASSERT_TRUE(c.run.started);
    c.standIn("ZQGeoMap");
    c.run.app->OnMapCalibration();
    EXPECT_EQ(c.started(), (c.folder / "ZQGeoMap").string() + "\n");
    EXPECT_EQ(c.run.app->GetProfileString("ExeLocs", "ZQGeoMap"), (c.folder / "ZQGeoMap").string());
}

TEST(Companions, AMissingProgramAsksToBrowse)
{
    Companions c;
    ASSERT_TRUE(c.run.started);
    kvtest::Responder r;
    // No ends the command; nothing is recorded or started.
    r.Expect("Cannot locate XyzConvert.exe \nWould you like to browse for it!", IDNO);
    c.run.app->OnXyzFileUtilities();
    EXPECT_EQ(c.run.app->GetProfileString("ExeLocs", "XyzConvert"), "");
    // Yes browses; the chosen program is recorded and started.
    c.standIn("elsewhere");
    r.Expect("Cannot locate XyzConvert.exe \nWould you like to browse for it!", IDYES);
    r.ExpectOpenFile({(c.folder / "elsewhere").string()}, [&](const KVFileDialogRequest& q) {
        EXPECT_EQ(q.title, "Executable file");
        EXPECT_EQ(q.filter, "Executable Files (*.exe)|*.exe||");
        EXPECT_EQ(q.fileName, "XyzConvert");
    });
    c.run.app->OnXyzFileUtilities();
    EXPECT_EQ(c.started(), (c.folder / "elsewhere").string() + "\n");
    EXPECT_EQ(c.run.app->GetProfileString("ExeLocs", "XyzConvert"), (c.folder / "elsewhere").string());
    // A recorded path that is gone asks again; a cancelled browse records the old path and the start fails quietly.
    fs::remove(c.folder / "elsewhere");
    r.Expect("Cannot locate XyzConvert.exe \nWould you like to browse for it!", IDYES);
    r.ExpectFileDialogCancel(true);
    c.run.app->OnXyzFileUtilities();
    EXPECT_EQ(c.run.app->GetProfileString("ExeLocs", "XyzConvert"), (c.folder / "elsewhere").string());
}

namespace {
// The processes running the program at path.
std::set<pid_t> running(const fs::path& program)
{
    std::set<pid_t> pids;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
        if (!linkError && exe == program) pids.insert(static_cast<pid_t>(std::stol(name)));
    }
    return pids;
}
}  // namespace

// The two programs built beside Kavrel, started by their commands from the program folder. Offscreen, without a
// display, each gets as far as its first window, which the layer reports on the standard error it inherits from
// here: the map viewer's open dialog, the XYZ utility's main dialog.
TEST(Companions, TheMapViewerAndTheXyzUtilityStartFromTheProgramFolder)
{
    const fs::path bin = KV_PROGRAM_BIN;
    const struct {
        const char* name;
        const char* firstWindow;
    } programs[] = {{"ZQGeoMap", "Open dialog \"Open Image File\" cancelled: no display to show it on"},
                    {"XyzConvert", "dialog \"XyzConvert\" (102) cancelled: no display to show it on"}};
    for (const auto& p : programs) {
        SCOPED_TRACE(p.name);
        // A configuration of some folders only (KV_SUBDIRS) may leave the programs out.
        if (!fs::exists(bin / p.name)) GTEST_SKIP() << p.name << " is not built in this configuration";
        const fs::path program = fs::canonical(bin / p.name);
        Companions c;
        ASSERT_TRUE(c.run.started);
        c.run.app->SetProgramFolder(bin.string() + "/");
        const std::set<pid_t> before = running(program);
        const fs::path errors = kvtest::TestPath(std::string(p.name) + ".err");
        const int saved = ::dup(2);
        const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(file, 0);
        ::dup2(file, 2);  // the started program's standard error
        if (std::string(p.name) == "ZQGeoMap")
            c.run.app->OnMapCalibration();
        else
            c.run.app->OnXyzFileUtilities();
        ::dup2(saved, 2);
        ::close(saved);
        ::close(file);
        EXPECT_EQ(c.run.app->GetProfileString("ExeLocs", p.name), (bin / p.name).string());
        auto text = [&] {
            std::ifstream in(errors);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        for (int k = 0; k < 1000 && text().find(p.firstWindow) == std::string::npos; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_NE(text().find(p.firstWindow), std::string::npos) << text();
        for (pid_t pid : running(program))
            if (!before.count(pid)) ::kill(pid, SIGTERM);
    }
}

TEST(Companions, CheckForUpdatesWithoutAnUpdaterKeepsTheProgramWithoutFiles)
{
    Companions c;
    ASSERT_TRUE(c.run.started);
    const std::string survey = kvapptest::WriteSurvey("a.kvt");
    ASSERT_NE(c.run.app->OpenSurveyFile(OSM_OPEN, nullptr, survey, 0), 0);
    c.run.app->OnCheckForUpdates();
    EXPECT_TRUE(c.run.Sessions().empty());
    EXPECT_NE(c.run.app->m_pMainWnd, nullptr);
    EXPECT_EQ(c.started(false), "");
}

TEST(Companions, CheckForUpdatesAsksToSaveStartsTheUpdaterAndEnds)
{
    Companions c;
    ASSERT_TRUE(c.run.started);
    c.standIn("Updater");
    const std::string survey = kvapptest::WriteSurvey("b.kvt");
    ASSERT_NE(c.run.app->OpenSurveyFile(OSM_OPEN, nullptr, survey, 0), 0);
    c.run.Sessions().front()->changed = TRUE;
    kvtest::Responder r;
    r.ExpectContaining("Do you want to save the changes you made?", IDNO);
    c.run.app->OnCheckForUpdates();
    EXPECT_EQ(c.started(), (c.folder / "Updater").string() + "\n");
    EXPECT_TRUE(c.run.Sessions().empty());
    EXPECT_EQ(c.run.app->m_pMainWnd, nullptr);
}

TEST(Companions, HelpOpensTheStartPage)
{
    Companions c;
    ASSERT_TRUE(c.run.started);
    // The pages as an installed program has them beside its program folder.
    fs::create_directories(KVHelpFolder());
    fs::copy_file(KV_HELP_PAGES "/what_is_kavrel.htm", fs::path(KVHelpFolder()) / "what_is_kavrel.htm",
                  fs::copy_options::overwrite_existing);
    c.run.app->m_pszHelpFilePath = KVHelpFolder();
    std::vector<std::string> opened;
    KVSetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    c.run.app->OnKavrelHelp();
    c.run.app->m_pszHelpFilePath = c.folder.string();  // a folder without the pages: nothing opens
    c.run.app->OnKavrelHelp();
    KVSetUrlOpener({});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/what_is_kavrel.htm"), std::string::npos) << opened[0];
}
