// The Updater's dialog offscreen: its commands and end states, the About item, and the WORKER's run in this
// process against a real FTPS server (the programs that must be closed first, Close during a download).
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "UpdateLog.h"
#include "UpdaterDlg.h"
#include "UpdaterMessages.h"
#include "UpdaterRegistry.h"
#include "kv/sys/clock.h"
#include "kv/sys/process.h"
#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/text_fit.h"
#include "kv/ui/app.h"
#include "kv/ui/menu.h"
#include "kv/ui/messages.h"
#include "updater_test_support.h"

namespace fs = std::filesystem;
using namespace updatertest;

namespace {
// The dialog alone, without a role.
std::unique_ptr<CUpdaterDlg> bareDialog()
{
    // With startRole off the dialog does no work of its own, so the states checked come from the
    // messages a case sends to it.
    CUpdaterOptions options;
    options.startRole = false;
    auto dialog = std::make_unique<CUpdaterDlg>(options);
    // EXPECT and not ASSERT, because ASSERT_TRUE returns without a value and so compiles only in
    // functions that return void.
    EXPECT_TRUE(dialog->Create(CUpdaterDlg::IDD));
    return dialog;
}

// Both strings travel as bare pointers inside the message parameters. SendMessage comes back after
// the handler has run, so a caller may check the dialog on its next line.
LRESULT command(CUpdaterDlg& dialog, const char* name, const char* text)
{
    return dialog.SendMessage(UM_UPDATER_COMMAND, reinterpret_cast<WPARAM>(name), reinterpret_cast<LPARAM>(text));
}
}  // namespace

TEST(UpdaterDialog, EndStatesOfTheCommands)
{
    const char* none = nullptr;
    // What the argument is for depends on the command. ERROR takes it as the window title and
    // leaves the message empty, and a null one gives "Update: Error". DOWNLOAD-FAILED and
    // FAILED-UNZIP show it as the message under a fixed title. DONE-INSTALL carries the archive
    // name, which appears in neither text.
    const struct {
        const char* command;
        const char* argument;
        const char* title;
        const char* message;
    } cases[] = {
        {"NO-UPDATE-FOUND", none, "Update: No new updates", "No update was found. Please try again later."},
        {"NO-ADMIN-PRIVS", none, "Update: Need administrator rights",
         "You need to have administrator rights in order to install updates."},
        {"ERROR", "Update: Could not find updates", "Update: Could not find updates", ""},
        {"ERROR", none, "Update: Error", ""},
        {"DOWNLOAD-FAILED", "Aborted update download", "Update: Download failed", "Aborted update download"},
        {"FAILED-UNZIP", "Couldn't install all updates.", "Update: Some updates failed to install",
         "Couldn't install all updates."},
        {"DONE-INSTALL", "kavrel-20240201-001.zip", "Update: Complete!", "Update complete!"},
    };
    for (const auto& c : cases) {
        // A new dialog for each row, so that buttons and texts left by one end state cannot make
        // the next row pass.
        auto dialog = bareDialog();
        command(*dialog, c.command, c.argument);
        EXPECT_EQ(dialog->GetWindowText(), c.title) << c.command;
        EXPECT_EQ(dialog->Message(), c.message) << c.command;
        EXPECT_TRUE(dialog->IsFinished()) << c.command;
        // The same button serves as Cancel and Close: at the end it is shown with the new label,
        // and the Run button appears beside it.
        EXPECT_EQ(dialog->m_cancelButton.GetWindowText(), "Close") << c.command;
        EXPECT_TRUE(dialog->m_cancelButton.IsWindowVisible()) << c.command;
        EXPECT_TRUE(dialog->m_runButton.IsWindowVisible()) << c.command;
        EXPECT_TRUE(dialog->m_runButton.IsWindowEnabled()) << c.command;
        EXPECT_FALSE(dialog->m_progress.IsWindowVisible()) << c.command;
        EXPECT_FALSE(dialog->m_runningList.IsWindowVisible()) << c.command;
        EXPECT_EQ(dialog->Cursor(), IDC_ARROW) << c.command;
        dialog->DestroyWindow();
    }
}

