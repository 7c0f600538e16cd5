// Toolbars and the status bar as the main frame uses them: the image list and its replaced images,
// drop-down buttons, fly-by prompts, tooltips from the string table, panes sized by their strings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <memory>
#include <set>

#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/frame.h"

namespace {
constexpr UINT IDR_BARS = 150, IDB_STRIP = 151, IDB_CURSOR = 152;
constexpr UINT ID_ONE = 2771, ID_TWO = 2773, ID_THREE = 2774, ID_FOUR = 2807, ID_FIVE = 2834;
constexpr UINT ID_PANE1 = 61446, ID_PANE2 = 61447, ID_PANE3 = 61448, ID_PANE4 = 61449, ID_PANE5 = 61450;

const COLORREF stripColours[] = {RGB(0, 0, 255), RGB(0, 160, 0), RGB(255, 255, 0), RGB(0, 160, 160), RGB(128, 0, 128)};
const KVToolBarResource barTools({IDR_BARS, IDB_STRIP, 16, 15, {ID_ONE, ID_TWO, 0, ID_THREE, ID_FOUR, ID_FIVE}});
const KVMenuResource barMenu({IDR_BARS, {{"&View", 0, {{"Spreadsheet", ID_ONE}, {"Plot", ID_TWO}}}}});
const KVStringResource barStrings({{ID_ONE, "Show Data in Spreadsheet\n Spreadsheet"},
                                   {ID_TWO, "Plot the Data\n Plot the Data"},
                                   {ID_THREE, "KVGrid\nKVGrid"},
                                   {ID_FOUR, "Transverse Mercator Calculator"},
                                   {ID_FIVE, "Undo\nUndo"},
                                   {ID_PANE1, std::string(44, ' ')},
                                   {ID_PANE2, std::string(35, ' ')},
                                   {ID_PANE3, std::string(35, ' ')},
                                   {ID_PANE4, std::string(35, ' ')},
                                   {ID_PANE5, std::string(39, ' ')}});

class BarFrame : public CFrameWnd {
    DECLARE_MESSAGE_MAP()
public:
    CToolBar toolbar;
    CStatusBar status;
    std::vector<std::string> log;
    NMTOOLBAR lastDrop;
    int OnCreate(void*)
    {
        static const UINT panes[] = {ID_SEPARATOR, ID_PANE1, ID_PANE2, ID_PANE3, ID_PANE4, ID_PANE5};
        if (!toolbar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY) ||
            !toolbar.LoadToolBar(IDR_BARS))
            return -1;
        return status.Create(this) && status.SetIndicators(panes, 6) ? 0 : -1;
    }
    void OnCommand(UINT id) { log.push_back("command " + std::to_string(id)); }
    void OnDropDown(NMHDR* hdr, LRESULT* result)
    {
        lastDrop = *reinterpret_cast<NMTOOLBAR*>(hdr);
        log.push_back("drop " + std::to_string(lastDrop.iItem));
        *result = TBDDRET_DEFAULT;
    }
    void OnFiveTip(NMHDR* hdr, LRESULT*)
    {
        std::snprintf(reinterpret_cast<NMTTDISPINFO*>(hdr)->szText, 80, "Undo the last line edit");
    }
};
BEGIN_MESSAGE_MAP(BarFrame, CFrameWnd)
ON_WM_CREATE()
ON_COMMAND_RANGE(ID_ONE, ID_FIVE, &BarFrame::OnCommand)
ON_NOTIFY(TBN_DROPDOWN, AFX_IDW_TOOLBAR, &BarFrame::OnDropDown)
ON_NOTIFY(TTN_NEEDTEXT, ID_FIVE, &BarFrame::OnFiveTip)
END_MESSAGE_MAP()

struct Bars {
    CWinApp app{"Kavrel"};
    BarFrame* frame = new BarFrame;
    Bars()
    {
        std::vector<COLORREF> strip(80 * 15);
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 80; ++x) strip[std::size_t(y) * 80 + x] = stripColours[x / 16];
        KVRegisterBitmap(IDB_STRIP, 80, 15, strip);
        EXPECT_TRUE(frame->LoadFrame(IDR_BARS));
        frame->MoveWindow(0, 0, 1400, 500);
        app.m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOW);
        KVPumpMessages();
    }
    ~Bars()
    {
        if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
    }
    QToolButton* button(int index)
    {
        for (auto* b : frame->toolbar.Widget()->findChildren<QToolButton*>())
            if (b->property("kvbutton").isValid() && b->property("kvbutton").toInt() == index) return b;
        return nullptr;
    }
    // The colour in the middle of button index, at the top-left corner of its picture, and of the bar's
    // empty end at the height of that corner, as drawn.
    std::tuple<QRgb, QRgb, QRgb> drawn(int index)
    {
        KVPumpMessages();
        const QImage shot = frame->toolbar.Widget()->grab().toImage();
        RECT r;
        frame->toolbar.GetItemRect(index, &r);
        const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        return {shot.pixel(cx, cy) & 0xFFFFFF, shot.pixel(cx - 7, cy - 7) & 0xFFFFFF,
                shot.pixel(shot.width() - 4, cy - 7) & 0xFFFFFF};
    }
};

