#pragma once
// The plotter window: a child frame split into the Y-axis pane (left, made first, so the document's first
// view and the receiver of the core's messages) and the plot.
#include "kv/ui/frame.h"
#include "kv/ui/view.h"

class CKVPlotterDoc;
class CKVPlotterView;

class CPlotSplitter : public CSplitterWnd {
public:
    // Mode 2: a split bar 4 pixels wide.
    void SetMode(int mode);
    int BarWidth() const;
    void KeepFirstColumn(int width);
    int m_mode = 0;
};

class CChildFrame : public CMDIChildWnd {
    DECLARE_MESSAGE_MAP()
public:
    CChildFrame();
    ~CChildFrame() override;
    BOOL OnCreateClient(void* createStruct, CCreateContext* context) override;
    CKVPlotterView* PlotView() const;
    // The saved placement of the application taken back (after a reload).
    void RestorePlacement();
    void OnPlotStyle();
    void OnNothing() { }

    CPlotSplitter* m_splitter;
};

class CVarSplitView : public CView {
    DECLARE_MESSAGE_MAP()
public:
    void OnDraw(CDC*) override { }
    void OnStyle() { }
};

class CKVYPaneView : public CView {
    DECLARE_MESSAGE_MAP()
public:
    CKVYPaneView();
    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return 0; }
    // Stores the frame's placement in the application's saved plotter placement.
    void SavePlacement();

    LRESULT OnSessionEnd(WPARAM, LPARAM);
    LRESULT OnShowCurrentColumn(WPARAM, LPARAM);
    LRESULT OnRemoveColumn(WPARAM, LPARAM);
    LRESULT OnRefreshChannelData(WPARAM, LPARAM);
    LRESULT OnRefreshCurLoc(WPARAM, LPARAM);
    void OnUpdateStyle(CCmdUI* ui) { ui->Enable(TRUE); }

    RECT m_client{};
    int m_left = 0, m_bottom = 0, m_right = 0, m_top = 0;
    int m_yFontHeight = -1;
    CKVPlotterDoc* m_doc = nullptr;
    CChildFrame* m_frame = nullptr;
    BOOL m_initialised = FALSE;
};
