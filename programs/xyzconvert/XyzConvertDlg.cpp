/*
 * Loads a text file of columns, previews it and opens the tools that work on it. LoadFile goes
 * through the reader in a fixed order: header lines, then the column count, then the first
 * records. The count and the labels determine the list's columns, so after either changes
 * setupColumns rebuilds them and fillDataList reads the rows again. The tools are enabled only
 * while a file with at least one column is loaded. Closing by any route passes through canExit,
 * which hides the dialog instead while an automation proxy is bound to it.
 */
#include "XyzConvertDlg.h"

#include <algorithm>

#include "AboutDlg.h"
#include "ColumnInterpolationDlg.h"
#include "CoordConversionDlg.h"
#include "FileCutterDlg.h"
#include "ShiftColumnDlg.h"
#include "ToolSetup.h"
#include "XyzAutomation.h"
#include "XyzConvertApp.h"
#include "XyzConvertIds.h"
#include "kv/prompt.h"
#include "kv/ui/app.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/help.h"
#include "kv/ui/menu.h"
#include "kv/ui/messages.h"
#include "kv/ui/resource.h"

namespace {
constexpr DWORD kReadOnlyEdit = WS_BORDER | ES_READONLY | ES_AUTOHSCROLL;

const KVDialogResource mainDialog(KVDialogTemplate{
    int(IDD_XYZCONVERT_DIALOG),
    "XyzConvert",
    400,
    262,
    "MS Sans Serif",
    8,
    DS_MODALFRAME | DS_CENTER | WS_SYSMENU,
    {
        {-1, KVCtl::Static, "Input File Name:", 7, 7, 100, 8, SS_LEFT},
        {IDC_INPUT_FILE, KVCtl::Edit, "", 7, 17, 330, 13, kReadOnlyEdit | WS_TABSTOP},
        {IDC_BROWSE, KVCtl::PushButton, "Browse", 343, 16, 50, 14, WS_TABSTOP},
        {-1, KVCtl::Static, "Header:", 7, 35, 100, 8, SS_LEFT},
        {IDC_HEADER_LIST, KVCtl::ListBox, "", 7, 45, 386, 52,
         LBS_NOTIFY | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | WS_BORDER},
        {-1, KVCtl::Static, "Data:", 7, 101, 100, 8, SS_LEFT},
        {IDC_DATA_LIST, KVCtl::ListView, "", 7, 111, 386, 90, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
        {-1, KVCtl::GroupBox, "Load Labels From:", 7, 205, 92, 50, 0},
        {IDC_LABELS_FILE, KVCtl::PushButton, "File", 13, 222, 38, 14, WS_TABSTOP},
        {IDC_LABELS_HEADER, KVCtl::PushButton, "Header", 55, 222, 38, 14, WS_TABSTOP},
        {-1, KVCtl::GroupBox, "Utilities:", 104, 205, 232, 50, 0},
        {IDC_FILE_CUTTER, KVCtl::PushButton, "File Cutter", 110, 215, 108, 18, BS_OWNERDRAW | WS_TABSTOP},
        {IDC_COLUMN_INTERPOLATION, KVCtl::PushButton, "Column Interpolation", 222, 215, 108, 18,
         BS_OWNERDRAW | WS_TABSTOP},
        {IDC_COORDINATE_ACCURACY, KVCtl::PushButton, "Coordinate &Accuracy", 110, 235, 108, 18,
         BS_OWNERDRAW | WS_TABSTOP},
        {IDC_COORDINATES_TRANSFORMATION, KVCtl::PushButton, "Coordinates Transformation", 222, 235, 108, 18,
         BS_OWNERDRAW | WS_TABSTOP},
        {IDOK, KVCtl::PushButton, "OK", 343, 205, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
        {IDCANCEL, KVCtl::PushButton, "Cancel", 343, 223, 50, 14, WS_TABSTOP},
        {int(ID_HELP), KVCtl::PushButton, "&Help", 343, 241, 50, 14, WS_TABSTOP},
    }});
}  // namespace

BEGIN_MESSAGE_MAP(CXyzConvertDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_CLOSE()
ON_WM_DRAWITEM()
ON_BN_CLICKED(IDC_BROWSE, &CXyzConvertDlg::OnBrowse)
ON_BN_CLICKED(IDC_LABELS_FILE, &CXyzConvertDlg::OnLabelsFromFile)
ON_BN_CLICKED(IDC_LABELS_HEADER, &CXyzConvertDlg::OnLabelsFromHeader)
ON_BN_CLICKED(IDC_FILE_CUTTER, &CXyzConvertDlg::OnFileCutter)
ON_BN_CLICKED(IDC_COLUMN_INTERPOLATION, &CXyzConvertDlg::OnColumnInterpolation)
ON_BN_CLICKED(IDC_COORDINATE_ACCURACY, &CXyzConvertDlg::OnCoordinateAccuracy)
ON_BN_CLICKED(IDC_COORDINATES_TRANSFORMATION, &CXyzConvertDlg::OnCoordinatesTransformation)
ON_BN_CLICKED(ID_HELP, &CXyzConvertDlg::OnHelp)
END_MESSAGE_MAP()

CXyzConvertDlg::CXyzConvertDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

CXyzConvertDlg::~CXyzConvertDlg()
{
    // Help windows are closed along with the dialog that opened them.
    HtmlHelp(nullptr, nullptr, HH_CLOSE_ALL, 0);
    // The proxy may outlive the dialog, and its destructor would otherwise follow a dead pointer.
    if (m_pAutoProxy) m_pAutoProxy->m_pDialog = nullptr;
}

void CXyzConvertDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_COORDINATES_TRANSFORMATION, m_transformButton);
    DDX_Control(dx, IDC_COORDINATE_ACCURACY, m_accuracyButton);
    DDX_Control(dx, IDC_COLUMN_INTERPOLATION, m_interpolationButton);
    DDX_Control(dx, IDC_FILE_CUTTER, m_cutterButton);
    DDX_Control(dx, IDC_HEADER_LIST, m_headerList);
    DDX_Control(dx, IDC_DATA_LIST, m_dataList);
}

BOOL CXyzConvertDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches the button and list members to their
    // windows; the set-up below needs them attached.
    CDialog::OnInitDialog();
    XyzRegisterPictures();
    const std::string about = KVLoadString(IDS_ABOUTBOX);
    if (CMenu* menu = GetSystemMenu(FALSE); menu && !about.empty()) {
        menu->AppendMenu(MF_SEPARATOR);
        menu->AppendMenu(MF_STRING, IDM_XYZ_ABOUTBOX, about);
    }
    m_hIcon = LoadIcon(nullptr, IDR_XYZ_MAINFRAME);
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetUpToolButton(m_cutterButton, IDI_FILE_CUTTER, "File Cutter");
    SetUpToolButton(m_interpolationButton, IDI_COLUMN_INTERPOLATION, "Column Interpolation");
    SetUpToolButton(m_accuracyButton, IDI_COORDINATE_ACCURACY, "Set Coordinate Accuracy");
    SetUpToolButton(m_transformButton, IDI_COORDINATES_TRANSFORMATION, "UTM coordinates calculation");
    // No file is loaded yet, so this makes no columns and just sets the list's style.
    setupColumns();
    enableTools();
    return TRUE;
}