TEST(UpdaterDialog, MessagesProgressAndAbort)
{
    auto dialog = bareDialog();
    EXPECT_EQ(dialog->GetWindowText(), "Updater");
    EXPECT_EQ(dialog->m_runButton.GetWindowText(), "Run Kavrel");
    EXPECT_FALSE(dialog->m_runButton.IsWindowVisible());
    // SET-MESSAGE closes a sentence that has no end mark: "could not find any updates" gains a
    // stop, while texts ending in "!" or "." stay as they are. An empty argument therefore shows
    // as a lone ".", and a null one brings the fallback text, so the two must not be treated
    // alike.
    const struct {
        const char* argument;
        const char* shown;
    } messages[] = {
        {"Server error: could not find any updates", "Server error: could not find any updates."},
        {"Done!", "Done!"},
        {"Ends in a stop.", "Ends in a stop."},
        {"", "."},
        {nullptr, "Unknown error. Please check update.log."},
    };
    for (const auto& m : messages) {
        command(*dialog, "SET-MESSAGE", m.argument);
        EXPECT_EQ(dialog->Message(), m.shown);
    }
    // UM_UPDATER_TEXT carries its text in the second parameter. A null there leaves the shown
    // message alone, unlike a null SET-MESSAGE, which puts up the fallback text.
    dialog->SendMessage(UM_UPDATER_TEXT, 0, reinterpret_cast<LPARAM>("Installing update 1 out of 2..."));
    EXPECT_EQ(dialog->Message(), "Installing update 1 out of 2...");
    dialog->SendMessage(UM_UPDATER_TEXT, 0, 0);
    EXPECT_EQ(dialog->Message(), "Installing update 1 out of 2...");

    // The second parameter is the percentage itself here and no pointer, which is why the helper
    // for string arguments is not used.
    dialog->SendMessage(UM_UPDATER_COMMAND, reinterpret_cast<WPARAM>("SET-PROGRESS"), 40);
    EXPECT_EQ(dialog->m_progress.GetPos(), 40);
    dialog->SendMessage(UM_UPDATER_COMMAND, reinterpret_cast<WPARAM>("RESET-PROGRESS"), 0);
    EXPECT_EQ(dialog->m_progress.GetPos(), 0) << "RESET-PROGRESS is not taken for SET-PROGRESS";

    // ABORT is a state in between: title and message change, but IsFinished stays false, since a
    // running transfer has yet to stop.
    command(*dialog, "ABORT", nullptr);
    EXPECT_EQ(dialog->GetWindowText(), "Update: Aborting...");
    EXPECT_EQ(dialog->Message(), "Aborting...");
    EXPECT_FALSE(dialog->IsFinished());
    dialog->DestroyWindow();
}

TEST(UpdaterDialog, AboutItemOpensTheAboutBox)
{
    auto dialog = bareDialog();
    CMenu* menu = dialog->GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    std::string text;
    const int count = menu->GetMenuItemCount();
    // The lines below index the last item with count - 1, so an empty menu has to end the test
    // here.
    ASSERT_GE(count, 1);
    EXPECT_EQ(menu->GetMenuItemID(count - 1), CUpdaterDlg::IDM_ABOUTBOX);
    menu->GetMenuString(count - 1, text, MF_BYPOSITION);
    EXPECT_EQ(text, "&About Updater...");
    kvtest::Responder responder;
    std::string caption;
    // The answer is set up before the menu command is sent, because the About box is modal and the
    // SendMessage below returns only when it has closed. The caption is copied out while the box
    // exists, and the returned IDOK is what closes it.
    responder.ExpectDialog<CUpdaterAboutDlg>(CUpdaterAboutDlg::IDD, [&](CUpdaterAboutDlg& about) {
        caption = about.GetWindowText();
        return IDOK;
    });
    dialog->SendMessage(WM_SYSCOMMAND, CUpdaterDlg::IDM_ABOUTBOX, 0);
    EXPECT_EQ(caption, "About Updater");
    EXPECT_TRUE(responder.Done());
    dialog->DestroyWindow();
}

