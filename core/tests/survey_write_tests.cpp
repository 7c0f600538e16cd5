// Writing survey files: created files, cells written in place, and the full save without deleted items.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "kv/prompt.h"
#include "kv/testing/recording_target.h"
#include "kv/testing/responder.h"
#include "kv/user_messages.h"
#include "survey_test_util.h"

using kvtest::FixtureChannel;
using kvtest::kMissing;
using kvtest::SurveyFixture;

namespace {

// The stored bytes of location k of a fixture channel.
std::string cellBytes(const FixtureChannel& c, long k)
{
    // Type 4 is text, whose cell is a fixed field of width bytes. The other types are single
    // encoded numbers.
    if (c.dataType == 4) {
        std::string t = k < long(c.texts.size()) ? c.texts[k] : std::string();
        // resize works both ways, filling with blanks or cutting, so with a width of 6 the text
        // "t10" becomes "t10" and three blanks.
        t.resize(c.width, ' ');
        return t;
    }
    // A location past the end of the list counts as missing, so a channel may hold fewer values
    // than the lines have locations.
    return kvtest::EncodeValue(c.dataType, k < long(c.values.size()) ? c.values[k] : kMissing);
}

// Four lines of 10, 2, 0 and 4 locations; one channel of every type, with the short extremes among the values.
SurveyFixture sixteenLocations()
{
    // Locations are numbered through the whole file: line A has 0 to 9, B has 10 and 11, C has
    // none and D has 12 to 15. The tests below pick their cells by these numbers.
    SurveyFixture s = kvtest::AllTypesFixture();
    s.lines = {{"A", 10}, {"B", 2}, {"C", 0}, {"D", 4}};
    for (std::size_t c = 0; c < s.channels.size(); ++c) {
        // Both lists are filled whatever the type of the channel, and cellBytes then uses the one
        // that the type calls for.
        auto& ch = s.channels[c];
        ch.values.clear();
        ch.texts.clear();
        for (int k = 0; k < 16; ++k) {
            // Channel 0 starts with 100, 98.5, 104, 95.5. The step of 100 keeps the ranges of the
            // channels apart, so a cell that lands in the wrong channel shows up as a difference.
            // Location 5 is missing in each channel.
            ch.values.push_back(k == 5 ? kMissing : (c + 1) * 100.0 + k * (k % 2 ? -1.5 : 2.0));
            ch.texts.push_back("t" + std::to_string(k));
        }
    }
    // These overwrite values of the loop. WriteData would turn -32767 into the missing value, but
    // here the cells go through the block and element writers and the full save, which must keep
    // the bytes as they are.
    s.channels[5].values[1] = -32768;
    s.channels[5].values[2] = -32767;
    s.channels[5].values[3] = 32766;
    s.channels[2].values[4] = -2147483647;
    return s;
}

// One progress message as the texts it carried. The percent stays text, so it is compared as "33"
// and not as a number. The defaulted comparison lets whole vectors of steps be compared.
struct Progress {
    std::string caption, percent;
    bool operator==(const Progress&) const = default;
};

// GoogleTest finds this operator by the type's namespace and prints readable steps when a
// comparison fails.
std::ostream& operator<<(std::ostream& os, const Progress& p)
{
    return os << "(" << p.caption << ", " << p.percent << ")";
}

// Keeps the order in which the messages arrived. The tests that compare the texts call TextParams
// for this message before they save.
std::vector<Progress> progressOf(const kvtest::RecordingTarget& t)
{
    std::vector<Progress> out;
    for (const auto& m : t.Messages(UM_STATUS_PROGRESS)) out.push_back({m.wText, m.lText});
    return out;
}

// Only a part of the prompt, so it is matched with ExpectContaining.
const char kNotStorable[] = "cannot be stored in a survey file";

}  // namespace

