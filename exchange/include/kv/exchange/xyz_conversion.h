#pragma once
// The file side of the converters that rewrite a source as an XYZ text for the column reader.
#include <fstream>
#include <string>

#include "kv/prompt.h"

namespace kvx {

// Opens the source ("Could not open the file!" when it cannot be), creates the XYZ file (0 without a message when
// it cannot be) and runs convert (source stream, XYZ stream, message), showing its message when it fails.
template <class Convert>
int ConvertToXyzFile(const std::string& sourcePath, const std::string& xyzPath, Convert convert)
{
    std::ifstream source(sourcePath, std::ios::binary);
    if (!source) {
        AfxMessageBox("Could not open the file!");
        return 0;
    }
    std::ofstream xyz(xyzPath, std::ios::binary | std::ios::trunc);
    if (!xyz) return 0;
    std::string message;
    if (!convert(source, xyz, message)) {
        AfxMessageBox(message);
        return 0;
    }
    xyz.close();
    return xyz ? 1 : 0;
}

}  // namespace kvx
