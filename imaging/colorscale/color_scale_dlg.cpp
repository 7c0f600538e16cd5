/*
 * Runs a modal dialog in which the user picks the two ends of a colour or gray scale, and copies
 * the result into the caller's vector. In every scale the front entry is the colour for min data
 * and the back entry the one for max data. Sliders, default buttons and loaded files change
 * m_colorScale or m_grayScale, and the selected view draws whichever belongs to m_nKind. Only
 * OnApply writes a scale to the target and notifies the caller's window. The caller's settings
 * must be in place before DoModal, because OnInitDialog reads them.
 */
#include "color_scale_dlg.h"

#include <charconv>
#include <cmath>

#include "../common/replace_file.h"
#include "kv/imaging/color_scale.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/messages.h"

namespace {

constexpr DWORD kThumbUp = 0x4;  // the slider's thumb points up

// The three statics with VIEW in their ids only mark places: makeView reads their position, hides
// them and creates a view there, so moving a static moves its view.
const KVDialogResource colorScaleDialog(
    {IDD_COLOR_SCALE,
     "Color Scale",
     322,
     247,
     "MS Sans Serif",
     8,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
     {
         {IDC_CS_COLOR, KVCtl::RadioButton, "Color", 9, 7, 32, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_CS_GRAY, KVCtl::RadioButton, "Gray", 65, 7, 31, 10, BS_AUTORADIOBUTTON},
         {IDC_CS_DEFAULT_COLOR, KVCtl::PushButton, "Default C&olor", 120, 5, 56, 14, WS_TABSTOP},
         {IDC_CS_DEFAULT_GRAY, KVCtl::PushButton, "Default &Gray", 187, 5, 56, 14, WS_TABSTOP},
         {-1, KVCtl::Static, "Max data ", 7, 30, 34, 9},
         {IDC_CS_COLOR_MAX, KVCtl::Slider, "Slider1", 48, 27, 265, 16, TBS_NOTICKS | WS_TABSTOP},
         {-1, KVCtl::Static, "Color: ", 7, 51, 25, 8},
         {IDC_CS_COLOR_VIEW, KVCtl::Static, "Static", 56, 45, 248, 20},
         {-1, KVCtl::Static, "Min data ", 7, 71, 34, 9},
         {IDC_CS_COLOR_MIN, KVCtl::Slider, "Slider2", 48, 67, 265, 16, TBS_NOTICKS | kThumbUp | WS_TABSTOP},
         {-1, KVCtl::Static, "Max data ", 7, 102, 34, 9},
         {IDC_CS_GRAY_MAX, KVCtl::Slider, "Slider1", 48, 97, 265, 16, TBS_NOTICKS | WS_TABSTOP},
         {-1, KVCtl::Static, "Gray: ", 7, 122, 25, 8},
         {IDC_CS_GRAY_VIEW, KVCtl::Static, "Static", 56, 114, 248, 20},
         {-1, KVCtl::Static, "Min data ", 7, 140, 34, 9},
         {IDC_CS_GRAY_MIN, KVCtl::Slider, "Slider2", 48, 137, 265, 16, TBS_NOTICKS | kThumbUp | WS_TABSTOP},
         {-1, KVCtl::Static, "Max data ", 68, 159, 37, 8},
         {-1, KVCtl::Static, "-------->", 168, 159, 33, 8, SS_CENTER},
         {-1, KVCtl::Static, "Min data ", 271, 159, 37, 8, SS_RIGHT},
         {-1, KVCtl::Static, "Selected Colors ", 7, 177, 56, 8},
         {IDC_CS_SELECTED_VIEW, KVCtl::Static, "Static", 67, 171, 243, 20},
         {IDC_CS_SAVE, KVCtl::PushButton, "&Save Settings", 175, 196, 60, 17, WS_TABSTOP},
         {IDC_CS_LOAD, KVCtl::PushButton, "&Load Settings", 251, 196, 60, 17, WS_TABSTOP},
         {IDC_CS_APPLY, KVCtl::PushButton, "&Apply Selected Colors", 52, 214, 87, 23, WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "&Close", 217, 225, 50, 14, WS_TABSTOP},
         {IDOK, KVCtl::PushButton, "OK", 5, 228, 26, 14, BS_DEFPUSHBUTTON | WS_DISABLED, true},
     }});

const char* const kColorFileFilter = "Color File (*.ppl)|*.ppl||";

// The slider position of a spectrum index (percent of the spectrum).
int ColorPosition(int index)
{
    // Truncates, so index 770 gives 50 and 769 gives 49.
    return static_cast<int>(std::trunc(index / 1540.0 * 100.0));
}

// The spectrum index of a colour slider's position.
int ColorOfPosition(int pos)
{
    const float percent = 0.01f;
    // 0.01f is slightly less than 0.01 and the product is truncated, so position 100 gives 1539
    // and position 50 gives 769. With a double 0.01 they would be 1540 and 770. The bounds matter
    // because OnHScroll uses the result directly as an index into the colour table.
    const int index = static_cast<int>(std::trunc(1540.0 * pos * static_cast<double>(percent)));
    return index < 0 ? 0 : index > 1540 ? 1540 : index;
}

int Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Returns the next run of characters without white space and moves `at` behind it. At the end of
// the text the result is empty, which ParseInt refuses. The view points into the text, so the text
// must outlive it.
std::string_view NextItem(const std::string& text, std::size_t& at)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    const std::size_t start = at;
    while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    return std::string_view(text).substr(start, at - start);
}

