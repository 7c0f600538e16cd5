// Device contexts: the drawing state, the mapping of logical to device units, and the back ends.
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEvent>
#include <QPainterPath>
#include <QPrinter>
#include <QScreen>
#include <QSvgGenerator>

#include "metafile_writer.h"
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>

#include <cmath>
#include <cstdio>
#include <utility>

#include "kv/ui/dc.h"
#include "kv/ui/wnd.h"
#include "ui_private.h"
#include "window_extras.h"

// ------------------------------------------------------------------------------------------ draw ops

bool KVDrawOp::operator==(const KVDrawOp& o) const
{
    // Takes in the fields named here and no more: record() also stores the origins, the extents,
    // the font's weight, italic and underline and the fill mode, and FillRect() a brush of its
    // own, and two primitives that differ in just those compare equal.
    return op == o.op && args == o.args && text == o.text && penColor == o.penColor && brushColor == o.brushColor &&
           textColor == o.textColor && bkColor == o.bkColor && penStyle == o.penStyle && penWidth == o.penWidth &&
           brushStyle == o.brushStyle && bkMode == o.bkMode && rop2 == o.rop2 && mapMode == o.mapMode &&
           fontFace == o.fontFace && fontHeight == o.fontHeight && fontEscapement == o.fontEscapement &&
           textAlign == o.textAlign;
}

// Gives one line per primitive: the operation with its numbers and quoted text, then the pen,
// brush, text colour, font and raster operation. Colours print as the COLORREF's hex value, with
// red in the lowest byte, so RGB(255, 0, 0) reads 0000FF. The tail goes through a buffer of 160
// characters and is cut there if a font name is very long; the part before it has no such limit.
std::string KVDrawOp::Describe() const
{
    std::string s = op + "(";
    for (std::size_t i = 0; i < args.size(); ++i) s += (i ? "," : "") + std::to_string(args[i]);
    if (!text.empty()) s += (args.empty() ? "\"" : ",\"") + text + "\"";
    char buf[160];
    std::snprintf(buf, sizeof buf, ") pen %06X/%d/%d brush %06X/%d text %06X font %s %d rop %d", penColor, penStyle,
                  penWidth, brushColor, brushStyle, textColor, fontFace.c_str(), fontHeight, rop2);
    return s + buf;
}

// --------------------------------------------------------------------------------------------- device

CDC::Device::~Device()
{
    // This body runs before the members are destroyed, so a painter the device owns ends while the
    // image or printer it may be painting on still exists.
    EndPainting();
}

// While m_batch is set, KVPainting leaves the painter of an image or widget open between
// primitives; this clears the flag and ends that painter. Printer and SVG painters stay open,
// because ending one would finish the document.
void CDC::KVEndBatch()
{
    m_batch = false;
    if (m_device && m_device->ownsPainter && (m_device->kind == Device::Image || m_device->kind == Device::Widget))
        m_device->EndPainting();
}

// Gives the open painter or begins one on the target. The result is null when there is no target,
// as on a recording device, or when Qt refuses to begin; painter is then null again, so the next
// call makes another attempt. A new painter has no clip or transform from us, hence the reset of
// shapeReady.
QPainter* CDC::Device::Paint()
{
    if (painter) return painter;
    if (!target) return nullptr;
    painter = new QPainter;
    ownsPainter = true;
    shapeReady = false;
    if (!painter->begin(target)) {
        delete painter;
        painter = nullptr;
        return nullptr;
    }
    return painter;
}

// May be called at any time and more than once: with no painter it just drops the remembered clip.
// A painter the device does not own is forgotten, not ended or deleted. The next Paint() on the
// same target begins a fresh one.
void CDC::Device::EndPainting()
{
    shapeReady = false;
    shapeClip.reset();
    if (painter && ownsPainter) {
        if (painter->isActive()) painter->end();
        delete painter;
    }
    painter = nullptr;
}

void CDC::KVSetDevice(std::unique_ptr<Device> device)
{
    // The assignment destroys the former device, and its destructor ends any painter still open on
    // it. A null device detaches the DC; the drawing methods then find no painter.
    m_device = std::move(device);
}

