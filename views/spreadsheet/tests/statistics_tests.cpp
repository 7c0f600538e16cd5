// The Statistics window and the pinnable tool-dialog base, offscreen: the formatter, the pin on the window's
// caption-icon button, closing on deactivation unless pinned, and the codes OK, Esc and the close box post.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QWidget>

#include "StatisticsDlg.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"
#include "kv/user_messages.h"
#include "ss_fixture.h"
#include "ss_program.h"

using sstest::Channel;
using sstest::Program;
using sstest::waitFor;

namespace {

// Tests the Statistics dialog on two hosts: a bare owner dialog that records the close codes
// posted to it, and the running program with a survey file open. The first shows pinning,
// activation and closing with nobody acting on the codes; the second goes through the view's
// command, clicks on cells and the view's pointer to the dialog. Messages are pumped after
// showing, activating and closing, because a check could otherwise run before a posted message has
// arrived.
constexpr UINT IDD_OWNER = 7997;
const KVDialogResource ownerDialog({IDD_OWNER, "Owner", 100, 60, "MS Sans Serif", 8, WS_CAPTION | WS_SYSMENU, {}});

// An owner that writes down what its tool windows post.
class COwner : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    COwner() : CDialog(IDD_OWNER) { }
    LRESULT OnClosed(WPARAM code, LPARAM)
    {
        codes.push_back(static_cast<int>(code));
        return 0;
    }
    // Codes in order of arrival; comparing the complete vector also catches a code posted twice.
    std::vector<int> codes;
};
BEGIN_MESSAGE_MAP(COwner, CDialog)
ON_MESSAGE(UM_DIALOG_CLOSED, &COwner::OnClosed)
END_MESSAGE_MAP()

QToolButton* pinButton(CWnd* dlg)
{
    return dlg->Widget()->findChild<QToolButton*>("kvcaptionicon");
}

}  // namespace

