#pragma once
// Frames: the main window with its menu, bars and views; the multiple-document frame with its child
// frames; splitter panes. Commands route from the active view through its document to the frame and the
// application.
#include <memory>
#include <string>
#include <vector>

#include "kv/ui/accel.h"
#include "kv/ui/bars.h"
#include "kv/ui/menu.h"
#include "kv/ui/wnd.h"

class CDocument;
class CView;
class CDocTemplate;
class CFrameWnd;

struct CCreateContext {
    std::string m_pNewViewClass;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

constexpr DWORD FWS_ADDTOTITLE = 0x8000;
constexpr int MDITILE_VERTICAL = 0x0, MDITILE_HORIZONTAL = 0x1;
struct KVPrintPreview;

// What a frame hid for its print preview, to show again afterwards.
struct CPrintPreviewState {
    std::vector<std::pair<CControlBar*, bool>> bars;  // each bar and whether it was shown
    bool menuShown = true;
};

class KV_EXPORT CFrameWnd : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    CFrameWnd();
    ~CFrameWnd() override;
    // Makes the frame (menu from the resource id when one is registered) and, with a context, its view.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                           CCreateContext* context = nullptr);
    BOOL Create(const char* className, const std::string& title, DWORD style = WS_OVERLAPPEDWINDOW,
                const RECT& rect = RECT{}, CWnd* parent = nullptr, const char* menuName = nullptr);
    virtual BOOL OnCreateClient(void* createStruct, CCreateContext* context);
    CWnd* CreateView(CCreateContext* context, UINT id = 0xE900);
    virtual CView* GetActiveView() const { return m_activeView; }
    void SetActiveView(CView* view, BOOL notify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual CFrameWnd* GetActiveFrame() { return this; }
    void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
    virtual void ActivateFrame(int cmdShow = -1);
    virtual void OnUpdateFrameTitle(BOOL addToTitle);
    void RecalcLayout(BOOL notify = TRUE);
    void SetMessageText(const std::string& text);
    bool OnCmdMsg(UINT id, int code, void* extra) override;
    BOOL DestroyWindow() override;
    void PostNcDestroy() override;
    // The frame's bars: toolbars and dialog bars at the top, the status bar at the bottom.
    void AddBar(CControlBar* bar, DWORD side);
    CWnd* ClientArea() const;
    void SetMainMenu(CMenu* menu);
    CMenu* GetMainMenu() const { return m_mainMenu; }
    // Update-UI of the bars, as the idle loop does.
    void UpdateBars();
    void EnableDocking(DWORD) { }
    void DockControlBar(CControlBar*) { }
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);

    void OnClose();
    LRESULT OnIdleUpdate(WPARAM, LPARAM);
    // Pane 0 of the status bar: the prompt of command wParam, the idle text ("Ready") for
    // AFX_IDS_IDLEMESSAGE, or the text lParam when wParam is 0. Bars and menus send it as the user moves over
    // their items.
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    // Answers TTN_NEEDTEXT of the bars' tooltips with the commands' tips, unless the map has a handler.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // Keys: the accelerator table of the frame's resource id (LoadFrame loads it) is tried before the window
    // with the focus sees a key. A command whose update-UI disables it takes the key and does not run.
    HACCEL m_hAccelTable = nullptr;
    BOOL LoadAccelTable(UINT id);
    BOOL PreTranslateMessage(MSG* msg) override;
    // The frame's bar with this id (the first, as several toolbars may carry the standard id).
    CControlBar* GetControlBar(UINT id) const;
    // The bar toggles: the command id is the bar's id (ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR).
    void OnBarCheck(UINT id);
    // The framework's commands a frame runs when no handler took them: bar toggles, the next and previous
    // pane of a splitter the active view lies in, and (for the main window) the application's New, Open,
    // recent files, Print Setup and Exit. Also answers their update-UI.
    virtual bool KVFrameworkCommand(UINT id, int code, void* extra);

    // Print preview in this frame. The mode change hides the bars and the menu on entry and shows them again
    // on exit; a close request while it is shown ends the preview only.
    virtual void OnSetPreviewMode(BOOL preview, CPrintPreviewState* state);
    bool KVInPreview() const { return m_preview != nullptr; }
    void KVBeginPreview(KVPrintPreview* pages);
    void KVEndPreview();
    KVPrintPreview* KVPreviewPages() const { return m_preview; }