// Accepts an item only if the whole of it is a number: "12a" fails, and so does a value too large
// for long long. from_chars does not take a leading plus, so it is removed first.
bool ParseInt(std::string_view item, long long& value)
{
    if (item.empty()) return false;
    if (item.front() == '+') item.remove_prefix(1);
    const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
    return ec == std::errc() && end == item.data() + item.size();
}

}  // namespace

// ------------------------------------------------------------------------------------------- views

void DrawColorStripe(CDC* dc, int x0, int x1, int top, int bottom, COLORREF color)
{
    CBrush brush;
    brush.CreateSolidBrush(color);
    CPen pen;
    // The pen has the fill's colour, as the default pen would draw a dark outline around each
    // stripe.
    pen.CreatePen(PS_SOLID, 1, color);
    CBrush* oldBrush = dc->SelectObject(&brush);
    CPen* oldPen = dc->SelectObject(&pen);
    const POINT corners[4] = {{x0, top}, {x1, top}, {x1, bottom}, {x0, bottom}};
    dc->Polygon(corners, 4);
    // The old brush and pen go back first, because a GDI object must not be deleted while it is
    // selected into a device context.
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    brush.DeleteObject();
    pen.DeleteObject();
}

void CStripeView::OnDraw(CDC* dc)
{
    CRect r;
    GetClientRect(&r);
    Paint(dc, r);
}

// Keeps the pointer, not a copy, so the array must live as long as the view draws. The dialog
// passes arrays of its own m_table.
void CTableView::SetData(int count, const COLORREF* colors)
{
    m_count = count;
    m_colors = colors;
}

// Draws stripes two pixels wide and picks the colour for each by scaling the stripe number. With
// 1000 colours on 500 pixels the step is 4, so the stripes show entries 0, 4, 8 and so on, and the
// loop ends at stripe 250, whose index would be 1000. With fewer colours than stripes an entry is
// repeated.
void CColorView::Paint(CDC* dc, const CRect& rect) const
{
    const int w = rect.Width();
    if (!m_colors || m_count < 1 || w <= 0) return;
    const float step = static_cast<float>(2.0 * m_count / w);
    for (int k = 0;; ++k) {
        const int index = static_cast<int>(std::trunc(static_cast<double>(k) * static_cast<double>(step)));
        if (index >= m_count) break;
        const int x = rect.left + 2 * k;
        DrawColorStripe(dc, x, x + 2, rect.top, rect.bottom, m_colors[index]);
    }
}

