/*
 * Lists the update archives in a server folder and downloads the chosen ones with their
 * signatures, using a libcurl that is loaded at run time. FindUpdates fills and narrows m_names,
 * and DownloadUpdates works through that list, so a search has to come first. Each operation opens
 * one handle, puts it into a known state with setCommon before each new URL, and then adds its own
 * options. Callbacks receive records that live on the caller's stack. Results pass to the log and
 * to an error text, while progress goes to the dialog as window messages. The abort flag is looked
 * at between attempts and files and while archive data is being written.
 */
#include "Ftp.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ArchiveNames.h"
#include "UpdateLog.h"
#include "UpdaterMessages.h"
#include "kv/sys/clock.h"
#include "kv/sys/folders.h"

namespace {
// A listing beyond this is no folder of update archives.
constexpr std::size_t kMaxListing = 32u << 20;
// A detached Ed25519 signature.
constexpr std::size_t kSignatureBytes = 64;

// Collects a transfer in memory up to a limit, so that the server cannot make it grow without
// bound.
struct Buffer {
    std::string data;
    std::size_t limit;
};

size_t appendBlock(char* data, size_t size, size_t count, void* user)
{
    auto* buffer = static_cast<Buffer*>(user);
    const size_t n = size * count;
    // A return value other than n makes libcurl end the transfer with CURLE_WRITE_ERROR. The check
    // comes before the append, so data never exceeds the limit.
    if (buffer->data.size() + n > buffer->limit) return 0;
    buffer->data.append(data, n);
    return n;
}

// Reports the block as consumed. Without a write callback libcurl would send the data to standard
// output.
size_t discardBlock(char*, size_t size, size_t count, void*)
{
    return size * count;
}

size_t readContentLength(char* data, size_t size, size_t count, void* user)
{
    const size_t n = size * count;
    // libcurl passes header lines without a terminating zero, so the line is copied before sscanf
    // reads it.
    const std::string line(data, n);
    long long length = 0;
    // Lines other than a positive length leave the caller's value alone, so its starting 0 goes on
    // meaning "size unknown".
    if (std::sscanf(line.c_str(), "Content-Length: %lld", &length) == 1 && length > 0)
        *static_cast<long long*>(user) = length;
    return n;
}

struct FileSink {
    int fd = -1;
    const std::atomic<bool>* abort = nullptr;
};

size_t writeBlock(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<FileSink*>(user);
    const size_t n = size * count;
    // The abort flag is noticed here during a transfer. Returning 0 ends it with
    // CURLE_WRITE_ERROR, which checkResult tells apart from a real write failure by reading the
    // same flag.
    if (sink->abort->load()) return 0;
    size_t done = 0;
    // write may take only part of the block or be interrupted by a signal, so the loop goes on
    // until the whole block is on disk.
    while (done < n) {
        const ssize_t w = ::write(sink->fd, data + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return 0;
        done += static_cast<size_t>(w);
    }
    return n;
}

std::string replaceAll(std::string text, const std::string& what, const std::string& with)
{
    // An empty search text is found at every position, so the loop below would not end. This
    // happens when no password is set.
    if (what.empty()) return text;
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The progress record of one download.
struct Progress {
    HWND dialog;
    int index;
    int count;
    long long offset;  // bytes already on disk when a transfer continues a file
    long long lastNow = -1, lastTotal = -1;
};

// Tells the dialog how far the download is; never stops the transfer.
int reportProgress(void* record, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t)
{
    auto* p = static_cast<Progress*>(record);
    // libcurl calls this often even when nothing has moved; repeated figures send no messages.
    if (dlNow == p->lastNow && dlTotal == p->lastTotal) return 0;
    p->lastNow = dlNow;
    p->lastTotal = dlTotal;
    // libcurl counts only the current transfer, so the part already on disk is added to both
    // figures. With 1 MiB on disk, 3 MiB to come and 1 MiB of that received, the text shows
    // 2048.0kb/4096.0kb and the bar 50 percent.
    const long long received = p->offset + dlNow;
    const long long expected = dlTotal > 0 ? p->offset + dlTotal : 0;
    char text[160];
    std::snprintf(text, sizeof text, "Downloading update %d out of %d: %.1fkb/%.1fkb", p->index, p->count,
                  static_cast<double>(received) / 1024.0, static_cast<double>(expected) / 1024.0);
    // SendMessage returns only after the window has handled the message, so passing a buffer on
    // the stack works. A posted message would outlive it.
    SendMessage(p->dialog, UM_UPDATER_TEXT, 0, reinterpret_cast<LPARAM>(text));
    const long percent = expected > 0 ? static_cast<long>(received * 100 / expected) : 0;
    SendMessage(p->dialog, UM_UPDATER_COMMAND, reinterpret_cast<WPARAM>("SET-PROGRESS"), percent);
    return 0;
}
}  // namespace

CFtp::CFtp(HWND dialog, const std::string& library) : m_dialog(dialog)
{
    // RTLD_NOW resolves the library's symbols at load, so an unresolved one fails here and not in
    // the middle of a transfer.
    m_library = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_library) throw CFtpException("Could not load the CURL dll.");
    struct Binding {
        const char* name;
        void** target;
    };
    const Binding bindings[] = {
        {"curl_easy_init", reinterpret_cast<void**>(&m_init)},
        {"curl_easy_cleanup", reinterpret_cast<void**>(&m_cleanup)},
        {"curl_easy_setopt", reinterpret_cast<void**>(&m_setopt)},
        {"curl_free", reinterpret_cast<void**>(&m_free)},
        {"curl_easy_perform", reinterpret_cast<void**>(&m_perform)},
    };
    for (const auto& b : bindings) {
        *b.target = ::dlsym(m_library, b.name);
        // The destructor does not run for an object whose constructor throws, so the library is
        // closed here before the exception leaves.
        if (!*b.target) {
            ::dlclose(m_library);
            m_library = nullptr;
            throw CFtpException(std::string("Could not access ") + b.name + ".");
        }
    }
}

CFtp::~CFtp()
{
    // The handle has to go first, because the cleanup function is code inside the library that is
    // closed next.
    if (m_handle && m_cleanup) m_cleanup(m_handle);
    if (m_library) ::dlclose(m_library);
}

void CFtp::sendText(const std::string& text)
{
    SendMessage(m_dialog, UM_UPDATER_TEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string CFtp::errorText(int code) const
{
    // libcurl fills m_error only when it has details; otherwise the bare number is used, for
    // example "error 7".
    std::string text = m_error[0] ? std::string(m_error) : "error " + std::to_string(code);
    // The login never goes into a URL, so no text of the library carries it; this keeps it so.
    text = replaceAll(text, m_server.password, "***");
    return text;
}

std::string CFtp::localPath(const std::string& name) const
{
    return m_localFolder.empty() ? name : KVJoinPath(m_localFolder, name);
}

// The caller owns the handle and must pass it to m_cleanup on every way out. On failure the log
// and the dialog have already been told, so callers just return false.
void* CFtp::openHandle(const char* logText)
{
    void* handle = m_init();
    if (!handle) {
        UpdateLog(logText);
        sendText(kConnectionHandleText);
    }
    return handle;
}

void CFtp::setCommon(void* h, const std::string& url)
{
    // libcurl copies string options, so a URL put together as a temporary may go away after the
    // call.
    m_setopt(h, CURLOPT_URL, url.c_str());
    m_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    m_setopt(h, CURLOPT_USERNAME, m_server.user.c_str());
    m_setopt(h, CURLOPT_PASSWORD, m_server.password.c_str());
    // Demands TLS for both the control and the data connection; a server that does not offer it
    // makes the transfer fail instead of continuing in plain text.
    m_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    m_setopt(h, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    m_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    m_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to carry the name of the host that was asked for.
    m_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_server.caFile.empty()) m_setopt(h, CURLOPT_CAINFO, m_server.caFile.c_str());
    // Keeps libcurl from using signals for its timeouts, which matters in a program with several
    // threads.
    m_setopt(h, CURLOPT_NOSIGNAL, 1L);
    m_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
    // Together with the next option this ends a transfer that stays below 1 byte per second for 60
    // seconds. There is no limit on total time, so a slow but moving download goes on.
    m_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    m_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
    std::memset(m_error, 0, sizeof m_error);
    // libcurl keeps this pointer and writes to it during later transfers, so the buffer must
    // outlive the handle's use.
    m_setopt(h, CURLOPT_ERRORBUFFER, m_error);
    // Each operation sets what it needs over these, so nothing of an earlier transfer (a callback's record
    // that is gone) stays in force.
    m_setopt(h, CURLOPT_DIRLISTONLY, 0L);
    m_setopt(h, CURLOPT_NOBODY, 0L);
    m_setopt(h, CURLOPT_HEADER, 0L);
    // The option functions are variadic and do no conversion, so each number needs exactly the
    // type libcurl reads: long for most options, curl_off_t for the _LARGE ones.
    m_setopt(h, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(0));
    m_setopt(h, CURLOPT_HEADERFUNCTION, &discardBlock);
    m_setopt(h, CURLOPT_HEADERDATA, nullptr);
    m_setopt(h, CURLOPT_WRITEFUNCTION, &discardBlock);
    m_setopt(h, CURLOPT_WRITEDATA, nullptr);
    m_setopt(h, CURLOPT_NOPROGRESS, 1L);
    m_setopt(h, CURLOPT_XFERINFOFUNCTION, nullptr);
    m_setopt(h, CURLOPT_XFERINFODATA, nullptr);
}

bool CFtp::ListUpdates(const std::atomic<bool>& abort)
{
    void* h = openHandle("Could not initiate the CURL handle for listing.");
    if (!h) return false;
    Buffer listing{{}, kMaxListing};
    setCommon(h, m_server.url);
    // Asks for bare names, one per line, which is the form ParseListing expects.
    m_setopt(h, CURLOPT_DIRLISTONLY, 1L);
    m_setopt(h, CURLOPT_WRITEFUNCTION, &appendBlock);
    m_setopt(h, CURLOPT_WRITEDATA, &listing);

    bool listed = false;
    int code = 0;
    for (int attempt = 0; attempt < 3 && !abort.load(); ++attempt) {
        // A failed attempt may have delivered part of the listing; without clearing, the next one
        // would be appended to it.
        listing.data.clear();
        std::memset(m_error, 0, sizeof m_error);
        code = m_perform(h);
        if (code == CURLE_OK) {
            listed = true;
            break;
        }
        UpdateLog("Curl error: " + errorText(code));
    }
    if (!listed) {
        // An abort is the user's own doing or a shutdown of the work, so it ends without a
        // message.
        if (!abort.load()) {
            UpdateLog("Giving up on retries. Curl error: " + errorText(code));
            sendText("Could not connect to the update server.\nPlease try again later.");
        }
        m_cleanup(h);
        return false;
    }
    ListingResult result = ParseListing(listing.data);
    std::size_t shown = 0;
    for (const auto& name : result.refused) {
        // Logs at most ten refused names, so that a folder full of odd entries does not flood the
        // log; the total follows below.
        if (shown++ == 10) break;
        UpdateLog("Ignored a listed name that is no update archive name: " + Printable(name));
    }
    if (result.refused.size() > 10)
        UpdateLog("Ignored " + std::to_string(result.refused.size()) +
                  " listed names that are no update archive names");
    // Replaced only after a successful listing; a failed one leaves the earlier names in place.
    m_names = std::move(result.names);
    m_cleanup(h);
    return true;
}

bool CFtp::FindUpdates(const std::string& builtDay, const std::string& lastUpdateDay, const std::atomic<bool>& abort,
                       const std::string& lastFilename)
{
    if (!ListUpdates(abort)) return false;
    m_names = SelectUpdates(m_names, builtDay, lastUpdateDay, lastFilename);
    return true;
}

bool CFtp::FindUpdates(const std::string& builtDay, const std::atomic<bool>& abort, const std::string& lastFilename)
{
    // With this early day the second bound has no effect for a build day from 1994 on, so only the
    // build day and the last file name decide.
    return FindUpdates(builtDay, "19940101", abort, lastFilename);
}

void CFtp::GetUpdateNames(std::vector<std::string>& target) const
{
    // Appends to the target; what it already holds stays.
    target.insert(target.end(), m_names.begin(), m_names.end());
}

bool CFtp::checkResult(int code, const std::string& path, const std::atomic<bool>& abort, std::string& error)
{
    switch (code) {
    case CURLE_OK: return true;
    case CURLE_COULDNT_RESOLVE_HOST:
        UpdateLog("Could not resolve remote host: " + errorText(code));
        error = "Could not resolve remote host. Please check your Internet settings.";
        break;
    case CURLE_COULDNT_CONNECT:
        UpdateLog("Could not connect to remote host: " + errorText(code));
        error = "Could not connect to remote host. This is probably temporary.";
        break;
    case CURLE_WRITE_ERROR:
        // After an abort the write error was caused on purpose by writeBlock, so nothing is logged
        // and error stays as it was. The result is still false, and DownloadUpdates supplies the
        // abort text.
        if (abort.load()) break;
        UpdateLog("Could not write to local file: " + errorText(code));
        error = "Could not write to local file " + path + ". Please delete it and try again";
        break;
    case CURLE_OPERATION_TIMEDOUT:
        UpdateLog("The operation timed out: " + errorText(code));
        error = "The operation timed out";
        break;
    default:
        UpdateLog("Server error: " + errorText(code));
        error = "Server did not respond correctly. Please report this.";
        break;
    }
    return false;
}

bool CFtp::fetchSignature(void* h, const std::string& name, const std::atomic<bool>& abort, std::string& error)
{
    const std::string sigName = name + ".sig";
    const std::string path = localPath(sigName);
    Buffer signature{{}, kSignatureBytes};
    // The handle still points at the archive transfer's sink and progress records, which no longer
    // exist; setCommon clears them before the next transfer.
    setCommon(h, m_server.url + sigName);
    m_setopt(h, CURLOPT_WRITEFUNCTION, &appendBlock);
    m_setopt(h, CURLOPT_WRITEDATA, &signature);
    UpdateLog("Downloading " + sigName);
    // The signature is held in memory until the transfer has succeeded, so a failed one does not
    // touch a signature file already on disk.
    if (!checkResult(m_perform(h), path, abort, error)) return false;
    // O_NOFOLLOW makes the open fail when the path itself is a symbolic link, so the data is not
    // written to the link's target.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && ::write(fd, signature.data.data(), signature.data.size()) ==
                                        static_cast<ssize_t>(signature.data.size());
    if (fd >= 0) ::close(fd);
    if (!written) {
        UpdateLog("Could not write to local file: " + sigName);
        error = "Could not write to local file " + path + ". Please delete it and try again";
        return false;
    }
    return true;
}

// Handles the archives one at a time: open the local file, ask for the remote size, fetch what is
// lacking, then fetch the signature. The first failure ends the loop, and the handle is released
// at one place after it.
bool CFtp::DownloadUpdates(const std::atomic<bool>& abort, std::string& error)
{
    void* h = openHandle("Could not initiate the CURL handle for downloading.");
    if (!h) return false;
    const int n = GetUpdateCount();
    bool ok = true;
    for (int i = 1; i <= n && ok && !abort.load(); ++i) {
        const std::string& name = m_names[static_cast<std::size_t>(i - 1)];
        const std::string path = localPath(name);
        // Posted, not sent, so the text must still exist when the window reads it; a string
        // literal does.
        PostMessage(m_dialog, UM_UPDATER_COMMAND, reinterpret_cast<WPARAM>("RESET-PROGRESS"), 0);
        UpdateLog("Downloading " + name + "(" + std::to_string(i) + "/" + std::to_string(n) + ")");

        // Created when missing, otherwise kept, so that a partial file continues.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            UpdateLog("Could not open local version of " + name);
            // A symbolic link or a file without write permission can block the open. Removing it
            // needs rights on the folder only, so one more try can succeed.
            UpdateLog((::unlink(path.c_str()) == 0 ? "Deleted " : "Could not delete ") + name);
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0) {
                error = "Could not write to " + name + ".\nPlease delete this file and retry.";
                ok = false;
                break;
            }
        }
        struct stat st { };
        const long long local = ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : 0;

        // The remote size.
        long long remote = 0;
        setCommon(h, m_server.url + name);
        m_setopt(h, CURLOPT_DIRLISTONLY, 1L);
        // No file data is transferred; libcurl reports the size as a Content-Length header line,
        // which readContentLength picks up.
        m_setopt(h, CURLOPT_NOBODY, 1L);
        m_setopt(h, CURLOPT_HEADER, 1L);
        m_setopt(h, CURLOPT_HEADERFUNCTION, &readContentLength);
        m_setopt(h, CURLOPT_HEADERDATA, &remote);
        UpdateLog("Checking remote size");
        if (!checkResult(m_perform(h), path, abort, error)) {
            ::close(fd);
            ok = false;
            break;
        }

        // Equal known sizes skip the transfer, and only the signature is fetched again.
        if (remote == 0 || local == 0 || remote < local || local < remote) {
            long long offset = 0;
            // With 5000 bytes on the server, a local file of 2000 continues at 2000, while one of
            // 6000 cannot be a part of it and starts again from 0. An unknown remote size also
            // starts from 0.
            if (remote == 0 || local == 0 || remote < local) {
                if (::ftruncate(fd, 0) != 0) {
                    ::close(fd);
                    error = "Could not write to local file " + path + ". Please delete it and try again";
                    ok = false;
                    break;
                }
            } else {
                offset = local;
            }
            ::lseek(fd, offset, SEEK_SET);
            FileSink sink{fd, &abort};
            Progress progress{m_dialog, i, n, offset};
            // Needed again on the same handle, because the size query switched off the body and
            // pointed the header callback at its own record.
            setCommon(h, m_server.url + name);
            m_setopt(h, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(offset));
            m_setopt(h, CURLOPT_WRITEFUNCTION, &writeBlock);
            m_setopt(h, CURLOPT_WRITEDATA, &sink);
            m_setopt(h, CURLOPT_XFERINFOFUNCTION, &reportProgress);
            m_setopt(h, CURLOPT_XFERINFODATA, &progress);
            m_setopt(h, CURLOPT_NOPROGRESS, 0L);
            const int code = m_perform(h);
            // The partial file stays on disk after a failure or an abort, so the next run can
            // continue it.
            if (!checkResult(code, path, abort, error)) {
                ::close(fd);
                ok = false;
                break;
            }
        }
        ::close(fd);
        if (abort.load()) break;
        if (!fetchSignature(h, name, abort, error)) {
            ok = false;
            break;
        }
        Sleep(m_pauseMs);
    }
    m_cleanup(h);
    // An abort takes precedence over the loop's result and replaces an error text set earlier.
    if (abort.load()) {
        error = "Aborted update download";
        return false;
    }
    return ok;
}
