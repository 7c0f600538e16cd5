// The gravity correction and absolute gravity dialogs offscreen under the scripted responder: the pages and
// their placing, the enable rules, the GMT field, the fields' refusals, and runs through "Apply" and "Process".
#include <gtest/gtest.h>

#include "AbsGravityDlg.h"
#include "GravToolsIds.h"
#include "GravityCorrectionDlg.h"
#include "grav_fixture.h"
#include "kv/gravtools/GravTools.h"
#include "kv/testing/ui_driver.h"

using gravtest::M;
using gravtest::Numeric;

namespace {

// The headings hold the keywords of the dialogs' lists, so the channels come pre-selected. Station
// is text and has file index 0, which puts a channel's position in a numeric list one below its
// file index: GRAV is index 6 but entry 5.
kvtest::SurveyFixture gravitySurvey()
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 2}, {"L2", 1}};
    f.channels = {gravtest::Text("Station", 6, {"BASE1", "ST02", "BASE1"}),
                  Numeric("LAT", {45, 46, 47}),
                  Numeric("LONG", {8, 9, 10}),
                  Numeric("ELEV", {100, 200, 300}),
                  Numeric("DATE", {2021.5, 2021.5, 2021.5}),
                  Numeric("TIME", {10, 11, 12}),
                  Numeric("GRAV", {5010.2, 5012.7, 5011})};
    return f;
}

