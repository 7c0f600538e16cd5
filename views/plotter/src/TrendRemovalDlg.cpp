/*
 * Removes a straight-line trend from one survey channel and writes the result over a channel or
 * into a new one. Show takes the session from the plot's document and fills the lists. Picks in
 * the plot then arrive through LocationPicked, which fills the row or point boxes that
 * choosePickField selected. OnOK checks the input, settles the output channel and hands over to
 * removeTrend, then refreshes the views. The lists hold display positions, while data is read and
 * written by file channel index, so GetFileChanIndex stands between the two.
 */
#include "TrendRemovalDlg.h"

#include <cmath>
#include <memory>
#include <vector>

#include "PlotterDoc.h"
#include "PlotterView.h"
#include "kv/core/FileSession.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"
#include "kv/user_messages.h"

namespace {

// Shared by the captions and group boxes, which are never looked up by id.
constexpr int kLabel = 0xFFFF;
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// Without SS_NOTIFY a static control sends no STN_CLICKED, and the marker entries of the message
// map would never fire.
constexpr DWORD kMarker = SS_ICON | SS_NOTIFY;

// The output list and the new name's edit box share one place, and showOutputMode shows one of
// them at a time. WS_GROUP on both ends the radio group begun by Overwrite.
const KVDialogResource trendDialog(
    {IDD_TREND_REMOVAL,
     "Linear Trend Removal",
     250,
     250,
     "MS Sans Serif",
     8,
     WS_CAPTION | WS_SYSMENU,
     {
         {kLabel, KVCtl::Static, "Processed Line:", 7, 9, 64, 8},
         {IDC_TR_LINE, KVCtl::ComboBox, "", 75, 7, 168, 100, kList},
         {kLabel, KVCtl::Static, "Processed Channel:", 7, 27, 67, 8},
         {IDC_TR_CHANNEL, KVCtl::ComboBox, "", 75, 25, 168, 100, kList},
         {kLabel, KVCtl::GroupBox, "Rows", 7, 44, 236, 44},
         {kLabel, KVCtl::Static, "From:", 14, 58, 22, 8},
         {IDC_TR_FROM, KVCtl::Edit, "", 38, 56, 50, 13, kEdit},
         {IDC_TR_MARK_FROM, KVCtl::Static, "", 90, 56, 12, 12, kMarker},
         {kLabel, KVCtl::Static, "To:", 110, 58, 16, 8},
         {IDC_TR_TO, KVCtl::Edit, "", 128, 56, 50, 13, kEdit},
         {IDC_TR_MARK_TO, KVCtl::Static, "", 180, 56, 12, 12, kMarker},
         {IDC_TR_ALL_ROWS, KVCtl::CheckBox, "Apply for all Rows", 14, 74, 100, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDC_TR_ALL_LINES, KVCtl::CheckBox, "Apply for all Lines", 120, 74, 100, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
         {kLabel, KVCtl::GroupBox, "Trend Line Definition:", 7, 92, 236, 54},
         {kLabel, KVCtl::Static, "X", 70, 102, 40, 8, SS_CENTER},
         {kLabel, KVCtl::Static, "Y", 140, 102, 40, 8, SS_CENTER},
         {kLabel, KVCtl::Static, "Point 1:", 14, 114, 40, 8},
         {IDC_TR_X1, KVCtl::Edit, "", 60, 112, 60, 13, kEdit},
         {IDC_TR_Y1, KVCtl::Edit, "", 130, 112, 60, 13, kEdit},
         {IDC_TR_MARK_P1, KVCtl::Static, "", 194, 112, 12, 12, kMarker},
         {kLabel, KVCtl::Static, "Point 2:", 14, 130, 40, 8},
         {IDC_TR_X2, KVCtl::Edit, "", 60, 128, 60, 13, kEdit},
         {IDC_TR_Y2, KVCtl::Edit, "", 130, 128, 60, 13, kEdit},
         {IDC_TR_MARK_P2, KVCtl::Static, "", 194, 128, 12, 12, kMarker},
         {kLabel, KVCtl::GroupBox, "Output Channel", 7, 150, 236, 44},
         {IDC_TR_OVERWRITE, KVCtl::RadioButton, "Overwrite", 14, 162, 60, 10,
          BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_TR_CREATE, KVCtl::RadioButton, "Create", 14, 176, 60, 10, BS_AUTORADIOBUTTON},
         {IDC_TR_OUTPUT, KVCtl::ComboBox, "", 80, 168, 156, 100, kList | WS_GROUP},
         {IDC_TR_NAME, KVCtl::Edit, "", 80, 168, 156, 13, kEdit | WS_GROUP},
         {kLabel, KVCtl::Static, "X Direction Channel:", 7, 202, 80, 8},
         {IDC_TR_X_CHANNEL, KVCtl::Edit, "", 90, 200, 153, 13, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
         {IDOK, KVCtl::PushButton, "Apply", 130, 226, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Exit", 193, 226, 50, 14, WS_TABSTOP},
     }});

// Indexed by the pick field number in choosePickField, so the order here must follow the TPF_
// values.
constexpr int kMarkers[] = {IDC_TR_MARK_FROM, IDC_TR_MARK_TO, IDC_TR_MARK_P1, IDC_TR_MARK_P2};

// 1e30 marks a missing value. Neighbouring doubles at that size lie about 1.4e14 apart, so the
// tolerance amounts to an exact comparison, and PointAt has to return exactly 1e30 for a missing
// value of any type.
bool isMissing(double v)
{
    return std::fabs(v - 1e30) <= 1e-6;
}

// These are the types PointAt can turn into a double; channels of other types are kept out of the
// lists.
bool isNumeric(DataType type)
{
    return type == DT_FLOAT || type == DT_DOUBLE || type == DT_INT || type == DT_LONG || type == DT_SHORT;
}

}  // namespace

// The X and Y boxes of a point share one focus handler because a pick fills both at once.
BEGIN_MESSAGE_MAP(CTrendRemovalDlg, CDialog)
ON_EN_SETFOCUS(IDC_TR_FROM, &CTrendRemovalDlg::OnFocusFrom)
ON_EN_SETFOCUS(IDC_TR_TO, &CTrendRemovalDlg::OnFocusTo)
ON_EN_SETFOCUS(IDC_TR_X1, &CTrendRemovalDlg::OnFocusPoint1)
ON_EN_SETFOCUS(IDC_TR_Y1, &CTrendRemovalDlg::OnFocusPoint1)
ON_EN_SETFOCUS(IDC_TR_X2, &CTrendRemovalDlg::OnFocusPoint2)
ON_EN_SETFOCUS(IDC_TR_Y2, &CTrendRemovalDlg::OnFocusPoint2)
ON_CONTROL(STN_CLICKED, IDC_TR_MARK_FROM, &CTrendRemovalDlg::OnMarkerClicked)
ON_CONTROL(STN_CLICKED, IDC_TR_MARK_TO, &CTrendRemovalDlg::OnMarkerClicked)
ON_CONTROL(STN_CLICKED, IDC_TR_MARK_P1, &CTrendRemovalDlg::OnMarkerClicked)
ON_CONTROL(STN_CLICKED, IDC_TR_MARK_P2, &CTrendRemovalDlg::OnMarkerClicked)
ON_BN_CLICKED(IDC_TR_ALL_ROWS, &CTrendRemovalDlg::OnAllRows)
ON_BN_CLICKED(IDC_TR_OVERWRITE, &CTrendRemovalDlg::OnOverwrite)
ON_BN_CLICKED(IDC_TR_CREATE, &CTrendRemovalDlg::OnCreate)
ON_CBN_SELCHANGE(IDC_TR_LINE, &CTrendRemovalDlg::OnLineChange)
ON_CBN_SELCHANGE(IDC_TR_CHANNEL, &CTrendRemovalDlg::OnChannelChange)
END_MESSAGE_MAP()

CTrendRemovalDlg::CTrendRemovalDlg(CKVPlotterView* view) : CDialog(IDD_TREND_REMOVAL, nullptr), m_view(view)
{
}

void CTrendRemovalDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TR_OUTPUT, m_outputList);
    DDX_Control(dx, IDC_TR_LINE, m_lineList);
    DDX_Control(dx, IDC_TR_CHANNEL, m_channelList);
    DDX_Text(dx, IDC_TR_FROM, m_rowsFrom);
    DDX_Text(dx, IDC_TR_TO, m_rowsTo);
    DDX_Text(dx, IDC_TR_X1, m_x1);
    DDX_Text(dx, IDC_TR_X2, m_x2);
    DDX_Text(dx, IDC_TR_Y1, m_y1);
    DDX_Text(dx, IDC_TR_Y2, m_y2);
    DDX_Check(dx, IDC_TR_ALL_LINES, m_allLines);
    DDX_Check(dx, IDC_TR_ALL_ROWS, m_allRows);
    DDX_Text(dx, IDC_TR_NAME, m_newName);
    // The mode is the position within the radio group: 0 for Overwrite, 1 for Create.
    // showOutputMode sets the same numbers by hand.
    DDX_Radio(dx, IDC_TR_OVERWRITE, m_outputMode);
    DDX_Text(dx, IDC_TR_X_CHANNEL, m_xChannelName);
}

BOOL CTrendRemovalDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const HICON marker = LoadIcon(nullptr, IDI_TREND_PICK);
    for (int id : kMarkers)
        if (auto* s = dynamic_cast<CStatic*>(GetDlgItem(id))) {
            s->SetIcon(marker);
            // All markers start hidden; choosePickField later shows the one of the chosen field.
            s->ShowWindow(SW_HIDE);
        }
    return TRUE;
}

