// List views: owner-data lists asked only for the rows shown, row check boxes, and heading images.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include <set>
#include <string>
#include <vector>

#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"
#include "kv/ui/frame.h"
#include "kv/ui/listctrl.h"

namespace {

// Drives list controls, their headings and list boxes through live windows, then checks what the
// owner was told and what was drawn. Most tests build a CDataDlg on one of two templates; its data
// exchange binds the list, and its notification handlers append to vectors that a test clears
// before a step and reads after it. Rendering the list is what makes an owner-data list ask for
// its rows, so a paint has to come before any check on the rows asked for. The heading test also
// reads its picture back and counts pixels of a colour, while the list box test works in a plain
// frame.
constexpr int IDD_LIST = 4100, IDC_LIST = 1002, IDB_HEAD = 129;

const KVDialogResource ownerDialog({IDD_LIST,
                                    "Data",
                                    300,
                                    200,
                                    "MS Sans Serif",
                                    8,
                                    WS_CAPTION | WS_VISIBLE,
                                    {{IDC_LIST, KVCtl::ListView, "", 5, 5, 290, 190,
                                      LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_BORDER}}});
// Takes the next dialog number but the same control ID, so one CDataDlg with one message map
// serves both templates. Without LVS_OWNERDATA the list stores its own items and checks.
const KVDialogResource plainDialog({IDD_LIST + 1,
                                    "Columns",
                                    300,
                                    200,
                                    "MS Sans Serif",
                                    8,
                                    WS_CAPTION | WS_VISIBLE,
                                    {{IDC_LIST, KVCtl::ListView, "", 5, 5, 290, 190, LVS_REPORT | WS_BORDER}}});

// Holds copies of the notification's fields, so a test can still read them after the handler has
// returned.
struct Notice {
    int code, item;
    UINT oldState, newState;
};

// The owner of the list: texts made from the row and column, one check per row, and what it was asked.
class CDataDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CDataDlg(UINT id) : CDialog(id) { }
    CListCtrl m_list;
    // One entry per request, in the order asked. A row turns up again for each column or state
    // wanted, so tests turn this into a set before looking at its range.
    std::vector<int> m_asked;
    std::vector<NMLVCACHEHINT> m_hints;
    std::vector<Notice> m_notices;
    // Stays empty unless a test fills it. The size tests in the handlers then skip the check state
    // altogether.
    std::vector<bool> m_checks;
    std::vector<int> m_columnClicks;
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_LIST, m_list); }
    void OnGetDispInfo(NMHDR* h, LRESULT* result)
    {
        // A reference, because the answer goes back to the list through the same structure.
        LVITEM& it = reinterpret_cast<NMLVDISPINFO*>(h)->item;
        // Recorded before the mask is looked at, so a request for the state alone counts as well.
        m_asked.push_back(it.iItem);
        if (it.mask & LVIF_TEXT) it.pszText = "row " + std::to_string(it.iItem) + " col " + std::to_string(it.iSubItem);
        // State image 1 is an empty box and 2 a ticked one. The cast turns a negative row into a
        // huge number, so the one comparison rejects rows below zero and rows past the end.
        if ((it.mask & LVIF_STATE) && std::size_t(it.iItem) < m_checks.size())
            it.state = INDEXTOSTATEIMAGEMASK(m_checks[std::size_t(it.iItem)] ? 2 : 1);
        *result = 0;
    }
    void OnCacheHint(NMHDR* h, LRESULT*) { m_hints.push_back(*reinterpret_cast<NMLVCACHEHINT*>(h)); }
    void OnItemChanged(NMHDR* h, LRESULT*)
    {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
        // Recorded ahead of the check-box test below, so plain selection changes reach the log
        // too.
        m_notices.push_back({h->code, nm->iItem, nm->uOldState, nm->uNewState});
        // An owner-data list keeps no checks: its owner takes the new one.
        if ((nm->uNewState & LVIS_STATEIMAGEMASK) && std::size_t(nm->iItem) < m_checks.size())
            m_checks[std::size_t(nm->iItem)] = (nm->uNewState & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
    }
    void OnColumnClick(NMHDR* h, LRESULT*) { m_columnClicks.push_back(reinterpret_cast<NMLISTVIEW*>(h)->iSubItem); }
};
BEGIN_MESSAGE_MAP(CDataDlg, CDialog)
ON_NOTIFY(LVN_GETDISPINFO, IDC_LIST, &CDataDlg::OnGetDispInfo)
ON_NOTIFY(LVN_ODCACHEHINT, IDC_LIST, &CDataDlg::OnCacheHint)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_LIST, &CDataDlg::OnItemChanged)
ON_NOTIFY(LVN_COLUMNCLICK, IDC_LIST, &CDataDlg::OnColumnClick)
END_MESSAGE_MAP()

