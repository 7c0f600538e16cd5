// Starting for automation: OLE initialises, the switches are read, factories claim their names on the
// session bus when there is one (run under dbus-run-session) and nothing otherwise.
#include <gtest/gtest.h>

#include <cstdlib>

#include "kv/testing/run_program.h"
#include "kv/ui/app.h"
#include "kv/ui/automation.h"

namespace {
// Asks the bus daemon itself through a separate dbus-send process, so the answer is what other
// clients see and not what the factories believe. The quotes around the name make it match whole:
// a longer name that merely contains it does not count. When dbus-send fails, the exit code check
// marks the test as failed; without it, a caller expecting false could pass on an empty list.
bool busLists(const std::string& name)
{
    const auto r = kvtest::RunProgram({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                       "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r.output.find("\"" + name + "\"") != std::string::npos;
}
}  // namespace

TEST(Automation, OleInitialisesAndTheSwitchesStartAutomated)
{
    EXPECT_TRUE(AfxOleInit());
    struct Case {
        std::vector<std::string> args;
        BOOL automated, embedded, splash;
        int shell;
    };
    // Either prefix and any case of the letters will do, but the whole word must match:
    // "-Automationx" leaves the defaults. A leading slash alone does not make a switch, so
    // "/tmp/survey.ksv" is opened as a file.
    const Case cases[] = {
        {{}, FALSE, FALSE, TRUE, CCommandLineInfo::FileNew},
        {{"-Automation"}, TRUE, FALSE, FALSE, CCommandLineInfo::FileNew},
        {{"/Automation"}, TRUE, FALSE, FALSE, CCommandLineInfo::FileNew},
        {{"-automation"}, TRUE, FALSE, FALSE, CCommandLineInfo::FileNew},
        {{"-Embedding"}, FALSE, TRUE, FALSE, CCommandLineInfo::FileNew},
        {{"/tmp/survey.ksv"}, FALSE, FALSE, TRUE, CCommandLineInfo::FileOpen},
        {{"-Automationx"}, FALSE, FALSE, TRUE, CCommandLineInfo::FileNew},
    };
    CWinApp app("AutomationTest");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0]);
        app.SetCommandLine(c.args);
        // Fresh for each case, so flags set by one command line cannot leak into the next.
        CCommandLineInfo info;
        app.ParseCommandLine(info);
        EXPECT_EQ(info.m_bRunAutomated, c.automated);
        EXPECT_EQ(info.m_bRunEmbedded, c.embedded);
        EXPECT_EQ(info.m_bShowSplash, c.splash);
        EXPECT_EQ(info.m_nShellCommand, c.shell);
    }

    // The application stays while clients hold objects.
    EXPECT_TRUE(AfxOleCanExitApp());
    // Each lock needs its unlock, or the application would still refuse to exit afterwards.
    AfxOleLockApp();
    EXPECT_FALSE(AfxOleCanExitApp());
    AfxOleUnlockApp();
    EXPECT_TRUE(AfxOleCanExitApp());
}

TEST(Automation, FactoriesClaimTheirNamesOnTheSessionBus)
{
    if (!COleObjectFactory::HaveSessionBus()) GTEST_SKIP() << "no session bus (runs under dbus-run-session)";
    CWinApp app("Kavrel");
    COleObjectFactory xyz(CLSID{0xB5F9BD55, 0xAEFB, 0x11D6, {0x95, 0xDD, 0x52, 0x54, 0x00, 0xE3, 0x24, 0xDB}},
                          "XyzConvert.Application");
    COleTemplateServer server;
    server.ConnectTemplate(CLSID{}, nullptr, FALSE);
    EXPECT_EQ(xyz.BusName(), "org.kavrel.XyzConvert.Application");
    EXPECT_EQ(server.BusName(), "org.kavrel.Kavrel.Document");
    // Constructing a factory claims nothing yet; this also shows that the names found below come
    // from RegisterAll.
    EXPECT_FALSE(busLists("org.kavrel.XyzConvert.Application"));

    EXPECT_TRUE(COleObjectFactory::RegisterAll());
    EXPECT_TRUE(xyz.IsRegistered());
    EXPECT_TRUE(busLists("org.kavrel.XyzConvert.Application"));
    EXPECT_TRUE(busLists("org.kavrel.Kavrel.Document"));

    // The names must go while the process and both factory objects are still alive.
    COleObjectFactory::RevokeAll();
    EXPECT_FALSE(busLists("org.kavrel.XyzConvert.Application"));
    EXPECT_FALSE(busLists("org.kavrel.Kavrel.Document"));
}

TEST(Automation, WithoutASessionBusNothingIsClaimedAndNothingFails)
{
    if (COleObjectFactory::HaveSessionBus()) GTEST_SKIP() << "a session bus is there";
    COleObjectFactory xyz(CLSID{}, "XyzConvert.Application");
    // Success here does not mean that names were claimed; only IsRegistered tells that.
    EXPECT_TRUE(COleObjectFactory::RegisterAll());
    EXPECT_FALSE(xyz.IsRegistered());
    COleObjectFactory::RevokeAll();
}
