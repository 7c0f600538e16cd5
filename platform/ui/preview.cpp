// Print preview inside the frame: the pages take the frame's client area while its bars and menu are hidden.
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "kv/sys/modal.h"
#include "kv/ui/frame.h"
#include "kv/ui/view.h"
#include "ui_private.h"

namespace {
// The framework's preview commands over the pages: Print..., Next Page, Prev Page, Two Page (One Page), Zoom In,
// Zoom Out, Close.
class PreviewPages : public QWidget {
public:
    // The widget keeps a reference to the pages, so the object behind it has to outlive every read
    // of m_preview. The first strip is built by show() before the event filter goes in, so resizes
    // are handled only once a strip is in place.
    PreviewPages(CFrameWnd* frame, const KVPrintPreview& pages) : m_frame(frame), m_preview(pages)
    {
        auto* layout = new QVBoxLayout(this);
        auto* row = new QHBoxLayout;
        // The button is handed back so that show() can enable, disable or rename it later. Close
        // needs none of that, so its pointer is not kept.
        const auto add = [&](const char* text, auto what) {
            auto* b = new QPushButton(QString::fromUtf8(text), this);
            b->setAutoDefault(false);
            row->addWidget(b);
            QObject::connect(b, &QPushButton::clicked, this, what);
            return b;
        };
        m_printButton = add("&Print...", [this] { print(); });
        m_next = add("&Next Page", [this] { turn(+1); });
        m_prev = add("Pre&v Page", [this] { turn(-1); });
        m_two = add("&Two Page", [this] {
            m_twoPages = !m_twoPages;
            show();
        });
        m_zoomIn = add("Zoom &In", [this] { zoom(+1); });
        m_zoomOut = add("Zoom &Out", [this] { zoom(-1); });
        add("&Close", [this] { close(); });
        m_count = new QLabel(this);
        row->addWidget(m_count);
        row->addStretch(1);
        layout->addLayout(row);
        m_scroll = new QScrollArea(this);
        m_scroll->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_scroll, 1);
        m_alive = frame->KVAdoptedAlive();
        show();
        m_scroll->viewport()->installEventFilter(this);
    }

protected:
    // Unzoomed, the pages shown fit the window whole: a new size of the pages' area shows them anew.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // previewing() has to come before count(), because count() reads m_preview. At zoom 1 or 2
        // a resize leaves the strip as it is until the next show().
        if (e->type() == QEvent::Resize && m_scroll && watched == m_scroll->viewport() && previewing() && m_zoom == 0 &&
            count() > 0) {
            const QSize now = m_scroll->viewport()->size();
            if (now != m_fittedTo) {
                m_fittedTo = now;
                // show() replaces the scroll area's widget, so it waits until the viewport's own
                // resize event is over. The preview may end or the zoom change meanwhile, hence
                // the second test. With this as context, the call is dropped if the widget is
                // destroyed first.
                QTimer::singleShot(0, this, [this] {
                    if (previewing() && m_zoom == 0) show();
                });
            }
        }
        return QWidget::eventFilter(watched, e);
    }

