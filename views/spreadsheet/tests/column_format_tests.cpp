// Column Format through the real dialog (run modally, driven while it is up): what it offers per channel type,
// the template list following the display format, OK applying to the checked channels with its undo record, and
// decimals out of range refused.
#include <gtest/gtest.h>

#include <memory>

#include "ColumnFormatDlg.h"
#include "kv/core/KVDateTime.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/controls.h"
#include "kv/user_messages.h"
#include "ss_fixture.h"
#include "ss_program.h"

using sstest::Channel;
using sstest::Program;
using sstest::waitFor;

namespace {

// Returns the list in its shown order, so that an entry's index here is the index pick takes. id
// has to name a combo box of the dialog.
std::vector<std::string> entries(CColumnFormatDlg& dlg, int id)
{
    auto* combo = dynamic_cast<CComboBox*>(dlg.GetDlgItem(id));
    std::vector<std::string> out;
    for (int i = 0; i < combo->GetCount(); ++i) out.push_back(combo->GetLBText(i));
    return out;
}

// With nothing selected the result is an empty text, which is how the cases below state that no
// template is chosen.
std::string chosen(CColumnFormatDlg& dlg, int id)
{
    auto* combo = dynamic_cast<CComboBox*>(dlg.GetDlgItem(id));
    return combo->GetCurSel() < 0 ? "" : combo->GetLBText(combo->GetCurSel());
}

// Picks an entry of a drop-down list; the list tells its owner as it does for a user's choice.
void pick(CColumnFormatDlg& dlg, int id, int index)
{
    auto* combo = dynamic_cast<CComboBox*>(dlg.GetDlgItem(id));
    combo->SetCurSel(index);
    combo->KVNotifyParent(CBN_SELCHANGE);
}

// Column 2 of the list holds the channel names; their order gives the row numbers used with
// CheckList.
std::vector<std::string> rows(CColumnFormatDlg& dlg)
{
    std::vector<std::string> out;
    for (int i = 0; i < dlg.List().GetItemCount(); ++i) out.push_back(dlg.List().GetItemText(i, 2));
    return out;
}

// Takes the name and the number from the same index, 1, so that the name expected in the dialog
// belongs to the number written into the file.
int firstTimeTemplate(std::string* name = nullptr)
{
    std::vector<std::string> names;
    int* raw = nullptr;
    CKVDateTime().GetImportTimeTemplate(names, raw);
    // The call hands over an array that is released here, with delete[], when the function
    // returns.
    std::unique_ptr<int[]> numbers(raw);
    if (name) *name = names.at(1);
    return numbers[1];
}

// Channels of one data type are spread out on purpose: doubles at positions 0, 1 and 6, type 5 at
// 2 and 4, one float at 3 and one text channel at 5. A row in the dialog's list is therefore not a
// position in the file: "More" is at position 6 but in row 2.
std::string mixedFile()
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 2}};
    f.channels = {Channel("Fix", "", 1, {1, 2}, 0, 3), Channel("Clock", "", 1, {0.5, 0.6}, 2, 2, firstTimeTemplate()),
                  Channel("S1", "", 5, {1, 2}),        Channel("F", "", 0, {1, 2}, 1, 4),
                  Channel("S2", "", 5, {3, 4}),        Channel("Name", "", 4, {}),
                  Channel("More", "", 1, {3, 4}, 0, 1)};
    f.channels[5].texts = {"ab", "cd"};
    f.channels[5].width = 12;
    return f.Write(kvtest::TestPath("formats.kvt"));
}

}  // namespace

