#pragma once
// The GBN export: chosen lines and channels of a survey file as a GBN binary exchange file, written beside the
// target and put in its place only when complete.
#include <string>
#include <vector>

#include "kv/sys/types.h"

class CKVFileUtil;

class CExportToGbnFile {
public:
    CExportToGbnFile(CKVFileUtil* source, std::string outputPath, HWND owner);
    virtual ~CExportToGbnFile();

    // 1 when the file was written; 0 when the dialog was cancelled or the file could not be written.
    int Export();

    void FillProfileArray(std::vector<std::string>& names);
    void FillChannelArray(std::vector<std::string>& names);
    void AdjustProfileToSelected(int count, const int* indices);
    // The channel name as the file carries it: blanks cut at both ends, every ":" and "." made "_".
    static std::string AdjustChannelName(const std::string& name);
    // The number in a line's name: upper-cased, "LINE", "." and "L" removed, then read as a decimal integer.
    static int LineNumberOf(const std::string& name);

    // The export of the channels at these display positions (what the dialog gives); for tests.
    int Write(const std::vector<int>& positions);

private:
    CKVFileUtil* m_source;
    std::string m_path;
    HWND m_owner;
    std::vector<int> m_offeredLines;
    std::vector<int> m_selectedLines;
};
