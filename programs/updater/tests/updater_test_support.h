#pragma once
// What the Updater's tests share: a real FTPS server on the loopback, a stand-in for the dialog that keeps
// what the workers send it, zip archives written by Python's zipfile, signing, and folder snapshots.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Signature.h"
#include "kv/message.h"
#include "kv/sys/process.h"

namespace updatertest {

// A test with a program folder of its own that the WORKER logs in.
class ProgramFolderTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string& name) const { return program + "/" + name; }
    std::string log() const;
    std::string program;
};

struct ServerOptions {
    bool plain = false;  // no TLS at all
    bool otherIssuer = false;  // the server's certificate is signed by a CA the client does not trust
    bool noSize = false;  // SIZE answered as not implemented
    std::string nlst;  // bytes sent as every names-only listing
    std::string password = "Pw-9f2c-secret";
};

// pyftpdlib's FTP server with TLS on both channels, on a free loopback port, serving root.
class FtpsServer {
public:
    FtpsServer(const std::string& root, const ServerOptions& options = {});
    ~FtpsServer();
    int Port() const { return m_port; }
    std::string Url() const;
    // The CA the client is to trust.
    std::string CaFile() const { return m_certs + "/ca.pem"; }
    const std::string& Password() const { return m_password; }
    // The commands the server received, in order ("USER kavrel", "PASS ***", "REST 1000" ...).
    std::vector<std::string> Commands() const;
    // How often the server received exactly this command line.
    int Count(const std::string& command) const;

private:
    CProcess m_process;
    std::string m_certs, m_log;
    std::string m_password;
    int m_port = 0;
};

// Writes "<folder>/UpdateServer.ini" (owner-only) for a server.
void WriteServerSettings(const std::string& folder, const FtpsServer& server, const std::string& password = {});

// The dialog as the workers see it: keeps every text and command, and lets a test react to them.
class DialogStandIn : public KVMessageTarget {
public:
    struct Message {
        bool command = false;  // UM_UPDATER_COMMAND, else UM_UPDATER_TEXT
        std::string name;  // the command
        std::string text;  // the text, or the command's text argument
        long number = 0;  // the command's number argument
        bool posted = false;
    };
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool Post(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PostText(UINT message, WPARAM wParam, const std::string& text) override;
    std::vector<Message> Messages() const;
    std::vector<std::string> Commands() const;
    std::vector<std::string> Texts() const;
    // Called on every message, on the sender's thread.
    std::function<void(const Message&)> onMessage;

private:
    void keep(Message m);
    mutable std::mutex m_mutex;
    std::vector<Message> m_messages;
};

// Writes a zip archive with Python's zipfile (entries as make_zip.py takes them).
void MakeZip(const std::string& path, const std::vector<std::string>& entries);
// A key pair for the tests, and the signature file "<archive>.sig".
struct TestKeys {
    UpdatePublicKey publicKey;
    UpdateSecretKey secretKey;
    TestKeys();
    std::string PublicHex() const;
    void Sign(const std::string& archive) const;
};

// Every entry below a folder (relative path -> kind, mode and bytes), for "left as it was" checks.
std::map<std::string, std::string> Snapshot(const std::string& folder);
std::string RandomBytes(std::size_t size, unsigned seed);
// Whether any file below a folder (or the file itself) holds a text.
bool AnyFileHolds(const std::string& path, const std::string& text);

}  // namespace updatertest