    std::string m_strTitle;
    BOOL m_bAutoMenuEnable = TRUE;
    // Frames delete themselves when their window goes (make them with new), unless this is cleared.
    bool m_bAutoDelete = true;

protected:
    void KVAddContent(QWidget* content);
    CView* m_activeView = nullptr;
    CMenu* m_mainMenu = nullptr;
    std::unique_ptr<CMenu> m_ownMenu;
    std::vector<CControlBar*> m_bars;
    std::unique_ptr<CWnd> m_client;
    std::string m_tipText;
    KVPrintPreview* m_preview = nullptr;
    CPrintPreviewState m_previewState;
    QWidget* m_previewWidget = nullptr;
};

class CMDIChildWnd;

// "More Windows...": the titles of the children; the one chosen.
struct KVWindowChoice {
    std::vector<std::string> titles;
    int chosen = 0;
};

class KV_EXPORT CMDIFrameWnd : public CFrameWnd {
    DECLARE_MESSAGE_MAP()
public:
    BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                   CCreateContext* context = nullptr) override;
    CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
    void MDIActivate(CWnd* child);
    void MDICascade();
    void MDITile(int how = MDITILE_VERTICAL);
    void MDIIconArrange();
    void MDINext();
    // The Window menu: a new frame on the active document, cascade, tiles, arranged icons.
    void OnWindowNew();
    void OnMDIWindowCmd(UINT id);
    bool KVFrameworkCommand(UINT id, int code, void* extra) override;
    std::vector<CMDIChildWnd*> Children() const;
    // The title a child shows, as the Window menu lists it.
    std::string KVWindowTitle(const CMDIChildWnd* child) const;
    // "More Windows...": every child by its title, the chosen one activated.
    void OnWindowMore();
    // Where a child of default position and size opens: the index-th step of the cascade, at the area's size
    // less the steps the cascade can take (all in the area's coordinates).
    RECT KVDefaultChildRect(int index) const;
    CFrameWnd* GetActiveFrame() override;
    CView* GetActiveView() const override;
    CDocument* GetActiveDocument() override;
    bool OnCmdMsg(UINT id, int code, void* extra) override;
    void KVChildActivated(CMDIChildWnd* child);
    void KVChildGone(CMDIChildWnd* child);
    // The program's title, then " - " and the active child's document ("[" … "]" while the child is maximised).
    void OnUpdateFrameTitle(BOOL addToTitle) override;

private:
    CMDIChildWnd* m_activeChild = nullptr;
};

class KV_EXPORT CMDIChildWnd : public CFrameWnd {
    DECLARE_MESSAGE_MAP()
public:
    BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                   CCreateContext* context = nullptr) override;
    CMDIFrameWnd* GetMDIFrame() const { return m_mdiFrame; }
    void MDIActivate();
    void MDIMaximize();
    void MDIRestore();
    void MDIDestroy();
    void ActivateFrame(int cmdShow = -1) override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    bool OnCmdMsg(UINT id, int code, void* extra) override;
    BOOL DestroyWindow() override;

private:
    CMDIFrameWnd* m_mdiFrame = nullptr;
};

// Panes side by side or above each other, each holding a view.
class KV_EXPORT CSplitterWnd : public CWnd {
public:
    BOOL CreateStatic(CWnd* parent, int rows, int cols, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = 0xE900);
    BOOL CreateView(int row, int col, const std::string& viewClass, SIZE initialSize, CCreateContext* context);
    CWnd* GetPane(int row, int col) const;
    int GetRowCount() const { return m_rows; }
    int GetColumnCount() const { return m_cols; }
    void SetColumnInfo(int col, int ideal, int minimum);
    void SetRowInfo(int row, int ideal, int minimum);
    void GetColumnInfo(int col, int& current, int& minimum) const;
    void GetRowInfo(int row, int& current, int& minimum) const;
    void RecalcLayout();
    // Makes the next (or previous) pane's view the active one, round the panes.
    void ActivateNext(BOOL previous = FALSE);
    BOOL CanActivateNext(BOOL previous = FALSE) const;

private:
    int m_rows = 0, m_cols = 0;
    std::vector<CWnd*> m_panes;
    std::vector<int> m_minimum;
};
