/*
 * Defines the layouts and the behaviour of three modal plot dialogs, for the axes, the X channel
 * and the panel, and a font and colour picker. Each constructor takes its starting values from the
 * document or view, and the data exchange or list code moves them to and from the controls. The
 * results stay in the dialog's members after OK; nothing here writes them to the document. The
 * exception is the font choice in the axes dialog, which changes the document at once and redraws
 * its views.
 */
#include "PlotSettingsDlgs.h"

#include <cstdlib>

#include "PlotFrame.h"
#include "PlotterDoc.h"
#include "PlotterView.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

// Labels carry no id of their own in the plot's dialogs.
constexpr int kLabel = 0xFFFF;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// Read-only fields have no tab stop, so the Tab key goes through the fields that can be edited.
constexpr DWORD kReadOnly = ES_AUTOHSCROLL | ES_READONLY | WS_BORDER;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kCaption = WS_CAPTION | WS_SYSMENU;

// The order of the rows matters. WS_GROUP on "Fixed" opens the radio group and WS_GROUP on the
// "Decimal Digits:" label ends it, so DDX_Radio numbers Fixed as 0 and Exponential as 1, the
// values the axis format uses.
const KVDialogResource axesDialog(
    {IDD_AXES_SETTING,
     "Axes Setting",
     262,
     196,
     "MS Sans Serif",
     8,
     kCaption,
     {
         {kLabel, KVCtl::Static, "Channel Name:", 7, 9, 60, 8},
         {IDC_AX_CHANNEL, KVCtl::Edit, "", 72, 7, 173, 13, kReadOnly},
         {kLabel, KVCtl::Static, "Data Min X:", 7, 27, 60, 8},
         {IDC_AX_DATA_MIN, KVCtl::Edit, "", 72, 25, 60, 13, kReadOnly},
         {kLabel, KVCtl::Static, "Data Max X:", 140, 27, 42, 8},
         {IDC_AX_DATA_MAX, KVCtl::Edit, "", 185, 25, 60, 13, kReadOnly},
         {kLabel, KVCtl::Static, "Min X:", 7, 45, 60, 8},
         {IDC_AX_MIN, KVCtl::Edit, "", 72, 43, 60, 13, kEdit},
         {kLabel, KVCtl::Static, "Max X:", 140, 45, 42, 8},
         {IDC_AX_MAX, KVCtl::Edit, "", 185, 43, 60, 13, kEdit},
         {kLabel, KVCtl::Static, "X-Axis Increment:", 7, 63, 62, 8},
         {IDC_AX_INCREMENT, KVCtl::Edit, "", 72, 61, 60, 13, kEdit},
         {IDC_AX_AUTO_INCREMENT, KVCtl::CheckBox, "Automatically change &increment", 140, 62, 120, 10, kCheck},
         {kLabel, KVCtl::GroupBox, "Format", 7, 80, 125, 76},
         {IDC_AX_FIXED, KVCtl::RadioButton, "Fixed", 14, 92, 50, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_AX_EXPONENTIAL, KVCtl::RadioButton, "Exponential", 14, 104, 60, 10, BS_AUTORADIOBUTTON},
         {kLabel, KVCtl::Static, "Decimal Digits:", 14, 120, 52, 8, WS_GROUP},
         {IDC_AX_DECIMALS, KVCtl::Edit, "", 70, 118, 30, 13, kEdit},
         {kLabel, KVCtl::Static, "(After Decimal Point)", 14, 136, 110, 8},
         {kLabel, KVCtl::GroupBox, "Font", 140, 80, 105, 76},
         {IDC_AX_X_FONT, KVCtl::PushButton, "X Axis Font", 150, 94, 85, 14, WS_TABSTOP},
         {IDC_AX_Y_FONT, KVCtl::PushButton, "Y Axis Font", 150, 114, 85, 14, WS_TABSTOP},
         {kLabel, KVCtl::Static, "Font Size:", 150, 136, 40, 8, 0, true},
         {IDC_AX_FONT_SIZE, KVCtl::Edit, "", 195, 134, 40, 13, kEdit | WS_DISABLED, true},
         {IDC_AX_RESCALE_Y, KVCtl::CheckBox, "Rescale Y_Axis", 7, 162, 80, 10, kCheck},
         {IDOK, KVCtl::PushButton, "OK", 135, 176, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 195, 176, 50, 14, WS_TABSTOP},
     }});

