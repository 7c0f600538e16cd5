#pragma once
// The spreadsheet view: the current line of a survey file as a grid of cells in virtual mode (a row per
// location, a column per channel, the Index column and the header row). It builds each cell's text and look
// from the file when the grid paints it, and keeps the grid's selection and the session's current location,
// previous location and current channel in step both ways.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kv/core/UndoInfo.h"
#include "kv/export.h"
#include "kv/spreadsheet/SSPrintLayout.h"
#include "kv/ui/gdi.h"
#include "kv/ui/grid.h"
#include "kv/ui/view.h"

class CKVSpreadSheetDoc;
class CSSToolBar;
class CMenu;

constexpr UINT IDC_SPREADSHEET_GRID = 7005;
constexpr UINT IDB_SPREADSHEET_IMAGES = 7010;
constexpr UINT ID_SS_DELETE_CHANNELS = 8798, ID_SS_OUTLIER_REMOVAL = 8796, ID_SS_COLUMN_WIDTH = 8799,
               ID_SS_COLUMN_FORMAT = 8793, ID_SS_STATISTICS = 8784;
constexpr UINT ID_SS_RENAME_CHANNEL = 8780, ID_SS_INSERT_CHANNEL = 8781;
constexpr UINT ID_SS_PLOT_CHANNEL = 8773, ID_SS_REMOVE_FROM_PLOT = 8779, ID_SS_GRID_CHANNEL = 8776,
               ID_SS_DELETE_CHANNEL = 8794, ID_SS_RESTORE_CHANNEL = 8795, ID_SS_DELETE_POINTS = 8782,
               ID_SS_RESTORE_POINTS = 8783, ID_SS_AVERAGE_DATA = 8797, ID_SS_INSERT_POINT = 8808,
               ID_SS_INSERT_POINTS = 8809, ID_SS_SET_DUMMY = 8792, ID_SS_SORT = 8800, ID_SS_FILTERS = 8801,
               ID_SS_TRANSFORM = 7004, ID_SS_TEST_COMMAND = 8774;
constexpr UINT ID_SS_PRINT_SELECTION = 2842;
// The context menus: the column, row and cells popups of one menu.
constexpr UINT IDR_SS_CONTEXT_MENU = 7006, IDR_SPREADSHEET_TOOLBAR_BITMAP = 7003, IDB_SS_MENU_IMAGES = 7016;
constexpr int SS_MENU_COLUMN = 0, SS_MENU_ROW = 1, SS_MENU_CELLS = 2;

class KV_EXPORT CKVSpreadSheetView : public CView {
    DECLARE_MESSAGE_MAP()
public:
    CKVSpreadSheetView();
    ~CKVSpreadSheetView() override;

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void OnDraw(CDC* dc) override;
    // Printing: the print dialog opens on pages 1 to 20; the layout is worked out when printing begins, and
    // each page is drawn by OnDraw on the printer.
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;

    // ---- offered to the rest of the library
    static std::string GetColumnLetters(int column);
    static int GetColumnIndexFromLetters(const std::string& letters);
    std::string GetCellText(long row, int column);
    std::string GetProfileCellText(int line, long row, int column);
    void SyncToolbar();
    void SelectCurrentCell();
    void RefreshToolDialogs();
    // Refreshes the Statistics window when it is shown.
    void RefreshStatistics();
    void SelectColumn(int position);
    void RemoveFromPlotIfPlotted(int position);
    void ShowFormulaCalculator(int show);
    // The cell item the grid asks for (its row and column set); 0 leaves it untouched.
    LRESULT FillCell(GV_ITEM& item);

    void SetToolBar(CSSToolBar* toolbar) { m_toolbar = toolbar; }
    CSSToolBar* GetToolBar() const { return m_toolbar; }
    CGridCtrl* GetGrid() const { return m_grid.get(); }
    CKVSpreadSheetDoc* GetDocument() const;

