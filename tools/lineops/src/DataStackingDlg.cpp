/*
 * Runs the stacking dialog: it opens the input survey, plots a chosen channel against a fiducial,
 * stacks on request and shows the result in a second pane. Input and result stay open as two
 * files, and loadPanes feeds both to the view with the same channel and line. A new result is
 * written beside the input under its name plus "~"; saving moves it to a chosen name, and closing
 * the dialog deletes it if it still bears the "~". Handlers that depend on typed values or check
 * boxes call UpdateData(TRUE) first, because the members lag behind the controls until then.
 */
#include "DataStackingDlg.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "StackDataView.h"
#include "ToolFiles.h"
#include "ValueConvert.h"
#include "kv/lineops/LineOps.h"
#include "kv/sys/copy.h"
#include "kv/ui/app.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

// Without ES_NUMBER these edits accept any text, which is why typedInt has to check what was
// typed.
constexpr DWORD kNumber = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kShown = ES_AUTOHSCROLL | ES_READONLY | WS_BORDER;

// The etched marker frame ends at y = 114. The line and segment rows, the plot and the cursor
// field lie below it, in the part that belongs to the expanded dialog.
const KVDialogResource stackingDialog(
    {IDD_DATA_STACKING,
     "Data Stacking",
     330,
     290,
     "MS Sans Serif",
     8,
     WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
     {
         {IDC_DS_MARKER, KVCtl::Static, "", 2, 2, 326, 112, SS_ETCHEDFRAME},
         {-1, KVCtl::Static, "Number of Stacks:", 7, 9, 100, 8},
         {IDC_DS_STACKS, KVCtl::Edit, "", 110, 7, 50, 12, kNumber},
         {-1, KVCtl::Static, "Number of Samplings in Stack:", 7, 24, 102, 8},
         {IDC_DS_SAMPLINGS, KVCtl::Edit, "", 110, 22, 50, 12, kNumber},
         {-1, KVCtl::Static, "Fiducial Channel:", 7, 39, 100, 8},
         {IDC_DS_FIDUCIAL, KVCtl::ComboBox, "", 110, 37, 100, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {-1, KVCtl::Static, "Start Point", 7, 54, 45, 8},
         {IDC_DS_START_POINT, KVCtl::Edit, "", 55, 52, 40, 12, kShown},
         {-1, KVCtl::Static, "Start Fiducial", 105, 54, 48, 8},
         {IDC_DS_START_FIDUCIAL, KVCtl::Edit, "", 155, 52, 55, 12, kShown},
         {-1, KVCtl::Static, "Total Number of Points:", 7, 69, 100, 8},
         {IDC_DS_TOTAL_POINTS, KVCtl::Edit, "", 110, 67, 50, 12, kShown},
         {-1, KVCtl::Static, "Number of Profiles:", 170, 69, 70, 8},
         {IDC_DS_LINES, KVCtl::Edit, "", 240, 67, 40, 12, kShown},
         {IDC_DS_SEPARATE_LINES, KVCtl::CheckBox, "Process All Lines Separately", 7, 84, 150, 10,
          BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDC_DS_DISPLAY_DATA, KVCtl::CheckBox, "Display Data", 170, 84, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDC_DS_DISPLAY_CHANNEL, KVCtl::ComboBox, "", 232, 83, 91, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {IDC_DS_PROGRESS, KVCtl::Progress, "", 7, 100, 316, 8, PBS_SMOOTH},
         {IDC_DS_STACK, KVCtl::PushButton, "Stack", 270, 7, 53, 14, WS_TABSTOP},
         {IDC_DS_SAVE, KVCtl::PushButton, "Save Results", 270, 24, 53, 14, WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Exit", 270, 41, 53, 14, WS_TABSTOP},
         {-1, KVCtl::Static, "Line", 7, 122, 20, 8},
         {IDC_DS_LINE, KVCtl::ComboBox, "", 30, 120, 40, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {IDC_DS_LINE_SPIN, KVCtl::Spin, "", 71, 120, 10, 12, UDS_ARROWKEYS},
         {-1, KVCtl::Static, "Display Data Segment Number", 95, 122, 108, 8},
         {IDC_DS_SEGMENTS, KVCtl::Edit, "", 205, 120, 30, 12, kNumber},
         {IDC_DS_SEGMENT, KVCtl::ComboBox, "", 240, 120, 40, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {IDC_DS_SEGMENT_SPIN, KVCtl::Spin, "", 281, 120, 10, 12, UDS_ARROWKEYS},
         {IDC_DS_PLOT, KVCtl::Static, "", 7, 137, 316, 130, SS_SUNKEN},
         {IDC_DS_CURSOR, KVCtl::Edit, "", 165, 272, 158, 12, kShown},
     }});

// A whole number typed into an edit, or false for anything else (empty, a fraction, beyond an int).
bool typedInt(CWnd* dialog, int id, long long& value)
{
    // Reads the control itself and leaves the dialog's members untouched. On false, value may
    // already have been overwritten, so callers must test the return first.
    const std::string text = dialog->GetDlgItemText(id);
    const char* s = text.c_str();
    while (*s == ' ') ++s;
    if (!*s) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(s, &end, 10);
    // strtoll sets errno when the number is beyond a long long, and leaves end at s when there
    // were no digits at all.
    if (errno || end == s) return false;
    while (*end == ' ') ++end;
    // Only blanks may follow the number: "12 " passes, while "12.5" stops at the point and is
    // refused.
    return *end == '\0' && value >= INT32_MIN && value <= INT32_MAX;
}

bool endsWithTilde(const std::string& path)
{
    return !path.empty() && path.back() == '~';
}

}  // namespace

BEGIN_MESSAGE_MAP(CDataStackingDlg, CExpandingDlg)
ON_BN_CLICKED(IDC_DS_DISPLAY_DATA, &CDataStackingDlg::OnDisplayDataClicked)
ON_BN_CLICKED(IDC_DS_STACK, &CDataStackingDlg::OnStackClicked)
ON_EN_CHANGE(IDC_DS_STACKS, &CDataStackingDlg::OnParametersChanged)
ON_EN_CHANGE(IDC_DS_SAMPLINGS, &CDataStackingDlg::OnParametersChanged)
ON_CBN_SELCHANGE(IDC_DS_DISPLAY_CHANNEL, &CDataStackingDlg::OnDisplayChannelChanged)
ON_CBN_SELCHANGE(IDC_DS_FIDUCIAL, &CDataStackingDlg::OnFiducialChanged)
ON_BN_CLICKED(IDC_DS_SAVE, &CDataStackingDlg::OnSaveClicked)
ON_NOTIFY(UDN_DELTAPOS, IDC_DS_SEGMENT_SPIN, &CDataStackingDlg::OnSegmentSpin)
ON_CBN_SELCHANGE(IDC_DS_SEGMENT, &CDataStackingDlg::OnSegmentChanged)
ON_BN_CLICKED(IDC_DS_SEPARATE_LINES, &CDataStackingDlg::OnSeparateLinesClicked)
ON_NOTIFY(UDN_DELTAPOS, IDC_DS_LINE_SPIN, &CDataStackingDlg::OnLineSpin)
ON_CBN_SELCHANGE(IDC_DS_LINE, &CDataStackingDlg::OnLineChanged)
ON_MESSAGE(UM_STACK_CURSOR, &CDataStackingDlg::OnStackCursor)
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CDataStackingDlg::CDataStackingDlg(CWnd* parent)
    : CExpandingDlg(IDD_DATA_STACKING, parent, IDC_DS_MARKER, IDC_DS_DISPLAY_DATA)
{
}

CDataStackingDlg::~CDataStackingDlg()
{
    // OnDestroy clears m_view, so this branch is for a view that did not go through it.
    // Auto-deletion is switched off first, or the view could delete itself a second time while its
    // window goes down.
    if (m_view) {
        m_view->m_bAutoDelete = false;
        delete m_view;
    }
    m_input.CloseCurFile();
    m_result.CloseCurFile();
}

void CDataStackingDlg::DoDataExchange(CDataExchange* dx)
{
    CExpandingDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_DS_PROGRESS, m_progress);
    DDX_Control(dx, IDC_DS_LINE_SPIN, m_lineSpin);
    DDX_Control(dx, IDC_DS_SEGMENT_SPIN, m_segmentSpin);
    DDX_Control(dx, IDC_DS_LINE, m_line);
    DDX_Control(dx, IDC_DS_SEGMENT, m_segment);
    DDX_Control(dx, IDC_DS_FIDUCIAL, m_fiducial);
    DDX_Control(dx, IDC_DS_DISPLAY_CHANNEL, m_displayChannel);
    DDX_Text(dx, IDC_DS_STACKS, m_stacks);
    DDX_Text(dx, IDC_DS_SAMPLINGS, m_samplings);
    DDX_Check(dx, IDC_DS_DISPLAY_DATA, m_displayData);
    DDX_Text(dx, IDC_DS_TOTAL_POINTS, m_totalPoints);
    DDX_Text(dx, IDC_DS_SEGMENTS, m_segments);
    DDX_Check(dx, IDC_DS_SEPARATE_LINES, m_separateLines);
    DDX_Text(dx, IDC_DS_LINES, m_lines);
    DDX_Text(dx, IDC_DS_CURSOR, m_cursorText);
    DDX_Text(dx, IDC_DS_START_POINT, m_startPoint);
    // The start fiducial is only shown: its field is read-only.
    if (!dx->m_bSaveAndValidate) showStartFiducial();
}

// A fiducial channel without a first value (a text channel, a missing reading) leaves the field empty.
void CDataStackingDlg::showStartFiducial()
{
    if (kvlineops::IsMissing(m_startFiducial)) {
        SetDlgItemText(IDC_DS_START_FIDUCIAL, "");
        return;
    }
    // A separate exchange object writes this one field; UpdateData(FALSE) would rewrite the others
    // as well, including numbers still being typed.
    CDataExchange dx(this, FALSE);
    DDX_Text(&dx, IDC_DS_START_FIDUCIAL, m_startFiducial);
}

BOOL CDataStackingDlg::OnInitDialog()
{
    CExpandingDlg::OnInitDialog();
    // Nothing can be stacked, saved or displayed yet. updateStackButton, Stack and
    // OnDisplayDataClicked enable these controls later.
    for (int id : {IDC_DS_STACK, IDC_DS_SAVE, IDC_DS_DISPLAY_CHANNEL})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(FALSE);

    // A failed open doesn't end the dialog: it comes up with empty channel lists, zero totals and
    // the Stack button disabled.
    const bool opened = kvlineops::OpenWholeSurvey(m_input, m_inputPath, SVY_READ_ONLY, GetSafeHwnd());
    if (!opened) AfxMessageBox("File could not be open");
    for (int c = 0; opened && c < m_input.GetChannelNumber(); ++c) {
        const std::string name = m_input.GetChannelName(c);
        // The channel's index travels as item data, so loadPanes doesn't depend on an entry's
        // position in the list.
        m_fiducial.SetItemData(m_fiducial.AddString(name), static_cast<DWORD_PTR>(c));
        m_displayChannel.SetItemData(m_displayChannel.AddString(name), static_cast<DWORD_PTR>(c));
    }

    // Fetched before the view exists, because the view is created below with the same control id.
    // The placeholder stays as the anchored rectangle that placeView copies.
    m_plotPlace = GetDlgItem(IDC_DS_PLOT);
    if (CWnd* cursor = GetDlgItem(IDC_DS_CURSOR)) AnchorControl(cursor->GetSafeHwnd(), 50, 100, 100, 100);
    if (m_plotPlace) AnchorControl(m_plotPlace->GetSafeHwnd(), 0, 0, 100, 100);

    CRect place;
    if (m_plotPlace) {
        m_plotPlace->GetWindowRect(&place);
        ScreenToClient(&place);
    }
    // Pane 0 is for the input and pane 1 for the result; loadPanes and Stack rely on this order.
    // Both panes must exist before loadFiducial runs below.
    m_view = new CStackDataView(this);
    m_view->Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER, place, this, IDC_DS_PLOT);
    m_view->AddPane("");
    m_view->SetCurveColour(0, 0x0000FF);
    m_view->AddPane("");
    m_view->SetCurveColour(1, 0xFF0000);
    m_view->OnInitialUpdate();

    if (opened && m_fiducial.GetCount() > 0) {
        m_fiducial.SetCurSel(0);
        loadFiducial();
    }
    DisableMinTrackSize();
    // The dialog starts collapsed. applyState reads IsExtended, so it has to come after Expand.
    Expand(FALSE);
    applyState();

    m_totalPoints = opened ? m_input.GetTotalLocationNum(0) : 0;
    m_segments = m_view->GetSegmentCount();
    m_lines = opened ? m_input.GetProfileNumber() : 0;
    for (int l = 1; l <= m_lines; ++l) m_line.AddString(std::to_string(l));
    if (m_lines > 0) m_line.SetCurSel(0);
    // With a single line, separate and joint processing cover the same records, so the choice is
    // taken away.
    if (m_lines == 1)
        if (CWnd* w = GetDlgItem(IDC_DS_SEPARATE_LINES)) w->EnableWindow(FALSE);
    // Sends the totals set above to the controls. It precedes updateStackButton, which reads the
    // text of the edits rather than the members.
    UpdateData(FALSE);
    fillSegments();
    m_segmentSpin.SetBuddy(&m_segment);
    m_segmentSpin.SetRange32(0, m_segment.GetCount());
    m_lineSpin.SetBuddy(&m_line);
    m_lineSpin.SetRange32(0, m_line.GetCount());
    m_progress.SetRange(0, 100);
    m_progress.SetPos(0);
    updateStackButton();
    return TRUE;
}

// ---------------------------------------------------------------------------------------------- display

int CDataStackingDlg::selectedLine() const
{
    // -1 means the whole file as one run. Without a selection GetCurSel returns -1 too, so it is
    // raised to 0 lest separate lines turn into the whole file.
    return m_separateLines ? std::max(m_line.GetCurSel(), 0) : -1;
}

// The channel chosen in the combo as X or Y of pane 0 (the input, unless input is false: it holds that already) and,
// with a result open, of pane 1.
bool CDataStackingDlg::loadPanes(CComboBox& combo, int isY, bool input)
{
    const int sel = combo.GetCurSel();
    if (sel < 0 || !m_input.IsFileOpen()) return false;
    const int channel = static_cast<int>(combo.GetItemData(sel));
    const bool text = m_input.GetChannelDataType(channel) == DT_TEXT;
    // Text can't be drawn as a curve, so the panes keep what they show and the caller skips its
    // redraw.
    if (isY && text) return false;
    const int line = selectedLine();
    auto put = [&](CKVFileUtil& file, int pane) {
        // A text channel gives no fiducial: the panes have no positions to plot at.
        if (text) {
            if (CStackPlotPane* p = m_view->GetPane(pane)) p->SetX(nullptr);
            return;
        }
        long count = 0;
        double* raw = nullptr;
        file.FillDblArrTotalChanData(channel, count, raw, 0, line);
        // The array filled by the file is freed when the lambda returns, after SetData has been
        // given it.
        std::unique_ptr<double[]> owned(raw);
        if (raw) m_view->SetData(isY, pane, raw, static_cast<int>(count));
    };
    if (input) put(m_input, 0);
    // The same line number is used for both files. That holds because a separate-lines result has
    // one line for each input line, in the same order.
    if (m_result.IsFileOpen()) put(m_result, 1);
    return true;
}

void CDataStackingDlg::loadFiducial(bool input)
{
    // Without a selected channel or an open input, the segments and the start fields stay as they
    // were.
    if (!loadPanes(m_fiducial, 0, input)) return;
    // Segments are worked out from the positions just loaded, so this must follow loadPanes and
    // precede the redraw.
    m_view->ComputeSegments();
    m_view->Invalidate();
    m_startPoint = 0;
    m_startFiducial = m_view->GetPane(0)->GetX(0);
    // Only these two: what the user typed elsewhere stays.
    CDataExchange dx(this, FALSE);
    DDX_Text(&dx, IDC_DS_START_POINT, m_startPoint);
    showStartFiducial();
}

void CDataStackingDlg::loadDisplayChannel(bool input)
{
    if (loadPanes(m_displayChannel, 1, input)) m_view->Invalidate();
}

void CDataStackingDlg::fillSegments()
{
    // The list holds at least one entry, so the selection set below is valid even without a view.
    // With a single segment there is nothing to choose and the controls are disabled.
    const int count = m_view ? m_view->GetSegmentCount() : 1;
    m_segment.ResetContent();
    const BOOL several = count > 1;
    if (CWnd* w = GetDlgItem(IDC_DS_SEGMENTS)) w->EnableWindow(several && IsExtended());
    for (int s = 1; s <= std::max(count, 1); ++s) m_segment.AddString(std::to_string(s));
    m_segment.SetCurSel(0);
    m_segment.EnableWindow(several && IsExtended());
    m_segmentSpin.EnableWindow(several && IsExtended());
    m_segmentSpin.SetRange32(0, m_segment.GetCount());
}

void CDataStackingDlg::showSegment()
{
    const int s = m_segment.GetCurSel(), count = m_segment.GetCount();
    CStackPlotPane* first = m_view ? m_view->GetPane(0) : nullptr;
    if (s < 0 || count < 1 || !first) return;
    double xmin = 0, xmax = 0;
    first->GetXExtent(xmin, xmax);
    // The input's extent is cut into equal parts: from 0 to 100 with 4 segments, the second one (s
    // = 1) shows 25 to 50. The result pane gets the same range, so the two curves can be compared
    // place by place.
    const double w = (xmax - xmin) / count;
    for (int p = 0; p < m_view->GetPaneCount(); ++p) m_view->GetPane(p)->SetXRange(xmin + s * w, xmin + (s + 1) * w);
    m_view->Invalidate();
}

void CDataStackingDlg::reloadPlot()
{
    CWaitCursor wait;
    // Brings in the check box state before selectedLine uses it. If a field doesn't validate, the
    // present plot is kept.
    if (!UpdateData(TRUE)) return;
    m_view->Clear();
    applyState();
    loadFiducial();
    loadDisplayChannel();
    // The count is known only once the fiducial is loaded. It goes to the edit first, then
    // fillSegments rebuilds the list and returns to the first segment.
    m_segments = m_view->GetSegmentCount();
    UpdateData(FALSE);
    fillSegments();
}

// The controls that follow the state, the lines and the segments.
void CDataStackingDlg::applyState()
{
    // A line can be picked only when the plot is visible, the file has several lines and they are
    // handled separately; otherwise selectedLine ignores the choice.
    const BOOL lines = IsExtended() && m_lines > 1 && m_separateLines;
    m_line.EnableWindow(lines);
    m_lineSpin.EnableWindow(lines);
    if (CWnd* cursor = GetDlgItem(IDC_DS_CURSOR)) {
        cursor->ShowWindow(IsExtended() ? SW_SHOW : SW_HIDE);
        cursor->EnableWindow(IsExtended());
    }
    const BOOL several = IsExtended() && m_view && m_view->GetSegmentCount() > 1;
    if (CWnd* w = GetDlgItem(IDC_DS_SEGMENTS)) w->EnableWindow(several);
    m_segment.EnableWindow(several);
    m_segmentSpin.EnableWindow(several);
}

void CDataStackingDlg::OnDisplayDataClicked()
{
    if (!UpdateData(TRUE)) return;
    m_displayChannel.EnableWindow(m_displayData ? TRUE : FALSE);
    Expand(m_displayData ? TRUE : FALSE);
    // Comes after Expand, since the state of these controls depends on whether the dialog is
    // extended.
    applyState();
}

void CDataStackingDlg::OnDisplayChannelChanged()
{
    loadDisplayChannel();
}

void CDataStackingDlg::OnFiducialChanged()
{
    loadFiducial();
}

void CDataStackingDlg::OnSegmentSpin(NMHDR* hdr, LRESULT* result)
{
    const auto* ud = reinterpret_cast<const NMUPDOWN*>(hdr);
    // The new position is derived from the list's selection and the direction alone, not from the
    // spin's own position. A step beyond either end is ignored; there is no wrap-around.
    const int next = m_segment.GetCurSel() + (ud->iDelta > 0 ? 1 : -1);
    if (next >= 0 && next < m_segment.GetCount()) {
        m_segment.SetCurSel(next);
        showSegment();
    }
    if (result) *result = 0;
}

void CDataStackingDlg::OnSegmentChanged()
{
    showSegment();
}

void CDataStackingDlg::OnSeparateLinesClicked()
{
    reloadPlot();
}

void CDataStackingDlg::OnLineSpin(NMHDR* hdr, LRESULT* result)
{
    const auto* ud = reinterpret_cast<const NMUPDOWN*>(hdr);
    const int next = m_line.GetCurSel() + (ud->iDelta > 0 ? 1 : -1);
    // A step past the first or last line does nothing, which also avoids a needless reload of the
    // data.
    if (next >= 0 && next < m_line.GetCount()) {
        m_line.SetCurSel(next);
        reloadPlot();
    }
    if (result) *result = 0;
}

void CDataStackingDlg::OnLineChanged()
{
    reloadPlot();
}

LRESULT CDataStackingDlg::OnStackCursor(WPARAM, LPARAM lParam)
{
    // The message carries a pointer to two doubles, x and then y, read before the handler returns.
    const auto* xy = reinterpret_cast<const double*>(lParam);
    if (!xy) return 0;
    char text[128];
    // %f writes large values out in full, over 300 digits at the extreme; snprintf cuts the text
    // to the buffer instead of running past it.
    std::snprintf(text, sizeof text, "x = %f, y = %f", xy[0], xy[1]);
    m_cursorText = text;
    // Only this field is written. Its text is kept in the member too, so a later UpdateData(FALSE)
    // puts the same text back.
    SetDlgItemText(IDC_DS_CURSOR, m_cursorText);
    return 0;
}

void CDataStackingDlg::placeView()
{
    // Size messages can arrive before OnInitDialog has made the view and after OnDestroy has
    // cleared it.
    if (!m_view || !m_view->GetSafeHwnd() || !m_plotPlace) return;
    CRect place;
    m_plotPlace->GetWindowRect(&place);
    ScreenToClient(&place);
    m_view->MoveWindow(place);
}

void CDataStackingDlg::OnSize(UINT type, int cx, int cy)
{
    // The base class goes first, so that the anchored placeholder has its new place when placeView
    // copies it.
    CSizingDialog::OnSize(type, cx, cy);
    placeView();
}

void CDataStackingDlg::OnDestroy()
{
    // The view deletes itself with its window.
    if (m_view) m_view->DestroyWindow();
    // Cleared so that the destructor doesn't delete the view again and placeView leaves it alone.
    m_view = nullptr;
    m_plotPlace = nullptr;
    CSizingDialog::OnDestroy();
    m_input.CloseCurFile();
    m_result.CloseCurFile();
}

// ---------------------------------------------------------------------------------------------- stacking

void CDataStackingDlg::updateStackButton()
{
    // Works from the raw text, so an unfinished entry just disables the button. Values below 1
    // disable it too, matching what CheckDataStacking refuses.
    long long k = 0, p = 0;
    const bool ok = m_input.IsFileOpen() && typedInt(this, IDC_DS_STACKS, k) && typedInt(this, IDC_DS_SAMPLINGS, p) &&
                    k >= 1 && p >= 1;
    if (CWnd* w = GetDlgItem(IDC_DS_STACK)) w->EnableWindow(ok ? TRUE : FALSE);
}

void CDataStackingDlg::OnParametersChanged()
{
    updateStackButton();
}

void CDataStackingDlg::OnStackClicked()
{
    Stack();
}

bool CDataStackingDlg::Stack()
{
    // The run takes its numbers from the members, which may still hold older values than the
    // edits.
    if (!UpdateData(TRUE)) return false;
    kvlineops::DataStackingSettings settings;
    settings.stacks = m_stacks;
    settings.samplings = m_samplings;
    settings.separateLines = m_separateLines != 0;
    // Checked before the last result is let go: a refusal keeps it.
    if (!kvlineops::CheckDataStacking(m_input, settings)) return false;

    // The last result may be the very "~" file about to be replaced, so it is closed before the
    // run.
    m_result.CloseCurFile();
    m_unsavedResult = FALSE;
    // Set anew for each run: "survey.kvt" gives "survey.kvt~". A result saved earlier under
    // another name is thus not written over.
    m_resultPath = m_inputPath + "~";
    KVToolProgress progress;
    progress.window = GetSafeHwnd();
    progress.step = [this](int percent) {
        m_progress.SetPos(percent);
    };
    KVToolStatus status;
    {
        CWaitCursor wait;
        status = kvlineops::RunDataStacking(m_input, settings, m_resultPath, progress);
    }
    if (status != KVToolStatus::Done) {
        // The run left no usable result, so no path may be kept for it.
        m_resultPath.clear();
        return false;
    }
    if (!m_result.SetFileName(m_resultPath, SVY_READ_ONLY, GetSafeHwnd())) {
        m_result.CloseCurFile();
        AfxMessageBox("Result file could not be open");
        m_unsavedResult = FALSE;
        return false;
    }
    m_unsavedResult = TRUE;
    // The result pane starts afresh: a new result may have another number of records.
    if (CStackPlotPane* pane = m_view->GetPane(1)) pane->Clear();
    // Only the result pane is filled; pane 0 already holds the input. The fiducial comes first
    // because it also renews the segments.
    loadFiducial(false);
    loadDisplayChannel(false);
    if (CWnd* w = GetDlgItem(IDC_DS_SAVE)) w->EnableWindow(TRUE);
    // Locking the line choice keeps the display in step with the way this result was divided.
    // Stack becomes available again once K or P is edited, through OnParametersChanged.
    for (int id : {IDC_DS_SEPARATE_LINES, IDC_DS_STACK})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(FALSE);
    return true;
}

// ---------------------------------------------------------------------------------------------- saving, closing

void CDataStackingDlg::OnSaveClicked()
{
    SaveResults();
}

void CDataStackingDlg::SaveResults()
{
    CFileDialog dlg(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "KVT files (*.kvt)|*.kvt|", this);
    // Save stays enabled after a later run fails, so an open result is checked for here as well.
    if (dlg.DoModal() != IDOK || !m_result.IsFileOpen()) return;
    const std::string chosen = dlg.GetPathName();
    // The input is still open and is the source of further runs, so it must not be replaced by its
    // own result.
    if (kvlineops::SameFile(chosen, m_inputPath)) {
        AfxMessageBox("The result cannot be saved over the file being stacked: choose another name");
        return;
    }
    // The file is closed for the move and reopened below, since the result pane goes on reading
    // from it when another channel or line is chosen.
    m_result.CloseCurFile();
    if (kvlineops::MoveResultFile(m_resultPath, chosen)) {
        m_resultPath = chosen;
        m_unsavedResult = FALSE;
    } else {
        // The path and the unsaved mark stay as they were, so the result is reopened at its old
        // place and closing the dialog asks again.
        AfxMessageBox("File could not be saved");
    }
    if (!m_result.SetFileName(m_resultPath, SVY_READ_ONLY, GetSafeHwnd())) {
        m_result.CloseCurFile();
        AfxMessageBox("Result file could not be open");
    }
}

void CDataStackingDlg::OnCancel()
{
    if (m_unsavedResult && AfxMessageBox("Would you like to save the result?", MB_YESNO) == IDYES) SaveResults();
    m_unsavedResult = FALSE;
    // A result moved to "stacked.kvt" no longer ends in "~" and is kept; one still under its
    // working name is closed and then deleted.
    if (m_result.IsFileOpen() && endsWithTilde(m_resultPath)) {
        m_result.CloseCurFile();
        DeleteFile(m_resultPath);
    }
    CExpandingDlg::OnCancel();
}

// The input path has to be set before DoModal, because OnInitDialog opens the file. resultPath may
// be null and is written only when the dialog ends with IDOK.
int StackData(std::string inputPath, std::string* resultPath, CWnd* parent)
{
    CDataStackingDlg dlg(parent);
    dlg.m_inputPath = std::move(inputPath);
    if (dlg.DoModal() != IDOK) return 0;
    if (resultPath) *resultPath = dlg.m_resultPath;
    return 1;
}