// The painting side of a CDC: logical → device conversion and the Qt objects for the selected ones.
struct KVPainting {
    // A KVPainting lives on the stack for one primitive or one conversion and reads the DC's state
    // afresh at each call, so nothing has to be told when the mapping or a selected object
    // changes.
    CDC& dc;
    // Painters on images end with each primitive, so no bitmap is ever left in the middle of a paint;
    // printers and metafiles keep theirs for the whole document.
    ~KVPainting()
    {
        // Any KVPainting on a DC does this when it goes, even one made just to convert units. A
        // QPainter* fetched earlier from the same image or widget device is dangling afterwards
        // unless a batch is on, so conversions through LPtoDP() or DPtoLP() belong before
        // painter() or after the last use of its result.
        CDC::Device* d = dc.m_device.get();
        if (d && d->painter && d->ownsPainter && !dc.m_batch &&
            (d->kind == CDC::Device::Image || d->kind == CDC::Device::Widget))
            d->EndPainting();
    }
    // Device units per logical unit, negative where the axis is flipped. With a window extent of
    // 254 and a viewport extent of 96 one logical unit is about 0.378 pixels. A zero window extent
    // counts as 1, which avoids a division by zero.
    double sx() const { return double(dc.m_state.vExt.cx) / (dc.m_state.wExt.cx ? dc.m_state.wExt.cx : 1); }
    double sy() const { return double(dc.m_state.vExt.cy) / (dc.m_state.wExt.cy ? dc.m_state.wExt.cy : 1); }
    // The window origin is subtracted before scaling and the viewport origin added after it. With
    // window origin 10, viewport origin 5 and a scale of 2, x = 20 gives (20 - 10) * 2 + 5 = 25.
    QPointF dev(double x, double y) const
    {
        return QPointF((x - dc.m_state.wOrg.x) * sx() + dc.m_state.vOrg.x,
                       (y - dc.m_state.wOrg.y) * sy() + dc.m_state.vOrg.y);
    }
    // Adding 0.5 and taking the floor rounds halves upward on both sides of zero: 2.5 becomes 3
    // and -2.5 becomes -2. Rounding away from zero would make a shape change size by a pixel as it
    // moves across the origin.
    QPoint devi(double x, double y) const
    {
        const QPointF p = dev(x, y);
        return QPoint(static_cast<int>(std::floor(p.x() + 0.5)), static_cast<int>(std::floor(p.y() + 0.5)));
    }
    // Accepts the corners in either order, which a flipped axis needs. The right and bottom edges
    // are left out, and QRect's two-point form counts its second point in, so 1 is taken off: 10
    // to 20 gives left 10, right 19, width 10. Equal coordinates give a width of 0.
    QRect devRect(int x1, int y1, int x2, int y2) const
    {
        const QPoint a = devi(x1, y1), b = devi(x2, y2);
        return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                     QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
    }
    QPainter* painter() const
    {
        // Null without a device, without a target or when the painter cannot begin; callers then
        // skip the drawing. The transform, antialiasing and clip are set anew on each call, while
        // composition mode, pen, brush and font stay as the last primitive left them.
        QPainter* p = dc.m_device ? dc.m_device->Paint() : nullptr;
        if (!p) return nullptr;
        p->resetTransform();
        p->setRenderHint(QPainter::Antialiasing, false);
        // The clip is in device pixels, as the drawing is: on a scaled device (a preview's page) both scale.
        if (dc.m_device->scale != 1.0) p->scale(dc.m_device->scale, dc.m_device->scale);
        // Qt takes a clip region in the painter's current coordinates, so the scale above has to
        // be in place first.
        if (dc.m_state.clip)
            p->setClipRegion(dc.m_state.clip->region);
        else
            p->setClipping(false);
        // What the caller does with the painter now is not known here.
        dc.m_device->shapeReady = false;
        dc.m_device->shapeClip.reset();
        return p;
    }
    // Lines and shapes on an image or a window of device pixels, drawn as through painter() with the painter set
    // up once for a run of them; null where they go through painter() (other targets, a scaled preview).
    QPainter* shapePainter(bool antialias = false) const
    {
        CDC::Device* d = dc.m_device.get();
        // A control painted on the widget itself has the kind Widget but no image, so it gets null
        // here as well.
        if (!d || !d->image || d->scale != 1.0 || (d->kind != CDC::Device::Image && d->kind != CDC::Device::Widget))
            return nullptr;
        QPainter* p = d->Paint();
        if (!p) return nullptr;
        // The saving shows inside a batch, where the painter outlives the primitive. Paint(),
        // EndPainting() and painter() each clear shapeReady, so once it is set nothing but the
        // clip and the antialiasing hint can need a change.
        if (!d->shapeReady) {
            p->resetTransform();
            if (dc.m_state.clip)
                p->setClipRegion(dc.m_state.clip->region);
            else
                p->setClipping(false);
            // Holding the shape, and not just its address, keeps it alive. If it were freed, a new
            // clip could be allocated at the same address and pass for the old one in the
            // comparison below.
            d->shapeClip = dc.m_state.clip;
            d->shapeReady = true;
        } else if (d->shapeClip.get() != static_cast<const void*>(dc.m_state.clip.get())) {
            // Clip shapes are never changed once made: another one is another clip.
            if (dc.m_state.clip)
                p->setClipRegion(dc.m_state.clip->region);
            else
                p->setClipping(false);
            d->shapeClip = dc.m_state.clip;
        }
        if (p->testRenderHint(QPainter::Antialiasing) != antialias) p->setRenderHint(QPainter::Antialiasing, antialias);
        return p;
    }
    // The selected pen as pen() makes it, made again only when the pen, the raster operation or the scale
    // differ from the few made last.
    const QPen& selectedPen() const
    {
        // Needs a device, so callers ask for the pen after they have a painter. The reference
        // points into the device's own table and holds until its slot is used again; take a copy
        // to keep a pen longer.
        CDC::Device* d = dc.m_device.get();
        const CPen* cp = dc.m_pen;
        const int style = cp ? static_cast<int>(cp->m_log.lopnStyle) : PS_SOLID;
        const int width = cp ? static_cast<int>(cp->m_log.lopnWidth.x) : 0;
        const unsigned c = cp ? cp->m_log.lopnColor : RGB(0, 0, 0);
        // The scale is part of the key because pen() widens a pen by it: the same CPen at another
        // mapping is another QPen.
        const double scale = sx();
        for (const CDC::Device::PenMade& m : d->pens)
            if (m.made && m.style == style && m.width == width && m.color == c && m.rop2 == dc.m_state.rop2 &&
                m.scale == scale)
                return m.pen;
        // Slots are reused in turn, so the one filled longest ago goes first. The key has to cover
        // whatever pen() reads; a new input there must be compared and stored here too, or an
        // outdated pen comes back.
        CDC::Device::PenMade& m = d->pens[d->nextPen];
        d->nextPen = (d->nextPen + 1) % int(std::size(d->pens));
        m.made = true, m.style = style, m.width = width, m.color = c, m.rop2 = dc.m_state.rop2, m.scale = scale;
        m.pen = pen();
        return m.pen;
    }
    // The same for a brush (null: the white one brush() gives).
    const QBrush& brushOf(const CBrush* b) const
    {
        CDC::Device* d = dc.m_device.get();
        // ~0u marks the case of no brush. With 0 it would share a key with a black solid brush, as
        // BS_SOLID is 0, and white and black would be mixed up.
        const unsigned style = b ? b->m_log.lbStyle : ~0u, c = b ? b->m_log.lbColor : 0;
        const std::uintptr_t hatch = b ? b->m_log.lbHatch : 0;
        for (const CDC::Device::BrushMade& m : d->brushes)
            if (m.made && m.style == style && m.color == c && m.hatch == hatch) return m.brush;
        // Brushes have a table and a turn of their own, so a reference from brushOf() survives a
        // following selectedPen(); Rectangle() and Ellipse() hold both at once.
        CDC::Device::BrushMade& m = d->brushes[d->nextBrush];
        d->nextBrush = (d->nextBrush + 1) % int(std::size(d->brushes));
        m.made = true, m.style = style, m.color = c, m.hatch = hatch;
        m.brush = brush(b);
        return m.brush;
    }
    // True where there are pixels to combine with. Printers, SVG, recordings and controls painted
    // directly have no image, and the raster operations are left out there.
    bool raster() const { return dc.m_device && dc.m_device->image != nullptr; }
    static QColor color(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
    void applyRop(QPainter* p) const
    {
        // Without an image the mode is plain source-over whatever the raster operation. R2_BLACK,
        // R2_WHITE and R2_NOP have no case here because pen() deals with them through the colour
        // or by giving no pen.
        QPainter::CompositionMode m = QPainter::CompositionMode_SourceOver;
        if (raster()) {
            switch (dc.m_state.rop2) {
            case R2_XORPEN: m = QPainter::RasterOp_SourceXorDestination; break;
            case R2_NOTXORPEN: m = QPainter::RasterOp_NotSourceXorDestination; break;
            case R2_NOT: m = QPainter::RasterOp_NotDestination; break;
            case R2_MASKPEN: m = QPainter::RasterOp_SourceAndDestination; break;
            case R2_MERGEPEN: m = QPainter::RasterOp_SourceOrDestination; break;
            case R2_NOTCOPYPEN: m = QPainter::RasterOp_NotSource; break;
            default: break;
            }
        }
        p->setCompositionMode(m);
    }
    QPen pen() const
    {
        // With no pen selected the result is a solid black line one pixel wide. selectedPen() and
        // record() assume the same default.
        const CPen* cp = dc.m_pen;
        const int style = cp ? static_cast<int>(cp->m_log.lopnStyle) : PS_SOLID;
        if (style == PS_NULL || dc.m_state.rop2 == R2_NOP) return QPen(Qt::NoPen);
        COLORREF c = cp ? cp->m_log.lopnColor : RGB(0, 0, 0);
        if (dc.m_state.rop2 == R2_BLACK) c = 0;
        if (dc.m_state.rop2 == R2_WHITE) c = RGB(255, 255, 255);
        // R2_NOT inverts whatever is below: draw white with NOT-destination.
        if (dc.m_state.rop2 == R2_NOT) c = RGB(255, 255, 255);
        const int w = cp ? static_cast<int>(cp->m_log.lopnWidth.x) : 0;
        // Widths 0 and 1 are one device pixel at any scale. Wider pens follow the horizontal
        // scale, rounded, and never fall below one pixel: width 3 gives 6 at a scale of 2, and at
        // 0.1 floor(0.3 + 0.5) = 0 is raised to 1.
        const double dw = w <= 1 ? 1.0 : std::max(1.0, std::floor(w * std::abs(sx()) + 0.5));
        QPen p(color(c), dw);
        switch (style) {
        case PS_DASH: p.setStyle(Qt::DashLine); break;
        case PS_DOT: p.setStyle(Qt::DotLine); break;
        case PS_DASHDOT: p.setStyle(Qt::DashDotLine); break;
        case PS_DASHDOTDOT: p.setStyle(Qt::DashDotDotLine); break;
        default: p.setStyle(Qt::SolidLine); break;
        }
        p.setCapStyle(dw > 1 ? Qt::RoundCap : Qt::FlatCap);
        p.setJoinStyle(Qt::RoundJoin);
        return p;
    }
    QBrush brush(const CBrush* b) const
    {
        // No brush selected fills white, while BS_NULL fills nothing; the two must not be
        // confused. Styles other than null and hatched end as a solid fill in the brush's colour.
        if (!b) return QBrush(Qt::white);
        const LOGBRUSH& l = b->m_log;
        if (l.lbStyle == BS_NULL) return QBrush(Qt::NoBrush);
        if (l.lbStyle == BS_HATCHED) {
            static const Qt::BrushStyle hatch[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::BDiagPattern,
                                                   Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
            // The hatch number is the index into the table, and anything above 5 is held at the
            // last pattern so the read stays inside.
            return QBrush(color(l.lbColor), hatch[std::min<std::uintptr_t>(l.lbHatch, 5)]);
        }
        return QBrush(color(l.lbColor));
    }
    QFont font() const
    {
        // The default font is asked for at scale 1.0, so its size is in device pixels and ignores
        // the mapping. A selected font is scaled by the vertical factor, as its height is a
        // vertical measure; the sign is dropped because a flipped axis must not turn the height
        // negative.
        if (!dc.m_font) {
            LOGFONT lf;
            lf.lfHeight = -13;
            std::strcpy(lf.lfFaceName, "MS Sans Serif");
            return kvui::QtFont(lf, 1.0);
        }
        return kvui::QtFont(dc.m_font->m_log, std::abs(sy()));
    }
    int escapement() const { return dc.m_font ? dc.m_font->m_log.lfEscapement : 0; }
    // Hatched brushes in opaque mode fill their gaps with the background colour.
    void fillShape(QPainter* p, const QPainterPath& path, const QBrush& b) const
    {
        // This has to come first: NoBrush is not SolidPattern either, so the next test would paint
        // the background colour for a brush that should leave no mark.
        if (b.style() == Qt::NoBrush) return;
        if (b.style() != Qt::SolidPattern && dc.m_state.bkMode == OPAQUE) p->fillPath(path, color(dc.m_state.bkColor));
        p->fillPath(path, b);
    }
};

// ---------------------------------------------------------------------------------------------- CDC

struct CDC::Saved {
    // The state is a copy, and its clip is a shared shape that stays alive with it. The selected
    // objects below are bare pointers the DC does not own, so they have to exist still when
    // RestoreDC() puts them back into use.
    State state;
    CPen* pen;
    CBrush* brush;
    CFont* font;
    CBitmap* bitmap;
};

CDC::CDC() = default;

CDC::~CDC()
{
    // Finishes a document left open, including one with nothing drawn, for which EndDoc() still
    // begins a painter. Destroying the device alone would just end a painter that already exists.
    if (m_device && m_device->kind == Device::Printer && m_device->docStarted) EndDoc();
}

bool CDC::IsValid() const
{
    return m_device != nullptr;
}

BOOL CDC::CreateCompatibleDC(CDC* other)
{
    auto d = std::make_unique<Device>();
    d->kind = Device::Image;
    d->technology = DT_RASDISPLAY;
    // Only the resolution is taken from the other DC, not its size, colours or selected objects.
    // Without one the screen's resolution is used.
    if (other && other->m_device) {
        d->dpiX = other->m_device->dpiX;
        d->dpiY = other->m_device->dpiY;
    } else {
        d->dpiX = d->dpiY = kvui::ScreenDpi();
    }
    // The DC starts on a white image of a single pixel. Drawing becomes useful once a CBitmap is
    // selected; ownImage is kept so that deselecting the bitmap has something to return to.
    d->ownImage = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
    d->ownImage->fill(Qt::white);
    d->image = d->ownImage.get();
    d->target = d->image;
    d->width = d->height = 1;
    m_device = std::move(d);
    return TRUE;
}

BOOL CDC::CreateRecording(int width, int height, int dpi)
{
    // No target is set, so Paint() gives null and the drawing methods leave no pixels; what they
    // do shows in the recorded list when there is one. The width and height still serve as the
    // default clip area and the device capabilities.
    auto d = std::make_unique<Device>();
    d->kind = Device::Recording;
    d->width = width;
    d->height = height;
    d->dpiX = d->dpiY = dpi;
    m_device = std::move(d);
    return TRUE;
}

BOOL CDC::CreateDC(const char* driver, const char* device, const char* output, const void* init)
{
    const std::string drv = driver ? driver : "";
    // A display DC has the size and resolution of the primary screen, or 1024 by 768 without one,
    // and is a recording device: it serves for measuring, and drawing on it does not reach the
    // screen.
    if (drv == "DISPLAY") {
        kvui::EnsureApp();
        QScreen* s = QGuiApplication::primaryScreen();
        const QSize size = s ? s->size() : QSize(1024, 768);
        return CreateRecording(size.width(), size.height(), kvui::ScreenDpi());
    }
    KVPrinterSetup setup;
    // init must point to a KVPrinterSetup; the cast cannot check it.
    if (init) setup = *static_cast<const KVPrinterSetup*>(init);
    // When the setup names neither a file nor a printer, the PDF path is output, or device if
    // output is null. If that leaves an empty name the call fails before any printer is made.
    if (setup.pdfPath.empty() && setup.printerName.empty()) setup.pdfPath = output ? output : device ? device : "";
    if (setup.pdfPath.empty() && setup.printerName.empty()) return FALSE;
    return CreatePrinterDC(setup);
}

BOOL CDC::CreatePrinterDC(const KVPrinterSetup& setup)
{
    kvui::EnsureApp();
    auto d = std::make_unique<Device>();
    d->kind = Device::Printer;
    d->technology = DT_RASPRINTER;
    d->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter& p = *d->printer;
    // The printer name decides the format: empty means a PDF at pdfPath, otherwise the native
    // printer of that name, and pdfPath is then not looked at.
    if (setup.printerName.empty()) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(kvui::ToQ(setup.pdfPath));
    } else {
        p.setOutputFormat(QPrinter::NativeFormat);
        p.setPrinterName(kvui::ToQ(setup.printerName));
    }
    p.setResolution(setup.dpi);
    p.setCopyCount(setup.copies);
    const QPageSize::PageSizeId size = setup.paper == DMPAPER_LETTER  ? QPageSize::Letter
                                       : setup.paper == DMPAPER_LEGAL ? QPageSize::Legal
                                       : setup.paper == DMPAPER_A3    ? QPageSize::A3
                                                                      : QPageSize::A4;
    p.setPageLayout(QPageLayout(QPageSize(size), setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                QMarginsF(setup.marginMm, setup.marginMm, setup.marginMm, setup.marginMm),
                                QPageLayout::Millimeter));
    // The resolution is read back because a printer may settle on another than the one asked for,
    // and the pixel sizes below have to agree with what it really uses.
    d->dpiX = d->dpiY = p.resolution();
    const QRect page = p.pageLayout().paintRectPixels(p.resolution());
    const QRect paper = p.pageLayout().fullRectPixels(p.resolution());
    // width and height are the printable area inside the margins, the phys values the whole sheet,
    // and the offsets the distance between their corners. A margin of 10 mm at 600 dpi gives an
    // offset of about 10 / 25.4 * 600 = 236 pixels.
    d->width = page.width();
    d->height = page.height();
    d->physWidth = paper.width();
    d->physHeight = paper.height();
    d->offsetX = page.left() - paper.left();
    d->offsetY = page.top() - paper.top();
    // The device still has no target. StartDoc() sets it, and until then drawing finds no painter
    // and leaves no mark.
    m_device = std::move(d);
    m_bPrinting = TRUE;
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    if (!m_device) return FALSE;
    // The document has to end while the device exists, as EndDoc() works on it. A second
    // DeleteDC() finds no device and returns FALSE.
    if (m_device->kind == Device::Printer && m_device->docStarted) EndDoc();
    m_device.reset();
    return TRUE;
}

void CDC::record(const char* op, std::vector<int> args, const std::string& text)
{
    // Callers record before they draw and before they change the state themselves, so an entry
    // shows the state the primitive started from. The argument list is built by the caller even
    // when nothing is recorded.
    if (!m_record) return;
    KVDrawOp o;
    o.op = op;
    o.args = std::move(args);
    o.text = text;
    // With nothing selected the entry shows a black solid pen and a white solid brush, the same
    // defaults that pen() and brush() draw with.
    o.penColor = m_pen ? m_pen->m_log.lopnColor : 0;
    o.penStyle = m_pen ? static_cast<int>(m_pen->m_log.lopnStyle) : PS_SOLID;
    o.penWidth = m_pen ? m_pen->m_log.lopnWidth.x : 0;
    o.brushColor = m_brush ? m_brush->m_log.lbColor : RGB(255, 255, 255);
    o.brushStyle = m_brush ? static_cast<int>(m_brush->m_log.lbStyle) : BS_SOLID;
    o.textColor = m_state.textColor;
    o.bkColor = m_state.bkColor;
    o.bkMode = m_state.bkMode;
    o.rop2 = m_state.rop2;
    o.mapMode = m_state.mapMode;
    o.fontFace = m_font ? m_font->m_log.lfFaceName : "";
    o.fontHeight = m_font ? m_font->m_log.lfHeight : 0;
    o.fontEscapement = m_font ? m_font->m_log.lfEscapement : 0;
    o.textAlign = m_state.textAlign;
    o.windowOrg = m_state.wOrg;
    o.windowExt = m_state.wExt;
    o.viewportOrg = m_state.vOrg;
    o.viewportExt = m_state.vExt;
    o.fontWeight = m_font ? m_font->m_log.lfWeight : 0;
    o.fontItalic = m_font && m_font->m_log.lfItalic;
    o.fontUnderline = m_font && m_font->m_log.lfUnderline;
    o.polyFill = m_state.polyFill;
    m_record->push_back(std::move(o));
}

// ---------------------------------------------------------------------------------------- objects

CPen* CDC::SelectObject(CPen* pen)
{
    // The DC does not own what is selected: the object must live as long as it is selected. The
    // former pen is returned for selecting back later; it is null if there was none, and selecting
    // null brings back the default.
    CPen* old = m_pen;
    m_pen = pen;
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    CBrush* old = m_brush;
    m_brush = brush;
    return old;
}

CFont* CDC::SelectObject(CFont* font)
{
    CFont* old = m_font;
    m_font = font;
    return old;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    CBitmap* old = m_bitmap;
    // Bitmaps can be selected into memory DCs alone; on other devices nothing changes and the
    // result is null.
    if (!m_device || m_device->kind != Device::Image) return nullptr;
    // The open painter belongs to the old image and has to end before the target moves to another
    // one.
    m_device->EndPainting();
    m_bitmap = bitmap;
    // The device keeps a bare pointer to the bitmap's image, so the bitmap must be deselected
    // before it is destroyed. A null bitmap, or one without an image, goes back to the DC's own
    // single-pixel image.
    if (bitmap && bitmap->KVImage()) {
        m_device->image = &bitmap->KVImage()->image;
    } else {
        m_device->image = m_device->ownImage.get();
    }
    m_device->target = m_device->image;
    // The size follows the new image, and with it the default clip area and the values of
    // GetDeviceCaps(). A clip set earlier is left as it was.
    m_device->width = m_device->image->width();
    m_device->height = m_device->image->height();
    return old;
}

int CDC::SelectObject(CRgn* region)
{
    return SelectClipRgn(region, RGN_COPY);
}

namespace {
// The stock objects, made once.
CGdiObject* stock(int index)
{
    // The objects are shared by all DCs and stay until the program ends, so callers must not
    // delete them. Looking up an index creates its empty slot; if making the object fails the slot
    // stays null, and the next call tries again.
    static std::map<int, std::unique_ptr<CGdiObject>> objects;
    auto& slot = objects[index];
    if (slot) return slot.get();
    switch (index) {
    case WHITE_PEN: {
        auto p = std::make_unique<CPen>(PS_SOLID, 0, RGB(255, 255, 255));
        slot = std::move(p);
        break;
    }
    case BLACK_PEN: {
        auto p = std::make_unique<CPen>(PS_SOLID, 0, RGB(0, 0, 0));
        slot = std::move(p);
        break;
    }
    case NULL_PEN: {
        auto p = std::make_unique<CPen>(PS_NULL, 0, 0);
        slot = std::move(p);
        break;
    }
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: {
        auto f = std::make_unique<CFont>();
        f->CreateStockObject(index);
        slot = std::move(f);
        break;
    }
    // Any index that is not a pen or font above is tried as a stock brush; one the brush does not
    // know gives null, and SelectStockObject() then selects nothing.
    default: {
        auto b = std::make_unique<CBrush>();
        if (!b->CreateStockObject(index)) return nullptr;
        slot = std::move(b);
        break;
    }
    }
    return slot.get();
}
}  // namespace

CGdiObject* CDC::SelectStockObject(int index)
{
    CGdiObject* o = stock(index);
    // The object's real type picks the SelectObject() overload, so the result is the former object
    // of that same kind. Null means an unknown index or that nothing of the kind was selected.
    if (auto* p = dynamic_cast<CPen*>(o)) return SelectObject(p);
    if (auto* b = dynamic_cast<CBrush*>(o)) return SelectObject(b);
    if (auto* f = dynamic_cast<CFont*>(o)) return SelectObject(f);
    return nullptr;
}

int CDC::SaveDC()
{
    // The returned level counts from 1 and is what RestoreDC() takes.
    m_saved.push_back({m_state, m_pen, m_brush, m_font, m_bitmap});
    return static_cast<int>(m_saved.size());
}

BOOL CDC::RestoreDC(int saved)
{
    // Negative numbers count back from the latest level: with three saved, -1 becomes 3 + 1 - 1 =
    // 3 and -3 becomes 1. Zero and numbers outside the stack are refused with nothing changed.
    if (saved < 0) saved = static_cast<int>(m_saved.size()) + 1 + saved;
    if (saved < 1 || saved > static_cast<int>(m_saved.size())) return FALSE;
    // Copied before the resize, which destroys this level along with those saved after it.
    const Saved s = m_saved[static_cast<std::size_t>(saved - 1)];
    m_saved.resize(static_cast<std::size_t>(saved - 1));
    m_state = s.state;
    m_pen = s.pen;
    m_brush = s.brush;
    m_font = s.font;
    // The bitmap goes through SelectObject() because the device's image, target and size have to
    // change with it; the pen, brush and font are mere pointers and are simply put back.
    if (s.bitmap != m_bitmap) SelectObject(s.bitmap);
    return TRUE;
}

COLORREF CDC::SetTextColor(COLORREF c)
{
    return std::exchange(m_state.textColor, c);
}

COLORREF CDC::SetBkColor(COLORREF c)
{
    return std::exchange(m_state.bkColor, c);
}

int CDC::SetBkMode(int mode)
{
    return std::exchange(m_state.bkMode, mode);
}

UINT CDC::SetTextAlign(UINT align)
{
    return std::exchange(m_state.textAlign, align);
}

int CDC::SetROP2(int rop)
{
    // Works on the shapes that call applyRop(): lines, polygons, rectangles, ellipses and arcs.
    // Filled rectangles, text and images set a composition mode of their own and ignore it.
    return std::exchange(m_state.rop2, rop);
}

int CDC::SetStretchBltMode(int mode)
{
    // The one mode that makes a difference is HALFTONE, which turns on smooth scaling in
    // StretchBlt() and StretchDIBits().
    return std::exchange(m_state.stretchMode, mode);
}

int CDC::SetPolyFillMode(int mode)
{
    return std::exchange(m_state.polyFill, mode);
}

// ---------------------------------------------------------------------------------------- mapping

int CDC::SetMapMode(int mode)
{
    const int old = m_state.mapMode;
    // The resolution is read at the moment of the call. A device attached later does not change
    // the extents, so the mode has to be set again after it.
    const int dx = m_device ? m_device->dpiX : 96, dy = m_device ? m_device->dpiY : 96;
    // An inch of logical units is set against an inch of device pixels. MM_LOENGLISH at 96 dpi
    // gives window 100 by 100 and viewport 96 by -96, so y = 100 lands 96 pixels above the origin:
    // the negative height makes y grow upward.
    auto metric = [&](int perInch) {
        m_state.wExt = CSize(perInch, perInch);
        m_state.vExt = CSize(dx, -dy);
    };
    switch (mode) {
    case MM_TEXT: m_state.wExt = m_state.vExt = CSize(1, 1); break;
    case MM_LOMETRIC: metric(254); break;
    case MM_HIMETRIC: metric(2540); break;
    case MM_LOENGLISH: metric(100); break;
    case MM_HIENGLISH: metric(1000); break;
    case MM_TWIPS: metric(1440); break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC: break;  // the extents stay until set
    // An unknown mode returns 0 and leaves the mode and the extents alone.
    default: return 0;
    }
    m_state.mapMode = mode;
    return old;
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    // The window origin is in logical units and the viewport origin in device pixels, because
    // dev() subtracts the first before scaling and adds the second after it. The two Offset
    // methods take their distances in the same units.
    const CPoint old = m_state.wOrg;
    m_state.wOrg = CPoint(x, y);
    return old;
}

CPoint CDC::OffsetWindowOrg(int dx, int dy)
{
    return SetWindowOrg(m_state.wOrg.x + dx, m_state.wOrg.y + dy);
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    const CPoint old = m_state.vOrg;
    m_state.vOrg = CPoint(x, y);
    return old;
}

CPoint CDC::OffsetViewportOrg(int dx, int dy)
{
    return SetViewportOrg(m_state.vOrg.x + dx, m_state.vOrg.y + dy);
}

namespace {
// Isotropic mapping keeps one unit the same size on both axes: the larger scale is brought down.
void isotropic(CSize& wExt, CSize& vExt)
{
    // With a zero extent there is no ratio to compare, so both sizes stay as they are.
    if (!wExt.cx || !wExt.cy || !vExt.cx || !vExt.cy) return;
    // The window extents are never touched; the viewport side with the larger scale shrinks.
    // Window 100 by 100 and viewport 200 by 100 give scales 2 and 1, so the viewport width becomes
    // 200 * 1 / 2 = 100. The ratio is positive, so a flipped axis stays flipped.
    const double sx = std::abs(double(vExt.cx) / wExt.cx), sy = std::abs(double(vExt.cy) / wExt.cy);
    if (sx > sy)
        vExt.cx = static_cast<LONG>(std::lround(vExt.cx * sy / sx));
    else if (sy > sx)
        vExt.cy = static_cast<LONG>(std::lround(vExt.cy * sx / sy));
}
}  // namespace

CSize CDC::SetWindowExt(int cx, int cy)
{
    const CSize old = m_state.wExt;
    // In the fixed modes and for zero extents the call is ignored. The return value is the old
    // extent either way, so a caller cannot tell a refusal from it.
    if (m_state.mapMode != MM_ISOTROPIC && m_state.mapMode != MM_ANISOTROPIC) return old;
    if (cx == 0 || cy == 0) return old;
    m_state.wExt = CSize(cx, cy);
    // This shrinks the stored viewport extents themselves, and the size asked for earlier is not
    // kept. Another window extent therefore works from the reduced viewport; call SetViewportExt()
    // after SetWindowExt() to fit the full area.
    if (m_state.mapMode == MM_ISOTROPIC) isotropic(m_state.wExt, m_state.vExt);
    return old;
}

CSize CDC::SetViewportExt(int cx, int cy)
{
    const CSize old = m_state.vExt;
    if (m_state.mapMode != MM_ISOTROPIC && m_state.mapMode != MM_ANISOTROPIC) return old;
    if (cx == 0 || cy == 0) return old;
    m_state.vExt = CSize(cx, cy);
    // The old extent returned above is the stored one, which in isotropic mode may be smaller than
    // what the caller last asked for.
    if (m_state.mapMode == MM_ISOTROPIC) isotropic(m_state.wExt, m_state.vExt);
    return old;
}

void CDC::LPtoDP(POINT* pts, int count) const
{
    // KVPainting holds a plain reference, hence the cast; the conversion changes no drawing state,
    // but leaving the method ends an open image painter outside a batch.
    KVPainting p{const_cast<CDC&>(*this)};
    for (int i = 0; i < count; ++i) {
        const QPoint d = p.devi(pts[i].x, pts[i].y);
        pts[i] = POINT{d.x(), d.y()};
    }
}

void CDC::LPtoDP(RECT* r) const
{
    // The corners are converted one by one and not put in order: with y flipped, top 0 and bottom
    // 100 in MM_LOENGLISH at 96 dpi become 0 and -96.
    POINT pts[2] = {{r->left, r->top}, {r->right, r->bottom}};
    LPtoDP(pts, 2);
    *r = RECT{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
}

void CDC::LPtoDP(SIZE* s) const
{
    KVPainting p{const_cast<CDC&>(*this)};
    // A size has no position or direction, so the origins play no part and the sign of the scale
    // is dropped.
    s->cx = static_cast<LONG>(std::lround(s->cx * std::abs(p.sx())));
    s->cy = static_cast<LONG>(std::lround(s->cy * std::abs(p.sy())));
}

void CDC::DPtoLP(POINT* pts, int count) const
{
    KVPainting p{const_cast<CDC&>(*this)};
    for (int i = 0; i < count; ++i) {
        // Undoes dev() step by step: viewport origin off, scale divided out, window origin added.
        // Rounding means a round trip need not return the same point: at a scale of 0.5, logical 3
        // becomes device 2, and that comes back as 4.
        const double x = (pts[i].x - m_state.vOrg.x) / p.sx() + m_state.wOrg.x;
        const double y = (pts[i].y - m_state.vOrg.y) / p.sy() + m_state.wOrg.y;
        pts[i] = POINT{static_cast<LONG>(std::floor(x + 0.5)), static_cast<LONG>(std::floor(y + 0.5))};
    }
}

void CDC::DPtoLP(RECT* r) const
{
    POINT pts[2] = {{r->left, r->top}, {r->right, r->bottom}};
    DPtoLP(pts, 2);
    *r = RECT{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
}

void CDC::DPtoLP(SIZE* s) const
{
    KVPainting p{const_cast<CDC&>(*this)};
    // Text measurement depends on this form: sizes taken in pixels come back positive in logical
    // units even when the y axis is flipped.
    s->cx = static_cast<LONG>(std::lround(s->cx / std::abs(p.sx())));
    s->cy = static_cast<LONG>(std::lround(s->cy / std::abs(p.sy())));
}

// ---------------------------------------------------------------------------------------- drawing

CPoint CDC::MoveTo(int x, int y)
{
    // Not recorded by itself; LineTo() records both ends, so a list of primitives needs no moves.
    const CPoint old = m_state.pos;
    m_state.pos = CPoint(x, y);
    return old;
}

BOOL CDC::LineTo(int x, int y)
{
    record("LineTo", {m_state.pos.x, m_state.pos.y, x, y});
    KVPainting k{*this};
    // shapePainter() serves pixel images cheaply and gives null elsewhere; painter() then covers
    // printers, SVG and scaled devices.
    QPainter* p = k.shapePainter();
    if (!p) p = k.painter();
    if (p) {
        k.applyRop(p);
        p->setPen(k.selectedPen());
        const QPoint a = k.devi(m_state.pos.x, m_state.pos.y), b = k.devi(x, y);
        // The comparison is made after rounding, so a short line can vanish: at a scale of 0.1,
        // (0, 0) to (4, 0) falls on one pixel and nothing is drawn.
        if (a != b) p->drawLine(a, b);
    }
    // The position moves even when there was no painter, so a recording shows the right starting
    // point for the next line.
    m_state.pos = CPoint(x, y);
    return TRUE;
}

static std::vector<int> flat(const POINT* pts, int count)
{
    // Lays the points out as x, y, x, y, the form in which the recorded arguments hold them.
    std::vector<int> v;
    v.reserve(static_cast<std::size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        v.push_back(pts[i].x);
        v.push_back(pts[i].y);
    }
    return v;
}

BOOL CDC::Polyline(const POINT* pts, int count)
{
    if (!pts || count < 2) return FALSE;
    // Tested here as well as in record(), which spares building the flat list of a long line when
    // nobody records.
    if (m_record) record("Polyline", flat(pts, count));
    KVPainting k{*this};
    QPainter* p = k.shapePainter();
    if (!p) p = k.painter();
    if (p) {
        k.applyRop(p);
        p->setPen(k.selectedPen());
        // The device's buffer is reused from call to call, so a run of polylines need not allocate
        // each time. It may hold any earlier content, so it is resized and filled before it is
        // drawn.
        std::vector<QPoint>& poly = m_device->scratchPoints;
        poly.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) poly[static_cast<std::size_t>(i)] = k.devi(pts[i].x, pts[i].y);
        p->drawPolyline(poly.data(), count);
    }
    return TRUE;
}

BOOL CDC::PolyPolyline(const POINT* pts, const DWORD* counts, int polylines)
{
    // Each run is drawn and recorded as a Polyline of its own. Counts of 3, 1 and 2 start at
    // points 0, 3 and 4: the run of one point draws nothing, yet it is still stepped over. counts
    // must hold as many entries as polylines says.
    const POINT* at = pts;
    for (int i = 0; i < polylines; ++i) {
        Polyline(at, static_cast<int>(counts[i]));
        at += counts[i];
    }
    return TRUE;
}

BOOL CDC::Polygon(const POINT* pts, int count)
{
    if (!pts || count < 2) return FALSE;
    record("Polygon", flat(pts, count));
    KVPainting k{*this};
    if (QPainter* p = k.painter()) {
        k.applyRop(p);
        QPolygonF poly;
        // The points are rounded to whole pixels before the path is built, so the filled area and
        // the outline drawn from the same list agree.
        for (int i = 0; i < count; ++i) poly << QPointF(k.devi(pts[i].x, pts[i].y));
        QPainterPath path;
        path.addPolygon(poly);
        path.closeSubpath();
        // The rule matters where the outline crosses itself: the middle of a five-pointed star
        // drawn in one stroke is filled with WINDING and left empty otherwise.
        path.setFillRule(m_state.polyFill == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
        k.fillShape(p, path, k.brush(m_brush));
        p->setPen(k.pen());
        // The inside is already filled by fillShape(), which knows about hatch backgrounds;
        // without this drawPolygon() would fill again with whatever brush the painter last had.
        p->setBrush(Qt::NoBrush);
        p->drawPolygon(poly);
    }
    return TRUE;
}

namespace {
// Rectangle-bounded shapes: the pen draws inside the right and bottom edges, as on the framework's devices.
QRectF outline(const QRect& r, const QPen& pen)
{
    // Qt centres a pen on the outline, so the rectangle is moved in by half the pen's width on
    // each side. A rectangle of 10 by 10 at 0 with a pen of width 2 becomes 8 by 8 at 1, and the
    // stroke covers exactly 0 to 10.
    const double w = pen.style() == Qt::NoPen ? 0 : pen.widthF();
    return QRectF(r.left() + w / 2, r.top() + w / 2, r.width() - w, r.height() - w);
}
}  // namespace

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2)
{
    record("Rectangle", {x1, y1, x2, y2});
    KVPainting k{*this};
    QPainter* p = k.shapePainter();
    const bool pixels = p != nullptr;
    if (!p) p = k.painter();
    if (p) {
        k.applyRop(p);
        const QRect r = k.devRect(x1, y1, x2, y2);
        const QBrush& b = k.brushOf(m_brush);
        if (b.style() == Qt::NoBrush) {
            // Nothing to fill.
        } else if (pixels && b.style() == Qt::SolidPattern) {
            // A solid fill of whole device pixels: the pixels of the filled path, without one.
            if (r.width() > 0 && r.height() > 0) p->fillRect(r, b);
        } else {
            QPainterPath path;
            path.addRect(QRectF(r.left(), r.top(), r.width(), r.height()));
            k.fillShape(p, path, b);
        }
        // The fill covers the whole rectangle and the pen goes over its edge afterwards, so with a
        // null pen the fill still reaches the full size.
        const QPen& pen = k.selectedPen();
        if (pen.style() != Qt::NoPen) {
            p->setPen(pen);
            p->setBrush(Qt::NoBrush);
            p->drawRect(outline(r, pen));
        }
    }
    return TRUE;
}

BOOL CDC::RoundRect(int x1, int y1, int x2, int y2, int w, int h)
{
    record("RoundRect", {x1, y1, x2, y2, w, h});
    KVPainting k{*this};
    if (QPainter* p = k.painter()) {
        k.applyRop(p);
        const QRect r = k.devRect(x1, y1, x2, y2);
        // w and h are the full width and height of the corner ellipse and Qt wants radii, so they
        // are halved: w = 20 at a scale of 1 gives 10. The absolute value keeps them positive on a
        // flipped axis.
        const double rx = std::abs(w * k.sx()) / 2, ry = std::abs(h * k.sy()) / 2;
        QPainterPath path;
        path.addRoundedRect(QRectF(r.left(), r.top(), r.width(), r.height()), rx, ry);
        k.fillShape(p, path, k.brush(m_brush));
        p->setPen(k.pen());
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(outline(r, k.pen()), rx, ry);
    }
    return TRUE;
}

BOOL CDC::Ellipse(int x1, int y1, int x2, int y2)
{
    record("Ellipse", {x1, y1, x2, y2});
    KVPainting k{*this};
    // On an image edges are smoothed only for the plain copy operation. The others combine bits,
    // and a half-covered edge pixel would not come back to its old value when the same shape is
    // drawn a second time by XOR.
    const bool antialias = !k.raster() || m_state.rop2 == R2_COPYPEN;
    QPainter* p = k.shapePainter(antialias);
    const bool pixels = p != nullptr;
    if (!p) p = k.painter();
    if (p) {
        k.applyRop(p);
        // painter() turns antialiasing off, so it has to be set after that call; shapePainter()
        // was already given the wish.
        if (!pixels) p->setRenderHint(QPainter::Antialiasing, antialias);
        const QRect r = k.devRect(x1, y1, x2, y2);
        const QRectF area(r.left(), r.top(), r.width(), r.height());
        const QBrush& b = k.brushOf(m_brush);
        if (b.style() == Qt::NoBrush) {
            // Nothing to fill.
        } else if (pixels && antialias && b.style() == Qt::SolidPattern) {
            // The painter's own ellipse is the same curves as the path's, filled the same way, without a path.
            if (r.width() > 0 && r.height() > 0) {
                // The fill runs without a pen over the full area, and the outline follows on a
                // rectangle moved in by half the pen. One call with both could not use two
                // different rectangles.
                p->setPen(Qt::NoPen);
                p->setBrush(b);
                p->drawEllipse(area);
            }
        } else {
            QPainterPath path;
            path.addEllipse(area);
            k.fillShape(p, path, b);
        }
        const QPen& pen = k.selectedPen();
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        p->drawEllipse(outline(r, pen));
    }
    return TRUE;
}

namespace {
// The angle (degrees, counterclockwise, device y down) of a point seen from the centre of r.
double angleOf(const QRectF& r, const QPointF& p)
{
    // The y difference is negated because device y grows downward: a point right of the centre
    // gives 0, one straight above it 90, one below it -90.
    return std::atan2(-(p.y() - r.center().y()), p.x() - r.center().x()) * 180.0 / M_PI;
}
}  // namespace

static BOOL arcLike(CDC& dc, KVPainting& k, int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                    const CBrush* brush)
{
    QPainter* p = k.painter();
    // The callers have already recorded the primitive, so on a device without a painter this
    // counts as success.
    if (!p) return TRUE;
    k.applyRop(p);
    p->setRenderHint(QPainter::Antialiasing, true);
    const QRect ri = k.devRect(x1, y1, x2, y2);
    const QRectF r(ri.left(), ri.top(), ri.width(), ri.height());
    // The two radial points need not lie on the ellipse; just their direction from its centre
    // counts. They use dev(), unrounded, which keeps the angle exact for small shapes.
    double a0 = angleOf(r, k.dev(x3, y3)), a1 = angleOf(r, k.dev(x4, y4));
    // Arcs go counterclockwise on the logical plane; a flipped y axis turns that round on the device.
    const bool flipped = (k.sx() < 0) != (k.sy() < 0);
    // From 0 to 90 degrees the span is 90; from 90 to 0 it is -90, which the loop lifts to 270.
    // Equal angles become 360, a whole ellipse. On a flipped device 90 to 0 spans 90, and after
    // the swap the arc runs from 0 up to 90, covering the same points.
    double span = flipped ? a0 - a1 : a1 - a0;
    while (span <= 0) span += 360;
    if (flipped) std::swap(a0, a1);
    QPainterPath path;
    if (kind == 1) path.moveTo(r.center());
    path.arcMoveTo(r, a0);
    path.arcTo(r, a0, span);
    // Kind 0 is an open arc and is neither closed nor filled, so its brush may be null.
    if (kind) path.closeSubpath();
    if (kind) k.fillShape(p, path, k.brush(brush));
    p->setPen(k.pen());
    p->setBrush(Qt::NoBrush);
    p->drawPath(path);
    (void)dc;
    return TRUE;
}

BOOL CDC::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    record("Arc", {x1, y1, x2, y2, x3, y3, x4, y4});
    KVPainting k{*this};
    return arcLike(*this, k, 0, x1, y1, x2, y2, x3, y3, x4, y4, nullptr);
}

BOOL CDC::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    record("Pie", {x1, y1, x2, y2, x3, y3, x4, y4});
    KVPainting k{*this};
    return arcLike(*this, k, 1, x1, y1, x2, y2, x3, y3, x4, y4, m_brush);
}