// The lines and channels are described first, then both headers are written, then the cells
// channel by channel between StartWriteData and EndWriteData. The fixture writer builds the
// expected bytes on its own, so the comparison covers the headers as well as the cells.
TEST(SurveyWrite, CreatedFileMatchesTheFixtureByteForByte)
{
    const SurveyFixture fx = sixteenLocations();
    const std::string path = kvtest::TestPath("made.kvt");
    {
        CKVFileUtil out;
        ASSERT_EQ(out.SetFileName(path, SVY_CREATE, nullptr), 1);
        for (const auto& l : fx.lines) ASSERT_EQ(out.AddProfileToStructure(l.name, l.count), 1);
        // The cast of the comparison gives record type 1 to the text channel and 0 to the others.
        for (const auto& c : fx.channels)
            ASSERT_EQ(out.AddChannelToStructure(c.name, c.units, DataType(c.dataType), RecordType(c.dataType == 4),
                                                c.width, 0, DisplayFormat(c.displayFormat), c.decimals,
                                                c.templateFormat),
                      1);
        ASSERT_EQ(out.SaveProfileStructure(), 1);
        ASSERT_EQ(out.SaveChannelStructure(), 1);
        ASSERT_EQ(out.StartWriteData(), 1);
        // Even channels element by element, odd ones a block per line.
        for (std::size_t c = 0; c < fx.channels.size(); ++c) {
            const auto& ch = fx.channels[c];
            // k runs on over the lines while j starts again at each one, because the lists of the
            // fixture are not divided by line. Line B therefore starts at k = 10.
            long k = 0;
            for (const auto& l : fx.lines) {
                std::string block;
                // Line C has no locations, so its block stays empty: WriteHuge must accept 0
                // bytes, and the loop over elements makes no call.
                for (long j = 0; j < l.count; ++j, ++k) block += cellBytes(ch, k);
                if (c % 2) {
                    ASSERT_EQ(out.WriteHuge(block.data(), block.size()), 1);
                } else {
                    // Text goes out one character per call, so the ten cells of line A with a
                    // width of 6 take 60 calls. A number goes out whole.
                    const std::size_t size = ch.dataType == 4 ? 1 : SurveyFixture::ElementSize(ch.dataType);
                    for (std::size_t b = 0; b < block.size(); b += size)
                        ASSERT_EQ(out.SaveData(DataType(ch.dataType), block.data() + b), 1);
                }
            }
        }
        ASSERT_EQ(out.EndWriteData(), 1);
        // The close is checked because buffered bytes may fail only here, and it has to come
        // before the file is read back.
        EXPECT_EQ(out.CloseCurFile(), 1);
    }
    EXPECT_EQ(kvtest::ReadBytes(path), fx.Bytes());

    // And it reads back as the records it was made of.
    CKVFileUtil in;
    ASSERT_EQ(in.SetFileName(path, SVY_READ_ONLY, nullptr), 1);
    ASSERT_EQ(in.GetChannelNumber(), 6);
    EXPECT_EQ(in.GetChannelFullName(0), "F(mGal)");
    EXPECT_EQ(in.GetChannelNumDecPlaces(1), 3);
    EXPECT_EQ(in.GetChannelArraySize(4), 6);
    EXPECT_EQ(in.GetTotalLocationNum(0), 16);
    // Every cell of every type reads back as the bytes it was written from.
    for (int c = 0; c < 6; ++c) {
        // Again a count over the whole file, in step with the order in which the cells were
        // written.
        long k = 0;
        for (int l = 0; l < int(fx.lines.size()); ++l)
            for (long j = 0; j < fx.lines[l].count; ++j, ++k) {
                float fv;
                double dv;
                int iv;
                std::int32_t lv;
                std::string sv;
                DataType t;
                // GetData reports the stored type in t, and only the output that belongs to that
                // type is looked at.
                ASSERT_EQ(in.GetData(c, l, j, fv, dv, iv, lv, sv, t), 1);
                ASSERT_EQ(int(t), fx.channels[c].dataType);
                // A short comes back in an int, so it is narrowed to its two stored bytes before
                // the comparison.
                const std::int16_t sh = static_cast<std::int16_t>(iv);
                // Bytes are compared instead of values, so even a rounding in the last bit would
                // be noticed. Types not named here are read from lv.
                const std::string got = t == DT_TEXT     ? sv
                                        : t == DT_FLOAT  ? std::string(reinterpret_cast<const char*>(&fv), 4)
                                        : t == DT_DOUBLE ? std::string(reinterpret_cast<const char*>(&dv), 8)
                                        : t == DT_SHORT  ? std::string(reinterpret_cast<const char*>(&sh), 2)
                                                         : std::string(reinterpret_cast<const char*>(&lv), 4);
                EXPECT_EQ(got, cellBytes(fx.channels[c], k)) << "channel " << c << " line " << l << " at " << j;
            }
    }
}

