// The companion programs and help: test-only stand-ins in a program folder of the test's own record their start.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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
