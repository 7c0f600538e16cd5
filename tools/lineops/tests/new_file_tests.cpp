// New KVT File: the rows the buttons and cells make, the type rules, the file name, the bytes of the written
// file (read with Python's struct) and the file read back by the core; the refusals and a failed write.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <QApplication>
#include <QComboBox>

#include "NewKVTFileDlg.h"
#include "kv/lineops/LineOps.h"
#include "kv/testing/file_limit.h"
#include "kv/ui/app.h"
#include "tool_fixture.h"

namespace {

// Types text into a cell of a list as a user does: opens its editor, writes, closes it.
void typeInto(CListCtrl& list, int row, int column, const std::string& text)
{
    ASSERT_TRUE(list.StartCellEdit(row, column));
    list.GetCellEditor()->SetWindowText(text);
    list.EndCellEdit(true);
}

void chooseType(CListCtrl& list, int row, const std::string& type)
{
    ASSERT_TRUE(list.StartCellEdit(row, 1));
    auto* combo = qobject_cast<QComboBox*>(list.GetCellEditor()->Widget());
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(combo->findText(QString::fromStdString(type)));
    list.EndCellEdit(true);
}

// The button's click notice to the dialog. (A click given right after a cell edit does not always reach the
// button offscreen, so the notices go straight to the dialog.)
void press(CDialog& d, int id)
{
    d.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
}

std::vector<std::string> columnCells(CNewKVTFileDlg& d, int column)
{
    std::vector<std::string> out;
    for (int k = 0; k < d.m_columnList.GetItemCount(); ++k) out.push_back(d.m_columnList.GetItemText(k, column));
    return out;
}

// A click on a row: it alone is selected.
void pick(CListCtrl& list, int row)
{
    for (int other : list.SelectedItems()) list.SetItemState(other, 0, LVIS_SELECTED);
    list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
}

int selected(CListCtrl& list)
{
    const std::vector<int> rows = list.SelectedItems();
    return rows.empty() ? -1 : rows.front();
}

std::string python(const std::string& script)
{
    const std::string path = kvtest::TestPath("check.py");
    std::ofstream(path) << script;
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((std::string(KV_PYTHON " '") + path + "'").c_str(), "r"), pclose);
    char buffer[512];
    std::size_t n;
    while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
    return out;
}

// A design: lines of 10 and 5 points, a Single Float column and a Characters column of width 8.
std::intptr_t design(CNewKVTFileDlg& d)
{
    press(d, IDC_NF_ADD_LINE);
    press(d, IDC_NF_ADD_LINE);
    typeInto(d.m_lineList, 1, 1, "5");
    typeInto(d.m_lineList, 0, 0, "North 1");
    press(d, IDC_NF_ADD_COLUMN);
    press(d, IDC_NF_ADD_COLUMN);
    chooseType(d.m_columnList, 1, "Characters");
    typeInto(d.m_columnList, 1, 2, "8");
    typeInto(d.m_columnList, 1, 0, "Name");
    press(d, IDC_NF_ADD_COLUMN);
    chooseType(d.m_columnList, 2, "Short Integer");
    press(d, IDC_NF_ADD_COLUMN);
    chooseType(d.m_columnList, 3, "Long Integer");
    press(d, IDC_NF_ADD_COLUMN);
    chooseType(d.m_columnList, 4, "Double Float");
    return IDOK;
}

}  // namespace