TEST(SurveyWrite, ACreatedFileKeepsItsBytesWhenTheObjectGoesWithoutAClose)
{
    const std::string path = kvtest::TestPath("unclosed.kvt");
    {
        // The end of this block destroys the object without CloseCurFile, so the destructor has to
        // bring the buffered header to the disk before the bytes are read.
        CKVFileUtil out;
        ASSERT_EQ(out.SetFileName(path, SVY_CREATE, nullptr), 1);
        out.AddProfileToStructure("L", 0);
        out.SaveProfileStructure();
    }
    EXPECT_EQ(kvtest::ReadBytes(path), "PROFILES START\nL,0\nPROFILES END\n");
}

TEST(SurveyWrite, HeaderWritersNeedAnOpenFile)
{
    // No SetFileName is called, so each writer has to notice the missing file itself and return 0.
    CKVFileUtil f;
    EXPECT_EQ(f.SaveProfileStructure(), 0);
    EXPECT_EQ(f.SaveChannelStructure(), 0);
    EXPECT_EQ(f.StartWriteData(), 0);
    EXPECT_EQ(f.EndWriteData(), 0);
    int v = 1;
    EXPECT_EQ(f.SaveData(DT_INT, &v), 0);
    EXPECT_EQ(f.WriteHuge(&v, 4), 0);
    EXPECT_EQ(f.SaveProfileStructureToFile(nullptr), 0);
}