private:
    // A resize that arrives after the preview ended finds its pages gone.
    bool previewing() const
    {
        // The flag is tested before m_frame is used, and the pages are compared by address only,
        // so nothing is read from m_preview here.
        return m_alive && *m_alive && m_frame->KVInPreview() && m_frame->KVPreviewPages() == &m_preview;
    }
    int count() const { return static_cast<int>(m_preview.pages.size()); }
    // The scale at which `shown` pages side by side fit the scroll area whole (never above their own size); their
    // own size while the area has none yet.
    double fitScale(int shown) const
    {
        if (shown <= 0 || count() == 0) return 1.0;
        // Only the first page shown is measured; a second one beside it is taken to have the same
        // size.
        const QImage& image = kvui::ImageOf(*m_preview.pages[static_cast<std::size_t>(m_first)]);
        const QSize room = m_scroll->viewport()->size() - QSize(24 * shown, 24);
        if (image.isNull() || room.width() < 50 || room.height() < 50) return 1.0;
        // With a viewport of 1000 x 800 and one page of 850 x 1100, the room is 976 x 776 and the
        // scale is min(1, 1.15, 0.71) = 0.71. Two such pages leave 952 x 776, and 952 / 1700 =
        // 0.56 decides.
        return std::min({1.0, static_cast<double>(room.width()) / (shown * image.width()),
                         static_cast<double>(room.height()) / image.height()});
    }
    void turn(int by)
    {
        // Moves by one page even when two are shown. With no pages the upper bound is held at 0,
        // so the clamp stays valid.
        m_first = std::clamp(m_first + by, 0, std::max(count() - 1, 0));
        show();
    }
    void zoom(int by)
    {
        m_zoom = std::clamp(m_zoom + by, 0, 2);
        show();
    }
    void close()
    {
        // Ends the preview through the frame rather than closing this widget as QWidget::close()
        // would; OnSetPreviewMode then takes the widget out and deletes it later.
        if (*m_alive) m_frame->KVEndPreview();
    }
    void print()
    {
        // Copied before close(), so that the call below does not read m_preview after the preview
        // has ended.
        const std::function<void()> run = m_preview.print;
        close();
        if (run) run();
    }
    // The pages shown: one or two from the first, at the zoom's scale.
    void show()
    {
        // Inside this class show() means rebuilding the strip; it hides QWidget::show() and does
        // not touch the widget's visibility.
        auto* strip = new QWidget;
        auto* pagesRow = new QHBoxLayout(strip);
        const int last = std::min(count(), m_first + (m_twoPages ? 2 : 1));
        // The zoom multiplies the fitted scale, so a fit of 0.5 at zoom 2 gives 1.25, and only the
        // unzoomed view is held to the pages' own size.
        const double scale = fitScale(last - m_first) * (m_zoom == 0 ? 1.0 : m_zoom == 1 ? 1.6 : 2.5);
        for (int i = m_first; i < last; ++i) {
            const QImage& image = kvui::ImageOf(*m_preview.pages[static_cast<std::size_t>(i)]);
            auto* l = new QLabel(strip);
            l->setPixmap(QPixmap::fromImage(
                scale == 1.0 ? image
                             : image.scaled(image.size() * scale, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            l->setFrameStyle(QFrame::Box | QFrame::Plain);
            l->setObjectName(QStringLiteral("kvpreviewpage"));
            pagesRow->addWidget(l);
        }
        // takeWidget() gives up ownership, so the old strip is deleted here. On the first call it
        // returns null, which delete accepts.
        delete m_scroll->takeWidget();
        m_scroll->setWidget(strip);
        // Next stops once the last page is in view: of 5 pages shown in pairs, m_first = 3 gives 3
        // + 2 = 5 and disables it.
        m_next->setEnabled(m_first + (m_twoPages ? 2 : 1) < count());
        m_prev->setEnabled(m_first > 0);
        m_two->setText(m_twoPages ? QStringLiteral("&One Page") : QStringLiteral("&Two Page"));
        m_two->setEnabled(count() > 1 || m_twoPages);
        m_zoomIn->setEnabled(m_zoom < 2);
        m_zoomOut->setEnabled(m_zoom > 0);
        m_printButton->setEnabled(static_cast<bool>(m_preview.print));
        m_count->setText(count() > 1 ? QStringLiteral("Page %1 of %2").arg(m_first + 1).arg(count())
                                     : QStringLiteral("%1 page(s)").arg(count()));
    }

    CFrameWnd* m_frame;
    const KVPrintPreview& m_preview;
    std::shared_ptr<bool> m_alive;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_count = nullptr;
    QPushButton *m_printButton = nullptr, *m_next = nullptr, *m_prev = nullptr, *m_two = nullptr, *m_zoomIn = nullptr,
                *m_zoomOut = nullptr;
    int m_first = 0, m_zoom = 0;
    QSize m_fittedTo;
    bool m_twoPages = false;
};

QWidget* makePreviewWidget(CFrameWnd* frame, const KVPrintPreview& pages)
{
    return new PreviewPages(frame, pages);
}
}  // namespace

void CFrameWnd::OnSetPreviewMode(BOOL preview, CPrintPreviewState* state)
{
    auto* mw = qobject_cast<QMainWindow*>(Widget());
    if (!state) return;
    if (preview) {
        // Toolbars and dialog bars go; the status bar stays.
        state->bars.clear();
        for (CControlBar* b : m_bars) {
            if (dynamic_cast<CStatusBar*>(b)) continue;
            // The visibility is noted before the bar is hidden, so that leaving the preview brings
            // back only the bars that were showing.
            state->bars.emplace_back(b, b->IsWindowVisible() != FALSE);
            b->ShowWindow(SW_HIDE);
        }
        // isHidden() asks for an explicit hide, so the menu counts as shown even while the frame
        // itself is not on screen yet.
        state->menuShown = mw && mw->menuWidget() && !mw->menuWidget()->isHidden();
        if (state->menuShown) mw->menuWidget()->hide();
        if (mw && m_preview) {
            m_previewWidget = makePreviewWidget(this, *m_preview);
            // takeCentralWidget() releases the content without deleting it. It stays a hidden
            // child of the window under a fixed name, by which the way back finds it.
            QWidget* content = mw->takeCentralWidget();
            content->setParent(mw);
            content->hide();
            content->setObjectName(QStringLiteral("kvcontent"));
            mw->setCentralWidget(m_previewWidget);
        }
        return;
    }
    // A bar may have left the frame during the preview, so its pointer is looked up in m_bars
    // before it is used.
    for (const auto& [bar, shown] : state->bars)
        if (shown && std::find(m_bars.begin(), m_bars.end(), bar) != m_bars.end()) bar->ShowWindow(SW_SHOW);
    state->bars.clear();
    if (mw && state->menuShown && mw->menuWidget()) mw->menuWidget()->show();
    if (mw && m_previewWidget) {
        QWidget* content = mw->findChild<QWidget*>(QStringLiteral("kvcontent"), Qt::FindDirectChildrenOnly);
        // The preview is taken out before the content returns, and deleted later because this call
        // can come from a click on one of its own buttons.
        mw->takeCentralWidget();
        m_previewWidget->deleteLater();
        m_previewWidget = nullptr;
        if (content) {
            content->setObjectName({});
            mw->setCentralWidget(content);
            content->show();
        }
    }
}

void CFrameWnd::KVBeginPreview(KVPrintPreview* pages)
{
    if (m_preview || !pages) return;
    // Set before the mode changes, because OnSetPreviewMode builds the widget from *m_preview. The
    // caller keeps the pages alive until KVEndPreview.
    m_preview = pages;
    OnSetPreviewMode(TRUE, &m_previewState);
}

void CFrameWnd::KVEndPreview()
{
    if (!m_preview) return;
    // Cleared first, so a second or nested call returns at the test above and the frame is
    // restored once.
    m_preview = nullptr;
    OnSetPreviewMode(FALSE, &m_previewState);
}

void CView::OnFilePrintPreview()
{
    CPrintInfo info;
    info.m_bPreview = TRUE;
    if (!OnPreparePrinting(&info)) return;
    KVPrintPreview preview;
    if (!Preview(info, preview)) return;
    // Print... prints the view as its own print command does, once the preview is gone.
    CWnd* self = this;
    auto viewAlive = KVAdoptedAlive();
    // Posting lets the command run from the message queue instead of inside the button's click.
    // The flag covers a view that is destroyed before Print is pressed.
    preview.print = [self, viewAlive] {
        if (*viewAlive) self->PostMessage(WM_COMMAND, ID_FILE_PRINT, 0);
    };
    // The preview takes the main frame (the view's own frame when there is none).
    CFrameWnd* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    if (!frame) frame = GetParentFrame();
    if (!frame) return;
    auto alive = frame->KVAdoptedAlive();
    frame->KVBeginPreview(&preview);
    KVModalRequest request;
    request.kind = "preview";
    request.caption = "Print Preview";
    request.object = &preview;
    std::intptr_t answer = 0;
    // The hook may answer in the user's place. Otherwise events are processed here until the
    // preview ends, which keeps the local pages alive while they are shown. On the offscreen and
    // minimal platforms nobody can press Close, so there is no wait.
    if (!KVAskModalHook(request, answer)) {
        const QString p = QGuiApplication::platformName();
        if (p != "offscreen" && p != "minimal")
            while (*alive && frame->KVInPreview() && frame->KVPreviewPages() == &preview)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Ends the preview if it is still up. The comparison leaves alone a preview that was already
    // running when KVBeginPreview returned without taking these pages.
    if (*alive && frame->KVPreviewPages() == &preview) frame->KVEndPreview();
}
