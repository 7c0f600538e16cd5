// Image resources by id: the table of files, the loaders that read them, and what becomes of bad files.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "kv/testing/temp_dir.h"
#include "kv/ui/app.h"
#include "kv/ui/controls.h"
#include "kv/ui/frame.h"
#include "kv/ui/system.h"

namespace {
constexpr UINT IDB_STRIPBAR = 310, IDB_MARK = 311, IDI_SURVEY = 312, IDC_CROSSHAIR = 313, IDR_STRIPBAR = 314;
const KVImageResourceTable images(KV_TEST_RES,
                                  {
                                      {IDB_STRIPBAR, KVResourceKind::Bitmap, "strip.bmp", 48, 15},
                                      {IDB_MARK, KVResourceKind::Bitmap, "mark.bmp", 16, 16},
                                      {IDI_SURVEY, KVResourceKind::Icon, "survey.ico", 32, 32},
                                      {IDC_CROSSHAIR, KVResourceKind::Cursor, "crosshair.png", 32, 32, 15, 15},
                                  });
const KVToolBarResource stripBar({IDR_STRIPBAR, IDB_STRIPBAR, 16, 15, {101, 0, 102, 103}});
}  // namespace

// Every id any library of this program registered has its file, readable and of its size.
TEST(Resources, EveryRegisteredImageHasItsFileAndSize)
{
    const std::vector<KVImageResource> all = KVImageResources();
    EXPECT_GE(all.size(), 4u);
    const std::vector<std::string> faults = KVCheckImageResources(all);
    EXPECT_TRUE(faults.empty()) << faults.front();
}

TEST(Resources, BitmapsIconsAndCursorsLoadByTheirIds)
{
    CBitmap strip;
    ASSERT_TRUE(strip.LoadBitmap(IDB_STRIPBAR));
    EXPECT_EQ(strip.GetSize(), CSize(48, 15));
    EXPECT_EQ(strip.GetPixel(20, 8), RGB(255, 200, 0));

    // A toolbar strip gives a picture per button; its light grey is transparent.
    CFrameWnd* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Strip"));
    CToolBar bar;
    ASSERT_TRUE(bar.Create(frame));
    ASSERT_TRUE(bar.LoadToolBar(IDR_STRIPBAR));
    ASSERT_EQ(bar.GetToolBarCtrl().GetImageList()->GetImageCount(), 3);
    CBitmap disk;
    ASSERT_TRUE(bar.GetToolBarCtrl().GetImageList()->GetImage(2, disk));
    EXPECT_EQ(disk.GetPixel(5, 8), RGB(0, 0, 160));

    HICON icon = LoadIcon(nullptr, IDI_SURVEY);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIcon(nullptr, IDI_SURVEY), icon);  // one icon per id, kept
    EXPECT_EQ(KVIconSize(icon), CSize(32, 32));
    EXPECT_EQ(KVIconPixel(icon, 16, 16), RGB(200, 0, 0));
    EXPECT_EQ(KVIconPixel(icon, 0, 0), RGB(255, 255, 255));  // transparent: drawn on white
    EXPECT_EQ(LoadIcon(nullptr, 4711), nullptr);

    // A static of the SS_ICON kind names its icon by id; SetIcon puts another one in.
    CStatic named, set;
    ASSERT_TRUE(named.Create("#312", WS_CHILD | WS_VISIBLE | SS_ICON, CRect(4, 4, 40, 40), frame, 901));
    ASSERT_TRUE(set.Create("", WS_CHILD | WS_VISIBLE | SS_ICON, CRect(44, 4, 80, 40), frame, 902));
    EXPECT_EQ(static_cast<QLabel*>(named.Widget())->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(set.SetIcon(icon), nullptr);
    EXPECT_EQ(set.GetIcon(), icon);
    EXPECT_EQ(static_cast<QLabel*>(set.Widget())->pixmap().toImage().pixel(16, 16) & 0xFFFFFF,
              qRgb(200, 0, 0) & 0xFFFFFF);

    // A cursor keeps its hot spot; an id that is neither the system's nor registered gives none.
    HCURSOR cross = LoadCursor(nullptr, IDC_CROSSHAIR);
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(CPoint(KVCursorHotSpot(cross)), CPoint(15, 15));
    EXPECT_NE(LoadCursor(nullptr, IDC_WAIT), nullptr);
    EXPECT_EQ(LoadCursor(nullptr, 4712), nullptr);
    SetCursor(cross);
    EXPECT_EQ(KVCurrentCursor(), int(IDC_CROSSHAIR));
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    frame->DestroyWindow();
}

