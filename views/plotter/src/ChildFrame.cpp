/*
 * Builds the plotter's window and links its two panes to the document. The frame creates both
 * views by registered class name, gives each a pointer back to itself and makes the plot the
 * active view. The Y pane draws the scale of the current curve at the height the document sets for
 * the plot, and also passes incoming messages on to the document. The window placement goes out
 * through the pane at session end and comes back through the frame, both by way of the view host.
 */
#include "ChildFrame.h"

#include <QSplitter>

#include "PlotterDoc.h"
#include "PlotterView.h"
#include "kv/plotter/KVPlotter.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/view_host.h"
#include "kv/user_messages.h"

// The frame is made by name; the name carries the library's prefix so that it meets no other view's frame.
static KVClassRegistration kvRegisterPlotterFrame("KVPlotter.CChildFrame",
                                                  [] { return static_cast<CCmdTarget*>(new CChildFrame); });
static KVClassRegistration kvRegisterVarSplit("KVPlotter.CVarSplitView",
                                              [] { return static_cast<CCmdTarget*>(new CVarSplitView); });
// CreateView in OnCreateClient asks for the class by this string, so the two must match exactly;
// the same holds for the plot view below.
static KVClassRegistration kvRegisterYPane("KVPlotter.CKVYPaneView",
                                           [] { return static_cast<CCmdTarget*>(new CKVYPaneView); });
static KVClassRegistration kvRegisterPlot("KVPlotter.CKVPlotterView",
                                          [] { return static_cast<CCmdTarget*>(new CKVPlotterView); });

// ------------------------------------------------------------------------------------------------ splitter

void CPlotSplitter::SetMode(int mode)
{
    m_mode = mode;
    // Modes other than 2 set the width to what it already is. If Widget() is no QSplitter, only
    // m_mode is stored.
    if (auto* s = dynamic_cast<QSplitter*>(Widget())) s->setHandleWidth(mode == 2 ? 4 : s->handleWidth());
}

void CPlotSplitter::KeepFirstColumn(int width)
{
    auto* s = dynamic_cast<QSplitter*>(Widget());
    // Both panes must exist, as the calls below address them by index 0 and 1.
    if (!s || s->count() < 2) return;
    // The Y pane keeps its width when the frame is sized; the plot takes the rest.
    s->setStretchFactor(0, 0);
    s->setStretchFactor(1, 1);
    // setSizes does not widen the splitter itself; sizes that add up to more than it has are
    // fitted to it.
    s->setSizes({width, 100000});
}

// Gives 4 after SetMode(2), and 0 when there is no QSplitter to ask.
int CPlotSplitter::BarWidth() const
{
    auto* s = dynamic_cast<QSplitter*>(Widget());
    return s ? s->handleWidth() : 0;
}

// ------------------------------------------------------------------------------------------------ frame

BEGIN_MESSAGE_MAP(CChildFrame, CMDIChildWnd)
ON_COMMAND(ID_PLOT_STYLE, &CChildFrame::OnPlotStyle)
ON_COMMAND(ID_PLOT_ZOOM, &CChildFrame::OnNothing)
ON_COMMAND(ID_PLOT_HOME, &CChildFrame::OnNothing)
ON_COMMAND(ID_PLOT_X_CHANNEL, &CChildFrame::OnNothing)
ON_COMMAND(ID_PLOT_X_SCALING, &CChildFrame::OnNothing)
ON_COMMAND(ID_PLOT_PANEL, &CChildFrame::OnNothing)
END_MESSAGE_MAP()

CChildFrame::CChildFrame() : m_splitter(new CPlotSplitter)
{
}

CChildFrame::~CChildFrame()
{
    // The frame owns the splitter from its constructor on, so m_splitter is never null in the
    // other methods.
    delete m_splitter;
}

// The order matters: first the splitter, then the panes, then their widths and links. Any failure
// returns FALSE, which makes the creation of the window fail.
BOOL CChildFrame::OnCreateClient(void*, CCreateContext* context)
{
    if (!m_splitter->CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST)) return FALSE;
    m_splitter->SetMode(2);
    if (!m_splitter->CreateView(0, 0, "KVPlotter.CKVYPaneView", CSize(80, 0), context)) return FALSE;
    if (!m_splitter->CreateView(0, 1, "KVPlotter.CKVPlotterView", CSize(0, 0), context)) return FALSE;
    // GetPane returns a general window, so the casts also check that the names produced the
    // expected classes.
    auto* pane = dynamic_cast<CKVYPaneView*>(m_splitter->GetPane(0, 0));
    auto* plot = dynamic_cast<CKVPlotterView*>(m_splitter->GetPane(0, 1));
    if (!pane || !plot) return FALSE;
    // Has an effect only once both panes are in the splitter.
    m_splitter->KeepFirstColumn(80);
    pane->OnInitialUpdate();
    pane->m_frame = this;
    // The plot gets its frame before its initial update, so the pointer is already usable there.
    // The Y pane's initial update does not need it.
    plot->m_frame = this;
    plot->OnInitialUpdate();
    // Commands and keyboard input go to the plot first, not to the scale beside it.
    SetActiveView(plot);
    return TRUE;
}

CKVPlotterView* CChildFrame::PlotView() const
{
    return dynamic_cast<CKVPlotterView*>(m_splitter->GetPane(0, 1));
}

void CChildFrame::OnPlotStyle()
{
    // Hands the command on to the plot, so it does not depend on which pane is active.
    if (CKVPlotterView* plot = PlotView()) plot->OnStyle();
}

