#pragma once
// The Updater's log "kavrel_update.log": one line per event, "<asctime without its line end>: <role>: <text>"
// and CR LF, appended. A log that cannot be opened silently turns logging off for the process.
#include <cstdio>
#include <mutex>
#include <string>

class CUpdateLog {
public:
    static constexpr const char* kFileName = "kavrel_update.log";

    // The log of the process (one instance).
    static CUpdateLog& Instance();

    // Opens the log for a role: "HELPER" logs in $XDG_DATA_HOME (or $HOME when that is unset), "WORKER" in
    // the folder given (the program folder). Reopening closes the previous file first.
    void Open(const std::string& programFolder, const std::string& role);
    // Appends one line; false when logging is off or the line could not be written.
    bool Write(const std::string& text);
    // Appends the empty line that ends a run and closes the file.
    void Close();
    bool IsOpen() const;
    // The file of the open log (empty when off).
    std::string Path() const;

    // The line for an event at a time (seconds since 1970), without the line end.
    static std::string FormatLine(long long time, const std::string& role, const std::string& text);
    // The folder of a role's log.
    static std::string FolderFor(const std::string& programFolder, const std::string& role);

private:
    mutable std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    std::string m_role;
    std::string m_path;
};

// Shorthand for CUpdateLog::Instance().Write.
bool UpdateLog(const std::string& text);