TEST(ColumnFormat, EachChannelTypeGetsItsFormatsDecimalsAndChannels)
{
    Program p;
    CFileSession* s = p.Open(mixedFile());
    ASSERT_NE(s, nullptr);
    CKVSpreadSheetView* view = Program::View(s);
    std::string timeName;
    firstTimeTemplate(&timeName);
    using V = std::vector<std::string>;
    const V real = {"Fixed", "Scientific", "Time", "Date", "Geographic"};
    // position is the channel made current before the dialog opens; the rest is what the dialog
    // must then show. channels lists those of the same data type only, so the float F stands alone
    // although it offers the same five formats as the doubles. For text, the decimals field shows
    // the width, 12, and is enabled but read-only.
    const struct Case {
        int position;
        V formats;
        std::string format, decimals, label, templ;
        bool decimalsEnabled, decimalsReadOnly, templateEnabled;
        V channels;
    } cases[] = {
        {2, {"Fixed"}, "Fixed", "0", "Decimal Digits \n(After Decimal Point)", "", false, false, false, {"S1", "S2"}},
        {1,
         real,
         "Time",
         "2",
         "Decimal Digits \n(After Decimal Point)",
         timeName,
         true,
         false,
         true,
         {"Fix", "Clock", "More"}},
        {3, real, "Scientific", "4", "Decimal Digits \n(After Decimal Point)", "", true, false, false, {"F"}},
        {5, {"Fixed"}, "Fixed", "12", "Number of characters", "", true, true, false, {"Name"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        s->SetDisplayCurrentChannel(c.position);
        kvtest::Responder r;
        // The function runs while SendMessage below is still inside the modal dialog, so it can
        // look at the live controls. Leaving with IDCANCEL keeps the file as it was for the next
        // case.
        r.ExpectDialog<CColumnFormatDlg>(IDD_COLUMN_FORMAT, [&](CColumnFormatDlg& dlg) -> std::intptr_t {
            EXPECT_EQ(entries(dlg, IDC_CF_FORMAT), c.formats);
            EXPECT_EQ(chosen(dlg, IDC_CF_FORMAT), c.format);
            EXPECT_EQ(dlg.GetDlgItemText(IDC_CF_DECIMALS), c.decimals);
            EXPECT_EQ(dlg.GetDlgItemText(IDC_CF_DECIMALS_LABEL), c.label);
            EXPECT_EQ(dlg.GetDlgItem(IDC_CF_DECIMALS)->IsWindowEnabled() != FALSE, c.decimalsEnabled);
            EXPECT_EQ(dynamic_cast<CEdit*>(dlg.GetDlgItem(IDC_CF_DECIMALS))->IsReadOnly() != FALSE, c.decimalsReadOnly);
            EXPECT_EQ(dlg.GetDlgItem(IDC_CF_TEMPLATE)->IsWindowEnabled() != FALSE, c.templateEnabled);
            EXPECT_EQ(chosen(dlg, IDC_CF_TEMPLATE), c.templ);
            EXPECT_EQ(rows(dlg), c.channels);
            return IDCANCEL;
        });
        view->SendMessage(WM_COMMAND, ID_SS_COLUMN_FORMAT, 0);
        EXPECT_TRUE(r.Done());
    }
}

// Three dialogs in a row share one session: a format applied and undone, the same format applied
// again, and refused input that must leave that second result alone.
TEST(ColumnFormat, OkAppliesToTheCheckedChannelsAndRecordsTheOldFormat)
{
    Program p;
    CFileSession* s = p.Open(mixedFile());
    ASSERT_NE(s, nullptr);
    CKVSpreadSheetView* view = Program::View(s);
    s->SetDisplayCurrentChannel(6);  // "More", fixed with 1 decimal
    // The undo checks below are relative to this index, so they do not depend on what opening the
    // file recorded.
    const int undo0 = s->GetUndoInfoIndex();

    // Date, then Fixed (the templates emptied and off), then Date again (its first template); OK right away
    // formats the current channel alone.
    kvtest::Responder r;
    r.ExpectDialog<CColumnFormatDlg>(IDD_COLUMN_FORMAT, [&](CColumnFormatDlg& dlg) -> std::intptr_t {
        // The current channel's check mark arrives only after the dialog is up. Without the wait,
        // OK could be clicked while no row is checked.
        EXPECT_TRUE(waitFor([&] { return dlg.CheckList().IsChecked(2); }));
        // The indexes follow the order of the format list: 0 is Fixed and 3 is Date.
        pick(dlg, IDC_CF_FORMAT, 3);
        EXPECT_TRUE(dlg.GetDlgItem(IDC_CF_TEMPLATE)->IsWindowEnabled());
        pick(dlg, IDC_CF_FORMAT, 0);
        EXPECT_TRUE(entries(dlg, IDC_CF_TEMPLATE).empty());
        EXPECT_FALSE(dlg.GetDlgItem(IDC_CF_TEMPLATE)->IsWindowEnabled());
        // -1 stands for no template, as Fixed has none to choose from.
        EXPECT_EQ(dlg.GetTemplate(), -1);
        pick(dlg, IDC_CF_FORMAT, 3);
        EXPECT_EQ(dynamic_cast<CComboBox*>(dlg.GetDlgItem(IDC_CF_TEMPLATE))->GetCurSel(), 0);
        // The template's number travels as the entry's item data; its place in the list is not
        // that number.
        EXPECT_EQ(dlg.GetTemplate(),
                  static_cast<int>(dynamic_cast<CComboBox*>(dlg.GetDlgItem(IDC_CF_TEMPLATE))->GetItemData(0)));
        kvtest::ClickItem(&dlg, IDOK);
        return IDOK;
    });
    view->SendMessage(WM_COMMAND, ID_SS_COLUMN_FORMAT, 0);
    ASSERT_TRUE(r.Done());
    // One flag per listed row, not per channel of the file: Fix and Clock stay 0 and More, in row
    // 2, is 1.
    EXPECT_EQ(view->m_applyFlags, (std::vector<int>{0, 0, 1}));
    // The session keeps formats by file channel index, so display positions 6 and 0 are translated
    // first.
    const int more = s->GetFileChanIndex(6), fix = s->GetFileChanIndex(0);
    EXPECT_EQ(s->GetChannelDisplayFormat(more), DF_DATE);
    EXPECT_EQ(s->GetChannelDisplayFormat(fix), DF_FIXED);
    EXPECT_EQ(s->GetUndoInfoIndex(), undo0 + 1);
    EXPECT_EQ(s->GetUndoType(), UNDO_DISPLAY_FORMAT);
    // The record holds the format and decimals from before the change, Fixed with 1, since these
    // are what the undo has to put back.
    EXPECT_EQ(s->GetUndoDisplayFormat(), DF_FIXED);
    EXPECT_EQ(s->GetUndoDecimal(), 1);
    EXPECT_EQ(s->GetUndoTotalChanRow(), 1);
    EXPECT_EQ(s->GetUndoChanRowIndex(0), more);
    // Undo gives the channel its old format back.
    view->SendMessage(UM_UNDO, 0, 0);
    // Lets messages still waiting in the queue be handled before the result is read.
    KVPumpMessages();
    EXPECT_EQ(s->GetChannelDisplayFormat(more), DF_FIXED);
    EXPECT_EQ(s->GetChannelNumDecPlaces(more), 1);
    EXPECT_EQ(s->GetUndoInfoIndex(), undo0);
    // Applies Date once more, so that the refused dialog below starts from a changed format and
    // one undo record and has something to leave alone.
    r.ExpectDialog<CColumnFormatDlg>(IDD_COLUMN_FORMAT, [&](CColumnFormatDlg& dlg) -> std::intptr_t {
        EXPECT_TRUE(waitFor([&] { return dlg.CheckList().IsChecked(2); }));
        pick(dlg, IDC_CF_FORMAT, 3);
        kvtest::ClickItem(&dlg, IDOK);
        return IDOK;
    });
    view->SendMessage(WM_COMMAND, ID_SS_COLUMN_FORMAT, 0);
    ASSERT_TRUE(r.Done());

    // Decimals out of range or no number: the layer's message, the dialog stays; Exit changes nothing.
    kvtest::Responder bad;
    bad.ExpectDialog<CColumnFormatDlg>(IDD_COLUMN_FORMAT, [&](CColumnFormatDlg& dlg) -> std::intptr_t {
        // 0 and 100 are themselves allowed, so -1 and 101 are the nearest values outside. A text
        // that is no number gets a message of its own, without the range.
        const struct {
            const char* text;
            const char* message;
        } cases[] = {{"-1", "Please enter an integer between 0 and 100."},
                     {"101", "Please enter an integer between 0 and 100."},
                     {"six", "Please enter an integer."}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            // A responder of its own answers the message, which opens on top of the dialog while
            // the outer one is still at work.
            kvtest::Responder says;
            says.Expect(c.message, IDOK);
            auto* edit = dynamic_cast<CEdit*>(dlg.GetDlgItem(IDC_CF_DECIMALS));
            edit->SetFocus();
            // Selects the whole text, so that the typed characters replace the old number instead
            // of joining it.
            edit->SetSel(0, -1);
            edit->Clear();
            kvtest::Type(edit, c.text);
            kvtest::ClickItem(&dlg, IDOK);
            EXPECT_TRUE(says.Done());
            // A refused OK must not end the dialog; the next case types into the same one.
            EXPECT_FALSE(dlg.KVEnded());
        }
        return IDCANCEL;
    });
    view->SendMessage(WM_COMMAND, ID_SS_COLUMN_FORMAT, 0);
    EXPECT_TRUE(bad.Done());
    EXPECT_EQ(s->GetChannelDisplayFormat(more), DF_DATE);
    EXPECT_EQ(s->GetUndoInfoIndex(), undo0 + 1);
}

// Formats live in the session's header: a read-only file takes them (Save As writes them) and keeps its bytes.
TEST(ColumnFormat, AReadOnlyFileTakesTheFormatAndKeepsItsBytes)
{
    Program p;
    const std::string path = mixedFile();
    // Read before the file is opened, to compare with the bytes on disk at the end.
    const std::string before = kvtest::ReadBytes(path);
    // The last argument opens the file read-only, which the check of the file mode below confirms
    // before anything is tried.
    ASSERT_TRUE(p.run.app->OpenSurveyFile(OSM_OPEN, nullptr, path, 1));
    KVPumpMessages();
    CFileSession* s = p.run.app->GetActiveSession();
    ASSERT_TRUE(s && s->GetFileMode() == SVY_READ_ONLY);
    s->SetDisplayCurrentChannel(0);
    kvtest::Responder r;
    r.ExpectDialog<CColumnFormatDlg>(IDD_COLUMN_FORMAT, [&](CColumnFormatDlg& dlg) -> std::intptr_t {
        // "Fix" is the first of the double channels, so its row is 0, the same as its position.
        EXPECT_TRUE(waitFor([&] { return dlg.CheckList().IsChecked(0); }));
        pick(dlg, IDC_CF_FORMAT, 1);
        kvtest::ClickItem(&dlg, IDOK);
        return IDOK;
    });
    Program::View(s)->SendMessage(WM_COMMAND, ID_SS_COLUMN_FORMAT, 0);
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(s->GetChannelDisplayFormat(s->GetFileChanIndex(0)), DF_SCIENTIFIC);
    // The change is recorded for undo although the file is read-only, because it touches the
    // session and not the file.
    EXPECT_EQ(s->GetUndoInfoIndex(), 1);
    EXPECT_EQ(kvtest::ReadBytes(path), before);
}
