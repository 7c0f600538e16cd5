// The Rename Channel and Insert Channel dialogs through the spreadsheet's commands in the running program,
// offscreen, each field with its refusals, and the Undo of each.
#include <gtest/gtest.h>

#include "kv/spreadsheet/SSChannelDialogs.h"
#include "kv/testing/ui_driver.h"
#include "ss_program.h"

using sstest::Program;

namespace {

// Only a part of the message, the same for names and units, so it is matched with the containing
// form of the expectation.
const char* const kNoComma = "may not contain a comma or a line break";

// Each test gets its own program with a freshly written file open and Grav current, so undo counts
// start at 0 and column numbers are the same in both tests.
struct ChannelDialogFixture : ::testing::Test {
    Program p;
    CFileSession* s = nullptr;
    CKVSpreadSheetView* view = nullptr;
    CKVSpreadSheetDoc* doc = nullptr;

    void SetUp() override
    {
        // The file is named after the running test, so the tests do not write over each other's
        // file.
        s = p.Open(sstest::WriteThreeChannels(
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".kvt"));
        // Fatal, because the lines below go on to use the session.
        ASSERT_NE(s, nullptr);
        view = Program::View(s);
        doc = Program::Doc(s);
        ASSERT_NE(view, nullptr);
        // Channels count from 0 and grid columns are one higher here, so channel 1 is column 2.
        s->SetDisplayCurrentChannel(1);  // Grav(mGal), grid column 2 ("B")
    }
    static void Put(CDialog& dlg, int id, const std::string& text) { dlg.GetDlgItem(id)->SetWindowText(text); }
    // Presses the default button and expects the dialog to stay open after the message.
    template <class Dialog>
    static void Refused(Dialog& dlg, const std::string& message, bool containing = false)
    {
        // The answer is set up before the click, because the message box opens during the click
        // and has to be answered for it to return.
        kvtest::Responder r;
        if (containing)
            r.ExpectContaining(message, IDOK);
        else
            r.Expect(message, IDOK);
        kvtest::ClickItem(&dlg, IDOK);
        EXPECT_TRUE(r.Done()) << message;
        // The dialog must still be running, since callers go on to type the next case into the
        // same one.
        EXPECT_FALSE(dlg.KVEnded()) << message;
    }
};

}  // namespace

TEST_F(ChannelDialogFixture, RenameRefusesWhatTheFileCannotHoldAndUndoGivesTheOldHeaderBack)
{
    EXPECT_EQ(view->GetCellText(0, 2), "B: Grav(mGal)");
    kvtest::Responder r;
    // The handler is only registered here; it runs inside the SendMessage below, while the command
    // has the dialog open. Its return value decides how the dialog ends.
    r.ExpectDialog<CRenameChannelDlg>(CRenameChannelDlg::IDD, [&](CRenameChannelDlg& dlg) -> std::intptr_t {
        EXPECT_EQ(dlg.GetDlgItem(CRenameChannelDlg::IDC_CHANNEL)->GetWindowText(), "B: Grav(mGal)");
        EXPECT_EQ(dlg.GetDlgItem(CRenameChannelDlg::IDC_NAME)->GetWindowText(), "Grav");
        // Each pair spoils one field and leaves the other good: comma and line feed in the name,
        // then comma and carriage return in the units. A refusal can thus be traced to a single
        // field.
        for (const auto& [name, units] : {std::pair<std::string, std::string>{"Gr,av", "mGal"},
                                          {"Grav\nity", "mGal"},
                                          {"Gravity", "m,Gal"},
                                          {"Gravity", "mGal\r"}}) {
            Put(dlg, CRenameChannelDlg::IDC_NAME, name);
            Put(dlg, CRenameChannelDlg::IDC_UNITS, units);
            Refused(dlg, kNoComma, true);
        }
        // Checked before the good name goes in, so the one record found after the command can only
        // come from the accepted rename.
        EXPECT_EQ(s->GetUndoInfoIndex(), 0);
        Put(dlg, CRenameChannelDlg::IDC_NAME, "Gravity");
        Put(dlg, CRenameChannelDlg::IDC_UNITS, "mGal");
        return IDOK;
    });
    view->SendMessage(WM_COMMAND, ID_SS_RENAME_CHANNEL, 0);
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(view->GetCellText(0, 2), "B: Gravity(mGal)");
    ASSERT_EQ(s->GetUndoInfoIndex(), 1);
    s->DoUndoFrmApp();
    EXPECT_EQ(view->GetCellText(0, 2), "B: Grav(mGal)");
    EXPECT_EQ(s->GetUndoInfoIndex(), 0);

    // Exit changes nothing and records nothing.
    r.ExpectDialog<CRenameChannelDlg>(CRenameChannelDlg::IDD, [&](CRenameChannelDlg& dlg) -> std::intptr_t {
        // The name is changed first; with the old one left in place, an Exit that wrongly applied
        // the fields would go unnoticed.
        Put(dlg, CRenameChannelDlg::IDC_NAME, "Other");
        return IDCANCEL;
    });
    view->SendMessage(WM_COMMAND, ID_SS_RENAME_CHANNEL, 0);
    EXPECT_EQ(view->GetCellText(0, 2), "B: Grav(mGal)");
    EXPECT_EQ(s->GetUndoInfoIndex(), 0);
}