BOOL CDC::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    record("Chord", {x1, y1, x2, y2, x3, y3, x4, y4});
    KVPainting k{*this};
    return arcLike(*this, k, 2, x1, y1, x2, y2, x3, y3, x4, y4, m_brush);
}

void CDC::FillRect(const RECT* r, CBrush* brush)
{
    if (!r) return;
    record("FillRect", {r->left, r->top, r->right, r->bottom});
    if (m_record && brush) {
        // record() notes the selected brush, but this primitive fills with the one passed in, so
        // that is added to the entry just pushed. Testing m_record first is what guarantees there
        // is such an entry.
        m_record->back().argBrushColor = brush->m_log.lbColor;
        m_record->back().argBrushStyle = static_cast<int>(brush->m_log.lbStyle);
    }
    KVPainting k{*this};
    if (QPainter* p = k.painter()) {
        // Set explicitly because the painter may still carry the raster operation of an earlier
        // shape.
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        const QRect d = k.devRect(r->left, r->top, r->right, r->bottom);
        QPainterPath path;
        path.addRect(QRectF(d.left(), d.top(), d.width(), d.height()));
        k.fillShape(p, path, k.brush(brush));
    }
}

void CDC::FillSolidRect(const RECT* r, COLORREF color)
{
    if (!r) return;
    record("FillSolidRect", {r->left, r->top, r->right, r->bottom, static_cast<int>(color)});
    // The colour stays as the DC's background colour after the call. It changes after recording,
    // so the entry shows the previous background and carries the new colour as its last number.
    // Helpers built on this method save and restore the background colour around it.
    m_state.bkColor = color;
    KVPainting k{*this};
    if (QPainter* p = k.painter()) {
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        const QRect d = k.devRect(r->left, r->top, r->right, r->bottom);
        p->fillRect(d.left(), d.top(), d.width(), d.height(), KVPainting::color(color));
    }
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, color);
}

