/*
 * Runs a full line list dialog and several small ones, comparing layout, selection, radio groups,
 * client areas and number exchange with fixed expectations. Each dialog class takes its layout
 * from a resource constant through the number it passes to CDialog. CLinesDlg is run modally, with
 * a Responder callback clicking through it inside DoModal; the others are created modelessly,
 * driven from the test body and destroyed at its end. In CLinesDlg the line vector holds the data,
 * while the list rows, name box and totals are views refreshed from it.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QWidget>

#include "kv/testing/responder.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/dialog.h"
#include "kv/ui/listctrl.h"

namespace {
constexpr int IDD_LINES = 133, IDB_ROWS = 138;

// A line list dialog laid out in dialog units: the list, the name box and its button, two read-only
// totals and the delete button.
const KVDialogResource linesDialog(
    {IDD_LINES,
     "Line Info",
     318,
     154,
     "MS Sans Serif",
     8,
     DS_MODALFRAME,
     {
         {IDOK, KVCtl::PushButton, "OK", 261, 133, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 205, 133, 50, 14, WS_DISABLED, true},
         {-1, KVCtl::Static, "List of Lines:", 7, 7, 80, 8},
         {1002, KVCtl::ListView, "", 7, 18, 190, 110, LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP},
         {1005, KVCtl::Edit, "", 205, 18, 106, 14, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
         {1006, KVCtl::PushButton, "Set Name", 261, 36, 50, 14, WS_TABSTOP},
         {-1, KVCtl::Static, "Total Number \nof Lines:", 205, 58, 56, 16},
         {1007, KVCtl::Edit, "", 265, 58, 46, 14, ES_READONLY | WS_BORDER},
         {1008, KVCtl::Edit, "", 265, 80, 46, 14, ES_READONLY | WS_BORDER},
         {-1, KVCtl::Static, "Total Number \nof Points:", 205, 80, 56, 16},
         {-1, KVCtl::Static, "Double click on Line Label in the Line List to Delete/Restore a line", 205, 100, 106, 26},
         {1014, KVCtl::PushButton, "Delete/Restore Selected Lines", 7, 133, 120, 14, WS_TABSTOP},
     }});

struct Line {
    std::string name;
    int points;
    // A deleted line stays in the vector and in the list; the flag only takes it out of the totals
    // and changes its picture.
    bool deleted;
};

// Row i of the list stands for m_lines[i] throughout, so the handlers use row numbers directly as
// vector indices.
class CLinesDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CLinesDlg(std::vector<Line> lines) : CDialog(IDD_LINES), m_lines(std::move(lines)) { }
    CListCtrl m_list;
    std::string m_name;
    int m_totalLines = 0;
    long m_totalPoints = 0;
    // Kept as a member because the list is given its address, so it has to live as long as the
    // dialog.
    CImageList m_images;
    std::vector<Line> m_lines;
    // The two ends of the selected range. A plain click sets both to one row, and Shift moves one
    // of them. OnSetName writes to m_first.
    int m_first = 0, m_last = 0;
    int m_current = 0;

    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, 1002, m_list);
        DDX_Text(dx, 1005, m_name);
        DDX_Text(dx, 1007, m_totalLines);
        DDX_Text(dx, 1008, m_totalPoints);
    }
    // The base call comes first because its exchange attaches m_list, which the rest fills. The
    // vector must hold at least one line, as row m_current is read without a test.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        CRect r;
        m_list.GetWindowRect(&r);
        const int w = r.Width();
        // The three widths stay a little inside the list. For w = 401 they are 100, 146 and 146,
        // together 392.
        m_list.InsertColumn(0, "Index", LVCFMT_CENTER, (w - 1) / 4);
        m_list.InsertColumn(1, "Line", LVCFMT_CENTER, (w - 1) * 3 / 8 - 4);
        m_list.InsertColumn(2, "# Points", LVCFMT_CENTER, (w - 1) * 3 / 8 - 4);
        // Each image is 16 wide, so the 32-pixel strip gives two, with magenta as the transparent
        // colour.
        m_images.Create(IDB_ROWS, 16, 0, RGB(255, 0, 255));
        m_list.SetImageList(&m_images, LVSIL_SMALL);
        m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        for (int i = 0; i < int(m_lines.size()); ++i) {
            m_list.InsertItem(i, std::to_string(i + 1), m_lines[i].deleted ? 1 : 0);
            m_list.SetItemText(i, 1, m_lines[i].name);
            m_list.SetItemText(i, 2, std::to_string(m_lines[i].points));
            m_list.SetItemData(i, DWORD_PTR(i));
        }
        m_list.SetItemState(m_current, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // Must be set before totals(), whose UpdateData(FALSE) writes the name box too.
        m_name = m_lines[m_current].name;
        totals();
        GetDlgItem(1014)->EnableWindow(FALSE);
        return TRUE;
    }
    // Counts afresh each time instead of adjusting the old sums, so a change to any number of
    // deleted flags comes out right.
    void totals()
    {
        m_totalLines = 0;
        m_totalPoints = 0;
        for (const Line& l : m_lines)
            if (!l.deleted) {
                ++m_totalLines;
                m_totalPoints += l.points;
            }
        // This writes out the whole exchange, not just the totals: text typed in the name box but
        // not yet taken by OnSetName is replaced by m_name.
        UpdateData(FALSE);
    }
    // Renaming and deleting exclude each other: one group of controls is enabled exactly when the
    // other is not.
    void enableName(bool on)
    {
        GetDlgItem(1005)->EnableWindow(on);
        GetDlgItem(1006)->EnableWindow(on);
        GetDlgItem(1014)->EnableWindow(!on);
    }
    void OnClickList(NMHDR* hdr, LRESULT* result)
    {
        auto* nm = reinterpret_cast<NMITEMACTIVATE*>(hdr);
        // A negative result means the top bit is set, which marks the key as held down.
        const bool shift = GetAsyncKeyState(VK_SHIFT) < 0, ctrl = GetAsyncKeyState(VK_CONTROL) < 0;
        if (shift) {
            // A click below the last row reports -1, which must not be used as an index.
            if (nm->iItem < 0) return;
            // Row -1 addresses the whole list, so the old selection is cleared before the range is
            // selected anew.
            m_list.SetItemState(-1, 0, LVIS_SELECTED);
            // A row at or beyond m_last becomes the new end; otherwise it becomes the new start.
            // From row 1, Shift on 3 gives 1 to 3; from row 4, Shift on 3 gives 3 to 4. A row
            // inside the range moves the start, so 1 to 3 with Shift on 2 becomes 2 to 3.
            if (m_last <= nm->iItem)
                m_last = nm->iItem;
            else
                m_first = nm->iItem;
            for (int i = m_first; i <= m_last; ++i) m_list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
            enableName(m_first == m_last);
        } else if (ctrl) {
            if (nm->iItem < 0) return;
            // The count already includes the clicked row, since the list changes its selection
            // before it sends the click notice.
            enableName(m_list.GetSelectedCount() <= 1);
        } else {
            POSITION pos = m_list.GetFirstSelectedItemPosition();
            // With nothing selected the handler falls back to row 0.
            m_first = m_last = pos ? m_list.GetNextSelectedItem(pos) : 0;
            m_name = m_lines[m_first].name;
            SetDlgItemText(1005, m_name);
            // A deleted line cannot be renamed, but this enables the delete button, so that the
            // line can be restored.
            enableName(!m_lines[m_first].deleted);
        }
        *result = 0;
    }
    void OnSetName()
    {
        // Brings the typed text into m_name before it is copied to the vector and the row.
        UpdateData(TRUE);
        m_lines[m_first].name = m_name;
        m_list.SetItemText(m_first, 1, m_name);
    }
    void OnDeleteRestore()
    {
        // Flips each selected row on its own, so a mixed selection swaps its deleted and shown
        // lines instead of making them alike.
        for (int i : m_list.SelectedItems()) {
            m_lines[i].deleted = !m_lines[i].deleted;
            m_list.SetItemImage(i, m_lines[i].deleted ? 1 : 0);
        }
        totals();
    }
};
BEGIN_MESSAGE_MAP(CLinesDlg, CDialog)
ON_NOTIFY(NM_CLICK, 1002, &CLinesDlg::OnClickList)
ON_BN_CLICKED(1006, &CLinesDlg::OnSetName)
ON_BN_CLICKED(1014, &CLinesDlg::OnDeleteRestore)
END_MESSAGE_MAP()

void registerRowImages()
{
    // Two images of 16 pixels: an empty one and a red cross, on magenta.
    std::vector<COLORREF> px(32 * 16, RGB(255, 0, 255));
    // Draws the two diagonals in the right half of the strip. Row i starts at i * 32 and the
    // second image 16 pixels later; for i = 2 the red pixels are in columns 18 and 29.
    for (int i = 2; i < 14; ++i) {
        px[i * 32 + 16 + i] = RGB(255, 0, 0);
        px[i * 32 + 16 + 15 - i] = RGB(255, 0, 0);
    }
    KVRegisterBitmap(IDB_ROWS, 32, 16, px);
}

// Centred only vertically. Horizontally it stays 20 pixels from the left edge, within the first
// column.
CPoint rowCentre(CListCtrl& list, int row)
{
    CRect r;
    list.GetItemRect(row, &r, LVIR_BOUNDS);
    return CPoint(r.left + 20, r.CenterPoint().y);
}

std::vector<int> selected(CListCtrl& list)
{
    return list.SelectedItems();
}
}  // namespace

TEST(Dialogs, LineListRunsModallyUnderTheResponder)
{
    // Must come before DoModal, since OnInitDialog builds its image list from this bitmap.
    registerRowImages();
    CLinesDlg dlg({{"L10", 12, false}, {"L20", 7, false}, {"L30", 0, true}, {"L40", 30, false}, {"L50", 5, false}});
    kvtest::Responder responder;
    responder.ExpectDialog<CLinesDlg>(IDD_LINES, [](CLinesDlg& d) -> std::intptr_t {
        CWnd* name = d.GetDlgItem(1005);
        CWnd* setName = d.GetDlgItem(1006);
        CWnd* del = d.GetDlgItem(1014);
        EXPECT_EQ(d.GetWindowText(), "Line Info");
        EXPECT_EQ(d.m_list.GetItemCount(), 5);
        EXPECT_EQ(d.m_list.GetColumnHeading(2), "# Points");
        EXPECT_EQ(d.m_list.GetItemText(2, 1), "L30");
        EXPECT_EQ(d.m_list.GetItemImage(2), 1);
        EXPECT_EQ(d.GetDlgItemText(1007), "4");
        // L30 is deleted and left out: 12 + 7 + 30 + 5 = 54.
        EXPECT_EQ(d.GetDlgItemText(1008), "54");
        EXPECT_FALSE(del->IsWindowEnabled());
        EXPECT_FALSE(d.GetDlgItem(IDCANCEL)->IsWindowVisible());
        EXPECT_TRUE(d.GetDlgItem(IDOK)->IsWindowVisible());

        // Every control sits where its table row puts it, converted with the dialog font's base units.
        const QFontMetrics m(d.Widget()->font());
        // The average letter width, rounded to the nearest pixel. If the 52 letters measure 312,
        // then 312 / 26 = 12 and (12 + 1) / 2 = 6.
        const int baseX = (m.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
        const int baseY = m.height();
        // Adding half the divisor rounds to the nearest pixel. With a base of 6, 318 units become
        // (1908 + 2) / 4 = 477.
        auto px = [](int dlu, int base, int div) {
            return (dlu * base + div / 2) / div;
        };
        EXPECT_EQ(kvtest::Geometry(&d).Size(), CSize(px(318, baseX, 4), px(154, baseY, 8)));
        for (const KVControlTemplate& row : d.Template()->controls) {
            // The labels share the number -1 and so cannot be looked up one by one.
            if (row.id == -1) continue;
            // The edges are converted, not the width and height, so a size can differ by a pixel
            // from the converted size. With a base of 6, x = 5 and a width of 5 give edges 8 and
            // 15, which is 7 wide, while 5 units alone convert to 8.
            const CRect want(px(row.x, baseX, 4), px(row.y, baseY, 8), px(row.x + row.cx, baseX, 4),
                             px(row.y + row.cy, baseY, 8));
            EXPECT_EQ(kvtest::Geometry(d.GetDlgItem(row.id)), want) << "control " << row.id;
        }
        EXPECT_TRUE(kvtest::RenderToPng(&d, kvtest::ArtefactPath("line-list-dialog.png")));

        // A plain click selects one row and offers its name.
        kvtest::ClickAt(&d.m_list, rowCentre(d.m_list, 1));
        EXPECT_EQ(selected(d.m_list), std::vector<int>({1}));
        EXPECT_EQ(name->GetWindowText(), "L20");
        EXPECT_TRUE(setName->IsWindowEnabled());
        EXPECT_FALSE(del->IsWindowEnabled());
        // Shift widens to a range: the name box goes, the delete button comes.
        kvtest::ClickAt(&d.m_list, rowCentre(d.m_list, 3), kvtest::Shift);
        EXPECT_EQ(selected(d.m_list), std::vector<int>({1, 2, 3}));
        EXPECT_FALSE(name->IsWindowEnabled());
        EXPECT_FALSE(setName->IsWindowEnabled());
        EXPECT_TRUE(del->IsWindowEnabled());
        // Ctrl adds one more row.
        kvtest::ClickAt(&d.m_list, rowCentre(d.m_list, 0), kvtest::Ctrl);
        // Row 0 was clicked last but comes first: the selected rows are listed in list order, not
        // in click order.
        EXPECT_EQ(selected(d.m_list), std::vector<int>({0, 1, 2, 3}));
        EXPECT_TRUE(del->IsWindowEnabled());
        // A deleted line offers no renaming; a shown one does, and takes the typed name.
        kvtest::ClickAt(&d.m_list, rowCentre(d.m_list, 2));
        EXPECT_FALSE(setName->IsWindowEnabled());
        kvtest::ClickAt(&d.m_list, rowCentre(d.m_list, 4));
        EXPECT_TRUE(setName->IsWindowEnabled());
        // Emptied first, so that the typed letters make up the whole name.
        name->SetWindowText("");
        kvtest::Type(name, "L55");
        kvtest::Click(setName);
        EXPECT_EQ(d.m_list.GetItemText(4, 1), "L55");
        // Deleting the line through the button.
        kvtest::ClickAt(&d.m_list, rowCentre(d.m_list, 3), kvtest::Shift);
        kvtest::Click(del);
        EXPECT_EQ(d.m_list.GetItemImage(3), 1);
        // The Shift click on row 3 pulled the start up from row 4, so both rows are deleted by one
        // press.
        EXPECT_EQ(d.m_list.GetItemImage(4), 1);
        EXPECT_EQ(d.GetDlgItemText(1007), "2");
        return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(responder.Done());
    EXPECT_EQ(dlg.m_lines[4].name, "L55");
    EXPECT_TRUE(dlg.m_lines[3].deleted);
    EXPECT_EQ(dlg.m_totalLines, 2);
    // Only L10 and L20 are left: 12 + 7.
    EXPECT_EQ(dlg.m_totalPoints, 19);
    EXPECT_FALSE(dlg.IsWindow());
}

namespace {
constexpr int IDD_HOST = 140, IDD_PANE = 141, IDD_SHOWN_PANE = 142, IDC_PANE_BUTTON = 1201;

const KVDialogResource hostDialog({IDD_HOST, "Host", 300, 160, "MS Sans Serif", 8, DS_MODALFRAME | WS_CAPTION, {}});
// Has the child style but not WS_VISIBLE, so it must start hidden; the next table differs in
// having it.
const KVDialogResource paneDialog({IDD_PANE,
                                   "",
                                   120,
                                   80,
                                   "MS Sans Serif",
                                   8,
                                   WS_CHILD | DS_CONTROL,
                                   {{IDC_PANE_BUTTON, KVCtl::PushButton, "Press", 10, 10, 50, 14, WS_TABSTOP}}});
const KVDialogResource
    shownPaneDialog({IDD_SHOWN_PANE, "", 60, 40, "MS Sans Serif", 8, WS_CHILD | WS_VISIBLE | DS_CONTROL, {}});

class CPaneDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CPaneDlg(UINT id = IDD_PANE) : CDialog(id) { }
    // Shows that the button's notice reaches the pane, not the host around it.
    int presses = 0;
    void OnPress() { ++presses; }
};
BEGIN_MESSAGE_MAP(CPaneDlg, CDialog)
ON_BN_CLICKED(IDC_PANE_BUTTON, &CPaneDlg::OnPress)
END_MESSAGE_MAP()
}  // namespace

// A template of child style builds its window inside the parent, hidden unless it says visible, placed by
// SetWindowPos in the parent's client coordinates; its controls talk to it. Other templates stay top-level.
TEST(Dialogs, ChildTemplatesBuildInsideTheirParent)
{
    CDialog host(IDD_HOST);
    ASSERT_TRUE(host.Create(IDD_HOST, nullptr));
    host.ShowWindow(SW_SHOW);
    CPaneDlg pane, shown(IDD_SHOWN_PANE);
    ASSERT_TRUE(pane.Create(IDD_PANE, &host));
    ASSERT_TRUE(shown.Create(IDD_SHOWN_PANE, &host));
    EXPECT_FALSE(pane.Widget()->isWindow());
    EXPECT_EQ(pane.Widget()->parentWidget(), host.Widget());
    EXPECT_EQ(pane.GetParent(), &host);
    EXPECT_FALSE(pane.IsWindowVisible());
    EXPECT_TRUE(shown.IsWindowVisible());

    // The two zeros are ignored because of SWP_NOSIZE, so the size from the table stays and is
    // checked below.
    pane.SetWindowPos(nullptr, 37, 11, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    pane.ShowWindow(SW_SHOW);
    EXPECT_TRUE(pane.IsWindowVisible());
    const CRect placed = kvtest::Geometry(&pane);
    EXPECT_EQ(placed.TopLeft(), CPoint(37, 11));
    // The pane's own table size in dialog units, converted by the pane itself, gives the pixels it
    // should measure.
    RECT size{0, 0, 120, 80};
    pane.MapDialogRect(&size);
    EXPECT_EQ(placed.Size(), CSize(size.right, size.bottom));

    kvtest::ClickItem(&pane, IDC_PANE_BUTTON);
    EXPECT_EQ(pane.presses, 1);

    // A top-level template given the same parent is still a window of its own.
    CDialog other(IDD_HOST);
    ASSERT_TRUE(other.Create(IDD_HOST, &host));
    EXPECT_TRUE(other.Widget()->isWindow());
    other.DestroyWindow();
    // The panes go before the host whose window contains theirs.
    shown.DestroyWindow();
    pane.DestroyWindow();
    host.DestroyWindow();
}

namespace {
constexpr int IDD_HEIGHT = 150;
// IDC_FIRST has the highest number but stands first in the table, so number order and table order
// differ on purpose here.
enum : int { IDC_FROM_CHANNEL = 151, IDC_CHANNEL, IDC_FROM_VALUE, IDC_VALUE, IDC_GEODETIC, IDC_GEOCENTRIC, IDC_FIRST };
// Two groups of radio buttons with a combo and an edit between the buttons of the first, as a "from a channel or
// a value" choice lays them out; the second group starts at its own WS_GROUP.
const KVDialogResource heightDialog(
    {IDD_HEIGHT,
     "Height",
     160,
     80,
     "MS Sans Serif",
     8,
     DS_MODALFRAME,
     {
         {IDC_FIRST, KVCtl::Edit, "", 5, 62, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_GROUP},
         {IDC_FROM_CHANNEL, KVCtl::RadioButton, "Channel", 5, 5, 50, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_CHANNEL, KVCtl::ComboBox, "", 60, 4, 60, 60, CBS_DROPDOWNLIST | WS_TABSTOP},
         {IDC_FROM_VALUE, KVCtl::RadioButton, "Value", 5, 20, 50, 10, BS_AUTORADIOBUTTON},
         {IDC_VALUE, KVCtl::Edit, "", 60, 19, 60, 12, ES_AUTOHSCROLL | WS_BORDER},
         {IDC_GEODETIC, KVCtl::RadioButton, "Geodetic", 5, 38, 50, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_GEOCENTRIC, KVCtl::RadioButton, "Geocentric", 60, 38, 50, 10, BS_AUTORADIOBUTTON},
         {IDOK, KVCtl::PushButton, "OK", 105, 60, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
     }});

class CHeightDlg : public CDialog {
public:
    CHeightDlg() : CDialog(IDD_HEIGHT) { }
    // Indices count radio buttons only. IDC_FROM_VALUE is 1 although the combo stands between it
    // and the first button.
    int m_source = 0, m_frame = 1;
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Radio(dx, IDC_FROM_CHANNEL, m_source);
        DDX_Radio(dx, IDC_GEODETIC, m_frame);
    }
};
}  // namespace

// A radio group runs from one WS_GROUP control to the next: the combo and the edit beside its buttons do not
// end it, so a click on the second button takes the check off the first and the exchange reads its index; the
// next group keeps its own check throughout.
TEST(Dialogs, RadioGroupsRunFromOneGroupMarkToTheNext)
{
    CHeightDlg d;
    ASSERT_TRUE(d.Create(IDD_HEIGHT, nullptr));
    d.ShowWindow(SW_SHOW);
    const int radios[] = {IDC_FROM_CHANNEL, IDC_FROM_VALUE, IDC_GEODETIC, IDC_GEOCENTRIC};
    // Returns the four checks in the order of radios, the two source buttons and then the two
    // frame buttons, so one comparison covers both groups.
    auto checks = [&] {
        std::vector<int> out;
        for (int id : radios) out.push_back(d.IsDlgButtonChecked(id) ? 1 : 0);
        return out;
    };
    EXPECT_EQ(checks(), (std::vector<int>{1, 0, 0, 1}));  // the first values
    // One click, the four checks it should leave, and the two indices the exchange should then
    // read. The steps build on each other, so their order matters.
    struct Step {
        int click;
        std::vector<int> checks;
        int source, frame;
    };
    const Step steps[] = {
        {IDC_FROM_VALUE, {0, 1, 0, 1}, 1, 1},
        {IDC_GEODETIC, {0, 1, 1, 0}, 1, 0},
        {IDC_FROM_CHANNEL, {1, 0, 1, 0}, 0, 0},
        {IDC_FROM_VALUE, {0, 1, 1, 0}, 1, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.click);
        kvtest::ClickItem(&d, s.click);
        EXPECT_EQ(checks(), s.checks);
        ASSERT_TRUE(d.UpdateData(TRUE));
        EXPECT_EQ(d.m_source, s.source);
        EXPECT_EQ(d.m_frame, s.frame);
    }
    // Written back, the index checks exactly one button of its group.
    d.m_source = 0;
    // The last step left the indices at 1 and 0, so both groups have to change when written back.
    d.m_frame = 1;
    d.UpdateData(FALSE);
    EXPECT_EQ(checks(), (std::vector<int>{1, 0, 0, 1}));
    d.DestroyWindow();
}

namespace {
constexpr int IDD_TWO_LISTS = 160, IDC_REPORT = 161, IDC_LINES = 162;
const KVDialogResource twoListsDialog({IDD_TWO_LISTS,
                                       "Lists",
                                       220,
                                       120,
                                       "MS Sans Serif",
                                       8,
                                       DS_MODALFRAME,
                                       {
                                           {IDC_REPORT, KVCtl::ListView, "", 5, 5, 210, 60, LVS_REPORT | WS_BORDER},
                                           {IDC_LINES, KVCtl::ListBox, "", 5, 70, 100, 45, WS_BORDER | WS_VSCROLL},
                                       }});

// Sizes its list's columns from the list's client area as it opens, as many dialogs do.
class CColumnsDlg : public CDialog {
public:
    CColumnsDlg() : CDialog(IDD_TWO_LISTS) { }
    CListCtrl m_list;
    // Taken during OnInitDialog, to be compared with the same areas after the dialog has been
    // shown.
    CRect m_atInit, m_linesAtInit;
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_REPORT, m_list); }
    BOOL OnInitDialog() override
    {
        // Attaches m_list, which the next line measures.
        CDialog::OnInitDialog();
        m_list.GetClientRect(&m_atInit);
        GetDlgItem(IDC_LINES)->GetClientRect(&m_linesAtInit);
        m_list.InsertColumn(0, "Lines: FILE 1", LVCFMT_CENTER, m_atInit.Width() / 2);
        m_list.InsertColumn(1, "Lines: FILE 2", LVCFMT_CENTER, m_atInit.Width() / 2);
        return TRUE;
    }
};
}  // namespace

// A list's client area is the inside of its frame already while the dialog opens, before the list has shown: the
// columns sized from it fill the list, as they do once it shows.
TEST(Dialogs, ListsKnowTheirClientAreaBeforeTheyShow)
{
    CColumnsDlg d;
    ASSERT_TRUE(d.Create(IDD_TWO_LISTS, nullptr));
    // The list's row in the table as corners: 5 + 210 = 215 and 5 + 60 = 65.
    RECT place{5, 5, 215, 65};
    d.MapDialogRect(&place);
    // Allows fewer than 8 pixels for the frame, so a width that has nothing to do with the table
    // is caught.
    EXPECT_GT(d.m_atInit.Width(), (place.right - place.left) - 8);
    EXPECT_LE(d.m_atInit.Width(), place.right - place.left);
    d.ShowWindow(SW_SHOW);
    CRect shown, linesShown;
    d.m_list.GetClientRect(&shown);
    d.GetDlgItem(IDC_LINES)->GetClientRect(&linesShown);
    EXPECT_EQ(d.m_atInit.Width(), shown.Width());
    EXPECT_EQ(d.m_linesAtInit.Width(), linesShown.Width());
    // Each column has half the width rounded down, so an odd width loses one pixel: 301 gives 150
    // + 150 = 300.
    EXPECT_EQ(d.m_list.GetColumnWidth(0) + d.m_list.GetColumnWidth(1), shown.Width() / 2 * 2);
    d.DestroyWindow();
}

namespace {
constexpr int IDD_NUMBERS = 170, IDC_NUMBER = 171;
const KVDialogResource numbersDialog({IDD_NUMBERS,
                                      "Numbers",
                                      120,
                                      40,
                                      "MS Sans Serif",
                                      8,
                                      DS_MODALFRAME,
                                      {{IDC_NUMBER, KVCtl::Edit, "", 5, 5, 80, 12, ES_AUTOHSCROLL | WS_BORDER}}});

class CNumberDlg : public CDialog {
public:
    CNumberDlg() : CDialog(IDD_NUMBERS) { }
    double m_value = 0;
    // Six is the number of decimals shown; the exchange still has to give back the full value
    // while the text is unchanged.
    void DoDataExchange(CDataExchange* dx) override { DDX_TextDecimals(dx, IDC_NUMBER, m_value, 6); }
};
}  // namespace

// A number shown to six decimals, trailing zeros dropped, reads back to its last digit while its text stands; a
// text typed over it is read as typed, and one that is no number is refused.
TEST(Dialogs, NumbersShownReadableKeepEveryDigit)
{
    CNumberDlg d;
    ASSERT_TRUE(d.Create(IDD_NUMBERS, nullptr));
    struct Case {
        double value;
        const char* shown;
    };
    // Covers a value shown as it is, rounding up, a tail too small to show, and a tiny negative
    // number that must appear as "0" without a minus sign.
    const Case cases[] = {{452037.5, "452037.5"},
                          {0.000146666666666325, "0.000147"},
                          {49.5041666666666, "49.504167"},
                          {25.000000000001, "25"},
                          {-0.0000001, "0"},
                          {-1234.25, "-1234.25"},
                          {0, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        d.m_value = c.value;
        d.UpdateData(FALSE);
        EXPECT_EQ(d.GetDlgItemText(IDC_NUMBER), c.shown);
        // Overwrites the member so that the value checked below must come from the exchange.
        d.m_value = 99;
        ASSERT_TRUE(d.UpdateData(TRUE));
        EXPECT_EQ(d.m_value, c.value);  // every digit, not the shown text's
    }
    // The text no longer matches the one written out, so the number has to be read from it.
    d.SetDlgItemText(IDC_NUMBER, "12.125");
    ASSERT_TRUE(d.UpdateData(TRUE));
    EXPECT_EQ(d.m_value, 12.125);
    {
        // The scope limits this responder to the one refusal, and its answer is queued before
        // UpdateData opens the message.
        kvtest::Responder r;
        r.Expect("Please enter a number.", IDOK);
        d.SetDlgItemText(IDC_NUMBER, "12,5");
        EXPECT_FALSE(d.UpdateData(TRUE));
    }
    d.DestroyWindow();
}
