#pragma once
// XyzConvert's main dialog: one XYZ text file picked, its header block and a preview of its first records shown
// in numbered, labelled columns, the labels taken from a header line or a label file, and the tools started.
// Each tool is a modal dialog that reads what it needs from this one.
#include <cstdint>
#include <string>
#include <vector>

#include "IconTipButton.h"
#include "XyzConvertIds.h"
#include "XyzTextReader.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"
#include "kv/ui/listctrl.h"

class CXyzConvertDlgAutoProxy;

class CXyzConvertDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = IDD_XYZCONVERT_DIALOG };
    static constexpr int kMaxLines = 20;
    // The most columns a file may have (each is a column of every list).
    static constexpr int kMaxColumns = 1000;
    static constexpr int kNewColumnWidth = 80;

    explicit CXyzConvertDlg(CWnd* parent = nullptr);
    ~CXyzConvertDlg() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // What the tools read.
    std::string MakeOutputName(const std::string& suffix) const;
    void SplitLine(const std::string& record, std::vector<std::string>& fields) const;
    const std::string& InputFileName() const { return m_inputFileName; }
    CXyzTextReader& Reader() { return m_reader; }
    std::int64_t ColumnCount() const { return m_columnCount; }
    const std::vector<std::string>& Labels() const { return m_labels; }
    int HeaderIndex() const { return m_headerIndex; }
    // The file line number of the line the labels came from, -1 when they did not come from the Header list.
    std::int64_t LabelLineNumber() const;
    const std::vector<XyzHeaderEntry>& HeaderEntries() const { return m_header; }
    CListCtrl& DataList() { return m_dataList; }
    bool FileLoaded() const { return m_fileLoaded; }
    // The hemisphere the coordinate conversion last used (North until one was chosen), kept for its next run.
    bool LastSouth() const { return m_lastSouth; }
    void SetLastSouth(bool south) { m_lastSouth = south; }

    // Loads the named file as Browse does after its file dialog.
    bool LoadFile();
    void SetInputFileName(const std::string& path);

    CIconTipButton m_transformButton, m_accuracyButton, m_interpolationButton, m_cutterButton;
    CListBox m_headerList;
    CListCtrl m_dataList;
    CXyzConvertDlgAutoProxy* m_pAutoProxy = nullptr;

protected:
    void OnBrowse();
    void OnLabelsFromFile();
    void OnLabelsFromHeader();
    void OnFileCutter();
    void OnColumnInterpolation();
    void OnCoordinateAccuracy();
    void OnCoordinatesTransformation();
    void OnHelp();
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnClose();
    void OnDrawItem(int id, DRAWITEMSTRUCT* item);

private:
    void resetToNoFile();
    void fillHeaderList();
    void countColumns();
    void setupColumns();
    void fillDataList();
    void fitColumnsToTexts();
    void enableTools();
    bool canExit();

    std::string m_inputFileName;
    CXyzTextReader m_reader;
    std::int64_t m_columnCount = -1;
    std::vector<std::string> m_labels;
    std::string m_labelFileName;
    int m_headerIndex = -1;
    std::vector<int> m_savedWidths;
    std::vector<XyzHeaderEntry> m_header;
    HICON m_hIcon = nullptr;
    bool m_fileLoaded = false;
    bool m_lastSouth = false;
};