void CDC::FrameRect(const RECT* r, CBrush* brush)
{
    if (!r) return;
    record("FrameRect", {r->left, r->top, r->right, r->bottom});
    KVPainting k{*this};
    if (QPainter* p = k.painter()) {
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        const QRect d = k.devRect(r->left, r->top, r->right, r->bottom);
        const QBrush b = k.brush(brush);
        // Four fills one device pixel thick, whatever the scale. QRect's right() and bottom() name
        // the last pixel inside, so the frame stays within the rectangle.
        p->fillRect(d.left(), d.top(), d.width(), 1, b);
        p->fillRect(d.left(), d.bottom(), d.width(), 1, b);
        p->fillRect(d.left(), d.top(), 1, d.height(), b);
        p->fillRect(d.right(), d.top(), 1, d.height(), b);
    }
}

void CDC::Draw3dRect(const RECT* r, COLORREF tl, COLORREF br)
{
    if (!r) return;
    Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, tl, br);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF tl, COLORREF br)
{
    // Each FillSolidRect() below changes the background colour, so it is kept here and put back at
    // the end.
    const COLORREF bk = m_state.bkColor;
    FillSolidRect(x, y, cx - 1, 1, tl);
    FillSolidRect(x, y, 1, cy - 1, tl);
    // The negative width makes the strip lie left of x + cx: with x = 0 and cx = 10 it covers
    // column 9, as devRect() puts the corners in order. The top and left strips stop one short, so
    // the top right and bottom left corners take the br colour.
    FillSolidRect(x + cx, y, -1, cy, br);
    FillSolidRect(x, y + cy, cx, -1, br);
    m_state.bkColor = bk;
}

BOOL CDC::DrawEdge(RECT* r, UINT edge, UINT flags)
{
    if (!r) return FALSE;
    record("DrawEdge", {r->left, r->top, r->right, r->bottom, static_cast<int>(edge), static_cast<int>(flags)});
    // The edge is recorded as one entry. With the list taken away the fills below do not add
    // theirs, so there must be no return between here and where it is put back.
    const std::vector<KVDrawOp>* keep = m_record;
    m_record = nullptr;
    const COLORREF bk = m_state.bkColor;
    const COLORREF light = GetSysColor(COLOR_3DHIGHLIGHT), shadow = GetSysColor(COLOR_3DSHADOW),
                   dark = GetSysColor(COLOR_3DDKSHADOW), face = GetSysColor(COLOR_3DFACE),
                   mid = GetSysColor(COLOR_3DLIGHT);
    CRect c(*r);
    // One ring per border: outer first, then inner; each side in the colour its relief gives it.
    auto ring = [&](COLORREF topLeft, COLORREF bottomRight) {
        // A ring draws only the sides named in flags and then shrinks c on those same sides, so
        // the inner ring lies directly inside the outer one. The strips are one logical unit
        // thick, and their width in pixels follows the mapping.
        if (c.IsRectEmpty()) return;
        if (flags & BF_TOP) FillSolidRect(c.left, c.top, c.Width(), 1, topLeft);
        if (flags & BF_LEFT) FillSolidRect(c.left, c.top, 1, c.Height(), topLeft);
        if (flags & BF_BOTTOM) FillSolidRect(c.left, c.bottom - 1, c.Width(), 1, bottomRight);
        if (flags & BF_RIGHT) FillSolidRect(c.right - 1, c.top, 1, c.Height(), bottomRight);
        c.DeflateRect(flags & BF_LEFT ? 1 : 0, flags & BF_TOP ? 1 : 0, flags & BF_RIGHT ? 1 : 0,
                      flags & BF_BOTTOM ? 1 : 0);
    };
    if (flags & (BF_FLAT | BF_MONO)) {
        const COLORREF line = flags & BF_MONO ? dark : shadow;
        if (edge & BDR_OUTER) ring(line, line);
        if (edge & BDR_INNER)
            ring(flags & BF_MONO ? GetSysColor(COLOR_WINDOW) : face,
                 flags & BF_MONO ? GetSysColor(COLOR_WINDOW) : face);
    } else {
        // A raised edge of both borders gets an outer ring of mid over dark and an inner one of
        // light over shadow; BF_SOFT swaps the two top left colours.
        if (edge & BDR_RAISEDOUTER)
            ring(flags & BF_SOFT ? light : mid, dark);
        else if (edge & BDR_SUNKENOUTER)
            ring(flags & BF_SOFT ? dark : shadow, light);
        if (edge & BDR_RAISEDINNER)
            ring(flags & BF_SOFT ? mid : light, shadow);
        else if (edge & BDR_SUNKENINNER)
            ring(flags & BF_SOFT ? shadow : dark, mid);
    }
    // By now c is what the rings have left over. BF_MIDDLE fills that part, and BF_ADJUST hands it
    // back to the caller as the room for content.
    if ((flags & BF_MIDDLE) && !c.IsRectEmpty()) FillSolidRect(&c, face);
    if (flags & BF_ADJUST) *r = c;
    m_state.bkColor = bk;
    m_record = const_cast<std::vector<KVDrawOp>*>(keep);
    return TRUE;
}

