// Editing cells through the spreadsheet toolbar in the running program, offscreen: keys through the real Value
// Box, Enter applying the text over the current block with one undo record, and the texts that are refused.
#include <gtest/gtest.h>

#include "kv/spreadsheet/SSToolBar.h"
#include "kv/testing/ui_driver.h"
#include "kv/user_messages.h"
#include "ss_program.h"

using sstest::Channel;
using sstest::Program;

namespace {

// One line of 6 locations: int, fixed float, scientific double, text of width 4, time, date, degrees.
void WriteEditFixture(kvtest::SurveyFixture& f)
{
    f.lines = {{"L1", 6}};
    kvtest::FixtureChannel text = Channel("T", "", 4, {});
    text.width = 4;
    text.texts = {"ab", "*", "cd", "ef", "gh", "ij"};
    f.channels = {Channel("N", "", 2, {1, 2, 3, 4, 5, 6}),
                  Channel("F", "", 0, {1.5, 2.5, 3.5, 4.5, 5.5, 6.5}, 0, 2),
                  Channel("D", "", 1, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, 1, 3),
                  text,
                  Channel("Clock", "", 1, {12.5, 13, 14, 15, 16, 17}, 2, 0, 1),
                  Channel("Day", "", 1, {2009.5, 2009.5, 2009.5, 2009.5, 2009.5, 2009.5}, 3, 0, 0),
                  Channel("Lat", "", 1, {45.5, 45.5, 45.5, 45.5, 45.5, 45.5}, 4, 3, 0)};
}

struct EditFixture : sstest::SheetFixture {
    CSSToolBar* bar = nullptr;

    void Open(int readOnly = 0)
    {
        kvtest::SurveyFixture f;
        WriteEditFixture(f);
        OpenFile(f, readOnly);
        bar = &p.run.Frame()->m_ssToolBar;
        ASSERT_EQ(view->GetToolBar(), bar);
    }
    // Makes a block of the channel at a display position current and shows it in the bar.
    void Show(int position, long previous, long current)
    {
        Select(position, previous, current);
        view->SyncToolbar();
    }
    std::string Stored(int position, long location) { return doc->GetStoredCellText(0, position, location); }
};

}  // namespace

TEST_F(EditFixture, TheValueBoxTakesOnlyTheKeysItsCellsChannelCanHold)
{
    Open();
    // Characters are typed as a user types them (the layer gives the codes of a US keyboard: '.' 190, '+' 187
    // with Shift, ':' 186 with Shift, '/' 191); a character of 0 presses the key instead.
    const struct {
        int position;
        const char* text;
        int caret;
        char typed;
        int key;
        bool passes;
    } cases[] = {
        {0, "12", 2, '5', 0, true},     {0, "12", 2, '.', 0, false},  {0, "12", 2, '+', 0, false},
        {0, "12", 2, 'E', 0, false},    {0, "12", 0, '-', 0, true},   {0, "12", 1, '-', 0, false},
        {0, "12", 2, 0, VK_BACK, true}, {1, "1.5", 3, 'E', 0, false}, {1, "1", 1, '.', 0, true},
        {1, "1", 1, '+', 0, true},      {2, "1.5", 3, 'E', 0, true},  {2, "1.5E", 4, '/', 0, false},
        {3, "abcd", 4, 'X', 0, false},  {3, "abc", 3, ';', 0, true},  {4, "12", 2, ':', 0, true},
        {4, "12", 2, ';', 0, false},    {4, "12", 2, 'A', 0, false},  {5, "2009", 4, '/', 0, true},
        {5, "2009", 4, '-', 0, false},  {6, "45", 2, '.', 0, true},   {6, "45", 2, 'W', 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + " '" + c.text + "' + '" + std::string(1, c.typed) + "'");
        Show(c.position, 0, 0);
        bar->m_valueBox.SetWindowText(c.text);
        bar->m_valueBox.SetFocus();
        bar->m_valueBox.SetSel(c.caret, c.caret);
        if (c.typed)
            kvtest::Type(&bar->m_valueBox, std::string(1, c.typed));
        else
            kvtest::PressKey(&bar->m_valueBox, c.key);
        EXPECT_EQ(bar->m_valueBox.GetWindowText() != c.text, c.passes) << bar->m_valueBox.GetWindowText();
    }
    // A selection is deleted before the key goes in.
    Show(3, 0, 0);
    bar->m_valueBox.SetWindowText("abcd");
    bar->m_valueBox.SetSel(1, 3);
    kvtest::Type(&bar->m_valueBox, "x");
    EXPECT_EQ(bar->m_valueBox.GetWindowText(), "axd");
}

