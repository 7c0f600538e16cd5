#pragma once
// Access checks for the effective user, and the administrator test.
#include <string>

#include "kv/export.h"

constexpr int KV_ACCESS_EXISTS = 0;
constexpr int KV_ACCESS_READ = 4;
constexpr int KV_ACCESS_WRITE = 2;
constexpr int KV_ACCESS_EXECUTE = 1;

// Whether the effective user may access path in the given way (a mix of the KV_ACCESS_ bits).
KV_EXPORT bool KVCanAccess(const std::string& path, int mode);
// Whether the process runs as the administrator (effective uid 0).
KV_EXPORT bool KVIsAdmin();