void CDC::DrawFocusRect(const RECT* r)
{
    if (!r) return;
    record("DrawFocusRect", {r->left, r->top, r->right, r->bottom});
    KVPainting k{*this};
    if (QPainter* p = k.painter()) {
        // Drawn by XOR, so a second call takes it away.
        if (k.raster()) p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // On a device without pixels there is no XOR, and this is simply a white dotted frame that
        // stays.
        QPen pen(Qt::white, 1, Qt::DotLine);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        const QRect d = k.devRect(r->left, r->top, r->right, r->bottom);
        // A one-pixel pen makes drawRect() cover one pixel more than the rectangle's width, so 1
        // is taken off: a rectangle 10 wide is drawn as 9 and covers 10 pixels.
        p->drawRect(d.adjusted(0, 0, -1, -1));
    }
}

namespace {
// Paints a standard part with the style, on a painter of the device.
template <class Draw>
void styled(QPainter* p, Draw draw)
{
    // A style may change the painter's pen, brush or hints, and in a batch the same painter serves
    // the next primitive, so the state is saved around it. The mode is set in case an earlier
    // shape left an XOR behind.
    p->save();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    draw(QApplication::style());
    p->restore();
}
}  // namespace

BOOL CDC::DrawFrameControl(RECT* r, UINT type, UINT state)
{
    if (!r) return FALSE;
    const UINT part = state & 0xFF;
    // Besides refusing unknown parts, this test bounds the index into the arrow and icon tables
    // below: up to DFCS_SCROLLRIGHT there are four arrows, up to DFCS_CAPTIONHELP five icons. A
    // part let in here needs its table entry as well.
    const bool known = (type == DFC_BUTTON && (part == DFCS_BUTTONCHECK || part == DFCS_BUTTONRADIO ||
                                               part == DFCS_BUTTON3STATE || part == DFCS_BUTTONPUSH)) ||
                       (type == DFC_SCROLL && (part <= DFCS_SCROLLRIGHT || part == DFCS_SCROLLCOMBOBOX ||
                                               part == DFCS_SCROLLSIZEGRIP || part == DFCS_SCROLLSIZEGRIPRIGHT)) ||
                       (type == DFC_CAPTION && part <= DFCS_CAPTIONHELP) ||
                       (type == DFC_MENU && part <= DFCS_MENUBULLET);
    // Refused before recording, so an unknown control leaves no entry.
    if (!known) return FALSE;
    record("DrawFrameControl", {r->left, r->top, r->right, r->bottom, static_cast<int>(type), static_cast<int>(state)});
    KVPainting k{*this};
    QPainter* p = k.painter();
    if (!p) return TRUE;
    const QRect d = k.devRect(r->left, r->top, r->right, r->bottom);
    QStyleOption base;
    base.rect = d;
    base.palette = QApplication::palette();
    base.state = QStyle::State_Enabled;
    if (state & DFCS_INACTIVE) base.state &= ~QStyle::State_Enabled;
    if (state & DFCS_PUSHED)
        base.state |= QStyle::State_Sunken;
    else
        base.state |= QStyle::State_Raised;
    if (state & DFCS_HOT) base.state |= QStyle::State_MouseOver;
    const bool checked = state & DFCS_CHECKED;
    styled(p, [&](QStyle* st) {
        if (type == DFC_BUTTON) {
            QStyleOptionButton o;
            static_cast<QStyleOption&>(o) = base;
            // The on or off state is what makes the style draw the mark. A three-state button uses
            // the check box indicator, as it has no case of its own.
            o.state |= checked ? QStyle::State_On : QStyle::State_Off;
            if (part == DFCS_BUTTONPUSH)
                st->drawControl(QStyle::CE_PushButtonBevel, &o, p);
            else
                st->drawPrimitive(part == DFCS_BUTTONRADIO ? QStyle::PE_IndicatorRadioButton
                                                           : QStyle::PE_IndicatorCheckBox,
                                  &o, p);
        } else if (type == DFC_SCROLL && (part == DFCS_SCROLLSIZEGRIP || part == DFCS_SCROLLSIZEGRIPRIGHT)) {
            QStyleOptionSizeGrip o;
            static_cast<QStyleOption&>(o) = base;
            o.corner = part == DFCS_SCROLLSIZEGRIP ? Qt::BottomRightCorner : Qt::BottomLeftCorner;
            if (!(state & DFCS_TRANSPARENT)) p->fillRect(d, base.palette.color(QPalette::Window));
            // The grip's ridges, drawn as the framework draws them: diagonal light and shadow lines.
            const QColor light = base.palette.color(QPalette::Light), dark = base.palette.color(QPalette::Mid);
            const int n = std::min(d.width(), d.height());
            // Every fourth pixel starts a pair of diagonals, light and then dark beside it. In a
            // square of 16 the pairs lie 2, 6, 10 and 14 pixels from the corner and grow longer
            // with the distance.
            for (int i = 2; i < n; i += 4) {
                for (int j = 0; j < 2; ++j) {
                    p->setPen(j == 0 ? light : dark);
                    const int o2 = i + j;
                    if (o.corner == Qt::BottomRightCorner)
                        p->drawLine(d.right() - o2, d.bottom(), d.right(), d.bottom() - o2);
                    else
                        p->drawLine(d.left() + o2, d.bottom(), d.left(), d.bottom() - o2);
                }
            }
        } else if (type == DFC_SCROLL) {
            QStyleOption o = base;
            // A flat arrow is drawn alone; otherwise a button bevel goes under it, sunken or
            // raised as base.state says.
            if (!(state & DFCS_FLAT)) {
                QStyleOptionButton b;
                static_cast<QStyleOption&>(b) = base;
                st->drawControl(QStyle::CE_PushButtonBevel, &b, p);
            }
            static const QStyle::PrimitiveElement arrows[] = {QStyle::PE_IndicatorArrowUp,
                                                              QStyle::PE_IndicatorArrowDown,
                                                              QStyle::PE_IndicatorArrowLeft,
                                                              QStyle::PE_IndicatorArrowRight};
            o.rect = d.adjusted(2, 2, -2, -2);
            st->drawPrimitive(part == DFCS_SCROLLCOMBOBOX ? QStyle::PE_IndicatorArrowDown : arrows[part], &o, p);
        } else if (type == DFC_CAPTION) {
            QStyleOptionButton b;
            static_cast<QStyleOption&>(b) = base;
            st->drawControl(QStyle::CE_PushButtonBevel, &b, p);
            static const QStyle::StandardPixmap icons[] = {QStyle::SP_TitleBarCloseButton, QStyle::SP_TitleBarMinButton,
                                                           QStyle::SP_TitleBarMaxButton,
                                                           QStyle::SP_TitleBarNormalButton,
                                                           QStyle::SP_TitleBarContextHelpButton};
            const QIcon icon = st->standardIcon(icons[part]);
            icon.paint(p, d.adjusted(2, 2, -2, -2), Qt::AlignCenter,
                       state & DFCS_INACTIVE ? QIcon::Disabled : QIcon::Normal);
        } else {
            QStyleOption o = base;
            o.state |= QStyle::State_On;
            if (part == DFCS_MENUARROW)
                st->drawPrimitive(QStyle::PE_IndicatorArrowRight, &o, p);
            else if (part == DFCS_MENUCHECK)
                st->drawPrimitive(QStyle::PE_IndicatorMenuCheckMark, &o, p);
            else {
                p->setBrush(base.palette.color(QPalette::Text));
                p->setPen(Qt::NoPen);
                // The bullet is about a third of the shorter side and at least 2 pixels: for 16
                // that is 5, halved to a radius of 2.
                const int s2 = std::max(2, std::min(d.width(), d.height()) / 3);
                p->drawEllipse(d.center(), s2 / 2, s2 / 2);
            }
        }
    });
    if (state & DFCS_ADJUSTRECT) {
        // The caller gets back the room inside the border, 2 logical units less on each side.
        r->left += 2;
        r->top += 2;
        r->right -= 2;
        r->bottom -= 2;
    }
    return TRUE;
}

namespace {
// An image in a DrawState state: as it is, embossed (disabled) or its shape in one colour (mono).
QImage stateImage(const QImage& source, UINT flags, QColor mono)
{
    // One format with alpha lets the test below treat icons and plain bitmaps alike; pixels of an
    // image without alpha count as fully opaque.
    QImage src = source.convertToFormat(QImage::Format_ARGB32);
    auto shape = [&src](QColor c) {
        QImage out(src.size(), QImage::Format_ARGB32);
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x) {
                const QRgb p = src.pixel(x, y);
                // A pixel belongs to the shape when it is drawn and not the light background of a bitmap.
                const bool ink = qAlpha(p) > 127 && qGray(p) < 192;
                out.setPixel(x, y, ink ? c.rgba() : 0);
            }
        return out;
    };
    // Tested first, so mono wins if both flags are given.
    if (flags & DSS_MONO) return shape(mono);
    if (flags & DSS_DISABLED) {
        const QPalette pal = QApplication::palette();
        // One pixel larger each way to hold the light copy, which is shifted by 1. The darker copy
        // goes down last, so it covers the light one except at its lower right edge, which gives
        // the embossed look.
        QImage out(src.width() + 1, src.height() + 1, QImage::Format_ARGB32);
        out.fill(0);
        QPainter p(&out);
        p.drawImage(1, 1, shape(pal.color(QPalette::Light)));
        p.drawImage(0, 0, shape(pal.color(QPalette::Mid)));
        return out;
    }
    return src;
}
}  // namespace

BOOL CDC::DrawState(CPoint pt, CSize size, HICON icon, UINT flags, CBrush* brush)
{
    if (!icon || icon->image.isNull()) return FALSE;
    // The icon is wrapped in a bitmap for the length of the call, and the bitmap overload does the
    // work and the recording.
    CBitmap b;
    b.CreateBitmap(icon->image.width(), icon->image.height(), 1, 32, nullptr);
    kvui::ImageOf(b) = icon->image;
    return DrawState(pt, size, &b, flags, brush);
}

BOOL CDC::DrawState(CPoint pt, CSize size, CBitmap* bitmap, UINT flags, CBrush* brush)
{
    if (!bitmap || !bitmap->KVImage() || kvui::ImageOf(*bitmap).isNull()) return FALSE;
    const QImage& img = kvui::ImageOf(*bitmap);
    // A size of 0 or less means the image's own size.
    const int w = size.cx > 0 ? size.cx : img.width(), h = size.cy > 0 ? size.cy : img.height();
    record("DrawState", {pt.x, pt.y, w, h, static_cast<int>(flags)});
    KVPainting k{*this};
    if (QPainter* p = k.painter()) {
        const QColor mono = brush && brush->IsValid() ? KVPainting::color(brush->m_log.lbColor) : QColor(Qt::black);
        // copy() cuts the image to the size; it does not scale it.
        const QImage shown = stateImage(img.copy(0, 0, w, h), flags, mono);
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->drawImage(k.devi(pt.x, pt.y), shown);
    }
    return TRUE;
}

