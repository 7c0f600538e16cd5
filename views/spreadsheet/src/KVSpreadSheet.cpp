// The library's entry points and resources: the document template, the spreadsheet toolbar with its two boxes,
// the test menu, the strings and the pictures.
#include "kv/spreadsheet/KVSpreadSheet.h"

#include <algorithm>
#include <memory>

#include "StatisticsDlg.h"
#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/spreadsheet/SSToolBar.h"
#include "kv/sys/folders.h"
#include "kv/ui/app.h"
#include "kv/ui/menu.h"
#include "kv/ui/resource.h"
#include "pictures.h"

namespace {

constexpr int kToolBarBitmap = IDR_SPREADSHEET_TOOLBAR_BITMAP;

// The framework's child frame, made by name for the template.
const KVClassRegistration childFrame("CMDIChildWnd", [] { return static_cast<CCmdTarget*>(new CMDIChildWnd); });

const KVStringResource strings({
    {IDR_SPREADSHEET, "\nKVSpreadSheet\nt\n\n\nKVSpreadSheet.Document\nKVSpreadSheet Document"},
    {IDC_NAME_BOX, "Name Box\nName Box"},
    {IDC_VALUE_BOX, "Value Box\nValue Box"},
    {ID_TRANSFORM_DATA, "Transform Data\nTransform Data"},
    {8793, "Set Column Format\nColumn Format"},
    {8784, "Statistics\nStatistics"},
    {8798, "Delete multiple channels\nDelete Channels"},
    {8799, "Set width of columns\nColumn Width"},
});

const KVToolBarResource toolbar(KVToolBarTemplate{static_cast<int>(IDR_SPREADSHEET),
                                                  kToolBarBitmap,
                                                  16,
                                                  15,
                                                  {57634, 0, 57637, 0, IDC_NAME_BOX, IDC_VALUE_BOX, 0,
                                                   ID_TRANSFORM_DATA, 8793, 8784, 8798, 8799},
                                                  {}});

const KVMenuResource testMenu(KVMenuTemplate{static_cast<int>(IDR_SPREADSHEET_TEST_MENU),
                                             {{"Test", 0, {{"Test1", 8774}}}}});

// Turns the button of id into a 120-pixel separator and gives back its rectangle, 2 pixels taller each way.
CRect boxPlace(CSSToolBar& bar, UINT id)
{
    const int index = bar.CommandToIndex(id);
    bar.SetButtonInfo(index, id, TBBS_SEPARATOR, 120);
    CRect rect;
    bar.GetItemRect(index, &rect);
    rect.right = rect.left + 120;
    rect.top -= 2;
    rect.bottom += 2;
    return rect;
}

}  // namespace

void KVRegisterSpreadSheetPictures()
{
    const std::string folder = KVJoinPath(KVProgramFolder(), "resources");
    // The icon of the spreadsheet's windows, the toolbar strip and the strip of the menu pictures (16 x 15 per button),
    // the row images (16 x 16 each), the Statistics window's pin (unpinned, pinned) and its picture, the channel
    // dialogs' pictures.
    KVRegisterImageResources(folder, {{IDR_SPREADSHEET, KVResourceKind::Icon, "icon-7003.svg", 32, 32},
                                      {kToolBarBitmap, KVResourceKind::Bitmap, "toolbar-7003.svg", 16 * 9, 15},
                                      {IDB_SPREADSHEET_IMAGES, KVResourceKind::Bitmap, "bitmap-7010.svg", 48, 16},
                                      {IDB_SS_MENU_IMAGES, KVResourceKind::Bitmap, "toolbar-7016.svg", 16 * 9, 15},
                                      {IDI_STATISTICS_UNPINNED, KVResourceKind::Icon, "icon-5143.svg", 16, 16},
                                      {IDI_STATISTICS_PINNED, KVResourceKind::Icon, "icon-5144.svg", 16, 16},
                                      {IDI_STATISTICS_PICTURE, KVResourceKind::Icon, "icon-7015.svg", 32, 32},
                                      {IDI_RENAME_CHANNEL, KVResourceKind::Icon, "icon-7018.svg", 32, 32},
                                      {IDI_FORMULA_CALCULATOR, KVResourceKind::Icon, "icon-7014.svg", 32, 32},
                                      {IDI_COLUMN_FORMAT, KVResourceKind::Icon, "icon-7019.svg", 32, 32}});
}

void InitKVSpreadSheet()
{
    KVRegisterSpreadSheetPictures();
    CWinApp* app = AfxGetApp();
    if (!app) return;
    // The library keeps its template: one per application object, the one of an application gone replaced.
    static std::unique_ptr<CMultiDocTemplate> docTemplate;
    const auto& listed = app->DocTemplates();
    if (docTemplate && std::find(listed.begin(), listed.end(), docTemplate.get()) != listed.end()) return;
    docTemplate = std::make_unique<CMultiDocTemplate>(IDR_SPREADSHEET, RUNTIME_CLASS(CKVSpreadSheetDoc),
                                                      RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(CKVSpreadSheetView));
    if (CWnd* main = app->m_pMainWnd) docTemplate->m_mainFrame = dynamic_cast<CMDIFrameWnd*>(main);
    app->AddDocTemplate(docTemplate.get());
}

int LoadKVSpreadSheetTool(CSSToolBar* bar, int createEdits)
{
    if (!bar) return 0;
    KVRegisterSpreadSheetPictures();
    // A bar loaded before keeps its buttons and its boxes in place.
    if (bar->m_nameBox.GetSafeHwnd() && bar->CommandToIndex(IDC_NAME_BOX) >= 0) return 1;
    if (!bar->LoadToolBar(IDR_SPREADSHEET)) return 0;
    struct Box {
        UINT id;
        CEdit& edit;
        DWORD style;
    };
    const Box boxes[] = {
        {IDC_NAME_BOX, bar->m_nameBox, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY | ES_CENTER},
        {IDC_VALUE_BOX, bar->m_valueBox, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_CENTER | ES_AUTOHSCROLL},
    };
    for (const Box& box : boxes) {
        const CRect rect = boxPlace(*bar, box.id);
        if (!createEdits) continue;
        if (!box.edit.Create(box.style, rect, bar, box.id)) return 0;
        bar->HostControl(bar->CommandToIndex(box.id), box.edit, 120);
        box.edit.ShowWindow(SW_SHOW);
    }
    return 1;
}

void SetSSToolBar(CSSToolBar* bar, CView* view)
{
    auto* ss = dynamic_cast<CKVSpreadSheetView*>(view);
    if (!ss) return;
    ss->SetToolBar(bar);
    ss->SyncToolbar();
}

void ShowSSAllDlg(CView* view, int show)
{
    auto* ss = dynamic_cast<CKVSpreadSheetView*>(view);
    if (!ss) return;
    ss->ShowFormulaCalculator(ss->m_formulaCalculatorOpened && show ? 1 : 0);
}

void LoadKVSpreadSheetMenu(CMenu* menu)
{
    if (menu) menu->LoadMenu(IDR_SPREADSHEET_TEST_MENU);
}