// Clicks the check box of a row of the algorithm list, as the user does.
void clickCheck(CGravityCorrectionDlg& d, int row)
{
    // A failed ASSERT returns from this helper alone, which is why it has to be a void function;
    // the calling test carries on without the click.
    RECT cell;
    ASSERT_TRUE(d.m_algorithms.GetSubItemRect(row, 0, LVIR_BOUNDS, cell));
    kvtest::ClickAt(&d.m_algorithms, CPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
}

// Clicks in column 1, which holds the algorithm's name, so the row is selected and its page shown
// without changing its check mark.
void clickRow(CGravityCorrectionDlg& d, int row)
{
    RECT cell;
    ASSERT_TRUE(d.m_algorithms.GetSubItemRect(row, 1, LVIR_BOUNDS, cell));
    kvtest::ClickAt(&d.m_algorithms, CPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
}

// A control the page does not have counts as disabled, so a wrong id fails an EXPECT_TRUE instead
// of dereferencing a null pointer.
bool enabled(CWnd& page, int id)
{
    CWnd* w = page.GetDlgItem(id);
    return w && w->IsWindowEnabled();
}

// Runs the tool's entry point with body as the user: the responder calls it when the dialog opens,
// and the value it returns is the dialog's result. The expectation has to be in place before
// GravCorrection is called. The result is 1 after an applied run and 0 after a cancelled one.
int runGravCorrection(CFileSession& s, std::function<std::intptr_t(CGravityCorrectionDlg&)> body)
{
    kvtest::Responder r;
    r.ExpectDialog<CGravityCorrectionDlg>(IDD_GRAVITY_CORRECTION, std::move(body));
    const int result = GravCorrection(&s, nullptr);
    EXPECT_TRUE(r.Done());
    return result;
}

}  // namespace

TEST(GravityCorrectionDialog, PagesApplyAndEnableRules)
{
    gravtest::Opened o(gravitySurvey());
    const int result = runGravCorrection(o.s, [](CGravityCorrectionDlg& d) -> std::intptr_t {
        EXPECT_EQ(d.GetWindowText(), "Gravity Correction");
        EXPECT_EQ(d.m_algorithms.GetItemCount(), 4);
        EXPECT_EQ(d.m_algorithms.GetItemText(2, 1), "Tidal");
        EXPECT_EQ(d.m_algorithms.GetColumnHeading(1), "Algorithm");
        EXPECT_FALSE(d.GetDlgItem(IDOK)->IsWindowEnabled()) << "nothing checked yet";
        // The lists come pre-selected by keyword, and SelectedChannel gives the file index behind
        // the selected entry.
        EXPECT_EQ(kvgrav::SelectedChannel(d.m_latitude), 1);
        EXPECT_EQ(kvgrav::SelectedChannel(d.m_longitude), 2);
        EXPECT_EQ(kvgrav::SelectedChannel(d.m_elevation), 3);
        // Six of the seven channels are numeric.
        EXPECT_EQ(d.m_latitude.GetCount(), 6) << "no text channel";

        // Each page is a child of the dialog, its right edge 10 units inside the client's, its top 10 down.
        CRect client;
        d.GetClientRect(&client);
        // MapDialogRect turns dialog units into pixels, so the right and bottom members come back
        // as the horizontal and vertical size of 10 units under the dialog's font.
        RECT margin{0, 0, 10, 10};
        d.MapDialogRect(&margin);
        for (int row = 0; row < 4; ++row) {
            SCOPED_TRACE(row);
            CGravityPageDlg* page = d.Page(row);
            EXPECT_TRUE(page->m_hWnd);
            // Without a window there is no geometry to compare, so the loop goes on to the next
            // page once the failure is recorded.
            if (!page->m_hWnd) continue;
            EXPECT_EQ(page->GetParent(), &d);
            const CRect g = kvtest::Geometry(page);
            EXPECT_EQ(g.right, client.right - margin.right);
            EXPECT_EQ(g.top, margin.bottom);
            // The first row's page is the one shown at the start; the other three exist but are
            // hidden.
            EXPECT_EQ(page->IsWindowVisible() != 0, row == 0);
        }
        EXPECT_FALSE(enabled(d.m_theoretical, IDC_TG_SYSTEM)) << "an unchecked algorithm's page is disabled";
        // A new channel is the default output, so the name field is visible and the channel list
        // hidden.
        EXPECT_TRUE(d.m_theoretical.GetDlgItem(IDC_TG_NEW_NAME)->IsWindowVisible());
        EXPECT_FALSE(d.m_theoretical.GetDlgItem(IDC_TG_OUTPUT)->IsWindowVisible());

        clickCheck(d, 0);
        EXPECT_EQ(d.IsAlgorithmChecked(0), 1);
        EXPECT_TRUE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        // The ids include the hidden output list: enabling follows the check mark alone, while
        // visibility follows the choice between creating and overwriting.
        for (int id : {IDC_PAGE_OUTPUT_GROUP, IDC_TG_SYSTEM_LABEL, IDC_TG_SYSTEM, IDC_TG_OUTPUT, IDC_TG_NEW_NAME,
                       IDC_TG_OVERWRITE, IDC_TG_CREATE})
            EXPECT_TRUE(enabled(d.m_theoretical, id)) << id;

        // A click on another row shows its page, disabled while unchecked; checking it enables it.
        clickRow(d, 2);
        // Selecting the row swaps the pages but does not check the algorithm, so the tidal page is
        // visible with its controls still disabled.
        EXPECT_EQ(d.ShownRow(), 2);
        EXPECT_TRUE(d.m_tidal.IsWindowVisible());
        EXPECT_FALSE(d.m_theoretical.IsWindowVisible());
        EXPECT_FALSE(enabled(d.m_tidal, IDC_TD_GMT));
        EXPECT_EQ(kvgrav::SelectedChannel(*static_cast<CComboBox*>(d.m_tidal.GetDlgItem(IDC_TD_DATE))), 4);
        clickCheck(d, 2);
        for (int id : {IDC_PAGE_OUTPUT_GROUP, IDC_TD_DATE_LABEL, IDC_TD_TIME_LABEL, IDC_TD_DATE, IDC_TD_TIME,
                       IDC_TD_GMT_LABEL, IDC_TD_GMT, IDC_TD_OUTPUT, IDC_TD_OVERWRITE, IDC_TD_CREATE, IDC_TD_NEW_NAME})
            EXPECT_TRUE(enabled(d.m_tidal, id)) << id;

        // "Overwrite" shows the list in place of the name.
        kvtest::ClickItem(&d.m_tidal, IDC_TD_OVERWRITE);
        EXPECT_TRUE(d.m_tidal.GetDlgItem(IDC_TD_OUTPUT)->IsWindowVisible());
        EXPECT_FALSE(d.m_tidal.GetDlgItem(IDC_TD_NEW_NAME)->IsWindowVisible());
        kvtest::ClickItem(&d.m_tidal, IDC_TD_CREATE);

        // Unchecking both leaves nothing to apply.
        clickCheck(d, 0);
        // With both check marks gone the Apply button goes grey again, and the tidal page's
        // controls are disabled along with its algorithm.
        clickCheck(d, 2);
        EXPECT_FALSE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        EXPECT_FALSE(enabled(d.m_tidal, IDC_TD_GMT));
        EXPECT_TRUE(kvtest::RenderToPng(&d, kvtest::ArtefactPath("gravity-correction-dialog.png")));
        return IDCANCEL;
    });
    // Cancelling returns 0 and leaves the seven channels, whatever was clicked before.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(o.s.GetChannelNumber(), 7);
}

TEST(GravityCorrectionDialog, GmtFieldIsRoundedOnLeavingIt)
{
    gravtest::Opened o(gravitySurvey());
    runGravCorrection(o.s, [](CGravityCorrectionDlg& d) -> std::intptr_t {
        // Values are cut towards zero to half hours: 3.7 is 7.4 halves, cut to 7, which gives 3.5,
        // and -5.6 is -11.2 halves, cut to -11, which gives -5.5. The tiny 0.00005 keeps its value
        // and changes only its notation, and text that is no number stays as typed.
        const struct {
            const char* typed;
            const char* shown;
        } cases[] = {{"3.7", "3.5"},       {"3.3", "3"},    {"-5.6", "-5.5"},
                     {"0.00005", "5e-05"}, {"5.75", "5.5"}, {"abc", "abc"}};
        for (const auto& c : cases) {
            // Setting the text from code does not move the focus, so the notification for leaving
            // the field is sent by hand, with the control's id and handle as Windows would pass
            // them.
            d.m_tidal.SetDlgItemText(IDC_TD_GMT, c.typed);
            d.m_tidal.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TD_GMT, EN_KILLFOCUS),
                                  reinterpret_cast<LPARAM>(d.m_tidal.GetDlgItem(IDC_TD_GMT)->m_hWnd));
            EXPECT_EQ(d.m_tidal.GetDlgItemText(IDC_TD_GMT), c.shown) << c.typed;
        }
        return IDCANCEL;
    });
}