// The field kept here decides what the next LocationPicked fills. A number outside 0 to 3 hides
// all four markers.
void CTrendRemovalDlg::choosePickField(int field)
{
    m_pickField = field;
    for (int i = 0; i < 4; ++i)
        if (CWnd* m = GetDlgItem(kMarkers[i])) m->ShowWindow(i == field ? SW_SHOW : SW_HIDE);
}

void CTrendRemovalDlg::Show()
{
    // A call while the dialog is already visible changes nothing, so typed values are not reset by
    // fillLists.
    if (IsWindowVisible() || !m_view) return;
    CKVPlotterDoc* doc = m_view->GetDocument();
    m_session = doc ? doc->m_session : nullptr;
    if (!m_session) return;
    m_line = m_session->GetCurrentProfile();
    m_channel = m_session->GetCurrentChannel();
    fillLists();
    // Curve 0 supplies the X channel. Without curves -1 is passed on, which makes row numbers
    // serve as X.
    const int x = doc->GetCurveCount() >= 1 ? doc->GetCurveChannel(0) : -1;
    XChannelChanged(x == -1 ? -1 : m_session->GetDisplayChanIndex(x));
    ShowWindow(SW_SHOW);
}

// Fills a list with the numeric channels and selects the one at the given display position, or the
// first entry when that one is not listed. An empty list gets no selection.
void CTrendRemovalDlg::fillChannelList(CComboBox& list, int selectDisplay)
{
    list.ResetContent();
    for (int i = 0; i < m_session->GetChannelNumber(); ++i) {
        const int channel = m_session->GetFileChanIndex(i);
        if (!isNumeric(m_session->GetColumnDataType(channel))) continue;
        // Skipped channels make list and display positions differ, so each item carries its
        // display position. With text, float and double channels at 0, 1 and 2, list items 0 and 1
        // carry 1 and 2.
        list.SetItemData(list.AddString(m_session->GetChannelName(channel)), static_cast<DWORD_PTR>(i));
    }
    int sel = list.GetCount() > 0 ? 0 : -1;
    for (int i = 0; i < list.GetCount(); ++i)
        if (static_cast<int>(list.GetItemData(i)) == selectDisplay) sel = i;
    list.SetCurSel(sel);
}

