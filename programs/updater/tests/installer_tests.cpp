// Installing signed update archives: checks before anything is written, staging and renames, rollback,
// and the download and install thread against a real FTPS server.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <random>

#include "../../common/PendingUpdates.h"
#include "ArchiveNames.h"
#include "Ftp.h"
#include "UpdateInstaller.h"
#include "UpdateLog.h"
#include "UpdaterRegistry.h"
#include "UpdaterThreads.h"
#include "kv/sys/process.h"
#include "kv/testing/temp_dir.h"
#include "updater_test_support.h"

using namespace updatertest;
namespace fs = std::filesystem;

namespace {
// A program folder with an old installation, and an installer that trusts the key made for the
// test. The tests put a signed archive into the same folder, run install() and look at what became
// of the files.
class Install : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        kvtest::WriteBytes(program + "/Kavrel", "old kavrel");
        ::chmod((program + "/Kavrel").c_str(), 0755);
        // This content marks the Updater's file that must stay untouched: an archive may carry a
        // new one, but not put it here.
        kvtest::WriteBytes(program + "/Updater", "running updater");
        ::chmod((program + "/Updater").c_str(), 0755);
        kvtest::WriteBytes(program + "/doc.txt", "old doc");
        installer.SetFolder(program);
        installer.SetKey(keys.publicKey);
    }
    // lstat looks at a link itself and not at its target. The mask 07777 keeps the set-user,
    // set-group and sticky bits, so a mode of 04755 would be noticed and not read as 0755. A
    // missing file gives 0, since the structure starts zeroed.
    mode_t modeOf(const std::string& name) const
    {
        struct stat st { };
        ::lstat(path(name).c_str(), &st);
        return st.st_mode & 07777;
    }
    // The staging folder lies inside the program folder under a name beginning with ".update-", so
    // one look at the top level is enough.
    bool stagingLeft() const
    {
        for (const auto& e : fs::directory_iterator(program))
            if (e.path().filename().string().rfind(".update-", 0) == 0) return true;
        return false;
    }
    // When Open refuses the archive, ExtractAll is not called, but Close still is. An exception
    // from Open passes straight to the test.
    bool install(const std::string& name)
    {
        std::atomic<bool> abort{false};
        const bool ok = installer.Open(name) && installer.ExtractAll(abort);
        installer.Close();
        return ok;
    }

    TestKeys keys;
    DialogStandIn dialog;
    CUpdateInstaller installer{&dialog};
};
}  // namespace

TEST_F(Install, SignedArchiveGoesIntoPlaceWithItsModes)
{
    const std::string archive = "kavrel-20240201-001.zip";
    // Entries are written as name@mode=content, and a name ending in "/" is a folder. The set-user
    // bit in 4755 must be dropped, which leaves 0755, and doc.txt without a mode must come out as
    // 0644. The last three belong to the Updater itself, in either case of its name, and go to the
    // pending folder.
    MakeZip(path(archive), {"Kavrel@755=new kavrel", "doc.txt=new doc", "sub/", "sub/data.bin=abc", "tool@4755=t",
                            "UPDATER.EXE=windows updater", "Updater@755=new updater", "libcurl-4.dll=c"});
    // The signature covers the finished archive, so signing must follow the last change to the
    // file.
    keys.Sign(path(archive));
    ASSERT_TRUE(install(archive)) << log();
    EXPECT_EQ(kvtest::ReadBytes(path("Kavrel")), "new kavrel");
    EXPECT_EQ(kvtest::ReadBytes(path("doc.txt")), "new doc");
    EXPECT_EQ(kvtest::ReadBytes(path("sub/data.bin")), "abc");
    EXPECT_EQ(modeOf("Kavrel"), 0755u);
    EXPECT_EQ(modeOf("doc.txt"), 0644u);
    EXPECT_EQ(modeOf("tool"), 0755u) << "never set-user";
    // The Updater's own files wait for the main program's next start; the running one stays.
    const std::string pending = kPendingUpdateFolder;
    EXPECT_EQ(kvtest::ReadBytes(path(pending + "/UPDATER.EXE")), "windows updater");
    EXPECT_EQ(kvtest::ReadBytes(path(pending + "/Updater")), "new updater");
    EXPECT_EQ(modeOf(pending + "/Updater"), 0755u);
    EXPECT_EQ(kvtest::ReadBytes(path(pending + "/libcurl-4.dll")), "c");
    EXPECT_EQ(kvtest::ReadBytes(path("Updater")), "running updater");
    EXPECT_FALSE(stagingLeft());
    // Progress from 0 to 100 as the entries are unpacked.
    const auto messages = dialog.Messages();
    // front() and back() of an empty vector are undefined, hence ASSERT.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().name, "RESET-PROGRESS");
    EXPECT_EQ(messages.back().name, "SET-PROGRESS");
    EXPECT_EQ(messages.back().number, 100);
}