    // ---- handlers
    BOOL OnEraseBkgnd(CDC* dc);
    void OnSize(UINT type, int cx, int cy);
    void OnGridClick(NMHDR* hdr, LRESULT* result);
    // A right-click: the selection moved as the click asks, then the column, row or cells menu.
    void OnGridRClick(NMHDR* hdr, LRESULT* result);
    // Which popup a right-click on a cell opens with the grid's selection (SS_MENU_*), -1 for none.
    int ContextMenuFor(int row, int column, const CCellRange& range) const;
    // Grays and removes the items of a popup that cannot run on the clicked column or the selection; the row
    // popup also prepares the record of Delete Point(s).
    void PreparePopup(CMenu& popup, int which, int column, const CCellRange& range);
    void OnGridSelChanging(NMHDR* hdr, LRESULT* result);
    void OnGridSelExtend(NMHDR* hdr, LRESULT* result);
    LRESULT OnSessionEnd(WPARAM, LPARAM);
    LRESULT OnChannelRenamed(WPARAM, LPARAM);
    LRESULT OnRefreshChannelData(WPARAM wParam, LPARAM lParam);
    LRESULT OnRefreshCurLoc(WPARAM, LPARAM);
    // The tool dialogs: made hidden with the view, gone with it; "Delete multiple channels" opens its dialog.
    void CreateToolDialogs();
    void DestroyToolDialogs();
    void OnDeleteChannels();
    void OnOutlierRemoval();
    void RefreshOutlierRemoval();
    void OnColumnWidth();
    void OnColumnFormat();
    void OnStatistics();
    // Transform (7004): opens the formula calculator on the current block and channel.
    void OnTransform();
    LRESULT OnDialogClosed(WPARAM, LPARAM);
    // Applies the Value Box text over the current block of the current channel, with undo.
    LRESULT OnApplyCellValue(WPARAM, LPARAM);
    void OnUpdateValueBox(CCmdUI* ui);
    // Copy (57634) of the selected cells and Paste (57637) of the clipboard's text from the current cell on.
    void OnEditCopy();
    void OnEditPaste();
    // The paste of a text from the current cell on, with its undo record.
    void PasteText(std::string_view text);
    void OnUpdateEditPaste(CCmdUI* ui);
    // The commands on channels and points.
    void OnPlotChannel();
    void OnRemoveChannelFromPlot();
    void OnGridChannel();
    void OnDeleteChannel();
    void OnRestoreChannel();
    // The Delete Point(s) record for the selected rows or the block, kept until the command comes.
    void PreparePointsRecord();
    void OnDeletePoints();
    void OnRestorePoints();
    void OnAverageData();
    void OnInsertPoint();
    void OnInsertPoints();
    void OnSetDummyValue();
    void OnSortAllByChannel();
    void OnFilters();
    // Enabled unless the file is open read-only.
    void OnUpdateWhenWritable(CCmdUI* ui);
    void OnUpdateColumnFormat(CCmdUI* ui);
    void OnUpdateStatistics(CCmdUI* ui);
    void OnUpdateAlways(CCmdUI* ui);
    // The document when its file may be written; otherwise the refusal is shown and null returned.
    CKVSpreadSheetDoc* WritableDocument();
    // Rename Channel (8780) and Insert Channel (8781) on the current channel, each with its undo record.
    void OnRenameChannel();
    void OnInsertChannel();
    // Print Selection and Page Margin (2842).
    void OnPrintSelection();
    // UM_SHOW_TM_CALCULATOR: wParam 1 opens the Transverse Mercator Calculator modally over this view.
    LRESULT OnShowTMCalculator(WPARAM wParam, LPARAM);
    // Executes the top undo record of the session and removes it.
    LRESULT OnUndo(WPARAM, LPARAM);
    void ExecuteUndo();
    // The marking half of Delete Point(s) (1) and Restore Point(s) (0), recording nothing.
    void MarkPoints(int mark);

    // ---- state (the fields the handlers share)
    COLORREF m_deletedColor = RGB(255, 128, 128);
    COLORREF m_blockColor = RGB(128, 128, 128);
    CSSToolBar* m_toolbar = nullptr;
    CKVSpreadSheetDoc* m_document = nullptr;
    int m_columnCount = 0;
    long m_rowCount = 0;
    int m_lastClickedRow = -1, m_lastClickedColumn = -1;
    int m_currentColumn = -1;
    BOOL m_formulaCalculatorOpened = FALSE;
    int m_formulaCalculatorState = -1;
    BOOL m_channelDeleteOpened = FALSE;
    long m_currentGridRow = 1;  // the grid row of the current location (the first location at the start)
    int m_insertPlace = 0, m_insertType = 0, m_insertLength = 2;
    BOOL m_rowSelectionMode = FALSE;
    std::vector<int> m_applyFlags, m_rowChannels;
    int m_copiedDecimals = -1;
    KVUndoInfo m_undoInfo;
    BOOL m_undoRunning = FALSE;
    std::vector<int> m_recordList;
    // The tool windows of the other commands (the formula calculator, the Statistics, Outlier Removal and
    // Channel Delete windows); none of them exists yet, and every use checks for that.
    CWnd* m_formulaCalculator = nullptr;
    CWnd* m_statisticsDialog = nullptr;
    CWnd* m_outlierDialog = nullptr;
    CWnd* m_channelDeleteDialog = nullptr;
    // The Statistics window's object, kept while its window comes and goes (m_statisticsDialog while it exists).
    CWnd* m_statisticsObject = nullptr;

    // ---- print settings (the Print Selection dialog edits them)
    // Margins in tenths of a millimetre from the paper's edges.
    int m_leftMargin = 254, m_rightMargin = 254, m_topMargin = 254, m_bottomMargin = 254;
    int m_printRowsMode = 0;  // 0 all rows, 1 the row range
    int m_printColumnsMode = 0;  // 0 all columns, 1 the column range
    int m_sheetOrder = 0;  // 0 across, then down; 1 down, then across
    int m_printLinesMode = 1;  // 0 every line, 1 the current line
    long m_printFirstRow = 1, m_printLastRow = 1;
    int m_printFirstColumn = 1, m_printLastColumn = 1;
    // ---- the layout of the print under way
    KVSheetPrintLayout m_printLayout;
    int m_printCurrentPage = 1;
    int m_printTextHeight = 0;
    int m_printLineHeight = 0;
    // The margins of a print in device units of the printer dc (from its printable area's corner).
    RECT PrintMarginsOn(CDC* dc) const;
    // Draws the current page of the print onto a printer dc.
    void PrintPage(CDC* dc);

private:
    void createGrid();
    void setCounts();
    void sizeColumn(int column);
    void placeFrame();
    std::string cellText(int line, bool currentLine, long row, int column);
    std::unique_ptr<CGridCtrl> m_grid;
    CImageList m_images;
    bool m_sizingColumns = false;  // while a column is sized: its header is measured with the channel icon
};
