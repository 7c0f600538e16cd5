// COLUMN WIDTH through the real dialog (run modally, driven while it is up): the current channel preselected,
// checked rows flagged, the width reaching the grid, and widths out of range refused.
#include <gtest/gtest.h>

#include "ColumnWidthDlg.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/controls.h"
#include "ss_fixture.h"
#include "ss_program.h"

using sstest::Channel;
using sstest::Program;
using sstest::waitFor;

namespace {

// Clicks 8 pixels inside the left edge of the row, where the check box is, at half the row's
// height. The click toggles, so a row already checked would lose its mark.
void clickCheck(CColumnWidthDlg& dlg, int row)
{
    CRect r;
    ASSERT_TRUE(dlg.List().GetSubItemRect(row, 0, LVIR_BOUNDS, r));
    kvtest::ClickAt(&dlg.List(), CPoint(r.left + 8, r.CenterPoint().y));
    KVPumpMessages();
}

// Replaces what the field holds; an empty text leaves the field empty, which one of the refused
// cases needs.
void typeWidth(CColumnWidthDlg& dlg, const std::string& text)
{
    auto* edit = dynamic_cast<CEdit*>(dlg.GetDlgItem(IDC_CW_WIDTH));
    ASSERT_NE(edit, nullptr);
    edit->SetFocus();
    edit->SetSel(0, -1);
    edit->Clear();
    kvtest::Type(edit, text);
}

// Five channels of one type, so that row, position and the digit in the name agree: W3 is in row
// 3.
std::string fiveChannels()
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 2}};
    for (int i = 0; i < 5; ++i) f.channels.push_back(Channel("W" + std::to_string(i), "", 1, {1, 2}));
    return f.Write(kvtest::TestPath("widths.kvt"));
}

}  // namespace

TEST(ColumnWidth, CheckedRowsGetTheWidthAndOnlyThey)
{
    Program p;
    CFileSession* s = p.Open(fiveChannels());
    ASSERT_NE(s, nullptr);
    CKVSpreadSheetView* view = Program::View(s);
    CGridCtrl* grid = view->GetGrid();
    s->SetDisplayCurrentChannel(3);
    // widths0 starts at grid column 1, as column 0 holds the Index cells; column c is therefore
    // found at c - 1.
    std::vector<int> widths0;
    for (int c = 1; c <= 5; ++c) widths0.push_back(grid->GetColumnWidth(c));

    // Rows 1 and 3 checked (the current channel's row 3 by the opening tick).
    kvtest::Responder r;
    r.ExpectDialog<CColumnWidthDlg>(IDD_COLUMN_WIDTH, [&](CColumnWidthDlg& dlg) -> std::intptr_t {
        EXPECT_EQ(dlg.GetDlgItemText(IDC_CW_WIDTH), "80");
        EXPECT_EQ(dlg.List().GetItemCount(), 5);
        EXPECT_EQ(dlg.List().GetItemText(4, 1), " 5");
        EXPECT_EQ(dlg.List().GetItemText(4, 2), "W4");
        // The dialog selects and checks the current channel's row shortly after it opens. Waiting
        // for it keeps that step from mixing with the click on row 1.
        EXPECT_TRUE(waitFor([&] { return dlg.CheckList().currentRow == 3; }));
        EXPECT_TRUE(dlg.CheckList().IsChecked(3));
        clickCheck(dlg, 1);
        typeWidth(dlg, "123");
        kvtest::ClickItem(&dlg, IDOK);
        return IDOK;
    });
    view->SendMessage(WM_COMMAND, ID_SS_COLUMN_WIDTH, 0);
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(view->m_applyFlags, (std::vector<int>{0, 1, 0, 1, 0}));
    EXPECT_EQ(view->m_rowChannels, (std::vector<int>{0, 1, 2, 3, 4}));
    for (int c = 1; c <= 5; ++c) {
        SCOPED_TRACE(c);
        // Rows 1 and 3 of the dialog are grid columns 2 and 4. The others must keep the widths
        // measured before, whatever those were.
        EXPECT_EQ(grid->GetColumnWidth(c), c == 2 || c == 4 ? 123 : widths0[static_cast<std::size_t>(c - 1)]);
    }

    // Widths out of range, or no number: the layer's message, the dialog stays, then Cancel changes nothing.
    kvtest::Responder bad;
    bad.ExpectDialog<CColumnWidthDlg>(IDD_COLUMN_WIDTH, [&](CColumnWidthDlg& dlg) -> std::intptr_t {
        // Both ends, 1 and 1024, are allowed, so 0 and 1025 are the nearest refused values. An
        // empty field counts as no number, not as 0.
        const struct {
            const char* text;
            const char* message;
        } cases[] = {{"0", "Please enter an integer between 1 and 1024."},
                     {"1025", "Please enter an integer between 1 and 1024."},
                     {"wide", "Please enter an integer."},
                     {"", "Please enter an integer."}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            kvtest::Responder says;
            says.Expect(c.message, IDOK);
            typeWidth(dlg, c.text);
            kvtest::ClickItem(&dlg, IDOK);
            EXPECT_TRUE(says.Done());
            EXPECT_FALSE(dlg.KVEnded());
        }
        // Checks a row before cancelling, so that the unchanged width of column 1 shows that
        // Cancel ignores the marks too.
        clickCheck(dlg, 0);
        return IDCANCEL;
    });
    view->SendMessage(WM_COMMAND, ID_SS_COLUMN_WIDTH, 0);
    EXPECT_TRUE(bad.Done());
    EXPECT_EQ(grid->GetColumnWidth(1), widths0[0]);
    EXPECT_EQ(grid->GetColumnWidth(2), 123);
}