// The misfits of all states and of the About box are gathered in one report, compared with the
// empty string at the end, so that a single run names each text that is cut off and not just the
// first.
TEST(UpdaterDialog, TextsFitInEveryStateAndInTheAboutBox)
{
    // Each message the dialog can end on, and the longest one a run shows, whole in the dialog's font.
    const struct {
        const char* command;
        const char* argument;
    } states[] = {
        {"SET-MESSAGE", "Downloading kavrel-20240201-001.zip (2048 of 10240 KB)..."},
        {"NO-UPDATE-FOUND", nullptr},
        {"NO-ADMIN-PRIVS", nullptr},
        {"ERROR", "Update: Could not find updates"},
        {"DOWNLOAD-FAILED", "Aborted update download"},
        {"FAILED-UNZIP", "Couldn't install all updates."},
        {"DONE-INSTALL", "kavrel-20240201-001.zip"},
    };
    std::string report;
    for (const auto& state : states) {
        auto dialog = bareDialog();
        command(*dialog, state.command, state.argument);
        report += kvtest::TextMisfitReport(dialog.get(), std::string("Updater after ") + state.command);
        dialog->DestroyWindow();
    }
    auto dialog = bareDialog();
    kvtest::Responder responder;
    responder.ExpectDialog<CUpdaterAboutDlg>(CUpdaterAboutDlg::IDD, [&](CUpdaterAboutDlg& about) {
        report += kvtest::TextMisfitReport(&about, "About Updater");
        return IDOK;
    });
    dialog->SendMessage(WM_SYSCOMMAND, CUpdaterDlg::IDM_ABOUTBOX, 0);
    EXPECT_TRUE(responder.Done());
    dialog->DestroyWindow();
    EXPECT_EQ(report, "");
}

// ------------------------------------------------------------------------------------------ WORKER runs

namespace {
// Runs the dialog in its WORKER role inside the test process. The remote folder is what the FTPS
// server offers, the program folder is what gets updated, and the settings file connects the two
// through the build date and the public key that belongs to the test's signing key.
class WorkerRun : public ProgramFolderTest {
protected:
    // A POSIX shared memory object lives until it is unlinked, not until its process ends. One
    // left by a crashed run would meet the next test, so the name is removed before the test as
    // well as after it. If there is none, the call merely fails, which is ignored.
    void SetUp() override
    {
        ::shm_unlink(CSharedMemory::SystemName(kUpdaterMemoryName).c_str());
        ProgramFolderTest::SetUp();
        fs::create_directories(remote);
        // The build date decides what counts as new: an archive of 20240201 is offered, one of
        // 20231201 is not.
        kvtest::WriteBytes(settings, "[Kavrel]\nPath=" + program +
                                         "\nBuilt Date=20240101\nUpdate Key=" + keys.PublicHex() + "\n");
    }
    void TearDown() override
    {
        ProgramFolderTest::TearDown();
        ::shm_unlink(CSharedMemory::SystemName(kUpdaterMemoryName).c_str());
    }
    // Gives each test its own copy of the options, so that a test can replace a single member,
    // such as runningPrograms, before it makes the dialog.
    CUpdaterOptions worker() const
    {
        CUpdaterOptions options;
        options.arguments = {"-perform"};
        options.settingsPath = settings;
        return options;
    }
    std::string remote = kvtest::TestPath("remote");
    std::string settings = kvtest::TestPath("program/Kavrel.ini");
    TestKeys keys;
};
const char* kQuestion = "There is an update available.\nWould you like to download and install it now?";
}  // namespace

