#pragma once
// The worksheet export: chosen lines and channels of a survey file as one Excel 2.x (BIFF2) worksheet, a title
// row and a row per location; numbers as NUMBER cells, everything else as LABEL cells. All NUMBER records of
// the sheet come before all LABEL records. Rows are written as they are made: the labels wait in a temporary
// file until the numbers are out.
#include <cstdint>
#include <string>
#include <vector>

#include "kv/core/KVDateTime.h"
#include "kv/export.h"
#include "kv/message.h"

class CKVFileUtil;

namespace kvx {
class CStagedFile;
}

// One cell of the worksheet.
struct CBiffCell {
    unsigned row = 0, column = 0;
    std::uint8_t attributes[3] = {0, 0, 0};
    std::string text;
    double number = 0.0;
    int kind = 0;  // 0 empty, 1 number, 2 text

    void SetNumber(double value)
    {
        number = value;
        kind = 1;
    }
    void SetText(const std::string& value)
    {
        text = value;
        kind = 2;
    }
    // The number format index in the low six bits of the second attribute byte.
    void SetFormat(int index) { attributes[1] = static_cast<std::uint8_t>((attributes[1] & 0xC0) | (index & 0x3F)); }
};

// The worksheet, one row at a time: asking for a cell of a later row writes the rows before it.
class CBiffWorksheet {
public:
    explicit CBiffWorksheet(kvx::CStagedFile* out, std::string labelSpool);
    ~CBiffWorksheet();
    CBiffWorksheet(const CBiffWorksheet&) = delete;
    CBiffWorksheet& operator=(const CBiffWorksheet&) = delete;
    // BOF; false when the label spool cannot be made.
    bool Begin();
    CBiffCell& GetCell(unsigned row, unsigned column);
    // The last row, the labels and EOF; a failed write throws CFileException.
    void Finish();

private:
    void flushRow();
    kvx::CStagedFile* m_out;
    std::string m_spoolPath;
    int m_spool = -1;
    std::vector<char> m_spoolBuffer;
    unsigned m_row = 0;
    bool m_started = false;
    std::vector<CBiffCell> m_cells;
};

class KV_EXPORT CExportToExcel {
public:
    CExportToExcel(CKVFileUtil* fileAccess, std::string outputPath, HWND owner);
    virtual ~CExportToExcel();
    int Export();

    void FillProfileArray(std::vector<std::string>& names);
    void FillChannelArray(std::vector<std::string>& names);
    void AdjustProfileToSelected(int count, int* indices);
    static int isChannelExported(int displayPosition, int count, int* positions);

    // The export with the choices made (what the dialog gives); for tests.
    int Write(const std::vector<int>& positions, bool lineLabelAsChannel, bool pointId);

    // What an Excel 2.x worksheet holds at most.
    static constexpr long kMaxRows = 16384;
    static constexpr long kMaxColumns = 256;

private:
    std::vector<int> m_selectedLines;
    std::vector<int> m_offeredLines;
    CKVFileUtil* m_file;
    std::string m_path;
    HWND m_owner;
    CKVDateTime m_dateTime;
    CKVGeographic m_geographic;
};
