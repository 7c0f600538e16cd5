// The update server client against a real FTPS server on the loopback.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "Ftp.h"
#include "UpdateLog.h"
#include "UpdaterMessages.h"
#include "UpdaterRegistry.h"
#include "UpdaterThreads.h"
#include "kv/testing/temp_dir.h"
#include "updater_test_support.h"

using namespace updatertest;
namespace fs = std::filesystem;

namespace {
// Drives CFtp directly. The DialogStandIn records what the client would show, put() fills the
// folder the server offers, and the program folder receives the downloads. The abort flag is a
// member so that a message hook can set it in the middle of a transfer.
class Ftps : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        fs::create_directories(remote);
    }
    void put(const std::string& name, const std::string& bytes) { kvtest::WriteBytes(remote + "/" + name, bytes); }
    // An empty password means the server's right one, so only the login test passes its own. The
    // CA file comes from the same server, which is what lets its certificate verify. The pause is
    // set to 0 so that retries do not slow the tests down.
    std::unique_ptr<CFtp> client(const FtpsServer& server, const std::string& password = {})
    {
        auto ftp = std::make_unique<CFtp>(&dialog);
        CServerSettings settings{server.Url(), "kavrel", password.empty() ? server.Password() : password,
                                 server.CaFile()};
        ftp->SetServer(settings);
        ftp->SetLocalFolder(program);
        ftp->SetPause(0);
        return ftp;
    }
    // Neither the log nor anything shown carries the secret.
    void expectNoSecret(const std::string& secret)
    {
        EXPECT_EQ(log().find(secret), std::string::npos);
        for (const auto& m : dialog.Messages()) EXPECT_EQ(m.text.find(secret), std::string::npos) << m.text;
    }

    std::string remote = kvtest::TestPath("remote");
    DialogStandIn dialog;
    std::atomic<bool> abort{false};
};
}  // namespace

TEST_F(Ftps, CraftedListingGivesOnlyArchiveNames)
{
    ServerOptions options;
    // A fixed listing, because names with "../" or a folder in front could not come from real
    // files in the served folder. Of the six lines three survive: the two with a path are refused
    // and logged, and notes.txt is no archive name.
    options.nlst = "kavrel-20240103-001.zip\r\n"
                   "../kavrel-20240101-002.zip\r\n"
                   "a/kavrel-20240101-003.zip\r\n"
                   "KAVREL-20240102-001.ZIP\r\n"
                   "kavrel-20240104-001.zip\n"
                   "notes.txt\r\n";
    FtpsServer server(remote, options);
    auto ftp = client(server);
    ASSERT_TRUE(ftp->ListUpdates(abort));
    std::vector<std::string> names;
    ftp->GetUpdateNames(names);
    // The server sends CR LF line ends (and one LF alone); libcurl hands over LF alone: every line counts.
    const std::vector<std::string> expected = {"KAVREL-20240102-001.ZIP", "kavrel-20240103-001.zip",
                                               "kavrel-20240104-001.zip"};
    EXPECT_EQ(names, expected);
    EXPECT_NE(log().find("no update archive name: ../kavrel-20240101-002.zip"), std::string::npos);
    EXPECT_NE(log().find("no update archive name: a/kavrel-20240101-003.zip"), std::string::npos);
    // TLS on both connections, the login after it.
    const auto commands = server.Commands();
    // The next lines read entries 0 and 1, so a shorter record has to stop the test here.
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[0], "AUTH TLS");
    EXPECT_EQ(commands[1], "USER kavrel");
    // AUTH TLS protects the control connection only. PROT P is the command that asks for
    // encryption on the data connection, over which listings and files travel.
    EXPECT_EQ(server.Count("PROT P"), 1);
    expectNoSecret(server.Password());
}