QRgb rgbOf(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFF;
}
}  // namespace

TEST(Toolbars, ReplacingAnImageChangesEveryButtonThatShowsItAndNoOther)
{
    Bars b;
    CToolBar& tb = b.frame->toolbar;
    // Buttons 0, 1, 3, 4, 5 show images 0, 1, 2, 3, 4; button 4 is made to show image 2 as well.
    UINT id, style;
    int image;
    tb.GetButtonInfo(4, id, style, image);
    tb.SetButtonInfo(4, id, style, 2);
    for (auto [index, colour] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{3, 2}, std::pair{4, 2}, std::pair{5, 4}})
        EXPECT_EQ(std::get<0>(b.drawn(index)), rgbOf(stripColours[colour])) << index;

    // The grid view's way: the control's list, the image replaced with a mask for the transparent colour,
    // the list given back.
    auto* list = reinterpret_cast<CImageList*>(tb.SendMessage(TB_GETIMAGELIST));
    ASSERT_EQ(list, tb.GetToolBarCtrl().GetImageList());
    ASSERT_EQ(list->GetImageCount(), 5);
    const COLORREF key = RGB(255, 0, 255);
    std::vector<COLORREF> red(16 * 15, RGB(220, 0, 0));
    std::vector<std::uint8_t> maskBits(2 * 15, 0);  // 1 bit per pixel, rows of 16 bits
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            red[std::size_t(y) * 16 + x] = key;
            maskBits[std::size_t(y) * 2] |= std::uint8_t(0x80 >> x);
        }
    CBitmap picture, mask;
    picture.CreateBitmap(16, 15, 1, 32, nullptr);
    std::vector<std::uint32_t> bits(red.size());
    for (std::size_t i = 0; i < red.size(); ++i)
        bits[i] = (GetRValue(red[i]) << 16) | (GetGValue(red[i]) << 8) | GetBValue(red[i]);
    picture.SetBitmapBits(DWORD(bits.size() * 4), bits.data());
    mask.CreateBitmap(16, 15, 1, 1, maskBits.data());
    ASSERT_TRUE(list->Replace(2, &picture, &mask));
    tb.SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
    tb.Invalidate();
    KVPumpMessages();
    for (int index : {3, 4}) {
        const auto [middle, corner, background] = b.drawn(index);
        EXPECT_EQ(middle, qRgb(220, 0, 0) & 0xFFFFFF) << index;
        EXPECT_EQ(corner, background) << index;  // the masked corner shows the bar
    }
    for (auto [index, colour] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{5, 4}})
        EXPECT_EQ(std::get<0>(b.drawn(index)), rgbOf(stripColours[colour])) << index;
    kvtest::RenderToPng(&tb, kvtest::ArtefactPath("toolbar-replaced-image.png"));

    // Another list given to the control: the buttons draw from it (one past its end draws nothing) until the
    // old one comes back.
    CImageList other;
    other.Create(16, 15, ILC_COLOR32 | ILC_MASK, 0, 0);
    CBitmap white;
    white.CreateBitmap(32, 15, 1, 32, std::vector<std::uint32_t>(32 * 15, 0xFFFFFF).data());
    other.Add(&white, CLR_NONE);
    EXPECT_EQ(tb.GetToolBarCtrl().SetImageList(&other), list);
    EXPECT_EQ(std::get<0>(b.drawn(1)), qRgb(255, 255, 255) & 0xFFFFFF);
    for (QRgb shown : {qRgb(220, 0, 0) & 0xFFFFFF, qRgb(255, 255, 255) & 0xFFFFFF})
        EXPECT_NE(std::get<0>(b.drawn(3)), shown);  // image 2 is not in the other list
    EXPECT_EQ(tb.GetToolBarCtrl().SetImageList(list), &other);
    EXPECT_EQ(std::get<0>(b.drawn(3)), qRgb(220, 0, 0) & 0xFFFFFF);
}

