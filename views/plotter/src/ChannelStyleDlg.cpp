/*
 * Holds the Channel Style dialog with its sample view. Opening it fills the channel list from the
 * document and loads the current curve's style into the controls; from then on each edit is copied
 * to the sample at once, but reaches the curve only when another channel is chosen or OK is
 * pressed. m_curve names the curve the controls stand for, m_color holds the colour that no
 * control can store, and m_changed tells whether a channel change has to write first. Cancel
 * therefore drops the edits of the curve on show, while curves left earlier keep theirs.
 */
#include "ChannelStyleDlg.h"

#include <algorithm>
#include <cmath>

#include "PlotFrame.h"
#include "PlotterDoc.h"
#include "PlotterView.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

// Shared by the texts and the group box, which are never looked up by id.
constexpr int kLabel = 0xFFFF;
// A drop-down list takes no typed text, so its selection is one of the added entries or none.
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// WS_GROUP on Linear opens the radio group and WS_GROUP on OK closes it. IDC_CS_SAMPLE is just a
// place holder whose rectangle the sample view takes over.
const KVDialogResource
    styleDialog({IDD_CHANNEL_STYLE,
                 "Channel Style",
                 236,
                 176,
                 "MS Sans Serif",
                 8,
                 WS_CAPTION | WS_SYSMENU,
                 {
                     {kLabel, KVCtl::Static, "Channel:", 7, 9, 40, 8},
                     {IDC_CS_CHANNEL, KVCtl::ComboBox, "", 52, 7, 177, 100, kList},
                     {kLabel, KVCtl::Static, "Color", 7, 29, 40, 8},
                     {IDC_CS_COLOR, KVCtl::Static, "", 52, 26, 40, 14, SS_NOTIFY | SS_SUNKEN},
                     {kLabel, KVCtl::Static, "Line Style:", 7, 49, 44, 8},
                     {IDC_CS_LINE_STYLE, KVCtl::ComboBox, "", 52, 47, 80, 100, kList},
                     {kLabel, KVCtl::Static, "Line Width:", 7, 69, 44, 8},
                     {IDC_CS_LINE_WIDTH, KVCtl::Slider, "", 52, 66, 80, 16, WS_TABSTOP},
                     {kLabel, KVCtl::Static, "Symbol", 7, 91, 44, 8},
                     {IDC_CS_SYMBOL, KVCtl::ComboBox, "", 52, 89, 80, 100, kList},
                     {kLabel, KVCtl::Static, "Symbol Size:", 7, 111, 44, 8},
                     {IDC_CS_SYMBOL_SIZE, KVCtl::Slider, "", 52, 108, 80, 16, WS_TABSTOP},
                     {kLabel, KVCtl::GroupBox, "Channel Scale Mode", 7, 128, 125, 24},
                     {IDC_CS_LINEAR, KVCtl::RadioButton, "Linear", 14, 139, 45, 10, BS_AUTORADIOBUTTON | WS_GROUP},
                     {IDC_CS_LOG, KVCtl::RadioButton, "Log", 70, 139, 45, 10, BS_AUTORADIOBUTTON | WS_DISABLED},
                     {IDC_CS_SAMPLE, KVCtl::Static, "Sample", 140, 29, 89, 90, SS_SUNKEN},
                     {IDOK, KVCtl::PushButton, "OK", 120, 156, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
                     {IDCANCEL, KVCtl::PushButton, "Cancel", 179, 156, 50, 14, WS_TABSTOP},
                 }});

// The position in the list is the LINE_STYLE value: LoadCurve selects by it and WriteCurve casts
// it back, so the order must follow the enumeration.
const char* const kLineStyles[] = {"No Line", "Solid Line", "Dash Line", "Dot Line", "Dash-Dot Line"};
// Positions are SYMBOL_STYLE values in the same way.
const char* const kSymbols[] = {"None",          "Transparent Circle", "Transparent Square", "Transparent Romb",
                                "Filled Circle", "Filled Square",      "Filled Romb",        "Chrest"};

}  // namespace

