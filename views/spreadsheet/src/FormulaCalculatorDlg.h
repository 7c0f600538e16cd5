#pragma once
// The Formula Calculator: a modeless dialog of the spreadsheet view in which the user writes a formula over the
// column symbols (or builds it from the keypad), picks the column that receives the results and the rows, and
// checks or applies it. Formulas are saved to and loaded from ".fml" files. One per view, made hidden with it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "FormulaParser.h"
#include "kv/core/FileSession.h"
#include "kv/ui/dialog.h"
#include "kv/uikit/ProgressBar.h"

class CKVSpreadSheetView;
class CKVSpreadSheetDoc;

constexpr UINT IDD_FORMULA_CALCULATOR = 7020;
constexpr int IDC_FC_RESULT_LIST = 7017, IDC_FC_RESULT = 7018, IDC_FC_FORMULA = 7019, IDC_FC_CHECK = 7020,
              IDC_FC_FROM = 7021, IDC_FC_TO = 7022, IDC_FC_ALL_ROWS = 7023, IDC_FC_SAVE = 7024, IDC_FC_LOAD = 7025,
              IDC_FC_CLEAR = 7026, IDC_FC_ROW_LABEL = 7088, IDC_FC_BACKSPACE = 7089, IDC_FC_DELETE = 7090,
              IDC_FC_DEGREE = 7091, IDC_FC_RADIANS = 7092, IDC_FC_ALL_LINES = 7094, IDC_FC_ROW = 7095,
              IDC_FC_FROW = 7096, IDC_FC_APPLY_ALL = 7181;
constexpr int IDC_FC_FIRST_LETTER = 7062;  // "A"; "Z" is 7087

// A keypad key: an owner-drawn push button whose caption is drawn in a colour of its own.
class KV_EXPORT CKeypadButton : public CButton {
public:
    CKeypadButton();
    virtual ~CKeypadButton();
    virtual void DrawItem(DRAWITEMSTRUCT* item);
    // Removes the first "&" of a caption; the position of the removed character, or -1 when there is none.
    static int RemoveMnemonic(std::string& caption);

    COLORREF m_textColour;
};

class KV_EXPORT CFormulaCalculatorDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CFormulaCalculatorDlg(CKVSpreadSheetView* view);
    ~CFormulaCalculatorDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Apply (also the Enter key).
    void OnOK() override;
    // Exit (also Escape and the close box): hides the dialog; everything in it stays for the next opening.
    void OnCancel() override;

    // What the Transform command calls before it shows the dialog.
    void FillResultColumns();
    void SetFirstRow(int row);
    void SetLastRow(int row);
    int SelectResultColumn(int column);
    void SetRowCount(int n);

    void OnCheckFormula();
    void OnAllRows();
    void OnSaveFormula();
    void OnLoadFormula();
    void OnClear();
    void OnBackspace();
    void OnDeleteKey();
    void OnKey(UINT id);
    void OnDrawItem(int id, DRAWITEMSTRUCT* item);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    // The tooltip of a control: the string whose id is the control's, at most 80 characters; empty for none.
    static std::string OnToolTipNeedText(UINT id);

    // Computes rows first .. last (1-based) of a line for the target at a grid column and writes them; total and
    // done (rows done before, raised by the rows of the range) drive the progress. The formula is the one the
    // last Check Formula set; failed rows are added to m_failedRows.
    void ComputeRows(int line, int column, long first, long last, long total, long& done);
    // The undo record of an Apply over rows starts[k] .. ends[k] of lines[k]: the stored values of the target.
    KVUndoInfo BuildUndoRecord(const std::vector<int>& lines, const std::vector<long>& starts,
                               const std::vector<long>& ends, int line, int column);

    // The text a key inserts, and its caption colour.
    static std::string KeyText(int id);
    static COLORREF KeyColour(int id);
    CKeypadButton* Key(int id);

    // ---- the values exchanged with the controls
    int m_allRows = 0;
    int m_from = 0, m_to = 0;
    std::string m_result;
    std::string m_formula;
    std::string m_rowLabel;
    int m_degreeRadians = 1;  // 0 degrees, 1 radians
    int m_allLines = 0;

    int m_rowCount = 0;
    int m_checkFailed = 0;
    int m_largestDecimals = -1;
    // The failed rows of the last Apply, in processing order (rows count within their own line).
    std::vector<long> m_failedRows;

    static constexpr COLORREF kBlue = RGB(0, 0, 255), kPurple = RGB(128, 0, 128), kRed = RGB(255, 0, 0),
                              kNavy = RGB(0, 0, 128);

private:
    CKVSpreadSheetDoc* document() const;
    CFileSession* session() const;
    void SetButtonColours();
    void InsertText(const std::string& text);
    void editFormula(bool backspace);
    CEdit* formulaBox();
    int visibleLines() const;
    int GetLargestDecimals();
    BOOL CheckColumnNames();
    // Gives the names their values for row r (1-based) of a line; 0 when a value is missing or a name is a
    // text column (the row has no values).
    int SetRowValues(int line, long row);

    CKVSpreadSheetView* m_view;
    CFormulaParser m_parser;
    // The formula as Apply compiled it, and whether it could be.
    KVFormulaProgram m_program;
    bool m_compiled = false;
    std::string m_programFormula;  // the formula m_program was made from
    bool m_programMade = false;
    std::array<CKeypadButton, 64> m_keys;
    std::vector<int> m_keyIds;
    CProgressBar m_progress;
    CToolTipCtrl m_tips;
    bool m_dragging = false;
    CPoint m_dragFrom;
};
