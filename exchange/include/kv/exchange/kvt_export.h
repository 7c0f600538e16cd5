#pragma once
// The re-ordered survey file: only the chosen lines and channels, in the order the user put them in the export
// lists, without deleted lines and locations. Stored values are copied as they are.
#include <string>
#include <vector>

#include "kv/message.h"

class CKVFileUtil;

class CExportToKVTFile {
public:
    CExportToKVTFile(CKVFileUtil* fileAccess, std::string outputPath, HWND owner);
    virtual ~CExportToKVTFile();
    int Export();
    // The export with the choices made (what the dialog gives); for tests.
    int Write(const std::vector<int>& lines, const std::vector<int>& positions);

private:
    std::string m_path;
    std::vector<int> m_selectedLines;
    std::vector<int> m_offeredLines;
    CKVFileUtil* m_file;
    HWND m_owner;
};