void CTrendRemovalDlg::fillLists()
{
    // While this flag is set OnChannelChange and OnLineChange return at once, so they never work
    // on half-filled lists.
    m_filling = true;
    fillChannelList(m_channelList, m_session->GetDisplayChanIndex(m_channel));
    fillChannelList(m_outputList, m_session->GetDisplayChanIndex(m_channel));
    m_lineList.ResetContent();
    int sel = -1;
    for (int line = 0; line < m_session->GetRealProfileNumber(); ++line) {
        // Lines marked for deletion are left out, which also keeps them out of an "all lines" run,
        // since removeTrend takes its lines from this list.
        if (m_session->IsProfileMarkedToDelete(line)) continue;
        const int item = m_lineList.AddString(m_session->GetProfileName(line));
        m_lineList.SetItemData(item, static_cast<DWORD_PTR>(line));
        if (line == m_line) sel = item;
    }
    if (sel < 0 && m_lineList.GetCount() > 0) sel = 0;
    m_lineList.SetCurSel(sel);
    // Rows are counted from 1 with both ends included. The range starts as the whole selected
    // line, or 1 to 1 when no line is listed.
    m_rowsFrom = 1;
    m_rowsTo = sel >= 0 ? static_cast<int>(m_session->GetProfileLocationNum(selectedLine(), 0)) : 1;
    SetDlgItemText(IDC_TR_FROM, std::to_string(m_rowsFrom));
    SetDlgItemText(IDC_TR_TO, std::to_string(m_rowsTo));
    m_filling = false;
    showOutputMode();
    proposeName();
}

