// The three commands in the real program, offscreen: the main frame loads the library from its program folder,
// each command opens its dialog over the active file, and each writes its channels: the IGRF calculator and the
// compensation with the spreadsheet brought up to date, the derivatives also from the gravity popup.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "app_test_util.h"
#include "kv/testing/opened_session.h"
#include "kv/testing/recording_view.h"
#include "kv/testing/responder.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/dialog.h"

namespace {

constexpr int kLines = 16, kPerLine = 16;

// East-bound lines 10 m apart, a location every 10 m: coordinates, fluxgate, sensor and geographic channels.
std::string writeSurvey()
{
    kvtest::SurveyFixture f;
    std::vector<double> x, y, fx, fy, fz, mag, lat, lon, alt;
    for (int l = 0; l < kLines; ++l) {
        f.lines.push_back({"L" + std::to_string(l + 1), kPerLine});
        for (int k = 0; k < kPerLine; ++k) {
            x.push_back(500000 + 10.0 * k), y.push_back(6000000 + 10.0 * l);
            fx.push_back(100 + k), fy.push_back(200 - l), fz.push_back(-400 + k + l);
            mag.push_back(50000 + 20 * std::sin(0.3 * k) * std::cos(0.2 * l));
            lat.push_back(l < kLines / 2 ? 45.0 + 0.001 * k : -30.0 - 0.001 * k);
            lon.push_back(-75.0 + 0.001 * l), alt.push_back(100.0);
        }
    }
    auto channel = [](std::string name, std::vector<double> v) {
        kvtest::FixtureChannel c;
        c.name = std::move(name);
        c.values = std::move(v);
        return c;
    };
    f.channels = {channel("UTM_X", x),   channel("UTM_Y", y),   channel("FLUX_X", fx),
                  channel("FLUX_Y", fy), channel("FLUX_Z", fz), channel("MAG1", mag),
                  channel("LAT", lat),   channel("LONG", lon),  channel("ALT", alt)};
    return f.Write(kvtest::TestPath("program.kvt"));
}

std::vector<double> valuesOf(CFileSession& s, const std::string& name)
{
    const int c = kvtest::SessionChannel(s, name);
    return c < 0 ? std::vector<double>() : kvtest::SessionValues(s, c);
}

// Every value present and finite.
bool allPresent(const std::vector<double>& v)
{
    if (v.empty()) return false;
    for (double x : v)
        if (!std::isfinite(x) || std::fabs(x) >= 1e29) return false;
    return true;
}

// The id of the item of that text in the popup (searched through its submenus) under the title; 0 without one.
UINT itemUnder(const CMenu& menu, const std::string& title, const std::string& text, bool inside = false)
{
    for (const CMenu::Item& item : menu.Items()) {
        const CMenu* popup = item.popupRef ? item.popupRef : item.popup.get();
        if (popup) {
            if (UINT id = itemUnder(*popup, title, text, inside || item.text == title)) return id;
        } else if (inside && item.text == text) {
            return item.id;
        }
    }
    return 0;
}

// Magnetic Compensation as a user runs it: the coefficient file loaded, the channels confirmed, the run done.
void compensate(CMainFrame* main, const std::string& coefficients)
{
    kvtest::Responder r;
    r.ExpectModal("dialog", 13006, [&](void* object) -> std::intptr_t {
        auto* d = static_cast<CDialog*>(object);
        kvtest::Responder inner;
        inner.ExpectOpenFile({coefficients});
        kvtest::ClickItem(d, 13052);
        inner.ExpectContaining("Sensor1 data channel:MAG1", IDYES);
        inner.ExpectContaining("Magnetic compensation done.", IDOK);
        kvtest::ClickItem(d, 13053);
        EXPECT_TRUE(inner.Done());
        return IDOK;
    });
    main->SendMessage(WM_COMMAND, 2831, 0);
    EXPECT_TRUE(r.Done());
}

// Derivatives By FFT of MAG1 as a user runs it: Calculate, and Yes to the summary.
void differentiate(CMainFrame* main, UINT command)
{
    kvtest::Responder r;
    r.ExpectModal("dialog", 13005, [](void* object) -> std::intptr_t {
        kvtest::Responder inner;
        inner.ExpectContaining("Data Channel : MAG1\n", IDYES);
        kvtest::ClickItem(static_cast<CDialog*>(object), IDOK);
        EXPECT_TRUE(inner.Done());
        return IDOK;
    });
    main->SendMessage(WM_COMMAND, command, 0);
    EXPECT_TRUE(r.Done());
}

}  // namespace

