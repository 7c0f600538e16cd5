#pragma once
// New KVT File: the user designs an empty survey file, its channels (name, data type, field length) and its
// lines (name, number of points), picks a name, and the file is written with every value missing.
#include <memory>
#include <string>
#include <vector>

#include "kv/core/KVFileUtil.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"
#include "kv/ui/gdi.h"
#include "kv/ui/listctrl.h"

constexpr UINT IDD_NEW_KVT_FILE = 1018;
constexpr int IDC_NF_COLUMNS = 1108, IDC_NF_LINES = 1122, IDC_NF_ADD_COLUMN = 1142, IDC_NF_DELETE_COLUMN = 1143,
              IDC_NF_ADD_LINE = 1144, IDC_NF_DELETE_LINE = 1145, IDC_NF_COLUMN_UP = 1146, IDC_NF_COLUMN_DOWN = 1147,
              IDC_NF_LINE_UP = 1148, IDC_NF_LINE_DOWN = 1149;

namespace kvlineops {

// The DataType of a type name of the column list (-1 for none), by the words it holds.
int DataTypeOfName(const std::string& name);
// The chosen name with the extension ".kvt": the extension of its last component replaced, or appended.
std::string WithKvtExtension(const std::string& path);

}  // namespace kvlineops

class CNewKVTFileDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CNewKVTFileDlg(CWnd* parent = nullptr);
    ~CNewKVTFileDlg() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnAddColumn();
    void OnDeleteColumn();
    void OnColumnUp() { moveColumn(-1); }
    void OnColumnDown() { moveColumn(+1); }
    void OnAddLine();
    void OnDeleteLine();
    void OnLineUp() { moveLine(-1); }
    void OnLineDown() { moveLine(+1); }
    void OnColumnsDoubleClick(NMHDR*, LRESULT*);
    void OnLinesDoubleClick(NMHDR*, LRESULT*);
    LRESULT OnComboSelection(WPARAM row, LPARAM column);
    LRESULT OnEditChanged(WPARAM row, LPARAM column);

    CListCtrl m_columnList, m_lineList;
    std::string m_filePath;
    std::vector<std::string> m_typeNames;
    std::vector<KVChannelStruct> m_columns;
    std::vector<KVProfileStruct> m_lines;
    std::unique_ptr<CKVFileUtil> m_file;
    CToolTipCtrl m_tips;

private:
    void setColumnRow(int row, bool insert);
    void setLineRow(int row, bool insert);
    void moveColumn(int by);
    void moveLine(int by);
    bool checkRows();
    // Writes the file; false (and no file left) when it could not be written whole.
    bool writeFile(const std::string& path);
    bool writeSections(const std::string& path);
    CBitmap m_icons[4];
};
