// Undo records and the undo stack: the push, replace and remove protocol, the accessors of the top record, and
// records that own their arrays.
#include <gtest/gtest.h>

#include "kv/core/FileSession.h"
#include "kv/core/UndoInfo.h"

namespace {

// A record of a value entry over locations 3..5 of line 2 (type 8).
KVUndoInfo valueEntry(int line = 2)
{
    KVUndoInfo u;
    u.undoType = UNDO_CHANNEL_VALUES;
    u.profile = line;
    u.selChan = 1;
    u.prevLocation = 3;
    u.curLocation = 5;
    u.totalChanRow = 3;
    u.chanRowIndex = {3, 4, 5};
    u.chanRowData = {"1.5", "*", "2.25"};
    return u;
}

// A rename record (type 14): old name and units.
KVUndoInfo rename(const std::string& name)
{
    KVUndoInfo u;
    u.undoType = UNDO_RENAME_CHANNEL;
    u.selChan = 4;
    u.totalChanRow = 2;
    u.chanRowData = {name, "nT"};
    return u;
}

// A formula record (type 16) over two lines with large per-line texts.
KVUndoInfo formula()
{
    KVUndoInfo u;
    u.undoType = UNDO_CHANNEL_RANGES;
    u.selChan = 2;
    u.totalProfile = 2;
    u.startLocation = {{1}, {4}};
    u.endLocation = {{3}, {6}};
    u.cellValue = {{"a", "b", "c"}, {std::string(200, 'x'), "e", "f"}};
    return u;
}

template <class Stack>
void push(Stack& s, KVUndoInfo u)
{
    s.SetUndoInfoIndex(s.GetUndoInfoIndex() + 1);
    s.SetUndoInfoData(std::move(u));
}

}  // namespace

TEST(UndoStack, EmptyStackAnswersNothing)
{
    CUndoInfoStack s;
    EXPECT_EQ(s.GetUndoInfoIndex(), 0);
    EXPECT_EQ(s.GetUndoType(), -1);
    EXPECT_EQ(s.GetUndoProfile(), -1);
    EXPECT_EQ(s.GetUndoSelChan(), -1);
    EXPECT_EQ(s.GetUndoPrevLocation(), -1);
    EXPECT_EQ(s.GetUndoCurLocation(), -1);
    EXPECT_EQ(s.GetUndoTotalChanRow(), -1);
    EXPECT_EQ(s.GetUndoChanRowIndex(0), -1);
    EXPECT_EQ(s.GetUndoChanRowData(0), "");
    EXPECT_EQ(s.GetUndoDisplayFormat(), -1);
    EXPECT_EQ(s.GetUndoDecimal(), -1);
    EXPECT_EQ(s.GetUndoTemplate(), -1);
    EXPECT_EQ(s.GetUndoTotalProfile(), -1);
    EXPECT_EQ(s.GetUndoStartLocaton(0, 0), -1);
    EXPECT_EQ(s.GetUndoEndLocation(0, 0), -1);
    EXPECT_EQ(s.GetUndoCellValue(0, 0), "");
    // Removing from an empty stack, or at a negative index, changes nothing.
    s.RemoveUndoInfo(0);
    s.RemoveUndoInfo(-1);
    s.SetUndoInfoDataAt(0, rename("x"));
    EXPECT_EQ(s.GetUndoInfoIndex(), 0);
    EXPECT_TRUE(s.records.empty());
}

TEST(UndoStack, PushReplaceAndRemove)
{
    // Each step of a table acts on one stack; after it, the position and the top record are as listed.
    struct Step {
        const char* what;
        std::function<void(CUndoInfoStack&)> act;
        int position;
        int topType;
        std::string topText;  // GetUndoChanRowData(0) of the top record
    };
    const std::vector<Step> steps = {
        {"push a value entry", [](CUndoInfoStack& s) { push(s, valueEntry()); }, 1, 8, "1.5"},
        {"push a rename", [](CUndoInfoStack& s) { push(s, rename("Mag")); }, 2, 14, "Mag"},
        {"remove the top", [](CUndoInfoStack& s) { s.RemoveUndoInfo(s.GetUndoInfoIndex() - 1); }, 1, 8, "1.5"},
        {"push a formula", [](CUndoInfoStack& s) { push(s, formula()); }, 2, 16, ""},
        {"replace the top", [](CUndoInfoStack& s) { s.SetUndoInfoDataAt(s.GetUndoInfoIndex() - 1, rename("Grav")); }, 2,
         14, "Grav"},
        {"replace past the end", [](CUndoInfoStack& s) { s.SetUndoInfoDataAt(2, rename("never")); }, 2, 14, "Grav"},
        {"remove past the end", [](CUndoInfoStack& s) { s.RemoveUndoInfo(5); }, 2, 14, "Grav"},
        {"remove the bottom", [](CUndoInfoStack& s) { s.RemoveUndoInfo(0); }, 0, -1, ""},
    };
    CUndoInfoStack s;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(s);
        EXPECT_EQ(s.GetUndoInfoIndex(), step.position);
        EXPECT_EQ(s.GetUndoType(), step.topType);
        EXPECT_EQ(s.GetUndoChanRowData(0), step.topText);
    }
    // Removing the bottom record moved the replaced rename down: one record is left, below the position.
    ASSERT_EQ(s.records.size(), 1u);
    EXPECT_EQ(s.records[0].chanRowData[0], "Grav");
    // Pushing again puts the new record after it, and the position counts both once more.
    s.SetUndoInfoIndex(2);
    s.SetUndoInfoData(valueEntry(7));
    EXPECT_EQ(s.GetUndoProfile(), 7);
}