// Gives each gray the same whole number of pixels. 100 grays on 248 pixels get 2 each, and the 48
// pixels left over at the right stay unpainted. With more grays than pixels the width comes to 0
// and nothing is drawn.
void CGrayView::Paint(CDC* dc, const CRect& rect) const
{
    if (!m_colors || m_count < 1) return;
    const int s = rect.Width() / m_count;
    if (s <= 0) return;
    for (int i = 0; i < m_count; ++i)
        DrawColorStripe(dc, rect.left + i * s, rect.left + i * s + s, rect.top, rect.bottom, m_colors[i]);
}

// Draws the scale from its last entry at the left to its first at the right, to agree with the
// labels "Max data" and "Min data" above it. When a stripe would be narrower than 2 pixels,
// entries are skipped in powers of two: 1000 entries on 500 pixels give widths 0.5, 1 and then 2
// with every = 4, so entries 999, 995, down to 3 are drawn.
void CSelectedColorView::Paint(CDC* dc, const CRect& rect) const
{
    const int w = rect.Width();
    if (!m_scale || m_scale->empty() || w <= 0) return;
    const long long n = static_cast<long long>(m_scale->size());
    long long every = 1;  // 2^k
    float c = static_cast<float>(static_cast<double>(w) / n);
    while (c < 2) {
        every *= 2;
        c = static_cast<float>(static_cast<double>(every) * w / n);
    }
    for (long long m = 0;; ++m) {
        const long long entry = n - 1 - m * every;
        if (entry < 0) break;
        // Both edges are truncated from multiples of the same width, so a stripe ends where the
        // next begins. With 3 entries on 500 pixels the first runs from 0 to 166 and the second
        // from 166 to 333, without a gap.
        const int x0 = rect.left + static_cast<int>(std::trunc(m * static_cast<double>(c)));
        const int x1 = rect.left + static_cast<int>(std::trunc((m + 1) * static_cast<double>(c)));
        DrawColorStripe(dc, x0, x1, rect.top, rect.bottom, (*m_scale)[static_cast<std::size_t>(entry)]);
    }
}

// ------------------------------------------------------------------------------------- colour files

bool ParseColorFile(const std::string& text, std::vector<COLORREF>& colors)
{
    std::size_t at = 0;
    NextItem(text, at);  // the word before the count says nothing
    long long count = 0;
    if (!ParseInt(NextItem(text, at), count) || count < 1) return false;
    // Values collect in a local vector, so a file refused halfway leaves the caller's colours
    // alone. It grows as values are read and not by the stated count, so a huge count in a short
    // file fails at the first missing value. Anything after the last counted value is ignored.
    std::vector<COLORREF> read;
    while (static_cast<long long>(read.size()) < count) {
        const std::string_view item = NextItem(text, at);
        long long value = 0;
        // A COLORREF holds three bytes of colour, so 0xFFFFFF is the largest value taken.
        if (!ParseInt(item, value) || value < 0 || value > 0xFFFFFF) return false;
        read.push_back(static_cast<COLORREF>(value));
    }
    colors = std::move(read);
    return true;
}

// Writes the form ParseColorFile reads, a word, the count and one decimal number per line: the
// colours 255 and 0 give "nColors 2", "255" and "0".
std::string FormatColorFile(const std::vector<COLORREF>& colors)
{
    std::string out = "nColors " + std::to_string(colors.size()) + "\n";
    for (COLORREF c : colors) out += std::to_string(c) + "\n";
    return out;
}

// Thins a file to count entries; the dialog calls it only when the file has more than that. For
// three or more it keeps the first and last entries and spaces the others evenly.
std::vector<COLORREF> PickColors(const std::vector<COLORREF>& file, int count)
{
    std::vector<COLORREF> out;
    if (file.empty() || count < 1) return out;
    out.push_back(file[0]);
    if (count == 1) return out;
    if (count == 2) {
        out.push_back(file[1]);
        return out;
    }
    const long long n = static_cast<long long>(file.size());
    long long g = 1;
    for (long long i = 1; i < n && g < count; ++i) {
        // The g-th pick lies at g * (n - 1) / (count - 1), rounded down. For 7 entries and a count
        // of 3 that is 3 and then 6, so entries 0, 3 and 6 are taken. The product is formed in
        // long long, and dividing last keeps the spacing from drifting.
        if (i == g * (n - 1) / (count - 1)) {
            out.push_back(file[static_cast<std::size_t>(i)]);
            ++g;
        }
    }
    return out;
}