TEST_F(Install, RefusedArchivesLeaveTheFolderAsItWas)
{
    TestKeys other;
    // The rows with a bad entry put a good doc.txt in front of it. An installer that checked each
    // entry just before writing it would already have changed doc.txt, so these rows show that the
    // whole archive is checked first.
    const struct {
        const char* what;
        std::vector<std::string> entries;
        // The enumeration sits in a struct without a name, so the rows can reach its values only
        // through decltype of the member.
        enum { Good, OtherKey, NoSignature, NoKey } signing;
        const char* logged;
    } cases[] = {
        {"bad signature", {"doc.txt=new"}, decltype(cases[0].signing)::OtherKey, "does not verify"},
        {"missing signature", {"doc.txt=new"}, decltype(cases[0].signing)::NoSignature, "No signature for"},
        {"no key", {"doc.txt=new"}, decltype(cases[0].signing)::NoKey, "No update key"},
        {"parent folder", {"doc.txt=new", "../x=escape"}, decltype(cases[0].signing)::Good, "leads out of"},
        {"deeper parent", {"doc.txt=new", "sub/../../x=escape"}, decltype(cases[0].signing)::Good, "leads out of"},
        {"backslash parent", {"doc.txt=new", "..\\x=escape"}, decltype(cases[0].signing)::Good, "leads out of"},
        {"absolute", {"doc.txt=new", "/etc/x=escape"}, decltype(cases[0].signing)::Good, "is absolute"},
        {"drive", {"doc.txt=new", "C:/x=escape"}, decltype(cases[0].signing)::Good, "names a drive"},
        {"symbolic link", {"doc.txt=new", "link->/etc/passwd"}, decltype(cases[0].signing)::Good, "symbolic link"},
    };
    for (const auto& c : cases) {
        const std::string archive = "kavrel-20240201-001.zip";
        // The name is the same in each round, so the signature of the round before would otherwise
        // serve the row that is meant to have none.
        fs::remove(path(archive + ".sig"));
        MakeZip(path(archive), c.entries);
        if (c.signing == decltype(c.signing)::Good) keys.Sign(path(archive));
        if (c.signing == decltype(c.signing)::OtherKey) other.Sign(path(archive));
        // This archive is properly signed, so the missing key is the one reason left to refuse it.
        if (c.signing == decltype(c.signing)::NoKey) keys.Sign(path(archive));
        installer.SetKey(c.signing == decltype(c.signing)::NoKey ? std::nullopt
                                                                 : std::optional<UpdatePublicKey>(keys.publicKey));
        // Taken when archive and signature are already in place, so a difference can only come
        // from the attempt to install.
        const auto before = Snapshot(program);
        EXPECT_FALSE(install(archive)) << c.what;
        const auto after = Snapshot(program);
        // The log grows; nothing else changes.
        auto strip = [](auto tree) {
            tree.erase(CUpdateLog::kFileName);
            return tree;
        };
        EXPECT_EQ(strip(before), strip(after)) << c.what;
        // This is where "../x" from the program folder would land, one level up and outside the
        // snapshot.
        EXPECT_FALSE(fs::exists(kvtest::TestPath("x"))) << c.what;
        EXPECT_FALSE(stagingLeft()) << c.what;
        EXPECT_NE(log().find(c.logged), std::string::npos) << c.what;
    }
}

TEST_F(Install, SignedGarbageIsAZipError)
{
    // Both files get a good signature, so the signature check passes and it is the zip reader that
    // has to turn them down. The second begins like a real archive, with the mark of a local file
    // header, but has no valid directory.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"random bytes", RandomBytes(5000, 9)},
        {"zip header only", std::string("PK\x03\x04", 4) + RandomBytes(100, 10)},
    };
    for (const auto& c : cases) {
        const std::string archive = "kavrel-20240201-001.zip";
        kvtest::WriteBytes(path(archive), c.bytes);
        keys.Sign(path(archive));
        const auto before = Snapshot(program);
        // Broken zip data is reported by an exception and not by false. The installer must hold no
        // open archive afterwards, so the ExtractAll that follows has nothing to unpack and
        // returns false.
        EXPECT_THROW(installer.Open(archive), CZipException) << c.what;
        EXPECT_FALSE(installer.ExtractAll(std::atomic<bool>{false})) << c.what;
        // The log file is part of this comparison: the installer leaves the report to whoever
        // catches the exception.
        EXPECT_EQ(before, Snapshot(program)) << c.what;
    }
}

