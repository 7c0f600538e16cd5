#pragma once
// The spreadsheet view: the current line of a survey file as a grid of cells in virtual mode (a row per
// location, a column per channel, the Index column and the header row). It builds each cell's text and look
// from the file when the grid paints it, and keeps the grid's selection and the session's current location,
// previous location and current channel in step both ways.
#include <memory>
#include <string>
#include <vector>

#include "kv/core/UndoInfo.h"
#include "kv/export.h"
#include "kv/ui/gdi.h"
#include "kv/ui/grid.h"
#include "kv/ui/view.h"

class CKVSpreadSheetDoc;
class CSSToolBar;

constexpr UINT IDC_SPREADSHEET_GRID = 7005;
constexpr UINT IDB_SPREADSHEET_IMAGES = 7010;
constexpr UINT ID_SS_DELETE_CHANNELS = 8798, ID_SS_OUTLIER_REMOVAL = 8796, ID_SS_COLUMN_WIDTH = 8799, ID_SS_COLUMN_FORMAT = 8793, ID_SS_STATISTICS = 8784;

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
    LRESULT OnDialogClosed(WPARAM, LPARAM);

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
    long m_currentGridRow = 0;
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

private:
    void createGrid();
    void setCounts();
    void placeFrame();
    std::string cellText(int line, bool currentLine, long row, int column);
    std::unique_ptr<CGridCtrl> m_grid;
    CImageList m_images;
};
