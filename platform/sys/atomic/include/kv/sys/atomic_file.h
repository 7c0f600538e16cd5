#pragma once
// Replacing a file only once its new contents are whole and on disk. The contents go to a copy of a unique hidden
// name in the target's folder; the copy is flushed to disk, renamed over the target, and the folder flushed so that
// the rename survives a crash too. Until the rename the target stays as it was, byte for byte; a failure or a
// cancel removes the copy. The file keeps the target's permission bits (a new one gets the mode the umask gives a
// newly created file). A target that is a link is followed: the file it names is replaced and the link stays. A
// folder of the target's name is refused (EISDIR), as is anything else that is not a regular file (EINVAL).
//
// Plain C++ and POSIX, so that every library writing files carries it, the numeric ones included. Failures answer
// false with errno telling why (ECANCELED for a cancel).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kvsys {

class AtomicFile {
public:
    AtomicFile() = default;
    // Removes the copy unless it was committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Makes the copy beside target, empty and open for writing.
    bool Open(const std::string& target);
    // Appends all of the bytes to the copy (unbuffered; ENOSPC when the disk is full). A failure removes the copy.
    bool Write(const void* bytes, std::size_t count);
    bool Write(std::string_view text) { return Write(text.data(), text.size()); }
    // Appends the whole of the open file from (read from its start), by the file system's own means where it has
    // them. proceed, when given, is asked after each chunk with the bytes copied so far; false stops the copy
    // (ECANCELED). A failure or a stop removes the copy.
    bool CopyFrom(int from, const std::function<bool(std::int64_t copied)>& proceed = {});
    // The copy's descriptor and name, for a writer that fills it by itself: such a writer writes into the file in
    // place (opens it by its name, never replaces it).
    int Descriptor() const { return m_fd; }
    const std::string& CopyPath() const { return m_copy; }
    // The file that is replaced: the target, or the file its link names.
    const std::string& Target() const { return m_target; }
    // The permission bits the file gets in place of the target's.
    void SetMode(unsigned mode) { m_mode = mode & 07777u; }

    // Flushes the copy to disk, renames it over the target and flushes the folder. When false the copy is gone and
    // the target as it was; only a failure of the folder's flush comes after the rename, the target then holding
    // the new contents whole.
    bool Commit();
    // Commit for a file that must not exist: refuses (EEXIST) a target that appeared meanwhile.
    bool CommitNew();
    // Removes the copy; the target stays as it was.
    void Cancel();
    // The error that ended the copy (0 while it is open or once committed).
    int Error() const { return m_error; }
    // Whether the copy took the target's name (also when only the folder's flush failed after it).
    bool Replaced() const { return m_replaced; }

private:
    bool fail(int error);
    bool finish(bool replace);
    std::string m_target, m_folder, m_copy;
    int m_fd = -1;
    unsigned m_mode = 0;
    int m_error = 0;
    bool m_replaced = false;
};

// The whole file written by fill, which writes the contents through the AtomicFile it is given and answers false
// to cancel (ECANCELED, unless a write failed first).
bool WriteFileAtomically(const std::string& target, const std::function<bool(AtomicFile&)>& fill);
// The whole file holding bytes.
bool WriteFileAtomically(const std::string& target, std::string_view bytes);
// Moves the finished file from (a scratch file, closed) over target: flushed to disk and renamed over the target;
// on another file system copied beside the target, flushed and renamed over it, then from removed. The file gets
// the target's permission bits (a new one the usual mode). When false from stays and the target is as it was.
bool MoveFileOver(const std::string& from, const std::string& target);

}  // namespace kvsys
