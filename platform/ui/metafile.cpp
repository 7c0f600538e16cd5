/*
 * Turns a list of recorded drawing operations, or one raster image, into an EMF or WMF file. The
 * writer opens a copy of the target, chooses a sink for the format and has it write the header;
 * write() then maps each operation from logical units to device pixels and passes plain primitives
 * to the sink, which builds the library's records. State already selected in the file is
 * remembered, so repeated pens, brushes and fonts cost no records. A record that fails clears the
 * sink's flag for good, and close() then cancels the copy instead of committing it. A writer
 * produces one file, since write() and writeImage() both end in close(), which drops the sink.
 */
#include <uemf.h>
#include <uemf_utf.h>
#include <uwmf.h>

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "metafile_writer.h"
#include "ui_private.h"

namespace kvui {

// Compares just the last four characters, so a name that is nothing but ".emf" counts too. The
// windows pointer may be null, and its target is left untouched when the answer is false.
bool IsMetafileName(const std::string& path, bool* windows)
{
    // Without this check the pointer below would start before the beginning of a short name.
    if (path.size() < 4) return false;
    const char* ext = path.c_str() + path.size() - 4;
    if (strcasecmp(ext, ".emf") == 0) {
        if (windows) *windows = false;
        return true;
    }
    if (strcasecmp(ext, ".wmf") == 0) {
        if (windows) *windows = true;
        return true;
    }
    return false;
}

namespace {

// Goes through the three channels rather than casting, so the sinks need not rely on both colour
// types having the same layout.
U_COLORREF colour(COLORREF c)
{
    return U_RGB(GetRValue(c), GetGValue(c), GetBValue(c));
}

struct Pt {
    long x, y;
};

// The pixels of an image as the rows of a 24-bit bottom-up DIB, and the header that describes them.
struct Dib {
    // Owned copy of the rows. DIB rows are padded to four bytes, so a row of 5 pixels takes 16
    // bytes rather than 15.
    std::vector<char> bytes;
    U_BITMAPINFOHEADER header{};
    // Set at the very end of the constructor; while it is false, bytes and header must not be
    // used.
    bool ok = false;
    explicit Dib(const QImage& source)
    {
        // The conversion fixes the byte order the library call expects, whatever format the image
        // came in. A null image stays null here and leaves ok false.
        const QImage img = source.convertToFormat(QImage::Format_RGBA8888);
        if (img.isNull()) return;
        char* px = nullptr;
        uint32_t size = 0;
        PU_RGBQUAD table = nullptr;
        int tableSize = 0;
        // QImage stores the top row first and the DIB wants the bottom row first, hence the
        // inverted row order. The real stride is passed because it need not be width times four.
        if (RGBA_to_DIB(&px, &size, &table, &tableSize, reinterpret_cast<const char*>(img.constBits()), img.width(),
                        img.height(), static_cast<int>(img.bytesPerLine()), U_BCBM_COLOR24, U_CT_NO,
                        U_ROW_ORDER_INVERT) != 0 ||
            !px)
            return;
        bytes.assign(px, px + size);
        // The library allocates both buffers with malloc, so they go back through free, not
        // delete; the table may still be null, which free accepts.
        std::free(px);
        std::free(table);
        header = bitmapinfoheader_set(img.width(), img.height(), 1, 24, U_BI_RGB, size, 3780, 3780, 0, 0);
        ok = true;
    }
};

// Text in the font of an operation, and its advances in device pixels.
struct TextRun {
    QString text;
    // One entry for each UTF-16 unit of text. Both sinks hand this array to the library next to
    // the characters, so the two lengths must agree.
    std::vector<std::uint32_t> dx;
};

}  // namespace

// What one kind of metafile writes for each primitive.
struct MetafileWriter::Sink {
    // The writer deletes its sink through this base type, so the destructor has to be virtual for
    // the library's tracks and handle tables to be released.
    virtual ~Sink() = default;
    // Turns false at the first failure and stays so. The drawing calls return nothing; failures
    // are noticed here and in finish().
    virtual bool ok() const = 0;
    // Must come before all other records. The EMF sink also keeps the picture bounds from it for
    // image().
    virtual void header(const MetafileSetup& s) = 0;
    virtual void pen(int style, int width, COLORREF c) = 0;
    virtual void nullPen() = 0;
    virtual void brush(int style, COLORREF c) = 0;
    virtual void nullBrush() = 0;
    virtual void font(int height, int escapement, int weight, bool italic, bool underline, const std::string& face) = 0;
    virtual void textColour(COLORREF c) = 0;
    virtual void bkColour(COLORREF c) = 0;
    virtual void bkMode(int mode) = 0;
    virtual void textAlign(UINT align) = 0;
    virtual void polyFill(int mode) = 0;
    // Points here and below are device pixels; the mapping from logical units has already been
    // applied by write().
    virtual void moveTo(Pt p) = 0;
    virtual void lineTo(Pt p) = 0;
    virtual void polyline(const std::vector<Pt>& pts, bool closed) = 0;
    virtual void rectangle(Pt a, Pt b) = 0;
    virtual void roundRect(Pt a, Pt b, long w, long h) = 0;
    virtual void ellipse(Pt a, Pt b) = 0;
    // kind: 0 arc, 1 pie, 2 chord
    virtual void arc(int kind, Pt a, Pt b, Pt start, Pt end) = 0;
    virtual void pixel(Pt p, COLORREF c) = 0;
    // r0 and r1 are the corners of the filled background and matter when opaque is true; for plain
    // text the caller passes zeros. An empty run with opaque set is a plain colour fill.
    virtual void text(Pt p, const TextRun& run, bool opaque, Pt r0, Pt r1) = 0;
    // A raster picture stretched over the whole frame (a device-independent bitmap of 24 bits per pixel).
    virtual void image(const QImage& img) = 0;
    // Writes the end record and completes the file. False if this step or an earlier record
    // failed, and nothing may be added afterwards.
    virtual bool finish() = 0;
};

namespace {

// ---------------------------------------------------------------------------------------------- EMF

class EmfSink : public MetafileWriter::Sink {
public:
    explicit EmfSink(const std::string& path)
    {
        // The second call is skipped when the first fails, so either pointer can still be null in
        // the destructor.
        m_ok = emf_start(path.c_str(), 1 << 16, 1 << 16, &m_et) == 0 && htable_create(64, 64, &m_eht) == 0;
    }
    ~EmfSink() override
    {
        if (m_et) emf_free(&m_et);
        if (m_eht) htable_free(&m_eht);
    }
    bool ok() const override { return m_ok; }
    // Takes ownership of rec: the last argument of emf_append makes the library free it. A null
    // rec, which is how the record builders report failure, is recorded as an error, so callers
    // can nest a builder directly in add().
    void add(char* rec)
    {
        if (!rec || emf_append(reinterpret_cast<U_ENHMETARECORD*>(rec), m_et, 1) != 0) m_ok = false;
    }
    static U_POINTL P(Pt p) { return point32_set(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y)); }
    static U_RECTL R(Pt a, Pt b)
    {
        U_RECTL r;
        r.left = static_cast<int32_t>(a.x);
        r.top = static_cast<int32_t>(a.y);
        r.right = static_cast<int32_t>(b.x);
        r.bottom = static_cast<int32_t>(b.y);
        return r;
    }
    void header(const MetafileSetup& s) override
    {
        // EMF bounds include their last pixel, hence the minus one: a picture 640 wide runs from 0
        // to 639.
        m_bounds = R({0, 0}, {s.width - 1, s.height - 1});
        U_RECTL frame = R({s.frame.left, s.frame.top}, {s.frame.right, s.frame.bottom});
        // The reference device: a screen of the given resolution.
        const U_SIZEL device = sizel_set(1920, 1080);
        // Physical size of that device in millimetres. At 96 dpi this gives 1920 * 25.4 / 96 = 508
        // by 1080 * 25.4 / 96 = 285.75, rounded to 286. dpi must not be zero.
        const U_SIZEL mm = sizel_set(static_cast<int32_t>(std::lround(1920 * 25.4 / s.dpi)),
                                     static_cast<int32_t>(std::lround(1080 * 25.4 / s.dpi)));
        // The description: the application, a zero, the picture's name, two zeros.
        std::vector<uint16_t> desc;
        if (!s.description.empty()) {
            const QString q = ToQ(s.description);
            for (QChar c : q) desc.push_back(c.unicode());
            desc.push_back(0);
            desc.push_back(0);
            // Pads to an even number of 16-bit units, because EMF records are made of whole 32-bit
            // words. "abc" with its two zeros is 5 units and becomes 6; "ab" gives 4 and needs
            // none.
            if (desc.size() % 2) desc.push_back(0);
        }
        add(U_EMRHEADER_set(m_bounds, frame, nullptr, static_cast<U_CBSTR>(desc.size()),
                            desc.empty() ? nullptr : desc.data(), device, mm, 0));
        // With MM_TEXT one logical unit is one pixel, which is what the coordinates of all later
        // records assume.
        add(U_EMRSETMAPMODE_set(U_MM_TEXT));
    }
    // The order of the records matters: create the new pen, select it, then delete the old one,
    // which is by then no longer selected. m_pen takes the new handle last because the delete
    // still works on the old one. If creation fails, rec is null and add() marks the file as
    // failed.
    void pen(int style, int width, COLORREF c) override
    {
        uint32_t ih = 0;
        char* rec = createpen_set(&ih, m_eht, logpen_set(static_cast<uint32_t>(style), point_set(width, 0), colour(c)));
        const uint32_t old = m_pen;
        add(rec);
        add(selectobject_set(ih, m_eht));
        if (old) add(deleteobject_set(&m_pen, m_eht));
        m_pen = ih;
    }
    void nullPen() override
    {
        // A stock object needs no create record and no table entry. Selecting it first releases
        // the previous pen for deletion, and m_pen becomes 0, meaning that no pen of our own
        // exists.
        add(selectobject_set(U_NULL_PEN, m_eht));
        if (m_pen) add(deleteobject_set(&m_pen, m_eht));
        m_pen = 0;
    }
    // Follows the create, select, delete order of pen(), with its own slot.
    void brush(int style, COLORREF c) override
    {
        uint32_t ih = 0;
        char* rec = createbrushindirect_set(&ih, m_eht, logbrush_set(static_cast<uint32_t>(style), colour(c), 0));
        const uint32_t old = m_brush;
        add(rec);
        add(selectobject_set(ih, m_eht));
        if (old) add(deleteobject_set(&m_brush, m_eht));
        m_brush = ih;
    }
    void nullBrush() override
    {
        add(selectobject_set(U_NULL_BRUSH, m_eht));
        if (m_brush) add(deleteobject_set(&m_brush, m_eht));
        m_brush = 0;
    }
    void font(int height, int esc, int weight, bool italic, bool underline, const std::string& face) override
    {
        uint16_t name[U_LF_FACESIZE] = {};
        // One unit of the zero-filled array is held back so that the name stays terminated: a
        // longer face name is cut to U_LF_FACESIZE - 1 units.
        const QString q = ToQ(face).left(U_LF_FACESIZE - 1);
        for (int i = 0; i < q.size(); ++i) name[i] = q[i].unicode();
        // The same angle serves as escapement and orientation, so the characters turn together
        // with their baseline. A width of 0 leaves the choice of width to the font mapper.
        U_LOGFONT lf = logfont_set(height, 0, esc, esc, weight, italic, underline, 0, U_DEFAULT_CHARSET,
                                   U_OUT_DEFAULT_PRECIS, U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY,
                                   U_DEFAULT_PITCH | U_FF_DONTCARE, name);
        uint32_t ih = 0;
        char* rec = extcreatefontindirectw_set(&ih, m_eht, reinterpret_cast<const char*>(&lf), nullptr);
        const uint32_t old = m_font;
        add(rec);
        add(selectobject_set(ih, m_eht));
        if (old) add(deleteobject_set(&m_font, m_eht));
        m_font = ih;
    }
    void textColour(COLORREF c) override { add(U_EMRSETTEXTCOLOR_set(colour(c))); }
    void bkColour(COLORREF c) override { add(U_EMRSETBKCOLOR_set(colour(c))); }
    void bkMode(int mode) override { add(U_EMRSETBKMODE_set(static_cast<uint32_t>(mode))); }
    void textAlign(UINT align) override { add(U_EMRSETTEXTALIGN_set(align)); }
    void polyFill(int mode) override { add(U_EMRSETPOLYFILLMODE_set(static_cast<uint32_t>(mode))); }
    void moveTo(Pt p) override { add(U_EMRMOVETOEX_set(P(p))); }
    void lineTo(Pt p) override { add(U_EMRLINETO_set(P(p))); }
    void polyline(const std::vector<Pt>& pts, bool closed) override
    {
        std::vector<U_POINTL> v;
        for (Pt p : pts) v.push_back(P(p));
        // An EMF poly record carries the bounding box of its points, which has no counterpart in
        // the WMF sink.
        const U_RECTL b = boundsOf(pts);
        add(closed ? U_EMRPOLYGON_set(b, static_cast<uint32_t>(v.size()), v.data())
                   : U_EMRPOLYLINE_set(b, static_cast<uint32_t>(v.size()), v.data()));
    }
    void rectangle(Pt a, Pt b) override { add(U_EMRRECTANGLE_set(R(a, b))); }
    void roundRect(Pt a, Pt b, long w, long h) override
    {
        add(U_EMRROUNDRECT_set(R(a, b), sizel_set(static_cast<int32_t>(w), static_cast<int32_t>(h))));
    }
    void ellipse(Pt a, Pt b) override { add(U_EMRELLIPSE_set(R(a, b))); }
    // s and e are the points whose rays from the centre of the box mark where the curve starts and
    // ends. Kinds other than 0 and 1 are written as a chord.
    void arc(int kind, Pt a, Pt b, Pt s, Pt e) override
    {
        add(kind == 0   ? U_EMRARC_set(R(a, b), P(s), P(e))
            : kind == 1 ? U_EMRPIE_set(R(a, b), P(s), P(e))
                        : U_EMRCHORD_set(R(a, b), P(s), P(e)));
    }
    void pixel(Pt p, COLORREF c) override { add(U_EMRSETPIXELV_set(P(p), colour(c))); }
    void text(Pt p, const TextRun& run, bool opaque, Pt r0, Pt r1) override
    {
        std::vector<uint16_t> units;
        for (QChar c : run.text) units.push_back(c.unicode());
        std::vector<uint32_t> dx = run.dx;
        // An empty run gets one dummy unit and advance so that data() points at real memory. The
        // character count passed below is still run.text.size(), that is 0, so the dummy is not
        // counted as text.
        if (units.empty()) {
            units.push_back(0);
            dx.assign(1, 0);
        }
        // A right edge of -1 against a left of 0 is the usual way to write an empty rectangle in
        // EMF, used when there is no background to fill.
        const U_RECTL rect = opaque ? R(r0, r1) : R({0, 0}, {-1, -1});
        char* t = emrtext_set(P(p), static_cast<U_NUM_STR>(run.text.size()), 2, units.data(), opaque ? U_ETO_OPAQUE : 0,
                              rect, dx.data());
        add(U_EMREXTTEXTOUTW_set(opaque ? rect : R({0, 0}, {-1, -1}), U_GM_COMPATIBLE, 1.0f, 1.0f,
                                 reinterpret_cast<PU_EMRTEXT>(t)));
        // add() frees the finished record, but this intermediate block is separate and remains
        // ours to free.
        std::free(t);
    }
    bool finish() override
    {
        // Objects of our own are swapped for stock ones before deletion, so that none is deleted
        // while still selected. This has to happen ahead of the end record.
        if (m_pen) {
            add(selectobject_set(U_BLACK_PEN, m_eht));
            add(deleteobject_set(&m_pen, m_eht));
        }
        if (m_brush) {
            add(selectobject_set(U_WHITE_BRUSH, m_eht));
            add(deleteobject_set(&m_brush, m_eht));
        }
        if (m_font) {
            add(selectobject_set(U_SYSTEM_FONT, m_eht));
            add(deleteobject_set(&m_font, m_eht));
        }
        add(U_EMREOF_set(0, nullptr, m_et));
        // After a failed record the file is not finished at all; the caller sees false and cancels
        // it.
        return m_ok && emf_finish(m_et, m_eht) == 0;
    }
    void image(const QImage& img) override
    {
        Dib dib(img);
        if (!dib.ok) {
            m_ok = false;
            return;
        }
        // 24-bit pixels hold their colours directly, so there is no colour table to pass.
        PU_BITMAPINFO info = bitmapinfo_set(dib.header, nullptr);
        const U_POINTL size = point32_set(img.width(), img.height());
        // Source and destination have the same size, so the pixels go one to one from the top left
        // corner. The image therefore fills the picture when its size equals the width and height
        // given in the setup.
        add(U_EMRSTRETCHDIBITS_set(m_bounds, point32_set(0, 0), size, point32_set(0, 0), size, U_DIB_RGB_COLORS,
                                   U_SRCCOPY, info, static_cast<uint32_t>(dib.bytes.size()), dib.bytes.data()));
        std::free(info);
    }

private:
    static U_RECTL boundsOf(const std::vector<Pt>& pts)
    {
        Pt lo{0, 0}, hi{0, 0};
        // Starting from the first point keeps the origin out of the box: (5,9) and (2,12) give 2,9
        // to 5,12, not 0,0 to 5,12. An empty list yields a box of zeros.
        if (!pts.empty()) lo = hi = pts[0];
        for (Pt p : pts) {
            lo.x = std::min(lo.x, p.x);
            lo.y = std::min(lo.y, p.y);
            hi.x = std::max(hi.x, p.x);
            hi.y = std::max(hi.y, p.y);
        }
        return R(lo, hi);
    }
    EMFTRACK* m_et = nullptr;
    EMFHANDLES* m_eht = nullptr;
    U_RECTL m_bounds{};
    // Handles of the objects selected now, where 0 stands for none of our own.
    uint32_t m_pen = 0, m_brush = 0, m_font = 0;
    bool m_ok = false;
};

// ---------------------------------------------------------------------------------------------- WMF

class WmfSink : public MetafileWriter::Sink {
public:
    explicit WmfSink(const std::string& path)
    {
        m_ok = wmf_start(path.c_str(), 1 << 16, 1 << 16, &m_wt) == 0 && wmf_htable_create(64, 64, &m_wht) == 0;
    }
    ~WmfSink() override
    {
        if (m_wt) wmf_free(&m_wt);
        if (m_wht) wmf_htable_free(&m_wht);
    }
    bool ok() const override { return m_ok; }
    // Same contract as in the EMF sink: rec is freed by the library, and a null record or a failed
    // append makes finish() return false.
    void add(char* rec)
    {
        if (!rec || wmf_append(reinterpret_cast<U_METARECORD*>(rec), m_wt, 1) != 0) m_ok = false;
    }
    // WMF coordinates are signed 16-bit numbers. Clamping keeps a far point on its own side of the
    // picture: 40000 becomes 32767, where a bare cast would wrap it to -25536.
    static int16_t c16(long v) { return static_cast<int16_t>(std::clamp<long>(v, -32768, 32767)); }
    static U_POINT16 P(Pt p) { return point16_set(c16(p.x), c16(p.y)); }
    static U_RECT16 R(Pt a, Pt b) { return U_RECT16_set(P(a), P(b)); }
    void header(const MetafileSetup& s) override
    {
        // A placeable header gives readers the picture's size: width x height units at dpi units per inch.
        U_PAIRF size{static_cast<float>(s.width) / s.dpi, static_cast<float>(s.height) / s.dpi};
        char* rec = U_WMRHEADER_set(&size, static_cast<unsigned>(s.dpi));
        // The placeable header stands in front of the ordinary records and has an append function
        // of its own, so it cannot go through add().
        if (!rec || wmf_header_append(reinterpret_cast<U_METARECORD*>(rec), m_wt, 1) != 0) m_ok = false;
        add(U_WMRSETWINDOWORG_set(point16_set(0, 0)));
        // The window spans the picture in pixels, so one logical unit equals one device pixel and
        // later points need no further scaling.
        add(U_WMRSETWINDOWEXT_set(point16_set(c16(s.width), c16(s.height))));
    }
    // Shared by pen, brush and font: create, select the new object, then delete the one it
    // replaced. Callers build the record in a statement of its own first, because ih is passed by
    // value and the order in which arguments are evaluated is not fixed.
    void swap(uint32_t& slot, char* create, uint32_t ih)
    {
        add(create);
        add(wselectobject_set(ih, m_wht));
        if (slot) add(wdeleteobject_set(&slot, m_wht));
        slot = ih;
    }
    void pen(int style, int width, COLORREF c) override
    {
        uint32_t ih = 0;
        char* rec = wcreatepenindirect_set(&ih, m_wht,
                                           U_PEN_set(static_cast<uint16_t>(style), static_cast<uint16_t>(width),
                                                     colour(c)));
        swap(m_pen, rec, ih);
    }
    // WMF has no stock objects to select, so an invisible pen is created like any other and takes
    // up the slot; nullBrush() works the same way.
    void nullPen() override { pen(U_PS_NULL, 0, 0); }
    void brush(int style, COLORREF c) override
    {
        uint32_t ih = 0;
        char* rec = wcreatebrushindirect_set(&ih, m_wht, U_WLOGBRUSH_set(static_cast<uint16_t>(style), colour(c), 0));
        swap(m_brush, rec, ih);
    }
    void nullBrush() override { brush(U_BS_NULL, 0); }
    void font(int height, int esc, int weight, bool italic, bool underline, const std::string& face) override
    {
        // Leaves room for the terminating zero in the 32-byte face name of a WMF font.
        std::string name = face.substr(0, 31);
        U_FONT* f = U_FONT_set(c16(height), 0, c16(esc), c16(esc), c16(weight), italic, underline, 0, U_DEFAULT_CHARSET,
                               U_OUT_DEFAULT_PRECIS, U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY,
                               U_DEFAULT_PITCH | U_FF_DONTCARE, name.data());
        uint32_t ih = 0;
        char* rec = wcreatefontindirect_set(&ih, m_wht, f);
        std::free(f);
        swap(m_font, rec, ih);
    }
    void textColour(COLORREF c) override { add(U_WMRSETTEXTCOLOR_set(colour(c))); }
    void bkColour(COLORREF c) override { add(U_WMRSETBKCOLOR_set(colour(c))); }
    void bkMode(int mode) override { add(U_WMRSETBKMODE_set(static_cast<uint16_t>(mode))); }
    void textAlign(UINT align) override { add(U_WMRSETTEXTALIGN_set(static_cast<uint16_t>(align))); }
    void polyFill(int mode) override { add(U_WMRSETPOLYFILLMODE_set(static_cast<uint16_t>(mode))); }
    void moveTo(Pt p) override { add(U_WMRMOVETO_set(P(p))); }
    void lineTo(Pt p) override { add(U_WMRLINETO_set(P(p))); }
    void polyline(const std::vector<Pt>& pts, bool closed) override
    {
        std::vector<U_POINT16> v;
        for (Pt p : pts) v.push_back(P(p));
        // The point count is a signed 16-bit field in the file, so points after the first 32767
        // are left out.
        const auto n = static_cast<uint16_t>(std::min<std::size_t>(v.size(), 32767));
        add(closed ? U_WMRPOLYGON_set(n, v.data()) : U_WMRPOLYLINE_set(n, v.data()));
    }
    void rectangle(Pt a, Pt b) override { add(U_WMRRECTANGLE_set(R(a, b))); }
    void roundRect(Pt a, Pt b, long w, long h) override { add(U_WMRROUNDRECT_set(c16(w), c16(h), R(a, b))); }
    void ellipse(Pt a, Pt b) override { add(U_WMRELLIPSE_set(R(a, b))); }
    void arc(int kind, Pt a, Pt b, Pt s, Pt e) override
    {
        // The WMF builders take the two ray points ahead of the box, the reverse of the EMF ones.
        add(kind == 0   ? U_WMRARC_set(P(s), P(e), R(a, b))
            : kind == 1 ? U_WMRPIE_set(P(s), P(e), R(a, b))
                        : U_WMRCHORD_set(P(s), P(e), R(a, b)));
    }
    void pixel(Pt p, COLORREF c) override { add(U_WMRSETPIXEL_set(colour(c), P(p))); }
    void text(Pt p, const TextRun& run, bool opaque, Pt r0, Pt r1) override
    {
        // Windows metafile text is 8-bit: Latin-1, with "?" for what it cannot hold.
        std::string bytes;
        // Exactly one byte comes out for each UTF-16 unit, which keeps bytes in step with run.dx.
        for (QChar c : run.text) bytes += c.unicode() < 256 ? static_cast<char>(c.unicode()) : '?';
        std::vector<int16_t> dx;
        for (std::uint32_t d : run.dx) dx.push_back(c16(static_cast<long>(d)));
        if (dx.empty()) dx.push_back(0);
        add(U_WMREXTTEXTOUT_set(P(p), static_cast<int16_t>(bytes.size()), opaque ? U_ETO_OPAQUE : 0, bytes.c_str(),
                                bytes.empty() ? nullptr : dx.data(), R(r0, r1)));
    }
    bool finish() override
    {
        add(U_WMREOF_set());
        return m_ok && wmf_finish(m_wt) == 0;
    }
    void image(const QImage& img) override
    {
        Dib dib(img);
        // Larger images are refused because c16() would clamp the stated size, which would then no
        // longer match the pixel data.
        if (!dib.ok || img.width() > 32767 || img.height() > 32767) {
            m_ok = false;
            return;
        }
        PU_BITMAPINFO info = bitmapinfo_set(dib.header, nullptr);
        const U_POINT16 size = point16_set(c16(img.width()), c16(img.height()));
        add(U_WMRSTRETCHDIB_set(point16_set(0, 0), size, point16_set(0, 0), size, U_DIB_RGB_COLORS, U_SRCCOPY, info,
                                static_cast<uint32_t>(dib.bytes.size()), dib.bytes.data()));
        std::free(info);
    }

private:
    WMFTRACK* m_wt = nullptr;
    WMFHANDLES* m_wht = nullptr;
    uint32_t m_pen = 0, m_brush = 0, m_font = 0;
    bool m_ok = false;
};

}  // namespace