void CXyzConvertDlg::OnDrawItem(int id, DRAWITEMSTRUCT* item)
{
    (void)id;
    // Items that are not icon buttons get the default handling.
    if (!CIconTipButton::ReflectDrawItem(this, item)) Default();
}

void CXyzConvertDlg::enableTools()
{
    for (CIconTipButton* b : {&m_cutterButton, &m_interpolationButton, &m_accuracyButton, &m_transformButton})
        b->EnableWindow(m_fileLoaded);
}

std::string CXyzConvertDlg::MakeOutputName(const std::string& suffix) const
{
    return xyz::MakeOutputName(m_inputFileName, suffix);
}

void CXyzConvertDlg::SplitLine(const std::string& record, std::vector<std::string>& fields) const
{
    xyz::SplitLine(record, m_columnCount, fields);
}

std::int64_t CXyzConvertDlg::LabelLineNumber() const
{
    // The index is that of a kept header entry, and the entry knows its line in the file. With no
    // label line chosen the index is -1, which ends here too.
    if (m_headerIndex < 0 || m_headerIndex >= static_cast<int>(m_header.size())) return -1;
    return m_header[static_cast<std::size_t>(m_headerIndex)].lineNumber;
}

// Clears what belongs to the loaded file. The list's columns stay, so that the next setupColumns
// can still save their widths, and so does the file name.
void CXyzConvertDlg::resetToNoFile()
{
    if (m_reader.IsOpen()) m_reader.CloseAndReset();
    m_labels.clear();
    m_columnCount = -1;
    m_headerIndex = -1;
    m_header.clear();
    m_headerList.ResetContent();
    m_dataList.DeleteAllItems();
    m_fileLoaded = false;
}

