// Views, scroll views, and the print protocol of views on printers and in preview.
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

#include "kv/sys/file_dialog.h"
#include "kv/sys/modal.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/view.h"
#include "ui_private.h"

CPrintInfo::CPrintInfo() = default;

// ------------------------------------------------------------------------------------------------ CView

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_PAINT()
ON_MESSAGE(WM_INITIALUPDATE, &CView::OnInitialUpdateMessage)
ON_COMMAND(ID_FILE_PRINT, &CView::OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, &CView::OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, &CView::OnFilePrintPreview)
END_MESSAGE_MAP()

CView::CView() = default;

CView::~CView()
{
    // Covers a view that is deleted without going through PostNcDestroy, so the document's list
    // does not keep a pointer to it.
    if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::Create(const char* className, const std::string& name, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                   CCreateContext* context)
{
    // The view joins the document before its window exists, so the document's list already holds
    // it while CWnd::Create runs.
    if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
    return CWnd::Create(className, name, style, rect, parent, id);
}

// The walk starts at the parent, so the view itself is not considered. The nearest enclosing frame
// wins, and the result is null when no ancestor is one.
CFrameWnd* CView::GetParentFrame() const
{
    for (CWnd* w = GetParent(); w; w = w->GetParent())
        if (auto* f = dynamic_cast<CFrameWnd*>(w)) return f;
    return nullptr;
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

void CView::OnInitialUpdate()
{
    // The first update takes the same route as later ones, with no sender and no hint. An override
    // of OnUpdate has to read null, 0, null as "everything may have changed".
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*)
{
    Invalidate();
}

void CView::OnActivateView(BOOL, CView*, CView*)
{
}

// With m_nMaxPage at 0xFFFF the length of the run is unknown, so this default lets page 1 through
// and clears the flag at page 2; printPages then breaks before it starts that page. An override
// that finds the end while printing has to set m_bContinuePrinting itself after calling this one.
void CView::OnPrepareDC(CDC* dc, CPrintInfo* info)
{
    // A print run with no pages left stops here.
    if (info && dc && dc->IsPrinting() && info->m_nMaxPage == 0xFFFF && info->m_nCurPage > 1)
        info->m_bContinuePrinting = FALSE;
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    // Must come before OnDraw, since overrides set the mapping mode and the scroll origin here. No
    // CPrintInfo is passed, so the page check does not apply on screen.
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

void KVPaintDoubleBuffered(CView* view)
{
    CPaintDC dc(view);
    view->OnPrepareDC(&dc);
    const RECT r = dc.m_ps.rcPaint;
    const int width = r.right - r.left, height = r.bottom - r.top;
    // An empty update rectangle would ask for a bitmap without pixels.
    if (width <= 0 || height <= 0) return;
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, width, height);
    CBitmap* old = memory.SelectObject(&bitmap);
    memory.SetMapMode(dc.GetMapMode());
    memory.SetWindowExt(dc.GetWindowExt());
    memory.SetViewportExt(dc.GetViewportExt());
    memory.SetViewportOrg(dc.GetViewportOrg());
    memory.SetWindowOrg(dc.GetWindowOrg().x + r.left, dc.GetWindowOrg().y + r.top);
    memory.FillSolidRect(0 + dc.GetWindowOrg().x + r.left, dc.GetWindowOrg().y + r.top, width, height, dc.GetBkColor());
    view->OnDraw(&memory);
    // The copy goes in device units of both.
    CPoint vOrg = dc.SetViewportOrg(0, 0);
    CPoint wOrg = dc.SetWindowOrg(0, 0);
    const int mode = dc.SetMapMode(MM_TEXT);
    memory.SetMapMode(MM_TEXT);
    memory.SetViewportOrg(0, 0);
    memory.SetWindowOrg(0, 0);
    dc.BitBlt(r.left, r.top, width, height, &memory, 0, 0, SRCCOPY);
    dc.SetMapMode(mode);
    dc.SetWindowOrg(wOrg);
    dc.SetViewportOrg(vOrg);
    // The bitmap was declared after the DC and so is destroyed before it; it must be selected out
    // first.
    memory.SelectObject(old);
}

// Takes height in eightieths of an inch and returns it in the DC's logical units. At 600 dpi a
// height of 12 gives 600 * 12 / 80 = 90 device pixels. Converting the origin as well and
// subtracting it removes whatever offset the DC's origins add.
int GetPrinterFontHeight(CDC* dc, int height)
{
    POINT p{0, dc->GetDeviceCaps(LOGPIXELSY) * height / 80};
    POINT o{0, 0};
    dc->DPtoLP(&p);
    dc->DPtoLP(&o);
    return p.y - o.y;
}

bool CView::OnCmdMsg(UINT id, int code, void* extra)
{
    // The window's own handlers go first; the document sees just the commands they leave. False
    // means that neither took it.
    if (CWnd::OnCmdMsg(id, code, extra)) return true;
    return m_pDocument && m_pDocument->OnCmdMsg(id, code, extra);
}

void CView::PostNcDestroy()
{
    if (m_pDocument) m_pDocument->RemoveView(this);
    // The delete runs the destructor, so nothing may touch the view after this line.
    if (m_bAutoDelete) delete this;
}

BOOL CView::OnPreparePrinting(CPrintInfo* info)
{
    return DoPreparePrinting(info);
}

void CView::OnBeginPrinting(CDC*, CPrintInfo*)
{
}

void CView::OnPrint(CDC* dc, CPrintInfo*)
{
    // By default each page repeats the whole drawing. A view with several pages overrides this and
    // goes by the current page and m_rectDraw.
    OnDraw(dc);
}

void CView::OnEndPrinting(CDC*, CPrintInfo*)
{
}

// Fills in the printer and page range for the run. FALSE means that there is nothing to print, and
// OnFilePrint then ends without a message. Preview and direct runs take the default printer and
// leave the page range as it was.
BOOL CView::DoPreparePrinting(CPrintInfo* info)
{
    if (!info) return FALSE;
    if (info->m_bPreview || info->m_bDirect) {
        info->m_printer = KVDefaultPrinter();
        return TRUE;
    }
    // The print dialog chooses the printer and the pages.
    CPrintDialog dlg(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOSELECTION | PD_RETURNDC, this);
    // The dialog's page fields are 16 bits wide. Without the cap, a page number of 70000 would
    // wrap to 4464 in the cast.
    dlg.m_pd.nMinPage = static_cast<WORD>(std::min<UINT>(info->GetMinPage(), 0xFFFF));
    dlg.m_pd.nMaxPage = static_cast<WORD>(std::min<UINT>(info->GetMaxPage(), 0xFFFF));
    // The range a view preset (its from and to pages) is what the dialog offers.
    dlg.m_pd.nFromPage = static_cast<WORD>(std::clamp<UINT>(info->GetFromPage(), dlg.m_pd.nMinPage, dlg.m_pd.nMaxPage));
    // Clamped against the from page just computed, so the offered range cannot run backwards. With
    // pages 1 to 10 and a preset of 3 to 20, the dialog offers 3 to 10.
    dlg.m_pd.nToPage = static_cast<WORD>(std::clamp<UINT>(info->GetToPage(), dlg.m_pd.nFromPage, dlg.m_pd.nMaxPage));
    if (dlg.DoModal() != IDOK) return FALSE;
    // An accepted dialog that names neither a PDF file nor a printer counts as cancelled.
    if (dlg.m_setup.pdfPath.empty() && dlg.m_setup.printerName.empty()) return FALSE;
    info->m_printer = dlg.m_setup;
    if (dlg.PrintRange()) {
        info->m_nFromPage = std::max<UINT>(dlg.GetFromPage(), info->GetMinPage());
        // The user's range is cut to the pages the view has: 2 to 50 in a ten-page document
        // becomes 2 to 10.
        info->m_nToPage = std::min<UINT>(dlg.GetToPage(), info->GetMaxPage());
    } else {
        // All pages: whatever range was preset.
        info->m_nFromPage = info->GetMinPage();
        // Stands for "no upper limit"; printPages takes the smaller of this and GetMaxPage().
        info->m_nToPage = 0xFFFF;
    }
    return TRUE;
}

namespace {
// The framework's print loop over the pages of info on dc.
void printPages(CView& view, CDC& dc, CPrintInfo& info, const std::function<void(int)>& startPage,
                const std::function<void()>& endPage)
{
    // Set before OnBeginPrinting so that a view can measure the page there.
    info.m_rectDraw = RECT{0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)};
    dc.DPtoLP(&info.m_rectDraw);
    view.OnBeginPrinting(&dc, &info);
    // Read after OnBeginPrinting, so a page count the view sets there takes effect. A from page of
    // 2 and a maximum of 5 give pages 2 to 5. If first is beyond last, no page is printed, but
    // OnEndPrinting still runs.
    const UINT first = std::max(info.GetFromPage(), info.GetMinPage());
    const UINT last = std::min(info.GetToPage(), info.GetMaxPage());
    for (UINT page = first; page <= last && info.m_bContinuePrinting; ++page) {
        info.m_nCurPage = page;
        // Comes before startPage, so a view that ends the run here leaves no blank page behind.
        view.OnPrepareDC(&dc, &info);
        if (!info.m_bContinuePrinting) break;
        startPage(static_cast<int>(page));
        // Computed again because OnPrepareDC may have changed the mapping for this page.
        info.m_rectDraw = RECT{0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)};
        dc.DPtoLP(&info.m_rectDraw);
        view.OnPrint(&dc, &info);
        endPage();
        if (page == 0xFFFF) break;
    }
    // Also reached when the loop stops early, so a view can release here what it made in
    // OnBeginPrinting.
    view.OnEndPrinting(&dc, &info);
}
}  // namespace