// ------------------------------------------------------------------------------------------ dialog

BEGIN_MESSAGE_MAP(CColorScaleDlg, CDialog)
ON_WM_HSCROLL()
ON_BN_CLICKED(IDC_CS_COLOR, &CColorScaleDlg::OnRadioColor)
ON_BN_CLICKED(IDC_CS_GRAY, &CColorScaleDlg::OnRadioGray)
ON_BN_CLICKED(IDC_CS_DEFAULT_COLOR, &CColorScaleDlg::OnDefaultColor)
ON_BN_CLICKED(IDC_CS_DEFAULT_GRAY, &CColorScaleDlg::OnDefaultGray)
ON_BN_CLICKED(IDC_CS_SAVE, &CColorScaleDlg::OnSaveSettings)
ON_BN_CLICKED(IDC_CS_LOAD, &CColorScaleDlg::OnLoadSettings)
ON_BN_CLICKED(IDC_CS_APPLY, &CColorScaleDlg::OnApply)
END_MESSAGE_MAP()

CColorScaleDlg::CColorScaleDlg() : CDialog(IDD_COLOR_SCALE, nullptr)
{
}

CColorScaleDlg::~CColorScaleDlg()
{
    // The views go before the dialog's window does.
    for (CView* v : {static_cast<CView*>(m_pColorView.get()), static_cast<CView*>(m_pGrayView.get()),
                     static_cast<CView*>(m_pSelectedView.get())})
        if (v && v->GetSafeHwnd()) v->DestroyWindow();
}

// Other controls get an empty text, since OnInitDialog asks for the text of every child.
std::string CColorScaleDlg::ToolTipText(int id)
{
    switch (id) {
    case IDC_CS_COLOR_MAX: return "Color for max data";
    case IDC_CS_COLOR_MIN: return "Color for min data";
    case IDC_CS_GRAY_MAX: return "Gray for max data";
    case IDC_CS_GRAY_MIN: return "Color for min data";
    default: return {};
    }
}

void CColorScaleDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CS_DEFAULT_GRAY, m_btnDefaultGray);
    DDX_Control(dx, IDC_CS_DEFAULT_COLOR, m_btnDefaultColor);
    DDX_Control(dx, IDC_CS_GRAY_MIN, m_sliderGrayMin);
    DDX_Control(dx, IDC_CS_GRAY_MAX, m_sliderGrayMax);
    DDX_Control(dx, IDC_CS_SELECTED_VIEW, m_stSelected);
    DDX_Control(dx, IDC_CS_GRAY_VIEW, m_stGrays);
    DDX_Control(dx, IDC_CS_COLOR_VIEW, m_stColors);
    DDX_Control(dx, IDC_CS_COLOR_MIN, m_sliderColorMin);
    DDX_Control(dx, IDC_CS_COLOR_MAX, m_sliderColorMax);
    // Links the radio group to m_nKind by position, counted from the first button: 0 is Color and
    // 1 is Gray. Their order in the dialog template must stay as it is.
    DDX_Radio(dx, IDC_CS_COLOR, m_nKind);
}

template <class V>
void CColorScaleDlg::makeView(std::unique_ptr<V>& view, CStatic& placeholder, int id)
{
    // The position is relative to the dialog's client area, which is what Create needs for a child
    // window.
    WINDOWPLACEMENT place;
    placeholder.GetWindowPlacement(&place);
    placeholder.ShowWindow(SW_HIDE);
    view = std::make_unique<V>();
    // The unique_ptr owns the view. With m_bAutoDelete left on, the view would also delete itself
    // when its window is destroyed.
    view->m_bAutoDelete = false;
    view->Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER, place.rcNormalPosition, this, static_cast<UINT>(id));
}