TEST(Toolbars, TheDropDownArrowAsksTheFrameAndTheButtonRunsItsCommand)
{
    Bars b;
    CToolBar& tb = b.frame->toolbar;
    tb.GetToolBarCtrl().SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS);
    tb.SetButtonStyle(1, tb.GetButtonStyle(1) | TBSTYLE_DROPDOWN);
    tb.SetButtonStyle(3, tb.GetButtonStyle(3) | BTNS_WHOLEDROPDOWN);
    KVPumpMessages();
    QToolButton* split = b.button(1);
    ASSERT_NE(split, nullptr);
    QTest::mouseClick(split, Qt::LeftButton, Qt::NoModifier, QPoint(split->width() - 3, split->height() / 2));
    QTest::mouseClick(split, Qt::LeftButton, Qt::NoModifier, QPoint(4, split->height() / 2));
    QTest::mouseClick(b.button(3), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    QTest::mouseClick(b.button(0), Qt::LeftButton);
    KVPumpMessages();
    EXPECT_EQ(b.frame->log, (std::vector<std::string>{"drop 2773", "command 2773", "drop 2774", "command 2771"}));
    RECT r;
    tb.GetItemRect(3, &r);
    EXPECT_EQ(CRect(b.frame->lastDrop.rcButton), CRect(r));
    EXPECT_EQ(b.frame->lastDrop.hdr.idFrom, AFX_IDW_TOOLBAR);
}

