// The machine-wide settings, the server settings, the log and the command-line switches.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <regex>

#include "CmdLineSwitches.h"
#include "ServerSettings.h"
#include "UpdateLog.h"
#include "UpdaterMessages.h"
#include "UpdaterRegistry.h"
#include "UpdaterThreads.h"
#include "kv/sys/folders.h"
#include "kv/testing/recording_target.h"
#include "kv/testing/temp_dir.h"

namespace {
std::string logText()
{
    return kvtest::ReadBytes(kvtest::TestPath(CUpdateLog::kFileName));
}

// Runs body in a child process and gives its exit code.
template <class F>
int inChild(F body)
{
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class Settings : public testing::Test {
protected:
    void SetUp() override { CUpdateLog::Instance().Open(kvtest::TestDir(), "WORKER"); }
    void TearDown() override { CUpdateLog::Instance().Close(); }
    std::string path = kvtest::TestPath("Kavrel.ini");
};
}  // namespace

TEST_F(Settings, ValuesSurviveANewProcess)
{
    ASSERT_EQ(inChild([&] {
                  CUpdaterRegistry registry(path);
                  const std::int64_t year2040 = 2210112000;  // 2040-01-14, past 32 bits
                  return registry.IsOpen() && registry.SetLastFilename("kavrel-20400114-001.zip") &&
                                 registry.SetLastUpdateTime(year2040) && registry.SetValue("Built Date", "20230615")
                             ? 0
                             : 1;
              }),
              0);
    CUpdaterRegistry registry(path);
    ASSERT_TRUE(registry.IsOpen());
    std::string name, day;
    std::int64_t time = 0;
    EXPECT_EQ(registry.GetLastFilename(name), 1);
    EXPECT_EQ(name, "kavrel-20400114-001.zip");
    EXPECT_EQ(registry.GetLastUpdateTime(time), 1);
    EXPECT_EQ(time, 2210112000);
    EXPECT_EQ(registry.GetBuiltDate(day), 1);
    EXPECT_EQ(day, "20230615");
}

TEST_F(Settings, FourByteTimeOfAnOlderInstallationReads)
{
    kvtest::WriteBytes(path, "[Kavrel]\nlastUpdateTime=80B4AC65\n");  // 0x65ACB480, little-endian
    CUpdaterRegistry registry(path);
    std::int64_t time = 0;
    ASSERT_EQ(registry.GetLastUpdateTime(time), 1);
    EXPECT_EQ(time, 0x65ACB480);
}

TEST_F(Settings, MissingAndBadValuesAreLoggedAndFail)
{
    kvtest::WriteBytes(path, "[Kavrel]\nlastUpdateTime=80B4AC\nBuilt Date=2023-06-15\nlastFilename=" +
                                 std::string(250, 'x') + "\n");
    CUpdaterRegistry registry(path);
    ASSERT_TRUE(registry.IsOpen());
    std::string text = "unchanged";
    std::int64_t time = 7;
    EXPECT_EQ(registry.GetLastUpdateTime(time), 0);
    EXPECT_EQ(registry.GetBuiltDate(text), 0);
    EXPECT_EQ(registry.GetLastFilename(text), 0);  // longer than its 200 bytes
    EXPECT_EQ(registry.GetValue("nothing", text), 0);
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(time, 7);
    const std::string log = logText();
    for (const char* line : {"Couldn't get lastUpdateTime", "Couldn't get Built Date", "Couldn't get lastFilename",
                             "Couldn't get nothing"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(Settings, MalformedFilesAreLeftAsTheyAre)
{
    const std::string cases[] = {
        std::string("\x7f\x45\x4c\x46\x02\x01\x01\0\0\0", 10),
        "[Kavrel\nlastFilename=a\n",
        "[Kavrel]\njust words\n",
        "[Kavrel]\n=value\n",
        "[]\n",
    };
    for (const auto& bytes : cases) {
        kvtest::WriteBytes(path, bytes);
        {
            CUpdaterRegistry registry(path);
            EXPECT_FALSE(registry.IsOpen());
            EXPECT_EQ(registry.SetLastFilename("kavrel-20240101-001.zip"), 0);
            EXPECT_EQ(registry.SetLastUpdateTime(1), 0);
        }
        EXPECT_EQ(kvtest::ReadBytes(path), bytes);
    }
    EXPECT_NE(logText().find("Registry error: " + path + " is not a settings file"), std::string::npos);
}

TEST_F(Settings, ProgramFolderFromPathElseBesideTheMainProgram)
{
    kvtest::WriteBytes(path, "[Kavrel]\nPath=/opt/kavrel\n");
    CUpdaterRegistry registry(path);
    std::string folder;
    ASSERT_EQ(registry.GetProgramFolder(folder), 1);
    EXPECT_EQ(folder, "/opt/kavrel");

    // Without "Path": the running program's folder only when the main program lies there (the build's program
    // folder holds it once the main program is built).
    kvtest::WriteBytes(path, "[Kavrel]\n");
    CUpdaterRegistry bare(path);
    folder.clear();
    struct stat st { };
    const bool beside = ::stat(KVJoinPath(KVProgramFolder(), "Kavrel").c_str(), &st) == 0;
    EXPECT_EQ(bare.GetProgramFolder(folder), beside ? 1 : 0);
    EXPECT_EQ(folder, beside ? KVProgramFolder() : std::string());
    EXPECT_NE(logText().find("Couldn't get Path"), std::string::npos);
    if (!beside) EXPECT_NE(logText().find("Couldn't open "), std::string::npos);
}

TEST_F(Settings, UpdateKeyOnlyFromAFileNobodyElseCanChange)
{
    const std::string key(64, 'a');
    kvtest::WriteBytes(path, "[Kavrel]\nUpdate Key=" + key + "\n");
    std::array<std::uint8_t, 32> read{};
    ::chmod(path.c_str(), 0644);
    EXPECT_TRUE(CUpdaterRegistry(path).GetUpdateKey(read));
    EXPECT_EQ(read[0], 0xaa);
    ::chmod(path.c_str(), 0664);
    EXPECT_FALSE(CUpdaterRegistry(path).GetUpdateKey(read));
    ::chmod(path.c_str(), 0646);
    EXPECT_FALSE(CUpdaterRegistry(path).GetUpdateKey(read));
    ::chmod(path.c_str(), 0644);
    kvtest::WriteBytes(path, "[Kavrel]\n; not hex\nUpdate Key=" + std::string(63, 'a') + "g\n");
    EXPECT_FALSE(CUpdaterRegistry(path).GetUpdateKey(read));
}

TEST_F(Settings, UnprivilegedUserGetsNoAdminPrivs)
{
    // The settings of a folder that only root may write, looked at by a process that dropped to "nobody".
    ::chmod(kvtest::TestDir().c_str(), 0755);
    kvtest::WriteBytes(path, "[Kavrel]\nBuilt Date=20230615\n");
    ::chmod(path.c_str(), 0644);
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
    const int code = inChild([&] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 3;
        CUpdaterRegistry registry(path);
        kvtest::RecordingTarget dialog;
        dialog.TextParams(UM_UPDATER_COMMAND, true, false);
        std::atomic<bool> abort{false};
        CUpdaterThreadParams params;
        params.dialog = &dialog;
        params.registry = &registry;
        params.abort = &abort;
        UpdateCheckThread(params);
        const auto sent = dialog.Messages(UM_UPDATER_COMMAND);
        return !registry.IsOpen() && sent.size() == 1 && sent[0].wText == "NO-ADMIN-PRIVS" ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(kvtest::ReadBytes(path), "[Kavrel]\nBuilt Date=20230615\n");
}

TEST(UpdateLogFile, LineLayoutAndRoles)
{
    CUpdateLog& log = CUpdateLog::Instance();
    log.Open(kvtest::TestDir(), "WORKER");
    ASSERT_TRUE(log.IsOpen());
    EXPECT_TRUE(log.Write("APPLICATION LAUNCH"));
    EXPECT_TRUE(log.Write("Curl error: 530 Login\r\nincorrect."));
    log.Close();
    EXPECT_FALSE(log.Write("after close"));
    const std::string text = logText();
    const std::regex line(
        R"(^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123]\d )"
        R"(\d\d:\d\d:\d\d \d{4}: WORKER: [^\r\n]*\r\n)");
    std::smatch m;
    std::string rest = text;
    int lines = 0;
    while (std::regex_search(rest, m, line) && m.position(0) == 0) {
        ++lines;
        rest = m.suffix();
    }
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(rest, "\r\n");  // the empty line at the close
    EXPECT_NE(text.find("WORKER: Curl error: 530 Login  incorrect.\r\n"), std::string::npos);
    EXPECT_EQ(CUpdateLog::FormatLine(0, "HELPER", "x").substr(19), " 1970: HELPER: x");

    // Appended, the content kept.
    log.Open(kvtest::TestDir(), "WORKER");
    log.Write("again");
    log.Close();
    EXPECT_EQ(logText().substr(0, text.size()), text);
}

TEST(UpdateLogFile, HelperLogsInTheDataHomeElseTheHome)
{
    const std::string data = kvtest::TestPath("data");
    ::mkdir(data.c_str(), 0755);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    CUpdateLog::Instance().Open("/nonexistent", "HELPER");
    EXPECT_EQ(CUpdateLog::Instance().Path(), data + "/" + CUpdateLog::kFileName);
    CUpdateLog::Instance().Close();

    unsetenv("XDG_DATA_HOME");
    CUpdateLog::Instance().Open("/nonexistent", "HELPER");
    EXPECT_TRUE(CUpdateLog::Instance().Write("APPLICATION LAUNCH"));
    CUpdateLog::Instance().Close();
    EXPECT_NE(kvtest::ReadBytes(std::string(std::getenv("HOME")) + "/" + CUpdateLog::kFileName)
                  .find("HELPER: APPLICATION LAUNCH"),
              std::string::npos);

    // A log that cannot be opened turns logging off, silently.
    CUpdateLog::Instance().Open("/nonexistent", "WORKER");
    EXPECT_FALSE(CUpdateLog::Instance().IsOpen());
    EXPECT_FALSE(CUpdateLog::Instance().Write("x"));
}

TEST(ServerSettingsFile, RefusalsTable)
{
    CUpdateLog::Instance().Open(kvtest::TestDir(), "WORKER");
    const std::string path = kvtest::TestPath(CServerSettings::kFileName);
    const std::string good =
        "[Server]\nUrl=ftp://127.0.0.1:2121/updates/\nUser=kavrel\nPassword=s3cr3t-Pw\nCAFile=/x/ca.pem\n";
    const struct {
        std::string bytes;
        mode_t mode;
        bool ok;
    } cases[] = {
        {good, 0600, true},
        {good, 0400, true},
        {good, 0640, false},
        {good, 0604, false},
        {good, 0610, false},
        {"[Server]\nUrl=http://127.0.0.1/updates/\nUser=a\nPassword=s3cr3t-Pw\n", 0600, false},
        {"[Server]\nUrl=ftp://127.0.0.1/updates\nUser=a\nPassword=s3cr3t-Pw\n", 0600, false},
        {"[Server]\nUrl=ftp://kavrel:s3cr3t-Pw@127.0.0.1/updates/\n", 0600, false},
        {"[Server]\nUrl=\n", 0600, false},
        {std::string("[Server]\nPassword=s3cr3t-Pw\0\n", 29), 0600, false},
    };
    for (const auto& c : cases) {
        ::unlink(path.c_str());
        kvtest::WriteBytes(path, c.bytes);
        ::chmod(path.c_str(), c.mode);
        CServerSettings read;
        EXPECT_EQ(CServerSettings::Load(path, read), c.ok) << c.bytes << " mode " << std::oct << c.mode;
        if (c.ok) {
            EXPECT_EQ(read.url, "ftp://127.0.0.1:2121/updates/");
            EXPECT_EQ(read.user, "kavrel");
            EXPECT_EQ(read.password, "s3cr3t-Pw");
            EXPECT_EQ(read.caFile, "/x/ca.pem");
        }
    }
    CServerSettings read;
    EXPECT_FALSE(CServerSettings::Load(kvtest::TestPath("missing.ini"), read));
    CUpdateLog::Instance().Close();
    const std::string log = logText();
    EXPECT_NE(log.find("others than its owner may read or change the file"), std::string::npos);
    EXPECT_NE(log.find("must not carry the login"), std::string::npos);
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos);
}

TEST(CommandLine, UpdaterRoleSwitch)
{
    const struct {
        std::vector<const char*> args;
        bool worker;
    } cases[] = {
        {{"Updater"}, false},
        {{"Updater", "-perform"}, true},
        {{"Updater", "x", "-perform", "y"}, true},
        {{"Updater", "-Perform"}, false},
        {{"Updater", "perform"}, false},
        {{"Updater", "-performs"}, false},
    };
    for (const auto& c : cases) {
        CCmdLineSwitches switches;
        const int n = switches.Parse(static_cast<int>(c.args.size()), c.args.data());
        EXPECT_EQ(n >= 1 && switches.HasSwitch("-perform"), c.worker) << c.args.size();
    }
}
