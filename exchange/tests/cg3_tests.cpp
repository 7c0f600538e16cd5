// Scintrex CG3 dumps: blocks, columns and A lines, the channels and values of an import, sorting by time, the
// column dialog and the dumps that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>

#include "kv/core/KVFileUtil.h"
#include "kv/exchange/binary_import.h"
#include "kv/exchange/cg3_reader.h"
#include "kv/exchange/engine.h"
#include "kv/sys/folders.h"
#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/help.h"
#include "test_files.h"

namespace {
namespace fs = std::filesystem;

// TILT X and # REJ contain a blank, and a single blank is all that parts DUR from # REJ, so the
// row cannot be cut by counting blanks alone. Ten names have to come out of it.
const char* kColumns = "  STATION  GRAV.   SD.   TILT X  TILT Y  TEMP   E.T.C.  DUR # REJ  TIME\n";

// Builds a block header between two rows of dashes. Either argument may be null and leaves out its
// own entry; with both null the survey and client rows are missing as well, and the header has
// three rows instead of five.
std::string header(const char* line, const char* date)
{
    std::string s = "------------------------------------------------\n        CG-3M SURVEY\n";
    if (line || date) {
        s += "Survey name:  S1  Instr. S/N: 123\n";
        s += std::string("Client: X  ") + (line ? std::string("LINE: ") + line + " GRID: 1" : "") +
             (date ? std::string(" DATE: ") + date + " TIME: 10" : "") + "\n";
    }
    return s + "------------------------------------------------\n";
}

// Writes ten values in the order of kColumns. A row with any other count is skipped by the import,
// so a change to one of the two needs the same change in the other.
std::string station(const char* name, const char* grav, const char* rej, const char* time)
{
    return std::string("  ") + name + "  " + grav + "  0.010  1  -2  0.5  -0.1  60  " + rej + "  " + time + "\n";
}

// Two blocks with A lines; the second block's stations out of time order; one station line of a wrong count.
std::string dump()
{
    // The middle block has neither name nor date, and its one station has four values instead of
    // ten. The asterisk stands for a missing gravity value, and 40000 is more than a short can
    // hold. The expected texts below quote row numbers of this dump, so adding a row changes them.
    return header("7.", "2003/05/12") + kColumns + station("12.", "2345.123", "0", "10:15:00") + "A  12.5\n" +
           station("13.", "2345.5", "40000", "10:20:00") + "A  13.5\n" + station("14.", "*", "3", "10:25:00") +
           "A  14.5\n" + header(nullptr, nullptr) + kColumns + "  15.  1 2 3\n" + header("8", "2003/05/13") + kColumns +
           station("21.", "2400.25", "1", "11:30:00") + "A  2.5\n" + station("20.", "2400.5", "2", "11:00:00") +
           "A  3.5\n";
}

// Imports the text through the engine and the column dialog and returns what the saved file holds,
// or an empty result if the import fails. A note has to be given exactly when the dump contains
// rows that will be skipped.
kvtest::ReadBack importCg3(const std::string& text, bool sort, const char* note = nullptr)
{
    const std::string source = kvtest::WriteTestFile("survey.dmp", text);
    const std::string target = kvtest::TestPath("survey.kvt");
    fs::remove(target);
    kvtest::Responder responder;
    responder.ExpectSaveFile(target);
    responder.ExpectDialog<CCG3DumpDlg>(4062, [sort](CCG3DumpDlg& dlg) -> std::intptr_t {
        dlg.CheckDlgButton(4082, sort);
        // The dates are written with four-digit years.
        for (int k = 0; k < dlg.m_dates.GetCount(); ++k)
            if (dlg.m_dates.GetItemData(k) == 0) dlg.m_dates.SetCurSel(k);
        // SetCurSel sends no notification, so the handler that takes over the chosen date format
        // has to be called here.
        dlg.OnDateFormat();
        // The dialog is ended with the id of its import button, not with IDOK.
        return 4079;
    });
    if (note) responder.Expect(note, IDOK);
    CKVFileUtil file;
    std::string chosen;
    if (CRazIdiEngine(&file).RunImport(source, IF_CG3, &chosen, nullptr) != 1) return {};
    return kvtest::ReadSurvey(target);
}
}  // namespace