TEST(Statistics, TheFormatterFollowsTheChannelType)
{
    // 1e30 marks a missing value. Doubles near it lie about 1.4e14 apart, so 1e30 + 1e-5 is the
    // same number and gives the same asterisk. Zero and 1e-6 take the exponent form while
    // 2.0000001e-6 is already fixed. For integer types -7.5 must give -8, which neither truncation
    // nor floor(x + 0.5) would.
    const struct {
        double value;
        DataType type;
        const char* text;
    } cases[] = {
        {1e30, DT_DOUBLE, "*"},
        {1e30 + 1e-5, DT_INT, "*"},
        {2.5, DT_DOUBLE, "2.500000"},
        {-3.25, DT_FLOAT, "-3.250000"},
        {1e-6, DT_DOUBLE, "1.000000e-06"},
        {0.0, DT_DOUBLE, "0.000000e+00"},
        {2.0000001e-6, DT_FLOAT, "0.000002"},
        {7.5, DT_LONG, "8"},
        {-7.5, DT_INT, "-8"},
        {12.4, DT_SHORT, "12"},
        {3.0, DT_TEXT, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(CStatisticsDlg::Format(c.value, c.type), c.text);
    }
}

TEST(ToolDialog, ThePinTogglesAndOkEscAndTheCloseBoxPostTheirCodes)
{
    COwner owner;
    ASSERT_TRUE(owner.Create(IDD_OWNER));
    CStatisticsDlg dlg(&owner);
    ASSERT_TRUE(dlg.Show(FALSE));
    KVPumpMessages();
    QToolButton* pin = pinButton(&dlg);
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(dlg.GetIcon(FALSE), dlg.UnpinnedIcon());
    EXPECT_FALSE(pin->isChecked());
    pin->click();
    EXPECT_TRUE(dlg.IsPinned());
    EXPECT_EQ(dlg.GetIcon(FALSE), dlg.PinnedIcon());
    EXPECT_EQ(dlg.GetIcon(TRUE), dlg.PinnedIcon());
    dlg.SendMessage(WM_SYSCOMMAND, SC_DEFAULT, 0);
    EXPECT_FALSE(dlg.IsPinned());
    EXPECT_EQ(dlg.GetIcon(FALSE), dlg.UnpinnedIcon());
    // Windows uses the low four bits of this parameter itself, so the command has to be compared
    // after masking with 0xFFF0; with 3 added it is still SC_MOUSEMENU and toggles the pin back
    // on.
    dlg.SendMessage(WM_SYSCOMMAND, SC_MOUSEMENU | 0x3, 0);
    EXPECT_TRUE(dlg.IsPinned()) << "the low four bits do not count";

    // Pinned, it stays when another window becomes active; OK, Esc and the close box post 1, 2, 2.
    dlg.SetActiveWindow();
    // The dialog was made active just before, so this takes activation away from it; the pump then
    // lets a close request arrive before codes is found empty.
    owner.SetActiveWindow();
    KVPumpMessages();
    EXPECT_TRUE(owner.codes.empty());
    kvtest::ClickItem(&dlg, IDOK);
    kvtest::PressKey(&dlg, VK_ESCAPE);
    dlg.SendMessage(WM_CLOSE);
    KVPumpMessages();
    EXPECT_EQ(owner.codes, (std::vector<int>{1, 2, 2}));
    EXPECT_TRUE(dlg.GetSafeHwnd()) << "the owner decides; the window is still there";

    // Unpinned, losing activation asks to close.
    owner.codes.clear();
    pin->click();
    ASSERT_FALSE(dlg.IsPinned());
    dlg.SetActiveWindow();
    // Pumped between the two activations, so that the dialog has become active before it loses
    // that state.
    KVPumpMessages();
    owner.SetActiveWindow();
    KVPumpMessages();
    EXPECT_EQ(owner.codes, (std::vector<int>{2}));
    EXPECT_TRUE(dlg.Destroy());
    EXPECT_FALSE(dlg.GetSafeHwnd());
    EXPECT_TRUE(dlg.Destroy()) << "no window: nothing to do";
}

TEST(ToolDialog, ThePinShowsTheLibrarysIcons)
{
    COwner owner;
    ASSERT_TRUE(owner.Create(IDD_OWNER));
    CStatisticsDlg dlg(&owner);
    std::vector<KVImageResource> rows;
    for (const KVImageResource& row : KVImageResources())
        if (row.id == IDI_STATISTICS_UNPINNED || row.id == IDI_STATISTICS_PINNED || row.id == IDI_STATISTICS_PICTURE)
            rows.push_back(row);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(KVCheckImageResources(rows), std::vector<std::string>{});
    EXPECT_EQ(dlg.UnpinnedIcon(), LoadIcon(nullptr, IDI_STATISTICS_UNPINNED));
    EXPECT_EQ(dlg.PinnedIcon(), LoadIcon(nullptr, IDI_STATISTICS_PINNED));
    ASSERT_TRUE(dlg.Show(FALSE));
    KVPumpMessages();
    // The pin button draws the icon of the state: the two pictures differ.
    QToolButton* pin = pinButton(&dlg);
    ASSERT_NE(pin, nullptr);
    const QImage unpinned = pin->icon().pixmap(16, 16).toImage();
    pin->click();
    const QImage pinned = pin->icon().pixmap(16, 16).toImage();
    // Without this check an unpinned icon that drew nothing would still differ from the pinned
    // one.
    EXPECT_FALSE(unpinned.isNull());
    EXPECT_NE(unpinned, pinned);
    // The window's picture is shown beside the title.
    bool picture = false;
    for (QLabel* label : dlg.Widget()->findChildren<QLabel*>()) picture = picture || !label->pixmap().isNull();
    EXPECT_TRUE(picture);
}

TEST(Statistics, TheWindowFollowsTheSelectionAndClosesUnlessPinned)
{
    Program p;
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 4}};
    f.channels = {Channel("G", "mGal", 1, {1, 2, kvtest::kMissing, 10}), Channel("N", "", 2, {5, 6, 7, 8})};
    CFileSession* s = p.Open(f.Write(kvtest::TestPath("statistics.kvt")));
    ASSERT_NE(s, nullptr);
    CKVSpreadSheetView* view = Program::View(s);
    CGridCtrl* grid = view->GetGrid();
    // Clicks the middle of a grid cell and lets the selection reach the dialog. Row 1 is the first
    // location and column 1 the first channel, so (2, 1) is the value 2 of G and (1, 2) the 5 of
    // N.
    auto cell = [&](int row, int col) {
        CRect r;
        grid->GetCellRect(row, col, &r);
        kvtest::ClickAt(grid, r.CenterPoint());
        KVPumpMessages();
    };
    cell(2, 1);
    view->SendMessage(WM_COMMAND, ID_SS_STATISTICS, 0);
    KVPumpMessages();
    auto* dlg = dynamic_cast<CStatisticsDlg*>(view->m_statisticsDialog);
    ASSERT_TRUE(dlg && dlg->GetSafeHwnd());
    EXPECT_FALSE(dlg->IsPinned());
    EXPECT_EQ(dlg->GetDlgItemText(IDC_ST_SEL_POINTS), "1");
    EXPECT_EQ(dlg->GetDlgItemText(IDC_ST_SEL_MAXIMUM), "2.000000");
    // One of G's four values is missing: it counts as a dummy and stays out of the points and the
    // maximum.
    EXPECT_EQ(dlg->GetDlgItemText(IDC_ST_TOTAL_POINTS), "3");
    EXPECT_EQ(dlg->GetDlgItemText(IDC_ST_TOTAL_DUMMIES), "1");
    EXPECT_EQ(dlg->GetDlgItemText(IDC_ST_TOTAL_MAXIMUM), "10.000000");

    // Pinned, it stays while the user works in the spreadsheet and follows the selection.
    pinButton(dlg)->click();
    cell(4, 1);
    EXPECT_TRUE(dlg->GetSafeHwnd());
    EXPECT_EQ(dlg->GetDlgItemText(IDC_ST_SEL_MAXIMUM), "10.000000");
    cell(1, 2);
    EXPECT_EQ(dlg->GetDlgItemText(IDC_ST_SEL_MAXIMUM), "5");

    // Unpinned, it closes when the spreadsheet becomes active; opened again it starts unpinned.
    pinButton(dlg)->click();
    dlg->SetActiveWindow();
    KVPumpMessages();
    p.run.Frame()->SetActiveWindow();
    // Closing may take several rounds of the event loop, so this waits up to two seconds for the
    // view to clear its pointer. The dialog object outlives its window: dlg is used again below
    // and must be what the view shows next.
    EXPECT_TRUE(waitFor([&] { return view->m_statisticsDialog == nullptr; }));
    EXPECT_FALSE(dlg->GetSafeHwnd());
    view->SendMessage(WM_COMMAND, ID_SS_STATISTICS, 0);
    KVPumpMessages();
    ASSERT_EQ(view->m_statisticsDialog, dlg);
    EXPECT_TRUE(dlg->GetSafeHwnd());
    EXPECT_FALSE(dlg->IsPinned());
}
