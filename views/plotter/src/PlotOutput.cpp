// The plot on paper and in image files: the print and export layout of the drawing (a left margin holding the Y
// axis of the current curve, curves clipped to the plot, larger ticks and symbols on paper), and the Save As
// command that renders the plot into a bitmap and writes it in the format of the file name's extension.
#include <algorithm>

#include "PlotterDoc.h"
#include "PlotterView.h"
#include "kv/core/UAC.h"
#include "kv/sys/folders.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/image.h"
#include "kv/ui/wnd.h"

namespace {

constexpr const char* kImageFilter = "BMP Files (*.bmp)|*.bmp|JPG Files (*.jpg)|*.jpg|All Files (*.*)|*.*||";

// Text heights are measured on a screen DC, as on the screen.
int screenTextHeight(const LOGFONT& font)
{
    CDC probe;
    probe.CreateRecording();
    return GetFontTextHeight(&probe, font);
}

}  // namespace

// Strips the extension but keeps the folder. The dot is searched in the file name alone, so
// "data.v2/line7.stn" gives "data.v2/line7" and a dot in a folder name does no harm. A name
// without a dot comes back whole.
std::string ProposedImageName(const std::string& surveyFile)
{
    const std::string name = KVFileNameOf(surveyFile);
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos) return surveyFile;
    return surveyFile.substr(0, surveyFile.size() - (name.size() - dot));
}

// Adds an extension just when the file name has no dot: "plot" with "bmp" becomes "plot.bmp",
// while "plot.v2" stays as typed and is left for ExportImage to judge. An empty or wildcard filter
// extension means jpg.
std::string ImageSavePath(const std::string& path, const std::string& filterExtension)
{
    if (KVFileNameOf(path).find('.') != std::string::npos) return path;
    const bool none = filterExtension.empty() || filterExtension.find('*') != std::string::npos;
    return path + "." + (none ? std::string("jpg") : filterExtension);
}

BOOL CKVPlotterView::OnPreparePrinting(CPrintInfo* info)
{
    return DoPreparePrinting(info);
}

// Compares the current X channel and line with those ComputeTicks last recorded. The frame's
// starting channel of -2 differs from the -1 of location numbers, so a frame that was never laid
// out is stale even for them. The document must exist.
bool CKVPlotterView::LayoutStale() const
{
    return m_plotFrame.m_layoutChannel != m_doc->GetCurveChannel(0) ||
           m_plotFrame.m_layoutLine != (m_doc->m_session ? m_doc->m_session->GetCurrentProfile() : -1);
}

int CKVPlotterView::yLabelWidth(CDC* dc, int curve)
{
    LOGFONT lf = m_doc->m_xFont;
    lf.lfHeight = GetPrinterFontHeight(dc, lf.lfHeight);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* old = dc->SelectObject(&font);
    double dmin, dmax;
    m_doc->GetDisplayExtremes(curve, dmin, dmax);
    int width = -1;
    // These are the same five values that DrawCurveScale labels, so the margin fits the widest of
    // them. The added 42 is the tick length on paper, 7 * 6.
    for (int i = 0; i <= 4; ++i) {
        std::string label;
        m_doc->FormatCurveValue(curve, dmin + (dmax - dmin) * i * 0.25, label);
        RECT r{0, 0, 0, 0};
        dc->DrawText(label, &r, DT_CALCRECT | DT_RIGHT | DT_SINGLELINE);
        width = std::max(width, static_cast<int>(r.right - r.left) + 42);
    }
    RECT t{0, 0, 0, 0};
    dc->DrawText(CurveScaleTitle(m_doc, curve), &t, DT_CALCRECT | DT_CENTER);
    width = std::max(width, static_cast<int>(t.right - t.left));
    dc->SelectObject(old);
    return width;
}

// Draws the Y scale of the current curve in the left margin; curve 0 is the X curve and has none.
// It relies on the plot area that drawOutput has set for the output, and records the margin in
// m_printStrip.
void CKVPlotterView::drawMarginAxis(CDC* dc, bool printing)
{
    const int curve = m_doc->CurrentCurve();
    if (curve < 1) return;
    const double s = printing ? 6 : 1;
    m_printStrip = RECT{m_client.left, m_bottom, m_left, m_top};
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    dc->MoveTo(m_client.left, m_bottom);
    dc->LineTo(m_left, m_bottom);
    dc->MoveTo(m_left, m_bottom);
    dc->LineTo(m_left, m_top);
    LOGFONT lf = m_doc->m_yFont;
    if (printing) lf.lfHeight = GetPrinterFontHeight(dc, lf.lfHeight);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc->SelectObject(&font);
    // The row height is measured on the screen and multiplied by the same factor of 6 that
    // lengthens the ticks on paper.
    const int h = screenTextHeight(m_doc->m_yFont) * (printing ? 6 : 1);
    // With a common scale the numbers belong to no single curve, so they are black instead of the
    // curve's colour.
    const COLORREF oldText = dc->SetTextColor(m_doc->m_sameScale ? RGB(0, 0, 0) : m_doc->GetCurveColor(curve));
    const int tick = static_cast<int>(7 * s);
    DrawCurveScale(dc, m_doc, curve, m_left, m_bottom, m_top, tick, m_client.left, h, m_left);
    dc->SetTextColor(oldText);
    dc->SelectObject(oldFont);
    dc->SelectObject(oldPen);
}