TEST_F(EditFixture, EnterWritesTheBlockAndOneUndoGivesItBack)
{
    Open();
    Show(2, 4, 0);
    std::vector<std::string> before;
    for (long k = 0; k < 6; ++k) before.push_back(Stored(2, k));
    bar->m_valueBox.SetWindowText("1.25E3");
    kvtest::PressKey(&bar->m_valueBox, VK_RETURN);
    for (long k = 0; k < 5; ++k) EXPECT_EQ(Stored(2, k), "1250");
    EXPECT_EQ(Stored(2, 5), before[5]);
    ASSERT_EQ(s->GetUndoInfoIndex(), 1);
    EXPECT_EQ(s->GetUndoType(), UNDO_CHANNEL_VALUES);
    EXPECT_EQ(bar->m_valueBox.GetWindowText(), "1.250e+03");
    s->DoUndoFrmApp();
    for (long k = 0; k < 6; ++k) EXPECT_EQ(Stored(2, k), before[k]);
    EXPECT_EQ(s->GetUndoInfoIndex(), 0);
}

TEST_F(EditFixture, RefusedTextsChangeNothingRecordNothingAndShowTheOldTextAgain)
{
    Open();
    const struct {
        int position;
        std::string text;
        bool accepted;
        std::string stored;  // the stored form of location 0 after the Enter
    } cases[] = {
        {0, "", false, "1"},
        {0, "12abc", false, "1"},
        {1, "1.2.3", false, "1.5"},
        {1, "   ", false, "1.5"},
        {1, " 2.75 ", true, "2.75"},
        {0, "*", true, "*"},
        {4, "25:99:00", false, "12.5"},
        {4, "", false, "12.5"},
        {5, "2009/02/29", false, "2009.5"},
        {6, "*", true, "*"},  // the missing value, not 0 degrees
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + " '" + c.text + "'");
        s->RemoveUndoInfo(s->GetUndoInfoIndex() - 1);
        Show(c.position, 0, 0);
        const std::string shown = bar->m_valueBox.GetWindowText();
        bar->m_valueBox.SetWindowText(c.text);
        {
            kvtest::Responder r;
            if (!c.accepted) r.Expect("Incorrect Value!", IDOK);
            kvtest::PressKey(&bar->m_valueBox, VK_RETURN);
            EXPECT_TRUE(r.Done());
        }
        EXPECT_EQ(Stored(c.position, 0), c.stored);
        EXPECT_EQ(s->GetUndoInfoIndex(), c.accepted ? 1 : 0);
        if (!c.accepted) EXPECT_EQ(bar->m_valueBox.GetWindowText(), shown);
    }
}

TEST_F(EditFixture, AReadOnlyFileShowsTheValueBoxDisabledAndRefusesAnApply)
{
    Open(1);
    Show(0, 0, 0);
    bar->OnUpdateCmdUI(p.run.Frame(), TRUE);
    EXPECT_FALSE(bar->m_valueBox.IsWindowEnabled());
    bar->m_valueBox.SetWindowText("9");
    kvtest::Responder r;
    r.Expect("There is no active file opened in Read-Write Mode", IDOK);
    view->SendMessage(UM_APPLY_CELL_VALUE, 0, 0);
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(Stored(0, 0), "1");
    EXPECT_EQ(s->GetUndoInfoIndex(), 0);
}
