// The three column tools through their real dialogs, offscreen and answered by the scripted responder: each
// writes the golden file of its fixture; the settings rows of the shift, the conversion's column choice, popup
// menu, zone status, Lambert check and lock, and the two projection parameter dialogs with their refusals.
#include <gtest/gtest.h>

#include <QComboBox>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "AboutDlg.h"
#include "ColumnInterpolationDlg.h"
#include "CoordConversionDlg.h"
#include "FileCutterDlg.h"
#include "LambertDefinitionsDlg.h"
#include "LoadingDlg.h"
#include "ShiftColumnDlg.h"
#include "UtmDefinitionsDlg.h"
#include "XyzConvertDlg.h"
#include "XyzConvertIds.h"
#include "kv/testing/file_limit.h"
#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/text_fit.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/menu.h"
#include "kv/ui/messages.h"
#include "list_cells.h"

namespace fs = std::filesystem;

// Inside a dialog's body: a failed check ends the dialog.
#define EXPECT_OR_CANCEL(condition)                                                                                    \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            ADD_FAILURE() << #condition;                                                                               \
            return IDCANCEL;                                                                                           \
        }                                                                                                              \
    } while (0)

namespace {

// The tests compare these bytes as they are, so a changed separator, decimal count or line end
// fails as surely as a wrong number.
std::string golden(const std::string& name)
{
    return kvtest::ReadBytes(std::string(KV_XYZ_GOLDEN_DIR) + "/" + name);
}

// The main dialog with path loaded through Browse and the labels taken from header line labelLine.
std::unique_ptr<CXyzConvertDlg> loadedWithLabels(const std::string& path, int labelLine)
{
    auto dialog = std::make_unique<CXyzConvertDlg>();
    // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value, which a function
    // returning the dialog can't do.
    EXPECT_TRUE(dialog->Create(CXyzConvertDlg::IDD));
    kvtest::Responder responder;
    // The answer has to be queued before the click, because the click opens the file dialog and
    // comes back when that has been answered.
    responder.ExpectOpenFile({path});
    kvtest::ClickItem(dialog.get(), IDC_BROWSE);
    // labelLine counts from 0 among the comment lines of the header list: in kGaps, 1 is "/
    // STATION GRAVITY HEIGHT NOTE". The labels button works on the selected line, so the selection
    // comes first.
    dialog->m_headerList.SetCurSel(labelLine);
    kvtest::ClickItem(dialog.get(), IDC_LABELS_HEADER);
    EXPECT_TRUE(responder.Done());
    return dialog;
}

// A click on a heading of the tool's preview, as the list reports it; posted commands are then run.
template <class Tool>
void clickHeading(Tool& tool, int list, int column)
{
    // The notification is built by hand with the list's id, the code and the column. If a handler
    // starts to read another field, set that field here too.
    NMLISTVIEW nm;
    nm.hdr.idFrom = UINT_PTR(list);
    nm.hdr.code = UINT(LVN_COLUMNCLICK);
    nm.iSubItem = column;
    tool.OnColumnClick(&nm.hdr, nullptr);
    // The checks that follow a click read combos, rows and buttons at once, so whatever the click
    // posted has to have run by then.
    KVPumpMessages();
}

// Returns the index of the image on a heading. The interpolation test reads the tick from it: 1
// for a column not chosen, 2 for a chosen one.
int headingImage(CListCtrl& list, int column)
{
    HDITEM h;
    // The mask names the image alone, so iImage is the one field to rely on after GetItem.
    h.mask = HDI_IMAGE;
    list.GetHeaderCtrl()->GetItem(column, &h);
    return h.iImage;
}

// A survey of two lines with gaps in the gravity and height columns, a comment inside the second line.
const std::string kGaps = "/ Gaps survey\n/ STATION GRAVITY HEIGHT NOTE\nLINE 10\n"
                          "1 980.10 12.0 a\n2 * 12.5 b\n3 * * c\n4 980.40 14.0 d\n5 980.50 * e\n"
                          "LINE 20\n6 * 20.0 f\n7 981.00 21.0 g\n/ gap\n8 * 22.0 h\n9 981.30 23.5 i\n";
}  // namespace

// ------------------------------------------------------------------------------------------ interpolation

