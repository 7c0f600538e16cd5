/*
 * Wraps libzip so that callers get C++ exceptions and plain structs in place of its handles and
 * error codes. Both ways of opening build a zip source and pass it to openSource, which turns it
 * into the handle m_zip; GetCount, GetFileInfo and ExtractFileTo work on that handle until Close
 * drops it. An archive in memory is read straight from m_bytes, so those bytes must stay unchanged
 * while the handle is open.
 */
#include "ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {
std::string limited(std::string text)
{
    if (text.size() > 1024) text.resize(1024);
    return text;
}
std::string errorOf(zip_error_t* error)
{
    return zip_error_strerror(error);
}
// A source made by make(error), or the kit's exception with the error's message.
template <class Make>
zip_source_t* makeSource(Make make)
{
    // The message is copied into a string before zip_error_fini, which may free the text that
    // zip_error_strerror returned.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = make(&error);
    const std::string text = source ? std::string() : errorOf(&error);
    zip_error_fini(&error);
    if (!source) throw CZipException(text);
    return source;
}
}  // namespace

CZipException::CZipException(std::string description) : m_description(limited(std::move(description)))
{
}

CZipArchive::CZipArchive() = default;

CZipArchive::~CZipArchive()
{
    Close();
}

void CZipArchive::openSource(void* sourcePtr)
{
    auto* source = static_cast<zip_source_t*>(sourcePtr);
    zip_error_t error;
    zip_error_init(&error);
    // On success the handle owns the source and frees it later. On failure the source still
    // belongs to this method, hence the zip_source_free below. ZIP_CHECKCONS adds stricter
    // consistency checks and turns a mismatch into an error.
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!zip) {
        const std::string text = errorOf(&error);
        zip_error_fini(&error);
        zip_source_free(source);
        m_bytes.clear();
        throw CZipException(text);
    }
    zip_error_fini(&error);
    m_zip = zip;
}

void CZipArchive::Open(const std::string& path)
{
    Close();
    openSource(makeSource([&](zip_error_t* error) { return zip_source_file_create(path.c_str(), 0, -1, error); }));
}

void CZipArchive::OpenFromMemory(std::string bytes)
{
    Close();
    m_bytes = std::move(bytes);
    // The 0 tells libzip not to free the buffer, because m_bytes owns it.
    openSource(makeSource(
        [&](zip_error_t* error) { return zip_source_buffer_create(m_bytes.data(), m_bytes.size(), 0, error); }));
}

void CZipArchive::Close()
{
    // zip_discard frees the handle without writing anything. It has to run before m_bytes is
    // cleared, since the source may still point into those bytes. The null test and the reset make
    // a second Close harmless.
    if (m_zip) zip_discard(static_cast<zip_t*>(m_zip));
    m_zip = nullptr;
    m_bytes.clear();
}

int CZipArchive::GetCount() const
{
    if (!m_zip) return 0;
    const zip_int64_t n = zip_get_num_entries(static_cast<zip_t*>(m_zip), 0);
    return n < 0 ? 0 : static_cast<int>(n);
}

bool CZipArchive::GetFileInfo(CZipFileHeader& header, int index) const
{
    if (!m_zip || index < 0) return false;
    auto* zip = static_cast<zip_t*>(m_zip);
    zip_stat_t st;
    zip_stat_init(&st);
    // ZIP_FL_ENC_RAW returns the name's bytes as stored, without conversion to UTF-8.
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
        return false;
    header = CZipFileHeader{};
    header.name = st.name;
    header.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    header.isDirectory = !header.name.empty() && header.name.back() == '/';
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
        // The upper 16 bits hold the Unix mode: 0x81A40000 gives 0x81A4, octal 100644, a regular
        // file.
        header.unixMode = attributes >> 16;
        const unsigned type = header.unixMode & S_IFMT;
        if (type == S_IFLNK)
            header.isSymlink = true;
        else if (type == S_IFDIR)
            header.isDirectory = true;
        else if (type != 0 && type != S_IFREG)
            header.isSpecial = true;
    }
    return true;
}

void CZipArchive::ExtractFileTo(int index, const std::string& path, unsigned mode)
{
    if (!m_zip) throw CZipException("The archive is closed");
    auto* zip = static_cast<zip_t*>(m_zip);
    zip_file_t* entry = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
    if (!entry) throw CZipException(zip_strerror(zip));
    // O_EXCL makes an existing file or link an error, so nothing is overwritten and the unlink
    // below is reached only after this call has created the file. Mode 0600 keeps other users out
    // until the data is complete; fchmod then sets the final mode, which the umask does not
    // reduce.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int e = errno;
        zip_fclose(entry);
        throw CZipException(path + ": " + std::strerror(e));
    }
    std::vector<char> buffer(65535);
    std::string failure;
    for (;;) {
        const zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
        if (n < 0) {
            failure = zip_file_strerror(entry);
            break;
        }
        if (n == 0) break;
        zip_int64_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(fd, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            // A write of zero bytes counts as a failure too, since repeating it might never end.
            if (w <= 0) {
                failure = path + ": " + std::strerror(errno ? errno : EIO);
                break;
            }
            done += w;
        }
        // The break in the write loop leaves that loop only; this one stops the reading.
        if (!failure.empty()) break;
    }
    const int closed = zip_fclose(entry);
    if (failure.empty() && closed != 0) failure = zip_strerror(zip);
    if (failure.empty() && ::fchmod(fd, mode) != 0) failure = path + ": " + std::strerror(errno);
    if (failure.empty() && ::fsync(fd) != 0) failure = path + ": " + std::strerror(errno);
    ::close(fd);
    if (!failure.empty()) {
        ::unlink(path.c_str());
        throw CZipException(failure);
    }
}
