// The pictures of the channel dialogs: Rename Channel, the formula calculator and Column Format each show their
// icon in the corner, drawn over the dialog's background.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>

#include <functional>
#include <memory>

#include "ColumnFormatDlg.h"
#include "FormulaCalculatorDlg.h"
#include "kv/spreadsheet/SSChannelDialogs.h"
#include "kv/ui/controls.h"
#include "ss_fixture.h"
#include "ss_program.h"

using sstest::Channel;
using sstest::Program;

TEST(ChannelDialogs, EachShowsItsPicture)
{
    Program p;
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 2}};
    f.channels = {Channel("Grav", "mGal", 1, {1, 2})};
    CFileSession* s = p.Open(f.Write(kvtest::TestPath("pictures.kvt")));
    ASSERT_NE(s, nullptr);
    CKVSpreadSheetView* view = Program::View(s);
    ASSERT_NE(view, nullptr);
    // Each dialog is built by a function, so it comes into being only when its turn in the loop
    // arrives.
    struct Case {
        const char* dialog;
        UINT templateId;
        std::function<std::unique_ptr<CDialog>()> make;
    };
    const Case cases[] = {
        {"Rename Channel", CRenameChannelDlg::IDD,
         [] {
             return std::make_unique<CRenameChannelDlg>(nullptr);
         }},
        {"Formula Calculator", IDD_FORMULA_CALCULATOR,
         [view] {
             return std::make_unique<CFormulaCalculatorDlg>(view);
         }},
        {"Column Format", IDD_COLUMN_FORMAT,
         [view] {
             return std::make_unique<CColumnFormatDlg>(view);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        std::unique_ptr<CDialog> dlg = c.make();
        // Create shows the dialog without a modal loop, so the test keeps control and can draw it.
        ASSERT_TRUE(dlg->Create(c.templateId, nullptr));
        QWidget* w = dlg->Widget();
        const QImage shown = w->grab().toImage();
        const QRgb background = w->palette().color(QPalette::Window).rgb();
        // The icon static: its area of the dialog as drawn holds pixels of another colour than the background.
        int pictures = 0;
        for (QLabel* label : w->findChildren<QLabel*>()) {
            // Labels that hold only text have no pixmap and are passed over; exactly one with a
            // picture must remain.
            if (label->pixmap().isNull()) continue;
            ++pictures;
            // Cutting the area to the image keeps every pixel read below inside it.
            const QRect area = label->geometry() & shown.rect();
            int differing = 0;
            // QRect's bottom and right are the last row and column inside the rectangle, hence <=
            // in both loops.
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    differing += (shown.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF);
            // More than a quarter of the area must differ, which leaves room for transparent
            // parts. A 32 by 32 icon, for example, needs at least 257 such pixels, so a few stray
            // ones are not enough.
            EXPECT_GT(differing, area.width() * area.height() / 4) << "the picture is drawn";
        }
        EXPECT_EQ(pictures, 1);
        // The window is closed before the unique_ptr deletes the dialog object.
        dlg->DestroyWindow();
    }
}
