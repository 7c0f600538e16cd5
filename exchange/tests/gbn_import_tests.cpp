/*
 * Imports hand-made GBN files into a new survey and reads that survey back. One test sets the
 * choices directly in the scan and calls WriteSurvey, another makes them in the import dialog, and
 * the last feeds damaged files to Import and cancels. Dialogs and message boxes are answered by a
 * Responder, which has to be loaded with its expectations before Import is called. Output owns the
 * target file, and Reopen has to come before values are read back.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "gbn_fixture.h"
#include "kv/core/KVFileUtil.h"
#include "kv/exchange/gbn_import.h"
#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"

namespace {
namespace fs = std::filesystem;

// Three lines (1:205 with 4 locations, 3 with 2, 5 with 3); a float, a text of type -9 and a long channel.
std::string threeLines()
{
    GbnBytes f;
    f.header().channel("Mag", 4).channel("Tag", -9).channel("N", 3);
    // The channels of a line differ in length on purpose: Mag has 4 values here, Tag and N have 1.
    // The line takes the longest count, and the others are filled up with missing values. The
    // -1e32 is itself read as missing.
    f.line(1, 0, 205).data(0, 4, 4, 100.0, 0.5).f32(1.f).f32(2.f).f32(-1e32f).f32(4.f);
    f.data(1, -9, 1).text("42", 9).data(2, 3, 1).i32(70000);
    // Tag and N have no data record in this line, so they are missing at both of its locations.
    f.line(3).data(0, 4, 2, 200.0, 2.0).f32(5.f).f32(6.f);
    f.line(5).data(0, 4, 3, 300.0, 0.25).f32(7.f).f32(8.f).f32(9.f).data(2, 3, 3).i32(-2147483647).i32(2).i32(3);
    f.end();
    const std::string path = kvtest::TestPath("three.gbn");
    kvtest::WriteBytes(path, f.b);
    return path;
}

struct Output {
    CKVFileUtil file;
    std::string path = kvtest::TestPath("out.kvt");
    Output() { EXPECT_EQ(file.SetFileName(path, SVY_CREATE, nullptr), 1); }
    CKVFileUtil& Reopen()
    {
        // The file is closed before it is opened again for reading, so the checks see what was
        // written and not the state left by the import.
        file.CloseCurFile();
        EXPECT_EQ(file.SetFileName(path, SVY_READ_ONLY, nullptr), 1);
        return file;
    }
};

// Reads one value as a double, whatever numeric type the channel has. A text channel returns 0,
// and its content is available only through the text pointer.
double number(CKVFileUtil& f, int chan, int line, long loc, std::string* text = nullptr)
{
    float fl = 0;
    double d = 0;
    int i = 0;
    std::int32_t l = 0;
    std::string s;
    DataType type;
    f.GetData(chan, line, loc, fl, d, i, l, s, type);
    if (text) *text = s;
    switch (type) {
    case DT_FLOAT: return fl;
    case DT_DOUBLE: return d;
    case DT_SHORT: return i;
    // DT_INT comes back through the 32-bit argument, like DT_LONG; the int argument carries
    // shorts.
    case DT_INT:
    case DT_LONG: return l;
    default: return 0;
    }
}

TEST(GbnImport, ChosenLinesKeepTheirOwnFiducialsAndTypesConvert)
{
    CGbnFileRead r;
    r.path = threeLines();
    ASSERT_TRUE(r.Scan());
    ASSERT_EQ(r.scan.lines.size(), 3u);
    r.scan.lines[1].chosen = 0;
    r.scan.channels[0].dataType = DT_TEXT;  // float to text: the whole "%f" text
    r.scan.channels[1].dataType = DT_SHORT;  // text "42" to short
    r.scan.channels[2].dataType = DT_SHORT;  // 70000 is out of range
    Output o;
    ASSERT_EQ(r.WriteSurvey(&o.file), 1);
    CKVFileUtil& f = o.Reopen();
    // Three channels and FIDUCIAL, which is put first; Mag, Tag and N therefore move to 1, 2 and
    // 3.
    ASSERT_EQ(f.GetChannelNumber(), 4);
    EXPECT_EQ(f.GetChannelName(0), "FIDUCIAL");
    EXPECT_EQ(f.GetChannelDataType(0), DT_DOUBLE);
    EXPECT_EQ(f.GetChannelArraySize(1), 8);  // "1.000000"
    std::string name;
    long count = 0;
    int mark = 0;
    f.GetProfileInfo(0, name, count, mark);
    EXPECT_EQ(name, "1:205");
    EXPECT_EQ(count, 4);
    f.GetProfileInfo(1, name, count, mark);
    EXPECT_EQ(name, "5");
    EXPECT_EQ(count, 3);
    const double fid0[] = {100.0, 100.5, 101.0, 101.5}, fid1[] = {300.0, 300.25, 300.5};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(number(f, 0, 0, k), fid0[k]);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(number(f, 0, 1, k), fid1[k]);
    std::string text;
    number(f, 1, 0, 0, &text);
    EXPECT_EQ(text, "1.000000");
    number(f, 1, 0, 2, &text);
    EXPECT_EQ(text, "        ");  // missing gives blanks
    EXPECT_EQ(number(f, 2, 0, 0), 42);
    // Tag has one text in a line of 4 locations, so location 1 is filled with missing, which is
    // 32767 in a short.
    EXPECT_EQ(number(f, 2, 0, 1), 32767);
    EXPECT_EQ(number(f, 3, 0, 0), 32767);  // 70000 does not fit a short
    EXPECT_EQ(number(f, 3, 1, 0), 32767);  // the format's dummy
    EXPECT_EQ(number(f, 3, 1, 2), 3);
}

TEST(GbnImportDialog, ChecksNamesAndFormats)
{
    CGbnFileRead r;
    r.path = threeLines();
    Output o;
    kvtest::Responder responder;
    // The callback runs while the dialog is open, inside the call of Import below, and its return
    // value is the dialog's answer.
    responder.ExpectDialog<CGbnImportDlg>(IDD_GBN_IMPORT, [&responder](CGbnImportDlg& dlg) -> std::intptr_t {
        auto* channels = static_cast<CListCtrl*>(dlg.GetDlgItem(CGbnImportDlg::IDC_CHANNEL_LIST));
        auto* lines = static_cast<CListCtrl*>(dlg.GetDlgItem(CGbnImportDlg::IDC_LINE_LIST));
        EXPECT_EQ(channels->GetItemCount(), 3);
        EXPECT_EQ(lines->GetItemCount(), 3);
        EXPECT_EQ(dlg.GetDlgItemInt(CGbnImportDlg::IDC_CHANNEL_COUNT), 3u);
        EXPECT_EQ(dlg.GetDlgItemInt(CGbnImportDlg::IDC_LINE_COUNT), 3u);
        // Column 4 of the channel list is the data type, and the text channel is shown as BYTE.
        // Column 2 is the name in both lists, and column 3 is the unit of a channel or the number
        // of locations of a line.
        EXPECT_EQ(channels->GetItemText(1, 4), "BYTE");
        EXPECT_EQ(lines->GetItemText(0, 2), "1:205");
        EXPECT_EQ(lines->GetItemText(2, 3), "3");
        EXPECT_TRUE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
        // Rename and give units; an empty name disables Continue.
        channels->SetItemText(0, 2, "");
        // SetItemText changes the cell without going through the editor, so the message that an
        // edit has ended is sent by hand, with the row and the column. The dialog checks the names
        // again on it.
        dlg.SendMessage(WM_XLISTCTRL_EDIT_CHANGED, 0, 2);
        EXPECT_FALSE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
        channels->SetItemText(0, 2, "Total");
        channels->SetItemText(0, 3, "nT");
        dlg.SendMessage(WM_XLISTCTRL_EDIT_CHANGED, 0, 3);
        lines->SetItemText(1, 2, "Tie 3");
        dlg.SendMessage(WM_XLISTCTRL_EDIT_CHANGED, 1, 2);
        EXPECT_TRUE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
        // Set for Selected: the text channel becomes a long one.
        channels->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        kvtest::ClickItem(&dlg, CGbnImportDlg::IDC_SET_FOR_SELECTED);
        EXPECT_EQ(channels->GetItemText(1, 4), "LONG");
        // Uncheck Selection acts on the list clicked last.
        channels->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        channels->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
        kvtest::ClickItem(&dlg, CGbnImportDlg::IDC_UNCHECK_SELECTION);
        EXPECT_FALSE(channels->GetCheck(1));
        EXPECT_FALSE(channels->GetCheck(2));
        EXPECT_TRUE(channels->GetCheck(0));
        kvtest::ClickItem(&dlg, CGbnImportDlg::IDC_CHECK_SELECTION);
        EXPECT_TRUE(channels->GetCheck(1));
        // Check marks and selection are separate states. With row 1 no longer selected, the button
        // acts on row 2 alone.
        channels->SetItemState(1, 0, LVIS_SELECTED);
        kvtest::ClickItem(&dlg, CGbnImportDlg::IDC_UNCHECK_SELECTION);
        EXPECT_FALSE(channels->GetCheck(2));
        // A click on the line list (on a number, which opens no editor) makes it the list acted on.
        RECT number;
        EXPECT_TRUE(lines->GetSubItemRect(0, 1, LVIR_BOUNDS, number));
        kvtest::ClickAt(lines, CPoint((number.left + number.right) / 2, (number.top + number.bottom) / 2));
        // Row 2 is made the only selected row, whatever the click above selected, so the check
        // mark of row 0 has to survive.
        for (int k = 0; k < 3; ++k) lines->SetItemState(k, k == 2 ? LVIS_SELECTED : 0, LVIS_SELECTED);
        kvtest::ClickItem(&dlg, CGbnImportDlg::IDC_UNCHECK_SELECTION);
        EXPECT_FALSE(lines->GetCheck(2));
        EXPECT_TRUE(lines->GetCheck(0));
        EXPECT_TRUE(channels->GetCheck(0));
        // Nothing checked: both messages, the dialog stays.
        for (int k = 0; k < 3; ++k) channels->SetCheck(k, FALSE), lines->SetCheck(k, FALSE);
        responder.Expect("At least one channel should be selected", IDOK);
        responder.Expect("At least one line should be selected", IDOK);
        kvtest::ClickItem(&dlg, IDOK);
        EXPECT_TRUE(dlg.GetSafeHwnd() && dlg.IsWindowVisible());
        channels->SetCheck(0, TRUE);
        channels->SetCheck(1, TRUE);
        lines->SetCheck(1, TRUE);
        // With the fiducial channel off, the output has the two checked channels and no FIDUCIAL
        // in front.
        kvtest::ClickItem(&dlg, CGbnImportDlg::IDC_FIDUCIAL);  // off
        return IDOK;
    });
    ASSERT_EQ(r.Import(&o.file), 1);
    CKVFileUtil& f = o.Reopen();
    ASSERT_EQ(f.GetChannelNumber(), 2);
    EXPECT_EQ(f.GetChannelName(0), "Total");
    EXPECT_EQ(f.GetChannelUnits(0), "nT");
    EXPECT_EQ(f.GetChannelDataType(1), DT_LONG);
    std::string name;
    long count = 0;
    int mark = 0;
    f.GetProfileInfo(0, name, count, mark);
    EXPECT_EQ(name, "Tie 3");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(number(f, 0, 0, 1), 6.0);
    EXPECT_EQ(number(f, 1, 0, 0), 2147483647);
}

TEST(GbnImport, BadFilesEndInAMessageAndCancelWritesNothing)
{
    struct Row {
        const char* what;
        std::string bytes;
        std::vector<std::string> messages;
        int channels, lines;
    };
    GbnBytes good;
    // The records start at bytes 20 (channel), 101 (line) and 130 (data), and the file ends at 20
    // + 81 + 29 + 29 + 8 = 167. The byte numbers in the messages below follow from this.
    good.header().channel("A", 3).line(1).data(0, 3, 2).i32(10).i32(20);
    const Row rows[] = {
        {"0 bytes", "", {"File is not Oasis Binary"}, 0, 0},
        {"not GBN", "PK\3\4 a zip file", {"File is not Oasis Binary"}, 0, 0},
        {"cut in the values",
         good.b.substr(0, good.b.size() - 3),
         {"The GBN file is damaged at byte 130 (a record does not fit the file, or the file is not little-endian)."},
         1,
         0},
        {"cut in a later record",
         good.b + GbnBytes().line(2).b.substr(0, 9),
         {"The GBN file ends inside a record at byte 167; the records before it are read."},
         1,
         1},
        {"unknown kinds",
         good.b + "\x09\x09" + GbnBytes().end().b,
         {"2 unknown bytes between the records of the GBN file were skipped, the first at byte 167; the values "
          "after them may be misread."},
         1,
         1},
    };
    for (const Row& row : rows) {
        CGbnFileRead r;
        r.path = kvtest::TestPath("bad.gbn");
        kvtest::WriteBytes(r.path, row.bytes);
        Output o;
        kvtest::Responder responder;
        // The messages are registered ahead of the dialog: the user first reads what is wrong and
        // then still sees the dialog with what could be read.
        for (const auto& m : row.messages) responder.Expect(m, IDOK);
        responder.ExpectDialog<CGbnImportDlg>(IDD_GBN_IMPORT, [&](CGbnImportDlg& dlg) -> std::intptr_t {
            auto* channels = static_cast<CListCtrl*>(dlg.GetDlgItem(CGbnImportDlg::IDC_CHANNEL_LIST));
            auto* lines = static_cast<CListCtrl*>(dlg.GetDlgItem(CGbnImportDlg::IDC_LINE_LIST));
            EXPECT_EQ(channels->GetItemCount(), row.channels) << row.what;
            EXPECT_EQ(lines->GetItemCount(), row.lines) << row.what;
            // With no line to import, OK is disabled from the start.
            if (row.lines == 0) {
                EXPECT_FALSE(dlg.GetDlgItem(IDOK)->IsWindowEnabled()) << row.what;
            }
            return IDCANCEL;
        });
        EXPECT_EQ(r.Import(&o.file), 0) << row.what;
    }
    CGbnFileRead missing;
    missing.path = kvtest::TestPath("none.gbn");
    Output o;
    kvtest::Responder responder;
    // A file that cannot be opened gives this message and no dialog, so none is registered.
    responder.Expect("File could not be open", IDOK);
    EXPECT_EQ(missing.Import(&o.file), 0);
}

}  // namespace
