// Print preview on a real X display (run under platform/testing/realwindow/with-display): the pages take the main
// frame's client area while the program's own event loop runs, and the frame's close box ends only the preview.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QTimer>

#include "kv/sys/modal.h"
#include "kv/ui/app.h"
#include "kv/ui/doc.h"
#include "kv/ui/frame.h"
#include "kv/ui/view.h"

namespace {
class PagesDoc : public CDocument { };
IMPLEMENT_DYNCREATE(PagesDoc, CDocument)
class PagesView : public CView {
public:
    void OnDraw(CDC* dc) override { dc->TextOut(100, 100, "Survey page"); }
    BOOL OnPreparePrinting(CPrintInfo* info) override
    {
        info->SetMaxPage(3);
        return DoPreparePrinting(info);
    }
};
IMPLEMENT_DYNCREATE(PagesView, CView)
class PagesChild : public CMDIChildWnd { };
IMPLEMENT_DYNCREATE(PagesChild, CMDIChildWnd)
class PagesFrame : public CMDIFrameWnd { };
}  // namespace

TEST(PreviewOnX11, ThePagesTakeTheFrameUntilItsCloseBox)
{
    CWinApp app("Kavrel");
    KVPumpMessages();  // the layer's application object of Qt is there
    ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb") << "needs a real X display";
    const KVModalHook strict = KVSetModalHook({});  // the real preview runs, not a responder's
    auto* docs = new CMultiDocTemplate(300, RUNTIME_CLASS(PagesDoc), RUNTIME_CLASS(PagesChild),
                                       RUNTIME_CLASS(PagesView));
    app.AddDocTemplate(docs);
    auto* frame = new PagesFrame;
    ASSERT_TRUE(frame->LoadFrame(300));
    app.m_pMainWnd = frame;
    docs->m_mainFrame = frame;
    frame->ShowWindow(SW_SHOW);
    ASSERT_NE(app.OpenDocumentFile("/surveys/a.kvt"), nullptr);
    auto* window = qobject_cast<QMainWindow*>(frame->Widget());
    QWidget* content = window->centralWidget();

    int pages = -1, shown = 0;
    bool sawPreview = false;
    QTimer watch;
    int ticks = 0;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (frame->KVInPreview() && !sawPreview) {
            sawPreview = true;
            pages = 0;
            // One page shows at a time (Next Page, Two Page show the others); the counter tells them all.
            for (QLabel* l : window->centralWidget()->findChildren<QLabel*>()) {
                if (!l->pixmap().isNull()) ++shown;
                if (l->text() == "Page 1 of 3") pages = 3;
            }
            frame->PostMessage(WM_CLOSE);  // the close box while the pages show
        }
        if (++ticks > 500) frame->KVEndPreview();  // ten seconds: give up
    });
    watch.start(20);
    frame->GetActiveView()->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    watch.stop();
    KVSetModalHook(strict);

    EXPECT_TRUE(sawPreview);
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(frame->KVInPreview());
    ASSERT_EQ(app.m_pMainWnd, frame);  // the frame stays, and its files
    EXPECT_EQ(window->centralWidget(), content);
    EXPECT_NE(content->findChild<QMdiArea*>(), nullptr);
    EXPECT_EQ(docs->Documents().size(), 1u);
    frame->DestroyWindow();
    delete docs;
}
