#pragma once
// The entry points of the spreadsheet library: the program registers the spreadsheet's document template, fills
// the spreadsheet toolbar, binds it to a view and shows or hides the view's formula calculator through them.
#include "kv/export.h"

class CSSToolBar;
class CView;
class CMenu;

constexpr unsigned IDR_SPREADSHEET = 7003;  // template, toolbar and document strings
constexpr unsigned IDR_SPREADSHEET_TEST_MENU = 7008;
constexpr unsigned ID_TRANSFORM_DATA = 7004;

// Registers the spreadsheet's multiple-document template with the running application.
KV_EXPORT_C void InitKVSpreadSheet();
// Loads the toolbar into bar and places the Name Box and the Value Box; createEdits makes the boxes (the first
// load only). Nonzero when the toolbar and its boxes are there.
KV_EXPORT_C int LoadKVSpreadSheetTool(CSSToolBar* bar, int createEdits);
// Binds the toolbar to a spreadsheet view, which shows its current cell in it.
KV_EXPORT_C void SetSSToolBar(CSSToolBar* bar, CView* view);
// Shows (show nonzero) or hides the view's formula calculator when it is open.
KV_EXPORT_C void ShowSSAllDlg(CView* view, int show);
// Attaches the test menu to menu.
KV_EXPORT_C void LoadKVSpreadSheetMenu(CMenu* menu);