TEST(UndoStack, AccessorsReadTheTopRecord)
{
    CUndoInfoStack s;
    push(s, valueEntry());
    EXPECT_EQ(s.GetUndoProfile(), 2);
    EXPECT_EQ(s.GetUndoSelChan(), 1);
    EXPECT_EQ(s.GetUndoPrevLocation(), 3);
    EXPECT_EQ(s.GetUndoCurLocation(), 5);
    EXPECT_EQ(s.GetUndoTotalChanRow(), 3);
    EXPECT_EQ(s.GetUndoChanRowIndex(2), 5);
    EXPECT_EQ(s.GetUndoChanRowData(1), "*");
    // Outside the record's arrays the answer is the empty one rather than a stray read.
    EXPECT_EQ(s.GetUndoChanRowIndex(3), -1);
    EXPECT_EQ(s.GetUndoChanRowData(-1), "");

    KVUndoInfo format;
    format.undoType = UNDO_DISPLAY_FORMAT;
    format.displayFormat = DF_DATE;
    format.decimal = 3;
    format.templateFormat = 2;
    format.totalChanRow = 2;
    format.chanRowIndex = {0, 4};
    push(s, format);
    EXPECT_EQ(s.GetUndoDisplayFormat(), DF_DATE);
    EXPECT_EQ(s.GetUndoDecimal(), 3);
    EXPECT_EQ(s.GetUndoTemplate(), 2);

    push(s, formula());
    EXPECT_EQ(s.GetUndoTotalProfile(), 2);
    EXPECT_EQ(s.GetUndoStartLocaton(1, 0), 4);
    EXPECT_EQ(s.GetUndoEndLocation(0, 0), 3);
    EXPECT_EQ(s.GetUndoCellValue(1, 0), std::string(200, 'x'));
    EXPECT_EQ(s.GetUndoCellValue(0, 2), "c");
    EXPECT_EQ(s.GetUndoCellValue(2, 0), "");
    EXPECT_EQ(s.GetUndoStartLocaton(0, 1), -1);

    // A position raised before its record is appended reads nothing yet.
    s.SetUndoInfoIndex(s.GetUndoInfoIndex() + 1);
    EXPECT_EQ(s.GetUndoType(), -1);
}

TEST(UndoStack, RecordsAreCopiesOwnedByTheStack)
{
    // The caller's record may change or go once pushed; the stack keeps its own arrays, and replacing or removing
    // records frees theirs (the leak checker of the sanitizer build watches this test).
    CUndoInfoStack s;
    {
        KVUndoInfo scratch = formula();
        push(s, scratch);
        scratch.cellValue[0][0] = "changed";
        scratch.cellValue.clear();
    }
    EXPECT_EQ(s.GetUndoCellValue(0, 0), "a");
    for (int k = 0; k < 50; ++k) s.SetUndoInfoDataAt(0, k % 2 ? formula() : valueEntry(k));
    EXPECT_EQ(s.GetUndoType(), UNDO_CHANNEL_RANGES);
    push(s, valueEntry());
    push(s, rename("A"));
    s.RemoveUndoInfo(1);
    EXPECT_EQ(s.GetUndoInfoIndex(), 1);
    EXPECT_EQ(s.GetUndoType(), UNDO_CHANNEL_RANGES);
    // Destroying the stack frees what is left.
    auto heap = std::make_unique<CUndoInfoStack>();
    push(*heap, formula());
    push(*heap, rename("B"));
    heap.reset();
}

TEST(UndoStack, SessionPassesThroughToItsStack)
{
    CFileSession session;
    EXPECT_EQ(session.GetUndoType(), -1);
    // The scratch record is assembled in the session and pushed by value.
    session.undoInfo = valueEntry(4);
    push(session, session.undoInfo);
    session.undoInfo = rename("Alt");
    push(session, session.undoInfo);
    EXPECT_EQ(session.GetUndoInfoIndex(), 2);
    EXPECT_EQ(session.GetUndoChanRowData(0), "Alt");
    session.RemoveUndoInfo(session.GetUndoInfoIndex() - 1);
    EXPECT_EQ(session.GetUndoType(), UNDO_CHANNEL_VALUES);
    EXPECT_EQ(session.GetUndoProfile(), 4);
    EXPECT_EQ(session.GetUndoChanRowIndex(1), 4);
    session.SetUndoInfoDataAt(0, formula());
    EXPECT_EQ(session.GetUndoCellValue(1, 2), "f");
    EXPECT_EQ(session.GetUndoStartLocaton(0, 0), 1);
    EXPECT_EQ(session.GetUndoEndLocation(1, 0), 6);
    EXPECT_EQ(session.GetUndoTotalProfile(), 2);
    session.RemoveUndoInfo(0);
    // Undoing again with nothing left does nothing.
    EXPECT_EQ(session.GetUndoType(), -1);
    session.RemoveUndoInfo(session.GetUndoInfoIndex() - 1);
    EXPECT_EQ(session.GetUndoInfoIndex(), 0);
}
