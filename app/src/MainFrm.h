#pragma once
// The main window: a multiple-document frame with the main toolbar and its line selector, the status bar with
// its information panes and the progress bar, and the menus for no document and for open documents.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kv/sys/library.h"
#include "kv/ui/frame.h"
#include "kv/ui/view_host.h"
#include "kv/uikit/GridToolBar.h"
#include "kv/uikit/ProgressBar.h"
#ifdef KV_HAVE_SPREADSHEET
#include "kv/spreadsheet/SSToolBar.h"
#endif
#ifdef KV_HAVE_PLOTTER
#include "kv/plotter/KVPlotter.h"
#endif

constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT ID_LINE_COMBO = 2775;
constexpr UINT IDR_DOCMENU = 129;
constexpr UINT IDR_MENU_IMAGES = 139;

struct KVProcessingTool;

// The frame's accelerator table (128).
const std::vector<ACCEL>& KVMainFrameAccelerators();

class CMainFrame : public CMDIFrameWnd {
public:
    static const KVMessageMap* GetThisMessageMap();
    // The commands of the frame's table of tools, then the class's own map.
    const KVMessageMap* GetMessageMap() const override { return &m_toolCommands; }

    CMainFrame();
    // Frees the gravity library, the processing submenus, the progress bar, the menus, bars and font.
    ~CMainFrame() override;

    int OnCreate(void* createStruct);
    void OnClose();
    // The framework's print preview turning on or off.
    void OnSetPreviewMode(BOOL preview, CPrintPreviewState* state) override;
    LRESULT OnStatusProgress(WPARAM wParam, LPARAM lParam);
    LRESULT OnViewsChanged(WPARAM, LPARAM);
    LRESULT OnCloseActiveFile(WPARAM, LPARAM);
    LRESULT OnOpenFile(WPARAM wParam, LPARAM lParam);
    LRESULT OnViewCommand(WPARAM wParam, LPARAM lParam);
    // Idle time: the bars' states, and the menu for open documents while a document window is there.
    LRESULT OnIdleUpdate(WPARAM wParam, LPARAM lParam);

    // ---- the views and their toolbars (ViewActivation.cpp)
    void OnShowSpreadsheet();
    void OnShowPlotter();
    void OnShowGrid();
    void OnUpdateShowSpreadsheet(CCmdUI* ui);
    void OnUpdateShowPlotter(CCmdUI* ui);
    void OnUpdateShowGrid(CCmdUI* ui);
    // kind -1 none, 0 spreadsheet, 1 plotter, 2 grid.
    void ShowViewToolBar(int kind);
    // A view became the active one: its session is made active, the line selector filled, its toolbar shown.
    void ViewActivated(KVViewKind view);
    void SelectSessionOfActiveView();
    void FillLineCombo();
    void OnLineComboChange();
    void SelectCurrentLineInCombo();
    // The first template whose document name holds the text; none when no template does.
    CDocTemplate* FindTemplate(const char* name) const;
    // The line selector's list on or off.
    void EnableLineSelector(BOOL enable);

    // ---- the Processing menu and the tool commands (ProcessingMenu.cpp)
    // Fills the Processing popup from the application's group table.
    void BuildProcessingMenu();
    // Puts the Processing popup into menu right after its first "&Tools" (at position 1 when it has none).
    void InsertProcessingMenu(CMenu& menu);
    // Appends the entry of an item code to popup (code 0: a separator; a code without an entry: nothing).
    void AppendProcessingItem(CMenu& popup, int code);
    // The table of tools the frame binds, lists and runs (the built-in one from the start): each row's command and
    // its update rule go to the two handlers below, and a Processing popup already built is built again. The rows
    // stay the caller's and must outlive their use.
    void SetProcessingTools(std::span<const KVProcessingTool> tools);
    // The frame's row of a command; null for a command that is no tool.
    const KVProcessingTool* ProcessingToolOf(UINT command) const;
    // A tool command of the frame's table of tools (ProcessingMenu.h): the library bound, the entry called as its row
    // says, the views refreshed after it.
    void OnProcessingTool(UINT command);
    // The item enabled as the tool's row says.
    void OnUpdateProcessingTool(CCmdUI* ui);
    // ---- line navigation, line edits and undo (LineCommands.cpp)
    void OnPreviousLine();
    void OnNextLine();
    void OnFirstLine();
    void OnLastLine();
    void OnLineInfo();
    void OnCutLine();
    void OnDeleteLine();
    void OnDeletePoints();
    void OnUndo();
    void OnInsertPoint();
    void OnInsertPoints();
    LRESULT OnInsertPointsMessage(WPARAM, LPARAM);
    void OnBreakLines();
    void OnMergeLines();
    void OnTMCalculator();
    void OnUpdateSessionCommand(CCmdUI* ui);
    void OnUpdateCutLine(CCmdUI* ui);
    void OnUpdateDeleteLine(CCmdUI* ui);
    void OnUpdateDeletePoints(CCmdUI* ui);
    void OnUpdateUndo(CCmdUI* ui);
    void OnUpdateEarlierLine(CCmdUI* ui);
    void OnUpdateLaterLine(CCmdUI* ui);
    void OnUpdateTMCalculator(CCmdUI* ui);
    // Makes the line of the selector's item current and refreshes the session's views.
    void SelectLineItem(int item);
    // Inserts records into the survey file (after the dialog's choices when askFirst) and opens it again.
    void InsertRecords(bool askFirst);
    // Asks whether to open a new survey file written from the session, and opens it.
    void OfferNewFile(const std::string& name, int readOnly);

    // Loads the menu for open documents and the one for none (with their item images), inserts the Processing
    // popup when the group table has entries, and shows the menu for none.
    void InitMenus();
    bool KVFrameworkCommand(UINT id, int code, void* extra) override;

    BOOL m_ssToolBarShown = FALSE, m_plotToolBarShown = FALSE, m_gridToolBarShown = FALSE;
    BOOL m_plotToolBarCreated = FALSE, m_gridToolBarCreated = FALSE, m_ssToolBarCreated = FALSE;
    CFont m_toolBarFont;
    int m_fftNodesU = 64, m_fftNodesV = 64;
    std::vector<int> m_insertRecordChannels;
    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;
#ifdef KV_HAVE_SPREADSHEET
    CSSToolBar m_ssToolBar;
#endif
#ifdef KV_HAVE_PLOTTER
    CKVPlotterToolBar m_plotToolBar;
#endif
    CGridToolBar m_gridToolBar;
    CComboBox m_lineCombo;
    RECT m_lineComboRect{};  // where the line selector was made, its open list included
    CMenu m_docMenu;
    CMenu m_defaultMenu;
    CMenu m_processingMenu;
    std::vector<std::unique_ptr<CMenu>> m_processingSubmenus;
    CProgressBar m_progressBar;
    BOOL m_progressShown = FALSE;
    BOOL m_inPrintPreview = FALSE;
    HMODULE m_gravityLibrary = nullptr;

private:
    void loadMenuImages(CMenu& menu, const std::vector<UINT>& toolbars);
    std::vector<std::unique_ptr<CBitmap>> m_menuImages;
    std::span<const KVProcessingTool> m_processingTools;
    KVMessageMap m_toolCommands{&CMainFrame::GetThisMessageMap, {}};
};