TEST(MagToolsProgram, TheCommandsWriteTheirChannels)
{
    kvapptest::AppRun run{{}, false};
    run.StartWithoutPrompt();
    ASSERT_TRUE(run.started);
    CFileSession* s = run.Open(writeSurvey());
    ASSERT_NE(s, nullptr);
    CMainFrame* main = run.Frame();
    ASSERT_NE(main, nullptr);
    const long n = kLines * kPerLine;
    // The session's spreadsheet, recorded.
    std::vector<std::string> log;
    kvtest::RecordingPane sheet("sheet", &log, true);
    CDocument* shown = s->GetSSDocument();
    s->SetSSDocument(&sheet.document);

    // Cancelled, the dialogs make nothing.
    struct Case {
        UINT command;
        int dialog;
    };
    for (const Case& c : {Case{2830, 1023}, Case{2831, 13006}, Case{2832, 13005}}) {
        kvtest::Responder r;
        r.ExpectModal("dialog", c.dialog, [](void*) -> std::intptr_t { return IDCANCEL; });
        main->SendMessage(WM_COMMAND, c.command, 0);
        EXPECT_TRUE(r.Done()) << c.command;
    }
    EXPECT_EQ(s->GetChannelNumber(), 9);

    // IGRF: three channels after the current one, every location given its field.
    {
        log.clear();
        kvtest::Responder r;
        r.ExpectModal("dialog", 1023, [](void* object) -> std::intptr_t {
            kvtest::ClickItem(static_cast<CDialog*>(object), IDOK);
            return IDOK;
        });
        main->SendMessage(WM_COMMAND, 2830, 0);
        EXPECT_TRUE(r.Done());
        ASSERT_EQ(s->GetChannelNumber(), 12);
        const std::vector<double> F = valuesOf(*s, "IGRF_Intens");
        ASSERT_EQ(static_cast<long>(F.size()), n);
        EXPECT_TRUE(allPresent(F));
        EXPECT_TRUE(allPresent(valuesOf(*s, "IGRF_Incl")));
        // Northern and southern halves of the survey.
        EXPECT_GT(valuesOf(*s, "IGRF_Incl").front(), 0);
        EXPECT_LT(valuesOf(*s, "IGRF_Incl").back(), 0);
        EXPECT_NE(std::find(log.begin(), log.end(), "sheet:update"), log.end());
    }

    // Compensation: the coefficient file loaded, one sensor compensated into KV_COMP1.
    {
        log.clear();
        const std::string coefficients = kvtest::TestPath("coefficients.txt");
        std::ofstream(coefficients) << "Set 0 Cols 1 Ang 90\n1\n0.01 XS\n0.5 YS\n3 ZS\n0.2 DXX\n";
        compensate(main, coefficients);
        const std::vector<double> comp = valuesOf(*s, "KV_COMP1");
        ASSERT_EQ(static_cast<long>(comp.size()), n);
        EXPECT_TRUE(allPresent(comp));
        EXPECT_NE(comp, valuesOf(*s, "MAG1"));
        EXPECT_NE(std::find(log.begin(), log.end(), "sheet:update"), log.end());
    }

    // Derivatives of MAG1, chosen from the gravity popup: three channels after the last.
    {
        const UINT command = itemUnder(main->m_processingMenu, "Gravity Data Processing", "Derivatives By FFT");
        EXPECT_EQ(command, 2832u);
        s->SetCurrentChannel(kvtest::SessionChannel(*s, "MAG1"));
        s->SetCurrentProfile(4);
        const int before = s->GetChannelNumber();
        main->m_fftNodesU = main->m_fftNodesV = 3;  // the run hands its own counts back
        differentiate(main, command);
        ASSERT_EQ(s->GetChannelNumber(), before + 3);
        EXPECT_EQ(s->GetChannelName(s->GetFileChanIndex(before)), "MAG1_dx");
        EXPECT_EQ(s->GetChannelName(s->GetFileChanIndex(before + 2)), "MAG1_dz");
        for (const char* name : {"MAG1_dx", "MAG1_dy", "MAG1_dz"}) {
            const std::vector<double> d = valuesOf(*s, name);
            ASSERT_EQ(static_cast<long>(d.size()), n) << name;
            long present = 0;
            for (double v : d) present += std::fabs(v) < 1e29 ? 1 : 0;
            EXPECT_GT(present, n / 2) << name;
        }
        EXPECT_EQ(s->GetCurrentProfile(), 4);
        for (int nodes : {main->m_fftNodesU, main->m_fftNodesV}) {
            EXPECT_GE(nodes, 2);
            EXPECT_EQ(nodes & (nodes - 1), 0);
        }
    }
    s->SetSSDocument(shown);
    s->changed = FALSE;
}

