/*
 * Reads and replaces whole files and formats text independently of the program's locale; replacing
 * is left to the atomic writer.
 */
#include "replace_file.h"

#include <locale.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "kv/sys/atomic_file.h"

namespace kvimaging {

bool ReplaceFile(const std::string& path, const std::string& bytes)
{
    return kvsys::WriteFileAtomically(path, bytes);
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    struct stat st { };
    // Directories, pipes and devices are refused before anything is opened.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return false;
    // The caller's string is assigned only after a read without error; an empty file counts as
    // success.
    bytes = std::move(s).str();
    return true;
}

std::string FormatC(const char* format, ...)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // uselocale affects the calling thread alone, so other threads keep their locale; the previous
    // one must be restored before returning.
    const locale_t previous = uselocale(c);
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    uselocale(previous);
    return out;
}

}  // namespace kvimaging
