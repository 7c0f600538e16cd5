#pragma once
// The system calls of the atomic writer that can fail on the way to the new file, one table per copy of the writer.
// Its tests put failing entries in place to show that each failure leaves the target as it was.
#include <sys/types.h>

namespace kvsys {

struct AtomicFileCalls {
    int (*open)(const char* path, int flags, mode_t mode);  // making the copy
    ssize_t (*write)(int fd, const void* bytes, size_t count);
    int (*clone)(int to, int from);  // the whole file's blocks shared (FICLONE)
    ssize_t (*copyRange)(int from, int to, size_t count);  // a chunk copied by the kernel
    int (*fsync)(int fd);  // the copy (or the file moved over the target)
    int (*rename)(const char* from, const char* to);
    int (*fsyncFolder)(int fd);  // the target's folder, after the rename
};

// The table in use; the entries start as the system's calls.
AtomicFileCalls& AtomicFileSystemCalls();

}  // namespace kvsys