void paint(CWnd* list)
{
    // Every call writes to the same path, so the picture left behind is that of the latest paint.
    kvtest::RenderToPng(list, kvtest::ArtefactPath("owner-data-list.png"));
}

TEST(OwnerDataList, OnlyTheRowsShownAreAskedFor)
{
    CDataDlg dlg(IDD_LIST);
    ASSERT_TRUE(dlg.Create(IDD_LIST));
    CListCtrl& list = dlg.m_list;
    for (int c = 0; c < 3; ++c) list.InsertColumn(c, "Channel " + std::to_string(c), LVCFMT_LEFT, 80);
    ASSERT_TRUE(list.SetItemCount(1000000));
    EXPECT_EQ(list.GetItemCount(), 1000000);
    EXPECT_TRUE(dlg.m_asked.empty()) << "nothing is asked before anything is shown";

    paint(&list);
    const int page = list.GetCountPerPage();
    // The bounds below are built from the page size; with a page of zero or one row they would
    // prove very little.
    ASSERT_GT(page, 3);
    // A set drops the repeats and sorts, so begin() is the lowest row asked for and rbegin() the
    // highest.
    std::set<int> rows(dlg.m_asked.begin(), dlg.m_asked.end());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(*rows.begin(), 0);
    // Whole rows run from 0 to page - 1. The allowance covers a row cut off at the bottom edge and
    // one more.
    EXPECT_LE(*rows.rbegin(), page + 1);
    ASSERT_FALSE(dlg.m_hints.empty());
    EXPECT_EQ(dlg.m_hints.back().iFrom, 0);

    // Far down the list: the rows around the one brought into view, and no others.
    dlg.m_asked.clear();
    ASSERT_TRUE(list.EnsureVisible(500000, FALSE));
    paint(&list);
    rows = std::set<int>(dlg.m_asked.begin(), dlg.m_asked.end());
    ASSERT_FALSE(rows.empty());
    // The row may land at the top or the bottom of the view. At the bottom the first row is about
    // 500000 - page, at the top the last is about 500000 + page, so both bounds are needed.
    EXPECT_GE(*rows.begin(), 500000 - page - 1);
    EXPECT_LE(*rows.rbegin(), 500000 + page + 1);
    EXPECT_TRUE(rows.count(500000));
    EXPECT_LE(list.GetTopIndex(), 500000);
    EXPECT_GE(list.GetTopIndex() + page, 500000);

    // Texts are the owner's; rows beyond the count are not asked for.
    EXPECT_EQ(list.GetItemText(42, 1), "row 42 col 1");
    // Reading the text of row 42 went through the owner and left an entry, which would spoil the
    // check for an empty log.
    dlg.m_asked.clear();
    EXPECT_EQ(list.GetItemText(2000000, 0), "");
    // The row exists, but the columns are 0 to 2, so column 7 is answered without asking the
    // owner.
    EXPECT_EQ(list.GetItemText(3, 7), "");
    EXPECT_TRUE(dlg.m_asked.empty());

    // The list keeps no rows of its own.
    EXPECT_EQ(list.InsertItem(0, "x"), -1);
    EXPECT_FALSE(list.SetItemCount(-1));
    EXPECT_EQ(list.GetItemCount(), 1000000);
    // Rows count from 0, so 999999 is the last one and 1000000 is just past the end.
    EXPECT_FALSE(list.EnsureVisible(1000000, FALSE));
}