// ------------------------------------------------------------------------------------------- writer

MetafileWriter::MetafileWriter(const MetafileSetup& setup) : m_setup(setup)
{
    if (!m_file.Open(setup.path)) {
        m_error = "cannot create " + setup.path;
        return;
    }
    // The sink opens its file by name, so it is given the path of the copy; the target itself
    // changes only through Commit() in close().
    const std::string& copy = m_file.CopyPath();
    Sink* sink = setup.windows ? static_cast<Sink*>(new WmfSink(copy)) : new EmfSink(copy);
    if (!sink->ok()) {
        delete sink;
        // The sink is deleted before the copy is cancelled, so it no longer holds the file;
        // close() keeps the same order.
        m_file.Cancel();
        m_error = "cannot create " + setup.path;
        return;
    }
    m_sink = sink;
    m_sink->header(setup);
    // A header that failed leaves the sink in place but ok() false. A later write() would still
    // run and end in close(), which cancels the file.
    m_ok = m_sink->ok();
}

MetafileWriter::~MetafileWriter()
{
    // Has work to do when neither write() nor writeImage() was called; otherwise close() has
    // already set the pointer to null.
    delete m_sink;
}

namespace {

// The mapping of an operation's logical units to device pixels.
struct Mapping {
    double sx = 1, sy = 1, ox = 0, oy = 0;
    // Derives device = logical * s + o for each axis. With a window extent of 100, a viewport
    // extent of 200, window origin 10 and viewport origin 5, sx is 2 and ox is 5 - 10 * 2 = -15,
    // so logical 10 lands on 5. A window extent of 0 is taken as 1 to avoid dividing by zero.
    explicit Mapping(const KVDrawOp& op)
    {
        const double wx = op.windowExt.cx ? op.windowExt.cx : 1, wy = op.windowExt.cy ? op.windowExt.cy : 1;
        sx = op.viewportExt.cx / wx;
        sy = op.viewportExt.cy / wy;
        ox = op.viewportOrg.x - op.windowOrg.x * sx;
        oy = op.viewportOrg.y - op.windowOrg.y * sy;
    }
    Pt operator()(long x, long y) const { return {std::lround(x * sx + ox), std::lround(y * sy + oy)}; }
    // Uses the horizontal scale and drops the sign, which suits pen widths and corner widths.
    long length(long v) const { return std::lround(std::abs(v * sx)); }
    // Unlike length(), keeps the sign of v: a negative font height asks for character height and a
    // positive one for cell height, so a flipped axis must not change it.
    long height(long v) const { return std::lround(v * std::abs(sy)); }
    // True when exactly one axis is mirrored; mirroring both is a half turn and keeps the
    // direction of rotation.
    bool flips() const { return sx * sy < 0; }
};

// Both corners of a rectangle, ordered.
std::pair<Pt, Pt> box(const Mapping& m, const std::vector<int>& a, std::size_t at = 0)
{
    const Pt p = m(a[at], a[at + 1]), q = m(a[at + 2], a[at + 3]);
    return {{std::min(p.x, q.x), std::min(p.y, q.y)}, {std::max(p.x, q.x), std::max(p.y, q.y)}};
}

}  // namespace

