#pragma once
// Where the update server is and how to log in: the file "UpdateServer.ini" in the program folder,
//
//   [Server]
//   Url=ftp://updates.example.com/kavrel/      (the update folder; explicit TLS on both connections)
//   User=...
//   Password=...
//   CAFile=/path/to/ca.pem                      (optional: the CA certificates the server's must chain to;
//                                                the system's store when absent)
//
// The login is a secret: the file must belong to the user the Updater runs as and give nobody else any
// access, and the URL must not carry a login. The secret is never logged or shown.
#include <string>

struct CServerSettings {
    static constexpr const char* kFileName = "UpdateServer.ini";

    std::string url;
    std::string user;
    std::string password;
    std::string caFile;

    // Reads the file; false (logged, without any secret) when it is missing, open to others, not owned by
    // the effective user, malformed, or its URL is no FTP folder URL or carries a login.
    static bool Load(const std::string& path, CServerSettings& settings);
};