// Marks a channel, a line and single locations, inserts a column, and compares the saved file with
// a fixture that never had the deleted items.
TEST(SurveyWrite, SaveLeavesOutDeletedItemsAndKeepsStoredValues)
{
    const SurveyFixture fx = sixteenLocations();
    const std::string source = writeFixture(fx);
    const std::string sourceBytes = kvtest::ReadBytes(source);
    CKVFileUtil f;
    ASSERT_EQ(f.SetFileName(source, SVY_READ_WRITE, nullptr), 1);
    // The marks are set before the insert, because a new column at position 0 moves the indexes of
    // the channels behind it.
    ASSERT_EQ(f.DeleteChannel(2, 1), 1);  // the int channel
    f.MarkProfileRealIndex(1, 1);  // line B
    f.MarkLocation(0, 3, 1);
    f.MarkLocation(0, 7, 1);
    f.MarkLocation(3, 0, 1);
    ASSERT_EQ(f.InsertColumn(0, DT_FLOAT, "New", "u"), 1);

    // The file that should come out, built independently.
    SurveyFixture want;
    // A loses locations 3 and 7 and drops from 10 to 8, D loses its first and drops from 4 to 3,
    // and B goes entirely. C stays although it is empty: a line is left out for its mark, not for
    // having no locations.
    want.lines = {{"A", 8}, {"C", 0}, {"D", 3}};
    // No values are given, since nothing was written into the new column. The save must give the
    // bytes that the fixture writer makes for such a channel.
    FixtureChannel added;
    added.name = "New";
    added.units = "u";
    added.dataType = 0;
    want.channels.push_back(added);
    // The marks as numbers over the whole file: 3 and 7 in line A, 10 and 11 for the whole of B,
    // and 12 for location 0 of D.
    auto kept = [](long k) {
        return k != 3 && k != 7 && k != 10 && k != 11 && k != 12;
    };
    for (std::size_t c = 0; c < fx.channels.size(); ++c) {
        if (c == 2) continue;
        // The copy keeps the name, units, width and formats of the channel, and only its cells are
        // collected anew.
        FixtureChannel ch = fx.channels[c];
        ch.values.clear();
        ch.texts.clear();
        for (long k = 0; k < 16; ++k) {
            if (!kept(k)) continue;
            if (ch.dataType == 4)
                ch.texts.push_back(fx.channels[c].texts[k]);
            else
                ch.values.push_back(fx.channels[c].values[k]);
        }
        want.channels.push_back(ch);
    }

    kvtest::RecordingTarget bar;
    bar.TextParams(UM_STATUS_PROGRESS, true, true);
    const std::string target = kvtest::TestPath("saved.kvt");
    ASSERT_EQ(f.SaveFile(target, &bar), 1);
    EXPECT_EQ(kvtest::ReadBytes(target), want.Bytes());
    const auto progress = progressOf(bar);
    ASSERT_FALSE(progress.empty());
    // Only the ends of the sequence are fixed here. The steps between them are checked in the next
    // test.
    EXPECT_EQ(progress.front(), (Progress{"START", "0"}));
    EXPECT_EQ(progress.back(), (Progress{"FINISH", "0"}));

    // The open file is untouched by the save; only the insert changed it.
    EXPECT_EQ(f.IsLocMarkedToDelete(0, 3), 1);
    // Six channels and the new one: a channel marked as deleted still counts in the open file.
    EXPECT_EQ(f.GetChannelNumber(), 7);
    // The new column is shown first but stored seventh, so the older channels keep their places in
    // the file.
    EXPECT_EQ(f.GetFileChanIndex(0), 6);
    f.CloseCurFile();
    // The last 9 bytes of the old contents are left out of the comparison, and what stands before
    // them must be unchanged. The file was closed first, so no write is pending.
    EXPECT_EQ(kvtest::ReadBytes(source).substr(0, sourceBytes.size() - 9),
              sourceBytes.substr(0, sourceBytes.size() - 9));
    // Nothing but the two files is left in the folder.
    EXPECT_EQ(filesInTestDir(), (std::vector<std::string>{"saved.kvt", "survey.kvt"}));
}

TEST(SurveyWrite, SaveProgressOfThreeChannelsOneDeleted)
{
    SurveyFixture s;
    s.lines = {{"L", 3}};
    for (const char* name : {"a", "b", "c"}) {
        FixtureChannel c;
        c.name = name;
        c.values = {1, 2, 3};
        s.channels.push_back(c);
    }
    CKVFileUtil f;
    ASSERT_EQ(f.SetFileName(writeFixture(s), SVY_READ_WRITE, nullptr), 1);
    f.DeleteChannel(1, 1);
    kvtest::RecordingTarget bar;
    bar.TextParams(UM_STATUS_PROGRESS, true, true);
    ASSERT_EQ(f.SaveFile(kvtest::TestPath("out.kvt"), &bar), 1);
    // The steps 0, 33 and 66 are thirds cut to whole numbers, so the deleted channel counts as a
    // step too. With only the two kept channels the step would be 50.
    EXPECT_EQ(progressOf(bar), (std::vector<Progress>{{"START", "0"},
                                                      {"File Saving", "0"},
                                                      {"File Saving", "0"},
                                                      {"File Saving", "33"},
                                                      {"File Saving", "66"},
                                                      {"FINISH", "0"}}));
    CKVFileUtil back;
    ASSERT_EQ(back.SetFileName(kvtest::TestPath("out.kvt"), SVY_READ_ONLY, nullptr), 1);
    ASSERT_EQ(back.GetChannelNumber(), 2);
    EXPECT_EQ(back.GetChannelName(1), "c");
    // Channel a fills 3 locations of 8 bytes, so c starts 24 bytes after it and the deleted b
    // leaves no gap.
    EXPECT_EQ(back.GetOffset(1, -1, 0), back.GetOffset(0, -1, 0) + 3 * 8);
}

