/*
 * Lets the user choose the line and symbol style, previewing it in a small sample view.
 * OnInitDialog copies the document's style into the controls, the two colour members and the
 * sample. After that, each change goes to the sample alone and asks it to redraw. The document is
 * written in ApplyToDocument, which OnOK calls before the base class closes the dialog, so
 * cancelling leaves the document's style as it was. The sample exists only from OnInitDialog on,
 * which is why the handlers test its pointer.
 */
#include "DrawStyleDlg.h"

#include "SampleView.h"
#include "ZQGeoMapDoc.h"
#include "ZQGeoMapIds.h"
#include "ZQGeoMapView.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/dc.h"

namespace {
const KVDialogResource drawStyleDialog(
    {int(IDD_DRAW_STYLE),
     "Draw Style",
     260,
     170,
     "MS Sans Serif",
     8,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     {
         {-1, KVCtl::GroupBox, "Line", 7, 4, 150, 66},
         {-1, KVCtl::Static, "Line Style  :", 14, 18, 48, 8},
         {int(IDC_LINE_STYLE), KVCtl::ComboBox, "", 64, 16, 86, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {-1, KVCtl::Static, "Line Width :", 14, 34, 48, 8},
         {int(IDC_LINE_WIDTH), KVCtl::Slider, "", 62, 32, 90, 14, TBS_AUTOTICKS | WS_TABSTOP},
         {-1, KVCtl::Static, "Line Color : ", 14, 52, 48, 8},
         {int(IDC_LINE_COLOR), KVCtl::Static, "", 64, 50, 40, 12, SS_NOTIFY | SS_SUNKEN},
         {-1, KVCtl::GroupBox, "Symbol", 7, 74, 150, 66},
         {-1, KVCtl::Static, "Symbol Shape :", 14, 88, 52, 8},
         {int(IDC_SYMBOL_SHAPE), KVCtl::ComboBox, "", 67, 86, 88, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {-1, KVCtl::Static, "Symbol Size :", 14, 104, 48, 8},
         {int(IDC_SYMBOL_SIZE), KVCtl::Slider, "", 62, 102, 90, 14, TBS_NOTICKS | WS_TABSTOP},
         {-1, KVCtl::Static, "Symbol : ", 14, 122, 48, 8},
         {int(IDC_SYMBOL_COLOR), KVCtl::Static, "", 64, 120, 40, 12, SS_NOTIFY | SS_SUNKEN},
         {-1, KVCtl::Static, "Sample :", 164, 4, 60, 8},
         {int(IDC_SAMPLE), KVCtl::Static, "", 164, 14, 89, 90, SS_SUNKEN},
         {IDOK, KVCtl::PushButton, "OK", 147, 149, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 203, 149, 50, 14, WS_TABSTOP},
     }});

// The position in this list is the stored value: the combo index goes straight into m_nLineStyle,
// so 2 means "Dash Line". Reordering entries changes the meaning of existing values. The combo box
// has no CBS_SORT style, which would break the match.
const char* const kLineStyles[] = {"No Line", "Solid Line", "Dash Line", "Dot Line", "Dash-Dot Line"};
// Indexed in the same way by m_nSymbol: 0 draws none, 4 is the filled circle.
const char* const kSymbols[] = {"None",          "Transparent Circle", "Transparent Square", "Transparent Romb",
                                "Filled Circle", "Filled Square",      "Filled Romb",        "Chrest",
                                "Rotated Chrest"};
}  // namespace

// The colour fields are statics, which send STN_CLICKED only because the template gives them
// SS_NOTIFY. The sliders report through WM_HSCROLL and so share one handler.
BEGIN_MESSAGE_MAP(CDrawStyleDlg, CDialog)
ON_CBN_SELCHANGE(IDC_LINE_STYLE, &CDrawStyleDlg::OnLineStyleChange)
ON_CBN_SELCHANGE(IDC_SYMBOL_SHAPE, &CDrawStyleDlg::OnSymbolChange)
ON_WM_HSCROLL()
ON_CONTROL(STN_CLICKED, IDC_LINE_COLOR, &CDrawStyleDlg::OnLineColour)
ON_CONTROL(STN_CLICKED, IDC_SYMBOL_COLOR, &CDrawStyleDlg::OnSymbolColour)
ON_WM_PAINT()
END_MESSAGE_MAP()

CDrawStyleDlg::CDrawStyleDlg(CZQGeoMapView* view) : CDialog(IDD_DRAW_STYLE, view), m_pView(view)
{
}

CDrawStyleDlg::~CDrawStyleDlg()
{
    delete m_pSample;
}

void CDrawStyleDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SYMBOL_SIZE, m_symbolSize);
    DDX_Control(dx, IDC_LINE_WIDTH, m_lineWidth);
    DDX_Control(dx, IDC_SYMBOL_SHAPE, m_symbol);
    DDX_Control(dx, IDC_LINE_STYLE, m_lineStyle);
}

