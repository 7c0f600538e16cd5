// The two commands in the real program, offscreen: the main frame loads the library from its program folder and
// keeps it, each command runs its dialog over the active file, and the spreadsheet shows the new channels.
#include <gtest/gtest.h>

#include "app_test_util.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/testing/responder.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/dialog.h"
#include "kv/ui/grid.h"
#include "kv/ui/listctrl.h"

namespace {

// Each channel runs through both lines in order: the first two values belong to L1, the third to
// L2. These five channels are the base of the channel counts checked below.
std::string writeSurvey()
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 2}, {"L2", 1}};
    auto channel = [](std::string name, std::vector<double> v) {
        kvtest::FixtureChannel c;
        c.name = std::move(name);
        c.values = std::move(v);
        return c;
    };
    f.channels = {channel("STATION", {1, 2, 1}), channel("LAT", {45, 46, 47}), channel("LONG", {8, 9, 10}),
                  channel("ELEV", {100, 200, 300}), channel("GRAV", {5010.2, 5012.7, 5011})};
    return f.Write(kvtest::TestPath("program.kvt"));
}

// Takes the texts of grid row 0 from the sheet's first view. Without a sheet, view or grid the
// list is empty, so a check with shows() fails instead of crashing.
std::vector<std::string> headings(CFileSession& s)
{
    std::vector<std::string> out;
    CDocument* sheet = s.GetSSDocument();
    if (!sheet) return out;
    POSITION at = sheet->GetFirstViewPosition();
    auto* view = dynamic_cast<CKVSpreadSheetView*>(sheet->GetNextView(at));
    if (!view || !view->GetGrid()) return out;
    for (int c = 0; c < view->GetGrid()->GetColumnCount(); ++c) out.push_back(view->GetGrid()->GetItemText(0, c));
    return out;
}

// Matches part of a heading, so other text around the name does no harm.
bool shows(const std::vector<std::string>& headings, const std::string& name)
{
    for (const std::string& h : headings)
        if (h.find(name) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(GravToolsProgram, BothCommandsRunTheirDialogsAndTheSpreadsheetShowsTheChannels)
{
    kvapptest::AppRun run{{}, false};
    run.StartWithoutPrompt();
    ASSERT_TRUE(run.started);
    CFileSession* s = run.Open(writeSurvey());
    ASSERT_NE(s, nullptr);
    CMainFrame* main = run.Frame();
    ASSERT_NE(main, nullptr);

    {
        kvtest::Responder r;
        // Set up before the command is sent, because the handler has to act while the modal dialog
        // is open.
        r.ExpectModal("dialog", 3000, [](void* object) -> std::intptr_t {
            auto* d = static_cast<CDialog*>(object);
            auto* list = dynamic_cast<CListCtrl*>(d->GetDlgItem(3006));
            EXPECT_NE(list, nullptr);
            if (!list) return IDCANCEL;
            for (int row = 0; row < 4; ++row) {
                RECT cell;
                list->GetSubItemRect(row, 0, LVIR_BOUNDS, cell);
                kvtest::ClickAt(list, CPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
            }
            // No date channel in the file: the tide asks for it; without the tide the others run.
            kvtest::Responder inner;
            // Must be waiting before OK is clicked, since the message comes up during that click.
            // The dialog stays open afterwards and its list is used again.
            inner.Expect("Please, specify Date channel", IDOK);
            kvtest::ClickItem(d, IDOK);
            EXPECT_TRUE(inner.Done());
            RECT tidal;
            // A second click on row 2 takes back the choice made in the loop, leaving three
            // corrections to run.
            list->GetSubItemRect(2, 0, LVIR_BOUNDS, tidal);
            kvtest::ClickAt(list, CPoint((tidal.left + tidal.right) / 2, (tidal.top + tidal.bottom) / 2));
            kvtest::ClickItem(d, IDOK);
            return IDOK;
        });
        main->SendMessage(WM_COMMAND, 2817, 0);
        EXPECT_TRUE(r.Done());
    }
    // Five channels from the file plus three corrections. The new channel's index 8 below depends
    // on this count.
    ASSERT_EQ(s->GetChannelNumber(), 8);
    // Lets queued messages run before the headings are read.
    KVPumpMessages();
    for (const char* name : {"Gravity_Theor", "FreeAir_Corr", "Bouguer_Corr"})
        EXPECT_TRUE(shows(headings(*s), name)) << name;

    {
        kvtest::Responder r;
        r.ExpectModal("dialog", 4000, [](void* object) -> std::intptr_t {
            auto* d = static_cast<CDialog*>(object);
            d->SetDlgItemText(4036, "979812.34");
            kvtest::ClickItem(d, IDOK);
            return IDOK;
        });
        main->SendMessage(WM_COMMAND, 2823, 0);
        EXPECT_TRUE(r.Done());
    }
    ASSERT_EQ(s->GetChannelNumber(), 9);
    KVPumpMessages();
    EXPECT_TRUE(shows(headings(*s), "AbsGravity"));
    long count = 0;
    double* values = nullptr;
    // Index 8 is the ninth channel, and the range 0 to -1 takes in all three stations. The array
    // is handed over to the caller, who frees it with delete[].
    s->FillDblArrTotalChanData(8, count, values, 0, -1);
    ASSERT_EQ(count, 3);
    // The second station reads 5012.7 - 5010.2 = 2.5 above the first, and 979812.34 + 2.5 =
    // 979814.84.
    EXPECT_NEAR(values[1], 979814.84, 1e-9);
    delete[] values;
    // Clears the mark left by the added channels, so the session no longer counts as modified.
    s->changed = FALSE;
}