TEST(Cg3Reader, BlocksColumnsAndALines)
{
    CCG3DumpReader r;
    ASSERT_TRUE(r.ReadDump(dump()));
    // The reader adds A: as an eleventh column after the ten of the header row, because the dump
    // has A lines.
    EXPECT_EQ(r.Columns(), (std::vector<std::string>{"STATION", "GRAV.", "SD.", "TILT X", "TILT Y", "TEMP", "E.T.C.",
                                                     "DUR", "# REJ", "TIME", "A:"}));
    // Runs parallel to Columns, with 1 for a column that is imported unless the user changes it:
    // STATION, GRAV., E.T.C., TIME and A:.
    EXPECT_EQ(r.Flags(), (std::vector<int>{1, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1}));
    EXPECT_TRUE(r.HasALines());
    ASSERT_EQ(r.Blocks().size(), 3u);
    // A header without LINE: repeats the name before it; without DATE: it has no date.
    EXPECT_EQ(r.Blocks()[0].name + " " + r.Blocks()[0].date, "7. 2003/05/12");
    EXPECT_EQ(r.Blocks()[1].name + " " + r.Blocks()[1].date, "7. ");
    EXPECT_EQ(r.Blocks()[2].name, "8");
    // A first block without LINE: is the line LINE1.
    CCG3DumpReader unnamed;
    ASSERT_TRUE(unnamed.ReadDump(header(nullptr, nullptr) + kColumns + station("1", "2", "3", "10:00:00")));
    EXPECT_EQ(unnamed.Blocks()[0].name, "LINE1");
    EXPECT_FALSE(unnamed.HasALines());
    // Without A lines the extra column is not added, and the ten of the header row remain.
    EXPECT_EQ(unnamed.Columns().size(), 10u);
}

TEST(Cg3Import, ChannelsValuesAndSortingByTime)
{
    // Row 17 follows from the dump: 5 header rows, the column row and 6 rows of stations and A
    // lines make 12, the short header and its column row end at 16, and the incomplete station
    // comes next.
    const char* note = "1 station line(s) without the number of values of the column header were skipped; the first "
                       "is line 17 of the file.";
    for (bool sort : {false, true}) {
        std::vector<std::string> names;
        const kvtest::ReadBack r = importCg3(dump(), sort, note);
        ASSERT_TRUE(r.opened) << sort;
        // The block of no whole station is a line of none.
        EXPECT_EQ(r.lines, (std::vector<std::string>{"7.:3", "7.:0", "8:2"}));
        EXPECT_EQ(r.names, (std::vector<std::string>{"STATION", "GRAV.", "E.T.C.", "TIME", "Height", "Date"}));
        // Sorting works inside a line and leaves the order of the lines alone. Station 21 was read
        // at 11:30 and station 20 at 11:00, so only the last two values change places. The
        // asterisk gives 1e30.
        EXPECT_EQ(r.channels[1],
                  (std::vector<double>{2345.123, 2345.5, 1e30, sort ? 2400.5 : 2400.25, sort ? 2400.25 : 2400.5}));
        // Heights come from the A lines and must move with their stations when these are sorted.
        EXPECT_EQ(r.channels[4], (std::vector<double>{12.5, 13.5, 14.5, sort ? 3.5 : 2.5, sort ? 2.5 : 3.5}));
        // Times are stored as decimal hours: 10:15:00 is 10 + 15 / 60 = 10.25.
        EXPECT_EQ(r.channels[3][0], 10.25);
        CKVDateTime dt;
        double may12 = 0, may13 = 0;
        // Format 0 is the one the dialog handler selected, so both sides read the dates in the
        // same way.
        dt.GetDoubleDate("2003/05/12", 0, may12);
        dt.GetDoubleDate("2003/05/13", 0, may13);
        // The date comes from the block header and is repeated for each station of the block,
        // three times for the first and twice for the last.
        EXPECT_EQ(r.channels[5], (std::vector<double>{may12, may12, may12, may13, may13}));
    }
    // The station text: upper case, trailing point removed, padded to the width.
    CKVFileUtil o;
    ASSERT_EQ(o.SetFileName(kvtest::TestPath("survey.kvt"), SVY_READ_ONLY, nullptr), 1);
    EXPECT_EQ(o.GetChannelDataType(0), DT_TEXT);
    long n = 0;
    char* block = nullptr;
    o.FillCharArrTotalChanData(0, n, block, 0, -1);
    // Stops the test before the block is read if the five stations are not there.
    ASSERT_EQ(n, 5);
    // The two stations are 8 characters each with no terminator between them, so the length must
    // be given.
    EXPECT_EQ(std::string(block, 16), "12      13      ");
    // FillCharArrTotalChanData allocates the block, and the caller has to release it with
    // delete[].
    delete[] block;
    EXPECT_TRUE(fs::is_empty(KVUserKavrelTempFolder(true)));
}

