// The layer's windows on a real X display (run under platform/testing/realwindow/with-display), as a window manager
// and a user see them: the title-bar buttons and icon a dialog asks the window manager for, the icons of MDI
// children, a file dialog opened with a name, and the menu bar after a dialog. Keys and mouse clicks go through
// the X server (xdotool), at the place of the widget.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kv/sys/folders.h"
#include "kv/sys/modal.h"
#include "kv/testing/temp_dir.h"
#include "kv/ui/app.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/dialog.h"
#include "kv/ui/doc.h"
#include "kv/ui/frame.h"
#include "kv/ui/menu.h"
#include "kv/ui/resource.h"
#include "kv/ui/view.h"

namespace {
constexpr UINT IDR_PROGRAM = 420, IDR_SURVEY = 421, IDR_NOTES = 422, ID_FILE_FIRST = 423, ID_FILE_SECOND = 424;
constexpr QRgb kProgramColour = 0xffff00ff, kSurveyColour = 0xff00c0c0;

const KVMenuResource programMenu({static_cast<int>(IDR_PROGRAM),
                                  {{"&File", 0, {{"&First", ID_FILE_FIRST}, {"&Second", ID_FILE_SECOND}}}}});

// What a command line prints.
std::string run(const std::string& command)
{
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// The numbers of a 32-bit property of an X window, as xprop prints them.
std::vector<unsigned long> property(QWidget* window, const char* name)
{
    const std::string text = run("xprop -id " + std::to_string(window->winId()) + " -notype -f " + name + " 32c " +
                                 name + " 2>/dev/null");
    std::vector<unsigned long> numbers;
    const auto eq = text.find('=');
    if (eq == std::string::npos) return numbers;
    std::stringstream in(text.substr(eq + 1));
    std::string item;
    while (std::getline(in, item, ',')) numbers.push_back(std::stoul(item, nullptr, 0));
    return numbers;
}

// Pumps the program's events for a while, as its own loop would.
void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        KVPumpMessages();
        QThread::msleep(5);
    }
}

// Runs xdotool with the arguments, in the background: the program's loop goes on while it types and clicks.
void xdotool(const std::string& args)
{
    std::system(("(xdotool " + args + ") >/dev/null 2>&1 &").c_str());
}

// A mouse click through the X server in the middle of a widget.
void clickAt(QWidget* w, QPoint local = {-1, -1})
{
    if (local.x() < 0) local = w->rect().center();
    const QPoint at = w->mapToGlobal(local);
    xdotool("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
}

// Images of one colour, registered as the program's and a document's icons.
struct Icons {
    Icons()
    {
        const std::string folder = kvtest::TestPath("icons");
        std::filesystem::create_directories(folder);
        for (auto [name, colour] : {std::pair{"program.png", kProgramColour}, {"survey.png", kSurveyColour}}) {
            QImage image(32, 32, QImage::Format_ARGB32);
            image.fill(colour);
            image.save(QString::fromStdString(KVJoinPath(folder, name)));
        }
        KVRegisterImageResources(folder, {{IDR_PROGRAM, KVResourceKind::Icon, "program.png", 32, 32},
                                          {IDR_SURVEY, KVResourceKind::Icon, "survey.png", 32, 32}});
    }
};

class Doc : public CDocument { };
IMPLEMENT_DYNCREATE(Doc, CDocument)
class View : public CView {
public:
    void OnDraw(CDC*) override { }
};
IMPLEMENT_DYNCREATE(View, CView)
class Child : public CMDIChildWnd { };
IMPLEMENT_DYNCREATE(Child, CMDIChildWnd)

KVDialogTemplate dialogOf(DWORD style)
{
    return KVDialogTemplate{500,
                            "Settings",
                            160,
                            60,
                            "MS Sans Serif",
                            8,
                            style,
                            {{IDOK, KVCtl::PushButton, "OK", 50, 38, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP}}};
}

struct Program {
    CWinApp app{"Kavrel"};
    Program()
    {
        KVPumpMessages();  // the layer's application object of Qt is there
        EXPECT_EQ(QGuiApplication::platformName().toStdString(), "xcb") << "needs a real X display";
    }
    // The frame loaded from the program's resources, shown as the main window.
    bool show(CFrameWnd* frame)
    {
        if (!frame->LoadFrame(IDR_PROGRAM)) return false;
        app.m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOW);
        pump(200);
        return true;
    }
};
}  // namespace