// The old file can survive only if the new contents are completed elsewhere before they take its
// place.
TEST(SurveyWrite, FailedSaveLeavesTheOldFileAsItWas)
{
    const SurveyFixture fx = sixteenLocations();
    CKVFileUtil f;
    ASSERT_EQ(f.SetFileName(writeFixture(fx), SVY_READ_WRITE, nullptr), 1);
    const std::string target = kvtest::TestPath("user.kvt");
    const std::string old = "PROFILES START\nold contents the user wants to keep\n";
    writeBytes(target, old);
    // Taken when both files exist, so a temporary file left behind by the failed save would show
    // as an extra name.
    const auto before = filesInTestDir();

    kvtest::RecordingTarget bar;
    bar.TextParams(UM_STATUS_PROGRESS, true, true);
    kvtest::PromptRecorder prompts;
    prompts.Expect("File could not be saved", IDOK);
    {
        // The new file cannot grow past half of what it needs.
        FileSizeLimit limit(fx.Bytes().size() / 2);
        EXPECT_EQ(f.SaveFile(target, &bar), 0);
    }
    ASSERT_FALSE(prompts.Seen().empty());
    EXPECT_EQ(prompts.Seen()[0].caption, "Save File");
    EXPECT_EQ(kvtest::ReadBytes(target), old);
    EXPECT_EQ(filesInTestDir(), before);
    // The progress bar was taken down.
    ASSERT_FALSE(progressOf(bar).empty());
    EXPECT_EQ(progressOf(bar).back(), (Progress{"FINISH", "0"}));

    // Once there is room the same save goes through.
    EXPECT_EQ(f.SaveFile(target, &bar), 1);
    EXPECT_EQ(kvtest::ReadBytes(target), fx.Bytes());
}