TEST_F(Ftps, FolderListingAndTheNewArchives)
{
    for (const char* name : {"kavrel-20230101-001.zip", "kavrel-20240201-001.zip", "KAVREL-20240301-001.ZIP",
                             "kavrel-20240115-001.zip", "readme.txt"})
        put(name, "x");
    // A folder whose name merely begins like an archive must not count as one.
    fs::create_directories(remote + "/kavrel-20240401-001.zip.d");
    FtpsServer server(remote);
    auto ftp = client(server);
    // Two dates are given, and an archive must be later than both. 20240115 lies after 20231231
    // but before 20240120, so it drops out along with 20230101, and the archives of 20240201 and
    // 20240301 remain.
    ASSERT_TRUE(ftp->FindUpdates("20231231", "20240120", abort, ""));
    std::vector<std::string> names;
    ftp->GetUpdateNames(names);
    // The order goes by date and not by bytes: "K" sorts before "k", so a plain string sort would
    // put the upper-case name first.
    const std::vector<std::string> expected = {"kavrel-20240201-001.zip", "KAVREL-20240301-001.ZIP"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(ftp->GetUpdateCount(), 2);
}

TEST_F(Ftps, DownloadResumesAPartialFileAndSkipsACompleteOne)
{
    const std::string first = RandomBytes(300000, 1), second = RandomBytes(50000, 2);
    put("kavrel-20240201-001.zip", first);
    put("kavrel-20240201-001.zip.sig", std::string(64, 'a'));
    put("kavrel-20240202-001.zip", second);
    put("kavrel-20240202-001.zip.sig", std::string(64, 'b'));
    // The first archive is there with 100000 of its 300000 bytes, the second is complete. The
    // first must be continued with REST 100000, the second must not be fetched at all.
    kvtest::WriteBytes(program + "/kavrel-20240201-001.zip", first.substr(0, 100000));
    kvtest::WriteBytes(program + "/kavrel-20240202-001.zip", second);
    FtpsServer server(remote);
    auto ftp = client(server);
    ASSERT_TRUE(ftp->FindUpdates("20240101", abort, ""));
    std::string error;
    ASSERT_TRUE(ftp->DownloadUpdates(abort, error)) << error << log();
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary contents on a failure.
    EXPECT_TRUE(kvtest::ReadBytes(program + "/kavrel-20240201-001.zip") == first);
    EXPECT_TRUE(kvtest::ReadBytes(program + "/kavrel-20240202-001.zip") == second);
    EXPECT_EQ(kvtest::ReadBytes(program + "/kavrel-20240202-001.zip.sig"), std::string(64, 'b'));
    EXPECT_EQ(server.Count("REST 100000"), 1);
    EXPECT_EQ(server.Count("RETR kavrel-20240201-001.zip"), 1);
    EXPECT_EQ(server.Count("RETR kavrel-20240202-001.zip"), 0) << "a complete file is not fetched again";
    // The signature is fetched even though its archive was already complete, as a local archive
    // says nothing about whether its signature arrived too.
    EXPECT_EQ(server.Count("RETR kavrel-20240202-001.zip.sig"), 1);

    // Progress: reset per archive (posted), the texts in whole-file figures, 100 % at the end.
    int resets = 0, lastPercent = -1;
    bool sawText = false;
    for (const auto& m : dialog.Messages()) {
        if (m.command && m.name == "RESET-PROGRESS") {
            EXPECT_TRUE(m.posted);
            ++resets;
        }
        // Keeps the last value reported. It starts at -1, so a run that sends no percentage at all
        // fails the check for 100.
        if (m.command && m.name == "SET-PROGRESS") lastPercent = static_cast<int>(m.number);
        if (!m.command && m.text.rfind("Downloading update 1 out of 2: ", 0) == 0) sawText = true;
    }
    // Two resets for two archives: the one that needs no transfer is counted as well.
    EXPECT_EQ(resets, 2);
    EXPECT_TRUE(sawText);
    EXPECT_EQ(lastPercent, 100);
    EXPECT_NE(log().find("Downloading kavrel-20240201-001.zip(1/2)"), std::string::npos);
    expectNoSecret(server.Password());
}

TEST_F(Ftps, WholeFileFetchedWhenTheSizesDoNotAllowAResume)
{
    const std::string bytes = RandomBytes(40000, 3);
    // Two ways in which a resume makes no sense. A local file of 40004 bytes is longer than the
    // 40000 on the server and cannot be a beginning of it. Without a size from the server, nothing
    // tells whether 1000 local bytes are a part or the whole.
    const struct {
        const char* what;
        std::string local;
        bool noSize;
    } cases[] = {
        {"local file longer than the remote", bytes + "tail", false},
        {"no size from the server", bytes.substr(0, 1000), true},
    };
    for (const auto& c : cases) {
        put("kavrel-20240201-001.zip", bytes);
        put("kavrel-20240201-001.zip.sig", std::string(64, 's'));
        kvtest::WriteBytes(program + "/kavrel-20240201-001.zip", c.local);
        ServerOptions options;
        options.noSize = c.noSize;
        FtpsServer server(remote, options);
        auto ftp = client(server);
        ASSERT_TRUE(ftp->FindUpdates("20240101", abort, ""));
        std::string error;
        ASSERT_TRUE(ftp->DownloadUpdates(abort, error)) << c.what << ": " << error;
        // Full equality also shows that the old file was cut: had the new bytes merely been
        // written over it, "tail" would still stand at the end.
        EXPECT_TRUE(kvtest::ReadBytes(program + "/kavrel-20240201-001.zip") == bytes) << c.what;
        EXPECT_EQ(server.Count("REST 1000"), 0) << c.what;
    }
}

TEST_F(Ftps, AbortAtTheFirstProgressTextKeepsThePartialFile)
{
    const std::string bytes = RandomBytes(4 << 20, 4);
    put("kavrel-20240201-001.zip", bytes);
    put("kavrel-20240201-001.zip.sig", std::string(64, 's'));
    kvtest::WriteBytes(program + "/kavrel-20240201-001.zip", bytes.substr(0, 1000));
    // The hook sets the flag when the first progress text arrives, so the abort falls into a
    // running transfer of 4194304 bytes and not before or after it.
    dialog.onMessage = [&](const DialogStandIn::Message& m) {
        if (!m.command && m.text.rfind("Downloading update", 0) == 0) abort = true;
    };
    FtpsServer server(remote);
    auto ftp = client(server);
    ASSERT_TRUE(ftp->FindUpdates("20240101", abort, ""));
    std::string error;
    EXPECT_FALSE(ftp->DownloadUpdates(abort, error));
    EXPECT_EQ(error, "Aborted update download");
    const std::string partial = kvtest::ReadBytes(program + "/kavrel-20240201-001.zip");
    // The 1000 bytes that were there before must survive. What is kept must also be an exact
    // beginning of the archive, because the next run continues from its length.
    EXPECT_GE(partial.size(), 1000u);
    EXPECT_LT(partial.size(), bytes.size());
    EXPECT_TRUE(partial == bytes.substr(0, partial.size()));
    // Stopping on request is no disk fault, so the log must not blame the local file.
    EXPECT_EQ(log().find("Could not write to local file"), std::string::npos);
    // An archive that did not arrive whole gets no signature file beside it.
    EXPECT_FALSE(fs::exists(program + "/kavrel-20240201-001.zip.sig"));
}

TEST_F(Ftps, WrongPasswordThreeLoginsThenGivingUp)
{
    put("kavrel-20240201-001.zip", "x");
    FtpsServer server(remote);
    auto ftp = client(server, "Wrong-7d1e-guess");
    EXPECT_FALSE(ftp->ListUpdates(abort));
    // The server records the login with the password masked, so the attempts can be counted
    // without the secret showing up in a failure text.
    EXPECT_EQ(server.Count("PASS ***"), 3);
    const std::string text = log();
    std::size_t attempts = 0;
    // The search text begins with ": WORKER: " so that the closing line, "Giving up on retries.
    // Curl error: ", is not counted as a fourth attempt. Going on from at + 1 keeps the loop from
    // finding the same place again.
    for (std::size_t at = text.find(": WORKER: Curl error: "); at != std::string::npos;
         at = text.find(": WORKER: Curl error: ", at + 1))
        ++attempts;
    EXPECT_EQ(attempts, 3u);
    EXPECT_NE(text.find("Giving up on retries. Curl error: "), std::string::npos);
    // The user sees one message for the three attempts, without curl's own wording, which goes to
    // the log.
    EXPECT_EQ(dialog.Texts(),
              std::vector<std::string>{"Could not connect to the update server.\nPlease try again later."});
    expectNoSecret("Wrong-7d1e-guess");
    expectNoSecret(server.Password());
}

// The connection must fail before the login: a server without TLS, or with a certificate the CA
// file does not vouch for, may learn neither the user name nor the password.
TEST_F(Ftps, NoLoginOverPlainFtpOrToAServerOfAnotherCa)
{
    put("kavrel-20240201-001.zip", "x");
    const struct {
        const char* what;
        bool plain, otherIssuer;
    } cases[] = {{"plain FTP", true, false}, {"certificate of another CA", false, true}};
    for (const auto& c : cases) {
        ServerOptions options;
        options.plain = c.plain;
        options.otherIssuer = c.otherIssuer;
        FtpsServer server(remote, options);
        auto ftp = client(server);
        EXPECT_FALSE(ftp->ListUpdates(abort)) << c.what;
        EXPECT_EQ(server.Count("USER kavrel"), 0) << c.what;
        EXPECT_EQ(server.Count("PASS ***"), 0) << c.what;
        expectNoSecret(server.Password());
    }
}

TEST(CurlBinding, MissingLibraryAndMissingFunction)
{
    // The first path does not exist, so loading fails. The second library loads but lacks
    // curl_easy_perform, and the error has to name the function that is missing.
    const struct {
        std::string library, text;
    } cases[] = {
        {"/nonexistent/libcurl.so.4", "Could not load the CURL dll."},
        {KV_FAKE_CURL_LIBRARY, "Could not access curl_easy_perform."},
    };
    for (const auto& c : cases) {
        try {
            // The functions are bound in the constructor, so a failure leaves no half-bound client
            // behind. ADD_FAILURE is reached only if nothing was thrown.
            CFtp ftp(nullptr, c.library);
            ADD_FAILURE() << c.library << " bound";
        } catch (const CFtpException& e) {
            EXPECT_EQ(std::string(e.what()), c.text);
        }
    }
    // Without a library name the client binds its default one, so libcurl must be installed where
    // the tests run.
    EXPECT_NO_THROW(CFtp(nullptr));
}

TEST_F(Ftps, CheckThreadTellsTheDialog)
{
    put("kavrel-20240201-001.zip", "x");
    put("kavrel-20240301-001.zip", "x");
    FtpsServer server(remote);
    const std::string settings = program + "/Kavrel.ini";
    // The newest archive offered is of 20240301. It is not new when lastFilename names it, nor
    // when the build date is that same day, since an archive has to be later than the build. Only
    // the first row leaves something to download.
    const struct {
        const char* what;
        std::string ini;
        bool reachable;
        std::vector<std::string> commands;
    } cases[] = {
        {"newer archives", "[Kavrel]\nBuilt Date=20240101\n", true, {"OK-DOWNLOAD"}},
        {"all installed",
         "[Kavrel]\nBuilt Date=20240101\nlastFilename=kavrel-20240301-001.zip\n",
         true,
         {"NO-UPDATE-FOUND"}},
        {"built later", "[Kavrel]\nBuilt Date=20240301\n", true, {"NO-UPDATE-FOUND"}},
        {"no server settings", "[Kavrel]\nBuilt Date=20240101\n", false, {"ERROR", "SET-MESSAGE"}},
    };
    for (const auto& c : cases) {
        kvtest::WriteBytes(settings, c.ini);
        ::unlink((program + "/" + CServerSettings::kFileName).c_str());
        // The settings file of the row before has been removed just above, so a row that is not
        // reachable really has no server to ask.
        if (c.reachable) WriteServerSettings(program, server);
        CUpdaterRegistry registry(settings);
        DialogStandIn stand;
        CFtp ftp(&stand);
        ftp.SetLocalFolder(program);
        CUpdaterThreadParams params{&stand, &ftp, &registry, nullptr, &abort, program};
        // Called as a plain function on this thread, so its messages are complete when it returns.
        // The installer pointer may be null, as the check installs nothing.
        UpdateCheckThread(params);
        // The whole list is compared, so an extra command fails too, and ERROR with the title must
        // come before SET-MESSAGE with the explanation.
        EXPECT_EQ(stand.Commands(), c.commands) << c.what;
        if (c.commands[0] == "OK-DOWNLOAD") {
            // Posted and not sent: the thread does not have to wait while the dialog puts its
            // question to the user.
            EXPECT_TRUE(stand.Messages()[0].posted);
        }
        if (c.commands[0] == "ERROR") {
            EXPECT_EQ(stand.Messages()[0].text, "Update: Could not find updates");
            EXPECT_EQ(stand.Messages()[1].text, "Server error: could not find any updates");
        }
    }
    expectNoSecret(server.Password());
}

TEST_F(Ftps, DownloadFailuresGiveTheirTexts)
{
    // A missing archive and a missing signature give the user the same text, because both mean
    // that the server's folder is incomplete. A lost connection is told apart, as trying again may
    // help there.
    const struct {
        const char* what;
        bool archiveThere, signatureThere, serverGone;
        const char* error;
        const char* logged;
    } cases[] = {
        {"archive missing on the server", false, false, false, "Server did not respond correctly. Please report this.",
         "Server error: "},
        {"signature missing on the server", true, false, false, "Server did not respond correctly. Please report this.",
         "Server error: "},
        {"server gone", true, true, true, "Could not connect to remote host. This is probably temporary.",
         "Could not connect to remote host: "},
    };
    for (const auto& c : cases) {
        fs::remove_all(remote);
        fs::create_directories(remote);
        if (c.archiveThere) put("kavrel-20240201-001.zip", "bytes");
        if (c.signatureThere) put("kavrel-20240201-001.zip.sig", std::string(64, 's'));
        ServerOptions options;
        // The listing is fixed so that the archive is announced even when its file is not in the
        // folder; with a real listing the first row would find nothing to download.
        options.nlst = "kavrel-20240201-001.zip\r\n";
        auto server = std::make_unique<FtpsServer>(remote, options);
        auto ftp = client(*server);
        ASSERT_TRUE(ftp->FindUpdates("20240101", abort, "")) << c.what;
        // The server goes away after the listing succeeded, so the failure falls into the download
        // and not into the search.
        if (c.serverGone) server.reset();
        std::string error;
        EXPECT_FALSE(ftp->DownloadUpdates(abort, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_NE(log().find(c.logged), std::string::npos) << c.what;
    }
}