BOOL CDC::DrawState(CPoint pt, CSize size, const std::string& text, UINT flags, BOOL prefixText, int length,
                    CBrush* brush)
{
    // length counts bytes and applies only when it is above 0 and shorter than the text; otherwise
    // the whole text is used.
    const std::string t = length > 0 && static_cast<std::size_t>(length) < text.size() ? text.substr(0, length) : text;
    const CSize extent = GetTextExtent(t);
    const int w = size.cx > 0 ? size.cx : extent.cx, h = size.cy > 0 ? size.cy : extent.cy;
    if (w <= 0 || h <= 0) return FALSE;
    record("DrawState", {pt.x, pt.y, w, h, static_cast<int>(flags)}, t);
    // The text is drawn on a transparent image first, then put down in its state.
    CDC mem;
    mem.CreateCompatibleDC(this);
    CBitmap canvas;
    canvas.CreateBitmap(w, h, 1, 32, nullptr);
    kvui::ImageOf(canvas) = QImage(w, h, QImage::Format_ARGB32);
    kvui::ImageOf(canvas).fill(Qt::white);
    CBitmap* oldBitmap = mem.SelectObject(&canvas);
    CFont* oldFont = m_font ? mem.SelectObject(m_font) : nullptr;
    mem.SetBkMode(TRANSPARENT);
    // stateImage() finds ink by its darkness, so text to be embossed or drawn in one colour is put
    // down in black first, whatever the DC's text colour.
    mem.SetTextColor(flags & (DSS_DISABLED | DSS_MONO) ? RGB(0, 0, 0) : m_state.textColor);
    RECT box{0, 0, w, h};
    mem.DrawText(t, &box,
                 DT_SINGLELINE | DT_LEFT | DT_TOP | (prefixText && !(flags & DSS_HIDEPREFIX) ? 0 : DT_NOPREFIX));
    if (oldFont) mem.SelectObject(oldFont);
    // canvas is destroyed before mem, so it must be taken out of the DC first. Selecting another
    // bitmap also ends any painter on the image, and the pixels can then be read.
    mem.SelectObject(oldBitmap);
    QImage& img = kvui::ImageOf(canvas);
    // The white of the canvas is not ink.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) img.setPixel(x, y, 0);
    std::vector<KVDrawOp>* keep = m_record;
    // The text has its entry already; without this the bitmap overload would record the same
    // primitive a second time.
    m_record = nullptr;
    const BOOL ok = DrawState(pt, CSize(w, h), &canvas, flags & ~DST_TEXT, brush);
    m_record = keep;
    return ok;
}

void CDC::InvertRect(const RECT* r)
{
    if (!r) return;
    record("InvertRect", {r->left, r->top, r->right, r->bottom});
    KVPainting k{*this};
    // XOR with white flips every colour bit, so a second call restores the picture. That needs
    // existing pixels, and other devices are left untouched.
    if (QPainter* p = k.painter(); p && k.raster()) {
        p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        const QRect d = k.devRect(r->left, r->top, r->right, r->bottom);
        p->fillRect(d.left(), d.top(), d.width(), d.height(), Qt::white);
    }
}

BOOL CDC::FillRgn(CRgn* region, CBrush* brush)
{
    if (!region || !region->KVShape()) return FALSE;
    RECT box;
    // Just the bounding box is recorded; the region's exact shape does not appear in the entry.
    region->GetRgnBox(&box);
    record("FillRgn", {box.left, box.top, box.right, box.bottom});
    KVPainting k{*this};
    if (QPainter* p = k.painter()) {
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        QPainterPath path;
        path.addRegion(region->KVShape()->region);
        k.fillShape(p, path, k.brush(brush));
    }
    return TRUE;
}

BOOL CDC::FrameRgn(CRgn* region, CBrush* brush, int w, int h)
{
    if (!region || !region->KVShape()) return FALSE;
    RECT box;
    region->GetRgnBox(&box);
    record("FrameRgn", {box.left, box.top, box.right, box.bottom, w, h});
    KVPainting k{*this};
    if (QPainter* p = k.painter()) {
        const QRegion& r = region->KVShape()->region;
        // A pixel counts as inner when its neighbours w to the left and right and h above and
        // below also belong to the region. A square of 10 by 10 with w = h = 1 leaves 8 by 8
        // inside, and subtracting that gives a frame one pixel wide.
        const QRegion inner = r.intersected(r.translated(w, 0))
                                  .intersected(r.translated(-w, 0))
                                  .intersected(r.translated(0, h))
                                  .intersected(r.translated(0, -h));
        QPainterPath path;
        path.addRegion(r.subtracted(inner));
        k.fillShape(p, path, k.brush(brush));
    }
    return TRUE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color)
{
    record("SetPixel", {x, y, static_cast<int>(color)});
    KVPainting k{*this};
    if (m_device && m_device->image) {
        const QPoint d = k.devi(x, y);
        // The pixel is written into the image directly, so an open painter has to end first. In a
        // batch the next primitive begins a new one.
        m_device->EndPainting();
        // Points outside the image are ignored, and the colour is returned all the same.
        if (m_device->image->valid(d))
            m_device->image->setPixel(d, qRgb(GetRValue(color), GetGValue(color), GetBValue(color)));
        return color;
    }
    if (QPainter* p = k.painter()) {
        p->setPen(KVPainting::color(color));
        p->drawPoint(k.devi(x, y));
    }
    return color;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    if (!m_device || !m_device->image) return CLR_NONE;
    KVPainting k{const_cast<CDC&>(*this)};
    const QPoint d = k.devi(x, y);
    // Ending the painter makes sure that what was drawn before has reached the image. A DC without
    // an image, or a point outside it, gives CLR_NONE.
    m_device->EndPainting();
    if (!m_device->image->valid(d)) return CLR_NONE;
    const QRgb c = m_device->image->pixel(d);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

BOOL CDC::PatBlt(int x, int y, int w, int h, DWORD rop)
{
    record("PatBlt", {x, y, w, h, static_cast<int>(rop)});
    KVPainting k{*this};
    QPainter* p = k.painter();
    if (!p) return TRUE;
    // A negative width or height is fine: devRect() orders the corners, so the area then lies left
    // of or above the point.
    const QRect d = k.devRect(x, y, x + w, y + h);
    QBrush b = k.brush(m_brush);
    switch (rop) {
    case PATINVERT:
        if (k.raster()) p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    // Inverting is XOR with white, so the selected brush is not used here; PATINVERT above XORs
    // with that brush instead.
    case DSTINVERT:
        if (k.raster()) p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        b = QBrush(Qt::white);
        break;
    case BLACKNESS:
        b = QBrush(Qt::black);
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    case WHITENESS:
        b = QBrush(Qt::white);
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    // PATCOPY and any code not named above paint the brush over the area.
    default: p->setCompositionMode(QPainter::CompositionMode_SourceOver); break;
    }
    p->fillRect(d.left(), d.top(), d.width(), d.height(), b);
    return TRUE;
}

namespace {
QPainter::CompositionMode bltMode(DWORD rop, bool raster)
{
    // The raster operations need pixels to combine with; elsewhere the image is laid over what is
    // there. On an image, codes not listed count as a plain copy, which replaces the pixels
    // outright.
    if (!raster) return QPainter::CompositionMode_SourceOver;
    switch (rop) {
    case SRCAND: return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
    case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
    case NOTSRCCOPY: return QPainter::RasterOp_NotSource;
    case SRCERASE: return QPainter::RasterOp_SourceAndNotDestination;
    default: return QPainter::CompositionMode_Source;
    }
}
}  // namespace

BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, DWORD rop)
{
    record("StretchBlt", {x, y, w, h, xs, ys, ws, hs, static_cast<int>(rop)});
    if (!src || !src->m_device || !src->m_device->image) return FALSE;
    KVPainting k{*this}, ks{*src};
    // The source may be this same DC, so its painter must end before painter() begins one for the
    // destination below. Doing it later would destroy the painter about to be used.
    src->m_device->EndPainting();
    const QRect sr = ks.devRect(xs, ys, xs + ws, ys + hs);
    // Working from a copy keeps an overlapping move within one image correct.
    QImage part = src->m_device->image->copy(sr);
    // Negative extents mirror the image.
    const bool mirrorX = (w < 0) != (ws < 0), mirrorY = (h < 0) != (hs < 0);
    if (mirrorX || mirrorY) part = part.mirrored(mirrorX, mirrorY);
    const QRect dr = k.devRect(x, y, x + w, y + h);
    QPainter* p = k.painter();
    if (!p) return TRUE;
    p->setCompositionMode(bltMode(rop, k.raster()));
    const bool smooth = m_state.stretchMode == HALFTONE;
    p->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    // For HALFTONE the copy is scaled to the exact size first, with smoothing. At equal sizes
    // there is nothing to scale, and an empty destination has no size to scale to.
    if (smooth && part.size() != dr.size() && !dr.isEmpty())
        p->drawImage(dr.topLeft(), part.scaled(dr.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    else
        p->drawImage(dr, part);
    return TRUE;
}

BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, DWORD rop)
{
    // These operations do not look at a source, so they are drawn and recorded as a PatBlt. The
    // same path takes a call without a source DC.
    if (rop == PATCOPY || rop == PATINVERT || rop == DSTINVERT || rop == BLACKNESS || rop == WHITENESS || !src)
        return PatBlt(x, y, w, h, rop);
    record("BitBlt", {x, y, w, h, xs, ys, static_cast<int>(rop)});
    if (!src->m_device || !src->m_device->image) return FALSE;
    std::vector<KVDrawOp>* keep = m_record;
    m_record = nullptr;
    // Equal device sizes: the source's extents in its own units follow from the destination's.
    KVPainting k{*this}, ks{*src};
    // The size in device pixels comes from the destination alone: w = 10 at a scale of 2 reads 20
    // pixels from the source, starting where the source's own mapping puts xs, ys. Nothing is
    // stretched.
    const QRect dr = k.devRect(x, y, x + w, y + h);
    QPoint s0 = ks.devi(xs, ys);
    src->m_device->EndPainting();
    // Copied before painter() is called, which matters when both DCs are the same, as in
    // scrolling.
    const QImage part = src->m_device->image->copy(QRect(s0, dr.size()));
    if (QPainter* p = k.painter()) {
        p->setCompositionMode(bltMode(rop, k.raster()));
        p->drawImage(dr.topLeft(), part);
    }
    m_record = keep;
    return TRUE;
}

int CDC::StretchDIBits(int x, int y, int w, int h, int xs, int ys, int ws, int hs, const void* bits,
                       const BITMAPINFO* info, UINT, DWORD rop)
{
    if (!bits || !info) return 0;
    record("StretchDIBits", {x, y, w, h, xs, ys, ws, hs, static_cast<int>(rop)});
    const BITMAPINFOHEADER& bh = info->bmiHeader;
    const int width = bh.biWidth, height = std::abs(bh.biHeight);
    // Width and height must both be positive once the sign of the height, which just gives the row
    // order, is removed.
    if (width <= 0 || height <= 0) return 0;
    KVPainting k{*this};
    const auto* src = static_cast<const std::uint8_t*>(bits);
    // DIB rows are padded to multiples of 4 bytes. Five pixels of 24 bits are 120 bits: (120 + 31)
    // / 32 = 4 units, so 16 bytes for 15 bytes of colour.
    const std::size_t stride = ((std::size_t(width) * bh.biBitCount + 31) / 32) * 4;
    // Top-down 32-bit pixels are Qt's own layout: on raster surfaces they are drawn where they lie, and the
    // painter's clip keeps the work to the part the clip box shows. Other layouts, and printers (which may
    // hold on to the image), get a copy of the whole raster.
    if (bh.biBitCount == 32 && bh.biHeight < 0 && k.raster()) {
        // This QImage only refers to the caller's memory and must not outlive the call. Drawing on
        // an image is finished when drawImage() returns.
        const QImage img(src, width, height, qsizetype(stride), QImage::Format_RGB32);
        if (QPainter* p = k.painter()) {
            p->setCompositionMode(bltMode(rop, true));
            p->setRenderHint(QPainter::SmoothPixmapTransform, m_state.stretchMode == HALFTONE);
            // ys counts from the bottom, so it is turned round for Qt: with a height of 100, ys =
            // 0 and hs = 10, the part starts at row 90.
            p->drawImage(k.devRect(x, y, x + w, y + h), img, QRect(xs, height - ys - hs, ws, hs));
        }
        return hs;
    }
    QImage img(width, height, QImage::Format_RGB32);
    for (int row = 0; row < height; ++row) {
        // A positive height means the rows are stored bottom-up, so the first one in memory is the
        // last of the picture. A negative height keeps the order.
        const int y0 = bh.biHeight > 0 ? height - 1 - row : row;
        const std::uint8_t* line = src + std::size_t(row) * stride;
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(y0));
        for (int col = 0; col < width; ++col) {
            if (bh.biBitCount == 32)
                out[col] = qRgb(line[col * 4 + 2], line[col * 4 + 1], line[col * 4]);
            else if (bh.biBitCount == 24)
                out[col] = qRgb(line[col * 3 + 2], line[col * 3 + 1], line[col * 3]);
            else if (bh.biBitCount == 8) {
                // The palette has to reach as far as the highest index used in the pixels; it is
                // read without a check.
                const RGBQUAD& q = info->bmiColors[line[col]];
                out[col] = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
            } else {
                out[col] = 0;
            }
        }
    }
    if (QPainter* p = k.painter()) {
        p->setCompositionMode(bltMode(rop, k.raster()));
        p->setRenderHint(QPainter::SmoothPixmapTransform, m_state.stretchMode == HALFTONE);
        // Source rows count from the bottom in the framework's DIB coordinates.
        const QRect sr(xs, height - ys - hs, ws, hs);
        p->drawImage(k.devRect(x, y, x + w, y + h), img, sr);
    }
    return hs;
}

BOOL CDC::DrawImage(CImageList* list, int image, POINT pt, UINT)
{
    // Rejects a missing list and an index outside it, which the direct access to the images below
    // relies on.
    if (!list || !list->KVImages() || image < 0 || image >= list->GetImageCount()) return FALSE;
    record("DrawImage", {pt.x, pt.y, image});
    KVPainting k{*this};
    if (QPainter* p = k.painter()) {
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->drawImage(k.devi(pt.x, pt.y), list->KVImages()->images[static_cast<std::size_t>(image)]);
    }
    return TRUE;
}

// -------------------------------------------------------------------------------------------- text