bool MetafileWriter::write(const std::vector<KVDrawOp>& ops)
{
    // The sink is gone once a file has been closed, so a second call writes nothing and returns
    // false.
    if (!m_sink) return false;
    Sink& s = *m_sink;
    // What the file has selected and set so far; a record is written only when an operation needs another.
    struct Pen {
        // -1 matches no real style, so the first operation that needs a pen writes one. The brush
        // and the text settings below start from the same kind of value.
        int style = -1, width = -1;
        COLORREF colour = 0;
        bool operator==(const Pen&) const = default;
    } pen;
    struct Brush {
        int style = -1;
        COLORREF colour = 0;
        bool operator==(const Brush&) const = default;
    } brush;
    struct Font {
        int height = 0, esc = 0, weight = 0;
        bool italic = false, underline = false;
        std::string face;
        // False just in this initial value. Each requested font has it true, so the first request
        // differs from it whatever its other fields are.
        bool set = false;
        bool operator==(const Font&) const = default;
    } font;
    long textColour = -1, bkColour = -1, bkMode = -1, align = -1, fill = -1;

    auto usePen = [&](const KVDrawOp& op, const Mapping& m) {
        // The width of a null pen is forced to 0, so that pens which differ merely in an unused
        // width compare equal.
        Pen want{op.penStyle, op.penStyle == PS_NULL ? 0 : static_cast<int>(m.length(op.penWidth)), op.penColor};
        if (want == pen) return;
        pen = want;
        if (op.penStyle == PS_NULL)
            s.nullPen();
        else
            s.pen(op.penStyle, want.width, op.penColor);
    };
    auto useBrush = [&](int style, COLORREF colour) {
        Brush want{style, colour};
        if (want == brush) return;
        brush = want;
        if (style == BS_NULL)
            s.nullBrush();
        else
            s.brush(style, colour);
    };
    // Brings font, colours, background mode and alignment up to date. It has to run before runOf()
    // and before font.height is read, since both use the font remembered here.
    auto useText = [&](const KVDrawOp& op, const Mapping& m, UINT textAlign) {
        Font want{static_cast<int>(m.height(op.fontHeight)),
                  op.fontEscapement,
                  op.fontWeight,
                  op.fontItalic,
                  op.fontUnderline,
                  op.fontFace.empty() ? std::string("MS Sans Serif") : op.fontFace,
                  true};
        if (!(want == font)) {
            font = want;
            s.font(want.height, want.esc, want.weight, want.italic, want.underline, want.face);
        }
        if (textColour != long(op.textColor)) s.textColour(op.textColor), textColour = op.textColor;
        if (bkColour != long(op.bkColor)) s.bkColour(op.bkColor), bkColour = op.bkColor;
        if (bkMode != op.bkMode) s.bkMode(op.bkMode), bkMode = op.bkMode;
        if (align != long(textAlign)) s.textAlign(textAlign), align = textAlign;
    };
    // Measures with the font last set by useText(). Storing the advances in the file keeps the
    // spacing the same when a reader substitutes another font.
    auto runOf = [&](const std::string& text) {
        TextRun run;
        run.text = ToQ(text);
        QFont f(FamilyFor(font.face));
        // Qt wants a positive pixel size, so the sign is dropped, and 13 takes the place of a
        // height of 0.
        f.setPixelSize(std::max(1, std::abs(font.height ? font.height : 13)));
        f.setWeight(font.weight >= 600 ? QFont::Bold : QFont::Normal);
        f.setItalic(font.italic);
        const QFontMetrics fm(f);
        for (QChar c : run.text) run.dx.push_back(static_cast<std::uint32_t>(fm.horizontalAdvance(c)));
        return run;
    };
    auto outlineless = [&](Pt a, Pt b) {
        // A rectangle without outline covers one pixel less at the right and the bottom.
        if (pen.style != PS_NULL) pen = Pen{PS_NULL, 0, 0}, s.nullPen();
        // Makes up for that missing pixel: an area from 10 to 20 is written as a rectangle from 10
        // to 21.
        s.rectangle(a, {b.x + 1, b.y + 1});
    };
    auto opaqueFill = [&](Pt a, Pt b, COLORREF colour) {
        // As the framework fills a rectangle with one colour: an opaque text of no characters in an
        // enhanced metafile; a Windows metafile, whose readers differ on that record's rectangle, gets a
        // filled rectangle.
        if (m_setup.windows) {
            useBrush(BS_SOLID, colour);
            outlineless(a, b);
            return;
        }
        // The opaque text record fills with the background colour, so that colour is set and
        // remembered, and the next text operation restores its own if it differs.
        if (bkColour != long(colour)) s.bkColour(colour), bkColour = colour;
        s.text(a, TextRun{}, true, a, b);
    };

    // Operations are told apart by name and by a minimum number of arguments. One that matches no
    // branch is skipped without making the file fail.
    for (const KVDrawOp& op : ops) {
        const Mapping m(op);
        const auto& a = op.args;
        auto shape = [&] {
            usePen(op, m);
            useBrush(op.brushStyle, op.brushColor);
        };
        if (op.op == "LineTo" && a.size() >= 4) {
            usePen(op, m);
            s.moveTo(m(a[0], a[1]));
            s.lineTo(m(a[2], a[3]));
        } else if ((op.op == "Polyline" || op.op == "Polygon") && a.size() >= 4) {
            const bool closed = op.op == "Polygon";
            if (closed) {
                shape();
                // The fill mode affects how self-crossing polygons are filled, so open polylines
                // leave it alone.
                if (fill != op.polyFill) s.polyFill(op.polyFill), fill = op.polyFill;
            } else {
                usePen(op, m);
            }
            std::vector<Pt> pts;
            // Values are taken in pairs, and a leftover one is ignored: five values give two
            // points.
            for (std::size_t i = 0; i + 1 < a.size(); i += 2) pts.push_back(m(a[i], a[i + 1]));
            s.polyline(pts, closed);
        } else if ((op.op == "Rectangle" || op.op == "Ellipse") && a.size() >= 4) {
            shape();
            const auto [p, q] = box(m, a);
            if (op.op == "Rectangle")
                s.rectangle(p, q);
            else
                s.ellipse(p, q);
        } else if (op.op == "RoundRect" && a.size() >= 6) {
            shape();
            const auto [p, q] = box(m, a);
            // The corner height needs the vertical scale, while length() applies the horizontal
            // one. The sign is dropped because it is a size.
            s.roundRect(p, q, m.length(a[4]), std::lround(std::abs(a[5] * m.sy)));
        } else if ((op.op == "Arc" || op.op == "Pie" || op.op == "Chord") && a.size() >= 8) {
            if (op.op == "Arc")
                usePen(op, m);
            else
                shape();
            const auto [p, q] = box(m, a);
            Pt from = m(a[4], a[5]), to = m(a[6], a[7]);
            // Arcs run counter-clockwise in logical space: a mapping that flips one axis turns them round.
            if (m.flips()) std::swap(from, to);
            s.arc(op.op == "Arc" ? 0 : op.op == "Pie" ? 1 : 2, p, q, from, to);
        } else if (op.op == "FillSolidRect" && a.size() >= 5) {
            const auto [p, q] = box(m, a);
            opaqueFill(p, q, static_cast<COLORREF>(a[4]));
        } else if (op.op == "FillRect" && a.size() >= 4) {
            const auto [p, q] = box(m, a);
            // This operation brings its own brush as an argument, distinct from the one selected
            // in the DC.
            useBrush(op.argBrushStyle, op.argBrushColor);
            outlineless(p, q);
        } else if (op.op == "PatBlt" && a.size() >= 5) {
            // The arguments are position and size, turned into corners before mapping: 10, 20, 30,
            // 40 becomes (10,20) to (40,60). A negative size is handled by the sorting in box().
            const auto [p, q] = box(m, {a[0], a[1], a[0] + a[2], a[1] + a[3]});
            const DWORD rop = static_cast<DWORD>(a[4]);
            // Two raster codes have a fixed colour; all others are written as a solid fill in the
            // brush colour.
            const COLORREF c = rop == WHITENESS ? RGB(255, 255, 255) : rop == BLACKNESS ? RGB(0, 0, 0) : op.brushColor;
            opaqueFill(p, q, c);
        } else if (op.op == "SetPixel" && a.size() >= 3) {
            s.pixel(m(a[0], a[1]), static_cast<COLORREF>(a[2]));
        } else if (op.op == "TextOut" && a.size() >= 2) {
            // With TA_UPDATECP a reader would take the current position instead of the point
            // stored in the record, so the flag is removed.
            useText(op, m, op.textAlign & ~TA_UPDATECP);
            s.text(m(a[0], a[1]), runOf(op.text), false, {0, 0}, {0, 0});
        } else if (op.op == "DrawText" && a.size() >= 5) {
            const auto [p, q] = box(m, a);
            const UINT format = static_cast<UINT>(a[4]);
            // The text is anchored at the left edge, the middle or the right edge of the box, and
            // the reader aligns it from there. For a box from 10 to 50, centred text is anchored
            // at 30. Centring wins if both flags are set.
            UINT al = TA_TOP | TA_LEFT;
            long x = p.x;
            if (format & DT_CENTER)
                al = TA_TOP | TA_CENTER, x = (p.x + q.x) / 2;
            else if (format & DT_RIGHT)
                al = TA_TOP | TA_RIGHT, x = q.x;
            useText(op, m, al);
            // Line spacing is estimated as 1.2 times the font height: a height of -13 gives 15.6,
            // rounded to 16.
            const long lineHeight = std::max<long>(1, std::lround(std::abs(font.height) * 1.2));
            std::vector<std::string> lines;
            std::size_t start = 0;
            for (;;) {
                const std::size_t nl = (format & DT_SINGLELINE) ? std::string::npos : op.text.find('\n', start);
                // The piece after the last line break is added before the loop ends, so empty text
                // gives one empty line and "a\nb" gives two. With DT_SINGLELINE the text is not
                // split at all.
                lines.push_back(op.text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
                if (nl == std::string::npos) break;
                start = nl + 1;
            }
            long y = p.y;
            // Vertical placement applies to single-line text alone. In a box from 0 to 40 with a
            // line height of 16, centred text starts at (0 + 40 - 16) / 2 = 12 and bottom-aligned
            // text at 24.
            if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
                y = (p.y + q.y - lineHeight) / 2;
            else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
                y = q.y - lineHeight;
            for (const std::string& line : lines) {
                s.text({x, y}, runOf(line), false, {0, 0}, {0, 0});
                y += lineHeight;
            }
        }
        // Raster copies (bitmaps, image lists) and the themed frames carry no pixels in the list of
        // primitives and are left out of metafiles.
    }
    return close();
}

bool MetafileWriter::writeImage(const QImage& img)
{
    if (!m_sink) return false;
    // A failed image is not reported here; it clears the sink's flag, and close() returns false
    // because of it.
    m_sink->image(img);
    return close();
}

// Needs a live sink, which both callers check.
bool MetafileWriter::close()
{
    const bool written = m_sink->finish();
    // The sink goes away before the copy is cancelled or moved into place, and the null pointer
    // marks this writer as used up.
    delete m_sink;
    m_sink = nullptr;
    if (!written) m_file.Cancel();
    // Commit() is tried only after every record was written, so a failed run does not replace an
    // existing target. Both kinds of failure share one message.
    if (!written || !m_file.Commit()) {
        m_error = "cannot write " + m_setup.path;
        return false;
    }
    return true;
}

}  // namespace kvui
