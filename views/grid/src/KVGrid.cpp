// The library's entry points, its toolbar and its resources.
#include "kv/grid/KVGrid.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "GridIds.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/sys/folders.h"
#include "kv/ui/app.h"
#include "kv/ui/bars.h"
#include "kv/ui/doc.h"
#include "kv/ui/frame.h"
#include "kv/ui/menu.h"
#include "kv/ui/resource.h"

namespace {

// A zero is a separator. The nine other entries match the nine 16-pixel pictures of the toolbar
// strip, so a button added or removed here needs the strip and its registered width changed too.
constexpr UINT kGridButtons[] = {ID_GRID_CHANGE_CHANNELS, ID_GRID_POINTING,  0,
                                 ID_GRID_SHOW_LAYERS,     ID_GRID_TOOLS,     0,
                                 ID_GRID_INTERPOLATE,     ID_GRID_SAVE_VIEW, 0,
                                 ID_GRID_ZOOM_IN,         ID_GRID_ZOOM_OUT,  ID_GRID_COLOUR_SCALE};

// The icon of the map's windows, the strip of the nine button pictures and the three pictures of the pointing button
// (an arrow, a box, a cross of arrows), 16 by 15 pixels each: image files of the program folder's "resources".
void registerPictures()
{
    // IDR_KVGRID is registered twice, as the window icon and as the toolbar strip; the kind tells
    // the two apart. The same id also names the template string and the toolbar.
    KVRegisterImageResources(KVJoinPath(KVProgramFolder(), "resources"),
                             {{IDR_KVGRID, KVResourceKind::Icon, "icon-15000.svg", 32, 32},
                              {IDR_KVGRID, KVResourceKind::Bitmap, "toolbar-15000.svg", 16 * 9, 15},
                              {IDB_GRID_POINTING, KVResourceKind::Bitmap, "bitmap-15034.svg", 16, 15},
                              {IDB_GRID_ZOOM_BOX, KVResourceKind::Bitmap, "bitmap-15035.svg", 16, 15},
                              {IDB_GRID_MOVE, KVResourceKind::Bitmap, "bitmap-15036.svg", 16, 15},
                              {IDI_TOOLS_PINNED, KVResourceKind::Icon, "icon-166.svg", 16, 16},
                              {IDI_TOOLS_UNPINNED, KVResourceKind::Icon, "icon-167.svg", 16, 16},
                              {IDI_PAGE_APPLY, KVResourceKind::Icon, "icon-15052.svg", 16, 16},
                              {IDI_PAGE_INTERPOLATE, KVResourceKind::Icon, "icon-15064.svg", 16, 16},
                              {IDI_PAGE_CHANNELS, KVResourceKind::Icon, "icon-15083.svg", 16, 16},
                              {IDI_PAGE_LOAD_GRID, KVResourceKind::Icon, "icon-15071.svg", 16, 16},
                              {IDI_PAGE_SAVE_GRID, KVResourceKind::Icon, "icon-15072.svg", 16, 16},
                              {IDI_PAGE_LOAD_DIFFERENCE, KVResourceKind::Icon, "icon-15074.svg", 16, 16},
                              {IDI_MAP_LOAD, KVResourceKind::Icon, "icon-15061.svg", 16, 16},
                              {IDI_MAP_SAVE, KVResourceKind::Icon, "icon-15104.svg", 16, 16},
                              // The Lat/Lon Settings font icon and the cursors of the map's tools.
                              {IDI_LATLON_FONT, KVResourceKind::Icon, "icon-15042.svg", 16, 16},
                              {IDC_GRID_MOVE, KVResourceKind::Cursor, "cursor-15024.svg", 32, 32, 16, 16},
                              {IDC_GRID_DISTANCE, KVResourceKind::Cursor, "cursor-15078.svg", 32, 32, 8, 8},
                              {IDC_GRID_ZOOM_BOX, KVResourceKind::Cursor, "cursor-15079.svg", 32, 32, 8, 8},
                              {IDC_GRID_ZOOM_IN, KVResourceKind::Cursor, "cursor-15085.svg", 32, 32, 12, 12},
                              {IDC_GRID_ZOOM_OUT, KVResourceKind::Cursor, "cursor-15086.svg", 32, 32, 12, 12}});
}

// The prompts and tips of the view's commands ("prompt\ntip").
constexpr struct {
    UINT id;
    // The whole text is registered as one string. An entry without a newline, such as "Show
    // Lines", has a prompt but no tip.
    const char* text;
} kCommandStrings[] = {
    {ID_GRID_ZOOM_SELECTED, "Zooming\nZooming"},
    {ID_GRID_HOME, "Home View\nHome View"},
    {ID_GRID_SHOW_LAYERS, "Show Layers\nShow Layers"},
    {ID_GRID_SHOW_LINES, "Show Lines"},
    {ID_GRID_SHOW_COORD_GRID, "Show Coordinates Grid"},
    {ID_GRID_SHOW_GRID, "Show Interpolated Grid"},
    {ID_GRID_SHOW_SYMBOLS, "Show Data Symbols"},
    {ID_GRID_SHOW_LABELS, "Show Line Labels"},
    {ID_GRID_SHOW_CONTOURS, "Show Contour Lines"},
    {ID_GRID_INTERPOLATE, "Perform Interpolation\nInterpolate"},
    {ID_GRID_TOOLS, "Edit Settings\nTools"},
    {ID_GRID_SHOW_LEGEND, "Show Legend"},
    {ID_GRID_MOVE, "Moving\nMoving"},
    {ID_GRID_POINTING, "Pointing\nPointing"},
    {ID_GRID_SAVE_VIEW, "Save View As\nSave View As"},
    {ID_GRID_ZOOM_OUT, "Zoom Out\nZoom Out"},
    {ID_GRID_ZOOM_IN, "Zoom In\nZoom In"},
    {ID_GRID_CHANGE_CHANNELS, "Change Channels For X,Y Axis\n Change Channels For X,Y Axis"},
    {ID_GRID_COLOUR_SCALE, "ColorScale\nColorscale"},
    {ID_GRID_SHOW_FILLED, "Show Filled Contour"},
    {ID_GRID_DERIVATIVE_FFT, "Derivative By FFT\nDerivative By FFT"},
};

void registerMenu()
{
    KVMenuTemplate menu;
    menu.id = static_cast<int>(IDR_GRID_MENU);
    // The two top entries carry command 0 because they only open their submenus; the commands sit
    // on the inner items.
    menu.items = {
        {"Zoom",
         0,
         {{"Point", ID_GRID_POINTING},
          {"Zoom Selected", ID_GRID_ZOOM_SELECTED},
          {"Home View", ID_GRID_HOME},
          {"Move", ID_GRID_MOVE},
          {"Distance", ID_GRID_DISTANCE}}},
        {"Show",
         0,
         {{"Show Lines", ID_GRID_SHOW_LINES},
          {"Show Coord Grid", ID_GRID_SHOW_COORD_GRID},
          {"Show Interpolated Grid", ID_GRID_SHOW_GRID},
          {"Show ContourLines", ID_GRID_SHOW_CONTOURS},
          {"Show Filled Contour", ID_GRID_SHOW_FILLED},
          {"Show Legend", ID_GRID_SHOW_LEGEND},
          {"Show Current Loation", ID_GRID_SHOW_CUR_LOC}}},
    };
    KVRegisterMenu(menu);
}

struct Resources {
    // Runs while static objects are being constructed, before main, so it must not count on an
    // application object. The tables it reads are constexpr and therefore ready by then.
    Resources()
    {
        // The fields follow the order of an MFC document template string: an empty window title,
        // then the document name. The filter name and extension are left empty.
        KVRegisterString(IDR_KVGRID, "\nKVGrid\nt\n\n\nKVGrid.Document\nKVGrid Document");
        for (const auto& s : kCommandStrings) KVRegisterString(s.id, s.text);
        registerPictures();
        registerMenu();
        KVToolBarTemplate t;
        t.id = IDR_KVGRID;
        t.bitmapId = IDR_KVGRID;
        // The separators are copied along with the buttons, so the template keeps the grouping of
        // kGridButtons.
        t.buttons.assign(std::begin(kGridButtons), std::end(kGridButtons));
        KVRegisterToolBar(t);
    }
};
// Exists only for its constructor; without this object no string, picture, menu or toolbar of the
// library would be registered.
const Resources resources;

// The library keeps its template: one per application object, the one of an application gone replaced.
std::unique_ptr<CMultiDocTemplate> docTemplate;

// The template while the application lists it.
CMultiDocTemplate* listedTemplate()
{
    CWinApp* app = AfxGetApp();
    if (!app || !docTemplate) return nullptr;
    const auto& listed = app->DocTemplates();
    // Compares addresses only. A template left over from an earlier application object is not in
    // the present one's list, so it counts as absent and InitKVGrid builds a new one.
    return std::find(listed.begin(), listed.end(), docTemplate.get()) != listed.end() ? docTemplate.get() : nullptr;
}

}  // namespace

