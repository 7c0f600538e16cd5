#pragma once
// Files of fixed-length binary records described by the user, column by column: each record is one location,
// the records are cut into lines of equal length, and a fiducial channel of the sampling times may come first.
#include <cstdint>
#include <string>
#include <vector>

#include "kv/core/KVFileUtil.h"
#include "kv/ui/dialog.h"
#include "kv/ui/listctrl.h"

constexpr UINT IDD_BINARY_IMPORT = 4004;

enum BinaryReadFormat : int { BRF_NONE = -1, BRF_INT32 = 0, BRF_FLOAT32 = 1, BRF_FLOAT64 = 2, BRF_INT16 = 3 };

struct BinaryColumnInfo {
    std::string name;
    std::string units;
    int DataType = DT_FLOAT;
    int width = 1;
    std::string text;
    int readFormat = BRF_NONE;
};

// Bytes of a read format (0 when not set).
int BinaryFormatBytes(int readFormat);
const char* BinaryFormatLabel(int readFormat);

class CBinaryImportDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CBinaryImportDlg(std::string source, CWnd* parent = nullptr);

    std::vector<BinaryColumnInfo>* columns = nullptr;
    std::int64_t sourceLength = 0;

    int m_columnCount = 0;
    int m_read = 0;  // radio index: 32-bit integer, 16-bit integer, 64-bit float, 32-bit float
    int m_write = 3;  // radio index: single, double, short, long
    long m_records = 0;
    long m_perLine = 0;
    int m_fiducial = 1;
    int m_frequency = 1;
    int m_evenly = 1;
    std::int64_t m_recordSize = 0;

    CListCtrl m_list;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnSet();
    void Validate();
    void OnReadFormat();
    void OnSetForSelected();
    void OnSelectAll();
    void OnFiducial();
    void OnHelp();
    LRESULT OnEditChanged(WPARAM row, LPARAM column);

private:
    void fill();
    std::string m_source;
};

class CBinaryFileRead {
public:
    CBinaryFileRead();
    virtual ~CBinaryFileRead();

    std::string source;
    // The import's private folder for the temporary column files.
    std::string scratchFolder;

    // The whole import into out (created empty); the owner gets the status-bar progress texts.
    int Import(CKVFileUtil* out, HWND owner);
    // The import with the settings made: R records of P per line.
    int ImportWithSettings(CKVFileUtil* out, HWND owner);

    // The value of one column read from bytes (got of them present), converted to the element of type; a value
    // outside the type's range, NaN and a value not wholly read give the type's missing value. Gives the bytes
    // of the element (0 for a type other than float, double, short and long).
    static int ConvertValue(const unsigned char* bytes, int got, int readFormat, int type, unsigned char* out);

    std::vector<BinaryColumnInfo> columns;
    long records = 0;
    long perLine = 0;
    int fiducial = 1;
    int frequency = 1;

private:
    int copyData(CKVFileUtil* out, HWND owner);
    std::int64_t m_length = 0;
};