TEST_F(Install, RenameBlockedByAFolderRollsBack)
{
    // A folder that is not empty takes the place of the file to be installed. A file cannot be
    // renamed over a folder, so this step fails although the archive itself is in order.
    fs::create_directories(path("b.txt"));
    kvtest::WriteBytes(path("b.txt/inside"), "kept");
    kvtest::WriteBytes(path("a.txt"), "old a");
    const std::string archive = "kavrel-20240201-001.zip";
    // The entry that fails comes last. By then a.txt may have been replaced and new/c.txt added,
    // so the rollback has to bring back the old a.txt and remove both the added file and the
    // folder made for it.
    MakeZip(path(archive), {"a.txt=new a", "new/c.txt=new c", "b.txt=new b"});
    keys.Sign(path(archive));
    const auto before = Snapshot(program);
    EXPECT_FALSE(install(archive));
    auto after = Snapshot(program);
    after.erase(CUpdateLog::kFileName);
    auto expected = before;
    expected.erase(CUpdateLog::kFileName);
    EXPECT_EQ(after, expected);
    EXPECT_EQ(kvtest::ReadBytes(path("a.txt")), "old a");
    EXPECT_FALSE(fs::exists(path("new")));
    EXPECT_FALSE(stagingLeft());
    EXPECT_NE(log().find("Failed to unzip b.txt: Is a directory"), std::string::npos) << log();
}

TEST(EntryNames, FuzzedNamesNeverLeaveTheFolder)
{
    // With a fixed seed mt19937 gives the same sequence on each run, so a name that fails can be
    // produced again.
    std::mt19937 random(1994);
    const std::string pieces[] = {"..", ".", "/", "\\", "a", "C:", "kavrel", "..a", "a..", " ", ""};
    for (int round = 0; round < 20000; ++round) {
        CZipFileHeader header;
        const int n = 1 + static_cast<int>(random() % 6);
        for (int k = 0; k < n; ++k) header.name += pieces[random() % std::size(pieces)];
        // Refused names are of no interest here. The test is about what RefusalOf lets through, an
        // empty text meaning no objection.
        if (!CUpdateInstaller::RefusalOf(header).empty()) continue;
        // What passes resolves inside the folder.
        const fs::path resolved = (fs::path("/base") / header.name).lexically_normal();
        ASSERT_EQ(resolved.string().rfind("/base/", 0), 0u) << header.name;
        // On Linux a backslash is an ordinary character in a name. The same name is therefore
        // resolved a second time with backslashes as separators, the way Windows would read it.
        std::string backslashed = header.name;
        for (char& ch : backslashed)
            if (ch == '\\') ch = '/';
        const fs::path alsoResolved = (fs::path("/base") / backslashed).lexically_normal();
        ASSERT_EQ(alsoResolved.string().rfind("/base", 0), 0u) << header.name;
        ASSERT_NE(alsoResolved.string(), "/") << header.name;
    }
}

// Runs the signing program itself and feeds its output to the installer's own functions, so the
// two must agree on the form of the key and of the signature.
TEST(SigningCommand, KeysAndSignaturesTheInstallerAccepts)
{
    const std::string secret = kvtest::TestPath("release.key"), archive = kvtest::TestPath("a.zip");
    kvtest::WriteBytes(archive, "archive bytes");
    const std::string output = kvtest::TestPath("public.txt");
    CProcess keygen;
    // The shell is there for the redirection only: the public key is printed, while the secret key
    // goes to the file named.
    ASSERT_TRUE(keygen.Start("/bin/sh", {"-c", std::string(KV_UPDATE_SIGN) + " keygen " + secret + " > " + output}));
    keygen.Wait();
    ASSERT_EQ(keygen.ExitCode(), 0);
    struct stat st { };
    ::stat(secret.c_str(), &st);
    // 077 picks out the rights of group and others, all of which must be off.
    EXPECT_EQ(st.st_mode & 077, 0u) << "the secret key is the owner's alone";
    CProcess sign;
    ASSERT_TRUE(sign.Start(KV_UPDATE_SIGN, {"sign", secret, archive}));
    sign.Wait();
    ASSERT_EQ(sign.ExitCode(), 0);
    // The printed line ends with a newline, which is taken off so that FromHex receives nothing
    // but the digits.
    std::string hex = kvtest::ReadBytes(output);
    while (!hex.empty() && hex.back() == '\n') hex.pop_back();
    UpdatePublicKey key{};
    ASSERT_TRUE(FromHex(hex, key.data(), key.size()));
    EXPECT_TRUE(VerifyUpdateSignature("archive bytes", kvtest::ReadBytes(archive + ".sig"), key));
    // One changed letter under the same signature and key must be enough to fail.
    EXPECT_FALSE(VerifyUpdateSignature("archive byteS", kvtest::ReadBytes(archive + ".sig"), key));
}

