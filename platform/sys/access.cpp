/*
 * Judges access by the effective user id, not the real one, and leaves a refusal's errno for
 * GetLastError.
 */
#include "kv/sys/access.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "kv/sys/error.h"

bool KVCanAccess(const std::string& path, int mode)
{
    if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0) return true;
    SetLastError(static_cast<DWORD>(errno));
    return false;
}

bool KVIsAdmin()
{
    return ::geteuid() == 0;
}
