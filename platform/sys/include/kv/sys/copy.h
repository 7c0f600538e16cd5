#pragma once
// File copy with progress and cancel. The copy goes to a temporary file beside the target and is renamed
// over it only when every byte was written, so a failure or a cancel leaves no partial target (and an
// existing target as it was).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "kv/sys/types.h"

// What the progress routine answers: go on, or stop and leave no target.
enum class KVCopyProgress { Continue, Cancel };
// Called after each chunk, and once before the first with 0 bytes copied.
using KVCopyProgressRoutine = std::function<KVCopyProgress(std::int64_t copied, std::int64_t total)>;

// Copies from to to. With failIfExists an existing target is an error (EEXIST). A set cancel flag, or a
// progress routine that answers Cancel, ends the copy with ECANCELED. Returns true on success; on failure
// GetLastError() holds the cause. The target keeps the source's permission bits.
KV_EXPORT bool KVCopyFile(const std::string& from, const std::string& to, bool failIfExists = false,
                          const KVCopyProgressRoutine& progress = {}, const std::atomic<bool>* cancel = nullptr);

// The plain copy: nonzero on success.
KV_EXPORT BOOL CopyFile(const std::string& from, const std::string& to, BOOL failIfExists);
// Removes a file: nonzero on success.
KV_EXPORT BOOL DeleteFile(const std::string& path);