BOOL CColorScaleDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_tips.Create(this);
    for (CWnd* child : Children()) m_tips.AddTool(child, ToolTipText(child->GetDlgCtrlID()));
    m_tips.Activate(TRUE);

    m_nTotalColors = m_table.m_nColors;
    m_nTotalGrays = m_table.m_nGrays;

    bool gray = false;
    const std::size_t s = m_pTarget ? m_pTarget->size() : 0;
    // Without a target, or with an empty one, both scales start as the spread over the table.
    // Otherwise the front colour decides which of the two scales the target fills, and the other
    // one is spread.
    if (s < 1) {
        m_table.SpreadColors(m_colorScale, m_nCount, m_nOrder);
        m_table.SpreadGrays(m_grayScale, m_nCount, m_nOrder);
    } else {
        gray = IsColorGray(m_pTarget->front()) != 0;
        // A target of another length cannot be taken over as it is. Its two end colours are kept
        // and a scale of m_nCount entries is built between them.
        if (static_cast<long long>(s) != m_nCount) {
            COLORREF last = m_pTarget->back(), first = m_pTarget->front();
            if (gray) {
                // Colours outside the table give the spread scale.
                if (!m_table.GraysBetween(last, first, m_grayScale, m_nCount, m_nOrder))
                    m_table.SpreadGrays(m_grayScale, m_nCount, m_nOrder);
                m_table.SpreadColors(m_colorScale, m_nCount, m_nOrder);
            } else {
                if (!m_table.ColorsBetween(last, first, m_colorScale, m_nCount, m_nOrder))
                    m_table.SpreadColors(m_colorScale, m_nCount, m_nOrder);
                m_table.SpreadGrays(m_grayScale, m_nCount, m_nOrder);
            }
            // The old entries are dropped once their ends have been read; from here only OnApply
            // fills the target again.
            m_pTarget->clear();
        } else if (gray) {
            // With the right length the target is used entry by entry, and its own direction
            // replaces the order the caller passed.
            m_nOrder = CColorTable::GrayIndex(m_pTarget->front()) < CColorTable::GrayIndex(m_pTarget->back()) ? 1 : 0;
            m_grayScale = *m_pTarget;
            m_table.SpreadColors(m_colorScale, m_nCount, m_nOrder);
        } else {
            m_nOrder = CColorTable::ColorIndex(m_pTarget->front()) < CColorTable::ColorIndex(m_pTarget->back()) ? 1 : 0;
            m_colorScale = *m_pTarget;
            m_table.SpreadGrays(m_grayScale, m_nCount, m_nOrder);
        }
    }
    // The table has too few grays for the wanted count, so the dialog is limited to colours
    // whatever mode was asked for.
    if (m_nTotalGrays < m_nCount) {
        m_nMode = 0;
        gray = false;
    }

    CWnd* colorRadio = GetDlgItem(IDC_CS_COLOR);
    CWnd* grayRadio = GetDlgItem(IDC_CS_GRAY);
    // Mode 0 allows colours only and mode 1 grays only. Any other value leaves both radio buttons
    // usable and starts with the kind of the target's front colour.
    if (m_nMode == 0) {
        grayRadio->EnableWindow(FALSE);
        m_nKind = 0;
    } else if (m_nMode == 1) {
        colorRadio->EnableWindow(FALSE);
        m_nKind = 1;
    } else {
        m_nKind = gray ? 1 : 0;
    }
    UpdateData(FALSE);

    // The ranges are set before takeColorEnds and takeGrayEnds move the thumbs, because a trackbar
    // limits a position to its current range.
    m_sliderColorMax.SetRange(0, 100);
    m_sliderColorMin.SetRange(0, 100);
    m_sliderGrayMax.SetRange(0, m_nTotalGrays - 1);
    m_sliderGrayMin.SetRange(0, m_nTotalGrays - 1);
    takeColorEnds();
    takeGrayEnds();

    makeView(m_pColorView, m_stColors, IDC_CS_COLOR_VIEW);
    m_pColorView->SetData(m_nTotalColors, m_table.m_colors);
    makeView(m_pGrayView, m_stGrays, IDC_CS_GRAY_VIEW);
    m_pGrayView->SetData(m_nTotalGrays, m_table.m_grays);
    makeView(m_pSelectedView, m_stSelected, IDC_CS_SELECTED_VIEW);
    // Has to come after the views are made: kindChanged skips a missing selected view, which would
    // then have no scale to draw.
    kindChanged();
    return TRUE;
}

