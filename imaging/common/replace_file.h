#pragma once
// Writing a whole file so that the old one survives any failure (through the atomic writer), reading one whole, and
// numbers in the C locale. Compiled into each imaging library on its own.
#include <string>

namespace kvimaging {

// False (and the target as it was, no temporary left) when the file could not be created or written whole.
bool ReplaceFile(const std::string& path, const std::string& bytes);
// The whole file; false when it is not a readable regular file.
bool ReadWholeFile(const std::string& path, std::string& bytes);
// Numbers and texts formatted in the C locale, whatever the program's locale is.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kvimaging