// ------------------------------------------------------------------------------------ download and install

namespace {
// Adds a server folder and a settings file to the installation. The tests call the two thread
// functions directly, one after the other, with shared parameters, and then look at the last
// command sent to the dialog.
class DownloadInstall : public Install {
protected:
    void SetUp() override
    {
        Install::SetUp();
        fs::create_directories(remote);
        kvtest::WriteBytes(settings, "[Kavrel]\nBuilt Date=20240101\nUpdate Key=" + keys.PublicHex() + "\n");
        ::chmod(settings.c_str(), 0644);
    }
    // Signs inside the served folder, so the signature lies beside the archive where the client
    // will ask for it.
    void publish(const std::string& name, const std::vector<std::string>& entries)
    {
        MakeZip(remote + "/" + name, entries);
        keys.Sign(remote + "/" + name);
    }
    std::string remote = kvtest::TestPath("remote");
    std::string settings = kvtest::TestPath("program/Kavrel.ini");
};
}  // namespace

TEST_F(DownloadInstall, ThreeArchivesInstalledInOrderAndRecorded)
{
    // Two archives of the same day differ only in their number, so the order must go by day and
    // then by number. The first and the third both carry doc.txt, and "third" at the end shows
    // that the newest went in last.
    publish("kavrel-20240201-001.zip", {"doc.txt=first", "one.txt=1"});
    publish("kavrel-20240201-002.zip", {"two.txt=2"});
    publish("kavrel-20240305-001.zip", {"doc.txt=third", "UPDATER.EXE=u"});
    FtpsServer server(remote);
    WriteServerSettings(program, server);
    CUpdaterRegistry registry(settings);
    std::array<std::uint8_t, 32> key{};
    // The key is read back from the settings, as a real run does, so its way through the hex text
    // is tested along with the rest.
    ASSERT_TRUE(registry.GetUpdateKey(key));
    installer.SetKey(key);
    CFtp ftp(&dialog);
    ftp.SetLocalFolder(program);
    ftp.SetPause(0);
    std::atomic<bool> abort{false};
    CUpdaterThreadParams params{&dialog, &ftp, &registry, &installer, &abort, program, 0};
    // The check has to run first: it leaves the list of new archives in the ftp object, and the
    // download works from that list.
    UpdateCheckThread(params);
    DownloadInstallThread(params);
    const auto messages = dialog.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().name, "DONE-INSTALL");
    // The last command names the newest archive installed, and that name is handed to RecordUpdate
    // below.
    EXPECT_EQ(messages.back().text, "kavrel-20240305-001.zip");
    EXPECT_EQ(kvtest::ReadBytes(path("doc.txt")), "third");
    EXPECT_EQ(kvtest::ReadBytes(path("one.txt")), "1");
    EXPECT_EQ(kvtest::ReadBytes(path("two.txt")), "2");
    EXPECT_EQ(kvtest::ReadBytes(path(std::string(kPendingUpdateFolder) + "/UPDATER.EXE")), "u");
    EXPECT_NE(log().find("Last file installed - kavrel-20240305-001.zip"), std::string::npos);
    int installing = 0;
    for (const auto& m : messages)
        if (!m.command && m.text.rfind("Installing update ", 0) == 0) ++installing;
    EXPECT_EQ(installing, 3);

    // Recording is a step of its own after the thread has ended. It writes name and time to the
    // settings and deletes the downloaded archives with their signatures.
    RecordUpdate(registry, ftp, messages.back().text, program);
    std::string last;
    std::int64_t time = 0;
    EXPECT_EQ(registry.GetLastFilename(last), 1);
    EXPECT_EQ(last, "kavrel-20240305-001.zip");
    EXPECT_EQ(registry.GetLastUpdateTime(time), 1);
    // The recorded time is the day in the archive's name, not the day on which the test runs.
    EXPECT_EQ(LocalDay(time), "20240305");
    for (const char* name : {"kavrel-20240201-001.zip", "kavrel-20240201-002.zip", "kavrel-20240305-001.zip"}) {
        EXPECT_FALSE(fs::exists(path(name))) << name;
        EXPECT_FALSE(fs::exists(path(std::string(name) + ".sig"))) << name;
    }
    EXPECT_EQ(log().find(server.Password()), std::string::npos);
}