BOOL CDC::TextOut(int x, int y, const std::string& text)
{
    // With TA_UPDATECP the text starts at the current position and the x and y passed in are
    // ignored. They are replaced before recording, so the entry shows where the text really goes.
    const bool cp = m_state.textAlign & TA_UPDATECP;
    if (cp) {
        x = m_state.pos.x;
        y = m_state.pos.y;
    }
    record("TextOut", {x, y}, text);
    KVPainting k{*this};
    const QFont f = k.font();
    const QFontMetricsF m(f);
    const QString t = kvui::ToQ(text);
    const double width = m.horizontalAdvance(t);
    if (QPainter* p = k.painter()) {
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->setFont(f);
        const QPointF anchor = k.dev(x, y);
        // Moving to the anchor first makes the rotation turn about it, and the offsets below then
        // run along and across the text line. Escapement is in tenths of a degree counterclockwise
        // and Qt turns clockwise, so 900 becomes -90.
        p->translate(anchor);  // on top of the device's own scale
        p->rotate(-k.escapement() / 10.0);
        // The masked value is compared as a whole because the flags share bits: TA_CENTER contains
        // TA_RIGHT, and TA_BASELINE contains TA_BOTTOM.
        const UINT h = m_state.textAlign & 6, v = m_state.textAlign & 24;
        const double dx = h == TA_CENTER ? -width / 2 : h == TA_RIGHT ? -width : 0;
        // drawText() places the baseline. With an ascent of 12 and a descent of 3, top alignment
        // puts it 12 below the anchor and bottom alignment 3 above it.
        const double dy = v == TA_BASELINE ? 0 : v == TA_BOTTOM ? -m.descent() : m.ascent();
        if (m_state.bkMode == OPAQUE)
            p->fillRect(QRectF(dx, dy - m.ascent(), width, m.height()), KVPainting::color(m_state.bkColor));
        p->setPen(KVPainting::color(m_state.textColor));
        p->drawText(QPointF(dx, dy), t);
    }
    if (cp) {
        // The width is in pixels and the position in logical units, so it is converted before
        // being added.
        SIZE s{static_cast<LONG>(std::lround(width)), 0};
        DPtoLP(&s);
        const double a = k.escapement() / 10.0 * M_PI / 180.0;
        m_state.pos.x += static_cast<LONG>(std::lround(s.cx * std::cos(a)));
        // The position moves along the text's direction. At an escapement of 900 the sine is 1, so
        // y falls by the width and the next text goes on upward; with y flipped, upward is larger
        // y and the sign turns.
        m_state.pos.y -= static_cast<LONG>(std::lround(s.cx * std::sin(a) * (k.sy() < 0 ? -1 : 1)));
    }
    return TRUE;
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, const RECT* rect, const std::string& text, const int*)
{
    constexpr UINT ETO_OPAQUE = 2, ETO_CLIPPED = 4;
    // The opaque fill covers the whole rectangle in the present background colour and is recorded
    // as an entry of its own.
    if (rect && (options & ETO_OPAQUE)) {
        const COLORREF bk = m_state.bkColor;
        FillSolidRect(rect, bk);
    }
    if (rect && (options & ETO_CLIPPED)) {
        // Saving first lets RestoreDC(-1) bring back the former clip, or the absence of one, after
        // the text.
        SaveDC();
        IntersectClipRect(rect);
        TextOut(x, y, text);
        RestoreDC(-1);
        return TRUE;
    }
    return TextOut(x, y, text);
}

int CDC::DrawText(const std::string& text, RECT* rect, UINT format)
{
    if (!rect) return 0;
    if (!(format & DT_CALCRECT))
        record("DrawText", {rect->left, rect->top, rect->right, rect->bottom, static_cast<int>(format)}, text);
    KVPainting k{*this};
    const QFont f = k.font();
    const QFontMetricsF m(f);
    QString t = kvui::ToQ(text);
    // Qt breaks lines at a single newline; a carriage return left in the text would be measured
    // and drawn as a character.
    t.replace("\r\n", "\n");
    int flags = 0;
    flags |= format & DT_CENTER ? Qt::AlignHCenter : format & DT_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        flags |= format & DT_VCENTER ? Qt::AlignVCenter : format & DT_BOTTOM ? Qt::AlignBottom : Qt::AlignTop;
        // In single-line mode line breaks turn into spaces. Vertical centring and bottom alignment
        // count in this mode alone; several lines start at the top.
        t.replace('\n', ' ');
    } else {
        flags |= Qt::AlignTop;
    }
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
    if (!(format & DT_NOPREFIX)) flags |= Qt::TextShowMnemonic;
    const QRect d = k.devRect(rect->left, rect->top, rect->right, rect->bottom);
    // The text is shortened to the width in device pixels, the unit the font's measures are in.
    // This comes before measuring, so the returned size is that of the shortened text.
    if (format & DT_END_ELLIPSIS) t = m.elidedText(t, Qt::ElideRight, d.width());
    if (format & DT_PATH_ELLIPSIS) t = m.elidedText(t, Qt::ElideMiddle, d.width());
    // The box for measuring is practically endless in height, and in width too unless words are to
    // wrap, so the rectangle passed in does not limit the result.
    const QRectF bound = m.boundingRect(QRectF(d.left(), d.top(), (format & DT_WORDBREAK) ? d.width() : 1e6, 1e6),
                                        flags, t);
    SIZE ext{static_cast<LONG>(std::ceil(bound.width())), static_cast<LONG>(std::ceil(bound.height()))};
    // This conversion makes a KVPainting of its own, which ends an open image painter when it
    // goes. It has to stay ahead of the k.painter() call below.
    DPtoLP(&ext);
    if (format & DT_CALCRECT) {
        // Left and top stay, and the far edges move in the direction the axes grow: with y flipped
        // and a height of 20, bottom is top - 20. Nothing is drawn in this mode.
        rect->right = rect->left + ext.cx * (k.sx() < 0 ? -1 : 1);
        rect->bottom = rect->top + ext.cy * (k.sy() < 0 ? -1 : 1);
        return ext.cy;
    }
    if (QPainter* p = k.painter()) {
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->setFont(f);
        // Added to the DC's clip, not put in its place. It needs no undoing: painter() sets the
        // clip anew at the next primitive, and it has cleared shapeReady, so shapePainter() does
        // as well.
        if (!(format & DT_NOCLIP)) p->setClipRect(QRect(d.left(), d.top(), d.width(), d.height()), Qt::IntersectClip);
        // The background is painted behind the text's own bounds, not across the whole rectangle.
        if (m_state.bkMode == OPAQUE) {
            QRectF b = m.boundingRect(QRectF(d.left(), d.top(), d.width(), d.height()), flags, t);
            p->fillRect(b, KVPainting::color(m_state.bkColor));
        }
        p->setPen(KVPainting::color(m_state.textColor));
        p->drawText(QRectF(d.left(), d.top(), d.width(), d.height()), flags, t);
    }
    return ext.cy;
}

