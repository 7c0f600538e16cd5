// Print preview inside the frame: the pages take the frame's client area while its bars and menu are hidden.
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "kv/sys/modal.h"
#include "kv/ui/frame.h"
#include "kv/ui/view.h"
#include "ui_private.h"

namespace {
QWidget* makePreviewWidget(CFrameWnd* frame, const KVPrintPreview& pages)
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    auto* row = new QHBoxLayout;
    auto* close = new QPushButton(QStringLiteral("&Close"), w);
    row->addWidget(close);
    row->addWidget(new QLabel(QStringLiteral("%1 page(s)").arg(pages.pages.size()), w));
    row->addStretch(1);
    layout->addLayout(row);
    auto* scroll = new QScrollArea(w);
    auto* strip = new QWidget;
    auto* pagesRow = new QHBoxLayout(strip);
    for (const auto& page : pages.pages) {
        auto* l = new QLabel(strip);
        l->setPixmap(QPixmap::fromImage(kvui::ImageOf(*page)));
        l->setFrameStyle(QFrame::Box | QFrame::Plain);
        pagesRow->addWidget(l);
    }
    scroll->setWidget(strip);
    layout->addWidget(scroll, 1);
    auto alive = frame->KVAdoptedAlive();
    QObject::connect(close, &QPushButton::clicked, w, [frame, alive] {
        if (*alive) frame->KVEndPreview();
    });
    return w;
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
            state->bars.emplace_back(b, b->IsWindowVisible() != FALSE);
            b->ShowWindow(SW_HIDE);
        }
        state->menuShown = mw && mw->menuWidget() && !mw->menuWidget()->isHidden();
        if (state->menuShown) mw->menuWidget()->hide();
        if (mw && m_preview) {
            m_previewWidget = makePreviewWidget(this, *m_preview);
            QWidget* content = mw->takeCentralWidget();
            content->setParent(mw);
            content->hide();
            content->setObjectName(QStringLiteral("kvcontent"));
            mw->setCentralWidget(m_previewWidget);
        }
        return;
    }
    for (const auto& [bar, shown] : state->bars)
        if (shown && std::find(m_bars.begin(), m_bars.end(), bar) != m_bars.end()) bar->ShowWindow(SW_SHOW);
    state->bars.clear();
    if (mw && state->menuShown && mw->menuWidget()) mw->menuWidget()->show();
    if (mw && m_previewWidget) {
        QWidget* content = mw->findChild<QWidget*>(QStringLiteral("kvcontent"), Qt::FindDirectChildrenOnly);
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
    m_preview = pages;
    OnSetPreviewMode(TRUE, &m_previewState);
}

void CFrameWnd::KVEndPreview()
{
    if (!m_preview) return;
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
    if (!KVAskModalHook(request, answer)) {
        const QString p = QGuiApplication::platformName();
        if (p != "offscreen" && p != "minimal")
            while (*alive && frame->KVInPreview() && frame->KVPreviewPages() == &preview)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (*alive && frame->KVPreviewPages() == &preview) frame->KVEndPreview();
}