// Derives the end colours, their indexes and the slider positions from the scale, the reverse of
// rebuildColors. It has to follow every replacement of the whole scale, or the next slider move
// would combine the new end with an outdated one. An empty scale falls back to the first colour of
// the table.
void CColorScaleDlg::takeColorEnds()
{
    if (m_colorScale.empty()) {
        m_clrColorMax = m_clrColorMin = m_table.m_colors[0];
        m_nColorMaxIndex = m_nColorMinIndex = 0;
    } else {
        m_clrColorMax = m_colorScale.back();
        m_clrColorMin = m_colorScale.front();
        m_nColorMaxIndex = CColorTable::ColorIndex(m_clrColorMax);
        m_nColorMinIndex = CColorTable::ColorIndex(m_clrColorMin);
    }
    // Only the thumb position is limited to 0 to 100; the index stays as ColorIndex gave it.
    m_sliderColorMax.SetPos(Clamp(ColorPosition(m_nColorMaxIndex), 0, 100));
    m_sliderColorMin.SetPos(Clamp(ColorPosition(m_nColorMinIndex), 0, 100));
}

void CColorScaleDlg::takeGrayEnds()
{
    if (m_grayScale.empty()) {
        m_clrGrayMax = m_clrGrayMin = m_table.m_grays[0];
        m_nGrayMaxIndex = m_nGrayMinIndex = 0;
    } else {
        m_clrGrayMax = m_grayScale.back();
        m_clrGrayMin = m_grayScale.front();
        m_nGrayMaxIndex = CColorTable::GrayIndex(m_clrGrayMax);
        m_nGrayMinIndex = CColorTable::GrayIndex(m_clrGrayMin);
    }
    // Gray sliders count table entries directly, so the index is the position and no percentage is
    // involved.
    m_sliderGrayMax.SetPos(Clamp(m_nGrayMaxIndex, 0, m_nTotalGrays - 1));
    m_sliderGrayMin.SetPos(Clamp(m_nGrayMinIndex, 0, m_nTotalGrays - 1));
}

void CColorScaleDlg::kindChanged()
{
    const BOOL color = m_nKind == 0;
    m_sliderColorMax.EnableWindow(color);
    m_sliderColorMin.EnableWindow(color);
    m_btnDefaultColor.EnableWindow(color);
    m_sliderGrayMax.EnableWindow(!color);
    m_sliderGrayMin.EnableWindow(!color);
    m_btnDefaultGray.EnableWindow(!color);
    if (m_pSelectedView) {
        // The view gets the address of the member vector. Later changes to that vector need only a
        // redraw, while a change of kind needs this call.
        m_pSelectedView->SetScale(color ? &m_colorScale : &m_grayScale);
        m_pSelectedView->Invalidate(TRUE);
    }
}

// Passes the end with the lower index first and lets the order say which way the scale runs. With
// max at index 100 and min at 900 the call is (max, min) with order 0; with the two swapped, or
// equal, it is (min, max) with order 1. Local copies are passed, so the chosen ends stay as the
// sliders set them.
void CColorScaleDlg::rebuildColors()
{
    COLORREF maxColor = m_clrColorMax, minColor = m_clrColorMin;
    if (m_nColorMaxIndex < m_nColorMinIndex) {
        m_nOrder = 0;
        m_table.ColorsBetween(maxColor, minColor, m_colorScale, m_nCount, 0);
    } else {
        m_nOrder = 1;
        m_table.ColorsBetween(minColor, maxColor, m_colorScale, m_nCount, 1);
    }
}

void CColorScaleDlg::rebuildGrays()
{
    COLORREF maxGray = m_clrGrayMax, minGray = m_clrGrayMin;
    if (m_nGrayMaxIndex < m_nGrayMinIndex) {
        m_nOrder = 0;
        m_table.GraysBetween(maxGray, minGray, m_grayScale, m_nCount, 0);
    } else {
        m_nOrder = 1;
        m_table.GraysBetween(minGray, maxGray, m_grayScale, m_nCount, 1);
    }
}