// ------------------------------------------------------------------------------------------------ sample

BEGIN_MESSAGE_MAP(CSampleView, CView)
ON_WM_PAINT()
END_MESSAGE_MAP()

CSampleView::CSampleView() = default;

// The points are computed once from the client size, so the window must already have its final
// size when this runs.
void CSampleView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    RECT r;
    GetClientRect(&r);
    // Leaves a margin of 10 pixels on each side.
    const double w = r.right - r.left - 20, h = r.bottom - r.top - 20;
    for (int i = 0; i < m_pointCount; ++i) {
        // A step is a twelfth of pi, so 24 steps between the 25 points make the full turn.
        const double a = i * 0.26179938779166667;
        // The last factor is 1 / (2 pi), which turns the angle into a fraction of the turn: with w
        // = 110, point 6 is a quarter along, 27.5 cut to 27, so x = 37.
        m_x[i] = 10 + static_cast<int>(std::trunc(w * a * 0.15915494309644432));
        // Window y grows downwards, hence the "1 -". With h = 80 the sine values 1, 0 and -1 give
        // y = 10, 50 and 90.
        m_y[i] = static_cast<int>(std::trunc((1 - (std::sin(a) + 1) * 0.5) * h)) + 10;
    }
}

void CSampleView::OnPaint()
{
    KVPaintDoubleBuffered(this);
}

void CSampleView::OnDraw(CDC* dc)
{
    CPen pen;
    CreateStylePen(pen, m_lineStyle, m_lineWidth, m_color);
    // Symbols get a one-pixel outline of their own, whatever the line width and style.
    CPen symbolPen(PS_INSIDEFRAME, 1, m_color);
    CBrush brush(m_color);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    for (int i = 0; i < m_pointCount; ++i) {
        // Without a line the position only moves, so the symbols can still be drawn alone.
        if (i == 0 || m_lineStyle == LS_NO_LINE)
            dc->MoveTo(m_x[i], m_y[i]);
        else
            dc->LineTo(m_x[i], m_y[i]);
        if (m_symbol != SS_NONE) {
            dc->SelectObject(&symbolPen);
            DrawSymbol(dc, m_x[i], m_y[i], m_symbol, m_symbolSize);
            // The line pen has to be back before the next LineTo.
            dc->SelectObject(&pen);
        }
    }
    // The old objects go back before the local pens and brush are destroyed, as a GDI object must
    // not be deleted while selected.
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

// ------------------------------------------------------------------------------------------------ dialog

BEGIN_MESSAGE_MAP(CChannelStyleDlg, CDialog)
ON_CBN_SELCHANGE(IDC_CS_CHANNEL, &CChannelStyleDlg::OnChannelChange)
ON_CBN_SELCHANGE(IDC_CS_LINE_STYLE, &CChannelStyleDlg::OnLineStyleChange)
ON_CBN_SELCHANGE(IDC_CS_SYMBOL, &CChannelStyleDlg::OnSymbolChange)
ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_CS_SYMBOL_SIZE, &CChannelStyleDlg::OnSliderReleased)
ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_CS_LINE_WIDTH, &CChannelStyleDlg::OnSliderReleased)
ON_CONTROL(STN_CLICKED, IDC_CS_COLOR, &CChannelStyleDlg::OnColorClicked)
ON_WM_PAINT()
END_MESSAGE_MAP()

CChannelStyleDlg::CChannelStyleDlg(CKVPlotterView* view) : CDialog(IDD_CHANNEL_STYLE, view), m_view(view)
{
}

CChannelStyleDlg::~CChannelStyleDlg()
{
    // The dialog owns the sample. The pointer is null until OnInitDialog has run, and deleting
    // null does nothing.
    delete m_sample;
}

