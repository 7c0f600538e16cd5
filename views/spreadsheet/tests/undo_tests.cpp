// Undo in the spreadsheet over a real survey file: each kind of record is made as its command makes it, the
// edit is carried out, Undo runs through the view's message handler, and then the file's data bytes, every
// location and channel mark and the channels' names and formats equal those before the edit.
#include <gtest/gtest.h>

#include <ostream>

#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/user_messages.h"
#include "ss_fixture.h"

using sstest::Channel;

namespace {

constexpr int kChannels = 8;

// Three lines (5, 3 and 3 locations); one channel of each kind the undo must give back exactly: a float, a
// double with 12 decimals shown with 2, an int, a short holding -32767, a text holding "*", and doubles shown
// as date, time and degrees.
std::string WriteUndoFixture(const std::string& name)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 5}, {"L2", 3}, {"L3", 3}};
    std::vector<double> fl, db, in, sh, date, time, lat;
    std::vector<std::string> texts;
    for (int i = 0; i < 11; ++i) {
        fl.push_back(1.2345678 + i);
        db.push_back(1.123456789012 + i / 7.0);
        in.push_back(7 + i);
        sh.push_back(i == 1 ? -32767 : i);
        texts.push_back(i % 2 ? "*" : "t" + std::to_string(i));
        date.push_back(2009.33698630137 + i / 365.0);
        time.push_back(12.5083333333333 + i / 60.0);
        lat.push_back(45.5125347222222 + i / 3600.0);
    }
    kvtest::FixtureChannel text = Channel("Tag", "", 4, {});
    text.width = 4;
    text.texts = texts;
    f.channels = {Channel("F", "", 0, fl, 0, 2),
                  Channel("D", "", 1, db, 0, 2),
                  Channel("N", "", 2, in),
                  Channel("S", "", 5, sh),
                  text,
                  Channel("Day", "", 1, date, 3, 0, 0),
                  Channel("Clock", "", 1, time, 2, 0, 1),
                  Channel("Lat", "", 1, lat, 4, 3, 0)};
    return f.Write(kvtest::TestPath(name));
}

// What an undo must give back: the file's bytes, the marks, the names and formats.
struct State {
    std::string bytes;
    std::vector<int> marks;
    std::vector<std::string> channels;
    bool operator==(const State&) const = default;
};

struct UndoFixture : ::testing::Test {
    CKavrelApp app;
    CFileSession* session = nullptr;
    CKVSpreadSheetDoc* doc = nullptr;
    CKVSpreadSheetView view;

    void SetUp() override
    {
        const std::string path = WriteUndoFixture(
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".kvt");
        session = sstest::OpenSession(app, path);
        ASSERT_NE(session, nullptr);
        doc = new CKVSpreadSheetDoc;
        doc->m_bAutoDelete = FALSE;
        ASSERT_TRUE(doc->OnNewDocument());
        view.m_document = doc;
    }
    void TearDown() override
    {
        view.m_document = nullptr;
        delete doc;
    }
    State Snapshot()
    {
        State s;
        // Every stored value as its bytes, read back through the session from the work copy.
        for (int c = 0; c < session->GetChannelNumber(); ++c)
            for (int line = 0; line < 3; ++line)
                for (long k = 0; k < session->GetProfileLocationNum(line, 0); ++k) {
                    KVCellValue v;
                    session->GetProfileData(line, c, k, v.f, v.d, v.i, v.l, v.s, v.type);
                    switch (v.type) {
                    case DT_FLOAT: s.bytes.append(reinterpret_cast<const char*>(&v.f), 4); break;
                    case DT_DOUBLE: s.bytes.append(reinterpret_cast<const char*>(&v.d), 8); break;
                    case DT_SHORT: s.bytes.append(reinterpret_cast<const char*>(&v.i), 4); break;
                    case DT_TEXT: s.bytes += v.s + '|'; break;
                    default: s.bytes.append(reinterpret_cast<const char*>(&v.l), 4); break;
                    }
                }
        for (int line = 0; line < 3; ++line)
            for (long k = 0; k < session->GetProfileLocationNum(line, 0); ++k)
                s.marks.push_back(session->IsLocMarkedToDelete(line, k));
        for (int c = 0; c < session->GetChannelNumber(); ++c) {
            s.marks.push_back(session->IsChannelMarkedToDelete(c));
            s.channels.push_back(session->GetChannelName(c) + "|" + session->GetChannelUnits(c) + "|" +
                                 std::to_string(session->GetChannelDisplayFormat(c)) + "|" +
                                 std::to_string(session->GetChannelNumDecPlaces(c)) + "|" +
                                 std::to_string(session->GetChannelTemplateFormat(c)));
        }
        return s;
    }
    // Overwrites cells of a channel (display position) the way any edit does, through the session.
    void Overwrite(int line, int position, std::vector<long> locations)
    {
        const bool text = doc->GetColumnDataType(position + 1) == DT_TEXT;
        std::vector<std::string> values(locations.size(), text ? "zz" : "5");
        session->AlterData(line, locations.data(), values.data(), static_cast<long>(locations.size()),
                           doc->GetFileChanIndex(position));
    }
};

}  // namespace