const KVDialogResource
    xAxisDialog({IDD_SET_X_AXIS,
                 "Set X Axis",
                 140,
                 150,
                 "MS Sans Serif",
                 8,
                 kCaption,
                 {
                     {IDC_XA_LIST, KVCtl::ListBox, "", 7, 7, 126, 116, WS_BORDER | WS_VSCROLL | WS_TABSTOP},
                     {IDOK, KVCtl::PushButton, "Set", 45, 129, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
                 }});

// The label beside the count has its own id, unlike the plain labels, because enableCount greys it
// together with the field.
const KVDialogResource
    panelDialog({IDD_PANEL_SETTINGS,
                 "Panel Settings",
                 186,
                 86,
                 "MS Sans Serif",
                 8,
                 kCaption,
                 {
                     {IDC_PS_SAME_SCALE, KVCtl::CheckBox, "Same Scale for All Channels", 10, 10, 160, 10, kCheck},
                     {IDC_PS_SEGMENTS, KVCtl::CheckBox, "Display Data by Segments", 10, 26, 160, 10, kCheck},
                     {IDC_PS_COUNT_LABEL, KVCtl::Static, "Total Number of Segments:", 22, 44, 92, 8},
                     {IDC_PS_COUNT, KVCtl::Edit, "", 118, 42, 50, 13, kEdit},
                     {IDOK, KVCtl::PushButton, "OK", 40, 65, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
                     {IDCANCEL, KVCtl::PushButton, "Cancel", 100, 65, 50, 14, WS_TABSTOP},
                 }});

// A number typed whole; false for anything else.
bool parseNumber(const std::string& text, double& value)
{
    // Trailing blanks are accepted, so "12.5 " passes while "12.5m" and an empty text fail. The
    // value is overwritten even on failure, so callers must look at the result first.
    const char* begin = text.c_str();
    char* end = nullptr;
    value = std::strtod(begin, &end);
    if (end == begin) return false;
    while (*end == ' ' || *end == '\t') ++end;
    return *end == '\0';
}

}  // namespace

// Font and colour serve as both the starting choice and the result; they are assigned after OK
// alone, so a cancelled dialog leaves them as they were. CF_EFFECTS is what makes the dialog offer
// a colour.
BOOL ChooseFontAndColor(LOGFONT& font, COLORREF& color, CWnd* parent)
{
    CFontDialog dlg(&font, CF_EFFECTS | CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT, nullptr, parent);
    dlg.m_cf.rgbColors = color;
    if (dlg.DoModal() != IDOK) return FALSE;
    dlg.GetCurrentFont(&font);
    color = dlg.GetColor();
    return TRUE;
}

// ------------------------------------------------------------------------------------------------ Axes Setting

BEGIN_MESSAGE_MAP(CAxesSettingDlg, CDialog)
ON_EN_CHANGE(IDC_AX_MIN, &CAxesSettingDlg::OnMinChanged)
ON_EN_CHANGE(IDC_AX_MAX, &CAxesSettingDlg::OnMaxChanged)
ON_EN_CHANGE(IDC_AX_FONT_SIZE, &CAxesSettingDlg::OnFontSizeChanged)
ON_EN_CHANGE(IDC_AX_DECIMALS, &CAxesSettingDlg::OnDecimalsChanged)
ON_EN_KILLFOCUS(IDC_AX_INCREMENT, &CAxesSettingDlg::OnIncrementKillFocus)
ON_BN_CLICKED(IDC_AX_AUTO_INCREMENT, &CAxesSettingDlg::OnAutoIncrement)
ON_BN_CLICKED(IDC_AX_X_FONT, &CAxesSettingDlg::OnXFont)
ON_BN_CLICKED(IDC_AX_Y_FONT, &CAxesSettingDlg::OnYFont)
END_MESSAGE_MAP()

CAxesSettingDlg::CAxesSettingDlg(CKVPlotterView* view, CKVPlotterDoc* doc)
    : CDialog(IDD_AXES_SETTING, view), m_doc(doc), m_view(view)
{
    // Without a document or view the members keep their defaults.
    if (!doc || !view) return;
    m_channelName = doc->GetCurveName(0);
    // The data range is shown for reference in read-only fields; the displayed range that follows
    // is the one to edit.
    doc->GetXDataExtremes(doc->GetCurveChannel(0), m_dataMinX, m_dataMaxX);
    doc->GetDisplayExtremes(0, m_minX, m_maxX);
    const CPlotFrame& frame = view->m_plotFrame;
    m_increment = frame.m_increment;
    m_autoIncrement = frame.m_autoIncrement ? TRUE : FALSE;
    m_decimals = frame.m_decimals;
    m_fontSize = frame.m_fontSize;
    // Reduced to 0 or 1, since the value is used as the index of a radio button.
    m_numberFormat = frame.m_formatInUse == 1 ? 1 : 0;
}

void CAxesSettingDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_AX_CHANNEL, m_channelName);
    DDX_Text(dx, IDC_AX_DECIMALS, m_decimals);
    // The range check must directly follow the exchange of its own field, because a failed check
    // puts the focus on the control exchanged last.
    DDV_MinMaxInt(dx, m_decimals, 0, 10);
    DDX_Text(dx, IDC_AX_FONT_SIZE, m_fontSize);
    DDX_Text(dx, IDC_AX_INCREMENT, m_increment);
    DDX_Text(dx, IDC_AX_MAX, m_maxX);
    DDX_Text(dx, IDC_AX_MIN, m_minX);
    DDX_Radio(dx, IDC_AX_FIXED, m_numberFormat);
    DDX_Text(dx, IDC_AX_DATA_MIN, m_dataMinX);
    DDX_Text(dx, IDC_AX_DATA_MAX, m_dataMaxX);
    DDX_Check(dx, IDC_AX_RESCALE_Y, m_rescaleY);
    DDX_Check(dx, IDC_AX_AUTO_INCREMENT, m_autoIncrement);
}