TEST(SurveyWrite, SaveRefusalsAndTheTargetsPermissions)
{
    const SurveyFixture fx = sixteenLocations();
    CKVFileUtil f;
    ASSERT_EQ(f.SetFileName(writeFixture(fx), SVY_READ_WRITE, nullptr), 1);
    kvtest::RecordingTarget bar;
    {
        // A folder that does not exist: refused before any progress.
        kvtest::PromptRecorder prompts;
        prompts.Expect("File could not be saved", IDOK);
        EXPECT_EQ(f.SaveFile(kvtest::TestPath("no/such/folder.kvt"), &bar), 0);
        // No message of any kind was sent, so no progress bar is left to take down.
        EXPECT_TRUE(bar.Messages().empty());
    }
    {
        // A file another opener holds for writing is not replaced under it.
        const std::string held = writeFixture(fx, "held.kvt");
        // The holder stays open until the end of the block, which covers both refusals. Each save
        // needs its own expected prompt.
        CKVFileUtil holder;
        ASSERT_EQ(holder.SetFileName(held, SVY_READ_WRITE, nullptr), 1);
        kvtest::PromptRecorder prompts;
        prompts.Expect("File could not be saved", IDOK);
        EXPECT_EQ(f.SaveFile(held, &bar), 0);
        // Nor is the open file itself.
        prompts.Expect("File could not be saved", IDOK);
        EXPECT_EQ(f.SaveFile(f.GetKVFileName(), &bar), 0);
    }
    // A replaced file keeps its permissions.
    const std::string target = kvtest::TestPath("private.kvt");
    writeBytes(target, "x");
    // A mode that a newly created file would not normally have, so the check fails if the
    // replacement brings its own.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(f.SaveFile(target, &bar), 1);
    struct stat st { };
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // The mask removes the file type, which st_mode holds along with the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The value arguments of WriteData stand in the order float, double, int, long, text. The three
// lines of the fixture have 2, 0 and 3 locations.
TEST(SurveyWrite, CellsWrittenInPlace)
{
    SurveyFixture s = kvtest::AllTypesFixture();
    CKVFileUtil f;
    ASSERT_EQ(f.SetFileName(writeFixture(s), SVY_READ_WRITE, nullptr), 1);
    float fv;
    double dv;
    int iv;
    std::int32_t lv;
    std::string sv;
    DataType t;
    // Text: cut to the width of 6, or filled with blanks. The type argument is not what decides.
    ASSERT_EQ(f.WriteData(4, 0, 0, 0, 0, 0, 0, "ABCDEFGH", DT_DOUBLE), 1);
    f.GetData(4, 0, 0, fv, dv, iv, lv, sv, t);
    EXPECT_EQ(sv, "ABCDEF");
    ASSERT_EQ(f.WriteData(4, 2, 1, 0, 0, 0, 0, "xy", DT_TEXT), 1);
    f.GetData(4, 2, 1, fv, dv, iv, lv, sv, t);
    EXPECT_EQ(sv, "xy    ");
    // Shorts not strictly inside the range become the missing value.
    struct Case {
        int in;
        int stored;
    } shorts[] = {{40000, 32767}, {-32767, 32767}, {-32766, -32766}, {12, 12}};
    // The limits are exclusive: -32766 is the lowest value kept, while -32767 and the too large
    // 40000 are both stored as 32767.
    for (const auto& c : shorts) {
        ASSERT_EQ(f.WriteData(5, 2, 2, 0, 0, c.in, 0, "", DT_SHORT), 1);
        f.GetData(5, 2, 2, fv, dv, iv, lv, sv, t);
        EXPECT_EQ(iv, c.stored) << c.in;
    }
    ASSERT_EQ(f.WriteData(3, 2, 0, 0, 0, 0, -123456, "", DT_LONG), 1);
    f.GetData(3, 2, 0, fv, dv, iv, lv, sv, t);
    EXPECT_EQ(lv, -123456);
    ASSERT_EQ(f.WriteData(1, -1, 4, 0, 2.5, 0, 0, "", DT_DOUBLE), 1);  // line -1: counted over the file
    f.GetData(1, 2, 2, fv, dv, iv, lv, sv, t);
    EXPECT_EQ(dv, 2.5);

    // Cells that are not in the file are not written.
    const std::string before = kvtest::ReadBytes(f.GetKVFileName());
    // The last channel is 5, so 6 is the first index outside.
    EXPECT_EQ(f.WriteData(6, 0, 0, 1, 1, 1, 1, "", DT_FLOAT), 0);
    EXPECT_EQ(f.WriteData(0, 0, 2, 1, 1, 1, 1, "", DT_FLOAT), 0);  // line 0 has 2 locations
    EXPECT_EQ(f.WriteData(0, 1, 0, 1, 1, 1, 1, "", DT_FLOAT), 0);  // line 1 has none
    EXPECT_EQ(f.WriteData(0, 7, 0, 1, 1, 1, 1, "", DT_FLOAT), 0);
    // The file has 5 locations, so 4 was the last one and 5 is refused.
    EXPECT_EQ(f.WriteData(0, -1, 5, 1, 1, 1, 1, "", DT_FLOAT), 0);
    EXPECT_EQ(kvtest::ReadBytes(f.GetKVFileName()), before);

    CKVFileUtil reader;
    ASSERT_EQ(reader.SetFileName(writeFixture(s, "ro.kvt"), SVY_READ_ONLY, nullptr), 1);
    // The cell exists, so only the read-only opening can be the reason for the 0.
    EXPECT_EQ(reader.WriteData(0, 0, 0, 1, 1, 1, 1, "", DT_FLOAT), 0);
}

TEST(SurveyWrite, FailedWritesAreReported)
{
    const std::string path = writeFixture(kvtest::AllTypesFixture());
    const long length = static_cast<long>(kvtest::ReadBytes(path).size());
    {
        // WriteHuge shows the error and gives 0.
        CKVFileUtil f;
        ASSERT_EQ(f.SetFileName(path, SVY_READ_WRITE, nullptr), 1);
        // From the end of the file any further byte would pass the limit, which is set to the
        // present length.
        f.file.SeekToEnd();
        kvtest::PromptRecorder prompts;
        prompts.ExpectContaining("disk is full", IDOK);
        FileSizeLimit limit(length);
        const char block[16] = {};
        EXPECT_EQ(f.WriteHuge(block, sizeof block), 0);
        EXPECT_EQ(f.WriteProfChanDataToFile(block, sizeof block, 0, 0, 0), 1);  // inside the file: fine
    }
    {
        // Buffered writes of a created file: the error reaches the caller of the write, or CloseCurFile says 0.
        CKVFileUtil out;
        ASSERT_EQ(out.SetFileName(kvtest::TestPath("new.kvt"), SVY_CREATE, nullptr), 1);
        out.AddProfileToStructure("L", 1);
        ASSERT_EQ(out.SaveProfileStructure(), 1);
        // The header takes 32 bytes, but SaveProfileStructure only buffered it. The limit of 8 is
        // therefore first met when the close writes it out.
        FileSizeLimit limit(8);
        EXPECT_EQ(out.CloseCurFile(), 0);
        // The file counts as closed even though the close reported a failure.
        EXPECT_EQ(out.IsFileOpen(), 0);
    }
    {
        CKVFileUtil out;
        ASSERT_EQ(out.SetFileName(kvtest::TestPath("new2.kvt"), SVY_CREATE, nullptr), 1);
        out.AddProfileToStructure("L", 1);
        ASSERT_EQ(out.SaveProfileStructure(), 1);
        // Declared after out, so it is destroyed first and the destructor of out runs without the
        // limit.
        FileSizeLimit limit(8);
        EXPECT_THROW(out.EndWriteData(), CFileException);
    }
}

TEST(SurveyWrite, NamesTheHeaderCannotHoldAreRefused)
{
    CKVFileUtil f;
    ASSERT_EQ(f.SetFileName(writeFixture(kvtest::AllTypesFixture()), SVY_READ_WRITE, nullptr), 1);
    const std::string before = kvtest::ReadBytes(f.GetKVFileName());
    // The header puts a name and its count on one line with a comma between them, so a comma or a
    // line break inside a name would be read as the end of a field.
    const std::string bad[] = {"a,b", "line\nfeed", "cr\r", ","};
    for (const auto& text : bad) {
        kvtest::PromptRecorder prompts;
        // One prompt for each of the eight calls below. A new call in this loop needs a higher
        // count.
        for (int k = 0; k < 8; ++k) prompts.ExpectContaining(kNotStorable, IDOK);
        EXPECT_EQ(f.AddProfileToStructure(text, 3), 0) << text;
        EXPECT_EQ(f.AddChannelToStructure(text, "m", DT_DOUBLE, RT_NUMERIC, 1, 0, DF_FIXED, 2, -1), 0) << text;
        EXPECT_EQ(f.AddChannelToStructure("ok", text, DT_DOUBLE, RT_NUMERIC, 1, 0, DF_FIXED, 2, -1), 0) << text;
        // Only the units are bad here, so this overload must check them as well as the name.
        KVChannelStruct c;
        c.units = text;
        EXPECT_EQ(f.AddChannelToStructure(c), 0) << text;
        EXPECT_EQ(f.SetChannelFullName(0, text, "m"), 0) << text;
        EXPECT_EQ(f.RenameProfile(0, text), 0) << text;
        EXPECT_EQ(f.InsertColumn(0, DT_DOUBLE, "X2", text), 0) << text;
        EXPECT_EQ(f.InsertCharColumn(0, text, "", 4), 0) << text;
    }
    EXPECT_EQ(f.GetProfileNumber(), 3);
    EXPECT_EQ(f.GetChannelNumber(), 6);
    EXPECT_EQ(f.GetChannelFullName(0), "F(mGal)");
    EXPECT_EQ(kvtest::ReadBytes(f.GetKVFileName()), before);
    // Everything else is taken, blanks and all.
    EXPECT_EQ(f.SetChannelFullName(0, "Grav ity", "m Gal;"), 1);
    EXPECT_EQ(f.RenameProfile(0, "L 10/a"), 1);
    std::string name;
    long count = 0;
    int mark = 0;
    f.GetProfileInfo(0, name, count, mark);
    EXPECT_EQ(name, "L 10/a");
}