TEST(ColumnInterpolationDialog, TicksAndWritesTheGoldenFile)
{
    const std::string path = kvtest::WriteTestFile("gaps.xyz", kGaps);
    const std::string out = kvtest::TestPath("gaps_interp.xyz");
    auto dialog = loadedWithLabels(path, 1);
    kvtest::Responder responder;
    // The body runs inside the ClickItem on the main dialog further down, while the tool is open.
    // Locals captured by reference are therefore still alive, and the golden comparison can follow
    // right after that click.
    responder.ExpectDialog<CColumnInterpolationDlg>(
        IDD_COLUMN_INTERPOLATION, [&](CColumnInterpolationDlg& tool) -> std::intptr_t {
            EXPECT_EQ(tool.GetWindowText(), "Column Interpolation");
            EXPECT_EQ(xyztest::Headings(tool.m_columnsList),
                      (std::vector<std::string>{"1: STATION", "2: GRAVITY", "3: HEIGHT", "4: NOTE"}));
            EXPECT_EQ(tool.m_columnsList.GetItemCount(), dialog->m_dataList.GetItemCount());
            EXPECT_EQ(headingImage(tool.m_columnsList, 1), 1);
            // Save follows the ticks: closed with no column chosen, open after the first tick, and
            // closed again when a second click on the same heading takes that tick away.
            EXPECT_FALSE(tool.m_saveButton.IsWindowEnabled());
            clickHeading(tool, IDC_INTERP_COLUMNS, 1);
            EXPECT_EQ(headingImage(tool.m_columnsList, 1), 2);
            EXPECT_TRUE(tool.m_saveButton.IsWindowEnabled());
            clickHeading(tool, IDC_INTERP_COLUMNS, 1);
            EXPECT_FALSE(tool.m_saveButton.IsWindowEnabled());
            // Clicked in the order 2, 1 on purpose: ColumnSelected is indexed by column, so the
            // order of the clicks must not show in it.
            clickHeading(tool, IDC_INTERP_COLUMNS, 2);
            clickHeading(tool, IDC_INTERP_COLUMNS, 1);
            EXPECT_EQ(tool.ColumnSelected(), (std::vector<bool>{false, true, true, false}));
            kvtest::RenderToPng(&tool, kvtest::ArtefactPath("column-interpolation.png"));

            // A work folder that cannot grow: said, nothing written, the dialog stays.
            tool.SetWorkParent(kvtest::TestDir());
            {
                // The limit lives as long as this block. It has to be gone before the second save
                // below, which is expected to write its file.
                kvtest::FileSizeLimit limit(0);
                // The dialog suggests the input's name with "_interp" before the extension, in the
                // input's folder: gaps.xyz becomes gaps_interp.xyz. The name is asked for before
                // the work file fails, hence the order of the two expectations.
                responder.ExpectSaveFile(out,
                                         [&](const KVFileDialogRequest& request) { EXPECT_EQ(request.fileName, out); });
                responder.ExpectContaining("A work file could not be written", IDOK);
                kvtest::ClickItem(&tool, IDC_INTERP_SAVE);
            }
            // A failed save must not leave an empty or partial file under the output name.
            EXPECT_FALSE(fs::exists(out));
            EXPECT_FALSE(tool.KVEnded());

            responder.ExpectSaveFile(out);
            responder.Expect("Done!\n3 of 9 records were left out: their values could not be filled.", IDOK);
            kvtest::ClickItem(&tool, IDC_INTERP_SAVE);
            // A finished save ends the dialog by itself, unlike the failed one above.
            EXPECT_TRUE(tool.KVEnded());
            return IDOK;
        });
    kvtest::ClickItem(dialog.get(), IDC_COLUMN_INTERPOLATION);
    EXPECT_TRUE(responder.Done());
    EXPECT_EQ(kvtest::ReadBytes(out), golden("gaps_interp.xyz"));
    // Only the output is new in the test folder.
    std::set<std::string> names;
    // Lists the folder's direct entries. The work files were sent to this folder by SetWorkParent,
    // so one left behind by the failed or the finished save would show up as an extra name.
    for (const auto& entry : fs::directory_iterator(kvtest::TestDir())) names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{".config", ".local", "gaps.xyz", "gaps_interp.xyz"}));
    dialog->DestroyWindow();
}

// ------------------------------------------------------------------------------------------ shift