TEST(StatusBar, FlyByPromptsTooltipsAndPanesComeFromTheStringTable)
{
    Bars b;
    CStatusBar& sb = b.frame->status;
    // Panes 1..5 are as wide as their strings of blanks; pane 0 takes the rest, left of them.
    const QFontMetrics fm(sb.Widget()->font());
    RECT previous;
    sb.GetItemRect(0, &previous);
    for (auto [index, blanks] :
         {std::pair{1, 44}, std::pair{2, 35}, std::pair{3, 35}, std::pair{4, 35}, std::pair{5, 39}}) {
        UINT id, style;
        int width;
        sb.GetPaneInfo(index, id, style, width);
        EXPECT_EQ(id, ID_PANE1 + UINT(index - 1));
        EXPECT_EQ(width, fm.horizontalAdvance(QString(blanks, ' '))) << index;
        RECT r;
        sb.GetItemRect(index, &r);
        EXPECT_GE(r.left, previous.right) << index;
        EXPECT_GE(r.right - r.left, width) << index;
        previous = r;
    }
    RECT first;
    sb.GetItemRect(0, &first);
    EXPECT_GT(first.right - first.left, 100);
    CFont font;
    font.CreatePointFont(67, "DEFAULT");
    sb.SetFont(&font);
    LOGFONT lf;
    font.GetLogFont(&lf);
    for (QLabel* l : sb.Widget()->findChildren<QLabel*>())
        EXPECT_EQ(l->font().pixelSize(), std::abs(lf.lfHeight)) << "pane font";

    // Moving over a button shows its prompt in pane 0; leaving shows "Ready".
    QToolButton* button = b.button(0);
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), button->mapToGlobal(QPointF(3, 3)));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(sb.GetPaneText(0), "Show Data in Spreadsheet");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(sb.GetPaneText(0), "Ready");
    // So do the items of the menus; a closing menu brings back "Ready".
    QMenu* view = qobject_cast<QMainWindow*>(b.frame->Widget())->menuBar()->actions().front()->menu();
    ASSERT_NE(view, nullptr);
    view->popup(QPoint(0, 0));
    KVPumpMessages();
    view->actions().at(1)->hover();
    EXPECT_EQ(sb.GetPaneText(0), "Plot the Data");
    view->hide();
    EXPECT_EQ(sb.GetPaneText(0), "Ready");

    // Tooltips: the part after "\n", the frame's own answer where it has one, none without a "\n".
    for (auto [index, tip] : {std::pair{1, " Plot the Data"}, std::pair{3, "KVGrid"},
                              std::pair{5, "Undo the last line edit"}, std::pair{4, ""}}) {
        QToolButton* t = b.button(index);
        ASSERT_NE(t, nullptr);
        QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), t->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(t, &help);
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string(), tip) << index;
        QToolTip::hideText();
        KVPumpUntil([] { return !QToolTip::isVisible(); }, 2000);
    }
    // Without CBRS_TOOLTIPS the bar shows none; the bar style keeps the window styles apart.
    CToolBar& tb = b.frame->toolbar;
    tb.SetBarStyle(tb.GetBarStyle() & ~CBRS_TOOLTIPS);
    EXPECT_TRUE(tb.GetStyle() & WS_VISIBLE);
    EXPECT_EQ(tb.GetBarStyle() & (CBRS_TOP | CBRS_FLYBY | CBRS_TOOLTIPS), CBRS_TOP | CBRS_FLYBY);
    QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), b.button(1)->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(b.button(1), &help);
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST(Strings, LoadStringCopiesTheTextOfItsId)
{
    char buffer[64];
    EXPECT_EQ(LoadString(nullptr, ID_TWO, buffer, sizeof buffer), 28);
    EXPECT_STREQ(buffer, "Plot the Data\n Plot the Data");
    EXPECT_EQ(LoadString(nullptr, ID_TWO, buffer, 5), 4);  // cut to the buffer, always terminated
    EXPECT_STREQ(buffer, "Plot");
    EXPECT_EQ(LoadString(nullptr, 4242, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(KVLoadString(AFX_IDS_IDLEMESSAGE), "Ready");
    EXPECT_EQ(KVCommandPrompt(ID_FOUR), "Transverse Mercator Calculator");
    EXPECT_EQ(KVCommandTip(ID_FOUR), "");
    EXPECT_EQ(KVCommandTip(ID_ONE), " Spreadsheet");
}

TEST(Menus, OnlyCheckedItemsAndItemsWithAPictureShowAnythingBesideTheirText)
{
    // Drawn for real: the column left of the texts is plain background for an item that is neither checked nor
    // given a picture, and shows the mark or the picture for the others.
    Bars b;
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_BARS));
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    popup->AppendMenu(MF_STRING, ID_THREE, "KVGrid");
    popup->CheckMenuItem(ID_TWO, MF_BYCOMMAND | MF_CHECKED);
    std::vector<DWORD> red(16 * 15, 0x00FF0000);
    CBitmap picture;
    ASSERT_TRUE(picture.CreateBitmap(16, 15, 1, 32, red.data()));
    ASSERT_TRUE(popup->SetMenuItemBitmaps(ID_THREE, MF_BYCOMMAND, &picture));

    std::unique_ptr<QMenu> shown(static_cast<QMenu*>(popup->KVBuildQt(nullptr, nullptr)));
    ASSERT_EQ(shown->actions().size(), 3);
    shown->popup(QPoint(0, 0));
    KVPumpUntil([&] { return shown->isVisible(); }, 2000);
    const QImage image = shown->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const struct {
        int action;
        bool checkable;
        bool marked;
    } cases[] = {{0, false, false}, {1, true, true}, {2, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        QAction* a = shown->actions().at(c.action);
        EXPECT_EQ(a->isCheckable(), c.checkable);
        const QRect row = shown->actionGeometry(a);
        // The column of marks and pictures: from the row's left to where a text of "W" starts at the latest.
        std::set<QRgb> colours;
        for (int y = row.top() + 2; y < row.bottom() - 1; ++y)
            for (int x = row.left() + 2; x < row.left() + 24 && x < image.width(); ++x)
                colours.insert(image.pixel(x, y));
        EXPECT_EQ(colours.size() > 1, c.marked) << colours.size() << " colours";
        if (c.action == 2) EXPECT_TRUE(colours.count(qRgb(255, 0, 0)) || colours.count(qRgb(0, 0, 255)));
    }
    shown->hide();
}

TEST(Menus, AVerticallyAlignedPopupThatDoesNotFitBelowItsButtonOpensAboveIt)
{
    // A screen of 800 x 600, a button from (100, 560) to (124, 582), a menu of 150 x 120.
    const RECT screen{0, 0, 800, 600}, button{100, 560, 124, 582};
    struct Row {
        int y;
        UINT flags;
        const RECT* exclude;
        POINT at;
    };
    const RECT high{100, 40, 124, 62};
    const Row rows[] = {
        {582, TPM_LEFTALIGN | TPM_VERTICAL, &button, {100, 440}},
        {62, TPM_LEFTALIGN | TPM_VERTICAL, &high, {100, 62}},
        {582, TPM_LEFTALIGN, &button, {100, 582}},
        {582, TPM_LEFTALIGN | TPM_VERTICAL, nullptr, {100, 582}},
    };
    for (const Row& r : rows) {
        const POINT at = KVPopupOrigin(100, r.y, 150, 120, screen, r.flags, r.exclude);
        EXPECT_EQ(at.x, r.at.x) << r.y << " " << r.flags;
        EXPECT_EQ(at.y, r.at.y) << r.y << " " << r.flags;
    }
    // Room neither below nor above: it stays where it was asked for.
    const RECT tall{100, 50, 124, 582};
    EXPECT_EQ(KVPopupOrigin(100, 582, 150, 120, screen, TPM_VERTICAL, &tall).y, 582);
}
