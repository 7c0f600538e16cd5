#pragma once
// Print Selection and Page Margin: which rows, columns and lines of the spreadsheet are printed, the order in
// which the pages follow each other, the page margins (through the page setup) and the printer (through the
// print dialog). Modal; it reads the view's print settings when it opens and writes them back on Apply.
#include <string>

#include "kv/export.h"
#include "kv/ui/dialog.h"

class CKVSpreadSheetView;
class CKVSpreadSheetDoc;

class KV_EXPORT CPrintSelectionDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 7027 };
    enum {
        IDC_LINE_NAME = 7160,
        IDC_ALL_ROWS = 7161,
        IDC_ROW_RANGE = 7162,
        IDC_FIRST_ROW = 7163,
        IDC_LAST_ROW = 7164,
        IDC_ALL_COLUMNS = 7165,
        IDC_COLUMN_RANGE = 7166,
        IDC_FIRST_COLUMN = 7168,
        IDC_LAST_COLUMN = 7169,
        IDC_OVER_THEN_DOWN = 7170,
        IDC_DOWN_THEN_OVER = 7171,
        IDC_SET_MARGIN = 7172,
        IDC_SET_PRINTER = 7173,
        IDC_LINE_POINTS = 7174,
        IDC_ALL_PROFILES = 7175,
        IDC_CURRENT_PROFILE = 7176,
        IDC_TOTAL_POINTS = 7177,
        IDC_LINE_COUNT = 7178
    };
    explicit CPrintSelectionDlg(CWnd* parent = nullptr);

    void SetView(CKVSpreadSheetView* view);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Apply: checks the ranges and stores the settings in the view.
    void OnOK() override;

    void OnAllRows();
    void OnRowRange();
    void OnAllColumns();
    void OnColumnRange();
    void OnSheetOrder();
    void OnAllProfiles();
    void OnCurrentProfile();
    void OnFirstColumnChanged();
    void OnLastColumnChanged();
    void OnLastRowLeft();
    void OnFirstRowLeft();
    void OnSetMargin();
    void OnSetPrinter();

    // Tenths of a millimetre to thousandths of an inch and back, rounded half away from zero.
    static int TenthsMmToMils(int tenths);
    static int MilsToTenthsMm(int mils);

    CKVSpreadSheetView* m_view = nullptr;
    CKVSpreadSheetDoc* m_document = nullptr;
    std::string m_lineName;
    int m_linePoints = 0;
    int m_lastRow = 0;
    int m_firstRow = 1;
    int m_sheetOrder = 0;
    int m_rowsMode = 0;
    int m_columnsMode = 0;
    int m_lineCount = 0;
    long m_totalPoints = 0;
    int m_linesMode = 1;
    int m_firstColumnIndex = 0, m_lastColumnIndex = 0;

private:
    void enableRows(bool enable);
    void enableColumns(bool enable);
    // Keeps the row boxes within the line's points after one of them was left.
    void clampRows(bool lastRowLeft);
};