void CColorScaleDlg::OnHScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    const int id = scrollBar ? scrollBar->GetDlgCtrlID() : 0;
    // The position travels as 16 bits and is read back as a signed value, so a set high bit gives
    // a negative number, which the limits below turn into 0.
    const int position = static_cast<int>(static_cast<short>(pos));
    // Sliders of the kind that is not selected are ignored, so m_nOrder always follows the scale
    // being edited here.
    if (m_nKind == 0 && (id == IDC_CS_COLOR_MAX || id == IDC_CS_COLOR_MIN)) {
        const int index = ColorOfPosition(position);
        if (id == IDC_CS_COLOR_MAX) {
            m_nColorMaxIndex = index;
            m_clrColorMax = m_table.m_colors[index];
        } else {
            m_nColorMinIndex = index;
            m_clrColorMin = m_table.m_colors[index];
        }
        rebuildColors();
    } else if (m_nKind == 1 && (id == IDC_CS_GRAY_MAX || id == IDC_CS_GRAY_MIN)) {
        // Keeps the index inside the gray table, which is read with it just below.
        const int index = Clamp(position, 0, m_nTotalGrays - 1);
        if (id == IDC_CS_GRAY_MAX) {
            m_nGrayMaxIndex = index;
            m_clrGrayMax = m_table.m_grays[index];
        } else {
            m_nGrayMinIndex = index;
            m_clrGrayMin = m_table.m_grays[index];
        }
        rebuildGrays();
    }
    if (m_pSelectedView) m_pSelectedView->Invalidate(TRUE);
    CDialog::OnHScroll(code, pos, scrollBar);
}

void CColorScaleDlg::OnRadioColor()
{
    // Reads the radio buttons into m_nKind first, as kindChanged decides everything from that
    // field.
    UpdateData(TRUE);
    kindChanged();
}

void CColorScaleDlg::OnRadioGray()
{
    UpdateData(TRUE);
    kindChanged();
}

void CColorScaleDlg::OnDefaultColor()
{
    m_table.SpreadColors(m_colorScale, m_nCount, 0);
    // Moves both thumbs and stored ends to the new scale, so that the next slider move starts from
    // what is shown.
    takeColorEnds();
    if (m_pSelectedView) m_pSelectedView->Invalidate(TRUE);
}

void CColorScaleDlg::OnDefaultGray()
{
    m_table.SpreadGrays(m_grayScale, m_nCount, 0);
    takeGrayEnds();
    if (m_pSelectedView) m_pSelectedView->Invalidate(TRUE);
}

void CColorScaleDlg::OnSaveSettings()
{
    CFileDialog dlg(FALSE, "ppl", "*.ppl", OFN_SHOWHELP, kColorFileFilter, nullptr);
    dlg.m_ofn.lpstrTitle = "Color file";
    if (dlg.DoModal() != IDOK) return;
    const std::string path = dlg.GetPathName();
    if (path.empty()) {
        AfxMessageBox("No file name.");
        return;
    }
    // Saves the scale of the selected kind only; the file does not name the kind, and loading
    // finds it from the first colour.
    if (!kvimaging::ReplaceFile(path, FormatColorFile(m_nKind == 1 ? m_grayScale : m_colorScale)))
        AfxMessageBox("Can't open selected file.");
}