BOOL CAxesSettingDlg::OnInitDialog()
{
    // The values are rounded before the base call, which copies the members into the controls:
    // with 2 decimals 12.3456 appears as 12.35. A count of -1, the C default, is treated as 0
    // here.
    const int decimals = m_decimals < 0 ? 0 : m_decimals;
    m_minX = RoundToDecimals(m_minX, decimals);
    m_maxX = RoundToDecimals(m_maxX, decimals);
    m_increment = RoundToDecimals(m_increment, decimals);
    CDialog::OnInitDialog();
    // m_channel must have its value by now, because the format controls are enabled or greyed
    // once, here.
    GetDlgItem(IDC_AX_FIXED)->EnableWindow(m_channel);
    GetDlgItem(IDC_AX_EXPONENTIAL)->EnableWindow(m_channel);
    GetDlgItem(IDC_AX_DECIMALS)->EnableWindow(m_channel);
    GetDlgItem(IDC_AX_INCREMENT)->EnableWindow(!m_autoIncrement);
    // Set last, since filling the edit fields sends change notifications too, and those must not
    // count as typing.
    m_ready = true;
    return TRUE;
}

// This handler and the three after it note which fields were edited once the dialog is ready.
void CAxesSettingDlg::OnMinChanged()
{
    if (m_ready) m_minChanged = TRUE;
}

void CAxesSettingDlg::OnMaxChanged()
{
    if (m_ready) m_maxChanged = TRUE;
}

void CAxesSettingDlg::OnFontSizeChanged()
{
    if (m_ready) m_fontSizeChanged = TRUE;
}

void CAxesSettingDlg::OnDecimalsChanged()
{
    if (m_ready) m_decimalsChanged = TRUE;
}

