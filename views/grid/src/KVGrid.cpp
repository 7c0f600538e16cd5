// The library's entry points, its toolbar and its resources.
#include "kv/grid/KVGrid.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "GridIds.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/ui/app.h"
#include "kv/ui/bars.h"
#include "kv/ui/doc.h"
#include "kv/ui/frame.h"
#include "kv/ui/resource.h"

namespace {

constexpr UINT kGridButtons[] = {ID_GRID_CHANGE_CHANNELS, ID_GRID_POINTING,  0,
                                 ID_GRID_SHOW_LAYERS,     ID_GRID_TOOLS,     0,
                                 ID_GRID_INTERPOLATE,     ID_GRID_SAVE_VIEW, 0,
                                 ID_GRID_ZOOM_IN,         ID_GRID_ZOOM_OUT,  ID_GRID_COLOUR_SCALE};

// The strip of the nine button pictures, 16 by 15 pixels each: a plain mark per button.
void registerToolbarBitmap()
{
    constexpr int w = 16, h = 15, images = 9;
    std::vector<COLORREF> px(static_cast<std::size_t>(w * images * h), RGB(192, 192, 192));
    for (int b = 0; b < images; ++b)
        for (int y = 3; y < 12; ++y)
            for (int x = 3; x < 13; ++x)
                if (x == 3 || x == 12 || y == 3 || y == 11 || (x - 3) == (y - 3) * (b + 1) % 10)
                    px[static_cast<std::size_t>(y * w * images + b * w + x)] = RGB(0, 0, 128);
    KVRegisterBitmap(IDR_KVGRID, w * images, h, px);
}

struct Resources {
    Resources()
    {
        KVRegisterString(IDR_KVGRID, "\nKVGrid\nt\n\n\nKVGrid.Document\nKVGrid Document");
        registerToolbarBitmap();
        KVToolBarTemplate t;
        t.id = IDR_KVGRID;
        t.bitmapId = IDR_KVGRID;
        t.buttons.assign(std::begin(kGridButtons), std::end(kGridButtons));
        KVRegisterToolBar(t);
    }
};
const Resources resources;

}  // namespace

void InitKVGrid()
{
    CWinApp* app = AfxGetApp();
    if (!app) return;
    // The library keeps its template: one per application object, the one of an application gone replaced.
    static std::unique_ptr<CMultiDocTemplate> docTemplate;
    const auto& listed = app->DocTemplates();
    if (docTemplate && std::find(listed.begin(), listed.end(), docTemplate.get()) != listed.end()) return;
    docTemplate = std::make_unique<CMultiDocTemplate>(IDR_KVGRID, "KVGrid.CKVGridDoc", "KVGrid.CMDIChildWnd",
                                                      "KVGrid.CKVGridView");
    if (CWnd* main = app->m_pMainWnd) docTemplate->m_mainFrame = dynamic_cast<CMDIFrameWnd*>(main);
    app->AddDocTemplate(docTemplate.get());
}

void LoadKVGridTool(CToolBar* bar)
{
    if (!bar) return;
    CToolBarCtrl& control = bar->GetToolBarCtrl();
    control.SetExtendedStyle(control.GetExtendedStyle() | TBSTYLE_EX_DRAWDDARROWS);
    if (!bar->LoadToolBar(IDR_KVGRID)) return;
    for (UINT id : {ID_GRID_POINTING, ID_GRID_SHOW_LAYERS}) {
        const int index = bar->CommandToIndex(id);
        if (index >= 0) bar->SetButtonStyle(index, bar->GetButtonStyle(index) | TBSTYLE_DROPDOWN);
    }
}