TEST(ShiftColumnDialog, SettingsRowsAndTheGoldenFile)
{
    const std::string path = kvtest::WriteTestFile("coords.xyz", "/ X Y G\nLINE 1\n4567123.45 312345.678 980.1\n"
                                                                 "4567124.50 * 980.2\n-4567123.45 312346.1 980.3\n");
    const std::string out = kvtest::TestPath("coords_shift.xyz");
    auto dialog = loadedWithLabels(path, 0);
    kvtest::Responder responder;
    responder.ExpectDialog<CShiftColumnDlg>(IDD_SHIFT_COLUMN, [&](CShiftColumnDlg& tool) -> std::intptr_t {
        EXPECT_EQ(tool.GetWindowText(), "Shift Column Data");
        EXPECT_EQ(xyztest::Headings(tool.m_settingsList),
                  (std::vector<std::string>{"Column", "Shift Value", "Accuracy", "Example"}));
        EXPECT_FALSE(tool.m_saveButton.IsWindowEnabled());
        // The handler is called directly because the button is closed at this point: the handler
        // has to refuse an empty selection by itself.
        responder.Expect("Select coordinate column and set the shift value first", IDOK);
        tool.OnBrowseAndSave();

        clickHeading(tool, IDC_SHIFT_COLUMNS, 0);
        EXPECT_OR_CANCEL(tool.m_settingsList.GetItemCount() == 1);
        // The proposed shift keeps the two leading digits of the value: 4567123.45 gives 4500000,
        // and 312345.678 further down gives 310000. The example is the first value less the shift,
        // at the row's accuracy: 4567123.45 - 4500000 = 67123.45.
        EXPECT_EQ(xyztest::Row(tool.m_settingsList, 0),
                  (std::vector<std::string>{"1: X", "4500000", "0.01 m", "67123.45"}));
        EXPECT_EQ(tool.m_settingsList.GetCellKind(0, 1), CListCtrl::EditCell);
        EXPECT_EQ(tool.m_settingsList.GetComboList(0, 2), xyz::kAccuracyTexts);
        EXPECT_TRUE(tool.m_saveButton.IsWindowEnabled());

        // A new accuracy keeps the shift: 1 m shows 67123.
        EXPECT_OR_CANCEL(tool.m_settingsList.StartCellEdit(0, 2));
        // The cell editor wraps a Qt widget. qobject_cast gives null if it is not a combo box, and
        // the next check then ends the dialog instead of using a null pointer.
        auto* combo = qobject_cast<QComboBox*>(tool.m_settingsList.GetCellEditor()->Widget());
        EXPECT_OR_CANCEL(combo != nullptr);
        combo->setCurrentIndex(2);
        // The choice counts once the edit is closed with true; the row and Settings are read after
        // that.
        tool.m_settingsList.EndCellEdit(true);
        EXPECT_EQ(xyztest::Row(tool.m_settingsList, 0), (std::vector<std::string>{"1: X", "4500000", "1 m", "67123"}));
        // The accuracy is stored as an index into kAccuracyTexts, not in metres: 2 stands for "1
        // m".
        EXPECT_EQ(tool.Settings()[0].accuracy, 2);
        EXPECT_EQ(tool.Settings()[0].shift, 4500000);

        // A shift that is no number is 0, which the example shows; a typed one is taken; one beyond the doubles
        // (which wrote "-inf" into every record) is refused with a message and the cell shows the shift kept.
        for (auto [typed, shift, example, shown] :
             {std::tuple{"abc", 0.0, "4567123", "abc"}, std::tuple{"1e400", 0.0, "4567123", "0"},
              std::tuple{"-1e400", 0.0, "4567123", "0"}, std::tuple{"4567000", 4567000.0, "123", "4567000"}}) {
            // The row still has the accuracy of 1 m set above, so a shift of 0 shows 4567123
            // without decimals, and 4567000 leaves 123. The cases build on each other: each edit
            // starts from the row the previous one left.
            EXPECT_OR_CANCEL(tool.m_settingsList.StartCellEdit(0, 1));
            tool.m_settingsList.GetCellEditor()->SetWindowText(typed);
            // A responder of its own for each value, so that Done answers for this one edit and
            // the failure names the text that was typed.
            kvtest::Responder refusal;
            // Three of the four values end with a shift of 0, but "abc" is accepted without a
            // message. 1e400 and -1e400 lie beyond the largest double, about 1.8e308, and are
            // refused. The std::string makes this a comparison of texts and not of pointers.
            if (shift == 0.0 && std::string(typed) != "abc")
                refusal.Expect(std::string("The shift value \"") + typed +
                                   "\" is beyond the numbers a coordinate can hold.\nPlease type another value.",
                               IDOK);
            tool.m_settingsList.EndCellEdit(true);
            EXPECT_TRUE(refusal.Done()) << typed;
            EXPECT_EQ(tool.Settings()[0].shift, shift) << typed;
            // "abc" stays in the cell although it counts as 0. After a refusal the cell shows the
            // number that is in force, so "0" and not the text typed before it.
            EXPECT_EQ(tool.m_settingsList.GetItemText(0, 1), shown) << typed;
            EXPECT_EQ(tool.m_settingsList.GetItemText(0, 3), example) << typed;
        }

        // Column 2 gets a row; unticking column 1 removes the first row; ticking it again appends a fresh one.
        clickHeading(tool, IDC_SHIFT_COLUMNS, 1);
        // Rows stand in the order of ticking, not of the columns. With column 1 gone, row 0
        // belongs to column 2, so a row index must not be taken for a column index.
        clickHeading(tool, IDC_SHIFT_COLUMNS, 0);
        EXPECT_OR_CANCEL(tool.m_settingsList.GetItemCount() == 1);
        EXPECT_EQ(xyztest::Row(tool.m_settingsList, 0),
                  (std::vector<std::string>{"2: Y", "310000", "0.01 m", "2345.68"}));
        clickHeading(tool, IDC_SHIFT_COLUMNS, 0);
        EXPECT_OR_CANCEL(tool.m_settingsList.GetItemCount() == 2);
        // The fresh row starts from the proposals again: 4500000 and 0.01 m, not the 4567000 and 1
        // m that the removed row held.
        EXPECT_EQ(xyztest::Row(tool.m_settingsList, 1),
                  (std::vector<std::string>{"1: X", "4500000", "0.01 m", "67123.45"}));
        EXPECT_EQ(tool.Settings().size(), 2u);
        // Settings holds the column counted from 0, in row order: entry 1 is the file's first
        // column because it was ticked last.
        EXPECT_EQ(tool.Settings()[1].column, 0);
        kvtest::RenderToPng(&tool, kvtest::ArtefactPath("shift-column.png"));

        // The save runs with the settings out of column order, Y before X, so the writer has to go
        // by each entry's column and not by its position.
        responder.ExpectSaveFile(out);
        responder.Expect("Done!", IDOK);
        kvtest::ClickItem(&tool, IDC_SHIFT_SAVE);
        return IDOK;
    });
    // In spite of its id, this button opens the shift dialog.
    kvtest::ClickItem(dialog.get(), IDC_COORDINATE_ACCURACY);
    EXPECT_TRUE(responder.Done());
    EXPECT_EQ(kvtest::ReadBytes(out), golden("coords_shift.xyz"));
    dialog->DestroyWindow();
}

// ------------------------------------------------------------------------------------------ conversion

namespace {
// Records 1 and 3 can be converted. Record 2 has no latitude, record 4 has a longitude that is no
// number, and record 5 has a latitude beyond 90.
const std::string kGeographic = "/ Geographic survey\n/ ID LONG LAT G\nLINE 10\n1 -81.5 40.25 980.1\n"
                                "2 -81.4 * 980.2\n3 -81.3 40.35 980.3\n4 abc 40.4 980.4\n5 -81.2 95 980.5\n";

// Queues the body, then opens the tool with the main dialog's button. The call returns after the
// tool has closed, so the body may capture the caller's locals by reference.
void runConversion(CXyzConvertDlg& dialog, kvtest::Responder& responder,
                   std::function<std::intptr_t(CCoordConversionDlg&)> body)
{
    responder.ExpectDialog<CCoordConversionDlg>(IDD_COORD_CONVERSION, std::move(body));
    kvtest::ClickItem(&dialog, IDC_COORDINATES_TRANSFORMATION);
}

// Picks a command of the popup menu, recording the items it offered.
void pickFromMenu(kvtest::Responder& responder, UINT command, std::vector<std::string>& offered)
{
    // Queue this before the heading click that opens the menu. The command is copied, but offered
    // is held by reference and must outlive that click; it is cleared first, so one vector serves
    // several picks.
    responder.ExpectModal("menu", 0, [&offered, command](void* m) -> std::intptr_t {
        offered.clear();
        for (const auto& item : static_cast<CMenu*>(m)->Items()) offered.push_back(item.text);
        return command;
    });
}
}  // namespace