void CXyzConvertDlg::SetInputFileName(const std::string& path)
{
    m_inputFileName = path;
    SetDlgItemText(IDC_INPUT_FILE, path);
}

void CXyzConvertDlg::OnBrowse()
{
    // The reset comes before the file dialog, so cancelling that dialog leaves no file loaded and
    // the tools disabled.
    resetToNoFile();
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, "Data Files (*.xyz)|*.xyz|All Files (*.*)|*.*||",
                       this);
    dialog.m_ofn.lpstrTitle = "Open data file";
    if (dialog.DoModal() == IDOK) {
        SetInputFileName(dialog.GetPathName());
        // LoadFile also returns true for a file it could open but found no columns in, hence the
        // second test.
        m_fileLoaded = LoadFile() && m_columnCount >= 1;
    }
    enableTools();
}

bool CXyzConvertDlg::LoadFile()
{
    // The name is taken from the edit field, so SetInputFileName has to come before this.
    m_inputFileName = GetDlgItemText(IDC_INPUT_FILE);
    if (!m_reader.Open(m_inputFileName)) return false;
    // The order matters: countColumns reads on from where the header reading left the file.
    fillHeaderList();
    countColumns();
    if (m_columnCount >= 1) {
        // One empty label per column drops the labels of any earlier file before the headings are
        // built.
        m_labels.assign(static_cast<std::size_t>(m_columnCount), std::string{});
        setupColumns();
        fillDataList();
    } else {
        setupColumns();
    }
    // fillDataList closes the reader itself; this covers the path without columns as well.
    m_reader.Close();
    m_fileLoaded = m_columnCount >= 1;
    enableTools();
    return true;
}

void CXyzConvertDlg::fillHeaderList()
{
    m_headerList.ResetContent();
    m_reader.ReadHeader(m_header);
    // A list box does not work out its own scrolling width, so the widest entry is measured here
    // in the list's font. Trailing spaces are left out of the measure but stay in the entry.
    CDC* dc = m_headerList.GetDC();
    CFont* old = m_headerList.GetFont() ? dc->SelectObject(m_headerList.GetFont()) : nullptr;
    int widest = 0;
    for (const auto& entry : m_header) {
        m_headerList.AddString(entry.text);
        std::string shown = entry.text;
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        widest = std::max(widest, static_cast<int>(dc->GetTextExtent(shown).cx));
    }
    // The comment lines beyond those kept are counted under them (no label line can be taken from this one).
    if (const std::int64_t more = m_reader.HeaderLinesNotKept(); more > 0)
        m_headerList.AddString("(" + std::to_string(more) + " more comment lines not shown)");
    if (old) dc->SelectObject(old);
    m_headerList.ReleaseDC(dc);
    // Without this extent, the ends of long header lines could not be scrolled into view.
    m_headerList.SetHorizontalExtent(widest);
}

