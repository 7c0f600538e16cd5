#pragma once
// The client of the update server: an FTP folder reached over TLS (control and data connections) through
// libcurl, which is loaded at run time by file name and never linked.
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "ServerSettings.h"
#include "kv/message.h"

// The text of a library that could not be bound.
class CFtpException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CFtp {
public:
    static constexpr const char* kLibrary = "libcurl.so.4";

    // Loads the library and binds its five functions; throws CFtpException with the text of the first failure.
    explicit CFtp(HWND dialog, const std::string& library = kLibrary);
    ~CFtp();
    CFtp(const CFtp&) = delete;
    CFtp& operator=(const CFtp&) = delete;

    void SetServer(const CServerSettings& server) { m_server = server; }
    // The folder the archives are downloaded into (the current directory when empty).
    void SetLocalFolder(const std::string& folder) { m_localFolder = folder; }
    // The pause after each archive, in milliseconds.
    void SetPause(unsigned milliseconds) { m_pauseMs = milliseconds; }

    // Lists the folder into the sorted list of archive names.
    bool ListUpdates(const std::atomic<bool>& abort);
    // Lists, then keeps the names newer than the build day, the last update day and the last file.
    bool FindUpdates(const std::string& builtDay, const std::string& lastUpdateDay, const std::atomic<bool>& abort,
                     const std::string& lastFilename);
    bool FindUpdates(const std::string& builtDay, const std::atomic<bool>& abort, const std::string& lastFilename);
    int GetUpdateCount() const { return static_cast<int>(m_names.size()); }
    void GetUpdateNames(std::vector<std::string>& target) const;
    // Downloads every kept archive with its signature "<name>.sig", continuing a partial local file.
    bool DownloadUpdates(const std::atomic<bool>& abort, std::string& error);

private:
    void* openHandle(const char* logText);
    void setCommon(void* handle, const std::string& url);
    bool checkResult(int code, const std::string& path, const std::atomic<bool>& abort, std::string& error);
    bool fetchSignature(void* handle, const std::string& name, const std::atomic<bool>& abort, std::string& error);
    std::string localPath(const std::string& name) const;
    // A libcurl error text as it may be logged (never the secret).
    std::string errorText(int code) const;
    void sendText(const std::string& text);

    HWND m_dialog;
    void* m_library = nullptr;
    void* m_handle = nullptr;
    void* (*m_init)() = nullptr;
    void (*m_cleanup)(void*) = nullptr;
    int (*m_setopt)(void*, int, ...) = nullptr;
    void (*m_free)(void*) = nullptr;
    int (*m_perform)(void*) = nullptr;
    std::vector<std::string> m_names;

    CServerSettings m_server;
    std::string m_localFolder;
    unsigned m_pauseMs = 1000;
    char m_error[256] = {};
};