bool CView::PrintTo(CPrintInfo& info)
{
    CDC dc;
    if (!dc.CreatePrinterDC(info.m_printer)) return false;
    DOCINFO di;
    di.lpszDocName = m_pDocument ? m_pDocument->GetTitle() : std::string("Document");
    if (dc.StartDoc(&di) <= 0) return false;
    printPages(
        *this, dc, info, [&](int) { dc.StartPage(); }, [&] { dc.EndPage(); });
    return dc.EndDoc() > 0;
}

bool CView::Preview(CPrintInfo& info, KVPrintPreview& out, int previewDpi)
{
    // The pages are laid out for the printer (its capabilities) and drawn scaled into images.
    CDC printer;
    if (!printer.CreatePrinterDC(info.m_printer)) return false;
    const CDC::Device* p = printer.KVDevice();
    // Cleared after the printer DC has opened; a failed preview leaves the earlier pages in place.
    out.pages.clear();
    // This is the printer's resolution, in which the pages are laid out, and not previewDpi, which
    // sets the size of the images.
    out.dpi = p->dpiX;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    auto dev = std::make_unique<CDC::Device>();
    dev->kind = CDC::Device::Image;
    dev->technology = DT_RASPRINTER;
    dev->dpiX = p->dpiX;
    dev->dpiY = p->dpiY;
    dev->width = p->width;
    dev->height = p->height;
    dev->physWidth = p->physWidth;
    dev->physHeight = p->physHeight;
    dev->offsetX = p->offsetX;
    dev->offsetY = p->offsetY;
    // With previewDpi 96 and a 600 dpi printer the scale is 0.16, so a page 4800 device pixels
    // wide becomes an image 768 pixels wide.
    dev->scale = double(previewDpi) / p->dpiX;
    dc.KVSetDevice(std::move(dev));
    dc.m_bPrinting = TRUE;
    info.m_bPreview = TRUE;
    // dev is empty after the move, so the device is fetched back from the DC that now owns it.
    CDC::Device* d = dc.KVDevice();
    printPages(
        *this, dc, info,
        [&](int) {
            auto page = std::make_unique<CBitmap>();
            page->CreateCompatibleBitmap(nullptr, std::max(1, int(std::lround(d->width * d->scale))),
                                         std::max(1, int(std::lround(d->height * d->scale))));
            kvui::ImageOf(*page).fill(Qt::white);
            // Painting on the previous page's image has to end before the device is pointed at the
            // new one.
            d->EndPainting();
            d->image = &kvui::ImageOf(*page);
            d->target = d->image;
            // Moving the pointer does not move the bitmap, so d->image stays valid while out.pages
            // owns the page.
            out.pages.push_back(std::move(page));
        },
        [&] { d->EndPainting(); });
    d->EndPainting();
    // The images belong to out.pages and outlive this DC, so the device lets go of the last one.
    d->image = nullptr;
    d->target = nullptr;
    return true;
}

