#pragma once
// The import and export engine behind the library's two entry points: the format list, the file dialogs, the
// choice of the output name and the dispatch to the readers and writers.
#include <string>

#include "kv/core/ImportExport.h"
#include "kv/ui/dialog.h"

class CKVFileUtil;

// Import types, as the format list carries them.
enum ImportFormat : int {
    IF_UNDEFINED = -1,
    IF_ASCII_XYZ = 1,
    IF_LUMO = 2,
    IF_EXCEL = 3,
    IF_GBN = 4,
    IF_BINARY_XYZ = 5,
    IF_CG3 = 6,
    IF_SEASPY = 7,
    IF_ASCII_CSV = 8,
    IF_CG5 = 9,
    IF_IPR12 = 10,
    IF_GPX = 11,
    IF_ASCII_OXM = 12,
};

constexpr UINT IDD_IMPORT_FORMATS = 4063;

class CImportFormatsDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CImportFormatsDlg();
    int GetFormat() const { return m_format; }
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnListDblClk();
    CComboBox m_list;
    void DoDataExchange(CDataExchange* dx) override;

private:
    int m_format = IF_UNDEFINED;
};

class CRazIdiEngine {
public:
    explicit CRazIdiEngine(CKVFileUtil* fileAccess) : m_file(fileAccess) { }
    virtual ~CRazIdiEngine();

    int ImportFile(std::string* path, HWND owner);
    int RunImport(const std::string& source, int format, std::string* path, HWND owner);
    int ExportFile(const std::string& baseName, std::string* outputPath, HWND owner);

    // The survey file name proposed for a source.
    static std::string ProposeOutputName(const std::string& source, int format);
    // The source-file filter of a type; empty for an unknown type.
    static std::string SourceFilter(int format);
    // The writer of an export extension: 0 survey file, 1 XYZ text, 3 worksheet, 4 GBN; -1 none.
    static int ExportKind(const std::string& extension);

    int ImportAscii(const std::string& source, const std::string& output, HWND owner);
    int ImportSeaSpy(const std::string& source, const std::string& output, HWND owner);
    int ImportBinaryXYZ(const std::string& source, const std::string& output, HWND owner);
    int ImportCG3(const std::string& source, const std::string& output, HWND owner);
    int ImportZqf(const std::string& source, const std::string& output, HWND owner);
    // GPX and IPR_12 sources become an XYZ text in the import's private folder, which the column reader imports.
    int ImportGpx(const std::string& source, const std::string& output, HWND owner);
    int ImportIPR(const std::string& source, const std::string& output, HWND owner);

private:
    int runner(int format, const std::string& source, const std::string& output, HWND owner);
    // Imports the XYZ text a converter made (when converted) and deletes it.
    int importConverted(const std::string& xyz, int converted, const std::string& output, HWND owner);
    CKVFileUtil* m_file;
    int m_cg5 = 0;
    std::string m_scratch;
};

extern "C" {
KV_EXPORT int Import_Data_File(CKVFileUtil* fileAccess, std::string* path, HWND owner);
KV_EXPORT int Export_Data_File(CKVFileUtil* fileAccess, std::string baseName, std::string* lastSaveAsName, HWND owner);
}