// Density and GMT difference that are no numbers are refused when "Apply" takes the values; nothing runs.
TEST(GravityCorrectionDialog, FieldsRefuseWhatIsNoNumber)
{
    gravtest::Opened o(gravitySurvey());
    // Besides plain non-numbers, 1e400 is too large for a double and "2,5" uses a decimal comma;
    // both are refused like the empty field.
    for (const char* text : {"nan", "inf", "1e400", "", "2,5"}) {
        // Row 2 is the tidal page with the GMT difference, row 3 the Bouguer page with the
        // density. Only the row under test is checked, so the message has to come from its field.
        for (int row : {2, 3}) {
            SCOPED_TRACE(std::string(text) + " on page " + std::to_string(row));
            runGravCorrection(o.s, [&](CGravityCorrectionDlg& d) -> std::intptr_t {
                clickCheck(d, row);
                d.Page(row)->SetDlgItemText(row == 2 ? IDC_TD_GMT : IDC_BG_DENSITY, text);
                // The outer responder is still serving the dialog, so the message box raised by
                // the click gets a responder of its own inside the body.
                kvtest::Responder inner;
                inner.Expect("Please enter a number.", IDOK);
                kvtest::ClickItem(&d, IDOK);
                EXPECT_TRUE(inner.Done());
                // A refused value leaves the dialog open for correction; the body then closes it
                // by cancelling.
                EXPECT_FALSE(d.KVEnded());
                return IDCANCEL;
            });
            // The one session serves all ten runs, so a channel written by an earlier run would
            // show up here as well.
            EXPECT_EQ(o.s.GetChannelNumber(), 7);
        }
    }
    EXPECT_FALSE(o.s.IsFileChanged());
}