void CColorScaleDlg::OnLoadSettings()
{
    CFileDialog dlg(TRUE, nullptr, "*.ppl", OFN_HIDEREADONLY, kColorFileFilter, nullptr);
    dlg.m_ofn.lpstrTitle = "Color file";
    if (dlg.DoModal() != IDOK) return;
    const std::string path = dlg.GetPathName();
    if (path.empty()) {
        AfxMessageBox("Please select a proper file.");
        return;
    }
    std::string text;
    if (!kvimaging::ReadWholeFile(path, text)) {
        AfxMessageBox("Can't open selected file.");
        return;
    }
    std::vector<COLORREF> file;
    if (!ParseColorFile(text, file)) {
        AfxMessageBox("No proper colors in the selected file.");
        return;
    }
    const long long n = static_cast<long long>(file.size());
    std::vector<COLORREF> scale;
    // With a fixed count a shorter file is refused and a longer one is thinned. In the remaining
    // cases the file is taken whole and its length becomes m_nCount, which changes nothing when
    // the count is fixed and equal.
    if (m_bFixedCount && n < m_nCount) {
        AfxMessageBox("The number of colors in the selected file is not proper.");
        return;
    }
    if (m_bFixedCount && n > m_nCount) {
        AfxMessageBox("The number of colors in the selected file is more than required.\n"
                      "Some of the colors will not be used.");
        scale = PickColors(file, m_nCount);
    } else {
        scale = std::move(file);
        m_nCount = static_cast<int>(n);
    }
    if (scale.empty()) return;  // a fixed count of 0 takes no colour

    // Nothing has been changed in the scales up to here, so every earlier return leaves them as
    // they were. The first colour alone decides whether the file counts as gray.
    const bool gray = IsColorGray(scale.front()) != 0;
    if (gray)
        m_grayScale = std::move(scale);
    else
        m_colorScale = std::move(scale);
    m_nKind = gray ? 1 : 0;
    const std::vector<COLORREF>& now = gray ? m_grayScale : m_colorScale;
    const auto index = [gray](COLORREF c) {
        return gray ? CColorTable::GrayIndex(c) : CColorTable::ColorIndex(c);
    };
    m_nOrder = index(now.front()) < index(now.back()) ? 1 : 0;
    if (gray) {
        takeGrayEnds();
        // The scale of the other kind is rebuilt only if its length no longer fits m_nCount;
        // otherwise the user's choice there is kept.
        if (static_cast<long long>(m_colorScale.size()) != m_nCount)
            m_table.SpreadColors(m_colorScale, m_nCount, m_nOrder);
        takeColorEnds();
    } else {
        takeColorEnds();
        if (static_cast<long long>(m_grayScale.size()) != m_nCount)
            m_table.SpreadGrays(m_grayScale, m_nCount, m_nOrder);
        takeGrayEnds();
    }
    // Must come before the handler calls below: they read the radio buttons back into m_nKind and
    // would otherwise restore the old kind.
    UpdateData(FALSE);
    if (gray)
        OnRadioGray();
    else
        OnRadioColor();
}

void CColorScaleDlg::OnApply()
{
    if (m_pTarget) {
        const std::vector<COLORREF>& scale = m_nKind == 1 ? m_grayScale : m_colorScale;
        // The target always gets m_nCount entries, or none for a negative count. If the scale is
        // shorter, the rest stays 0, which is black.
        m_pTarget->assign(static_cast<std::size_t>(m_nCount < 0 ? 0 : m_nCount), 0);
        for (std::size_t i = 0; i < m_pTarget->size() && i < scale.size(); ++i) (*m_pTarget)[i] = scale[i];
    }
    // The last digit tells the kind, 1 for gray and 0 for colour, and 10 is added unless the max
    // index is below the min index. Grays with max at 20 and min at 5 send 11.
    WPARAM kind = 0;
    if (m_nKind == 1)
        kind = m_nGrayMaxIndex < m_nGrayMinIndex ? 1 : 11;
    else
        kind = m_nColorMaxIndex < m_nColorMinIndex ? 0 : 10;
    // SendMessage returns after the window has handled the message, and the target is already
    // filled when it arrives.
    if (m_hNotify) ::SendMessage(m_hNotify, WM_USER, kind, reinterpret_cast<LPARAM>(kColorScaleApplyText));
}

// The dialog keeps the target pointer while it is open, and each Apply writes through it. A loaded
// file can change the count when fixedCount is 0, so the caller should take the length from the
// vector and not from the count it passed.
int GetColorScaleDlgModal(HWND notify, std::vector<COLORREF>* target, int count, int fixedCount, int mode, int order)
{
    CColorScaleDlg dlg;
    dlg.m_hNotify = notify;
    dlg.m_pTarget = target;
    dlg.m_nCount = count;
    dlg.m_bFixedCount = fixedCount;
    dlg.m_nMode = mode;
    dlg.m_nOrder = order;
    return static_cast<int>(dlg.DoModal());
}