void CChildFrame::RestorePlacement()
{
    // Without a view host the frame keeps the placement it was created with.
    if (CViewHost* host = KVGetViewHost()) host->TakePlacement(KVViewKind::Plotter, *this);
}

// ------------------------------------------------------------------------------------------------ placeholder

BEGIN_MESSAGE_MAP(CVarSplitView, CView)
ON_COMMAND(ID_PLOT_STYLE, &CVarSplitView::OnStyle)
END_MESSAGE_MAP()

// ------------------------------------------------------------------------------------------------ Y pane

BEGIN_MESSAGE_MAP(CKVYPaneView, CView)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_MESSAGE(UM_SESSION_END, &CKVYPaneView::OnSessionEnd)
ON_MESSAGE(UM_SHOW_CURRENT_COLUMN, &CKVYPaneView::OnShowCurrentColumn)
ON_MESSAGE(UM_REMOVE_CURRENT_COLUMN, &CKVYPaneView::OnRemoveColumn)
ON_MESSAGE(UM_REFRESH_CHANNEL_DATA, &CKVYPaneView::OnRefreshChannelData)
ON_MESSAGE(UM_REFRESH_CUR_LOC, &CKVYPaneView::OnRefreshCurLoc)
ON_UPDATE_COMMAND_UI(ID_PLOT_STYLE, &CKVYPaneView::OnUpdateStyle)
END_MESSAGE_MAP()

CKVYPaneView::CKVYPaneView() = default;

void CKVYPaneView::OnInitialUpdate()
{
    // OnCreateClient calls this directly, and a framework's usual initial update of all views may
    // call it again; the flag makes any later call do nothing.
    if (m_initialised) return;
    m_initialised = TRUE;
    m_doc = dynamic_cast<CKVPlotterDoc*>(GetDocument());
    CView::OnInitialUpdate();
}

void CKVYPaneView::OnPaint()
{
    KVPaintDoubleBuffered(this);
}

void CKVYPaneView::OnDraw(CDC* dc)
{
    dc->SetBkColor(RGB(255, 255, 255));
    dc->SetBkMode(TRANSPARENT);
    GetClientRect(&m_client);
    // Without a document there are no margins and no curve, so nothing is drawn.
    if (!m_doc) return;
    m_left = m_client.left;
    m_right = m_client.right;
    // A value of 1 or more is a position in the pane; zero or less is counted from the client
    // edge. With a client bottom of 500, -40 gives 460, while 300 stays 300.
    m_bottom = m_doc->m_plotBottom >= 1 ? m_doc->m_plotBottom : m_client.bottom + m_doc->m_plotBottom;
    // The same rule from the upper edge, with the sign turned: for a client top of 0, -10 gives
    // 10.
    m_top = m_doc->m_plotTop >= 1 ? m_doc->m_plotTop : m_client.top - m_doc->m_plotTop;
    m_yFontHeight = m_doc->m_yFontHeight;
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&black);
    // The base line is drawn across the whole width even when there is no curve to scale.
    dc->MoveTo(m_left, m_bottom);
    dc->LineTo(m_right, m_bottom);
    // A scale needs a curve besides curve 0.
    if (m_doc->GetCurveCount() >= 2) {
        const int curve = m_doc->CurrentCurve();
        CFont font;
        font.CreateFontIndirect(&m_doc->m_yFont);
        CFont* oldFont = dc->SelectObject(&font);
        // A scale shared by the curves is black; otherwise its colour tells which curve it belongs
        // to.
        dc->SetTextColor(m_doc->m_sameScale ? RGB(0, 0, 0) : m_doc->GetCurveColor(curve));
        DrawCurveScale(dc, m_doc, curve, m_right, m_bottom, m_top, 7, m_left, m_yFontHeight,
                       m_client.right - m_client.left);
        // Taken out of the DC before the local font is destroyed, as is the pen below.
        dc->SelectObject(oldFont);
    }
    dc->SelectObject(oldPen);
}

void CKVYPaneView::SavePlacement()
{
    CViewHost* host = KVGetViewHost();
    // m_frame is null until OnCreateClient has linked the pane; nothing is saved before that.
    if (host && m_frame) host->SavePlacement(KVViewKind::Plotter, *m_frame);
}

LRESULT CKVYPaneView::OnSessionEnd(WPARAM, LPARAM)
{
    // Saved first, while the frame is still there to be measured. Closing comes last, and no
    // member is touched after it.
    SavePlacement();
    if (m_doc) m_doc->CloseForReal();
    return 0;
}

// The channel comes in the LPARAM; the WPARAM is not used.
LRESULT CKVYPaneView::OnShowCurrentColumn(WPARAM, LPARAM channel)
{
    if (m_doc) m_doc->ShowColumnMessage(channel);
    return 0;
}

LRESULT CKVYPaneView::OnRemoveColumn(WPARAM, LPARAM channel)
{
    if (m_doc) m_doc->RemoveColumnMessage(channel);
    return 0;
}

LRESULT CKVYPaneView::OnRefreshChannelData(WPARAM flag, LPARAM channel)
{
    Invalidate(FALSE);
    // Repaints the scale at once instead of waiting for the message queue.
    UpdateWindow();
    // The document takes a single code, so both message parameters are combined into one first.
    if (m_doc) m_doc->RefreshChannelData(CKVPlotterDoc::RefreshCode(flag, channel));
    return 0;
}

LRESULT CKVYPaneView::OnRefreshCurLoc(WPARAM, LPARAM)
{
    if (m_doc) m_doc->CurrentLocationChanged();
    return 0;
}