TEST(NewKVTFile, RowsFromButtonsAndCells)
{
    CNewKVTFileDlg dlg;
    kvtest::Responder r;
    r.ExpectDialog<CNewKVTFileDlg>(IDD_NEW_KVT_FILE, [](CNewKVTFileDlg& d) -> std::intptr_t {
        EXPECT_EQ(d.GetWindowText(), "New KVT File");
        EXPECT_EQ(d.m_columnList.GetColumnHeading(2), "Field Length");
        EXPECT_EQ(d.m_lineList.GetColumnHeading(1), "# Points");
        EXPECT_EQ(d.m_tips.GetText(d.GetDlgItem(IDC_NF_COLUMN_DOWN)), "Move Selected Column Down");
        EXPECT_EQ(d.m_tips.GetText(d.GetDlgItem(IDC_NF_DELETE_LINE)), "Delete Line");
        // Three columns, the first deleted, one more: the number is the row count plus one.
        for (int k = 0; k < 3; ++k) press(d, IDC_NF_ADD_COLUMN);
        pick(d.m_columnList, 0);
        press(d, IDC_NF_DELETE_COLUMN);
        EXPECT_EQ(selected(d.m_columnList), 0);
        press(d, IDC_NF_ADD_COLUMN);
        EXPECT_EQ(columnCells(d, 0), (std::vector<std::string>{"Ch2", "Ch3", "Ch3"}));
        EXPECT_EQ(selected(d.m_columnList), 2);
        EXPECT_EQ(columnCells(d, 1), (std::vector<std::string>{"Single Float", "Single Float", "Single Float"}));
        EXPECT_EQ(columnCells(d, 2), (std::vector<std::string>{"4", "4", "4"}));

        // Type changes: Short, then Long, resets width and decimals; Characters gets width 1, what it shows.
        chooseType(d.m_columnList, 0, "Short Integer");
        EXPECT_EQ(d.m_columnList.GetItemText(0, 2), "2");
        EXPECT_EQ(d.m_columnList.GetCellKind(0, 2), CListCtrl::Text);
        chooseType(d.m_columnList, 0, "Long Integer");
        EXPECT_EQ(d.m_columns[0].dataType, DT_LONG);
        EXPECT_EQ(d.m_columns[0].arraySize, 1);
        EXPECT_EQ(d.m_columns[0].numDecPlaces, 2);
        EXPECT_EQ(d.m_columnList.GetItemText(0, 2), "4");
        chooseType(d.m_columnList, 1, "Double Float");
        chooseType(d.m_columnList, 1, "Characters");
        EXPECT_EQ(d.m_columns[1].dataType, DT_TEXT);
        EXPECT_EQ(d.m_columns[1].recordType, RT_TEXT);
        EXPECT_EQ(d.m_columns[1].arraySize, 1);
        EXPECT_EQ(d.m_columns[1].numDecPlaces, 0);
        EXPECT_EQ(d.m_columnList.GetItemText(1, 2), "1");
        EXPECT_EQ(d.m_columnList.GetCellKind(1, 2), CListCtrl::EditCell);
        typeInto(d.m_columnList, 1, 2, "12");
        EXPECT_EQ(d.m_columns[1].arraySize, 12);

        // Moves: a row moves with its record; the last row down and the first up change nothing.
        EXPECT_EQ(selected(d.m_columnList), 1);  // the type change selected its row
        press(d, IDC_NF_COLUMN_DOWN);
        EXPECT_EQ(columnCells(d, 1), (std::vector<std::string>{"Long Integer", "Single Float", "Characters"}));
        EXPECT_EQ(selected(d.m_columnList), 2);
        press(d, IDC_NF_COLUMN_DOWN);
        EXPECT_EQ(columnCells(d, 1), (std::vector<std::string>{"Long Integer", "Single Float", "Characters"}));
        press(d, IDC_NF_COLUMN_UP);
        press(d, IDC_NF_COLUMN_UP);
        press(d, IDC_NF_COLUMN_UP);
        EXPECT_EQ(columnCells(d, 1), (std::vector<std::string>{"Characters", "Long Integer", "Single Float"}));
        EXPECT_EQ(columnCells(d, 2), (std::vector<std::string>{"12", "4", "4"}));
        EXPECT_EQ(d.m_columns[0].dataType, DT_TEXT);
        EXPECT_EQ(d.m_columns[0].arraySize, 12);
        EXPECT_EQ(selected(d.m_columnList), 0);
        // With no row selected nothing moves.
        d.m_columnList.SetItemState(0, 0, LVIS_SELECTED);
        press(d, IDC_NF_COLUMN_DOWN);
        press(d, IDC_NF_DELETE_COLUMN);
        EXPECT_EQ(columnCells(d, 1), (std::vector<std::string>{"Characters", "Long Integer", "Single Float"}));

        // Lines: the default name and 10 points; "abc" points store 0 and the cell keeps its text.
        press(d, IDC_NF_ADD_LINE);
        press(d, IDC_NF_ADD_LINE);
        EXPECT_EQ(d.m_lineList.GetItemText(1, 0), "Line2");
        EXPECT_EQ(d.m_lineList.GetItemText(1, 1), "10");
        typeInto(d.m_lineList, 1, 1, "abc");
        EXPECT_EQ(d.m_lines[1].locationNum, 0);
        EXPECT_EQ(d.m_lineList.GetItemText(1, 1), "abc");
        press(d, IDC_NF_LINE_UP);
        EXPECT_EQ(d.m_lines[0].name, "Line2");
        press(d, IDC_NF_DELETE_LINE);
        EXPECT_EQ(d.m_lines.size(), 1u);
        EXPECT_EQ(d.m_lineList.GetItemText(0, 0), "Line1");

        // A name with a comma or a line break is refused where typed; the cell shows the old name again.
        for (const char* bad : {"A,B", "A\nB"}) {
            kvtest::Responder inner;
            inner.ExpectContaining("may not contain a comma or a line break", IDOK);
            typeInto(d.m_lineList, 0, 0, bad);
            EXPECT_EQ(d.m_lines[0].name, "Line1");
            EXPECT_EQ(d.m_lineList.GetItemText(0, 0), "Line1");
        }
        {
            kvtest::Responder inner;
            inner.ExpectContaining("may not contain a comma", IDOK);
            typeInto(d.m_columnList, 2, 0, "X,Y");
            EXPECT_EQ(d.m_columns[2].name, "Ch3");
        }
        // Empty and duplicate names are taken as typed.
        typeInto(d.m_columnList, 2, 0, "Ch2");
        EXPECT_EQ(d.m_columns[2].name, "Ch2");
        return IDCANCEL;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(r.Done());
}

TEST(NewKVTFile, WritesAnAllMissingFileTheCoreReads)
{
    const std::string chosen = kvtest::TestPath("fresh.data");
    kvtest::Responder r;
    r.ExpectDialog<CNewKVTFileDlg>(IDD_NEW_KVT_FILE, design);
    r.ExpectSaveFile(chosen, [](const KVFileDialogRequest& q) {
        EXPECT_EQ(q.filter, "KVT files (*.kvt)|*.kvt|");
        EXPECT_TRUE(q.flags & OFN_OVERWRITEPROMPT);
        EXPECT_TRUE(q.flags & OFN_HIDEREADONLY);
    });
    std::string path = "untouched";
    EXPECT_EQ(CreateNewFile(&path, nullptr), 1);
    EXPECT_EQ(path, kvtest::TestPath("fresh.kvt"));

    // The data section, block by block: 15 floats, 120 blanks, 15 shorts, 15 longs, 15 doubles, all missing.
    const std::string out = python(
        "import struct\n"
        "b = open('" +
        path +
        "', 'rb').read()\n"
        "d = b[b.index(b'DATA START\\n') + 11:]\n"
        "f = struct.unpack_from('<15f', d, 0)\n"
        "t = d[60:180]\n"
        "s = struct.unpack_from('<15h', d, 180)\n"
        "l = struct.unpack_from('<15i', d, 210)\n"
        "g = struct.unpack_from('<15d', d, 270)\n"
        "print(all(v == struct.unpack('<f', struct.pack('<f', 1e30))[0] for v in f),\n"
        "      t == b' ' * 120, set(s) == {32767}, set(l) == {2147483647}, set(g) == {1e30},\n"
        "      d[390:] == b'DATA END\\n')\n");
    EXPECT_EQ(out, "True True True True True True\n");

    CFileSession s;
    std::string opened = path;
    ASSERT_EQ(s.Open(OSM_OPEN, nullptr, opened, 1), 1);
    EXPECT_EQ(s.GetRealProfileNumber(), 2);
    EXPECT_EQ(s.GetProfileName(0), "North 1");
    EXPECT_EQ(s.GetProfileLocationNum(0, 0), 10);
    EXPECT_EQ(s.GetProfileLocationNum(1, 0), 5);
    ASSERT_EQ(s.GetChannelNumber(), 5);
    EXPECT_EQ(kvtest::SessionChannelNames(s), (std::vector<std::string>{"Ch1", "Name", "Ch3", "Ch4", "Ch5"}));
    const DataType types[] = {DT_FLOAT, DT_TEXT, DT_SHORT, DT_LONG, DT_DOUBLE};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(s.GetColumnDataType(c), types[c]) << c;
    EXPECT_EQ(s.GetChannelArraySize(1), 8);
    EXPECT_EQ(s.GetChannelNumDecPlaces(0), 2);
    EXPECT_EQ(lotest::Values(s, 4), std::vector<double>(15, lotest::M));
}

TEST(NewKVTFile, NamesGetTheKvtExtension)
{
    const struct {
        const char* chosen;
        const char* path;
    } cases[] = {
        {"/data/Survey", "/data/Survey.kvt"},           {"/data/Survey.txt", "/data/Survey.kvt"},
        {"/data/Survey.KVT", "/data/Survey.kvt"},       {"/data/a.b/Survey", "/data/a.b/Survey.kvt"},
        {"/data/My.Survey.old", "/data/My.Survey.kvt"}, {"/Data/.hidden", "/Data/.hidden.kvt"},
    };
    for (const auto& c : cases) EXPECT_EQ(kvlineops::WithKvtExtension(c.chosen), c.path) << c.chosen;
}

TEST(NewKVTFile, RefusalsKeepTheDialogOpen)
{
    const std::string missingFolder = kvtest::TestPath("no/such/folder/new.kvt");
    kvtest::Responder r;
    r.ExpectDialog<CNewKVTFileDlg>(IDD_NEW_KVT_FILE, [&](CNewKVTFileDlg& d) -> std::intptr_t {
        auto create = [&](std::vector<std::string> messages, bool askName = false, std::string name = "") {
            kvtest::Responder inner;
            if (askName && name.empty())
                inner.ExpectFileDialogCancel(false);
            else if (askName)
                inner.ExpectSaveFile(name);
            for (const std::string& m : messages) inner.ExpectContaining(m, IDOK);
            press(d, IDOK);
            EXPECT_FALSE(d.KVEnded());
        };
        create({"Set Line structure first"});
        press(d, IDC_NF_ADD_LINE);
        create({"Set Column Sructure first"});
        press(d, IDC_NF_ADD_COLUMN);
        typeInto(d.m_lineList, 0, 1, "-3");
        create({"Line 1 (Line1): the # Points must be from 0 to 2147483647"});
        typeInto(d.m_lineList, 0, 1, "99999999999");
        create({"Line 1 (Line1): the # Points must be from 0"});
        typeInto(d.m_lineList, 0, 1, "0");
        chooseType(d.m_columnList, 0, "Characters");
        for (const char* width : {"0", "-2", "40000", "x"}) {
            typeInto(d.m_columnList, 0, 2, width);
            create({"Column 1 (Ch1): the Field Length must be from 1 to 32767"});
        }
        typeInto(d.m_columnList, 0, 2, "3");
        // The name dialog cancelled: the dialog stays, no path.
        create({}, true, "");
        EXPECT_EQ(d.m_filePath, "");
        // A folder that does not exist: the name dialog says so and asks again; cancelled, the dialog stays.
        {
            kvtest::Responder inner;
            inner.ExpectSaveFile(missingFolder);
            inner.ExpectContaining("You don't have permission to save in this location", IDNO);
            inner.ExpectFileDialogCancel(false);
            press(d, IDOK);
            EXPECT_FALSE(d.KVEnded());
        }
        return IDCANCEL;
    });
    std::string path = "untouched";
    EXPECT_EQ(CreateNewFile(&path, nullptr), 0);
    EXPECT_EQ(path, "untouched");
    struct stat st;
    EXPECT_NE(stat(kvtest::TestPath("no").c_str(), &st), 0);
}

TEST(NewKVTFile, AFailedWriteLeavesNoFile)
{
    // The disk full in the header, and in the data section.
    for (rlim_t limit : {rlim_t(16), rlim_t(64 * 1024)}) {
        SCOPED_TRACE(limit);
        const std::string target = kvtest::TestPath("big.kvt");
        kvtest::Responder r;
        r.ExpectDialog<CNewKVTFileDlg>(IDD_NEW_KVT_FILE, [&](CNewKVTFileDlg& d) -> std::intptr_t {
            press(d, IDC_NF_ADD_LINE);
            typeInto(d.m_lineList, 0, 1, "200000");
            press(d, IDC_NF_ADD_COLUMN);
            chooseType(d.m_columnList, 0, "Double Float");
            kvtest::Responder inner;
            inner.ExpectSaveFile(target);
            inner.ExpectContaining("The disk is full", IDOK);
            inner.Expect("File could not be created", IDOK);
            {
                kvtest::FileSizeLimit full(limit);
                press(d, IDOK);
            }
            EXPECT_FALSE(d.KVEnded());
            EXPECT_TRUE(d.m_filePath.empty());
            return IDCANCEL;
        });
        std::string path;
        EXPECT_EQ(CreateNewFile(&path, nullptr), 0);
        EXPECT_TRUE(path.empty());
        struct stat st;
        EXPECT_NE(stat(target.c_str(), &st), 0);
    }
}