TEST(GravityCorrectionDialog, MissingChannelsStopApplyInAlgorithmOrder)
{
    gravtest::Opened o(gravitySurvey());
    const int result = runGravCorrection(o.s, [](CGravityCorrectionDlg& d) -> std::intptr_t {
        clickCheck(d, 0);
        clickCheck(d, 2);
        // The theoretical gravity needs no longitude and could run, but the tide needs one. The
        // missing channel stops the whole run, so the theoretical gravity is not written either.
        d.m_longitude.SetCurSel(-1);
        kvtest::Responder inner;
        inner.Expect("Please, specify Longitude channel", IDOK);
        kvtest::ClickItem(&d, IDOK);
        EXPECT_TRUE(inner.Done());
        EXPECT_FALSE(d.KVEnded());
        return IDCANCEL;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(o.s.GetChannelNumber(), 7);
    EXPECT_FALSE(o.s.IsFileChanged());
}

// All four through "Apply": four new channels after the last; the theoretical gravity also over a file with a
// latitude but no longitude channel.
TEST(GravityCorrectionDialog, ApplyWritesEveryCheckedCorrection)
{
    {
        gravtest::Opened o(gravitySurvey());
        const int result = runGravCorrection(o.s, [](CGravityCorrectionDlg& d) -> std::intptr_t {
            for (int row = 0; row < 4; ++row) clickCheck(d, row);
            // The typed density reaches the result: at the second location, elevation 200, the
            // correction is 2.0 * 200 * 0.0419088 = 16.76352.
            d.m_bouguer.SetDlgItemText(IDC_BG_DENSITY, "2.0");
            kvtest::ClickItem(&d, IDOK);
            EXPECT_TRUE(d.KVEnded());
            return IDOK;
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(gravtest::DisplayNames(o.s),
                  (std::vector<std::string>{"Station", "LAT", "LONG", "ELEV", "DATE", "TIME", "GRAV", "Gravity_Theor",
                                            "FreeAir_Corr", "Tidal_Corr", "Bouguer_Corr"}));
        // Index 10 is the Bouguer output: seven channels came before the run and the three other
        // corrections before it.
        EXPECT_EQ(gravtest::Values(o.s, 10)[1], 2.0 * 200 * 0.0419088);
        o.s.changed = FALSE;
    }
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 2}};
    f.channels = {Numeric("LAT", {0, 30}), Numeric("ELEV", {0, 5})};
    gravtest::Opened o(f, false, "no-longitude.kvt");
    runGravCorrection(o.s, [](CGravityCorrectionDlg& d) -> std::intptr_t {
        // With no heading that holds LONG the list has no selection, and the theoretical gravity
        // must still go through Apply.
        EXPECT_EQ(kvgrav::SelectedChannel(d.m_longitude), -1);
        clickCheck(d, 0);
        kvtest::ClickItem(&d, IDOK);
        return IDOK;
    });
    ASSERT_EQ(o.s.GetChannelNumber(), 3);
    const auto g = gravtest::Values(o.s, 2);
    // Latitude 0 and elevation 0 leave just the constant terms, so the value can be compared
    // exactly; at latitude 30 the result must be greater than the first of them.
    EXPECT_EQ(g[0], 978032.53359 + 0.87);
    EXPECT_GT(g[1], 978032.53359);
    o.s.changed = FALSE;
}

TEST(AbsGravityDialog, ListsRefusalsAndProcess)
{
    gravtest::Opened o(gravitySurvey());
    kvtest::Responder r;
    // One dialog goes through the lists, the refusals and a successful run. Each refusal must
    // leave it open, and each setting is put right again before the next step, so the last click
    // can succeed.
    r.ExpectDialog<CAbsGravityDlg>(IDD_ABS_GRAVITY, [](CAbsGravityDlg& d) -> std::intptr_t {
        EXPECT_EQ(d.GetWindowText(), "Absolute Gravity Calculation");
        EXPECT_EQ(kvgrav::SelectedChannel(d.m_stationChannel), 0);
        EXPECT_EQ(d.m_stationChannel.GetCount(), 7) << "text channels offered";
        EXPECT_EQ(d.m_reading.GetCount(), 6);
        EXPECT_EQ(kvgrav::SelectedChannel(d.m_reading), 6);
        // Three locations but two distinct names: BASE1 occurs twice and is listed once.
        EXPECT_EQ(d.m_station.GetCount(), 2);
        // The name comes with the blank that fills the text channel's width of 6.
        EXPECT_EQ(d.m_station.GetLBText(0), "BASE1 ");
        EXPECT_EQ(d.m_station.GetCurSel(), 0);
        EXPECT_TRUE(d.GetDlgItem(IDC_AG_NEW_NAME)->IsWindowVisible());

        // Another station channel lists its own values.
        d.m_stationChannel.SetCurSel(3);
        // SetCurSel sends no notification, so the selection change is announced by hand; without
        // it the list of stations would not be filled anew.
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AG_STATION_CHANNEL, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(d.m_stationChannel.m_hWnd));
        // Entry 3 is ELEV with 100, 200 and 300, three distinct values, listed as text with six
        // decimals.
        EXPECT_EQ(d.m_station.GetCount(), 3);
        EXPECT_EQ(d.m_station.GetLBText(0), "100.000000");
        d.m_stationChannel.SetCurSel(0);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AG_STATION_CHANNEL, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(d.m_stationChannel.m_hWnd));

        for (const char* text : {"nan", "inf", "1e400", ""}) {
            d.SetDlgItemText(IDC_AG_ABSOLUTE, text);
            kvtest::Responder inner;
            inner.Expect("Please enter a number.", IDOK);
            kvtest::ClickItem(&d, IDOK);
            EXPECT_TRUE(inner.Done()) << text;
        }
        d.SetDlgItemText(IDC_AG_ABSOLUTE, "979812.34");
        {
            // Overwriting is chosen while no channel holds the keyword, so the output list has no
            // selection and the run is refused until a new channel is chosen again.
            kvtest::ClickItem(&d, IDC_AG_OVERWRITE);
            EXPECT_TRUE(d.GetDlgItem(IDC_AG_OUTPUT)->IsWindowVisible());
            EXPECT_EQ(d.m_output.GetCurSel(), -1) << "no channel holds ABSGRAVITY";
            kvtest::Responder inner;
            inner.Expect("Set Output Channel", IDOK);
            kvtest::ClickItem(&d, IDOK);
            EXPECT_TRUE(inner.Done());
            kvtest::ClickItem(&d, IDC_AG_CREATE);
        }
        {
            d.m_reading.SetCurSel(-1);
            kvtest::Responder inner;
            inner.Expect("Set Gravity Reading Channel", IDOK);
            kvtest::ClickItem(&d, IDOK);
            EXPECT_TRUE(inner.Done());
            // The reading list leaves out Station, so entry 5 is GRAV, whose file index is 6.
            d.m_reading.SetCurSel(5);
        }
        EXPECT_FALSE(d.KVEnded());
        kvtest::ClickItem(&d, IDOK);
        EXPECT_TRUE(d.KVEnded());
        return IDOK;
    });
    EXPECT_EQ(AbsGravityCalculation(&o.s, nullptr), 1);
    EXPECT_TRUE(r.Done());
    ASSERT_EQ(o.s.GetChannelNumber(), 8);
    EXPECT_EQ(gravtest::DisplayNames(o.s)[7], "AbsGravity");
    const auto out = gravtest::Values(o.s, 7);
    // Each result is the reading minus the reference reading plus the absolute value. With the
    // first location as reference, 5012.7 - 5010.2 = 2.5 gives 979814.84, and 5011 - 5010.2 = 0.8
    // gives 979813.14.
    EXPECT_NEAR(out[0], 979812.34, 1e-9);
    EXPECT_NEAR(out[1], 979814.84, 1e-9);
    EXPECT_NEAR(out[2], 979813.14, 1e-9);
    o.s.changed = FALSE;
}

