#pragma once
// The common base of the Tools dialog's pages: each page is a child dialog inside the dialog's tab control. It
// handles its own commands first and then sends them on to the Tools dialog, so that Enter applies the page and
// then closes the dialog, and Escape closes it. Its apply marks the page's layers, rebuilds the raster bitmap in
// raster mode and runs the view's repaint rule. Every modal window a page opens runs under the sub-dialog rule
// (the Tools dialog pinned meanwhile). Colour swatches show their colour and open the colour dialog on a click.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ModelessDlg.h"
#include "kv/ui/gdi.h"
#include "kv/ui/resource.h"

class CGridToolsDlg;
class CKVGridView;
class CKVGridDoc;

namespace kvtools {

// The size and thickness lists and the symbol shape list of the pages.
extern const std::vector<std::string> kSizeList;
extern const std::vector<std::string> kShapeList;
// The shape code of a shape-list index: the index plus one; no selection (or an index past the list) gives 4.
int ShapeCode(int index);
// A Mesh slider's position (0 to 100) for a value over the full data range; a range of 0 counts as 1.0.
int SliderPosition(double value, double fullMin, double fullMax);
// The value of a slider position.
double SliderValue(int position, double fullMin, double fullMax);
// The number a whole text reads as (blanks around allowed); false for an empty, partial or not finite one.
bool ParseNumber(const std::string& text, double& value);
// The whole number from lo to hi a text reads as (as ParseNumber reads it); false for any other text.
bool ParseWhole(const std::string& text, int lo, int hi, int& value);

// Rows of the page templates, sized in dialog units to hold their texts: a static text, a check box, a radio
// button (the first of a group takes group), a push button, an edit, a drop-down list and a group box.
KVControlTemplate Label(const std::string& text, int x, int y, int id = -1);
KVControlTemplate Check(int id, const std::string& text, int x, int y);
KVControlTemplate Radio(int id, const std::string& text, int x, int y, bool group = false);
KVControlTemplate Button(int id, const std::string& text, int x, int y, int cx = 50);
KVControlTemplate EditBox(int id, int x, int y, int cx, DWORD style = ES_AUTOHSCROLL);
KVControlTemplate DropList(int id, int x, int y, int cx, bool editable = false);
KVControlTemplate Group(const std::string& text, int x, int y, int cx, int cy);
// A colour swatch (a static that reports clicks) and a slider.
KVControlTemplate SwatchBox(int id, int x, int y);
KVControlTemplate SliderBar(int id, int x, int y, int cx);
// The page templates' common frame: a child dialog of the tab control's page area, its controls and a hidden OK
// button (Enter).
constexpr int kPageWidth = 290, kPageHeight = 190;
KVDialogTemplate PageTemplate(int id, const std::string& caption, std::vector<KVControlTemplate> controls);

}  // namespace kvtools

class CToolsPage : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    // index: the page's tab (Lines 0 ... Legend 7), stored in the Tools dialog when the page shows.
    CToolsPage(UINT idd, int index);
    ~CToolsPage() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // Enter (the page's OK): the page applies. A page's Cancel does nothing of its own.
    void OnOK() override;
    void OnCancel() override { }
    void OnShowWindow(BOOL show, UINT status);
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind);

    // Marks the page's layers, rebuilds the raster bitmap in raster mode, then the repaint rule.
    virtual void ApplyPage();

    // The members shown in the controls, without the change notifications that brings counting as the user's.
    void ShowData();
    // A message box under the sub-dialog rule.
    int Message(const std::string& text, UINT type = MB_OK);
    // The colour dialog and the view's font dialog under the sub-dialog rule; TRUE on OK.
    BOOL ChooseColour(COLORREF& colour);
    BOOL ChooseFont(LOGFONT& font, COLORREF& colour);
    // A static control shown in a colour; a click on it runs the colour dialog (OnSwatchChanged after OK).
    void AddSwatch(int id, COLORREF* colour);
    virtual void OnSwatchChanged(int) { }
    // What a click on a swatch runs: the colour dialog on its colour by default; TRUE when the colour changed.
    virtual BOOL OnSwatchClick(int id);
    // Fills a drop-down list.
    void FillList(int id, const std::vector<std::string>& entries);
    // The entry of a list at its selection ("" without one).
    std::string ListEntry(int id) const;
    void Enable(int id, BOOL enable);
    // A button shows the icon beside its text.
    void SetButtonIcon(int id, UINT icon);

    CGridToolsDlg* m_pToolsDlg = nullptr;
    CKVGridView* m_pView = nullptr;
    CKVGridDoc* m_pDoc = nullptr;
    int m_nPageIndex;
    // The layers the page's apply marks.
    std::vector<int> m_applyLayers;
    // Set while the page fills its controls: the change notifications that brings are not the user's.
    bool m_bLoading = false;

private:
    struct Swatch {
        COLORREF* colour;
        std::unique_ptr<CBrush> brush;
        COLORREF shown = 0;
    };
    std::map<int, Swatch> m_swatches;
};
