// Every dialog of the program and of the libraries it loads, built as it shows: the text of each static, button,
// check box, radio button and group box fits its control in the control's own font. A cut text hides what a
// control does ("Then b" for "Then by"), and a cut number reads as another number.
#include <gtest/gtest.h>

#include <QWidget>

#include <dlfcn.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kv/testing/text_fit.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"
#include "kv/ui/dialog_list.h"
#include "kv/ui/grid.h"
#include "kv/ui/listctrl.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        if (!part.empty()) out.push_back(part);
    return out;
}

std::string Base(const std::string& path)
{
    const std::string name = path.substr(path.rfind('/') + 1);
    return name.empty() ? "the program" : name;
}

// Controls whose place and size the dialog's layout fixes to the unit, kept though the text is a little wider
// in this face: the library, the dialog and the control.
struct Kept {
    const char* library;
    int dialog, control;
};
const Kept kKept[] = {
    {"libzqimage.so", 7002, 7006},  // "Raster with Georeferenced File", 113 units wide
};

bool IsKept(const std::string& library, int dialog, int control)
{
    return std::any_of(std::begin(kKept), std::end(kKept), [&](const Kept& k) {
        return library == k.library && dialog == k.dialog && control == k.control;
    });
}

}  // namespace

TEST(DialogTexts, EveryRegisteredDialogsTextsFitTheirControls)
{
    // The product libraries, loaded as the program and its plug-ins load them; the program's own dialogs are
    // linked into this test.
    for (const std::string& path : Split(KV_PRODUCT_FILES, '|'))
        ASSERT_NE(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL), nullptr) << path << ": " << dlerror();

    const std::vector<KVRegisteredDialog> dialogs = KVRegisteredDialogs();
    std::set<std::string> libraries;
    for (const KVRegisteredDialog& d : dialogs) libraries.insert(Base(d.library));
    // The program and the libraries with the most dialogs are among them (a loading fault shows here, not as a
    // pass over nothing).
    for (const char* expected : {"dialog_texts_tests", "libKVSpreadSheet.so", "libLineOps.so", "libKVPlotter.so"})
        EXPECT_TRUE(libraries.count(expected)) << expected << " registered no dialog";

    std::vector<std::string> misfits;
    std::size_t checked = 0;
    for (const KVRegisteredDialog& d : dialogs) {
        const std::string dialog = Base(d.library) + " dialog " + std::to_string(d.table.id) + " \"" + d.table.caption +
                                   "\"";
        const std::unique_ptr<QWidget> built(KVBuildDialogControls(d.table));
        std::size_t controls = 0;
        for (QObject* o : built->children()) controls += qobject_cast<QWidget*>(o) != nullptr;
        ASSERT_EQ(controls, d.table.controls.size()) << dialog << ": one widget per row of its table";
        checked += controls;
        for (const kvtest::TextMisfit& m : kvtest::TextMisfits(built.get()))
            if (!IsKept(Base(d.library), d.table.id, m.control))
                misfits.push_back(kvtest::DescribeMisfits(dialog, {m}));
    }
    EXPECT_GT(checked, 500u);
    std::string report;
    for (const std::string& m : misfits) report += m;
    EXPECT_TRUE(misfits.empty()) << misfits.size() << " texts do not fit their controls:" << report;
}

