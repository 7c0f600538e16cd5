#pragma once
// The profile plotter: its document template (found by "KVPlotter"), and the toolbar the main frame owns and
// shows while a plotter view is active, with the list of the current line's segments.
#include "kv/export.h"
#include "kv/ui/bars.h"
#include "kv/ui/controls.h"

class CDocument;
class CFont;

// Ids of the plotter's resources and commands.
constexpr UINT IDR_KVPLOTTER = 29000, IDC_PLOT_ZOOM_CURSOR = 29005;
constexpr UINT ID_PLOT_STYLE = 30771, ID_PLOT_ZOOM = 30772, ID_PLOT_HOME = 30773, ID_PLOT_X_CHANNEL = 30776,
               ID_PLOT_X_SCALING = 30777, ID_PLOT_PANEL = 30778, ID_PLOT_PREV_SEGMENT = 30779,
               ID_PLOT_SEGMENT_LIST = 30780, ID_PLOT_NEXT_SEGMENT = 30781, ID_PLOT_TREND = 30782,
               ID_PLOT_SAVE_AS = 30783, ID_PLOT_Y_RESCALE = 30784;

class KV_EXPORT CKVPlotterToolBar : public CToolBar {
public:
    CKVPlotterToolBar();
    ~CKVPlotterToolBar() override;
    // Keeps the font and gives it to the segment list (null: the default font).
    void SetFont(CFont* font);
    void SetSegmentComboEnable(int enable);

    CComboBox m_segments;
    CFont* m_font = nullptr;
};

// Registers the plotter's document template with the application.
KV_EXPORT_C void InitKVPlotter();
// Loads the toolbar's buttons; with createCombo the segment list is made in place of its button.
KV_EXPORT void LoadKVPlotterTool(CKVPlotterToolBar* toolbar, int createCombo);
// The document keeps the toolbar and fills its segment list.
KV_EXPORT void SetPlotterToolBar(CKVPlotterToolBar* toolbar, CDocument* document);