// Goes through one session of the tool in the order a user would: the columns guessed from the
// labels, another choice through the heading menu, both directions, the conversion, the lock and
// the save. The steps share the dialog's state, so one that moves a combo has to put it back
// before Convert.
TEST(CoordConversionDialog, ChoosesConvertsLocksAndWritesAdd)
{
    const std::string path = kvtest::WriteTestFile("geo.xyz", kGeographic);
    const std::string out = kvtest::TestPath("geo_utm.xyz");
    auto dialog = loadedWithLabels(path, 1);
    kvtest::Responder responder;
    // Declared outside the body because the rows are compared with the file when the tool and its
    // list are already closed.
    std::vector<std::vector<std::string>> preview;
    runConversion(*dialog, responder, [&](CCoordConversionDlg& tool) -> std::intptr_t {
        EXPECT_EQ(tool.GetWindowText(), "Latitude/Longitude to UTM convertion");
        // LONG and LAT found by their labels; the last preview row is west and north.
        EXPECT_EQ(tool.m_firstCombo.GetCurSel(), 1);
        // In this direction the first combo is the longitude and the second the latitude. Both
        // hold column indexes counted from 0.
        EXPECT_EQ(tool.m_secondCombo.GetCurSel(), 2);
        EXPECT_EQ(tool.m_eastWestCombo.GetLBText(tool.m_eastWestCombo.GetCurSel()), "West");
        EXPECT_EQ(tool.m_northSouthCombo.GetLBText(tool.m_northSouthCombo.GetCurSel()), "North");
        // Zones are 6 degrees wide and start at -180: (-81.2 + 180) / 6 = 16.5, so zone 17. Its
        // central meridian is 17 * 6 - 183 = -81, shown as 279 because the dialog counts meridians
        // from 0 to 360.
        EXPECT_EQ(tool.ZoneStatus(), "Zone : 17;   CM : 279");
        EXPECT_EQ(tool.m_ellipsoidCombo.GetCount(), 26);
        EXPECT_EQ(tool.m_ellipsoidCombo.GetLBText(tool.m_ellipsoidCombo.GetCurSel()), "WGS-84");
        // The blank at the end belongs to the list's text; a search by the trimmed name would not
        // be an exact match.
        EXPECT_EQ(tool.m_ellipsoidCombo.GetLBText(16), "KRASSOVSKY ");
        EXPECT_FALSE(tool.GetDlgItem(IDC_CONV_SET_PROJECTION)->IsWindowEnabled());
        EXPECT_TRUE(tool.m_convertButton.IsWindowEnabled());
        EXPECT_FALSE(tool.m_saveButton.IsWindowEnabled());

        // The heading menu: Latitude/Longitude in direction 0, X/Y in direction 1.
        std::vector<std::string> offered;
        pickFromMenu(responder, ID_POPUP_LONGITUDE, offered);
        clickHeading(tool, IDC_CONV_DATA, 3);
        EXPECT_EQ(offered, (std::vector<std::string>{"Latitude", "Longitude"}));
        EXPECT_EQ(tool.m_firstCombo.GetCurSel(), 3);
        // Moves the longitude from G back to LONG. The zone and the conversion below depend on it.
        pickFromMenu(responder, ID_POPUP_LONGITUDE, offered);
        clickHeading(tool, IDC_CONV_DATA, 1);
        EXPECT_EQ(tool.ZoneStatus(), "Zone : 17;   CM : 279");
        kvtest::ClickItem(&tool, IDC_CONV_DIRECTION1);
        EXPECT_EQ(tool.GetDlgItemText(IDC_CONV_FIRST_LABEL), "X-coord");
        EXPECT_TRUE(tool.GetDlgItem(IDC_CONV_SET_PROJECTION)->IsWindowEnabled());
        EXPECT_FALSE(tool.m_eastWestCombo.IsWindowEnabled());
        pickFromMenu(responder, ID_POPUP_Y, offered);
        clickHeading(tool, IDC_CONV_DATA, 0);
        EXPECT_EQ(offered, (std::vector<std::string>{"X", "Y"}));
        EXPECT_EQ(tool.m_secondCombo.GetCurSel(), 0);
        // Going back to direction 0 matters for the rest of the test: the latitude was last set to
        // column 0, and Convert needs it on column 2 again.
        kvtest::ClickItem(&tool, IDC_CONV_DIRECTION0);
        EXPECT_EQ(tool.GetDlgItemText(IDC_CONV_SECOND_LABEL), "Latitude");
        EXPECT_EQ(tool.m_secondCombo.GetCurSel(), 2);  // found again by its label
        EXPECT_TRUE(tool.m_eastWestCombo.IsWindowEnabled());

        kvtest::ClickItem(&tool, IDC_CONV_CONVERT);
        // With "Add" the two new columns go directly behind the coordinates, and G moves from
        // place 4 to place 6.
        EXPECT_EQ(xyztest::Headings(tool.m_dataList),
                  (std::vector<std::string>{"1: ID", "2: LONG", "3: LAT", "4: UTM_X", "5: UTM_Y", "6: G"}));
        EXPECT_EQ(tool.m_dataList.GetColumnWidth(3), CXyzConvertDlg::kNewColumnWidth);
        preview = {xyztest::Row(tool.m_dataList, 0), xyztest::Row(tool.m_dataList, 2)};
        // A missing coordinate and a bad one look different: the "*" in record 2 leaves both
        // results empty, while the text in record 4 and the latitude of 95 in record 5 give "*" in
        // both. "abc" shows as "ABC" because the reader turns lines into upper case.
        EXPECT_EQ(xyztest::Row(tool.m_dataList, 1), (std::vector<std::string>{"2", "-81.4", "*", "", "", "980.2"}));
        EXPECT_EQ(xyztest::Row(tool.m_dataList, 3), (std::vector<std::string>{"4", "ABC", "40.4", "*", "*", "980.4"}));
        EXPECT_EQ(xyztest::Row(tool.m_dataList, 4), (std::vector<std::string>{"5", "-81.2", "95", "*", "*", "980.5"}));
        kvtest::RenderToPng(&tool, kvtest::ArtefactPath("coord-conversion.png"));
        // Locked, but for "Set Projection" and the file's buttons.
        EXPECT_TRUE(tool.m_saveButton.IsWindowEnabled());
        // The element type is spelled out because the controls are of different classes, from
        // which the compiler can't deduce a common pointer type.
        for (CWnd* c :
             std::initializer_list<CWnd*>{&tool.m_convertButton, &tool.m_firstCombo, &tool.m_secondCombo,
                                          &tool.m_eastWestCombo, &tool.m_northSouthCombo, &tool.m_ellipsoidCombo,
                                          &tool.m_targetProjection, &tool.m_sourceProjection})
            EXPECT_FALSE(c->IsWindowEnabled());
        for (int id : {IDC_CONV_POLAR, IDC_CONV_ADD, IDC_CONV_REPLACE, IDC_CONV_DIRECTION0, IDC_CONV_DIRECTION1})
            EXPECT_FALSE(tool.GetDlgItem(id)->IsWindowEnabled()) << id;

        // A cancelled save dialog stops the save.
        responder.ExpectFileDialogCancel(false);
        // The cancelled save must leave the tool open and Save usable, since the same button is
        // clicked again below.
        kvtest::ClickItem(&tool, IDC_CONV_SAVE);
        EXPECT_FALSE(fs::exists(out));
        responder.ExpectSaveFile(out);
        responder.Expect("Done!", IDOK);
        kvtest::ClickItem(&tool, IDC_CONV_SAVE);
        return IDOK;
    });
    EXPECT_TRUE(responder.Done());
    const std::string written = kvtest::ReadBytes(out);
    EXPECT_EQ(written, golden("geo_utm_add.xyz"));
    // The preview shows what the file holds.
    ASSERT_EQ(preview.size(), 2u);
    // Each cell is followed by a tab, the last one too, and the line feeds at both ends make the
    // search match a whole line. A row that agreed with just a part of a line in the file would
    // fail.
    for (const auto& cells : preview) {
        std::string line;
        for (const auto& cell : cells) line += cell + "\t";
        EXPECT_NE(written.find("\n" + line + "\n"), std::string::npos) << line;
    }
    dialog->DestroyWindow();
}