// A session opened read-only is refused before any dialog opens.
TEST(GravToolsEntries, ReadOnlySessionsAreRefused)
{
    gravtest::Opened o(gravitySurvey(), true, "read-only.kvt");
    kvtest::Responder r;
    // One message for each tool, and no dialog in the script: the entry points have to return 0
    // after the message alone.
    r.Expect("There is no active file opened in Read-Write Mode", IDOK);
    r.Expect("There is no active file opened in Read-Write Mode", IDOK);
    EXPECT_EQ(GravCorrection(&o.s, nullptr), 0);
    EXPECT_EQ(AbsGravityCalculation(&o.s, nullptr), 0);
    EXPECT_TRUE(r.Done());
}

// Surveys that give the tools nothing to work on, through both dialogs: every value missing, no numeric
// channel, no location at all. Nothing breaks; what cannot be computed is missing or asked for.
TEST(GravToolsDialogs, SurveysWithNothingToWorkOn)
{
    // The three surveys differ in what is lacking: the first has locations and channels but no
    // values, the second no numeric channel, and the third channels but no locations.
    kvtest::SurveyFixture allMissing;
    allMissing.lines = {{"L1", 2}, {"L2", 1}};
    allMissing.channels = {Numeric("LAT", {M, M, M}),  Numeric("LONG", {M, M, M}), Numeric("ELEV", {M, M, M}),
                           Numeric("DATE", {M, M, M}), Numeric("TIME", {M, M, M}), Numeric("STATION", {M, M, M}),
                           Numeric("GRAV", {M, M, M})};
    kvtest::SurveyFixture textOnly;
    textOnly.lines = {{"L1", 2}};
    textOnly.channels = {gravtest::Text("STATION", 4, {"A", "B"})};
    kvtest::SurveyFixture empty;
    empty.lines = {{"L1", 0}, {"L2", 0}};
    empty.channels = {Numeric("LAT", {}),  Numeric("LONG", {}),    Numeric("ELEV", {}), Numeric("DATE", {}),
                      Numeric("TIME", {}), Numeric("STATION", {}), Numeric("GRAV", {})};
    // Missing values do not stop the corrections, as their outputs are simply missing too, whereas
    // the absolute gravity needs a real reading at its reference. Without locations there is no
    // station to choose as the reference.
    const struct {
        const char* what;
        const kvtest::SurveyFixture* survey;
        const char* correctionMessage;  // null: "Apply" writes four channels
        const char* absoluteMessage;  // null: "Process" writes its channel
    } cases[] = {
        {"every value missing", &allMissing, nullptr, "The gravity reading at the reference station is missing"},
        {"no numeric channel", &textOnly, "Please, specify Latitude channel", "Set Gravity Reading Channel"},
        {"no location", &empty, nullptr, "Set Reference Station"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gravtest::Opened o(*c.survey);
        const int channels = o.s.GetChannelNumber();
        const int applied = runGravCorrection(o.s, [&](CGravityCorrectionDlg& d) -> std::intptr_t {
            // All four are checked, so with no numeric channel the first one asks first, and it
            // wants the latitude.
            for (int row = 0; row < 4; ++row) clickCheck(d, row);
            if (!c.correctionMessage) {
                kvtest::ClickItem(&d, IDOK);
                return IDOK;
            }
            kvtest::Responder inner;
            inner.Expect(c.correctionMessage, IDOK);
            kvtest::ClickItem(&d, IDOK);
            EXPECT_TRUE(inner.Done());
            return IDCANCEL;
        });
        EXPECT_EQ(applied, c.correctionMessage ? 0 : 1);
        EXPECT_EQ(o.s.GetChannelNumber(), channels + (c.correctionMessage ? 0 : 4));
        // In the survey without locations the new channels hold no values, so the inner loop has
        // nothing to compare; there the channel count above is the real check.
        if (!c.correctionMessage)
            for (int k = channels; k < channels + 4; ++k)
                for (double v : gravtest::Values(o.s, k)) EXPECT_EQ(v, M);

        // The corrections may just have added four channels, so the count is taken anew before the
        // second tool runs.
        const int before = o.s.GetChannelNumber();
        kvtest::Responder r;
        r.ExpectDialog<CAbsGravityDlg>(IDD_ABS_GRAVITY, [&](CAbsGravityDlg& d) -> std::intptr_t {
            kvtest::Responder inner;
            // Each of the three rows names a message here, so the absolute gravity is refused and
            // cancelled in all of them and must not add a channel.
            inner.Expect(c.absoluteMessage, IDOK);
            kvtest::ClickItem(&d, IDOK);
            EXPECT_TRUE(inner.Done());
            return IDCANCEL;
        });
        EXPECT_EQ(AbsGravityCalculation(&o.s, nullptr), 0);
        EXPECT_TRUE(r.Done());
        EXPECT_EQ(o.s.GetChannelNumber(), before);
        o.s.changed = FALSE;
    }
}

// Station channels far from the usual through the dialog: 10^5 distinct names, and names of width 200 with NUL
// bytes in them.
TEST(AbsGravityDialog, LargeAndOddStationChannels)
{
    const long n = 100000;
    std::vector<std::string> names;
    std::vector<double> readings;
    // Each name occurs once, so the station list has to grow to as many entries as there are
    // locations, and the readings rise by 0.001 from 5000.
    for (long k = 0; k < n; ++k) names.push_back("S" + std::to_string(k)), readings.push_back(5000 + k * 1e-3);
    kvtest::SurveyFixture many;
    many.lines = {{"L1", n}};
    many.channels = {gravtest::Text("STATION", 8, names), Numeric("GRAV", readings)};
    kvtest::SurveyFixture odd;
    odd.lines = {{"L1", 2}};
    // The explicit length of 3 keeps the bytes after the NUL, where a plain literal would end the
    // string after its first letter.
    odd.channels = {gravtest::Text("STATION", 200, {std::string("B\0X", 3), std::string("A\0Y", 3)}),
                    Numeric("GRAV", {10, 20})};
    // In the first survey the pre-selected station is the first location itself, so its result is
    // the typed 1000. In the second it is the A name at the second location, reading 20, so the
    // first location gets 1000 + 10 - 20 = 990.
    const struct {
        const kvtest::SurveyFixture* survey;
        int entries;
        double first;  // the result at the first location
    } cases[] = {{&many, static_cast<int>(n), 1000}, {&odd, 2, 990}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        gravtest::Opened o(*c.survey);
        kvtest::Responder r;
        r.ExpectDialog<CAbsGravityDlg>(IDD_ABS_GRAVITY, [&](CAbsGravityDlg& d) -> std::intptr_t {
            EXPECT_EQ(d.m_station.GetCount(), c.entries);
            EXPECT_EQ(d.Stations().size(), static_cast<std::size_t>(c.entries));
            d.SetDlgItemText(IDC_AG_ABSOLUTE, "1000");
            kvtest::ClickItem(&d, IDOK);
            return IDOK;
        });
        EXPECT_EQ(AbsGravityCalculation(&o.s, nullptr), 1);
        EXPECT_TRUE(r.Done());
        // Both surveys have two channels, so the output has file index 2.
        EXPECT_NEAR(gravtest::Values(o.s, 2)[0], c.first, 1e-9);
        o.s.changed = FALSE;
    }
}