TEST(Cg3Import, RejectsAsShortAndTheColumnDialog)
{
    const std::string source = kvtest::WriteTestFile("survey.dmp", dump());
    kvtest::Responder responder;
    responder.ExpectSaveFile(kvtest::TestPath("survey.kvt"));
    responder.ExpectDialog<CCG3DumpDlg>(4062, [](CCG3DumpDlg& dlg) -> std::intptr_t {
        EXPECT_TRUE(dlg.GetDlgItem(4079)->IsWindowEnabled());
        // These are the five columns that the reader flags with 1.
        EXPECT_EQ(dlg.m_toImport.GetCount(), 5);
        // Nothing selected: a message each, nothing moves.
        dlg.OnAdd();
        dlg.OnRemove();
        EXPECT_EQ(dlg.m_toImport.GetCount(), 5);
        // Emptying the import list must close the import button; adding a single column opens it
        // again.
        for (int k = 0; k < dlg.m_toImport.GetCount(); ++k) dlg.m_toImport.SetSel(k, TRUE);
        dlg.OnRemove();
        EXPECT_FALSE(dlg.GetDlgItem(4079)->IsWindowEnabled());
        for (int k = 0; k < dlg.m_inFile.GetCount(); ++k) dlg.m_inFile.SetSel(k, dlg.m_inFile.GetText(k) == "# REJ");
        dlg.OnAdd();
        EXPECT_TRUE(dlg.GetDlgItem(4079)->IsWindowEnabled());
        return 4079;
    });
    responder.Expect("Please, select Column Header from \"Columns in File\" list", IDOK);
    responder.Expect("Please, select Column Header from \"Columns to Import\" list", IDOK);
    // Part of the text is enough here, as the full wording is checked by the test above.
    responder.ExpectContaining("station line(s)", IDOK);
    CKVFileUtil file;
    std::string chosen;
    ASSERT_EQ(CRazIdiEngine(&file).RunImport(source, IF_CG3, &chosen, nullptr), 1);
    const kvtest::ReadBack r = kvtest::ReadSurvey(kvtest::TestPath("survey.kvt"));
    // Date is written although the dialog's list held only # REJ.
    EXPECT_EQ(r.names, (std::vector<std::string>{"# REJ", "Date"}));
    // 40000 does not fit a short and becomes missing. The sort box is left alone, and the last two
    // values stay in file order.
    EXPECT_EQ(r.channels[0], (std::vector<double>{0, 1e30, 3, 1, 2}));
}

TEST(Cg3Import, DumpsThatCannotBeRead)
{
    // The garbage text is built with its length of 13, since it starts with a zero byte that would
    // otherwise end it at once. The unclosed header is cut at 80 characters, before its second row
    // of dashes.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"garbage", std::string("\x00\x01\x02 ------- \xff", 13)},
        {"header never closed", header("7", "2003/05/12").substr(0, 80)},
        {"no station", header("7", "2003/05/12") + kColumns},
    };
    for (const auto& c : cases) {
        const std::string source = kvtest::WriteTestFile("survey.dmp", c.text);
        kvtest::Responder responder;
        responder.ExpectSaveFile(kvtest::TestPath("survey.kvt"));
        responder.Expect("The file holds no Scintrex CG3 survey data.", IDOK);
        CKVFileUtil file;
        std::string chosen;
        EXPECT_EQ(CRazIdiEngine(&file).RunImport(source, IF_CG3, &chosen, nullptr), 0) << c.what;
        // The user has already chosen a target name, but a dump without data must not leave a file
        // there.
        EXPECT_FALSE(fs::exists(kvtest::TestPath("survey.kvt"))) << c.what;
    }
    // A block cut inside a station line keeps its whole stations; a 300-character station name is read whole.
    const std::string name(300, 'N');
    const kvtest::ReadBack r = importCg3(header("7", "2003/05/12") + kColumns +
                                             station(name.c_str(), "1", "0", "10:00:00") + "A 1\n  17  2345.1  0.01",
                                         false,
                                         "1 station line(s) without the number of values of the column header "
                                         "were skipped; the first is line 9 of the file.");
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"7:1"}));
}

TEST(InstrumentImportDialogs, HelpOpensThePageOfEach)
{
    std::vector<std::string> opened;
    // Records each address instead of opening a browser, and reports success to the dialog.
    KVSetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // AfxGetApp returns the application object that exists, so one has to be created before the
    // help path can be set.
    CWinApp program("Kavrel");
    AfxGetApp()->m_pszHelpFilePath = KVHelpFolder();
    {
        std::vector<std::string> columns = {"STATION"};
        std::vector<int> flags = {1};
        kvtest::Responder r;
        r.ExpectDialog<CCG3DumpDlg>(IDD_CG3_DUMP, [&](CCG3DumpDlg& dlg) -> std::intptr_t {
            kvtest::ClickItem(&dlg, 4068);
            return IDCANCEL;
        });
        CCG3DumpDlg(columns, flags).DoModal();
    }
    {
        std::vector<BinaryColumnInfo> columns;
        kvtest::Responder r;
        r.ExpectDialog<CBinaryImportDlg>(IDD_BINARY_IMPORT, [&](CBinaryImportDlg& dlg) -> std::intptr_t {
            kvtest::ClickItem(&dlg, 4068);
            return IDCANCEL;
        });
        CBinaryImportDlg dlg("records.bin");
        // The dialog works on the caller's vector through this pointer, so the vector must live
        // until DoModal returns.
        dlg.columns = &columns;
        dlg.DoModal();
    }
    // The opener refers to the local vector opened, so it has to be replaced before the test
    // returns, and also before the ASSERT below, which can leave early.
    KVSetUrlOpener({});
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0].find("/cg3_import.htm"), std::string::npos) << opened[0];
    EXPECT_NE(opened[1].find("/binary_import.htm"), std::string::npos) << opened[1];
    // The recorded address alone would look right even if the help folder had no such page.
    for (const char* page : {"cg3_import.htm", "binary_import.htm"})
        EXPECT_TRUE(fs::exists(KVHelpFolder() + "/" + page)) << page;
}