int CTrendRemovalDlg::selectedLine() const
{
    const int sel = m_lineList.GetCurSel();
    return sel < 0 ? -1 : static_cast<int>(m_lineList.GetItemData(sel));
}

int CTrendRemovalDlg::selectedDisplayChannel(const CComboBox& list) const
{
    const int sel = list.GetCurSel();
    return sel < 0 ? -1 : static_cast<int>(list.GetItemData(sel));
}

void CTrendRemovalDlg::showOutputMode()
{
    // The button, not m_outputMode, is the source here. If Overwrite is not checked the mode
    // becomes Create, so exactly one of the two is checked afterwards.
    const bool overwrite = IsDlgButtonChecked(IDC_TR_OVERWRITE) != 0;
    m_outputMode = overwrite ? 0 : 1;
    CheckDlgButton(IDC_TR_OVERWRITE, overwrite ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_TR_CREATE, overwrite ? BST_UNCHECKED : BST_CHECKED);
    m_outputList.ShowWindow(overwrite ? SW_SHOW : SW_HIDE);
    GetDlgItem(IDC_TR_NAME)->ShowWindow(overwrite ? SW_HIDE : SW_SHOW);
}

void CTrendRemovalDlg::proposeName()
{
    const int display = selectedDisplayChannel(m_channelList);
    // A channel "MAG" gives "MAG_TR". A name typed earlier is replaced whenever this runs.
    m_newName = display < 0 ? std::string() : m_session->GetChannelName(m_session->GetFileChanIndex(display)) + "_TR";
    SetDlgItemText(IDC_TR_NAME, m_newName);
}

void CTrendRemovalDlg::OnOverwrite()
{
    // The selection must be read before fillChannelList empties the list.
    const int keep = selectedDisplayChannel(m_outputList);
    fillChannelList(m_outputList, keep);
    showOutputMode();
}

void CTrendRemovalDlg::OnCreate()
{
    showOutputMode();
    proposeName();
}

void CTrendRemovalDlg::OnChannelChange()
{
    if (!m_filling) proposeName();
}