TEST(CoordConversionDialog, ReplaceAndASignedFileAcrossTheEquator)
{
    // The latitude crosses the equator and the longitude 0; the last row is north and east, so the negative
    // values are southern and western by their sign.
    const std::string path = kvtest::WriteTestFile("cross.xyz",
                                                   "/ LON LAT\nLINE 1\n-1.5 -2.5\n-0.5 -0.5\n0.5 0.5\n1.5 2.5\n");
    const std::string out = kvtest::TestPath("cross_utm.xyz");
    auto dialog = loadedWithLabels(path, 0);
    kvtest::Responder responder;
    runConversion(*dialog, responder, [&](CCoordConversionDlg& tool) -> std::intptr_t {
        // The last longitude decides nothing unusual here: (1.5 + 180) / 6 = 30.25 gives zone 31
        // with the meridian 31 * 6 - 183 = 3. Taken alone, -1.5 and -0.5 would fall in zone 30.
        EXPECT_EQ(tool.ZoneStatus(), "Zone : 31;   CM : 3");
        // This sets the buttons without a click, so no handler hears of it: Convert has to read
        // their state when it runs.
        tool.CheckRadioButton(IDC_CONV_ADD, IDC_CONV_REPLACE, IDC_CONV_REPLACE);
        kvtest::ClickItem(&tool, IDC_CONV_CONVERT);
        // The results take the places of LON and LAT, so the list keeps two columns and the
        // numbering starts with them.
        EXPECT_EQ(xyztest::Headings(tool.m_dataList), (std::vector<std::string>{"1: UTM_X", "2: UTM_Y"}));
        responder.ExpectSaveFile(out);
        responder.Expect("Done!", IDOK);
        kvtest::ClickItem(&tool, IDC_CONV_SAVE);
        return IDOK;
    });
    EXPECT_TRUE(responder.Done());
    EXPECT_EQ(kvtest::ReadBytes(out), golden("cross_utm_replace.xyz"));
    dialog->DestroyWindow();
}

TEST(CoordConversionDialog, UtmToLatitudeLongitudeInTheHemisphereTheUserChooses)
{
    // Northern zone-33 eastings and northings: the hemisphere box is open in this direction and starts at North;
    // the south chosen once is where the next run starts.
    const std::string path = kvtest::WriteTestFile("north.xyz", "/ X Y\nLINE 1\n452000 5412000\n610000 6100000\n");
    auto dialog = loadedWithLabels(path, 0);
    // Both runs share the main dialog, while the tool is opened anew each time. The hemisphere
    // therefore has to outlive the tool that set it.
    for (const bool south : {false, true}) {
        kvtest::Responder responder;
        runConversion(*dialog, responder, [&](CCoordConversionDlg& tool) -> std::intptr_t {
            kvtest::ClickItem(&tool, IDC_CONV_DIRECTION1);
            EXPECT_TRUE(tool.m_northSouthCombo.IsWindowEnabled());
            EXPECT_EQ(tool.m_northSouthCombo.GetLBText(tool.m_northSouthCombo.GetCurSel()), south ? "South" : "North");
            EXPECT_EQ(tool.m_firstCombo.GetCurSel(), 0);
            EXPECT_EQ(tool.m_secondCombo.GetCurSel(), 1);
            // Set directly, without the projection dialog, so zone and meridian must be kept in
            // step by hand: 33 * 6 - 183 = 15.
            tool.m_zone = 33;
            tool.m_centralMeridian = 15;
            // The second run checks the state the tool opens with and converts nothing.
            if (!south) {
                kvtest::ClickItem(&tool, IDC_CONV_CONVERT);
                // cs2cs +proj=utm +zone=33 +ellps=WGS84 +to +proj=longlat gives 48.859107 14.345589 and
                // 55.034637 16.721167.
                EXPECT_EQ(xyztest::Row(tool.m_dataList, 0),
                          (std::vector<std::string>{"452000", "5412000", "48.859107", "14.345589"}));
                EXPECT_EQ(xyztest::Row(tool.m_dataList, 1),
                          (std::vector<std::string>{"610000", "6100000", "55.034637", "16.721167"}));
                // The next run starts in the south.
                tool.m_northSouthCombo.SetCurSel(tool.m_northSouthCombo.FindStringExact(-1, "South"));
                // Selecting by code sends no change notification, so the handler is called by
                // hand; it is what carries the choice over.
                tool.OnNorthSouthChanged();
            }
            // The first run is cancelled as well, and the second still starts at "South": the
            // hemisphere is remembered at the change and not on OK.
            return IDCANCEL;
        });
        EXPECT_TRUE(responder.Done());
    }
    dialog->DestroyWindow();
}