// Swaps the view's layout for one that suits the page or image, draws, and then puts the screen
// layout back. The view's members and those of the axis frame are changed together, since both are
// read while drawing.
void CKVPlotterView::drawOutput(CDC* dc)
{
    const bool printing = dc->IsPrinting() != 0;
    dc->SetBkColor(RGB(255, 255, 255));
    const bool ready = m_doc && m_doc->m_extremesValid && m_doc->m_plotData;
    // A stale axis layout is renewed first, in the screen's layout.
    if (ready && LayoutStale()) HomeView();
    // Saved after HomeView, so the layout restored at the end is the renewed one and not the stale
    // one.
    const int left = m_left, right = m_right, bottom = m_bottom, top = m_top;

    if (printing) {
        const int hX = m_doc ? screenTextHeight(m_doc->m_xFont) : 0;
        const int hY = m_doc ? screenTextHeight(m_doc->m_yFont) : 0;
        m_client = RECT{0, 0, dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES)};
        const int curve = ready && m_doc->GetCurveCount() >= 2 ? m_doc->CurrentCurve() : -1;
        // A page without a current Y curve gets a fixed margin of 800; otherwise the widest label
        // decides, so a width of 300 gives 400.
        m_left = curve > 0 ? yLabelWidth(dc, curve) + 100 : 800;
        m_right = m_client.right - 150;
        // With both text heights 16 and a page 6400 high, the larger reserve is 12 * 16 + 100 =
        // 292, so the axis lies at 6108. The top is (3 * 16 + 6) * 2 = 108. The lower bounds of
        // 200 and 100 hold on very small pages.
        m_bottom = std::max(200, static_cast<int>(m_client.bottom) - std::max(12 * hX + 100, 6 * hY + 50));
        m_top = std::max(100, static_cast<int>(m_client.top) + (3 * hY + 6) * 2);
    } else {
        m_left = m_client.left + 150;
    }
    m_plotFrame.m_client = m_client;
    m_plotFrame.SetPlotArea(m_left, m_right, m_bottom, m_top);

    if (ready) {
        dc->SetBkMode(TRANSPARENT);
        m_doc->RefreshXWindow();
        if (m_plotFrame.HasLayout()) {
            const bool curves = m_doc->GetCurveCount() >= 2;
            // The order matters: curves come first, then on paper the white fill below the plot,
            // then the axis. Filling later would erase the ticks and labels.
            if (curves) drawCurves(dc);
            if (printing)
                dc->FillSolidRect(m_left, m_bottom, m_right + 150 - m_left, m_client.bottom - m_bottom,
                                  RGB(255, 255, 255));
            m_plotFrame.Draw(dc, printing, m_exportMode != 0);
            m_firstDrawingDone = TRUE;
            if (curves) drawMarginAxis(dc, printing);
        }
    }

    // The screen layout back.
    GetClientRect(&m_client);
    // Without this the next screen painting would use page coordinates. It also runs when nothing
    // could be drawn, because the layout was changed in that case too.
    m_left = left;
    m_right = right;
    m_bottom = bottom;
    m_top = top;
    m_plotFrame.m_client = m_client;
    m_plotFrame.SetPlotArea(m_left, m_right, m_bottom, m_top);
    Invalidate(FALSE);
}

// The flag is up just while OnDraw runs. drawOutput hands it to the axis frame, which then leaves
// out labels of ticks left of the plot.
void CKVPlotterView::DrawExport(CDC* dc)
{
    m_exportMode = TRUE;
    OnDraw(dc);
    m_exportMode = FALSE;
}

bool CKVPlotterView::ExportImage(const std::string& path)
{
    // The format is settled before anything is drawn, so an unknown extension costs no bitmap and
    // leaves no file.
    const DWORD type = CxImage::TypeOfExtension(path);
    if (type == CXIMAGE_FORMAT_UNKNOWN) {
        AfxMessageBox("Images cannot be saved in the format of this file name.", MB_ICONEXCLAMATION);
        return false;
    }
    RECT r;
    GetClientRect(&r);
    // A minimized window has an empty client area; a bitmap needs at least one pixel each way.
    const int width = std::max<int>(1, r.right - r.left), height = std::max<int>(1, r.bottom - r.top);
    bool written = false;
    {
        CClientDC client(this);
        OnPrepareDC(&client);
        m_exportBitmap.DeleteObject();
        // Made compatible with the window's DC: a fresh memory DC holds a monochrome bitmap, and
        // one made to match it would lose the colours.
        m_exportBitmap.CreateCompatibleBitmap(&client, width, height);
        CDC memory;
        memory.CreateCompatibleDC(&client);
        CBitmap* old = memory.SelectObject(&m_exportBitmap);
        memory.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
        DrawExport(&memory);
        // The bitmap must be out of the DC before its pixels are read, and the block ends so that
        // both DCs are gone by then.
        memory.SelectObject(old);
    }
    CxImage image(CXIMAGE_FORMAT_UNKNOWN);
    if (!image.CreateFromHBITMAP(&m_exportBitmap) || !image.IsValid())
        AfxMessageBox(image.GetLastError(), MB_ICONEXCLAMATION);
    else if (!image.Save(path, type))
        AfxMessageBox(image.GetLastError(), MB_ICONEXCLAMATION);
    else
        written = true;
    image.Destroy();
    m_exportBitmap.DeleteObject();
    return written;
}

void CKVPlotterView::OnSaveAs()
{
    // A session is required because its file name supplies the proposed image name.
    if (!m_doc || !m_doc->m_session) return;
    std::string path, extension;
    if (!CUAC::BrowseFileToSaveGetExt(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kImageFilter, path,
                                      ProposedImageName(m_doc->m_session->GetFileName()), extension))
        return;
    const std::string target = ImageSavePath(path, extension);
    // The dialog asked about the name as typed; a file under the completed name is asked about too.
    if (target != path && !CUAC::ConfirmReplace(target)) return;
    ExportImage(target);
}