void CTrendRemovalDlg::OnAllRows()
{
    const bool all = IsDlgButtonChecked(IDC_TR_ALL_ROWS) != 0;
    GetDlgItem(IDC_TR_FROM)->EnableWindow(!all);
    GetDlgItem(IDC_TR_TO)->EnableWindow(!all);
    // The full range is shown for information only: with all rows ticked removeTrend does not look
    // at the row numbers. Unticking leaves the range in the boxes for editing.
    if (all && m_session && selectedLine() >= 0) {
        m_rowsFrom = 1;
        m_rowsTo = static_cast<int>(m_session->GetProfileLocationNum(selectedLine(), 0));
        SetDlgItemText(IDC_TR_FROM, std::to_string(m_rowsFrom));
        SetDlgItemText(IDC_TR_TO, std::to_string(m_rowsTo));
    }
}

void CTrendRemovalDlg::OnLineChange()
{
    if (m_filling || !m_session || selectedLine() < 0) return;
    const long n = m_session->GetProfileLocationNum(selectedLine(), 0);
    int to = m_rowsTo;
    // The box is read directly because m_rowsTo may lag behind what was typed. Text that does not
    // start with a number leaves m_rowsTo as the value to compare.
    const std::string typed = GetDlgItemText(IDC_TR_TO);
    char* end = nullptr;
    const long value = std::strtol(typed.c_str(), &end, 10);
    if (end != typed.c_str()) to = static_cast<int>(value);
    // The end row is only ever lowered: with 500 in the box, a line of 320 rows changes it to 320,
    // and a line of 800 rows leaves it at 500.
    if (to > n) {
        m_rowsTo = static_cast<int>(n);
        SetDlgItemText(IDC_TR_TO, std::to_string(m_rowsTo));
    }
}

// Reads the trend point at a location, with y from the selected channel and x from the X channel.
// A missing value, an unsupported type or no selected channel gives 1e30, which OnOK refuses.
void CTrendRemovalDlg::PointAt(int line, long location, double& x, double& y) const
{
    auto read = [&](int channel) {
        float f = 0;
        double d = 0;
        int i = 0;
        std::int32_t l = 0;
        std::string s;
        DataType type = DT_DOUBLE;
        // The call reports the channel's type, and that tells which of the output variables holds
        // the value. Shorts are taken from the int.
        m_session->GetProfileData(line, channel, location, f, d, i, l, s, type);
        switch (type) {
        case DT_FLOAT: return std::fabs(f - KV_MISSING_FLOAT) <= KV_FLOAT_MISSING_TOLERANCE ? 1e30 : double(f);
        case DT_DOUBLE: return d;
        case DT_INT: return i == KV_MISSING_INT ? 1e30 : double(i);
        case DT_LONG: return l == KV_MISSING_INT ? 1e30 : double(l);
        case DT_SHORT: return i == KV_MISSING_SHORT ? 1e30 : double(i);
        default: return 1e30;
        }
    };
    const int display = selectedDisplayChannel(m_channelList);
    y = display < 0 ? 1e30 : read(m_session->GetFileChanIndex(display));
    // Locations count from 0 and rows from 1, so location 0 has X 1. removeTrend numbers its rows
    // the same way, and the two must agree.
    x = m_xChannel == -1 ? double(location + 1) : read(m_xChannel);
}

void CTrendRemovalDlg::LocationPicked()
{
    if (m_pickField < TPF_FROM || m_pickField > TPF_POINT2 || !m_session) return;
    const long loc = m_session->GetCurrentLocation();
    const int line = m_session->GetCurrentProfile();
    // Typed text is taken in first; otherwise UpdateData(FALSE) at the end would overwrite it with
    // older member values.
    UpdateData(TRUE);
    if (!m_allRows && m_pickField == TPF_FROM) m_rowsFrom = static_cast<int>(loc + 1);
    if (!m_allRows && m_pickField == TPF_TO) m_rowsTo = static_cast<int>(loc + 1);
    if (m_pickField == TPF_POINT1) {
        PointAt(line, loc, m_x1, m_y1);
        // The place is remembered so that XChannelChanged can read the point again when the X
        // channel changes.
        m_pickedLine1 = line;
        m_pickedLocation1 = loc;
    } else if (m_pickField == TPF_POINT2) {
        PointAt(line, loc, m_x2, m_y2);
        m_pickedLine2 = line;
        m_pickedLocation2 = loc;
    }
    UpdateData(FALSE);
}