// Each dialog asks the window manager (through the Motif hints every X window manager reads) for the buttons its
// template's styles name and no others, and shows the program's icon, the one of its main frame.
TEST(NativeWindows, DialogTitleBarsAskForTheirStylesButtonsAndShowTheProgramsIcon)
{
    Program p;
    Icons icons;
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(p.show(frame));
    constexpr unsigned long kMenu = 0x10, kMinimise = 0x20, kMaximise = 0x40;
    struct Case {
        DWORD style;
        unsigned long buttons;
    } cases[] = {
        {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, kMenu},
        {DS_MODALFRAME, kMenu},  // no title-bar styles named: the standard modal frame
        {WS_POPUP | WS_CAPTION, 0},
        {WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, kMenu | kMinimise},
        {WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
         kMenu | kMinimise | kMaximise},
    };
    for (const Case& c : cases) {
        CDialog dlg;
        dlg.SetTemplate(dialogOf(c.style));
        ASSERT_TRUE(dlg.Create(0, frame));
        dlg.ShowWindow(SW_SHOW);
        pump(150);
        const std::vector<unsigned long> hints = property(dlg.Widget(), "_MOTIF_WM_HINTS");
        ASSERT_GE(hints.size(), 3u) << "style " << std::hex << c.style;
        EXPECT_EQ(hints[2] & (kMenu | kMinimise | kMaximise), c.buttons) << "style " << std::hex << c.style;
        // The icon: width, height, then its pixels, all in the program's colour.
        const std::vector<unsigned long> icon = property(dlg.Widget(), "_NET_WM_ICON");
        EXPECT_GE(icon.size(), 3u) << "the dialog has no icon of its own for the window manager";
        if (icon.size() >= 3) {
            EXPECT_EQ(icon[0] * icon[1] + 2, icon.size());
            EXPECT_EQ(icon[2], kProgramColour);
        }
        dlg.DestroyWindow();
    }
    frame->DestroyWindow();
}

// A document's window shows its document's icon in its title bar; a document without an icon of its own shows the
// program's, never the toolkit's logo.
TEST(NativeWindows, MdiChildrenShowTheirDocumentsIcon)
{
    Program p;
    Icons icons;
    auto* frame = new CMDIFrameWnd;
    ASSERT_TRUE(p.show(frame));
    auto* surveys = new CMultiDocTemplate(IDR_SURVEY, RUNTIME_CLASS(Doc), RUNTIME_CLASS(Child), RUNTIME_CLASS(View));
    auto* notes = new CMultiDocTemplate(IDR_NOTES, RUNTIME_CLASS(Doc), RUNTIME_CLASS(Child), RUNTIME_CLASS(View));
    for (CMultiDocTemplate* t : {surveys, notes}) {
        p.app.AddDocTemplate(t);
        t->m_mainFrame = frame;
    }
    struct Case {
        CMultiDocTemplate* docs;
        QRgb colour;
    } cases[] = {{surveys, kSurveyColour}, {notes, kProgramColour}};
    for (const Case& c : cases) {
        CDocument* doc = c.docs->OpenDocumentFile("/surveys/a.kvt");
        ASSERT_NE(doc, nullptr);
        pump(150);
        auto* child = dynamic_cast<CMDIChildWnd*>(frame->MDIGetActive());
        ASSERT_NE(child, nullptr);
        auto* sub = qobject_cast<QMdiSubWindow*>(child->Widget());
        ASSERT_NE(sub, nullptr);
        // The title bar as drawn: the icon's colour at its left end.
        const QImage bar = sub->grab(QRect(0, 0, 40, 30)).toImage();
        int coloured = 0;
        for (int y = 0; y < bar.height(); ++y)
            for (int x = 0; x < bar.width(); ++x) coloured += bar.pixel(x, y) == c.colour;
        EXPECT_GE(coloured, 64) << "the title bar shows no icon in " << std::hex << c.colour;
        child->DestroyWindow();
        pump(50);
    }
    frame->DestroyWindow();
    delete surveys;
    delete notes;
}