TEST_F(WorkerRun, RunningProgramsAreListedHoweverManyProcessesRun)
{
    MakeZip(remote + "/kavrel-20240201-001.zip", {"doc.txt=new"});
    keys.Sign(remote + "/kavrel-20240201-001.zip");
    FtpsServer server(remote);
    // The server has to be running first, because the settings written here describe this very
    // server object.
    WriteServerSettings(program, server);
    // 200 other processes first, then the main program (a program file of the folder that sleeps).
    std::vector<std::unique_ptr<CProcess>> others;
    // The sleepers start before the main program, so a process scan that stops after a fixed
    // number of entries would be likely to miss it. They end by themselves after 30 seconds, even
    // if an ASSERT leaves the test early.
    for (int i = 0; i < 200; ++i) {
        others.push_back(std::make_unique<CProcess>());
        ASSERT_TRUE(others.back()->Start("/bin/sleep", {"30"}));
    }
    // A copy of sleep under the main program's name gives a live process whose program file lies
    // in the updated folder. The sleepers from /bin must not appear in the list.
    fs::copy_file("/bin/sleep", program + "/Kavrel");
    CProcess kavrel;
    ASSERT_TRUE(kavrel.Start(program + "/Kavrel", {"30"}));

    kvtest::Responder responder;
    std::string title;
    std::vector<std::string> listed;
    // Starts as true so that the check after DoModal fails if the callback did not run.
    bool runEnabled = true;
    responder.ExpectDialog<CUpdaterDlg>(CUpdaterDlg::IDD, [&](CUpdaterDlg& dialog) {
        // The callback runs on the dialog's own thread, so it has to pump messages or the worker's
        // commands would not be handled. Waiting for IsFinished too ends the wait early when the
        // run takes another turn, instead of after 20 seconds.
        KVPumpUntil([&] { return dialog.m_runningList.IsWindowVisible() || dialog.IsFinished(); }, 20000);
        title = dialog.GetWindowText();
        for (int i = 0; i < dialog.m_runningList.GetCount(); ++i) listed.push_back(dialog.m_runningList.GetText(i));
        runEnabled = dialog.m_runButton.IsWindowEnabled();
        EXPECT_EQ(dialog.m_cancelButton.GetWindowText(), "Close");
        EXPECT_EQ(dialog.Message(),
                  "The following applications must be closed in order to proceed.\nPlease close them and try again.");
        return IDCANCEL;
    });
    // Expected after the dialog because it comes up second: the dialog is already open when the
    // check finds an archive and the question is asked.
    responder.Expect(kQuestion, IDYES);
    CUpdaterDlg dialog(worker());
    dialog.DoModal();
    EXPECT_EQ(title, "Update: Please close all Kavrel applications");
    EXPECT_EQ(listed, std::vector<std::string>{"Kavrel"});
    EXPECT_FALSE(runEnabled);
    EXPECT_EQ(kvtest::ReadBytes(path("doc.txt")), "") << "nothing installed while the program runs";
    // Everything is told to end before the first wait, so the processes shut down side by side and
    // not one after another.
    kavrel.Terminate();
    for (auto& p : others) p->Terminate();
    kavrel.Wait(5000);
    for (auto& p : others) p->Wait(5000);
}

TEST_F(WorkerRun, CloseDuringADownloadEndsWithoutDeadlock)
{
    // 16 << 20 is 16777216 bytes, enough for the transfer to be still going when the window is
    // closed. The content need not be a zip archive, since the run must end before unpacking.
    kvtest::WriteBytes(remote + "/kavrel-20240201-001.zip", RandomBytes(16 << 20, 8));
    keys.Sign(remote + "/kavrel-20240201-001.zip");
    FtpsServer server(remote);
    WriteServerSettings(program, server);

    kvtest::Responder responder;
    bool downloading = false;
    responder.ExpectDialog<CUpdaterDlg>(CUpdaterDlg::IDD, [&](CUpdaterDlg& dialog) {
        // rfind with start 0 and a result of 0 is a "starts with" test, so the changing figures
        // behind the prefix do not matter. The result of the pump tells whether the text came
        // before the timeout.
        downloading = KVPumpUntil([&] { return dialog.Message().rfind("Downloading update 1 out of 1", 0) == 0; },
                                  20000);
        EXPECT_FALSE(dialog.m_cancelButton.IsWindowVisible()) << "no Cancel while busy";
        dialog.OnCancel();  // the window's close box
        return IDCANCEL;
    });
    responder.Expect(kQuestion, IDYES);
    // The clock is read again after the inner block has destroyed the dialog, so a hang in the
    // destructor counts against the 20000 ms just as one in DoModal does.
    const auto start = GetTickCount64();
    {
        // Whatever else runs on the machine (a main program of another installation, say) is not in the way.
        CUpdaterOptions options = worker();
        options.runningPrograms = [] {
            return std::vector<std::string>{};
        };
        CUpdaterDlg dialog(options);
        dialog.DoModal();
    }
    EXPECT_TRUE(downloading);
    EXPECT_LT(GetTickCount64() - start, 20000u);
    const std::string text = log();
    // The log must show the whole way out, first the abort and then the close, with no unpacking
    // begun.
    EXPECT_NE(text.find("WORKER: Aborting..."), std::string::npos) << text;
    EXPECT_NE(text.find("WORKER: APPLICATION CLOSE"), std::string::npos);
    EXPECT_EQ(text.find("Unzipping"), std::string::npos);
    const std::string partial = kvtest::ReadBytes(path("kavrel-20240201-001.zip"));
    EXPECT_LT(partial.size(), std::size_t{16} << 20) << "the partial file stays for the next run";
}