CSize CDC::GetTextExtent(const std::string& text) const
{
    KVPainting k{const_cast<CDC&>(*this)};
    const QFontMetricsF m(k.font());
    // Measures the text as one line: the height is the font's whatever the text holds, so an empty
    // string has width 0 and a full line's height.
    SIZE s{static_cast<LONG>(std::lround(m.horizontalAdvance(kvui::ToQ(text)))),
           static_cast<LONG>(std::lround(m.height()))};
    DPtoLP(&s);
    return CSize(s);
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const
{
    if (!tm) return FALSE;
    KVPainting k{const_cast<CDC&>(*this)};
    const QFont f = k.font();
    const QFontMetricsF m(f);
    // Each measure is rounded to whole pixels and put in a SIZE along its own axis, so that
    // DPtoLP() gives it back positive in logical units, scaled by the right factor.
    SIZE a{0, static_cast<LONG>(std::lround(m.ascent()))}, dsc{0, static_cast<LONG>(std::lround(m.descent()))},
        avg{static_cast<LONG>(std::lround(m.averageCharWidth())), 0},
        mx{static_cast<LONG>(std::lround(m.maxWidth())), 0},
        lead{0, static_cast<LONG>(std::lround(std::max(0.0, m.height() - f.pixelSize())))},
        ext{0, static_cast<LONG>(std::lround(m.leading()))};
    DPtoLP(&a);
    DPtoLP(&dsc);
    DPtoLP(&avg);
    DPtoLP(&mx);
    DPtoLP(&lead);
    DPtoLP(&ext);
    tm->tmAscent = a.cy;
    tm->tmDescent = dsc.cy;
    // Summed after the conversion, so that ascent and descent always add up to the height;
    // converting the height by itself could differ by a rounding step.
    tm->tmHeight = a.cy + dsc.cy;
    tm->tmAveCharWidth = avg.cx;
    tm->tmMaxCharWidth = mx.cx;
    tm->tmInternalLeading = lead.cy;
    tm->tmExternalLeading = ext.cy;
    tm->tmWeight = m_font ? m_font->m_log.lfWeight : FW_NORMAL;
    return TRUE;
}

// ----------------------------------------------------------------------------------------- clipping

namespace {
QRegion deviceArea(const CDC::Device* d)
{
    // Stands in for a clip that is not set: the whole device, or nothing if there is no device.
    return QRegion(0, 0, d ? d->width : 0, d ? d->height : 0);
}
int regionKind(const QRegion& r)
{
    // One rectangle is simple and two or more are complex: cutting a hole in the middle of a
    // rectangle makes it complex.
    return r.isEmpty() ? NULLREGION : r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
}  // namespace

int CDC::IntersectClipRect(int x1, int y1, int x2, int y2)
{
    KVPainting k{*this};
    // The clip is stored in device pixels, so a later change of mapping does not move it.
    const QRect r = k.devRect(x1, y1, x2, y2);
    QRegion cur = m_state.clip ? m_state.clip->region : deviceArea(m_device.get());
    // A new shape is made each time, never a change to the old one. Saved states share the old
    // shape, and shapePainter() recognises a clip by its address, so editing in place would alter
    // both unnoticed.
    auto s = std::make_shared<CRgn::Shape>();
    s->region = cur.intersected(QRegion(r));
    m_state.clip = s;
    return regionKind(s->region);
}

int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2)
{
    KVPainting k{*this};
    const QRect r = k.devRect(x1, y1, x2, y2);
    QRegion cur = m_state.clip ? m_state.clip->region : deviceArea(m_device.get());
    auto s = std::make_shared<CRgn::Shape>();
    // With no clip set, the rectangle is cut out of the whole device area, and from then on the DC
    // has a clip.
    s->region = cur.subtracted(QRegion(r));
    m_state.clip = s;
    return regionKind(s->region);
}

int CDC::SelectClipRgn(CRgn* region, int mode)
{
    if (!region || !region->KVShape()) {
        // No region with RGN_COPY removes the clip. The other modes need a region to combine with
        // and report an error, leaving the clip unchanged.
        if (mode == RGN_COPY) {
            m_state.clip.reset();
            return SIMPLEREGION;
        }
        return CLIP_ERROR;
    }
    // Without a clip the combining modes start from the device area, so RGN_DIFF then gives the
    // whole device minus the region.
    const QRegion cur = m_state.clip ? m_state.clip->region : deviceArea(m_device.get());
    const QRegion& r = region->KVShape()->region;
    auto s = std::make_shared<CRgn::Shape>();
    switch (mode) {
    case RGN_AND: s->region = cur.intersected(r); break;
    case RGN_OR: s->region = cur.united(r); break;
    case RGN_XOR: s->region = cur.xored(r); break;
    case RGN_DIFF: s->region = cur.subtracted(r); break;
    // The region is copied into the new shape, so the caller may change or delete the CRgn
    // afterwards.
    default: s->region = r; break;
    }
    m_state.clip = s;
    return regionKind(s->region);
}

int CDC::GetClipBox(RECT* rect) const
{
    if (!rect) return CLIP_ERROR;
    const QRegion r = m_state.clip ? m_state.clip->region : deviceArea(m_device.get());
    // QRect's right() names the last pixel inside, while a RECT ends one past it, so the far edges
    // are computed from the width and height.
    const QRect b = r.boundingRect();
    *rect = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    DPtoLP(rect);
    // On a flipped axis the conversion leaves top and bottom the wrong way round; callers get an
    // ordered rectangle in logical units.
    CRect n(*rect);
    n.NormalizeRect();
    *rect = n;
    return regionKind(r);
}

BOOL CDC::PtVisible(int x, int y) const
{
    KVPainting k{const_cast<CDC&>(*this)};
    const QPoint d = k.devi(x, y);
    // Without a clip a point is visible when it lies on the device; without a device nothing is.
    const QRegion r = m_state.clip ? m_state.clip->region : deviceArea(m_device.get());
    return r.contains(d);
}

BOOL CDC::RectVisible(const RECT* rect) const
{
    if (!rect) return FALSE;
    KVPainting k{const_cast<CDC&>(*this)};
    const QRect d = k.devRect(rect->left, rect->top, rect->right, rect->bottom);
    const QRegion r = m_state.clip ? m_state.clip->region : deviceArea(m_device.get());
    return r.intersects(d);
}

// ------------------------------------------------------------------------------------------ device

int CDC::GetDeviceCaps(int index) const
{
    const Device* d = m_device.get();
    // Without a device the answers fall back to 96 dpi, the value SetMapMode() assumes too, and a
    // size of 0.
    const int dpiX = d ? d->dpiX : 96, dpiY = d ? d->dpiY : 96;
    const int w = d ? d->width : 0, h = d ? d->height : 0;
    switch (index) {
    case TECHNOLOGY: return d ? d->technology : DT_RASDISPLAY;
    case HORZRES: return w;
    case VERTRES: return h;
    // Pixels to millimetres through inches: 960 pixels at 96 dpi are 10 inches, or 254.
    case HORZSIZE: return static_cast<int>(std::lround(w * 25.4 / dpiX));
    case VERTSIZE: return static_cast<int>(std::lround(h * 25.4 / dpiY));
    case LOGPIXELSX: return dpiX;
    case LOGPIXELSY: return dpiY;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB;
    // The sheet and its offsets are filled in for printers; width and height above are then the
    // printable part of it.
    case PHYSICALWIDTH: return d && d->physWidth ? d->physWidth : 0;
    case PHYSICALHEIGHT: return d && d->physHeight ? d->physHeight : 0;
    case PHYSICALOFFSETX: return d ? d->offsetX : 0;
    case PHYSICALOFFSETY: return d ? d->offsetY : 0;
    default: return 0;
    }
}

int CDC::StartDoc(const DOCINFO* info)
{
    // On a device that is not a printer the call succeeds and does nothing, so the same printing
    // code can run on an image or a recording. StartPage() answers in the same way.
    if (!m_device || m_device->kind != Device::Printer) return m_device ? 1 : -1;
    // The output name has to be set before a painter begins, as that is when the file is opened.
    if (info && !info->lpszOutput.empty()) m_device->printer->setOutputFileName(kvui::ToQ(info->lpszOutput));
    if (info) m_device->printer->setDocName(kvui::ToQ(info->lpszDocName));
    // From here on Paint() can begin. Drawing between this call and the first StartPage() would
    // already begin the painter, and StartPage() would then add a second page.
    m_device->target = m_device->printer.get();
    m_device->docStarted = true;
    m_device->pageHasInk = false;
    m_device->pageStarted = false;
    return 1;
}

int CDC::StartDoc(const std::string& docName)
{
    DOCINFO i;
    i.lpszDocName = docName;
    return StartDoc(&i);
}

int CDC::StartPage()
{
    if (!m_device || m_device->kind != Device::Printer || !m_device->docStarted) return m_device ? 1 : -1;
    // The first page comes with the painter; each later one is a new page of it.
    if (m_device->painter)
        m_device->printer->newPage();
    else if (!m_device->Paint())
        return -1;
    m_device->pageStarted = true;
    return 1;
}

int CDC::EndPage()
{
    // The page is not sent out here. The next StartPage() moves on to a new one and EndDoc()
    // finishes the last, so no empty page follows it.
    if (m_device && m_device->kind == Device::Printer) m_device->pageStarted = false;
    return 1;
}

int CDC::EndDoc()
{
    if (!m_device || m_device->kind != Device::Printer || !m_device->docStarted) return -1;
    if (!m_device->painter) m_device->Paint();  // an empty document still makes its file
    // Ending the painter is what completes the document. With docStarted cleared, a second call
    // returns -1 and the destructor does not end it again.
    m_device->EndPainting();
    m_device->docStarted = false;
    return 1;
}

int CDC::AbortDoc()
{
    if (!m_device || m_device->kind != Device::Printer) return -1;
    // Aborting comes before the painter ends, since a normal end would complete the output.
    if (m_device->painter) m_device->printer->abort();
    m_device->EndPainting();
    m_device->docStarted = false;
    return 1;
}

// ------------------------------------------------------------------------------ window DCs (KVWidget)

kvui::KVWidget::KVWidget(QWidget* parent) : QWidget(parent)
{
    // Mouse moves are to arrive without a button held down as well.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent() covers the widget with the surface, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void kvui::KVWidget::paintEvent(QPaintEvent*)
{
    // The window's own drawing goes to the surface, and the widget then just shows it. Drawing
    // made through a CClientDC stays visible for the same reason, until the surface is repainted.
    paintNow();
    QPainter p(this);
    p.drawImage(0, 0, surface);
}

void kvui::KVWidget::paintNow()
{
    CWnd* wnd = CWnd::FromWidget(this);
    if (surface.size() != size()) {
        // At least one pixel, so that a painter can begin even on a widget of no size. The new
        // image has no content, hence the full repaint.
        surface = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        dirty = true;
    }
    if (dirty) {
        // Cleared before the messages go out: if a handler sets it again while painting, that
        // request stands for the next round.
        dirty = false;
        surface.fill(palette().color(backgroundRole()));
        if (wnd) {
            // The erase handler may destroy the window. The flag is fetched beforehand and checked
            // before wnd is used again.
            auto alive = wnd->KVAdoptedAlive();
            wnd->WindowProc(WM_ERASEBKGND, 0, 0);
            if (*alive) wnd->WindowProc(WM_PAINT, 0, 0);
        }
    }
}

namespace {
std::unique_ptr<CDC::Device> windowDevice(CWnd* wnd, bool& onSurface)
{
    auto d = std::make_unique<CDC::Device>();
    d->dpiX = d->dpiY = kvui::ScreenDpi();
    QWidget* w = wnd ? wnd->Widget() : nullptr;
    onSurface = false;
    // Three cases: our own widget draws on its lasting surface at any time, another control draws
    // on itself, and without a widget there is only a recording device.
    if (auto* kw = dynamic_cast<kvui::KVWidget*>(w)) {
        if (kw->surface.size() != kw->size()) {
            kw->surface = QImage(kw->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
            kw->surface.fill(kw->palette().color(kw->backgroundRole()));
            // The fresh surface has just the background colour, so the next paint event has to
            // have the window draw its content.
            kw->dirty = true;
        }
        d->kind = CDC::Device::Widget;
        // A bare pointer into the widget, which must therefore outlive the DC.
        d->image = &kw->surface;
        d->target = d->image;
        d->width = kw->surface.width();
        d->height = kw->surface.height();
        onSurface = true;
    } else if (w) {
        // A control's own paint event: draw on the widget itself.
        d->kind = CDC::Device::Widget;
        // Qt lets a widget be painted only during its own paint event. At other times the target
        // stays null, and drawing does nothing.
        d->target = w->testAttribute(Qt::WA_WState_InPaintEvent) ? w : nullptr;
        d->width = w->width();
        d->height = w->height();
    } else {
        d->kind = CDC::Device::Recording;
    }
    return d;
}
}  // namespace

CPaintDC::CPaintDC(CWnd* wnd) : m_wnd(wnd)
{
    bool onSurface;
    KVSetDevice(windowDevice(wnd, onSurface));
    // The area to paint is always the whole window, not just a damaged part.
    m_ps.rcPaint = RECT{0, 0, KVDevice()->width, KVDevice()->height};
    m_ps.fErase = TRUE;
}

CPaintDC::~CPaintDC() = default;

CClientDC::CClientDC(CWnd* wnd) : m_wnd(wnd)
{
    bool onSurface;
    KVSetDevice(windowDevice(wnd, onSurface));
}

CClientDC::~CClientDC()
{
    // The painter on the surface has to end first; the update then schedules a paint event that
    // brings the new pixels to the screen. The window must still exist at this point.
    if (KVDevice()) KVDevice()->EndPainting();
    if (m_wnd && m_wnd->Widget()) m_wnd->Widget()->update();
}

CDC* CWnd::GetDC()
{
    // The caller owns the DC and gives it back through ReleaseDC(), which deletes it and so causes
    // the repaint.
    return new CClientDC(this);
}

int CWnd::ReleaseDC(CDC* dc)
{
    delete dc;
    return 1;
}

// --------------------------------------------------------------------------------- owner-drawn buttons

namespace {
// A button whose parent draws it (WM_DRAWITEM with a DC on the button).
class OwnerDrawButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    void paintEvent(QPaintEvent*) override
    {
        CWnd* self = CWnd::FromWidget(this);
        CWnd* parent = self ? self->GetParent() : nullptr;
        // Without a parent there is no one to draw the button, and it stays blank.
        if (!parent) return;
        // A button is not a KVWidget, so this DC paints on the button itself, which works because
        // we are inside its paint event.
        CPaintDC dc(self);
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(self->GetDlgCtrlID());
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (isDown() ? ODS_SELECTED : 0) | (isEnabled() ? 0 : ODS_DISABLED) | (hasFocus() ? ODS_FOCUS : 0);
        dis.hwndItem = self->GetSafeHwnd();
        dis.pDC = &dc;
        dis.rcItem = RECT{0, 0, width(), height()};
        // The structure and the DC live on this stack frame, so the message has to be handled
        // before SendMessage() returns, and the parent must not keep either pointer.
        parent->SendMessage(WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    }
};
}  // namespace

QPushButton* kvui::MakeOwnerDrawButton(QWidget* parent)
{
    return new OwnerDrawButton(parent);
}

// ------------------------------------------------------------------------------------------ metafile

struct CMetaFileDC::Meta {
    // With no file name the generator writes through buffer into bytes. CloseEnhanced() leaves
    // this struct in place, so SvgText() can read them afterwards.
    QSvgGenerator generator;
    QBuffer buffer;
    QByteArray bytes;
    bool toFile = false;
    // Enhanced and Windows metafile files: the primitives are kept and written when the metafile closes.
    std::unique_ptr<kvui::MetafileWriter> writer;
    std::vector<KVDrawOp> ops;
};

CMetaFileDC::CMetaFileDC() = default;
CMetaFileDC::~CMetaFileDC()
{
    // The device and its painter point at the generator inside m_meta, and members of this class
    // are destroyed before those of CDC. Closing here ends the painter while the generator still
    // exists; after an earlier close there is no device and the call does nothing.
    if (m_meta) CloseEnhanced();
}

BOOL CMetaFileDC::CreateEnhanced(CDC* reference, const char* fileName, const RECT* bounds, const char* description)
{
    kvui::EnsureApp();
    m_meta = std::make_unique<Meta>();
    const int dpi = reference ? reference->GetDeviceCaps(LOGPIXELSX) : kvui::ScreenDpi();
    int w = 1000, h = 1000;
    if (bounds) {
        // bounds are in hundredths of a millimetre, 2540 to the inch: a width of 5080 at 96 dpi
        // gives 192 pixels. A degenerate rectangle still gives 1, and no bounds at all 1000 by
        // 1000.
        w = std::max(1, static_cast<int>(std::lround((bounds->right - bounds->left) / 2540.0 * dpi)));
        h = std::max(1, static_cast<int>(std::lround((bounds->bottom - bounds->top) / 2540.0 * dpi)));
    }
    auto d = std::make_unique<Device>();
    d->technology = DT_METAFILE;
    d->dpiX = d->dpiY = dpi;
    d->width = w;
    d->height = h;
    bool windows = false;
    if (fileName && kvui::IsMetafileName(fileName, &windows)) {
        kvui::MetafileSetup setup;
        setup.windows = windows;
        setup.path = fileName;
        setup.width = w;
        setup.height = h;
        setup.dpi = dpi;
        // Without bounds the frame is worked out from the pixel size the other way round: 1000
        // pixels at 96 dpi are 26458 hundredths of a millimetre.
        setup.frame = bounds ? *bounds
                             : RECT{0, 0, int(std::lround(w * 2540.0 / dpi)), int(std::lround(h * 2540.0 / dpi))};
        setup.description = description ? description : "";
        m_meta->writer = std::make_unique<kvui::MetafileWriter>(setup);
        // On failure no new device is attached, and dropping m_meta leaves the destructor nothing
        // to close.
        if (!m_meta->writer->ok()) {
            m_meta.reset();
            return FALSE;
        }
        // Nothing is painted for these formats: the device has no target, and the primitives
        // collect in ops until CloseEnhanced() hands them to the writer.
        d->kind = Device::Recording;
        KVSetDevice(std::move(d));
        // The metafile's own list of primitives.
        StartRecording(&m_meta->ops);
        return TRUE;
    }
    QSvgGenerator& g = m_meta->generator;
    g.setSize(QSize(w, h));
    g.setViewBox(QRect(0, 0, w, h));
    g.setResolution(dpi);
    if (description) g.setDescription(kvui::ToQ(description));
    if (fileName && *fileName) {
        g.setFileName(kvui::ToQ(fileName));
        m_meta->toFile = true;
    } else {
        // The buffer and the bytes belong to m_meta, as the generator writes to them until the
        // painter ends.
        m_meta->buffer.setBuffer(&m_meta->bytes);
        g.setOutputDevice(&m_meta->buffer);
    }
    d->kind = Device::Svg;
    d->target = &g;
    KVSetDevice(std::move(d));
    return TRUE;
}

bool CMetaFileDC::CloseEnhanced()
{
    if (!KVDevice()) return false;
    if (m_meta && m_meta->writer) {
        // Recording stops first, so the DC no longer adds to ops while the writer reads it.
        StopRecording();
        KVSetDevice(nullptr);
        const bool written = m_meta->writer->write(m_meta->ops);
        m_meta->writer.reset();
        return written;
    }
    // As with an empty print job, a painter is begun even if nothing was drawn, because beginning
    // and ending it is what writes the SVG.
    if (!KVDevice()->painter) KVDevice()->Paint();
    KVDevice()->EndPainting();
    KVSetDevice(nullptr);
    // The generator reports no result here, so success is judged by the file being there, or by
    // bytes having been written in memory.
    if (m_meta->toFile) return QFile::exists(m_meta->generator.fileName());
    return !m_meta->bytes.isEmpty();
}

std::string CMetaFileDC::SvgText() const
{
    // Complete only after CloseEnhanced(), as the painter has to end first. It is empty for
    // metafiles written to a file.
    return m_meta ? std::string(m_meta->bytes.constData(), static_cast<std::size_t>(m_meta->bytes.size()))
                  : std::string();
}
