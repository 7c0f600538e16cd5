#pragma once
// The XYZ text export: a title line, then one line of right-aligned columns per location, with the line name
// as a column or as a "LINE" line before each line's records. Lines end in CR LF.
#include <string>
#include <vector>

#include "kv/core/KVDateTime.h"
#include "kv/core/types.h"
#include "kv/export.h"
#include "kv/message.h"
#include "kv/sys/types.h"

class CKVFileUtil;

class KV_EXPORT CExportToXYZFile {
public:
    CExportToXYZFile(CKVFileUtil* fileAccess, std::string outputPath, HWND owner);
    virtual ~CExportToXYZFile();

    // 1 when the file was written; 0 when the dialog was cancelled or the file could not be written.
    int ExportToXYZFile();

    void FillProfileArray(std::vector<std::string>& names);
    void FillChannelArray(std::vector<std::string>& names);
    void AdjustProfileToSelected(int count, int* indices);
    static std::string AdjustProfileName(const std::string& name);
    std::string AdjustChannelName(const std::string& fullName) const;
    static std::string RFormatString(const std::string& text, int width);
    static std::string GetFormatString(DisplayFormat format, int decimals);

    // The export with the choices made (what the dialog gives); for tests and the benchmark.
    int Write(const std::vector<int>& positions, bool lineLabelAsChannel, bool pointId, bool units);

    BOOL m_units = FALSE;

private:
    std::string m_path;
    std::vector<int> m_selectedLines;
    std::vector<int> m_offeredLines;
    CKVFileUtil* m_file;
    HWND m_owner;
    CKVDateTime m_dateTime;
    CKVGeographic m_geographic;
};