void CXyzConvertDlg::countColumns()
{
    // The lines after the first data record up to line 19 of the file; any kind of line counts.
    m_columnCount = -1;
    std::string line;
    std::int64_t number = 0;
    while (m_reader.ReadLine(line, number) && number < kMaxLines) {
        const std::int64_t tokens = xyz::CountTokens(line);
        if (tokens > kMaxColumns) {
            AfxMessageBox("A line of " + m_inputFileName + " holds " + std::to_string(tokens) +
                          " columns, more than the " + std::to_string(kMaxColumns) +
                          " columns a file may have.\nThe file is not loaded.");
            // Earlier lines may already have set a count; taking it back makes LoadFile treat the
            // file as one without columns.
            m_columnCount = -1;
            return;
        }
        // The widest line decides: lines of 3, 4 and 3 tokens give 4 columns.
        m_columnCount = std::max(m_columnCount, tokens);
    }
}

// Rebuilds the columns while keeping the widths the user has set. Widths are saved by position and
// outlast the file: with 120 and 90 saved, a file of three columns gets 120, 90 and the default
// 80. Deleting the columns takes their cell texts too, so callers that want rows call fillDataList
// next.
void CXyzConvertDlg::setupColumns()
{
    const int present = m_dataList.GetColumnCount();
    // The widths have to be read before the columns are deleted below.
    for (int i = 0; i < present; ++i) {
        const int width = m_dataList.GetColumnWidth(i);
        if (static_cast<std::size_t>(i) < m_savedWidths.size())
            m_savedWidths[static_cast<std::size_t>(i)] = width;
        else
            m_savedWidths.push_back(width);
    }
    while (m_dataList.GetColumnCount() > 0) m_dataList.DeleteColumn(0);
    if (m_columnCount >= 1) {
        for (std::int64_t i = 0; i < m_columnCount; ++i) {
            const std::size_t at = static_cast<std::size_t>(i);
            // Positions never shown before have no saved width.
            const int width = at < m_savedWidths.size() ? m_savedWidths[at] : kNewColumnWidth;
            m_dataList.InsertColumn(static_cast<int>(i),
                                    xyz::ColumnHeading(i, at < m_labels.size() ? m_labels[at] : ""), LVCFMT_CENTER,
                                    width);
        }
    }
    m_dataList.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
}

void CXyzConvertDlg::fillDataList()
{
    if (m_columnCount < 1) return;
    // During LoadFile the reader is still open; the label handlers come here with it closed, so it
    // is opened again.
    if (!m_reader.IsOpen() && !m_reader.Reopen()) return;
    // Counting the columns has moved the reader past the first records, so it returns to them.
    m_reader.SeekDataStart();
    m_dataList.DeleteAllItems();
    std::string line;
    std::int64_t number = 0;
    std::vector<std::string> fields;
    int rows = 0;
    // The limit applies to rows shown, not lines read: blank lines are skipped without using up
    // one of the 20. Testing it first avoids reading a record that would be dropped.
    while (rows < kMaxLines && m_reader.ReadLine(line, number)) {
        if (line.empty()) continue;
        SplitLine(line, fields);
        // The new row carries the first field; the remaining ones are added to it from column 1
        // on.
        m_dataList.InsertItem(rows, fields[0]);
        for (std::size_t c = 1; c < fields.size(); ++c) m_dataList.SetItemText(rows, static_cast<int>(c), fields[c]);
        ++rows;
    }
    m_reader.Close();
    fitColumnsToTexts();
}