BOOL CDrawStyleDlg::OnInitDialog()
{
    // Has to come first: the base call runs DoDataExchange, which attaches the slider and combo
    // members used below.
    CDialog::OnInitDialog();
    // The colour fields: the statics' rectangles shrunk by 2 at the left and top and 1 at the right and bottom.
    for (auto [id, field] : {std::pair{IDC_LINE_COLOR, &m_lineField}, std::pair{IDC_SYMBOL_COLOR, &m_symbolField}})
        if (CWnd* item = GetDlgItem(int(id))) {
            // The rectangle arrives in screen coordinates; OnPaint and pickColour need it relative
            // to the dialog's client area.
            item->GetWindowRect(field);
            ScreenToClient(field);
            field->left += 2;
            field->top += 2;
            field->right -= 1;
            field->bottom -= 1;
        }
    RECT place{};
    // The static only marks where the sample goes: its rectangle is taken over and it is hidden so
    // that the two do not overlap.
    if (CWnd* frame = GetDlgItem(int(IDC_SAMPLE))) {
        frame->GetWindowRect(&place);
        ScreenToClient(&place);
        frame->ShowWindow(SW_HIDE);
    }
    m_pSample = new CSampleView;
    m_pSample->Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER, place, this, IDC_SAMPLE);
    // Called by hand because the view is created directly here, with no frame window to send the
    // initial update.
    m_pSample->OnInitialUpdate();

    m_lineStyle.ResetContent();
    for (const char* s : kLineStyles) m_lineStyle.AddString(s);
    m_symbol.ResetContent();
    for (const char* s : kSymbols) m_symbol.AddString(s);
    m_symbolSize.SetRange(1, 100, TRUE);
    m_lineWidth.SetRange(1, 5, TRUE);

    CZQGeoMapDoc* doc = m_pView ? m_pView->GetDocument() : nullptr;
    // Without a document the dialog still opens, with empty combo selections and both colours at
    // 0, which is black.
    if (!doc) return TRUE;
    m_lineStyle.SetCurSel(doc->m_nLineStyle);
    m_symbol.SetCurSel(doc->m_nSymbol);
    m_symbolSize.SetPos(doc->m_nSymbolSize);
    m_lineWidth.SetPos(doc->m_nLineWidth);
    m_crLine = doc->m_crLine;
    m_crSymbol = doc->m_crSymbol;
    m_pSample->m_nLineStyle = doc->m_nLineStyle;
    m_pSample->m_nSymbol = doc->m_nSymbol;
    // Read back from the slider instead of the document, so the sample shows the value the
    // slider's range allows: a stored line width of 9 appears as 5.
    m_pSample->m_nSymbolSize = m_symbolSize.GetPos();
    m_pSample->m_nLineWidth = m_lineWidth.GetPos();
    m_pSample->m_crLine = m_crLine;
    m_pSample->m_crSymbol = m_crSymbol;
    m_pSample->Invalidate();
    return TRUE;
}

void CDrawStyleDlg::OnLineStyleChange()
{
    if (!m_pSample) return;
    m_pSample->m_nLineStyle = m_lineStyle.GetCurSel();
    m_pSample->Invalidate();
}

void CDrawStyleDlg::OnSymbolChange()
{
    if (!m_pSample) return;
    m_pSample->m_nSymbol = m_symbol.GetCurSel();
    m_pSample->Invalidate();
}

// Both positions are read again on each scroll, so it does not matter which slider moved and the
// arguments can be ignored.
void CDrawStyleDlg::OnHScroll(UINT, UINT, CWnd*)
{
    if (!m_pSample) return;
    m_pSample->m_nSymbolSize = m_symbolSize.GetPos();
    m_pSample->m_nLineWidth = m_lineWidth.GetPos();
    m_pSample->Invalidate();
}

// The colour parameter refers to m_crLine or m_crSymbol itself, so assigning it updates the member
// before both are copied to the sample. Cancelling the colour dialog leaves the member unchanged.
void CDrawStyleDlg::pickColour(const CRect& field, COLORREF& colour)
{
    {
        // The inner block releases the device context before the modal colour dialog starts.
        CClientDC dc(this);
        CRect edge = field;
        dc.DrawEdge(&edge, EDGE_SUNKEN, BF_RECT);
    }
    CColorDialog dlg(colour, CC_RGBINIT | CC_FULLOPEN, this);
    if (dlg.DoModal() != IDOK) return;
    colour = dlg.GetColor();
    // No background erase is needed, since OnPaint fills both fields completely.
    Invalidate(FALSE);
    if (m_pSample) {
        m_pSample->m_crLine = m_crLine;
        m_pSample->m_crSymbol = m_crSymbol;
        m_pSample->Invalidate();
    }
}

void CDrawStyleDlg::OnLineColour()
{
    pickColour(m_lineField, m_crLine);
}

void CDrawStyleDlg::OnSymbolColour()
{
    pickColour(m_symbolField, m_crSymbol);
}

void CDrawStyleDlg::OnPaint()
{
    // Constructing the paint context also validates the update region; without it Windows would
    // keep sending WM_PAINT.
    CPaintDC dc(this);
    dc.FillSolidRect(&m_lineField, m_crLine);
    dc.FillSolidRect(&m_symbolField, m_crSymbol);
    if (m_pSample) {
        m_pSample->m_crLine = m_crLine;
        m_pSample->m_crSymbol = m_crSymbol;
    }
}

void CDrawStyleDlg::ApplyToDocument()
{
    CZQGeoMapDoc* doc = m_pView ? m_pView->GetDocument() : nullptr;
    // A non-null document implies a non-null m_pView, so the view calls below need no test of
    // their own.
    if (!doc) return;
    doc->m_nLineStyle = m_lineStyle.GetCurSel();
    doc->m_nSymbol = m_symbol.GetCurSel();
    m_pView->SetSymbolButtonImage(doc->m_nSymbol);
    doc->m_nSymbolSize = m_symbolSize.GetPos();
    doc->m_nLineWidth = m_lineWidth.GetPos();
    doc->m_crSymbol = m_crSymbol;
    doc->m_crLine = m_crLine;
    m_pView->Invalidate(FALSE);
}

void CDrawStyleDlg::OnOK()
{
    // Runs before the base call because the style is read from the controls, which must still have
    // their windows.
    ApplyToDocument();
    CDialog::OnOK();
}