// A push button and a push-like check box show an icon, a BS_ICON one in place of its text; BM_SETIMAGE does
// what SetIcon does, and taking the icon away brings the text back. A check box of the usual kind shows none.
TEST(Resources, ButtonsShowTheirIcons)
{
    CFrameWnd* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Buttons"));
    HICON icon = LoadIcon(nullptr, IDI_SURVEY);
    ASSERT_NE(icon, nullptr);
    struct Case {
        const char* what;
        DWORD style;
        bool shows;
        const char* text;  // while the icon is shown
    };
    const Case cases[] = {
        {"icon push button", BS_PUSHBUTTON | BS_ICON, true, ""},
        {"push button with its text", BS_PUSHBUTTON, true, "Browse"},
        {"push-like check box", BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_ICON, true, ""},
        {"check box", BS_AUTOCHECKBOX, false, "Browse"},
    };
    UINT id = 910;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CButton b;
        ASSERT_TRUE(b.Create("Browse", WS_CHILD | WS_VISIBLE | c.style, CRect(4, 4, 60, 44), frame, id++));
        auto* q = static_cast<QAbstractButton*>(b.Widget());
        EXPECT_EQ(b.SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)), 0);
        EXPECT_EQ(b.SendMessage(BM_GETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(icon));
        EXPECT_EQ(q->text().toStdString(), c.text);
        ASSERT_EQ(!q->icon().isNull(), c.shows);
        if (c.shows) EXPECT_EQ(q->icon().pixmap(32, 32).toImage().pixel(16, 16) & 0xFFFFFF, qRgb(200, 0, 0) & 0xFFFFFF);
        EXPECT_EQ(b.SetIcon(nullptr), icon);
        EXPECT_TRUE(q->icon().isNull());
        EXPECT_EQ(q->text().toStdString(), "Browse");
    }
    // The push-like check box is a button that stays down while checked.
    CButton pushLike;
    ASSERT_TRUE(pushLike.Create("Pin", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | BS_PUSHLIKE, CRect(4, 50, 60, 70),
                                frame, 920));
    ASSERT_NE(qobject_cast<QPushButton*>(pushLike.Widget()), nullptr);
    pushLike.Click();
    EXPECT_EQ(pushLike.GetCheck(), BST_CHECKED);
    EXPECT_TRUE(static_cast<QPushButton*>(pushLike.Widget())->isDown() ||
                static_cast<QPushButton*>(pushLike.Widget())->isChecked());
    pushLike.Click();
    EXPECT_EQ(pushLike.GetCheck(), BST_UNCHECKED);
    frame->DestroyWindow();
}

// Files that do not hold what their row says: each is named with its fault, and loading them fails
// without harm. (These rows are registered last: the walk over every row above runs before.)
TEST(Resources, BadFilesAreReportedAndFailToLoad)
{
    const std::string png = std::string(KV_TEST_RES) + "/crosshair.png";
    const std::string good = kvtest::ReadBytes(png);
    kvtest::WriteBytes(kvtest::TestPath("garbage.png"), std::string(300, '\x5A'));
    kvtest::WriteBytes(kvtest::TestPath("cut.png"), good.substr(0, 40));
    kvtest::WriteBytes(kvtest::TestPath("cut.ico"),
                       kvtest::ReadBytes(std::string(KV_TEST_RES) + "/survey.ico").substr(0, 30));
    kvtest::WriteBytes(kvtest::TestPath("empty.bmp"), "");
    const std::string dir = kvtest::TestDir();
    struct Case {
        KVImageResource row;
        std::string fault;
    };
    const std::vector<Case> cases = {
        {{401, KVResourceKind::Bitmap, dir + "/none.bmp", 16, 16},
         "bitmap 401 (" + dir + "/none.bmp): the file is missing"},
        {{402, KVResourceKind::Bitmap, dir + "/garbage.png", 16, 16}, "the file is not an image that can be read"},
        {{403, KVResourceKind::Cursor, dir + "/cut.png", 32, 32}, "the file is not an image that can be read"},
        {{404, KVResourceKind::Icon, dir + "/cut.ico", 32, 32}, "the file is not an image that can be read"},
        {{405, KVResourceKind::Bitmap, dir + "/empty.bmp", 16, 16}, "the file is not an image that can be read"},
        {{406, KVResourceKind::Bitmap, png, 16, 16}, "bitmap 406 (" + png + "): 32 x 32 pixels instead of 16 x 16"},
        {{407, KVResourceKind::Cursor, png, 32, 32, 40, 3},
         "cursor 407 (" + png + "): the hot spot lies outside the cursor"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> faults = KVCheckImageResources({c.row});
        ASSERT_EQ(faults.size(), 1u) << c.row.file;
        EXPECT_NE(faults.front().find(c.fault), std::string::npos) << faults.front();
    }
    std::vector<KVImageResource> rows;
    for (const Case& c : cases) rows.push_back(c.row);
    KVRegisterImageResources({}, rows);
    for (UINT id : {401u, 402u, 405u}) {
        CBitmap b;
        EXPECT_FALSE(b.LoadBitmap(id)) << id;
    }
    EXPECT_EQ(LoadIcon(nullptr, 404), nullptr);
    EXPECT_EQ(LoadCursor(nullptr, 403), nullptr);
    CImageList list;
    EXPECT_FALSE(list.Create(402, 16, 0, RGB(192, 192, 192)));
}