void CTrendRemovalDlg::XChannelChanged(int displayIndex)
{
    // This can be called before Show has set the session, so it is fetched here when needed.
    if (!m_session) {
        CKVPlotterDoc* doc = m_view ? m_view->GetDocument() : nullptr;
        m_session = doc ? doc->m_session : nullptr;
        if (!m_session) return;
    }
    m_xChannel = displayIndex == -1 ? -1 : m_session->GetFileChanIndex(displayIndex);
    m_xChannelName = m_xChannel == -1 ? "N" : m_session->GetChannelName(m_xChannel);
    SetDlgItemText(IDC_TR_X_CHANNEL, m_xChannelName);
    double y;
    // A negative location means the point was not picked in the plot, so there is nothing to read
    // again and its coordinates stay.
    if (m_pickedLocation1 >= 0) {
        PointAt(m_pickedLine1, m_pickedLocation1, m_x1, y);
        m_y1 = y;
    }
    if (m_pickedLocation2 >= 0) {
        PointAt(m_pickedLine2, m_pickedLocation2, m_x2, y);
        m_y2 = y;
    }
    // Only the four point boxes are written, which leaves text being typed in the row and name
    // boxes alone.
    CDataExchange dx(this, FALSE);
    DDX_Text(&dx, IDC_TR_X1, m_x1);
    DDX_Text(&dx, IDC_TR_Y1, m_y1);
    DDX_Text(&dx, IDC_TR_X2, m_x2);
    DDX_Text(&dx, IDC_TR_Y2, m_y2);
}

void CTrendRemovalDlg::OnCancel()
{
    // Hiding instead of ending the dialog keeps its window and contents for the next Show.
    ShowWindow(SW_HIDE);
}

// The base OnOK is not called, so the dialog stays open for another run.
void CTrendRemovalDlg::OnOK()
{
    if (!m_session || !UpdateData(TRUE)) return;
    if (m_session->GetFileMode() == SVY_READ_ONLY) {
        AfxMessageBox("There is no active file opened in Read-Write Mode");
        return;
    }
    const int processedDisplay = selectedDisplayChannel(m_channelList);
    if (processedDisplay < 0 || selectedLine() < 0) return;
    // The trend line is checked before anything is made or written.
    if (isMissing(m_x1) || isMissing(m_y1) || isMissing(m_x2) || isMissing(m_y2)) {
        AfxMessageBox("A point of the trend line has no value.\nPlease choose another point.", MB_ICONEXCLAMATION);
        return;
    }
    // This difference is the divisor of the slope in removeTrend. X values of 5 and 5.0000005
    // already count as equal.
    if (std::fabs(m_x2 - m_x1) < 1e-6) {
        AfxMessageBox("The two points of the trend line have the same X.\nPlease choose points at different X.",
                      MB_ICONEXCLAMATION);
        return;
    }
    const int processed = m_session->GetFileChanIndex(processedDisplay);
    int outputDisplay;
    if (m_outputMode == 0) {
        outputDisplay = selectedDisplayChannel(m_outputList);
        if (outputDisplay < 0) return;
    } else {
        if (m_newName.empty()) {
            AfxMessageBox("Please type the name of the new channel.", MB_ICONEXCLAMATION);
            GotoDlgCtrl(GetDlgItem(IDC_TR_NAME));
            return;
        }
        if (m_newName.find_first_of(",\r\n") != std::string::npos) {
            AfxMessageBox("\"" + m_newName +
                              "\" cannot be stored in a survey file: names and units may not contain a comma or a "
                              "line break.",
                          MB_OK | MB_ICONERROR);
            GotoDlgCtrl(GetDlgItem(IDC_TR_NAME));
            return;
        }
        const int before = m_session->GetChannelNumber();
        // The new column goes directly behind the processed one, with its type and units. The
        // processed channel therefore keeps its display position, which the list refresh at the
        // end relies on.
        m_session->InsertColumn(processedDisplay + 1, m_session->GetColumnDataType(processed), m_newName,
                                m_session->GetChannelUnits(processed));
        // Success is judged by the channel count, which must have grown by exactly one.
        if (m_session->GetChannelNumber() != before + 1) {
            AfxMessageBox("The new channel could not be inserted.", MB_ICONERROR);
            return;
        }
        outputDisplay = processedDisplay + 1;
    }
    m_outputChannel = outputDisplay;
    // The file index is looked up only after a possible insertion, since a new column has none
    // before.
    const int output = m_session->GetFileChanIndex(outputDisplay);
    removeTrend(processed, output);

    m_session->RefreshSSViews();
    CKVPlotterDoc* doc = m_view ? m_view->GetDocument() : nullptr;
    if (output == 0) {
        // Channel 0 cannot be named by the plot's message: the curve is added or reloaded here.
        if (doc) doc->AddChannel(0);
    } else {
        m_session->SendMessageToApp(APP_PLOTTER, UM_SHOW_CURRENT_COLUMN, 0, output);
    }
    m_session->RefreshPlotViews();
    // The channel lists are rebuilt because a new column may have been added.
    m_filling = true;
    fillChannelList(m_channelList, processedDisplay);
    fillChannelList(m_outputList, m_outputMode == 0 ? outputDisplay : selectedDisplayChannel(m_outputList));
    m_filling = false;
}