TEST(CoordConversionDialog, LambertNeedsItsParameters)
{
    auto dialog = loadedWithLabels(kvtest::WriteTestFile("geo.xyz", kGeographic), 1);
    kvtest::Responder responder;
    runConversion(*dialog, responder, [&](CCoordConversionDlg& tool) -> std::intptr_t {
        // As with any selection made by code, the handler has to be called afterwards; it opens
        // "Set Projection", which is closed for UTM in this direction.
        tool.m_targetProjection.SetCurSel(1);
        tool.OnTargetProjectionChanged();
        EXPECT_TRUE(tool.GetDlgItem(IDC_CONV_SET_PROJECTION)->IsWindowEnabled());
        // All parameters 0: the message, then the Lambert dialog, where they are set.
        responder.Expect("Please set the value of Projection.\nThen click the Convert button again.\nThank you.", IDOK);
        responder.ExpectDialog<CLambertDefinitionsDlg>(IDD_LAMBERT_DEFINITIONS,
                                                       [&](CLambertDefinitionsDlg& d) -> std::intptr_t {
                                                           // Latitudes, longitudes and parallels are typed
                                                           // without a sign and the side boxes give it: 96 with
                                                           // "West" is stored as -96. The false easting has no
                                                           // side box, so its minus is typed.
                                                           d.SetDlgItemText(IDC_LAMBERT_ORIGIN_LAT, "23");
                                                           d.SetDlgItemText(IDC_LAMBERT_ORIGIN_LON, "96");
                                                           d.m_originLongitudeSide.SetCurSel(1);  // West
                                                           d.SetDlgItemText(IDC_LAMBERT_NORTHERN, "45");
                                                           d.SetDlgItemText(IDC_LAMBERT_SOUTHERN, "33");
                                                           d.m_northernSide.SetCurSel(1);
                                                           d.m_southernSide.SetCurSel(1);
                                                           d.SetDlgItemText(IDC_LAMBERT_FALSE_EASTING, "-500000");
                                                           kvtest::ClickItem(&d, IDOK);
                                                           return IDOK;
                                                       });
        kvtest::ClickItem(&tool, IDC_CONV_CONVERT);
        // The first Convert only fetches the parameters. Had it converted as well, the button
        // would be locked now.
        EXPECT_TRUE(tool.m_convertButton.IsWindowEnabled());  // not converted yet
        EXPECT_EQ(tool.m_lambert.originLongitude, -96);
        EXPECT_EQ(tool.m_lambert.parallel1, 45);
        EXPECT_EQ(tool.m_lambert.parallel2, 33);
        EXPECT_EQ(tool.m_lambert.falseEasting, -500000);
        kvtest::ClickItem(&tool, IDC_CONV_CONVERT);
        // The Lambert column is headed "X" where the UTM one is "UTM_X". Index 3 is the first
        // place behind ID, LONG and LAT.
        EXPECT_EQ(xyztest::Headings(tool.m_dataList)[3], "4: X");
        EXPECT_FALSE(tool.m_convertButton.IsWindowEnabled());
        EXPECT_NE(tool.m_dataList.GetItemText(0, 3), "*");
        return IDCANCEL;
    });
    EXPECT_TRUE(responder.Done());
    dialog->DestroyWindow();
}

TEST(ProjectionDialogs, UtmZoneAndMeridian)
{
    CWnd* parent = nullptr;
    CUtmDefinitionsDlg utm(parent, 33, 15);
    kvtest::Responder responder;
    responder.ExpectDialog<CUtmDefinitionsDlg>(IDD_UTM_DEFINITIONS, [&](CUtmDefinitionsDlg& d) -> std::intptr_t {
        EXPECT_EQ(d.GetWindowText(), "UTM System Definitions");
        EXPECT_EQ(d.GetDlgItemText(IDC_UTM_ZONE), "33");
        EXPECT_EQ(d.GetDlgItemText(IDC_UTM_MERIDIAN), "15");
        // The steps build on each other: a refused entry puts back the pair of the step before.
        // The meridian is zone * 6 - 183, plus 360 if negative: zone 17 gives -81, so 279, and
        // zone 1 gives -177, so 183. The other way, 177 gives (177 + 183) / 6 = 60.
        const struct {
            int edit;
            const char* typed;
            const char* message;  // nullptr: taken
            const char* zone;
            const char* meridian;
        } steps[] = {
            {IDC_UTM_ZONE, "17", nullptr, "17", "279"},
            {IDC_UTM_ZONE, "61", "Zone number is incorrect", "17", "279"},
            {IDC_UTM_ZONE, "0", "Zone number is incorrect", "17", "279"},
            {IDC_UTM_MERIDIAN, "3", nullptr, "31", "3"},
            {IDC_UTM_MERIDIAN, "0", "Central Meridian is incorrect", "31", "3"},
            {IDC_UTM_MERIDIAN, "361", "Central Meridian is incorrect", "31", "3"},
            {IDC_UTM_MERIDIAN, "177", nullptr, "60", "177"},
            {IDC_UTM_ZONE, "1", nullptr, "1", "183"},
        };
        for (const auto& s : steps) {
            // The check runs while the text is being set, without a button, so the message has to
            // be expected before SetDlgItemText.
            if (s.message) responder.Expect(s.message, IDOK);
            d.SetDlgItemText(s.edit, s.typed);
            EXPECT_EQ(d.GetDlgItemText(IDC_UTM_ZONE), s.zone) << s.typed;
            EXPECT_EQ(d.GetDlgItemText(IDC_UTM_MERIDIAN), s.meridian) << s.typed;
        }
        kvtest::ClickItem(&d, IDOK);
        return IDOK;
    });
    EXPECT_EQ(utm.DoModal(), IDOK);
    EXPECT_TRUE(responder.Done());
    // The members hold the last accepted pair, from the step that typed zone 1, and no longer the
    // 33 and 15 of the constructor.
    EXPECT_EQ(utm.m_zone, 1);
    EXPECT_EQ(utm.m_centralMeridian, 183);
}