void CView::OnFilePrint()
{
    CPrintInfo info;
    if (!OnPreparePrinting(&info)) return;
    if (!PrintTo(info)) AfxMessageBox("The document could not be printed.", MB_ICONERROR);
}

// ------------------------------------------------------------------------------------------ scroll view

BEGIN_MESSAGE_MAP(CScrollView, CView)
ON_WM_SIZE()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CScrollView::CScrollView() = default;

namespace {
kvui::ScrollingWidget* scrollOf(const CScrollView* v)
{
    // Null when the view has no widget yet or has one of another kind; callers check for that.
    return dynamic_cast<kvui::ScrollingWidget*>(v->Widget());
}
}  // namespace

QWidget* CScrollView::KVMakeWidget(QWidget* parent)
{
    return new kvui::ScrollingWidget(parent);
}

void CScrollView::KVWidgetReady()
{
    if (auto* s = scrollOf(this)) {
        // The widget is the context object, so these connections end with it. The lambdas use the
        // view, which therefore must live as long as the widget. The repaint picks up the new
        // position through OnPrepareDC.
        QObject::connect(s->horizontal, &QScrollBar::valueChanged, s, [this] { Invalidate(); });
        QObject::connect(s->vertical, &QScrollBar::valueChanged, s, [this] { Invalidate(); });
        // The bars' actions reach the view as WM_HSCROLL and WM_VSCROLL with the framework's codes.
        for (QScrollBar* bar : {s->horizontal, s->vertical}) {
            const UINT message = bar == s->horizontal ? WM_HSCROLL : WM_VSCROLL;
            QObject::connect(bar, &QScrollBar::actionTriggered, s, [this, bar, message](int action) {
                // Dragging the thumb has no case below and keeps this code. The horizontal bar can
                // share the vertical names because SB_LINERIGHT and the like have the same values.
                UINT code = SB_THUMBTRACK;
                switch (action) {
                case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
                case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
                case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
                case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
                case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
                case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
                default: break;
                }
                // Qt emits actionTriggered before value() follows, so the new position is in
                // sliderPosition().
                SendMessage(message, MAKEWPARAM(WORD(code), WORD(bar->sliderPosition())), 0);
            });
        }
    }
}