TEST_F(DownloadInstall, FailureInTheSecondOfThreeStopsThere)
{
    const struct {
        const char* what;
        bool garbage;
        const char* logged;
    } cases[] = {
        {"a symbolic link in the second", false, "Refused link: it is a symbolic link"},
        {"the second is no zip archive", true, "Zip Error: "},
    };
    for (const auto& c : cases) {
        fs::remove_all(remote);
        fs::create_directories(remote);
        // The second archive has the same name but other bytes in each round. A copy left in the
        // program folder would be taken for a partial or complete download, so the old archives
        // and signatures go first.
        for (const auto& e : fs::directory_iterator(program))
            if (e.path().filename().string().rfind("kavrel-", 0) == 0) fs::remove(e.path());
        fs::remove(path("one.txt"));
        // The name recorded here is older than the three archives, so they all count as new, and
        // there is a value that a failed run must leave as it is.
        kvtest::WriteBytes(settings, "[Kavrel]\nBuilt Date=20240101\nlastFilename=kavrel-20240102-001.zip\n");
        publish("kavrel-20240201-001.zip", {"one.txt=1"});
        if (c.garbage) {
            // Signed like a proper archive, so it gets past the signature and fails as a zip, by
            // way of the exception the thread has to catch.
            kvtest::WriteBytes(remote + "/kavrel-20240202-001.zip", RandomBytes(3000, 5));
            keys.Sign(remote + "/kavrel-20240202-001.zip");
        } else {
            // two.txt stands before the forbidden link, so finding it later would mean that part
            // of a refused archive had been installed.
            publish("kavrel-20240202-001.zip", {"two.txt=2", "link->/etc/passwd"});
        }
        publish("kavrel-20240203-001.zip", {"three.txt=3"});
        FtpsServer server(remote);
        WriteServerSettings(program, server);
        CUpdaterRegistry registry(settings);
        DialogStandIn stand;
        CFtp ftp(&stand);
        ftp.SetLocalFolder(program);
        ftp.SetPause(0);
        CUpdateInstaller install(&stand);
        install.SetFolder(program);
        install.SetKey(keys.publicKey);
        std::atomic<bool> abort{false};
        CUpdaterThreadParams params{&stand, &ftp, &registry, &install, &abort, program, 0};
        const std::string settingsBefore = kvtest::ReadBytes(settings);
        UpdateCheckThread(params);
        DownloadInstallThread(params);
        const auto messages = stand.Messages();
        ASSERT_FALSE(messages.empty()) << c.what;
        EXPECT_EQ(messages.back().name, "FAILED-UNZIP") << c.what;
        EXPECT_EQ(messages.back().text, kFailedUnzipText) << c.what;
        // A failure undoes only its own archive: the first one stays installed, and the third is
        // not begun.
        EXPECT_EQ(kvtest::ReadBytes(path("one.txt")), "1") << c.what;
        EXPECT_FALSE(fs::exists(path("two.txt"))) << c.what;
        EXPECT_FALSE(fs::exists(path("three.txt"))) << c.what;
        EXPECT_EQ(log().find("Unzipping kavrel-20240203-001.zip"), std::string::npos) << c.what;
        EXPECT_NE(log().find("kavrel-20240202-001.zip failed to unzip"), std::string::npos) << c.what;
        EXPECT_NE(log().find(c.logged), std::string::npos) << c.what;
        EXPECT_NE(log().find("Last file installed - kavrel-20240201-001.zip"), std::string::npos) << c.what;
        // The settings keep the old name although the first archive is in place, so the next check
        // finds the three again. Their files are kept as well, and complete ones need no second
        // download.
        EXPECT_EQ(kvtest::ReadBytes(settings), settingsBefore) << c.what;
        for (const char* name : {"kavrel-20240201-001.zip", "kavrel-20240202-001.zip", "kavrel-20240203-001.zip"})
            EXPECT_TRUE(fs::exists(path(name))) << c.what << " keeps " << name;
        // The log is closed before its file is deleted, because on Linux an open file goes on
        // taking lines after its name is gone. The next round starts an empty one, so its searches
        // cannot match lines of this round.
        CUpdateLog::Instance().Close();
        fs::remove(path(CUpdateLog::kFileName));
        CUpdateLog::Instance().Open(program, "WORKER");
    }
}