TEST_F(WorkerRun, NoUpdateFoundAgainstTheServer)
{
    // The archive's day lies before the build date of 20240101, so it is not fetched, and it needs
    // no signature. For the same reason no question is expected below.
    MakeZip(remote + "/kavrel-20231201-001.zip", {"doc.txt=old"});
    FtpsServer server(remote);
    WriteServerSettings(program, server);
    kvtest::Responder responder;
    std::string title;
    responder.ExpectDialog<CUpdaterDlg>(CUpdaterDlg::IDD, [&](CUpdaterDlg& dialog) {
        // Checked before the first pump, while the run is still busy; the arrow comes back with
        // the end state.
        EXPECT_EQ(dialog.Cursor(), IDC_WAIT);
        KVPumpUntil([&] { return dialog.IsFinished(); }, 20000);
        title = dialog.GetWindowText();
        return IDCANCEL;
    });
    CUpdaterDlg dialog(worker());
    dialog.DoModal();
    EXPECT_EQ(title, "Update: No new updates");
    EXPECT_NE(log().find("WORKER: No update was found"), std::string::npos);
}

TEST_F(WorkerRun, DownloadsInstallsAndRecordsTheUpdate)
{
    // An entry is written as name@mode=content. The Updater's own program file is in the archive
    // on purpose: it must land in the Updater.pending folder and not over the running program.
    MakeZip(remote + "/kavrel-20240215-001.zip", {"doc.txt=new doc", "Updater@755=new updater"});
    keys.Sign(remote + "/kavrel-20240215-001.zip");
    FtpsServer server(remote);
    WriteServerSettings(program, server);
    kvtest::Responder responder;
    std::string title, message;
    responder.ExpectDialog<CUpdaterDlg>(CUpdaterDlg::IDD, [&](CUpdaterDlg& dialog) {
        KVPumpUntil([&] { return dialog.IsFinished(); }, 20000);
        title = dialog.GetWindowText();
        message = dialog.Message();
        return IDCANCEL;
    });
    responder.Expect(kQuestion, IDYES);
    CUpdaterOptions options = worker();
    options.runningPrograms = [] {
        return std::vector<std::string>{};
    };
    {
        // The block ends the dialog before the settings file is read back below, so nothing of the
        // run is still at work on it.
        CUpdaterDlg dialog(options);
        dialog.DoModal();
    }
    EXPECT_EQ(title, "Update: Complete!");
    EXPECT_EQ(message, "Update complete!");
    EXPECT_EQ(kvtest::ReadBytes(path("doc.txt")), "new doc");
    EXPECT_EQ(kvtest::ReadBytes(path("Updater.pending/Updater")), "new updater");
    CUpdaterRegistry registry(settings);
    std::string last;
    std::int64_t time = 0;
    EXPECT_EQ(registry.GetLastFilename(last), 1);
    EXPECT_EQ(last, "kavrel-20240215-001.zip");
    EXPECT_EQ(registry.GetLastUpdateTime(time), 1);
    // Once the update is recorded, the archive and its signature are both removed from the program
    // folder.
    EXPECT_FALSE(fs::exists(path("kavrel-20240215-001.zip")));
    EXPECT_FALSE(fs::exists(path("kavrel-20240215-001.zip.sig")));
    // Checks that each line is in the log, but not in which order they came.
    for (const char* line :
         {"Starting the download process...", "Unzipped kavrel-20240215-001.zip successfully",
          "Installation complete; updating registry", "Registry updated", "Deleted kavrel-20240215-001.zip"})
        EXPECT_NE(log().find(line), std::string::npos) << line;
}