TEST(OwnerDataList, ClicksSelectRowsAndTheOwnerKeepsTheChecks)
{
    CDataDlg dlg(IDD_LIST);
    ASSERT_TRUE(dlg.Create(IDD_LIST));
    CListCtrl& list = dlg.m_list;
    list.InsertColumn(0, "Line", LVCFMT_LEFT, 120);
    list.InsertColumn(1, "Points", LVCFMT_LEFT, 80);
    list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    // Filled before the first paint, so that the owner already has a state to give for each of the
    // 50 rows.
    dlg.m_checks.assign(50, false);
    list.SetItemCount(50);
    paint(&list);

    CRect r;
    // Column 1 keeps the click away from the check box in column 0; full-row selection lets it
    // select the row all the same.
    ASSERT_TRUE(list.GetSubItemRect(3, 1, LVIR_LABEL, r));
    kvtest::ClickAt(&list, r.CenterPoint());
    EXPECT_EQ(list.SelectedItems(), std::vector<int>{3});
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 3);
    ASSERT_FALSE(dlg.m_notices.empty());
    EXPECT_EQ(dlg.m_notices.back().item, 3);
    EXPECT_EQ(dlg.m_notices.back().newState, LVIS_SELECTED);

    // A click on the check box of row 5: the owner hears the change and keeps it.
    ASSERT_TRUE(list.GetSubItemRect(5, 0, LVIR_LABEL, r));
    // Eight pixels in from the left edge should fall on the box. The hit test below confirms it
    // before the click relies on it.
    const CPoint box(r.left + 8, r.CenterPoint().y);
    LVHITTESTINFO hit;
    hit.pt = box;
    EXPECT_EQ(list.SubItemHitTest(&hit), 5);
    EXPECT_EQ(hit.flags, LVHT_ONITEMSTATEICON);
    dlg.m_notices.clear();
    kvtest::ClickAt(&list, box);
    ASSERT_FALSE(dlg.m_notices.empty());
    // The first notice is read, not the last, so a selection notice that follows the check change
    // does no harm.
    EXPECT_EQ(dlg.m_notices.front().item, 5);
    EXPECT_EQ(dlg.m_notices.front().oldState, INDEXTOSTATEIMAGEMASK(1));
    EXPECT_EQ(dlg.m_notices.front().newState, INDEXTOSTATEIMAGEMASK(2));
    EXPECT_TRUE(dlg.m_checks[5]);
    EXPECT_TRUE(list.GetCheck(5));
    EXPECT_FALSE(list.GetCheck(4));
    EXPECT_FALSE(list.SetCheck(4, TRUE)) << "the owner keeps the checks";
}

