// The library's entry points, its toolbar and its resources.
#include <algorithm>
#include <memory>
#include <vector>

#include "PlotterDoc.h"
#include "kv/plotter/KVPlotter.h"
#include "kv/sys/folders.h"
#include "kv/ui/app.h"
#include "kv/ui/doc.h"
#include "kv/ui/resource.h"

namespace {

// The icon of the plot's windows and the strip of the twelve buttons, 16 by 15 pixels each, image files of the
// program folder's "resources".
void registerToolbarBitmap()
{
    // The icon and the button strip share one id and are told apart by resource kind. The strip's
    // width of 16 * 12 = 192 pixels has to grow with the button list of the toolbar template.
    KVRegisterImageResources(KVJoinPath(KVProgramFolder(), "resources"),
                             {{IDR_KVPLOTTER, KVResourceKind::Icon, "icon-29000.svg", 32, 32},
                              {IDR_KVPLOTTER, KVResourceKind::Bitmap, "toolbar-29000.svg", 16 * 12, 15}});
}

struct Resources {
    Resources()
    {
        // Seven newline-separated fields in the order of an MFC document template string; an empty
        // field still holds its place, so no newline may be dropped.
        KVRegisterString(IDR_KVPLOTTER, "\nKVPlotter\nt\n\n\nKVPlotter.Document\nKVPlotter Document");
        // By the MFC convention the text before the newline is the status bar prompt and the text
        // after it the tooltip.
        KVRegisterString(ID_PLOT_STYLE, "Change Plot Style\nChange Plot Style");
        KVRegisterString(ID_PLOT_ZOOM, "Zooming\nZooming");
        KVRegisterString(ID_PLOT_HOME, "Home View\nHome View");
        KVRegisterString(ID_PLOT_X_CHANNEL, "Change X axis channel\nChange X axis channel");
        KVRegisterString(ID_PLOT_X_SCALING, "Change X-axis Scaling\nChange X-axis Scaling");
        KVRegisterString(ID_PLOT_PANEL, "Set Panel Properties\nPanel Settings");
        KVRegisterString(ID_PLOT_SEGMENT_LIST, "Set Current Line Segment\n Current Line Segment");
        KVRegisterString(ID_PLOT_TREND, "Linear Trend Removal\nLinear Trend Removal");
        KVRegisterString(ID_PLOT_SAVE_AS, "Save As\nSave As");
        KVRegisterString(ID_PLOT_Y_RESCALE, "Y Axis Rescale\n Y Axis Rescale");
        registerToolbarBitmap();
        KVToolBarTemplate t;
        t.id = IDR_KVPLOTTER;
        t.bitmapId = IDR_KVPLOTTER;
        // Buttons take their images by position, so this order must match the strip's.
        t.buttons = {ID_PLOT_STYLE,        ID_PLOT_ZOOM,  ID_PLOT_HOME,         ID_PLOT_X_CHANNEL,
                     ID_PLOT_X_SCALING,    ID_PLOT_PANEL, ID_PLOT_PREV_SEGMENT, ID_PLOT_SEGMENT_LIST,
                     ID_PLOT_NEXT_SEGMENT, ID_PLOT_TREND, ID_PLOT_SAVE_AS,      ID_PLOT_Y_RESCALE};
        KVRegisterToolBar(t);
    }
};
// Constructing this object does the registration during static initialization, before
// InitKVPlotter or LoadKVPlotterTool asks for the ids.
const Resources resources;

}  // namespace

CKVPlotterToolBar::CKVPlotterToolBar() = default;
CKVPlotterToolBar::~CKVPlotterToolBar() = default;

void CKVPlotterToolBar::SetFont(CFont* font)
{
    m_font = font;
    // WM_SETFONT hands over no ownership: the caller keeps the font alive while the list uses it.
    if (m_segments.GetSafeHwnd()) m_segments.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void CKVPlotterToolBar::SetSegmentComboEnable(int enable)
{
    // Without a list window the request is dropped, not remembered for later.
    if (m_segments.GetSafeHwnd()) m_segments.EnableWindow(enable);
}

void InitKVPlotter()
{
    CWinApp* app = AfxGetApp();
    if (!app) return;
    // The library keeps its template: one per application object, the one of an application gone replaced.
    static std::unique_ptr<CMultiDocTemplate> docTemplate;
    const auto& listed = app->DocTemplates();
    // The static pointer outlives an application object, so only membership in the current
    // application's list proves the template is registered; a repeated call ends here.
    if (docTemplate && std::find(listed.begin(), listed.end(), docTemplate.get()) != listed.end()) return;
    docTemplate = std::make_unique<CMultiDocTemplate>(IDR_KVPLOTTER, "KVPlotter.CKVPlotterDoc", "KVPlotter.CChildFrame",
                                                      "KVPlotter.CVarSplitView");
    app->AddDocTemplate(docTemplate.get());
}

void LoadKVPlotterTool(CKVPlotterToolBar* toolbar, int createCombo)
{
    if (!toolbar) return;
    // Shown again: the toolbar holds its buttons and its list already.
    if (toolbar->m_segments.GetSafeHwnd() && toolbar->CommandToIndex(ID_PLOT_SEGMENT_LIST) >= 0) return;
    toolbar->LoadToolBar(IDR_KVPLOTTER);
    const int index = toolbar->CommandToIndex(ID_PLOT_SEGMENT_LIST);
    if (index < 0) return;
    // For a separator the last argument is a width: the button becomes a 60 pixel gap for the
    // list. This precedes GetItemRect so that the rectangle has the new width.
    toolbar->SetButtonInfo(index, ID_PLOT_SEGMENT_LIST, TBBS_SEPARATOR, 60);
    RECT r;
    toolbar->GetItemRect(index, &r);
    r.top -= 2;
    // A combo box's creation height includes its drop-down part, hence the extra 200 pixels.
    r.bottom += 200;
    if (createCombo) {
        toolbar->m_segments.Create(0x50200A43, r, toolbar, ID_PLOT_SEGMENT_LIST);
        toolbar->m_segments.ShowWindow(SW_SHOW);
    }
    if (toolbar->m_segments.GetSafeHwnd()) toolbar->HostControl(index, toolbar->m_segments, 60);
}

void SetPlotterToolBar(CKVPlotterToolBar* toolbar, CDocument* document)
{
    auto* doc = dynamic_cast<CKVPlotterDoc*>(document);
    if (!doc) return;
    // Set before the refill, so that it runs with the new toolbar in place.
    doc->m_toolbar = toolbar;
    doc->RefillSegmentList();
}