// Rounds the increment when the field is left, so 0.126 with 2 decimals becomes 0.13. The changed
// flag is raised even if the text is no number, in which case the text and the member stay as they
// are.
void CAxesSettingDlg::OnIncrementKillFocus()
{
    if (!m_ready) return;
    m_incrementChanged = TRUE;
    double increment, decimals;
    if (!parseNumber(GetDlgItemText(IDC_AX_INCREMENT), increment)) return;
    // The digits field may hold unfinished text at this moment; the last accepted count is used if
    // it is no number from 0 to 10.
    if (!parseNumber(GetDlgItemText(IDC_AX_DECIMALS), decimals) || decimals < 0 || decimals > 10) decimals = m_decimals;
    m_increment = RoundToDecimals(increment, static_cast<int>(decimals));
    // Writes back this one field. UpdateData(FALSE) would refill the other controls from the
    // members and lose what was typed there.
    CDataExchange dx(this, FALSE);
    DDX_Text(&dx, IDC_AX_INCREMENT, m_increment);
}

void CAxesSettingDlg::OnAutoIncrement()
{
    // The check box itself is asked, because m_autoIncrement keeps its old value until the next
    // data exchange.
    GetDlgItem(IDC_AX_INCREMENT)->EnableWindow(!IsDlgButtonChecked(IDC_AX_AUTO_INCREMENT));
}

// The font is applied to the document straight away, so Cancel in this dialog does not undo it.
void CAxesSettingDlg::OnXFont()
{
    if (m_doc && ChooseFontAndColor(m_doc->m_xFont, m_doc->m_xFontColor, this)) m_doc->UpdateAllViews(nullptr);
}

void CAxesSettingDlg::OnYFont()
{
    if (m_doc && ChooseFontAndColor(m_doc->m_yFont, m_doc->m_yFontColor, this)) m_doc->UpdateAllViews(nullptr);
}

// Checks the range first and the increment second, since the smallest increment depends on the
// span. A failed check shows a message, moves the focus to the field concerned and keeps the
// dialog open.
void CAxesSettingDlg::OnOK()
{
    if (!UpdateData(TRUE)) return;
    const bool channel = m_doc && m_doc->GetCurveChannel(0) != -1;
    // An X channel also needs a span of at least 1e-6; for location numbers it is enough that the
    // maximum exceeds the minimum.
    const double span = m_maxX - m_minX;
    if (m_maxX <= m_minX || (channel && span < 1e-6)) {
        AfxMessageBox("Max X is less than Min X.\nPlease input again.");
        GotoDlgCtrl(GetDlgItem(IDC_AX_MIN));
        return;
    }
    // The increment must be at least a hundredth of the span, which limits the axis to about 100
    // intervals: from 0 to 1000, 10 is accepted and 5 is refused.
    const char* problem = nullptr;
    if (channel) {
        if (m_increment <= 1e-7 || m_increment < span * 0.01)
            problem = "The value of increment is too small.\nPlease input again.";
    } else if (m_increment <= 0) {
        problem = "The value of increment is zoo.\nPlease input again.";
    } else if (m_increment < span * 0.01) {
        problem = "The value of increment is too small.\nPlease input again.";
    }
    if (problem) {
        AfxMessageBox(problem);
        GotoDlgCtrl(GetDlgItem(IDC_AX_INCREMENT));
        return;
    }
    // Ends the dialog directly; CDialog::OnOK would read and validate the controls a second time.
    EndDialog(IDOK);
}

// ------------------------------------------------------------------------------------------------ Set X Axis

CSetXAxisDlg::CSetXAxisDlg(CKVPlotterView* view) : CDialog(IDD_SET_X_AXIS, view), m_view(view)
{
    // Closed without Set, the dialog leaves the current X channel.
    CKVPlotterDoc* doc = view ? view->GetDocument() : nullptr;
    const int xChannel = doc ? doc->GetCurveChannel(0) : -1;
    // The result is a position among the displayed channels, whereas the document stores a file
    // channel index, hence the conversion. -1 stands for location numbers, and also applies when
    // there is no session.
    m_result = doc && doc->m_session && xChannel != -1 ? doc->m_session->GetDisplayChanIndex(xChannel) : -1;
}

void CSetXAxisDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_XA_LIST, m_list);
}

BOOL CSetXAxisDlg::OnInitDialog()
{
    // The base call has to come first, as it runs the exchange that attaches m_list to the list
    // box.
    CDialog::OnInitDialog();
    m_list.ResetContent();
    // Each entry carries its display index as item data, with -1 for "N".
    m_list.SetItemData(m_list.AddString("N"), static_cast<DWORD_PTR>(-1));
    CKVPlotterDoc* doc = m_view ? m_view->GetDocument() : nullptr;
    CFileSession* session = doc ? doc->m_session : nullptr;
    const int current = m_result;
    if (session)
        for (int i = 0; i < session->GetChannelNumber(); ++i) {
            const int channel = session->GetFileChanIndex(i);
            // Text columns cannot serve as an X axis. Skipping them makes list rows and display
            // indices differ: if the second of three channels is text, the entries are N, first
            // and third, with data -1, 0 and 2.
            if (session->GetColumnDataType(channel) == DT_TEXT) continue;
            m_list.SetItemData(m_list.AddString(session->GetChannelName(channel)), static_cast<DWORD_PTR>(i));
        }
    // The current channel is therefore looked up by item data and not by row.
    for (int i = 0; i < m_list.GetCount(); ++i)
        if (static_cast<int>(m_list.GetItemData(i)) == current) m_list.SetCurSel(i);
    return TRUE;
}

// With no row selected the result is -1, the same as choosing "N".
void CSetXAxisDlg::OnOK()
{
    const int sel = m_list.GetCurSel();
    m_result = sel == LB_ERR ? -1 : static_cast<int>(m_list.GetItemData(sel));
    CDialog::OnOK();
}

// ------------------------------------------------------------------------------------------------ Panel Settings

BEGIN_MESSAGE_MAP(CPanelSettingsDlg, CDialog)
ON_BN_CLICKED(IDC_PS_SEGMENTS, &CPanelSettingsDlg::OnSegments)
END_MESSAGE_MAP()

CPanelSettingsDlg::CPanelSettingsDlg(CKVPlotterView* view) : CDialog(IDD_PANEL_SETTINGS, view)
{
    // The settings are copied on opening; without a view or document the members keep their
    // defaults.
    if (CKVPlotterDoc* doc = view ? view->GetDocument() : nullptr) {
        m_sameScale = doc->m_sameScale ? TRUE : FALSE;
        m_bySegments = doc->m_segmentsOn ? TRUE : FALSE;
        m_segmentCount = doc->m_segmentCount;
    }
}

void CPanelSettingsDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_PS_SAME_SCALE, m_sameScale);
    DDX_Check(dx, IDC_PS_SEGMENTS, m_bySegments);
    // The count is read only while the line is shown by segments; a line is at least one segment.
    if (!dx->m_bSaveAndValidate || m_bySegments) {
        DDX_Text(dx, IDC_PS_COUNT, m_segmentCount);
        // Checked while segments are on, so an old count outside the range does not block filling
        // the controls when they are off.
        if (m_bySegments) DDV_MinMaxInt(dx, m_segmentCount, 1, kMaxSegments);
    }
}

BOOL CPanelSettingsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Called after the base class has filled the check box, whose state decides whether the count
    // is enabled.
    enableCount();
    return TRUE;
}

void CPanelSettingsDlg::OnSegments()
{
    enableCount();
}

// Reads the check box and not m_bySegments, which is not updated by a click. It serves both the
// opening of the dialog and each click, so the field and its label cannot get out of step with the
// box.
void CPanelSettingsDlg::enableCount()
{
    const BOOL on = IsDlgButtonChecked(IDC_PS_SEGMENTS) != 0;
    GetDlgItem(IDC_PS_COUNT)->EnableWindow(on);
    GetDlgItem(IDC_PS_COUNT_LABEL)->EnableWindow(on);
}