// Has to run before OpenKVGridDocument, which finds no template otherwise. Further calls for the
// same application change nothing.
void InitKVGrid()
{
    CWinApp* app = AfxGetApp();
    if (!app || listedTemplate()) return;
    // The class names are looked up as text, so they must agree with the names the classes
    // register under, as CKVGridDoc does. Assigning here also destroys any earlier template.
    docTemplate = std::make_unique<CMultiDocTemplate>(IDR_KVGRID, "KVGrid.CKVGridDoc", "KVGrid.CMDIChildWnd",
                                                      "KVGrid.CKVGridView");
    // The frame is picked up only on the call that creates the template, so the main window should
    // exist by then. A main window that is not a CMDIFrameWnd gives null.
    if (CWnd* main = app->m_pMainWnd) docTemplate->m_mainFrame = dynamic_cast<CMDIFrameWnd*>(main);
    // The application gets a plain pointer; docTemplate here remains the owner.
    app->AddDocTemplate(docTemplate.get());
}

CDocument* OpenKVGridDocument(CFileSession* session, const KVGridChannelPreset& preset)
{
    CMultiDocTemplate* t = listedTemplate();
    if (!t || !session) return nullptr;
    return t->OpenNewDocument([&](CDocument& document) {
        // The session has to be bound before OnNewDocument runs, because that method refuses a
        // document without one.
        if (auto* grid = dynamic_cast<CKVGridDoc*>(&document)) grid->OpenOn(session, preset);
    });
}

void LoadKVGridTool(CToolBar* bar)
{
    if (!bar) return;
    CToolBarCtrl& control = bar->GetToolBarCtrl();
    // This extended style has the drop-down arrow drawn as a separate part of the button. The
    // other extended styles are kept by adding to the current value.
    control.SetExtendedStyle(control.GetExtendedStyle() | TBSTYLE_EX_DRAWDDARROWS);
    if (!bar->LoadToolBar(IDR_KVGRID)) return;
    // These two buttons get a drop-down arrow. It can only be added after LoadToolBar, since the
    // buttons are looked up by command, and a negative index means the bar has no such button.
    for (UINT id : {ID_GRID_POINTING, ID_GRID_SHOW_LAYERS}) {
        const int index = bar->CommandToIndex(id);
        if (index >= 0) bar->SetButtonStyle(index, bar->GetButtonStyle(index) | TBSTYLE_DROPDOWN);
    }
}