void CScrollView::SetScrollSizes(int mapMode, SIZE total, const SIZE& page, const SIZE& line)
{
    m_mapMode = mapMode;
    m_total = total;
    // A one-pixel recording DC at screen resolution does the unit conversion, so no window DC is
    // needed. The bars work in the device units it yields.
    CDC probe;
    probe.CreateRecording(1, 1, kvui::ScreenDpi());
    probe.SetMapMode(mapMode);
    SIZE dev = total;
    probe.LPtoDP(&dev);
    m_totalDev = dev;
    m_page = page;
    m_line = line;
    updateBars();
}

// The range is the part of the content that does not fit. Content 2000 pixels high in a client
// area of 600 gives 0 to 1400, a page step of 600 and a line step of 60. Content that fits gives 0
// to 0. The minimum of 1 keeps the steps usable in a tiny window.
void CScrollView::updateBars()
{
    auto* s = scrollOf(this);
    if (!s) return;
    const QSize client = s->clientSize();
    s->horizontal->setRange(0, std::max(0, int(m_totalDev.cx) - client.width()));
    s->vertical->setRange(0, std::max(0, int(m_totalDev.cy) - client.height()));
    s->horizontal->setPageStep(std::max(1, client.width()));
    s->vertical->setPageStep(std::max(1, client.height()));
    s->horizontal->setSingleStep(std::max(1, client.width() / 10));
    s->vertical->setSingleStep(std::max(1, client.height() / 10));
}

CPoint CScrollView::GetDeviceScrollPosition() const
{
    auto* s = scrollOf(this);
    return s ? CPoint(s->horizontal->value(), s->vertical->value()) : CPoint();
}

CPoint CScrollView::GetScrollPosition() const
{
    CDC probe;
    probe.CreateRecording(1, 1, kvui::ScreenDpi());
    probe.SetMapMode(m_mapMode);
    POINT p = GetDeviceScrollPosition();
    probe.DPtoLP(&p);
    return p;
}

void CScrollView::ScrollToPosition(POINT logical)
{
    CDC probe;
    probe.CreateRecording(1, 1, kvui::ScreenDpi());
    probe.SetMapMode(m_mapMode);
    probe.LPtoDP(&logical);
    if (auto* s = scrollOf(this)) {
        // The bars clamp the position to their range, and their valueChanged signal causes the
        // repaint.
        s->horizontal->setValue(logical.x);
        s->vertical->setValue(logical.y);
    }
}

void CScrollView::OnPrepareDC(CDC* dc, CPrintInfo* info)
{
    if (!dc) return;
    // The scroll offset is in device units, so it goes into the viewport origin and holds in
    // whatever mapping mode is set. At position 100, what lies at device y 100 is drawn at 0.
    // Printing leaves the offset out, so the pages do not depend on how the screen is scrolled.
    dc->SetMapMode(m_mapMode);
    if (!dc->IsPrinting()) {
        const CPoint p = GetDeviceScrollPosition();
        dc->SetViewportOrg(-p.x, -p.y);
    }
    CView::OnPrepareDC(dc, info);
}

void CScrollView::OnSize(UINT, int, int)
{
    // The message's size is ignored; updateBars reads the client size from the widget itself.
    updateBars();
}

BOOL CScrollView::OnMouseWheel(UINT, short delta, CPoint)
{
    // One notch of 120 moves three line steps: with a single step of 40 the view goes up by 120
    // pixels. The bar clamps the result at both ends.
    if (auto* s = scrollOf(this))
        s->vertical->setValue(s->vertical->value() - delta / 120 * s->vertical->singleStep() * 3);
    return TRUE;
}