TEST_F(ChannelDialogFixture, InsertRefusesEachFieldsBadTextsThenLandsAfterTheChannelAndUndoMarksItDeleted)
{
    // Taken before the insert, as the later counts are relative to it.
    const int channels = s->GetChannelNumber();
    kvtest::Responder r;
    r.ExpectDialog<CInsertChannelDlg>(CInsertChannelDlg::IDD, [&](CInsertChannelDlg& dlg) -> std::intptr_t {
        // The length box is for characters only, the units box for numbers; typed units stay.
        EXPECT_FALSE(dlg.GetDlgItem(CInsertChannelDlg::IDC_LENGTH)->IsWindowEnabled());
        // Typed while the units box is still enabled, to find out further down whether the text
        // survives the switch to characters and back.
        Put(dlg, CInsertChannelDlg::IDC_UNITS, "nT");
        kvtest::ClickItem(&dlg, CInsertChannelDlg::IDC_CHARACTERS);
        EXPECT_TRUE(dlg.GetDlgItem(CInsertChannelDlg::IDC_LENGTH)->IsWindowEnabled());
        EXPECT_FALSE(dlg.GetDlgItem(CInsertChannelDlg::IDC_UNITS)->IsWindowEnabled());
        // These run with characters chosen, the type for which the length counts. Each row has one
        // bad field: 0 and -3 are integers but too small, while "abc" and the empty text are no
        // integers and get another message.
        const struct {
            const char* name;
            const char* length;
            std::string message;
            bool containing;
        } refusals[] = {
            {"", "2", "Please, set the Channel Name", false},
            {"Tag", "0", "Please, set the String Length", false},
            {"Tag", "-3", "Please, set the String Length", false},
            {"Tag", "abc", "Please enter an integer.", false},
            {"Tag", "", "Please enter an integer.", false},
            {"T,ag", "2", kNoComma, true},
            {"T\nag", "2", kNoComma, true},
        };
        for (const auto& c : refusals) {
            Put(dlg, CInsertChannelDlg::IDC_NAME, c.name);
            Put(dlg, CInsertChannelDlg::IDC_LENGTH, c.length);
            Refused(dlg, c.message, c.containing);
        }
        kvtest::ClickItem(&dlg, CInsertChannelDlg::IDC_DOUBLE);
        EXPECT_EQ(dlg.GetDlgItem(CInsertChannelDlg::IDC_UNITS)->GetWindowText(), "nT");
        // The length box still holds the 2 of the last refusal and the name becomes a good one, so
        // the comma in the units is all that is left to refuse.
        Put(dlg, CInsertChannelDlg::IDC_UNITS, "n,T");
        Put(dlg, CInsertChannelDlg::IDC_NAME, "Mag");
        Refused(dlg, kNoComma, true);
        // A length of 0 is not looked at for numbers, and a name of blanks passes.
        Put(dlg, CInsertChannelDlg::IDC_UNITS, "nT");
        // The same 0 was refused above for characters; with double chosen it passes.
        Put(dlg, CInsertChannelDlg::IDC_LENGTH, "0");
        Put(dlg, CInsertChannelDlg::IDC_NAME, "  ");
        // After the current column 2 means that the new channel lands in column 3, where the
        // checks below look for it.
        kvtest::ClickItem(&dlg, CInsertChannelDlg::IDC_AFTER);
        return IDOK;
    });
    EXPECT_EQ(s->GetUndoInfoIndex(), 0);
    view->SendMessage(WM_COMMAND, ID_SS_INSERT_CHANNEL, 0);
    EXPECT_TRUE(r.Done());
    ASSERT_EQ(s->GetChannelNumber(), channels + 1);
    // The two blanks are stored as typed, not trimmed.
    EXPECT_EQ(doc->GetColumnName(3), "  ");
    EXPECT_EQ(doc->GetColumnUnits(3), "nT");
    EXPECT_EQ(doc->GetColumnDataType(3), DT_DOUBLE);
    // The insert does not move the current column to the new channel.
    EXPECT_EQ(doc->GetCurrentColumnIndex(), 2);
    ASSERT_EQ(s->GetUndoInfoIndex(), 1);
    EXPECT_EQ(s->GetUndoType(), UNDO_INSERT_CHANNEL);
    EXPECT_FALSE(doc->IsColumnDeleted(3));
    // Undo marks the column deleted and does not take it out, so column 3 can still be asked about
    // and the channel count stays one higher to the end of the test.
    s->DoUndoFrmApp();
    EXPECT_TRUE(doc->IsColumnDeleted(3));
    EXPECT_EQ(s->GetUndoInfoIndex(), 0);

    // The next insert opens with the place, the type and the length of this one.
    r.ExpectDialog<CInsertChannelDlg>(CInsertChannelDlg::IDD, [&](CInsertChannelDlg& dlg) -> std::intptr_t {
        // Copies the controls into the members, so the checks below see what the dialog shows.
        dlg.UpdateData(TRUE);
        // The choices made above come back although that insert was undone: position 1 for After,
        // type 1 for double, and the length 0.
        EXPECT_EQ(dlg.m_position, 1);
        EXPECT_EQ(dlg.m_dataTypeChoice, 1);
        EXPECT_EQ(dlg.m_stringLength, 0);
        return IDCANCEL;
    });
    view->SendMessage(WM_COMMAND, ID_SS_INSERT_CHANNEL, 0);
    EXPECT_TRUE(r.Done());
    // Still the one extra channel of the undone insert; the cancelled dialog added neither a
    // channel nor a record.
    EXPECT_EQ(s->GetChannelNumber(), channels + 1);
    EXPECT_EQ(s->GetUndoInfoIndex(), 0);
}