// Tilts the data about point 1, so values at its X stay unchanged and the general level is kept.
// Points (10, 100) and (20, 120) give slope 2; a value of 113 at X 15 becomes 113 - 2 * 5 = 103.
void CTrendRemovalDlg::removeTrend(int processed, int output)
{
    m_level = m_y1;
    m_slope = (m_y2 - m_y1) / (m_x2 - m_x1);
    std::vector<int> lines;
    if (m_allLines) {
        for (int i = 0; i < m_lineList.GetCount(); ++i) lines.push_back(static_cast<int>(m_lineList.GetItemData(i)));
    } else {
        lines.push_back(selectedLine());
    }
    auto readLine = [&](int channel, int line) {
        long count = 0;
        double* values = nullptr;
        m_session->FillDblArrTotalChanData(channel, count, values, 0, line);
        // The unique_ptr takes ownership of the array the session filled in, so it is freed on
        // every path, including the skipped lines.
        return std::pair<std::unique_ptr<double[]>, long>(values, count);
    };
    for (int line : lines) {
        const long n = m_session->GetProfileLocationNum(line, 0);
        if (n <= 0) continue;
        auto [y, ny] = readLine(processed, line);
        // The output's present values are read too, because the whole line is written back and
        // untouched rows must keep theirs.
        auto [o, no] = readLine(output, line);
        std::unique_ptr<double[]> xs;
        long nx = n;
        if (m_xChannel != -1) std::tie(xs, nx) = readLine(m_xChannel, line);
        // A line is skipped unwritten when an array is absent or shorter than its row count, as
        // the loop below indexes up to n.
        if (!y || !o || ny < n || no < n || (m_xChannel != -1 && (!xs || nx < n))) continue;
        for (long i = 0; i < n; ++i) {
            const double x = m_xChannel == -1 ? double(i + 1) : xs[i];
            // The row numbers are shifted to the index from 0: rows 3 to 5 cover i from 2 to 4.
            const bool inRows = m_allRows || (m_rowsFrom - 1 <= i && i <= m_rowsTo - 1);
            // A row outside the range, or without an X or a value, keeps what the output holds.
            // Only where the output is missing does it take the processed value unchanged.
            if (inRows && std::fabs(x - 1e30) > 1e-6 && std::fabs(y[i] - 1e30) > 1e-6)
                o[i] = y[i] - m_slope * (x - m_x1);
            else if (IsPlotMissing(o[i]))
                o[i] = y[i];
        }
        // Each line is written once as a whole, starting at location 0, after all its rows are
        // computed.
        m_session->WriteProfChanDataToFile(o.get(), n, output, line, 0);
    }
}
