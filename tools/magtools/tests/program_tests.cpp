// The three commands in the real program, offscreen: the main frame loads the library from its program folder,
// and each command opens its dialog over the active file; the IGRF calculator writes its channels.
#include <gtest/gtest.h>

#include "app_test_util.h"
#include "kv/testing/responder.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/dialog.h"

namespace {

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
    f.channels = {channel("LAT", {45, 46, -30}), channel("LONG", {-75, -76, 150}), channel("ALT", {0, 100, 10}),
                  channel("MAG", {50000, 50010, 50020})};
    return f.Write(kvtest::TestPath("program.kvt"));
}

}  // namespace

TEST(MagToolsProgram, CommandsOpenTheirDialogsAndTheCalculatorWrites)
{
    kvapptest::AppRun run{{}, false};
    {
        kvtest::Responder r;
        r.ExpectFileDialogCancel(true);
        run.started = run.app->InitInstance() != 0;
        run.app->m_firstRunFolder.clear();
    }
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.app->OpenSurveyFile(OSM_OPEN, nullptr, writeSurvey(), 0));
    KVPumpMessages();
    CFileSession* s = run.app->GetActiveSession();
    ASSERT_NE(s, nullptr);
    CMainFrame* main = run.Frame();
    ASSERT_NE(main, nullptr);

    struct Case {
        UINT command;
        int dialog;
    };
    for (const Case& c : {Case{2831, 13006}, Case{2832, 13005}}) {
        kvtest::Responder r;
        r.ExpectModal("dialog", c.dialog, [](void*) -> std::intptr_t { return IDCANCEL; });
        main->SendMessage(WM_COMMAND, c.command, 0);
        EXPECT_TRUE(r.Done()) << c.command;
    }
    EXPECT_EQ(s->GetChannelNumber(), 4);

    kvtest::Responder r;
    r.ExpectModal("dialog", 1023, [](void* object) -> std::intptr_t {
        auto* d = static_cast<CDialog*>(object);
        kvtest::ClickItem(d, IDOK);
        return IDOK;
    });
    main->SendMessage(WM_COMMAND, 2830, 0);
    EXPECT_TRUE(r.Done());
    ASSERT_EQ(s->GetChannelNumber(), 7);
    long count = 0;
    double* values = nullptr;
    s->FillDblArrTotalChanData(s->GetFileChanIndex(s->GetChannelNumber() - 1), count, values, 0, -1);
    ASSERT_EQ(count, 3);
    EXPECT_GT(values[0], 40000);
    EXPECT_LT(values[0], 70000);
    delete[] values;
    s->changed = FALSE;
}