TEST(ProjectionDialogs, LambertSignsRoundTrip)
{
    // In order: false easting, false northing, latitude and longitude of the origin, then the two
    // parallels. The mix of signs makes a lost or doubled minus visible after the round trip.
    xyz::LambertParameters stored{-500000, 2000000, -33, 134, -18, -36};
    kvtest::Responder responder;
    // Reopened and OK without a change: every value comes back as it was, the false easting's minus too.
    responder.ExpectDialog<CLambertDefinitionsDlg>(
        IDD_LAMBERT_DEFINITIONS, [&](CLambertDefinitionsDlg& d) -> std::intptr_t {
            EXPECT_EQ(d.GetDlgItemText(IDC_LAMBERT_ORIGIN_LAT), "33");
            EXPECT_EQ(d.m_originLatitudeSide.GetLBText(d.m_originLatitudeSide.GetCurSel()), "South");
            EXPECT_EQ(d.m_originLongitudeSide.GetLBText(d.m_originLongitudeSide.GetCurSel()), "East");
            EXPECT_EQ(d.GetDlgItemText(IDC_LAMBERT_NORTHERN), "18");
            EXPECT_EQ(d.GetDlgItemText(IDC_LAMBERT_SOUTHERN), "36");
            EXPECT_EQ(d.GetDlgItemText(IDC_LAMBERT_FALSE_EASTING), "-500000");
            kvtest::ClickItem(&d, IDOK);
            return IDOK;
        });
    CLambertDefinitionsDlg lambert(nullptr, stored);
    EXPECT_EQ(lambert.DoModal(), IDOK);
    EXPECT_EQ(stored.originLatitude, -33);
    EXPECT_EQ(stored.originLongitude, 134);
    EXPECT_EQ(stored.parallel1, -18);
    EXPECT_EQ(stored.parallel2, -36);
    EXPECT_EQ(stored.falseEasting, -500000);
    EXPECT_EQ(stored.falseNorthing, 2000000);

    // A number that is not one is refused by the data exchange; Cancel leaves the stored values.
    responder.ExpectDialog<CLambertDefinitionsDlg>(IDD_LAMBERT_DEFINITIONS,
                                                   [&](CLambertDefinitionsDlg& d) -> std::intptr_t {
                                                       // The text goes in without a message, and OK is what
                                                       // refuses it. The dialog then stays open, so Cancel
                                                       // is needed to leave it.
                                                       d.SetDlgItemText(IDC_LAMBERT_ORIGIN_LAT, "north");
                                                       responder.Expect("Please enter a number.", IDOK);
                                                       kvtest::ClickItem(&d, IDOK);
                                                       EXPECT_FALSE(d.KVEnded());
                                                       kvtest::ClickItem(&d, IDCANCEL);
                                                       return IDCANCEL;
                                                   });
    CLambertDefinitionsDlg again(nullptr, stored);
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_TRUE(responder.Done());
    EXPECT_EQ(stored.originLatitude, -33);
}

// ------------------------------------------------------------------------------------------ texts

namespace {
// The owner-drawn buttons of a dialog whose caption, in the button's own font, does not stand whole beside its
// icon, or whose font is smaller than the dialog's text.
std::string captionMisfits(CWnd* dialog, const std::string& name)
{
    std::string report;
    // Zeroed, so a dialog without a font leaves a height of 0, and the size check below then
    // reports nothing.
    LOGFONT dialogFont{};
    if (dialog->GetFont()) dialog->GetFont()->GetLogFont(&dialogFont);
    // Looks the buttons up by id, from 1 to 1999; a button with a higher id would not be measured.
    // The cast gives null for an unused id and for other kinds of control, and both are skipped.
    for (int id = 1; id < 2000; ++id) {
        auto* button = dynamic_cast<CIconTipButton*>(dialog->GetDlgItem(id));
        if (!button) continue;
        std::string caption = button->GetWindowText();
        // The mark for the access key is not drawn as a character, so it must not count in the
        // width.
        CIconTipButton::StripMnemonic(caption);
        RECT client;
        button->GetClientRect(&client);
        CDC* dc = button->GetDC();
        // The caption is measured in the button's own font if it has made one, otherwise in the
        // one the device context comes with. The former font goes back in before the context is
        // released.
        CFont* old = button->m_fontMade ? dc->SelectObject(&button->m_font) : nullptr;
        const int cx = dc->GetTextExtent(caption).cx;
        if (old) dc->SelectObject(old);
        button->ReleaseDC(dc);
        // A client rectangle starts at 0, so its right edge is the width of the face.
        if (!CIconTipButton::CaptionFits(client.right, button->m_iconWidth, cx, button->m_iconId != 0))
            report += "\n  " + name + ", \"" + caption + "\": cut beside its icon (" + std::to_string(cx) +
                      " px in a face of " + std::to_string(client.right) + " with an icon of " +
                      std::to_string(button->m_iconWidth) + ")";
        // Compared without their signs: a negative height in a LOGFONT means the height of the
        // characters, a positive one that of the cell.
        if (std::abs(button->m_fontHeight) < std::abs(int(dialogFont.lfHeight)))
            report += "\n  " + name + ", \"" + caption + "\": a font of " + std::to_string(button->m_fontHeight) +
                      " px, smaller than the dialog's";
    }
    return report;
}
}  // namespace