// Only attaches the controls to their members; the values travel through LoadCurve and WriteCurve.
void CChannelStyleDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CS_SYMBOL_SIZE, m_symbolSizeSlider);
    DDX_Control(dx, IDC_CS_LINE_WIDTH, m_lineWidthSlider);
    DDX_Control(dx, IDC_CS_SYMBOL, m_symbols);
    DDX_Control(dx, IDC_CS_LINE_STYLE, m_lineStyles);
    DDX_Control(dx, IDC_CS_CHANNEL, m_channels);
}

BOOL CChannelStyleDlg::OnInitDialog()
{
    // Comes first because the lists and sliders used below have to be attached by then.
    CDialog::OnInitDialog();
    if (CWnd* swatch = GetDlgItem(IDC_CS_COLOR)) {
        swatch->GetWindowRect(&m_swatch);
        ScreenToClient(&m_swatch);
        // The inset keeps the colour fill inside the sunken edge. m_swatch is in the dialog's
        // client coordinates, as OnPaint fills it through the dialog's own DC.
        m_swatch.left += 2;
        m_swatch.top += 2;
        m_swatch.right -= 1;
        m_swatch.bottom -= 1;
    }
    // The sample takes the place of its frame.
    RECT place{};
    if (CWnd* frame = GetDlgItem(IDC_CS_SAMPLE)) {
        frame->GetWindowRect(&place);
        ScreenToClient(&place);
        frame->ShowWindow(SW_HIDE);
    }
    m_sample = new CSampleView;
    m_sample->Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER, place, this, IDC_CS_SAMPLE);
    // Called by hand after Create, since it needs the client rectangle to place the points.
    m_sample->OnInitialUpdate();

    CKVPlotterDoc* doc = m_view ? m_view->GetDocument() : nullptr;
    const int n = doc ? doc->GetCurveCount() : 0;
    // Curve 0 is not offered, so position and curve number differ: with three curves, positions 0
    // and 1 hold curves 1 and 2. The item data carries the number.
    for (int c = 1; c < n; ++c)
        m_channels.SetItemData(m_channels.AddString(doc->GetCurveName(c)), static_cast<DWORD_PTR>(c));
    m_curve = n >= 2 ? doc->CurrentCurve() : -1;
    // With no curve to edit, the style lists stay empty and m_curve = -1 keeps OnOK from writing.
    if (m_curve < 1) {
        m_curve = -1;
        return TRUE;
    }
    for (int i = 0; i < m_channels.GetCount(); ++i)
        if (static_cast<int>(m_channels.GetItemData(i)) == m_curve) m_channels.SetCurSel(i);
    for (const char* s : kLineStyles) m_lineStyles.AddString(s);
    for (const char* s : kSymbols) m_symbols.AddString(s);
    // The ranges must be set before LoadCurve moves the sliders.
    m_symbolSizeSlider.SetRange(1, 10);
    m_lineWidthSlider.SetRange(1, 5);
    LoadCurve(m_curve);
    return TRUE;
}

void CChannelStyleDlg::sampleFromControls()
{
    if (!m_sample) return;
    // GetCurSel gives -1 when nothing is selected; that becomes 0, the first entry.
    m_sample->m_lineStyle = std::max(0, m_lineStyles.GetCurSel());
    m_sample->m_symbol = std::max(0, m_symbols.GetCurSel());
    m_sample->m_symbolSize = m_symbolSizeSlider.GetPos();
    m_sample->m_lineWidth = m_lineWidthSlider.GetPos();
    m_sample->m_color = m_color;
    m_sample->Invalidate(FALSE);
}