// Opened with a name, the file dialog shows it selected: typing replaces it, and Open takes the typed file.
TEST(NativeWindows, AFileDialogOpenedWithANameTakesTheTypedNameInstead)
{
    Program p;
    const std::string folder = kvtest::TestPath("surveys");
    std::filesystem::create_directories(folder);
    std::ofstream(KVJoinPath(folder, "old.kvt")) << "old";
    std::ofstream(KVJoinPath(folder, "new.kvt")) << "new";
    const KVModalHook strict = KVSetModalHook({});  // Qt's dialog itself

    KVFileDialogRequest r;
    r.open = true;
    r.title = "Open survey";
    r.filter = "Survey Files (*.kvt)|*.kvt||";
    r.initialFolder = folder;
    r.fileName = KVJoinPath(folder, "old.kvt");
    r.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    std::string shown;
    bool typed = false, escaped = false, pressed = false;
    QTimer watch;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (d && !typed && d->isActiveWindow() && clock.elapsed() > 300) {
            typed = true;
            shown = d->findChild<QLineEdit*>("fileNameEdit")->text().toStdString();
            xdotool("type --delay 30 new.kvt");
            return;
        }
        if (d && typed && !pressed && d->findChild<QLineEdit*>("fileNameEdit")->text() == "new.kvt") {
            // The names the field completes pop up below it: gone with Escape, then Open clicked.
            if (QApplication::activePopupWidget()) {
                if (!escaped) xdotool("key Escape");
                escaped = true;
                return;
            }
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->text().remove(QChar('&')) == "Open") {
                    clickAt(b);
                    pressed = true;
                }
        }
        if (clock.elapsed() > 8000)  // give up: whatever shows is closed
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
    });
    watch.start(100);
    const bool opened = KVShowQtFileDialog(r);
    watch.stop();
    KVSetModalHook(strict);
    EXPECT_EQ(shown, "old.kvt");
    ASSERT_TRUE(opened);
    EXPECT_EQ(r.paths, std::vector<std::string>{KVJoinPath(folder, "new.kvt")});
}

// The frame whose File > First opens a dialog, as the program's menu commands do.
class DialogFrame : public CFrameWnd {
    DECLARE_MESSAGE_MAP()
public:
    int answers = 0;
    void OnFirst()
    {
        CDialog dlg(0, this);
        dlg.SetTemplate(dialogOf(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU));
        if (dlg.DoModal() == IDOK) ++answers;
    }
};
BEGIN_MESSAGE_MAP(DialogFrame, CFrameWnd)
ON_COMMAND(ID_FILE_FIRST, &DialogFrame::OnFirst)
END_MESSAGE_MAP()

// Waits, pumping, for a condition; false when it did not come within the time.
template <class F>
bool waitFor(F condition, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms) return false;
        pump(20);
    }
    return true;
}

// File > First opens a dialog; closed with a click on its OK button, the program's window is active again (the
// keys go to it) and the first click on the menu bar opens the menu, each time.
TEST(NativeWindows, TheFirstClickOnTheMenuBarAfterADialogOpensTheMenu)
{
    Program p;
    auto* frame = new DialogFrame;
    ASSERT_TRUE(p.show(frame));
    auto* window = qobject_cast<QMainWindow*>(frame->Widget());
    ASSERT_NE(window, nullptr);
    QMenuBar* bar = window->menuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_FALSE(bar->actions().isEmpty());
    const QPoint file = bar->actionGeometry(bar->actions().front()).center();
    const KVModalHook strict = KVSetModalHook({});
    auto popup = [] {
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    };

    // While a dialog shows, a click on its OK button.
    bool clicked = false;
    QTimer ok;
    QObject::connect(&ok, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            clicked = false;
            return;
        }
        if (clicked || !modal->isActiveWindow()) return;
        for (QPushButton* b : modal->findChildren<QPushButton*>())
            if (b->text() == "OK") {
                clickAt(b);
                clicked = true;
            }
    });
    ok.start(100);

    clickAt(bar, file);
    ASSERT_TRUE(waitFor([&] { return popup() != nullptr; })) << "the menu bar never opened its menu";
    for (int round = 1; round <= 2; ++round) {
        QMenu* menu = popup();
        ASSERT_NE(menu, nullptr);
        clickAt(menu, menu->actionGeometry(menu->actions().front()).center());
        ASSERT_TRUE(waitFor([&] { return frame->answers == round; }, 6000)) << "round " << round;
        pump(100);
        // The program's window is the active one again, for Qt and for the X server.
        EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == window; }, 1000)) << "round " << round;
        EXPECT_EQ(std::stoul("0" + run("xdotool getwindowfocus 2>/dev/null")), window->winId()) << "round " << round;
        // One click on "File", where the menu bar shows it.
        clickAt(bar, file);
        EXPECT_TRUE(waitFor([&] { return popup() != nullptr; }))
            << "round " << round << ": the first click on the menu bar after the dialog opened nothing";
        if (!popup()) {
            clickAt(bar, file);
            ASSERT_TRUE(waitFor([&] { return popup() != nullptr; })) << "round " << round;
        }
    }
    ok.stop();
    if (QMenu* menu = popup()) menu->close();
    KVSetModalHook(strict);
    frame->DestroyWindow();
}