namespace {
// A dialog whose controls each fit or not, as its first values make them: a small table, filled in code.
enum : int {
    IDC_CUT_STATIC = 1001,
    IDC_STATIC_FITS,
    IDC_LONG_NUMBER,
    IDC_NUMBER_FITS,
    IDC_PATH_FROM_START,
    IDC_PATH_FROM_END,
    IDC_NARROW_COMBO,
    IDC_WIDE_COMBO,
    IDC_LIST,
    IDC_CUT_CHECK,
    IDC_GRID_PLACE,
    IDC_GRID
};
const KVDialogTemplate kFitTable{4711,
                                 "Fits",
                                 260,
                                 200,
                                 "MS Sans Serif",
                                 8,
                                 DS_MODALFRAME,
                                 {
                                     {IDC_CUT_STATIC, KVCtl::Static, "Column Number:", 4, 4, 30, 8},
                                     {IDC_STATIC_FITS, KVCtl::Static, "Column Number:", 40, 4, 80, 8},
                                     {IDC_LONG_NUMBER, KVCtl::Edit, "", 4, 16, 40, 12, ES_AUTOHSCROLL | WS_BORDER},
                                     {IDC_NUMBER_FITS, KVCtl::Edit, "", 50, 16, 60, 12, ES_AUTOHSCROLL | WS_BORDER},
                                     {IDC_PATH_FROM_START, KVCtl::Edit, "", 4, 32, 60, 12, ES_AUTOHSCROLL | WS_BORDER},
                                     {IDC_PATH_FROM_END, KVCtl::Edit, "", 70, 32, 60, 12, ES_AUTOHSCROLL | WS_BORDER},
                                     {IDC_NARROW_COMBO, KVCtl::ComboBox, "", 4, 48, 40, 60, CBS_DROPDOWNLIST},
                                     {IDC_WIDE_COMBO, KVCtl::ComboBox, "", 50, 48, 120, 60, CBS_DROPDOWNLIST},
                                     {IDC_LIST, KVCtl::ListView, "", 4, 66, 200, 50, LVS_REPORT | WS_BORDER},
                                     {IDC_CUT_CHECK, KVCtl::CheckBox, "Remove Trend", 4, 120, 30, 10, BS_AUTOCHECKBOX},
                                     {IDC_GRID_PLACE, KVCtl::Static, "", 4, 134, 200, 60},
                                 }};

class CFitDlg : public CDialog {
public:
    CFitDlg() : CDialog(0) { SetTemplate(kFitTable); }
    CListCtrl m_list;
    CComboBox m_narrow, m_wide;
    CEdit m_fromEnd;
    CGridCtrl m_grid;
    double m_long = 452000.123456789012, m_fits = 12.5;
    std::string m_path = "/home/survey/2026/north-block/lines/line-0042-filtered-output.xyz";

    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, IDC_LIST, m_list);
        DDX_Control(dx, IDC_NARROW_COMBO, m_narrow);
        DDX_Control(dx, IDC_WIDE_COMBO, m_wide);
        DDX_Control(dx, IDC_PATH_FROM_END, m_fromEnd);
        DDX_Text(dx, IDC_LONG_NUMBER, m_long);
        DDX_Text(dx, IDC_NUMBER_FITS, m_fits);
        DDX_Text(dx, IDC_PATH_FROM_START, m_path);
        DDX_Text(dx, IDC_PATH_FROM_END, m_path);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_fromEnd.SetSel(int(m_path.size()), int(m_path.size()));
        for (CComboBox* c : {&m_narrow, &m_wide}) {
            c->AddString("Mag");
            c->AddString("Altitude_GPS_corrected");
        }
        m_list.InsertColumn(0, "Channel", LVCFMT_LEFT, 120);
        m_list.InsertColumn(1, "Number of Points", LVCFMT_LEFT, 40);
        m_list.InsertColumn(2, "X", LVCFMT_LEFT, 120);
        m_list.InsertItem(0, "Mag");
        m_list.SetItemText(0, 1, "12");
        m_list.SetItemText(0, 2, "452000.000000 7012000.000000");
        CRect place;
        GetDlgItem(IDC_GRID_PLACE)->GetWindowRect(&place);
        ScreenToClient(&place);
        m_grid.Create(place, this, IDC_GRID);
        m_grid.SetRowCount(3);
        m_grid.SetColumnCount(2);
        m_grid.SetFixedRowCount(1);
        m_grid.SetItemText(0, 0, "X");
        m_grid.SetItemText(0, 1, "Y");
        m_grid.SetItemText(1, 0, "452000.000");
        m_grid.SetItemText(1, 1, "12");
        m_grid.SetColumnWidth(0, 40);
        m_grid.SetColumnWidth(1, 40);
        return TRUE;
    }
};
}  // namespace

// The checker reports each control whose text does not show whole as the dialog opens, and only those: a cut
// static and check box, a number cut in its edit, a long path shown from its end (from its start it is
// readable), a combo entry wider than its box, a list's cut header and cell, a grid's cut cell.
TEST(DialogTexts, TheCheckerNamesEachControlWhoseFirstValuesDoNotFit)
{
    CFitDlg dlg;
    ASSERT_TRUE(dlg.Create(0, nullptr));
    std::set<std::pair<int, std::string>> found;
    for (const kvtest::TextMisfit& m : kvtest::TextMisfits(&dlg)) found.insert({m.control, m.kind + ": " + m.text});
    const std::set<std::pair<int, std::string>> expected{
        {IDC_CUT_STATIC, "static: Column Number:"},  {IDC_LONG_NUMBER, "edit: 452000.123456789"},
        {IDC_PATH_FROM_END, "edit: " + dlg.m_path},  {IDC_NARROW_COMBO, "combo box: Altitude_GPS_corrected"},
        {IDC_LIST, "list header: Number of Points"}, {IDC_LIST, "list cell: 452000.000000 7012000.000000"},
        {IDC_CUT_CHECK, "check box: Remove Trend"},  {IDC_GRID, "grid cell: 452000.000"},
    };
    EXPECT_EQ(found, expected) << kvtest::DescribeMisfits("the fixture", kvtest::TextMisfits(&dlg));
    dlg.DestroyWindow();
}
