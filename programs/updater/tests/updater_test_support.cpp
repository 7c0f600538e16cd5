#include "updater_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>

#include "ServerSettings.h"
#include "UpdateLog.h"
#include "UpdaterMessages.h"
#include "kv/sys/clock.h"
#include "kv/testing/temp_dir.h"

namespace updatertest {

namespace fs = std::filesystem;

void ProgramFolderTest::SetUp()
{
    program = kvtest::TestPath("program");
    fs::create_directories(program);
    CUpdateLog::Instance().Open(program, "WORKER");
}

void ProgramFolderTest::TearDown()
{
    CUpdateLog::Instance().Close();
}

std::string ProgramFolderTest::log() const
{
    return kvtest::ReadBytes(path(CUpdateLog::kFileName));
}

FtpsServer::FtpsServer(const std::string& root, const ServerOptions& options) : m_password(options.password)
{
    static int serial = 0;
    const std::string base = kvtest::TestPath("server" + std::to_string(++serial));
    fs::create_directories(base);
    m_certs = base;
    m_log = base + "/commands.log";
    const std::string portFile = base + "/port";
    std::vector<std::string> args = {
        KV_FTPS_SERVER_SCRIPT, "--root", root, "--certs", m_certs, "--password", m_password, "--log", m_log,
        "--port-file",         portFile};
    if (options.plain) args.push_back("--plain");
    if (options.otherIssuer) args.insert(args.end(), {"--issuer", "other"});
    if (options.noSize) args.push_back("--no-size");
    if (!options.nlst.empty()) {
        kvtest::WriteBytes(base + "/nlst", options.nlst);
        args.insert(args.end(), {"--nlst", base + "/nlst"});
    }
    if (!m_process.Start("/usr/bin/python3", args)) {
        ADD_FAILURE() << "the FTP server could not start";
        return;
    }
    // Ready once it has written its port.
    const auto end = GetTickCount64() + 15000;
    while (GetTickCount64() < end && m_process.IsRunning()) {
        const std::string port = kvtest::ReadBytes(portFile);
        if (!port.empty()) {
            m_port = std::stoi(port);
            return;
        }
        Sleep(10);
    }
    ADD_FAILURE() << "the FTP server did not come up";
}

FtpsServer::~FtpsServer()
{
    m_process.Terminate();
    m_process.Wait(5000);
}

std::string FtpsServer::Url() const
{
    return "ftp://127.0.0.1:" + std::to_string(m_port) + "/";
}

std::vector<std::string> FtpsServer::Commands() const
{
    std::vector<std::string> lines;
    const std::string text = kvtest::ReadBytes(m_log);
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

int FtpsServer::Count(const std::string& command) const
{
    int n = 0;
    for (const auto& c : Commands())
        if (c == command) ++n;
    return n;
}

void WriteServerSettings(const std::string& folder, const FtpsServer& server, const std::string& password)
{
    const std::string path = folder + "/" + CServerSettings::kFileName;
    ::unlink(path.c_str());
    kvtest::WriteBytes(path, "[Server]\nUrl=" + server.Url() +
                                 "\nUser=kavrel\nPassword=" + (password.empty() ? server.Password() : password) +
                                 "\nCAFile=" + server.CaFile() + "\n");
    ::chmod(path.c_str(), 0600);
}

LRESULT DialogStandIn::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    Message m;
    if (message == UM_UPDATER_COMMAND) {
        m.command = true;
        m.name = wParam ? reinterpret_cast<const char*>(wParam) : "";
        if (m.name == "SET-PROGRESS" || m.name == "OK-DOWNLOAD" || m.name == "RESET-PROGRESS")
            m.number = static_cast<long>(lParam);
        else if (lParam)
            m.text = reinterpret_cast<const char*>(lParam);
    } else if (message == UM_UPDATER_TEXT) {
        if (lParam) m.text = reinterpret_cast<const char*>(lParam);
    }
    keep(m);
    return 0;
}

bool DialogStandIn::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
    Message m;
    m.command = message == UM_UPDATER_COMMAND;
    m.name = wParam ? reinterpret_cast<const char*>(wParam) : "";
    m.number = static_cast<long>(lParam);
    m.posted = true;
    keep(m);
    return true;
}

bool DialogStandIn::PostText(UINT message, WPARAM wParam, const std::string& text)
{
    Message m;
    m.command = message == UM_UPDATER_COMMAND;
    m.name = wParam ? reinterpret_cast<const char*>(wParam) : "";
    m.text = text;
    m.posted = true;
    keep(m);
    return true;
}

void DialogStandIn::keep(Message m)
{
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(m);
    }
    if (onMessage) onMessage(m);
}

std::vector<DialogStandIn::Message> DialogStandIn::Messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

std::vector<std::string> DialogStandIn::Commands() const
{
    std::vector<std::string> out;
    for (const auto& m : Messages())
        if (m.command) out.push_back(m.name);
    return out;
}

std::vector<std::string> DialogStandIn::Texts() const
{
    std::vector<std::string> out;
    for (const auto& m : Messages())
        if (!m.command) out.push_back(m.text);
    return out;
}

void MakeZip(const std::string& path, const std::vector<std::string>& entries)
{
    std::vector<std::string> args = {KV_MAKE_ZIP_SCRIPT, path};
    args.insert(args.end(), entries.begin(), entries.end());
    CProcess python;
    ASSERT_TRUE(python.Start("/usr/bin/python3", args));
    python.Wait();
    ASSERT_EQ(python.ExitCode(), 0) << "make_zip.py " << path;
}

TestKeys::TestKeys()
{
    MakeUpdateKeyPair(publicKey, secretKey);
}

std::string TestKeys::PublicHex() const
{
    return ToHex(publicKey.data(), publicKey.size());
}

void TestKeys::Sign(const std::string& archive) const
{
    kvtest::WriteBytes(archive + ".sig", SignUpdate(kvtest::ReadBytes(archive), secretKey));
}

std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = fs::relative(entry.path(), folder).string();
        struct stat st { };
        ::lstat(entry.path().c_str(), &st);
        std::string value = std::to_string(st.st_mode);
        if (S_ISREG(st.st_mode)) value += ":" + kvtest::ReadBytes(entry.path().string());
        tree[relative] = value;
    }
    return tree;
}

std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

bool AnyFileHolds(const std::string& path, const std::string& text)
{
    if (fs::is_regular_file(path)) return kvtest::ReadBytes(path).find(text) != std::string::npos;
    if (!fs::is_directory(path)) return false;
    for (const auto& entry : fs::recursive_directory_iterator(path))
        if (entry.is_regular_file() && kvtest::ReadBytes(entry.path().string()).find(text) != std::string::npos)
            return true;
    return false;
}

}  // namespace updatertest