TEST(ListCheckBoxes, AClickOnTheBoxOrTheSpaceBarTurnsItOverAndTellsTheOwner)
{
    CDataDlg dlg(IDD_LIST + 1);
    ASSERT_TRUE(dlg.Create(IDD_LIST + 1));
    CListCtrl& list = dlg.m_list;
    list.InsertColumn(0, "Channel", LVCFMT_LEFT, 150);
    list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    for (int i = 0; i < 4; ++i) list.InsertItem(i, "Channel " + std::to_string(i));
    // Drops whatever filling the list reported, so that front() below belongs to the click.
    dlg.m_notices.clear();
    CRect r;
    list.GetItemRect(2, &r, LVIR_BOUNDS);
    kvtest::ClickAt(&list, CPoint(r.left + 8, r.CenterPoint().y));
    EXPECT_TRUE(list.GetCheck(2));
    ASSERT_FALSE(dlg.m_notices.empty());
    EXPECT_EQ(dlg.m_notices.front().item, 2);
    EXPECT_EQ(dlg.m_notices.front().newState, INDEXTOSTATEIMAGEMASK(2));
    // A click on the text selects without turning the box over.
    kvtest::ClickAt(&list, CPoint(r.left + 80, r.CenterPoint().y));
    EXPECT_TRUE(list.GetCheck(2));
    // The click on the text has just selected row 2, so the space bar acts on that row and its
    // tick goes off again.
    kvtest::PressKey(&list, VK_SPACE);
    EXPECT_FALSE(list.GetCheck(2));
    dlg.m_notices.clear();
    // Unlike the owner-data list above, this one holds its checks itself, so code may set them,
    // and the owner still gets a notice.
    list.SetCheck(1, TRUE);
    ASSERT_EQ(dlg.m_notices.size(), 1u);
    EXPECT_EQ(dlg.m_notices[0].item, 1);
    list.SetCheck(1, TRUE);
    EXPECT_EQ(dlg.m_notices.size(), 1u) << "no change, no notice";
    EXPECT_EQ(list.GetItemState(1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
}

// Heading images 16 wide: 0 empty, 1 a red box, 2 a green box.
void registerHeadingImages()
{
    // One strip, 48 wide and 16 high, holds the three images side by side. The magenta fill is the
    // colour later named as transparent when the image list is made.
    std::vector<COLORREF> px(48 * 16, RGB(255, 0, 255));
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 14; ++x) {
            // Image 1 starts at column 16 of the strip and image 2 at column 32. For x = 2, y = 2
            // the red pixel is at 2 * 48 + 16 + 2 = 114 and the green one at 130.
            px[std::size_t(y * 48 + 16 + x)] = RGB(220, 0, 0);
            px[std::size_t(y * 48 + 32 + x)] = RGB(0, 170, 0);
        }
    KVRegisterBitmap(IDB_HEAD, 48, 16, px);
}

// Counts exact matches of a colour with the alpha byte masked off. QRect's bottom and right are
// inclusive, hence <=, and points outside the picture count as nothing.
int inkIn(const QImage& img, const QRect& area, QRgb colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += img.valid(x, y) && (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

TEST(HeadingImages, EachHeadingShowsItsImageAndAClickCanChangeIt)
{
    registerHeadingImages();
    for (UINT style : {UINT(IDD_LIST + 1), UINT(IDD_LIST)}) {
        SCOPED_TRACE(style == IDD_LIST ? "owner data" : "plain");
        CDataDlg dlg(style);
        ASSERT_TRUE(dlg.Create(style));
        CListCtrl& list = dlg.m_list;
        list.InsertColumn(0, "1: X", LVCFMT_CENTER, 100);
        list.InsertColumn(1, "2: Y", LVCFMT_CENTER, 100);
        CImageList images;
        ASSERT_TRUE(images.Create(IDB_HEAD, 16, 0, RGB(255, 0, 255)));
        CHeaderCtrl* header = list.GetHeaderCtrl();
        ASSERT_EQ(header->GetItemCount(), 2);
        header->SetImageList(&images);
        for (int c = 0; c < 2; ++c) {
            HDITEM h;
            h.mask = HDI_IMAGE | HDI_FORMAT;
            h.fmt = HDF_STRING | HDF_CENTER | HDF_IMAGE;
            // The first heading starts green and the second red, so a mix-up of the two shows in
            // the pixel counts.
            h.iImage = c == 0 ? 2 : 1;
            ASSERT_TRUE(header->SetItem(c, &h));
        }
        HDITEM got;
        got.mask = HDI_IMAGE | HDI_TEXT | HDI_FORMAT;
        ASSERT_TRUE(header->GetItem(0, &got));
        EXPECT_EQ(got.iImage, 2);
        EXPECT_EQ(got.pszText, "1: X");
        EXPECT_TRUE(got.fmt & HDF_IMAGE);
        EXPECT_EQ(got.fmt & 0x3, HDF_CENTER);

        auto* view = qobject_cast<QTreeView*>(list.Widget());
        QHeaderView* hv = view->header();
        // Section positions are relative to the header, while the picture is of the whole view, so
        // the corner is mapped across first.
        auto headingArea = [&](int c) {
            return QRect(hv->mapTo(view, QPoint(hv->sectionViewportPosition(c), 0)),
                         QSize(hv->sectionSize(c), hv->height()));
        };
        auto shot = [&] {
            const std::string path = kvtest::ArtefactPath("heading-images.png");
            kvtest::RenderToPng(&list, path);
            return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
        };
        QImage img = shot();
        // A box has 12 * 12 = 144 pixels; asking for more than 50 leaves room for differences in
        // drawing.
        EXPECT_GT(inkIn(img, headingArea(0), qRgb(0, 170, 0)), 50);
        EXPECT_EQ(inkIn(img, headingArea(0), qRgb(220, 0, 0)), 0);
        EXPECT_GT(inkIn(img, headingArea(1), qRgb(220, 0, 0)), 50);

        // A click on the second heading turns its check box over, and the owner hears of the click.
        auto clickHeading = [&](int c) {
            // Twenty pixels in keeps the press off the section's edge, where Qt would begin a
            // resize.
            QTest::mouseClick(hv->viewport(), Qt::LeftButton, {},
                              QPoint(hv->sectionViewportPosition(c) + 20, hv->height() / 2));
        };
        clickHeading(1);
        ASSERT_EQ(dlg.m_columnClicks, std::vector<int>{1});
        HDITEM now;
        now.mask = HDI_IMAGE;
        header->GetItem(1, &now);
        EXPECT_EQ(now.iImage, 2);
        img = shot();
        EXPECT_GT(inkIn(img, headingArea(1), qRgb(0, 170, 0)), 50);
        EXPECT_EQ(inkIn(img, headingArea(1), qRgb(220, 0, 0)), 0);
        clickHeading(1);
        header->GetItem(1, &now);
        EXPECT_EQ(now.iImage, 1);
        // A heading without a check box stays as it is.
        HDITEM tick;
        tick.mask = HDI_IMAGE;
        tick.iImage = 0;
        header->SetItem(0, &tick);
        clickHeading(0);
        header->GetItem(0, &now);
        EXPECT_EQ(now.iImage, 0);
        // A valid image again, so that the SetItem on heading 5 below can fail on the heading
        // number alone.
        tick.iImage = 2;

        HDITEM bad;
        bad.mask = HDI_IMAGE;
        bad.iImage = 7;
        EXPECT_FALSE(header->SetItem(0, &bad)) << "an image beyond the list";
        EXPECT_FALSE(header->SetItem(5, &tick)) << "a heading that does not exist";
        EXPECT_FALSE(header->GetItem(-1, &got));
        // images is declared after dlg and so is destroyed first; the header has to let go of it
        // before that.
        header->SetImageList(nullptr);
    }
}

}  // namespace

// A list box scrolls sideways only once it has a horizontal extent, and then only when an entry is wider than
// the box; the extent is set by the call or by its message.
TEST(ListBoxes, AWideEntryScrollsSidewaysOnceTheListHasAnExtent)
{
    CFrameWnd* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Lists"));
    frame->ShowWindow(SW_SHOW);
    const std::string wide(80, 'W');
    struct Case {
        const char* what;
        int extent;
        bool byMessage;
        std::vector<std::string> entries;
        bool bar;
    };
    // The extent of 200 is wider than the 120-pixel box in the last case too, yet no bar is
    // expected there: the extent permits scrolling, and the entries decide whether it is needed.
    const Case cases[] = {
        {"no extent, a wide entry", 0, false, {"Grav", wide}, false},
        {"an extent, a wide entry", 200, false, {"Grav", wide}, true},
        {"an extent by message, a wide entry", 200, true, {"Grav", wide}, true},
        {"an extent, narrow entries", 200, false, {"Grav", "Mag"}, false},
    };
    UINT id = 930;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CListBox list;
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, CRect(4, 4, 124, 124), frame, id++));
        if (c.byMessage)
            list.SendMessage(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(c.extent), 0);
        else if (c.extent)
            list.SetHorizontalExtent(c.extent);
        EXPECT_EQ(list.GetHorizontalExtent(), c.extent);
        EXPECT_EQ(list.SendMessage(LB_GETHORIZONTALEXTENT, 0, 0), c.extent);
        // The list is filled after the extent is set, as the tools fill theirs.
        list.ResetContent();
        for (const std::string& e : c.entries) list.AddString(e);
        // Lets the pending layout work finish, since the scroll bar's state is read straight from
        // the Qt widget.
        KVPumpMessages();
        auto* q = static_cast<QListWidget*>(list.Widget());
        EXPECT_EQ(q->horizontalScrollBar()->isVisible(), c.bar);
        EXPECT_EQ(q->horizontalScrollBar()->maximum() > 0, c.bar);
    }
    frame->DestroyWindow();
}