namespace {

// A view of the session that writes down, at each notice or update it gets, the line the session has current:
// the line it shows once it has taken the notice.
class LineRecordingView : public kvtest::RecordingView {
public:
    CFileSession* session = nullptr;
    int shown = -1;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_USER && message < WM_USER + 100 && session) shown = session->currentProfile;
        return kvtest::RecordingView::WindowProc(message, wParam, lParam);
    }
    void OnUpdate(CView* sender, LPARAM hint, CObject* object) override
    {
        if (session) shown = session->currentProfile;
        kvtest::RecordingView::OnUpdate(sender, hint, object);
    }
};

struct LinePane {
    explicit LinePane(CFileSession* s, const char* name)
    {
        frame.Create(nullptr, name);
        view.session = s;
        view.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &frame, 1);
        document.m_bAutoDelete = FALSE;
        document.AddView(&view);
    }
    ~LinePane() { document.RemoveView(&view); }
    CFrameWnd frame;
    LineRecordingView view;
    CDocument document;
};

}  // namespace

// The line chosen in the box before the derivatives and the compensation is the line every view shows after them
// (the compensation leaves the first line current: the box and the views follow it).
TEST(MagToolsProgram, TheBoxAndTheViewsShowOneLineAfterTheTools)
{
    kvapptest::AppRun run{{}, false};
    run.StartWithoutPrompt();
    CFileSession* s = run.started ? run.Open(writeSurvey()) : nullptr;
    CMainFrame* main = run.Frame();
    ASSERT_TRUE(s && main);
    LinePane sheet(s, "sheet"), plot(s, "plot"), grid(s, "grid");
    CDocument* shown[3] = {s->GetSSDocument(), s->GetPlotterDocument(), s->GetGridDocument()};
    s->SetSSDocument(&sheet.document);
    s->SetPlotterDocument(&plot.document);
    s->SetGridDocument(&grid.document);
    auto box = [&] {
        return main->m_lineCombo.GetLBText(main->m_lineCombo.GetCurSel());
    };
    auto choose = [&](int line) {
        main->FillLineCombo();
        main->SelectLineItem(line);
        for (LinePane* p : {&sheet, &plot, &grid}) ASSERT_EQ(p->view.shown, line);
    };
    s->SetCurrentChannel(kvtest::SessionChannel(*s, "MAG1"));

    choose(4);
    differentiate(main, 2832);
    EXPECT_EQ(s->GetCurrentProfile(), 4);
    EXPECT_EQ(box(), "L5");
    EXPECT_EQ(sheet.view.shown, 4);
    EXPECT_EQ(plot.view.shown, 4);
    EXPECT_EQ(grid.view.shown, 4);

    choose(2);
    const std::string coefficients = kvtest::TestPath("line-coefficients.txt");
    std::ofstream(coefficients) << "Set 0 Cols 1 Ang 90\n1\n0.01 XS\n0.5 YS\n3 ZS\n";
    compensate(main, coefficients);
    const int now = s->GetCurrentProfile();
    EXPECT_EQ(box(), s->GetProfileName(now));
    EXPECT_EQ(sheet.view.shown, now);
    EXPECT_EQ(plot.view.shown, now);
    EXPECT_EQ(grid.view.shown, now);

    s->SetSSDocument(shown[0]);
    s->SetPlotterDocument(shown[1]);
    s->SetGridDocument(shown[2]);
    s->changed = FALSE;
}
