/*
 * Exercises the export path of a survey program: picking lines and channels, the dialog around
 * that choice, and the writers for XYZ text, worksheets and survey files. Writer tests lay down a
 * small survey with a fixture, open it through CKVFileUtil, export it, and check the result byte
 * by byte, through a Python reader, or by reading it back. The XYZ and worksheet writers are given
 * their lines by AdjustProfileToSelected before Write, while the survey file writer takes them as
 * an argument of Write. The writers get the open CKVFileUtil by pointer, so it is declared before
 * them and outlives them.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kv/core/KVDateTime.h"
#include "kv/core/KVFileUtil.h"
#include "kv/exchange/ascii_reader.h"
#include "kv/exchange/ascii_settings.h"
#include "kv/exchange/excel_export.h"
#include "kv/exchange/export_dlg.h"
#include "kv/exchange/kvt_export.h"
#include "kv/exchange/xyz_export.h"
#include "kv/sys/folders.h"
#include "kv/testing/file_limit.h"
#include "kv/testing/responder.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/help.h"

using namespace kvx;

namespace {
namespace fs = std::filesystem;

// Reads in binary mode so that CR LF pairs and zero bytes arrive unchanged for the byte
// comparisons. A file that can't be opened gives an empty string, so a missing golden file shows
// up as a mismatch and not as an error of its own.
std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns what the shell command printed on standard output. The exit status is dropped, so
// callers that want a failing script to be noticed add 2>&1 and let its error text spoil the
// comparison. If the pipe can't be opened the result is empty.
std::string run(const std::string& command)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char b[4096];
    // Appends by count and not as a C string, so zero bytes in the output survive; a read of 0
    // bytes ends the loop.
    for (std::size_t n; (n = std::fread(b, 1, sizeof b, p)) > 0;) out.append(b, n);
    ::pclose(p);
    return out;
}

// Lists the test folder without .config and .local. The names are sorted because
// directory_iterator promises no order, and the caller compares against a fixed list.
std::vector<std::string> folderEntries()
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(kvtest::TestDir())) {
        const std::string n = e.path().filename().string();
        if (n != ".config" && n != ".local") names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Two lines of three locations: a float with three decimals and units, a short with a missing value, a date; the
// second location of the second line is marked deleted.
struct Survey {
    // Stays open on the written survey for the life of the struct; writers are handed its address,
    // so the Survey must outlive them.
    CKVFileUtil f;
    std::string path;
    Survey()
    {
        kvtest::SurveyFixture s;
        // The space, dot and colon are there on purpose: the XYZ writer has to turn them into
        // underscores, giving L_1 and L2_b_x.
        s.lines = {{"L 1", 3}, {"L2.b:x", 3}};
        kvtest::FixtureChannel a, b, d;
        a.name = "Total Field", a.units = "nT", a.dataType = 0, a.displayFormat = 0, a.decimals = 3;
        // Values run through all lines in one flat list, so location j of line i is entry 3 * i +
        // j. Entry 3, 1000.125, is the first location of the second line.
        a.values = {1.25, -2.5, kvtest::kMissing, 1000.125, 0.0005, 123456.75};
        b.name = "S", b.dataType = 5, b.displayFormat = 0, b.decimals = 0,
        b.values = {7, kvtest::kMissing, -32767, 42, -1, 0};
        d.name = "Day", d.dataType = 1, d.displayFormat = 3, d.decimals = 0, d.templateFormat = 0;
        d.values = {2003.5, 2003.6, 2004.0, 2010.25, kvtest::kMissing, 1999.99};
        s.channels = {a, b, d};
        path = s.Write(kvtest::TestPath("survey.kvt"));
        EXPECT_EQ(f.SetFileName(path, SVY_READ_ONLY, nullptr), 1);
        // Line index 1, location index 1, which is flat entry 3 * 1 + 1 = 4: 0.0005, -1 and the
        // missing date must not appear in an export.
        f.MarkLocation(1, 1, 1);
    }
};

// Exports both lines of the survey and returns the file's bytes. The file stays in the test folder
// under the given name, so a test can also hand it to another reader afterwards.
std::string xyz(Survey& s, bool labelAsChannel, bool pointId, bool units, std::vector<int> positions = {0, 1, 2},
                const std::string& name = "out.xyz")
{
    const std::string out = kvtest::TestPath(name);
    CExportToXYZFile x(&s.f, out, nullptr);
    std::vector<std::string> lines;
    x.FillProfileArray(lines);
    int chosen[] = {0, 1};
    // The array holds line indices, not names, and its length is passed separately;
    // FillProfileArray's names are not needed for the choice.
    x.AdjustProfileToSelected(2, chosen);
    EXPECT_EQ(x.Write(positions, labelAsChannel, pointId, units), 1);
    return bytesOf(out);
}
}  // namespace

// ------------------------------------------------------------------------------------------------ selection

TEST(ExportSelection, MovesKeepTheUsersOrderAndTheFileOrder)
{
    CExportSelection m;
    m.SetLineNames({"L1", "L2", "L3"});
    m.SetLineIndices({0, 1, 2});
    m.SetChannelNames({"X", "Y"});
    m.Open();
    const auto names = [&](int list) {
        return m.lists[list].Names(m.ItemsOf(list));
    };
    using Names = std::vector<std::string>;
    for (int item : {2, 0, 0}) {  // L3, then L1, then L2 (each the item at that place of what is left)
        m.SelectionChanged(EL_LINES, item, false, false);
        m.MoveOut(EL_LINES);
    }
    EXPECT_EQ(names(EL_EXPORT_LINES), (Names{"L3", "L1", "L2"}));
    // Entry 0 is sent back three times, so the lines return as L3, L1, L2. The left list still
    // ends up as L1, L2, L3, because it keeps the order of the file and not the order of return.
    for (int k = 0; k < 3; ++k) {
        m.SelectionChanged(EL_EXPORT_LINES, 0, false, false);
        m.MoveOut(EL_EXPORT_LINES);
    }
    EXPECT_EQ(names(EL_LINES), (Names{"L1", "L2", "L3"}));
    m.MoveAll(true, true);
    EXPECT_EQ(names(EL_EXPORT_LINES), (Names{"L1", "L2", "L3"}));
    EXPECT_TRUE(names(EL_LINES).empty());

    std::vector<int> lines, positions;
    std::string message;
    // All lines are chosen but no channel is, so Accept refuses and names the channels. Further
    // down the lines are emptied while a channel stays chosen, which brings out the other message.
    EXPECT_FALSE(m.Accept(lines, positions, message));
    EXPECT_EQ(message, "Select Channel(s) to Export");
    m.SelectionChanged(EL_COLUMNS, 1, false, false);
    m.MoveOut(EL_COLUMNS);
    EXPECT_TRUE(m.Accept(lines, positions, message));
    EXPECT_EQ(lines, (std::vector<int>{0, 1, 2}));
    // Accept reports positions in the original channel list: Y was entry 1 there, though it is
    // entry 0 of the export list.
    EXPECT_EQ(positions, (std::vector<int>{1}));
    m.MoveAll(true, false);
    EXPECT_FALSE(m.Accept(lines, positions, message));
    EXPECT_EQ(message, "Select Profile(s) to Export");
}

TEST(ExportSelection, ShiftAndCtrlAnchors)
{
    CExportSelection m;
    m.SetLineNames({"a", "b", "c", "d", "e", "f", "g"});
    m.SetLineIndices({0, 1, 2, 3, 4, 5, 6});
    m.Open();
    // Turns the per-entry flags into the indices that are set, so the expectations can be written
    // as short index lists.
    const auto selected = [&](int list) {
        std::vector<int> out;
        for (std::size_t k = 0; k < m.lists[list].selected.size(); ++k)
            if (m.lists[list].selected[k]) out.push_back(static_cast<int>(k));
        return out;
    };
    // The anchor of an existing list starts at its first entry.
    m.SelectionChanged(EL_LINES, 5, true, false);
    // A Shift press on entry 5 takes the whole range from the anchor at 0, both ends included.
    EXPECT_EQ(selected(EL_LINES), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    m.MoveOut(EL_LINES);
    EXPECT_EQ(m.lists[EL_EXPORT_LINES].items, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(m.lists[EL_LINES].items, (std::vector<int>{6}));
    // The export list's anchor is the last entry moved in; a Shift press above it moves the anchor there.
    m.SelectionChanged(EL_EXPORT_LINES, 2, true, false);
    EXPECT_EQ(selected(EL_EXPORT_LINES), (std::vector<int>{2, 3, 4, 5}));
    // Ctrl toggles stand as the list made them.
    m.lists[EL_EXPORT_LINES].selected = {true, false, false, false, true, false};
    // The flags are filled in by hand because no list box is attached here; with Ctrl,
    // SelectionChanged must leave them alone and only record the set entries, 0 and 4, without
    // dropping 0.
    m.SelectionChanged(EL_EXPORT_LINES, 4, false, true);
    EXPECT_EQ(m.lists[EL_EXPORT_LINES].recorded, (std::vector<int>{0, 4}));
    // "<<" clears what was recorded: a following "<" moves nothing.
    m.MoveAll(true, false);
    m.MoveOut(EL_EXPORT_LINES);
    EXPECT_TRUE(m.lists[EL_EXPORT_LINES].items.empty());
    // The one line that had stayed behind plus the six sent back make seven again.
    EXPECT_EQ(m.lists[EL_LINES].items.size(), 7u);

    // A fresh export list: the first Shift press selects only the pressed entry and becomes the anchor.
    CExportSelection n;
    n.SetLineNames({"a", "b", "c"});
    n.SetLineIndices({0, 1, 2});
    n.Open();
    n.MoveAll(true, true);
    // -1 stands for no anchor yet. It is set by hand so that the check does not depend on the
    // anchor that MoveAll leaves behind.
    n.lists[EL_EXPORT_LINES].anchor = -1;
    n.SelectionChanged(EL_EXPORT_LINES, 1, true, false);
    EXPECT_EQ(n.lists[EL_EXPORT_LINES].anchor, 1);
    EXPECT_EQ(n.lists[EL_EXPORT_LINES].selected, (std::vector<bool>{false, true, false}));
}

// Two lines share the name A, so looking a chosen line up by its name could not tell them apart.
// Taking entry 2 and then entry 0 must give the file indices 9 and 4, in the order they were
// moved.
TEST(ExportSelection, LinesOfOneNameResolveToTheirOwnIndices)
{
    CExportSelection m;
    m.SetLineNames({"A", "B", "A"});
    m.SetLineIndices({4, 7, 9});
    m.SetChannelNames({"X"});
    m.Open();
    m.SelectionChanged(EL_LINES, 2, false, false);
    m.MoveOut(EL_LINES);
    m.SelectionChanged(EL_LINES, 0, false, false);
    m.MoveOut(EL_LINES);
    m.MoveAll(false, true);
    std::vector<int> lines, positions;
    std::string message;
    ASSERT_TRUE(m.Accept(lines, positions, message));
    EXPECT_EQ(lines, (std::vector<int>{9, 4}));
}

TEST(ExportDialog, ClicksWithShiftAndCtrlBuildTheLists)
{
    kvtest::Responder r;
    // The handler is registered before DoModal because that call blocks; the handler then drives
    // the dialog from inside it, and the value it returns is the one the test expects from
    // DoModal.
    r.ExpectDialog<CExportDlg>(IDD_EXPORT, [&r](CExportDlg& dlg) -> std::intptr_t {
        CListBox& lines = dlg.m_lists[EL_LINES];
        EXPECT_EQ(lines.GetCount(), 4);
        EXPECT_EQ(lines.GetSel(0), 1);
        EXPECT_FALSE(dlg.GetDlgItem(4091)->IsWindowEnabled());
        EXPECT_FALSE(dlg.GetDlgItem(4046)->IsWindowEnabled());
        // Ctrl presses on the second and fourth line, then ">".
        const auto press = [&](CListBox& box, int item, unsigned mods) {
            CRect rect;
            box.GetItemRect(item, &rect);
            kvtest::ClickAt(&box, rect.CenterPoint(), mods);
        };
        // The plain press replaces the initial selection of entry 0; without it the Ctrl press
        // would leave L0 selected and three lines would move.
        press(lines, 1, kvtest::None);
        press(lines, 3, kvtest::Ctrl);
        kvtest::ClickItem(&dlg, 4008);
        EXPECT_EQ(dlg.Model().lists[EL_EXPORT_LINES].Names(dlg.Model().lineItems),
                  (std::vector<std::string>{"L1", "L3"}));
        // A Shift press from the first column selects the range; a double click moves one.
        CListBox& columns = dlg.m_lists[EL_COLUMNS];
        // The anchor is still at entry 0, so Shift on entry 1 selects X and Y, and two columns
        // move.
        press(columns, 1, kvtest::Shift);
        kvtest::ClickItem(&dlg, 4012);
        EXPECT_EQ(dlg.m_lists[EL_EXPORT_COLUMNS].GetCount(), 2);
        // The prompt has to be announced before OnOK raises it. The click on 4010 empties the
        // export lines while the two columns stay, so OnOK complains about profiles and the dialog
        // stays open.
        r.Expect("Select Profile(s) to Export", IDOK);
        kvtest::ClickItem(&dlg, 4010);
        dlg.OnOK();
        EXPECT_FALSE(dlg.KVEnded());
        // Fills the export lines again, this time with all four, so that the closing IDOK finds a
        // valid choice. That is why the test reads back 0 to 3 and not L1 and L3.
        kvtest::ClickItem(&dlg, 4007);
        return IDOK;
    });
    CExportDlg dlg;
    dlg.SetLineNames({"L0", "L1", "L2", "L3"});
    dlg.SetLineIndices({0, 1, 2, 3});
    dlg.SetChannelNames({"X", "Y", "Z"});
    dlg.EnablePointId(FALSE);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    int count = 0;
    int* chosen = nullptr;
    // Hands over an array allocated with new[], which the caller must delete[]. The same pointer
    // is reused for the channels, so the first array is freed before the second call.
    dlg.GetSelectedLines(count, chosen);
    EXPECT_EQ(std::vector<int>(chosen, chosen + count), (std::vector<int>{0, 1, 2, 3}));
    delete[] chosen;
    dlg.GetSelectedChannels(count, chosen);
    EXPECT_EQ(std::vector<int>(chosen, chosen + count), (std::vector<int>{0, 1}));
    delete[] chosen;
    EXPECT_FALSE(dlg.m_lineLabelAsChannel);
}

// ------------------------------------------------------------------------------------------------ XYZ

TEST(XyzExport, GoldenFilesForEveryOption)
{
    Survey s;
    const std::string golden = KV_GOLDEN_DIR;
    for (int option = 0; option < 8; ++option) {
        // The three low bits of the option number are the three switches: option 5 is binary 101,
        // so line label and units are on and point ids are off. The golden files are numbered the
        // same way, so changing the bit order would mismatch them.
        const bool label = option & 1, id = option & 2, units = option & 4;
        const std::string made = xyz(s, label, id, units);
        const std::string name = "xyz_" + std::to_string(option) + ".xyz";
        // With the variable set, the golden file is replaced first and the check below then
        // compares the export with itself. The stream is a temporary, closed at the end of the
        // statement, so the bytes are on disk before they are read.
        if (std::getenv("KV_WRITE_GOLDEN")) std::ofstream(golden + "/" + name, std::ios::binary) << made;
        EXPECT_EQ(made, bytesOf(golden + "/" + name)) << name;
    }
}

TEST(XyzExport, AnIndependentReaderFindsEveryValueAtItsPrecision)
{
    Survey s;
    xyz(s, false, true, true);
    // The script prints a title record, then a line record for each line and a record for each
    // location, separated by tabs. Error output is merged in so that a script failure is visible
    // in the mismatch.
    const std::string out = run("/usr/bin/python3 " KV_PEERS_DIR "/read_xyz.py " + kvtest::TestPath("out.xyz") +
                                " 2>&1");
    // What the survey holds, printed the long way (printf, the core's date text).
    CKVDateTime dates;
    // A title sits right-aligned in 20 places with five spaces after it: S() gets 17 spaces in
    // front. Titles must not exceed 20 characters, since the subtraction is unsigned and would
    // wrap around.
    const auto pad = [](const std::string& t) {
        return std::string(20 - t.size(), ' ') + t + "     ";
    };
    std::string expected = "title\t/ " + pad("POINT_ID") + pad("Total_Field(nT)") + pad("S()") + pad("Day()") + "\n";
    const char* lines[] = {"L_1", "L2_b_x"};
    // Missing values appear here in their stored form, 1e30 for float and double and 32767 for the
    // short; the loop below turns them into the star the export prints.
    const double a[] = {1.25, -2.5, 1e30, 1000.125, 0.0005, 123456.75};
    const int sv[] = {7, 32767, -32767, 42, -1, 0};
    const double d[] = {2003.5, 2003.6, 2004.0, 2010.25, 1e30, 1999.99};
    for (int line = 0; line < 2; ++line) {
        expected += std::string("line\t") + lines[line] + "\n";
        for (int j = 0; j < 3; ++j) {
            // Skips the deleted location. The point ids are not renumbered for it: the second line
            // gives 2_1 and then 2_3.
            if (line == 1 && j == 1) continue;
            const int k = 3 * line + j;
            char av[64], idv[32];
            // The detour through float matters because the channel stores floats; formatting the
            // double directly could round the last decimal differently from the file.
            std::snprintf(av, sizeof av, "%.3f", static_cast<double>(static_cast<float>(a[k])));
            std::snprintf(idv, sizeof idv, "%d_%d", line + 1, j + 1);
            std::string date;
            dates.GetStringDate(d[k], 0, date);
            expected += std::string("record\t") + idv + "\t" + (a[k] == 1e30 ? "*" : av) + "\t" +
                        (sv[k] == 32767 ? "*" : std::to_string(sv[k])) + "\t" + (d[k] == 1e30 ? "*" : date) + "\n";
        }
    }
    EXPECT_EQ(out, expected);
}

TEST(XyzExport, ALongValueWidensItsColumnAndTheLocaleChangesNothing)
{
    kvtest::SurveyFixture f;
    f.lines = {{"A", 2}};
    kvtest::FixtureChannel big;
    // With nine decimals the first value needs 15 + 1 + 9 = 25 characters, more than the usual 20,
    // so the column has to grow instead of cutting the number.
    big.name = "Big", big.dataType = 1, big.displayFormat = 0, big.decimals = 9, big.values = {123456789012345.5, 0.5};
    f.channels = {big};
    CKVFileUtil file;
    ASSERT_EQ(file.SetFileName(f.Write(kvtest::TestPath("big.kvt")), SVY_READ_ONLY, nullptr), 1);
    CExportToXYZFile x(&file, kvtest::TestPath("big.xyz"), nullptr);
    int line = 0;
    x.AdjustProfileToSelected(1, &line);
    ASSERT_EQ(x.Write({0}, true, false, false), 1);
    const std::string made = bytesOf(kvtest::TestPath("big.xyz"));
    // The line label keeps its 20 places, 19 spaces and the A, and the wide value follows after
    // the five separating spaces. The search includes CR LF, so nothing may come after the value's
    // own five spaces.
    EXPECT_NE(made.find("  " + std::string(19, ' ') + "A     123456789012345.500000000     \r\n"), std::string::npos)
        << made;

    // German uses a decimal comma, so number formatting that followed the C locale would write
    // 0,500000000 in the second file and break the comparison.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is missing";
    CExportToXYZFile again(&file, kvtest::TestPath("big2.xyz"), nullptr);
    again.AdjustProfileToSelected(1, &line);
    ASSERT_EQ(again.Write({0}, true, false, false), 1);
    // The locale belongs to the whole process, so it goes back to C before the results are
    // compared and before later tests run.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(bytesOf(kvtest::TestPath("big2.xyz")), made);
}

TEST(XyzExport, TheColumnReaderReadsTheExportBack)
{
    Survey s;
    // Only the float and the short are exported; the date column is left out of the round trip.
    xyz(s, false, false, false, {0, 1});
    CAsciiFileReader reader;
    ASSERT_EQ(reader.OpenAsciiFile(kvtest::TestPath("out.xyz")), 1);
    CAsciiImportSettings settings;
    // Settings work on the reader's own channels and preview lines through pointers, so the reader
    // has to stay alive. Analyse and ApplyKinds come before the import, which then takes the row
    // count they settled on.
    settings.channels = &reader.Channels();
    settings.previewLines = &reader.PreviewLines();
    settings.Analyse();
    settings.ApplyKinds();
    CKVFileUtil back;
    ASSERT_EQ(back.SetFileName(kvtest::TestPath("back.kvt"), SVY_CREATE, nullptr), 1);
    ASSERT_EQ(reader.ImportWithSettings(&back, settings.rowsToSkip, -1), 1);
    // A second CKVFileUtil opens the file, so the checks concern what reached the disk and not
    // what the importing object still holds.
    CKVFileUtil f;
    ASSERT_EQ(f.SetFileName(kvtest::TestPath("back.kvt"), SVY_READ_ONLY, nullptr), 1);
    ASSERT_EQ(f.GetProfileNumber(), 2);
    std::string name;
    long count = 0;
    int deleted = 0;
    f.GetProfileInfo(1, name, count, deleted);
    // The export wrote L2_b_x; the import turns the name into capitals. Two locations are left, as
    // the deleted one was never written.
    EXPECT_EQ(name, "L2_B_X");
    EXPECT_EQ(count, 2);
    long n = 0;
    double* v = nullptr;
    f.FillDblArrTotalChanData(0, n, v, 0, -1);
    // Three locations of the first line and two of the second come back in one array; the star was
    // read as missing and returns as 1e30, for the short channel below as well. Each array is the
    // caller's to delete[].
    EXPECT_EQ(std::vector<double>(v, v + n), (std::vector<double>{1.25, -2.5, 1e30, 1000.125, 123456.75}));
    delete[] v;
    f.FillDblArrTotalChanData(1, n, v, 0, -1);
    EXPECT_EQ(std::vector<double>(v, v + n), (std::vector<double>{7, 1e30, -32767, 42, 0}));
    delete[] v;
}

// ------------------------------------------------------------------------------------------------ worksheet

TEST(ExcelExport, TheBytesOfATwoByTwoSheet)
{
    kvtest::SurveyFixture f;
    f.lines = {{"A", 1}};
    kvtest::FixtureChannel x, t;
    x.name = "X", x.dataType = 1, x.values = {2.5};
    t.name = "T", t.dataType = 4, t.width = 2, t.texts = {"ab"};
    f.channels = {x, t};
    CKVFileUtil file;
    ASSERT_EQ(file.SetFileName(f.Write(kvtest::TestPath("s.kvt")), SVY_READ_ONLY, nullptr), 1);
    CExportToExcel e(&file, kvtest::TestPath("s.xls"), nullptr);
    int line = 0;
    e.AdjustProfileToSelected(1, &line);
    ASSERT_EQ(e.Write({0, 1}, true, false), 0 + 1);
    const std::string made = bytesOf(kvtest::TestPath("s.xls"));
    // Copied out before the bytes are compared, so the sheet is kept for inspection even when the
    // comparison fails.
    fs::copy_file(kvtest::TestPath("s.xls"), kvtest::ArtefactPath("worksheet_2x2.xls"),
                  fs::copy_options::overwrite_existing);
    // The length is given explicitly here and below because the records contain zero bytes, at
    // which a plain C string would end.
    std::string expected("\x09\x00\x04\x00\x02\x00\x10\x00", 8);
    // NUMBER (1, 1) 2.5 with format 3; then LABELs LINE, X, T, A, ab.
    expected += std::string("\x03\x00\x0F\x00\x01\x00\x01\x00\x00\x03\x00", 11) +
                std::string("\x00\x00\x00\x00\x00\x00\x04\x40", 8);
    // Builds one text cell record. Its length counts 8 bytes of row, column, three zeros and text
    // size, plus the text: label(1, 2, "ab") has length 10. Only the low byte of each number is
    // filled in, so rows and columns must stay below 256 and texts below 248 characters.
    const auto label = [](int row, int col, const std::string& text) {
        std::string r("\x04\x00", 2);
        r += static_cast<char>(8 + text.size());
        r += '\0';
        r += static_cast<char>(row);
        r += '\0';
        r += static_cast<char>(col);
        r += '\0';
        r += std::string("\x00\x00\x00", 3);
        r += static_cast<char>(text.size());
        return r + text;
    };
    // Cell (1, 1) is absent from the labels because it is the number record above; the expected
    // stream puts numbers ahead of all labels, the titles included.
    expected += label(0, 0, "LINE") + label(0, 1, "X") + label(0, 2, "T") + label(1, 0, "A") + label(1, 2, "ab");
    expected += std::string("\x0A\x00\x00\x00", 4);
    EXPECT_EQ(made, expected);
}

TEST(ExcelExport, XlrdReadsEveryCellAsTheSurveyHoldsIt)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 2}, {"L2", 1}};
    kvtest::FixtureChannel a, b, c, t, d;
    a.name = "A", a.dataType = 0, a.values = {1.5, kvtest::kMissing, -2.25};
    b.name = "B", b.dataType = 1, b.values = {0.1, 1e-300, 3};
    c.name = "C", c.dataType = 3, c.values = {42, kvtest::kMissing, -7};
    // The first text is longer than the 255 characters a cell can take, since its size is a single
    // byte; the shorter ones show the padding to the channel's width.
    t.name = "T", t.dataType = 4, t.width = 300, t.texts = {std::string(300, 'x'), "*", "plain"};
    d.name = "D", d.dataType = 1, d.displayFormat = 3, d.templateFormat = 0,
    d.values = {2003.5, 2004, kvtest::kMissing};
    f.channels = {a, b, c, t, d};
    CKVFileUtil file;
    ASSERT_EQ(file.SetFileName(f.Write(kvtest::TestPath("s.kvt")), SVY_READ_ONLY, nullptr), 1);
    CExportToExcel e(&file, kvtest::TestPath("s.xls"), nullptr);
    int lines[] = {0, 1};
    e.AdjustProfileToSelected(2, lines);
    // Chosen C, A, B, T, D: the columns come in display order.
    ASSERT_EQ(e.Write({2, 0, 1, 3, 4}, false, true), 1);
    const std::string out = run("/usr/bin/python3 " KV_PEERS_DIR "/read_xls.py " + kvtest::TestPath("s.xls") + " 2>&1");
    fs::copy_file(kvtest::TestPath("s.xls"), kvtest::ArtefactPath("worksheet_cells.xls"),
                  fs::copy_options::overwrite_existing);
    CKVDateTime dates;
    std::string d0, d1;
    // The date texts come from the core's own conversion, so the test checks that the cell agrees
    // with it and not a particular date style.
    dates.GetStringDate(2003.5, 0, d0);
    dates.GetStringDate(2004, 0, d1);
    std::ostringstream expected;
    // Six rows are the titles, two LINE rows and three locations; six columns are the point id and
    // five channels. A missing number becomes a text cell with a star. Texts are padded to 300 and
    // cut to 255, so "plain" is followed by 250 spaces.
    expected << "size\t6\t6\n"
             << "0\t0\tt\tPOINT_ID\n0\t1\tt\tA\n0\t2\tt\tB\n0\t3\tt\tC\n0\t4\tt\tT\n0\t5\tt\tD\n"
             << "1\t0\tt\tLINE L1\n"
             << "2\t0\tt\t1_1\n2\t1\tn\t1.5\n2\t2\tn\t"
             << "0.1"
             << "\n2\t3\tn\t42.0\n2\t4\tt\t" << std::string(255, 'x') << "\n2\t5\tt\t" << d0 << "\n"
             << "3\t0\tt\t1_2\n3\t1\tt\t*\n3\t2\tn\t1e-300\n3\t3\tt\t*\n3\t4\tt\t*" << std::string(254, ' ')
             << "\n3\t5\tt\t" << d1 << "\n"
             << "4\t0\tt\tLINE L2\n"
             << "5\t0\tt\t2_1\n5\t1\tn\t-2.25\n5\t2\tn\t3.0\n5\t3\tn\t-7.0\n5\t4\tt\tplain"
             << std::string(295, ' ').substr(0, 250) << "\n5\t5\tt\t*\n";
    EXPECT_EQ(out, expected.str());
    // The int 42 is a NUMBER with format index 2, the double 0.1 one with index 3.
    const std::string bytes = bytesOf(kvtest::TestPath("s.xls"));
    // The reader's output shows values but not formats, hence the search in the raw bytes. The
    // doubles are copied from memory as they stand, which matches the sheet's byte order on a
    // little-endian machine.
    double fortyTwo = 42.0, tenth = 0.1;
    EXPECT_NE(bytes.find(std::string("\x03\x00\x0F\x00\x02\x00\x03\x00\x00\x02\x00", 11) +
                         std::string(reinterpret_cast<const char*>(&fortyTwo), 8)),
              std::string::npos);
    EXPECT_NE(bytes.find(std::string("\x03\x00\x0F\x00\x02\x00\x02\x00\x00\x03\x00", 11) +
                         std::string(reinterpret_cast<const char*>(&tenth), 8)),
              std::string::npos);
}

TEST(ExcelExport, SheetsAtTheFormatsLimitsOpenAndOneMoreIsRefused)
{
    struct Case {
        long rows;  // locations of the one line; the sheet has a title row and a LINE row more
        int channels;
        bool fits;
    } cases[] = {{16382, 1, true}, {16383, 1, false}, {1, 256, true}, {1, 257, false}};
    // The limits are tried from both sides: 16382 locations plus the title and LINE rows make
    // exactly 16384 rows, and one more is refused. Point ids and line labels are off, so the
    // column count equals the channel count.
    for (const auto& c : cases) {
        kvtest::SurveyFixture f;
        f.lines = {{"L", c.rows}};
        for (int k = 0; k < c.channels; ++k) {
            kvtest::FixtureChannel ch;
            ch.name = "C" + std::to_string(k), ch.dataType = 5;
            ch.values.assign(static_cast<std::size_t>(c.rows), 3);
            f.channels.push_back(ch);
        }
        CKVFileUtil file;
        ASSERT_EQ(file.SetFileName(f.Write(kvtest::TestPath("s.kvt")), SVY_READ_ONLY, nullptr), 1);
        const std::string out = kvtest::TestPath("limit.xls");
        // A sheet from an earlier case would otherwise still be there, and the exists check after
        // a refusal would find that one.
        fs::remove(out);
        CExportToExcel e(&file, out, nullptr);
        int line = 0;
        e.AdjustProfileToSelected(1, &line);
        std::vector<int> positions(static_cast<std::size_t>(c.channels));
        for (int k = 0; k < c.channels; ++k) positions[static_cast<std::size_t>(k)] = k;
        kvtest::Responder r;
        if (!c.fits) r.ExpectContaining("an Excel 2.x worksheet holds at most 16384 rows and 256 columns.", IDOK);
        EXPECT_EQ(e.Write(positions, false, false), c.fits ? 1 : 0);
        EXPECT_EQ(fs::exists(out), c.fits);
        if (c.fits) {
            // Only the first line, with the sheet's size, is wanted; a sheet of 16384 rows would
            // print a great deal more.
            const std::string size = run("/usr/bin/python3 " KV_PEERS_DIR "/read_xls.py " + out +
                                         " 2>/dev/null | head -1");
            EXPECT_EQ(size, "size\t" + std::to_string(c.rows + 2) + "\t" + std::to_string(c.channels) + "\n");
        }
    }
}

// ------------------------------------------------------------------------------------------------ survey file

TEST(KvtExport, ChosenLinesAndChannelsInTheirOrder)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 2}, {"L2", 1}, {"L3", 3}};
    kvtest::FixtureChannel x, y, z, t;
    x.name = "X", x.dataType = 1, x.values = {1, 2, 3, 4, 5, 6};
    y.name = "Y", y.dataType = 0, y.values = {1, 2, 3, 4, 5, 6};
    z.name = "Z", z.units = "m", z.dataType = 5, z.values = {-32767, -32767, 7, 8, 10, kvtest::kMissing};
    // The literal "g\0h" ends at its zero byte when it becomes a string, so the entry is set again
    // below with an explicit length of 4.
    t.name = "T", t.dataType = 4, t.width = 4, t.texts = {"ab", "cd", "ef", "g\0h", "ij", "kl"};
    t.texts[3] = std::string("g\0h ", 4);
    f.channels = {x, y, z, t};
    CKVFileUtil file;
    ASSERT_EQ(file.SetFileName(f.Write(kvtest::TestPath("s.kvt")), SVY_READ_ONLY, nullptr), 1);
    // The second location of L3, flat entry 2 + 1 + 1 = 4, which holds 5, 10 and "ij".
    file.MarkLocation(2, 1, 1);
    CExportToKVTFile e(&file, kvtest::TestPath("o.kvt"), nullptr);
    // Lines L3 and L1, then channels Z, T and X: both lists are out of file order, and the export
    // must follow them as given.
    ASSERT_EQ(e.Write({2, 0}, {2, 3, 0}), 1);
    const std::string made = bytesOf(kvtest::TestPath("o.kvt"));
    // The whole file is searched, data included, so values added to this test must not have a
    // stored byte of 13.
    EXPECT_EQ(made.find('\r'), std::string::npos);
    CKVFileUtil back;
    ASSERT_EQ(back.SetFileName(kvtest::TestPath("o.kvt"), SVY_READ_ONLY, nullptr), 1);
    ASSERT_EQ(back.GetProfileNumber(), 2);
    std::string name;
    long count = 0;
    int deleted = 0;
    back.GetProfileInfo(0, name, count, deleted);
    EXPECT_EQ(name + ":" + std::to_string(count), "L3:2");
    back.GetProfileInfo(1, name, count, deleted);
    EXPECT_EQ(name + ":" + std::to_string(count), "L1:2");
    EXPECT_EQ(back.GetChannelName(0), "Z");
    EXPECT_EQ(back.GetChannelUnits(0), "m");
    EXPECT_EQ(back.GetChannelName(2), "X");
    long n = 0;
    float* fv = nullptr;
    double* dv = nullptr;
    int* iv = nullptr;
    std::int32_t* lv = nullptr;
    char* cv = nullptr;
    back.FillCorArrTotalChanData(0, n, fv, dv, iv, lv, cv, 0, -1);
    // The stored shorts as they were, the missing marker and -32767 included.
    ASSERT_NE(iv, nullptr);
    // L3 gives 8 and the missing value, with the deleted 10 gone, then L1 gives its two shorts.
    // Missing is the largest int in this array, unlike the 1e30 of the double version, and -32767
    // must stay an ordinary value.
    EXPECT_EQ(std::vector<int>(iv, iv + n), (std::vector<int>{8, 2147483647, -32767, -32767}));
    delete[] iv;
    char* text = nullptr;
    back.FillCharArrTotalChanData(1, n, text, 0, -1);
    // Four texts of width 4 lie end to end without terminators, so the array is read by its length
    // of 16; the zero byte inside the first text must survive the copy.
    EXPECT_EQ(std::string(text, 16), std::string("g\0h ", 4) + "kl  " + "ab  " + "cd  ");
    delete[] text;
    back.FillDblArrTotalChanData(2, n, dv, 0, -1);
    EXPECT_EQ(std::vector<double>(dv, dv + n), (std::vector<double>{4, 6, 1, 2}));
    delete[] dv;
}

// ------------------------------------------------------------------------------------------------ failures

TEST(ExportFailures, AFullDiskLeavesTheOldFileAndNothingElse)
{
    Survey s;
    for (int writer = 0; writer < 3; ++writer) {
        const char* names[] = {"old.xyz", "old.xls", "old.kvt"};
        const std::string target = kvtest::TestPath(names[writer]);
        std::ofstream(target) << "the old file";
        kvtest::Responder r;
        // The empty text matches whatever the writer says; what counts is that it reports the
        // failure, and the check further down demands exactly one prompt.
        r.ExpectContaining("", IDOK);
        // Starts at a value Write is not expected to return, so the 0 checked below must come from
        // the failed export.
        int result = -1;
        int lines[] = {0, 1};
        {
            // Limits file sizes only inside this block, so that the export runs out of room while
            // the checks and the next writer's old file are unaffected.
            kvtest::FileSizeLimit full(60);
            if (writer == 0) {
                CExportToXYZFile x(&s.f, target, nullptr);
                x.AdjustProfileToSelected(2, lines);
                result = x.Write({0, 1, 2}, true, true, true);
            } else if (writer == 1) {
                CExportToExcel x(&s.f, target, nullptr);
                x.AdjustProfileToSelected(2, lines);
                result = x.Write({0, 1, 2}, true, true);
            } else {
                CExportToKVTFile x(&s.f, target, nullptr);
                result = x.Write({0, 1}, {0, 1, 2});
            }
        }
        EXPECT_EQ(result, 0) << names[writer];
        EXPECT_EQ(bytesOf(target), "the old file") << names[writer];
        EXPECT_EQ(r.SeenPrompts().size(), 1u) << names[writer];
    }
    // The three old files and the survey are all that may remain. A half-written file left beside
    // the target would show here, and one left in the temp folder on the next line.
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"old.kvt", "old.xls", "old.xyz", "survey.kvt"}));
    EXPECT_TRUE(fs::is_empty(KVUserKavrelTempFolder(true)));
}

TEST(ExportDialog, HelpOpensTheSaveAsPage)
{
    std::vector<std::string> opened;
    // Stands in for the browser: it records the address and reports success. It holds a reference
    // to the local vector, so it must not stay installed after the test.
    KVSetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    CWinApp program("Kavrel");
    program.m_pszHelpFilePath = KVHelpFolder();
    kvtest::Responder r;
    r.ExpectDialog<CExportDlg>(IDD_EXPORT, [](CExportDlg& dlg) -> std::intptr_t {
        kvtest::ClickItem(&dlg, 4068);
        return IDCANCEL;
    });
    CExportDlg dlg;
    dlg.SetLineNames({"L"});
    dlg.SetLineIndices({0});
    dlg.SetChannelNames({"X"});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Removed before the assertion below, which leaves the test at once when it fails and would
    // otherwise leave the opener pointing at a destroyed vector.
    KVSetUrlOpener({});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/save_other_formats.htm"), std::string::npos) << opened[0];
}