// Rows between grid lines are not cramped: each leaves room above and below its text, whether the lines were
// asked for before or after the rows went in, in a list of items and in an owner-data list.
TEST(GridLines, RowsLeaveRoomAboveAndBelowTheirText)
{
    for (UINT id : {UINT(IDD_LIST + 1), UINT(IDD_LIST)}) {
        for (bool linesFirst : {true, false}) {
            SCOPED_TRACE(std::to_string(id) + (linesFirst ? ", lines first" : ", rows first"));
            CDataDlg dlg(id);
            ASSERT_TRUE(dlg.Create(id));
            CListCtrl& list = dlg.m_list;
            list.InsertColumn(0, "File 1", LVCFMT_CENTER, 120);
            if (linesFirst) list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
            // An owner-data list takes just a row count, while the plain one needs real items to
            // be inserted.
            if (id == IDD_LIST)
                list.SetItemCountEx(4);
            else
                for (int i = 0; i < 4; ++i) list.InsertItem(i, "Gravity_Drift_Corr");
            if (!linesFirst) list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
            const int text = QFontMetrics(list.Widget()->font()).height();
            CRect first, second;
            ASSERT_TRUE(list.GetItemRect(0, &first, LVIR_BOUNDS));
            ASSERT_TRUE(list.GetItemRect(1, &second, LVIR_BOUNDS));
            // Four pixels more than the font height makes two above and two below when the text is
            // centred.
            EXPECT_GE(first.Height(), text + 4);
            EXPECT_EQ(second.top, first.bottom);
            dlg.DestroyWindow();
        }
    }
}