// Needs a view with a document. It leaves m_changed alone, so the caller decides whether the curve
// counts as edited.
void CChannelStyleDlg::LoadCurve(int c)
{
    CPlotterAppData* data = m_view->GetDocument()->m_plotData;
    m_lineStyles.SetCurSel(data->GetCurveLineStyle(c));
    m_symbols.SetCurSel(data->GetCurveSymbolStyle(c));
    m_scaleMode = data->GetCurveScaleStyle(c);
    CheckDlgButton(IDC_CS_LINEAR, m_scaleMode == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_CS_LOG, m_scaleMode == 1 ? BST_CHECKED : BST_UNCHECKED);
    m_symbolSizeSlider.SetPos(data->GetCurveSymbolSize(c));
    m_lineWidthSlider.SetPos(data->GetCurveLineWidth(c));
    m_color = data->GetCurveColor(c);
    sampleFromControls();
}

void CChannelStyleDlg::WriteCurve(int c)
{
    CKVPlotterDoc* doc = m_view->GetDocument();
    CPlotterAppData* data = doc->m_plotData;
    // Guards against curve 0, the -1 of "no curve", and a number past the document's curves.
    if (c < 1 || c >= doc->GetCurveCount()) return;
    data->SetCurveLineStyle(c, static_cast<LINE_STYLE>(std::max(0, m_lineStyles.GetCurSel())));
    data->SetCurveSymbolStyle(c, static_cast<SYMBOL_STYLE>(std::max(0, m_symbols.GetCurSel())));
    data->SetCurveSymbolSize(c, m_symbolSizeSlider.GetPos());
    data->SetCurveLineWidth(c, m_lineWidthSlider.GetPos());
    data->SetCurveColor(c, m_color);
    // Null means no view is left out of the update.
    doc->UpdateAllViews(nullptr);
    m_view->Invalidate(FALSE);
    // Paints the plot now, while the modal dialog may still be open.
    m_view->UpdateWindow();
}

void CChannelStyleDlg::OnChannelChange()
{
    const int sel = m_channels.GetCurSel();
    if (sel < 0) return;
    // The controls still hold the old curve's values here, so they are written before m_curve
    // moves on. Going from an edited curve 1 to curve 3 writes 1, then loads 3.
    if (m_changed) WriteCurve(m_curve);
    m_curve = static_cast<int>(m_channels.GetItemData(sel));
    m_changed = FALSE;
    LoadCurve(m_curve);
    // LoadCurve has changed m_color, but the swatch is painted by OnPaint and needs its own
    // repaint.
    InvalidateRect(&m_swatch, FALSE);
}

void CChannelStyleDlg::OnLineStyleChange()
{
    sampleFromControls();
    // The flag matters only for a channel change; OnOK writes without asking it.
    m_changed = TRUE;
}

void CChannelStyleDlg::OnSymbolChange()
{
    sampleFromControls();
    m_changed = TRUE;
}

// Serves both sliders, and runs when the mouse lets go rather than at each step of a drag.
void CChannelStyleDlg::OnSliderReleased(NMHDR*, LRESULT* result)
{
    sampleFromControls();
    m_changed = TRUE;
    if (result) *result = 0;
}

void CChannelStyleDlg::OnColorClicked()
{
    {
        // The inner block releases the DC before the colour dialog starts its own message loop.
        CClientDC dc(this);
        RECT edge = m_swatch;
        dc.DrawEdge(&edge, EDGE_SUNKEN, BF_RECT);
    }
    CColorDialog dlg(m_color, CC_RGBINIT | CC_FULLOPEN, this);
    // Cancelling leaves the colour and m_changed as they were.
    if (dlg.DoModal() != IDOK) return;
    m_color = dlg.GetColor();
    Invalidate(FALSE);
    sampleFromControls();
    m_changed = TRUE;
}

void CChannelStyleDlg::OnPaint()
{
    // CPaintDC also validates the window; without it WM_PAINT would keep coming.
    CPaintDC dc(this);
    dc.FillSolidRect(&m_swatch, m_color);
    if (m_sample) m_sample->m_color = m_color;
}

void CChannelStyleDlg::OnOK()
{
    // Must precede the base call, which ends the dialog whose controls are read here.
    if (m_curve >= 1) WriteCurve(m_curve);
    CDialog::OnOK();
}