void CXyzConvertDlg::fitColumnsToTexts()
{
    // A column narrower than its heading or one of its values is widened to show them whole (the tools take
    // these widths over).
    CDC* dc = m_dataList.GetDC();
    if (!dc) return;
    CFont* old = m_dataList.GetFont() ? dc->SelectObject(m_dataList.GetFont()) : nullptr;
    constexpr int kPadding = 16;
    // Columns are widened, never narrowed. A text of 70 pixels needs 86 with the padding, so a
    // column of 80 grows to 86, while a text of 60 needs 76 and leaves it at 80. The next
    // setupColumns saves the widened value.
    for (int c = 0; c < m_dataList.GetColumnCount(); ++c) {
        const std::size_t at = static_cast<std::size_t>(c);
        int needed = dc->GetTextExtent(xyz::ColumnHeading(c, at < m_labels.size() ? m_labels[at] : "")).cx;
        for (int row = 0; row < m_dataList.GetItemCount(); ++row)
            needed = std::max(needed, int(dc->GetTextExtent(m_dataList.GetItemText(row, c)).cx));
        if (needed + kPadding > m_dataList.GetColumnWidth(c)) m_dataList.SetColumnWidth(c, needed + kPadding);
    }
    if (old) dc->SelectObject(old);
    m_dataList.ReleaseDC(dc);
}

void CXyzConvertDlg::OnLabelsFromFile()
{
    // Labels are matched to columns, so without a loaded file there is nothing to label.
    if (m_columnCount < 1) return;
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, "Label File (*.lbl)|*.lbl|", this);
    dialog.m_ofn.lpstrTitle = "Open Label File";
    if (dialog.DoModal() != IDOK) return;
    m_labelFileName = dialog.GetPathName();
    xyz::ReadLabelFile(m_labelFileName, m_labels);
    setupColumns();
    fillDataList();
    // The labels no longer come from a header line, so LabelLineNumber must answer -1.
    m_headerIndex = -1;
}

void CXyzConvertDlg::OnLabelsFromHeader()
{
    if (m_columnCount < 1) return;
    const int selected = m_headerList.GetCurSel();
    // The row that counts the lines not shown stands after the kept entries and is refused like no
    // selection: with 3 entries kept, its index is 3.
    if (selected < 0 || selected >= static_cast<int>(m_header.size())) {
        AfxMessageBox("Select line from the Header window");
        return;
    }
    m_labels = xyz::LabelsFromLine(m_headerList.GetText(selected), m_columnCount);
    setupColumns();
    fillDataList();
    // Remembered so that LabelLineNumber can tell the tools which line of the file holds the
    // labels.
    m_headerIndex = selected;
}

void CXyzConvertDlg::OnFileCutter()
{
    // The tool gets this dialog as its parent and runs modally, so the user cannot load another
    // file while it is open.
    CFileCutterDlg cutter(this);
    cutter.DoModal();
}

void CXyzConvertDlg::OnColumnInterpolation()
{
    CColumnInterpolationDlg interpolation(this);
    interpolation.DoModal();
}

void CXyzConvertDlg::OnCoordinateAccuracy()
{
    CShiftColumnDlg shift(this);
    shift.DoModal();
}

void CXyzConvertDlg::OnCoordinatesTransformation()
{
    CCoordConversionDlg conversion(this);
    conversion.DoModal();
}

void CXyzConvertDlg::OnHelp()
{
    XyzConvertHelp();
}

void CXyzConvertDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    // Windows uses the low four bits of a system command for itself, so they are masked off before
    // comparing.
    if ((id & 0xFFF0) == IDM_XYZ_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    (void)lParam;
    Default();
}

// Decides whether a close request may go through. When it only hides the dialog, the modal loop
// keeps running; the automation side ends it later, once the last client has let go and the dialog
// is still hidden.
bool CXyzConvertDlg::canExit()
{
    // While an automation client holds the program's object, the dialog only hides.
    if (m_pAutoProxy) {
        ShowWindow(SW_HIDE);
        return false;
    }
    return true;
}

void CXyzConvertDlg::OnClose()
{
    // The base version is called directly, since this class's OnCancel would ask canExit a second
    // time.
    if (canExit()) CDialog::OnCancel();
}

void CXyzConvertDlg::OnOK()
{
    // OK is held back in the same way as Cancel; otherwise it would end the program under a client
    // that still holds an object.
    if (canExit()) CDialog::OnOK();
}

void CXyzConvertDlg::OnCancel()
{
    if (canExit()) CDialog::OnCancel();
}