TEST_F(UndoFixture, ValuesOfEveryKindOfChannelComeBackAsStoredAroundDeletedLocations)
{
    session->MarkLocation(0, 2, 1);
    for (int position = 0; position < kChannels; ++position) {
        SCOPED_TRACE(doc->GetColumnName(position + 1));
        const State before = Snapshot();
        doc->RecordStoredTexts(0, position, 3, 1, {1, 2, 3});
        Overwrite(0, position, {1, 2, 3});
        ASSERT_NE(Snapshot(), before);
        view.OnUndo(0, 0);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(session->GetUndoInfoIndex(), 0);
        EXPECT_EQ(session->currentProfile, 0);
        EXPECT_EQ(session->prevLocation, 3);
        EXPECT_EQ(session->currentLocation, 1);
        EXPECT_EQ(doc->GetCurrentColumnIndex(), position);
    }
}

TEST_F(UndoFixture, OneUndoGivesBackEveryColumnOfAPasteAndTheFormulaRangesOfEveryLine)
{
    const State before = Snapshot();
    doc->RecordStoredTexts(1, 1, 0, 2, {0, 1, 2}, {2, 3, 4});
    for (int position = 1; position <= 4; ++position) Overwrite(1, position, {0, 1, 2});
    view.OnUndo(0, 0);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(session->GetUndoInfoIndex(), 0);

    // A formula over all three lines of the date channel (grid column 6), rows 2..3 of each line; then over one.
    for (int lines : {3, 1}) {
        SCOPED_TRACE(lines);
        KVUndoInfo record;
        record.undoType = UNDO_CHANNEL_RANGES;
        record.selChan = 6;
        record.profile = 2;
        record.totalProfile = lines;
        for (int l = 0; l < lines; ++l) {
            const int line = lines == 1 ? 2 : l;
            record.startLocation.push_back({2});
            record.endLocation.push_back({3});
            record.cellValue.push_back({doc->GetStoredCellText(line, 5, 1), doc->GetStoredCellText(line, 5, 2)});
            Overwrite(line, 5, {1, 2});
        }
        session->SetUndoInfoIndex(session->GetUndoInfoIndex() + 1);
        session->SetUndoInfoData(record);
        ASSERT_NE(Snapshot(), before);
        view.OnUndo(0, 0);
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(UndoFixture, AnAverageComesBackWithItsRowsUndeletedAndTheFirstRowsValues)
{
    // A block 1..3 (type 10), then the Ctrl-selected rows 0, 2 and 4 (type 9); the averaging's effect is
    // stood in for: the first row overwritten in every channel, the others marked deleted.
    const State before = Snapshot();
    const struct {
        std::vector<long> selected;
        long previous, current;
        std::vector<long> rows;
    } cases[] = {{{}, 3, 1, {1, 2, 3}}, {{4, 0, 2}, -1, -1, {0, 2, 4}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows.size());
        session->currentProfile = 0;
        session->prevLocation = c.previous;
        session->currentLocation = c.current;
        doc->ClearSelectedRows();
        for (long row : c.selected) doc->AddSelectedRow(row);
        doc->AverageSelectedRows();
        ASSERT_EQ(session->GetUndoInfoIndex(), 1);
        for (int position = 0; position < kChannels; ++position) Overwrite(0, position, {c.rows.front()});
        for (std::size_t i = 1; i < c.rows.size(); ++i) session->MarkLocation(0, c.rows[i], 1);
        view.OnUndo(0, 0);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(session->GetUndoInfoIndex(), 0);
        EXPECT_TRUE(session->selectedRows.empty());
        if (!c.selected.empty()) {
            EXPECT_EQ(doc->m_locationToSelect, 0);
            EXPECT_EQ(session->prevLocation, 0);
            EXPECT_EQ(session->currentLocation, 4);
        }
    }
}

TEST_F(UndoFixture, MarksNamesAndFormatsComeBackAndTheMainFramesRecordsAreOnlyRemoved)
{
    const State before = Snapshot();
    auto push = [&](KVUndoInfo record) {
        session->SetUndoInfoIndex(session->GetUndoInfoIndex() + 1);
        session->SetUndoInfoData(std::move(record));
    };
    // Delete Point(s) over a block of the second line, and over Ctrl-selected rows of the first.
    KVUndoInfo block;
    block.undoType = UNDO_DELETE_BLOCK;
    block.profile = 1;
    block.prevLocation = 0;
    block.curLocation = 2;
    push(block);
    for (long k = 0; k < 3; ++k) session->MarkLocation(1, k, 1);
    KVUndoInfo rows;
    rows.undoType = UNDO_DELETE_SELECTED;
    rows.profile = 0;
    rows.prevLocation = rows.curLocation = -1;
    rows.totalChanRow = 4;
    rows.chanRowIndex = {0, 1, 3, 4};
    push(rows);
    for (long k : rows.chanRowIndex) session->MarkLocation(0, k, 1);
    // A channel deleted, several channels' marks changed, a channel renamed, a format changed.
    KVUndoInfo channel;
    channel.undoType = UNDO_DELETE_CHANNEL;
    channel.selChan = 2;
    push(channel);
    doc->DeleteColumn(2, 1);
    KVUndoInfo marks;
    marks.undoType = UNDO_CHANNEL_MARKS;
    marks.totalChanRow = kChannels;
    marks.chanRowIndex.assign(kChannels, 0);
    push(marks);
    doc->DeleteColumn(4, 1);
    doc->DeleteColumn(5, 1);
    KVUndoInfo rename;
    rename.undoType = UNDO_RENAME_CHANNEL;
    rename.selChan = 3;
    rename.totalChanRow = 2;
    rename.chanRowData = {"N", ""};
    push(rename);
    doc->SetChannelFullName(3, "Grav", "mGal");
    EXPECT_EQ(doc->GetColumnTitle(3), "Grav(mGal)");
    KVUndoInfo formats;
    formats.undoType = UNDO_DISPLAY_FORMAT;
    formats.displayFormat = DF_FIXED;
    formats.decimal = 2;
    formats.templateFormat = session->GetChannelTemplateFormat(1);
    formats.totalChanRow = 2;
    formats.chanRowIndex = {0, 1};
    push(formats);
    doc->SetChannelFormat(DF_SCIENTIFIC, 5, 0);
    doc->SetChannelFormat(DF_SCIENTIFIC, 5, 1);
    // A line record that reaches the view: removed, nothing else.
    KVUndoInfo cut;
    cut.undoType = UNDO_CUT_LINE;
    push(cut);
    const State edited = Snapshot();
    view.OnUndo(0, 0);
    EXPECT_EQ(Snapshot(), edited);
    EXPECT_EQ(session->GetUndoInfoIndex(), 6);

    view.OnUndo(0, 0);  // formats
    view.OnUndo(0, 0);  // rename
    EXPECT_EQ(doc->GetColumnTitle(3), "N");
    for (int i = 0; i < 3; ++i) view.OnUndo(0, 0);  // channel marks, channel, rows
    EXPECT_EQ(session->currentProfile, 0);
    EXPECT_EQ(session->prevLocation, 0);
    EXPECT_EQ(session->currentLocation, 4);
    view.OnUndo(0, 0);  // block
    EXPECT_EQ(session->currentProfile, 1);
    EXPECT_TRUE(session->selectedRows.empty());
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(session->GetUndoInfoIndex(), 0);
    view.OnUndo(0, 0);  // an empty stack changes nothing
    EXPECT_EQ(Snapshot(), before);

    // An inserted channel is marked deleted by its Undo.
    KVUndoInfo insert;
    insert.undoType = UNDO_INSERT_CHANNEL;
    insert.selChan = 8;
    push(insert);
    view.OnUndo(0, 0);
    EXPECT_TRUE(doc->IsColumnDeleted(8));
    EXPECT_EQ(session->GetUndoInfoIndex(), 0);
}