TEST(XyzConvertDialogs, TextsFitWithTheirFirstValues)
{
    // A survey file of real size: UTM positions, a long channel name, a line of 32000 records' name length.
    std::string text = "/ STATION UTM_EASTING UTM_NORTHING LATITUDE_WGS84 LONGITUDE_WGS84 GRAVITY_CORRECTED\n"
                       "LINE 10010\n";
    // std::to_string writes six decimals, so the eastings run from 452000.125000 to 452725.125000
    // and fill their column more than rounded values would.
    for (int i = 0; i < 30; ++i)
        text += std::to_string(100100 + i) + " " + std::to_string(452000.125 + 25 * i) + " 5412000.500 48.8583452 " +
                "16.3457182 980123.4567\n";
    auto dialog = loadedWithLabels(kvtest::WriteTestFile("fit.xyz", text), 0);
    // Misfits of all the dialogs are gathered in one text and checked once at the end, so a single
    // run names every one found.
    std::string report = kvtest::TextMisfitReport(dialog.get(), "XyzConvert") +
                         captionMisfits(dialog.get(), "XyzConvert");
    kvtest::Responder responder;
    responder.ExpectDialog<CFileCutterDlg>(IDD_FILE_CUTTER, [&](CFileCutterDlg& d) -> std::intptr_t {
        report += kvtest::TextMisfitReport(&d, "File Cutter") + captionMisfits(&d, "File Cutter");
        // Cancelled once measured: the tools are opened for their texts and write no file.
        return IDCANCEL;
    });
    kvtest::ClickItem(dialog.get(), IDC_FILE_CUTTER);
    responder.ExpectDialog<CColumnInterpolationDlg>(IDD_COLUMN_INTERPOLATION,
                                                    [&](CColumnInterpolationDlg& d) -> std::intptr_t {
                                                        report += kvtest::TextMisfitReport(&d, "Column Interpolation") +
                                                                  captionMisfits(&d, "Column Interpolation");
                                                        return IDCANCEL;
                                                    });
    kvtest::ClickItem(dialog.get(), IDC_COLUMN_INTERPOLATION);
    responder.ExpectDialog<CShiftColumnDlg>(IDD_SHIFT_COLUMN, [&](CShiftColumnDlg& d) -> std::intptr_t {
        report += kvtest::TextMisfitReport(&d, "Shift Column Data") + captionMisfits(&d, "Shift Column Data");
        return IDCANCEL;
    });
    kvtest::ClickItem(dialog.get(), IDC_COORDINATE_ACCURACY);
    responder.ExpectDialog<CCoordConversionDlg>(IDD_COORD_CONVERSION, [&](CCoordConversionDlg& d) -> std::intptr_t {
        report += kvtest::TextMisfitReport(&d, "Coordinate conversion") + captionMisfits(&d, "Coordinate conversion");
        // A second responder for the dialogs opened from inside the tool, so that its Done can be
        // checked before the tool closes.
        kvtest::Responder inner;
        inner.ExpectDialog<CUtmDefinitionsDlg>(IDD_UTM_DEFINITIONS, [&](CUtmDefinitionsDlg& u) -> std::intptr_t {
            report += kvtest::TextMisfitReport(&u, "UTM System Definitions");
            return IDCANCEL;
        });
        // Has to come first: in direction 0 with UTM as the target, "Set Projection" is closed and
        // the click would open nothing.
        kvtest::ClickItem(&d, IDC_CONV_DIRECTION1);
        kvtest::ClickItem(&d, IDC_CONV_SET_PROJECTION);
        xyz::LambertParameters lambert;
        // The dialog is measured with a latitude that has decimals and a false northing of eight
        // digits, and not just with zeros.
        lambert.originLatitude = -33.5;
        lambert.falseNorthing = 10000000;
        inner.ExpectDialog<CLambertDefinitionsDlg>(IDD_LAMBERT_DEFINITIONS,
                                                   [&](CLambertDefinitionsDlg& l) -> std::intptr_t {
                                                       report += kvtest::TextMisfitReport(&l, "Lambert definitions");
                                                       return IDCANCEL;
                                                   });
        // Opened directly with parameters of its own, so the tool's projection choice plays no
        // part.
        CLambertDefinitionsDlg(&d, lambert).DoModal();
        EXPECT_TRUE(inner.Done());
        return IDCANCEL;
    });
    kvtest::ClickItem(dialog.get(), IDC_COORDINATES_TRANSFORMATION);
    responder.ExpectDialog<CAboutDlg>(IDD_XYZ_ABOUTBOX, [&](CAboutDlg& d) -> std::intptr_t {
        report += kvtest::TextMisfitReport(&d, "About XyzConvert");
        return IDOK;
    });
    CAboutDlg().DoModal();
    CLoadingDlg loading(dialog.get());
    // This dialog is modeless: no responder answers it, and it has to be destroyed by hand. Title
    // and position are set before it is measured, so that the texts are those of a running save.
    loading.Create(dialog.get());
    loading.SetTitle("Save File");
    loading.SetPos(short(100));
    report += kvtest::TextMisfitReport(&loading, "Loading");
    loading.DestroyWindow();
    EXPECT_TRUE(responder.Done());
    // Compared with an empty text instead of asking for emptiness, so that a failure prints the
    // whole list of misfits.
    EXPECT_EQ(report, "");
    dialog->DestroyWindow();
}
