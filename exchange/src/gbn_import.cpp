/*
 * Reads a GBN binary file and turns it into a survey file. ScanGbn collects channels, lines and
 * held values into scan; the dialog then lets the user rename, retype and pick among them;
 * WriteSurvey finally describes the picks as a job and BuildSurveyFile carries it out. Each
 * channel's buffer holds the values of the scanned lines one after another, so a line is found by
 * its offset. The order of entries in the channel list and in the data pass must agree, with the
 * fiducial first if wanted.
 */
#include "kv/exchange/gbn_import.h"

#include <algorithm>

#include "kv/core/KVFileUtil.h"
#include "kv/exchange/import_output.h"
#include "kv/exchange/progress_dlg.h"
#include "kv/prompt.h"
#include "kv/sys/file.h"
#include "kv/ui/app.h"

using namespace kvx;

namespace {
// The output format buttons in their order, and the DataType each gives.
const DataType kFormats[5] = {DT_FLOAT, DT_SHORT, DT_DOUBLE, DT_LONG, DT_TEXT};
constexpr DWORD kList = LVS_REPORT | WS_BORDER | WS_TABSTOP;
using D = CGbnImportDlg;

// The five format buttons stand in the order of kFormats, because DDX_Radio turns the pressed one
// into an index from 0. WS_GROUP on Set for Selected ends their group.
const KVDialogResource gbnDialog(
    {IDD_GBN_IMPORT,
     "GBN File Import",
     400,
     262,
     "MS Sans Serif",
     8,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     {
         {-1, KVCtl::Static, "Number of Lines:", 7, 9, 70, 8},
         {D::IDC_LINE_COUNT, KVCtl::Edit, "", 80, 7, 40, 12, ES_READONLY | WS_BORDER},
         {-1, KVCtl::Static, "Number of channels in a record:", 130, 9, 110, 8},
         {D::IDC_CHANNEL_COUNT, KVCtl::Edit, "", 242, 7, 40, 12, ES_READONLY | WS_BORDER},
         {D::IDC_SET, KVCtl::PushButton, "Set", 290, 7, 30, 12, 0},
         {-1, KVCtl::Static, "Total Records in File:", 290, 22, 70, 8, 0},
         {D::IDC_TOTAL_RECORDS, KVCtl::Edit, "", 360, 20, 30, 12, ES_READONLY},
         {-1, KVCtl::Static, "Channels:", 7, 26, 60, 8},
         {D::IDC_CHANNEL_LIST, KVCtl::ListView, "", 7, 36, 250, 110, kList},
         {-1, KVCtl::Static, "Lines:", 7, 150, 60, 8},
         {D::IDC_LINE_LIST, KVCtl::ListView, "", 7, 160, 250, 76, kList},
         {-1, KVCtl::GroupBox, "Output Data Format", 265, 36, 128, 80},
         {D::IDC_FLOAT, KVCtl::RadioButton, "Float point (single precision)", 271, 48, 118, 10,
          BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {D::IDC_SHORT, KVCtl::RadioButton, "Short Integer (2 bytes)", 271, 61, 118, 10, BS_AUTORADIOBUTTON},
         {D::IDC_DOUBLE, KVCtl::RadioButton, "Float point (double precision)", 271, 74, 118, 10, BS_AUTORADIOBUTTON},
         {D::IDC_LONG, KVCtl::RadioButton, "Long Integer (4 bytes)", 271, 87, 118, 10, BS_AUTORADIOBUTTON},
         {D::IDC_TEXT, KVCtl::RadioButton, "General Text", 271, 100, 118, 10, BS_AUTORADIOBUTTON},
         {D::IDC_SET_FOR_SELECTED, KVCtl::PushButton, "Set for Selected", 265, 122, 128, 14, WS_TABSTOP | WS_GROUP},
         {D::IDC_CHECK_SELECTION, KVCtl::PushButton, "Check Selection", 265, 160, 128, 14, WS_TABSTOP},
         {D::IDC_UNCHECK_SELECTION, KVCtl::PushButton, "Unheck Selection", 265, 178, 128, 14, WS_TABSTOP},
         {D::IDC_FIDUCIAL, KVCtl::CheckBox, "Import Fiducial as a separate channel", 260, 200, 136, 20,
          BS_AUTOCHECKBOX | BS_MULTILINE | WS_TABSTOP},
         {IDOK, KVCtl::PushButton, "Continue", 287, 241, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 343, 241, 50, 14, WS_TABSTOP},
     }});

// A progress window for one step of the import, destroyed on every path.
struct ProgressStep {
    CImportProgressDlg dlg;
    ProgressStep(const char* caption, const std::string& fileText)
    {
        dlg.CreateProgress();
        dlg.SetWindowText(caption);
        dlg.SetFileText(fileText);
        dlg.ResetBars();
    }
    ~ProgressStep()
    {
        if (dlg.GetSafeHwnd()) dlg.DestroyWindow();
    }
};
}  // namespace

// ------------------------------------------------------------------------------------------------ dialog

BEGIN_MESSAGE_MAP(CGbnImportDlg, CDialog)
ON_BN_CLICKED(IDC_SET, &CGbnImportDlg::OnSet)
ON_BN_CLICKED(IDC_SET_FOR_SELECTED, &CGbnImportDlg::OnSetForSelected)
ON_BN_CLICKED(IDC_CHECK_SELECTION, &CGbnImportDlg::OnCheckSelection)
ON_BN_CLICKED(IDC_UNCHECK_SELECTION, &CGbnImportDlg::OnUncheckSelection)
ON_REGISTERED_MESSAGE(WM_XLISTCTRL_EDIT_CHANGED, &CGbnImportDlg::OnEditChanged)
ON_NOTIFY(NM_CLICK, IDC_CHANNEL_LIST, &CGbnImportDlg::OnClickChannels)
ON_NOTIFY(NM_CLICK, IDC_LINE_LIST, &CGbnImportDlg::OnClickLines)
END_MESSAGE_MAP()

CGbnImportDlg::CGbnImportDlg(std::vector<GbnChannelItem>& channels, std::vector<GbnLineItem>& lines, int fiducial)
    : CDialog(IDD_GBN_IMPORT, nullptr), m_fiducial(fiducial), m_channels(channels), m_lines(lines)
{
}

void CGbnImportDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_CHANNEL_LIST, m_channelList);
    DDX_Control(dx, IDC_LINE_LIST, m_lineList);
    DDX_Radio(dx, IDC_FLOAT, m_format);
    DDX_Check(dx, IDC_FIDUCIAL, m_fiducial);
}

// Types outside the five formats give an empty label, and Validate then keeps Continue disabled.
std::string CGbnImportDlg::FormatLabel(int dataType)
{
    switch (dataType) {
    case DT_FLOAT: return "FLOAT";
    case DT_DOUBLE: return "DOUBLE";
    case DT_LONG: return "LONG";
    case DT_TEXT: return "BYTE";
    case DT_SHORT: return "INT";
    default: return {};
    }
}

// The base call attaches the two list controls through DoDataExchange, so it comes first. Rows go
// in by index, so row k stands for m_lines[k] here and m_channels[k] in fillChannels; the other
// handlers depend on that.
BOOL CGbnImportDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    GetDlgItem(IDC_SET)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_TOTAL_RECORDS)->ShowWindow(SW_HIDE);
    CRect r;
    m_channelList.GetClientRect(&r);
    // A third of the width less 30 pixels, but at least 20: a list 300 wide gives 70 per column.
    const int third = std::max(20, r.Width() / 3 - 30);
    m_channelList.InsertColumn(0, "Exp", LVCFMT_LEFT, 50);
    m_channelList.InsertColumn(1, "N", LVCFMT_LEFT, 30);
    m_channelList.InsertColumn(2, "Name", LVCFMT_LEFT, third);
    m_channelList.InsertColumn(3, "Units", LVCFMT_LEFT, third);
    m_channelList.InsertColumn(4, "Data Format", LVCFMT_LEFT, third);
    m_lineList.GetClientRect(&r);
    const int half = std::max(20, r.Width() / 2 - 30);
    m_lineList.InsertColumn(0, "Exp", LVCFMT_LEFT, 50);
    m_lineList.InsertColumn(1, "N", LVCFMT_LEFT, 30);
    m_lineList.InsertColumn(2, "Name", LVCFMT_LEFT, half);
    m_lineList.InsertColumn(3, "NumLoc", LVCFMT_LEFT, half);
    for (CListCtrl* l : {&m_channelList, &m_lineList})
        l->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    for (std::size_t k = 0; k < m_lines.size(); ++k) {
        const int row = m_lineList.InsertItem(static_cast<int>(k), "");
        m_lineList.SetCheck(row, m_lines[k].chosen ? TRUE : FALSE);
        m_lineList.SetItemText(row, 1, std::to_string(k + 1));
        m_lineList.SetItemText(row, 2, m_lines[k].name);
        m_lineList.SetCellKind(row, 2, CListCtrl::EditCell);
        m_lineList.SetItemText(row, 3, std::to_string(m_lines[k].locations));
    }
    SetDlgItemText(IDC_LINE_COUNT, std::to_string(m_lines.size()));
    // Runs after the line rows are in, since its Validate call demands at least one of them.
    OnSet();
    return TRUE;
}

void CGbnImportDlg::OnSet()
{
    SetDlgItemText(IDC_CHANNEL_COUNT, std::to_string(m_channels.size()));
    const BOOL any = m_channels.empty() ? FALSE : TRUE;
    for (int id : {IDC_CHANNEL_LIST, IDC_LINE_LIST, IDC_FLOAT, IDC_SHORT, IDC_DOUBLE, IDC_LONG})
        GetDlgItem(id)->EnableWindow(any);
    fillChannels();
    Validate();
}

// Deleting the rows also drops check marks and selection, so marks not yet copied to chosen are
// lost. OnSetForSelected stores them first.
void CGbnImportDlg::fillChannels()
{
    m_channelList.DeleteAllItems();
    for (std::size_t k = 0; k < m_channels.size(); ++k) {
        const GbnChannelItem& c = m_channels[k];
        const int row = m_channelList.InsertItem(static_cast<int>(k), "");
        m_channelList.SetCheck(row, c.chosen ? TRUE : FALSE);
        m_channelList.SetItemText(row, 1, std::to_string(k + 1));
        m_channelList.SetItemText(row, 2, c.name);
        m_channelList.SetItemText(row, 3, c.units);
        m_channelList.SetItemText(row, 4, FormatLabel(c.dataType));
        m_channelList.SetCellKind(row, 2, CListCtrl::EditCell);
        m_channelList.SetCellKind(row, 3, CListCtrl::EditCell);
    }
}

// Continue is enabled only while both lists have rows and each channel row, checked or not, has a
// name and a format label. The loop ends at the first row that fails.
bool CGbnImportDlg::Validate()
{
    bool ok = m_channelList.GetItemCount() > 0 && m_lineList.GetItemCount() > 0;
    for (int k = 0; ok && k < m_channelList.GetItemCount(); ++k)
        ok = !m_channelList.GetItemText(k, 2).empty() && !m_channelList.GetItemText(k, 4).empty();
    GetDlgItem(IDOK)->EnableWindow(ok ? TRUE : FALSE);
    return ok;
}

LRESULT CGbnImportDlg::OnEditChanged(WPARAM, LPARAM)
{
    // The message does not say which list: both are taken as they stand.
    for (int k = 0; k < m_channelList.GetItemCount() && k < static_cast<int>(m_channels.size()); ++k) {
        m_channels[static_cast<std::size_t>(k)].name = m_channelList.GetItemText(k, 2);
        m_channels[static_cast<std::size_t>(k)].units = m_channelList.GetItemText(k, 3);
    }
    for (int k = 0; k < m_lineList.GetItemCount() && k < static_cast<int>(m_lines.size()); ++k)
        m_lines[static_cast<std::size_t>(k)].name = m_lineList.GetItemText(k, 2);
    Validate();
    return 0;
}

void CGbnImportDlg::OnSetForSelected()
{
    UpdateData(TRUE);
    // DDX_Radio gives -1 when no format button is pressed; no channel is changed then.
    if (m_format < 0 || m_format > 4) return;
    // New marks live only in the control until here, and fillChannels rebuilds the rows from
    // chosen.
    for (int k = 0; k < m_channelList.GetItemCount(); ++k)
        m_channels[static_cast<std::size_t>(k)].chosen = m_channelList.GetCheck(k) ? 1 : 0;
    for (int row : m_channelList.SelectedItems()) {
        GbnChannelItem& c = m_channels[static_cast<std::size_t>(row)];
        // An m_format of 3, for instance, gives DT_LONG. recordType is set along with it, so that
        // the two stay in step.
        c.dataType = kFormats[m_format];
        c.recordType = c.dataType == DT_TEXT ? RT_TEXT : RT_NUMERIC;
    }
    fillChannels();
    Validate();
}

// Changes the marks in the list m_activeList points to; the chosen flags follow later, in OnOK or,
// for channels, OnSetForSelected.
void CGbnImportDlg::checkSelection(BOOL check)
{
    for (int row : m_activeList->SelectedItems()) m_activeList->SetCheck(row, check);
}

// Copies the check marks into the chosen flags, also when the dialog then stays open. Both
// messages can appear in turn, and the dialog closes only with at least one channel and one line
// checked.
void CGbnImportDlg::OnOK()
{
    bool anyChannel = false, anyLine = false;
    for (int k = 0; k < m_channelList.GetItemCount(); ++k) {
        const int on = m_channelList.GetCheck(k) ? 1 : 0;
        m_channels[static_cast<std::size_t>(k)].chosen = on;
        anyChannel = anyChannel || on;
    }
    for (int k = 0; k < m_lineList.GetItemCount(); ++k) {
        const int on = m_lineList.GetCheck(k) ? 1 : 0;
        m_lines[static_cast<std::size_t>(k)].chosen = on;
        anyLine = anyLine || on;
    }
    if (!anyChannel) AfxMessageBox("At least one channel should be selected");
    if (!anyLine) AfxMessageBox("At least one line should be selected");
    if (anyChannel && anyLine) CDialog::OnOK();
}

// ------------------------------------------------------------------------------------------------ import

CGbnFileRead::CGbnFileRead() = default;

CGbnFileRead::~CGbnFileRead() = default;

// Fills scan without any dialog. False means an empty path or a file that would not open; what
// ScanGbn finds in the content does not change the result.
bool CGbnFileRead::Scan()
{
    CStdioFile file;
    if (path.empty() || !file.Open(path, CFile::modeRead | CFile::shareExclusive | CFile::typeBinary)) return false;
    scan = ScanGbn(file, file.GetLength());
    return true;
}

// Returns 0 for an empty path, a null out, a file that cannot be opened or a cancelled dialog;
// otherwise the result of WriteSurvey.
int CGbnFileRead::Import(CKVFileUtil* out)
{
    if (path.empty() || !out) return 0;
    CStdioFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareExclusive | CFile::typeBinary)) {
        AfxMessageBox("File could not be open");
        return 0;
    }
    {
        // This block ends the wait cursor and the progress window before message boxes and the
        // dialog appear.
        CWaitCursor wait;
        ProgressStep progress("Import GBN", path);
        const std::int64_t length = file.GetLength();
        scan = ScanGbn(file, length, [&](std::int64_t at) {
            KVSendImportProgress(&progress.dlg, "FilePercent",
                                 length > 0 ? static_cast<int>(static_cast<double>(at) * 100.0 / length) : 0);
        });
    }
    file.Close();
    // None of these messages ends the import: the dialog still opens with what the scan found.
    if (!scan.signatureMatches) AfxMessageBox("File is not Oasis Binary");
    if (!scan.stopMessage.empty()) AfxMessageBox(scan.stopMessage);
    if (const std::string notice = GbnSkippedNotice(scan); !notice.empty()) AfxMessageBox(notice);
    CGbnImportDlg dlg(scan.channels, scan.lines, fiducial);
    if (dlg.DoModal() != IDOK) return 0;
    // Channel and line choices are already in scan, which the dialog edited; the fiducial flag is
    // its own copy and is brought back here.
    fiducial = dlg.m_fiducial;
    return WriteSurvey(out);
}

int CGbnFileRead::WriteSurvey(CKVFileUtil* out)
{
    std::vector<ImportLineRecord> lines;
    std::vector<long> firstLocation;  // of each line item among all the held values
    long total = 0;
    for (const auto& l : scan.lines) {
        // Unchosen lines count too, because the buffers hold their values as well: lines of 10, 20
        // and 5 locations start at 0, 10 and 30.
        firstLocation.push_back(total);
        total += l.locations;
        if (l.chosen) lines.push_back({l.name, l.locations, 0});
    }
    std::vector<ImportChannel> channels;
    if (fiducial) {
        ImportChannel f;
        f.name = "FIDUCIAL";
        f.dataType = DT_DOUBLE;
        f.displayFormat = DF_NOT_GIVEN;
        f.decimals = -1;
        f.templateFormat = -1;
        channels.push_back(f);
    }
    for (const auto& c : scan.channels) {
        ImportChannel ic;
        ic.name = c.name;
        ic.units = c.units;
        // An unchosen channel stays in the list as kSkip, so that the entry numbers keep in step
        // with scan.channels in the data pass.
        ic.dataType = c.chosen ? c.dataType : kSkip;
        ic.recordType = c.dataType == DT_TEXT ? RT_TEXT : RT_NUMERIC;
        ic.width = c.width;
        if (c.chosen && c.dataType == DT_TEXT && c.sourceType != DT_TEXT) {
            // A number turned into text keeps all its characters.
            std::size_t longest = 1;
            const std::size_t element = GbnElementBytes(c.sourceType, c.width);
            // All held values are measured, those of unchosen lines included, so the width may be
            // more than the chosen lines need. Without a buffer it stays 1.
            for (long k = 0; c.hasBuffer && k < c.buffer.count; ++k)
                longest =
                    std::max(longest,
                             GbnNumberText(GbnLoad(c.buffer.bytes.data() + k * element, c.sourceType, c.width)).size());
            ic.width = static_cast<int>(longest);
        }
        ic.displayFormat = c.displayFormat;
        ic.decimals = c.decimals;
        ic.templateFormat = c.templateFormat;
        channels.push_back(ic);
    }

    // Declared outside the if so that the folder object lives until BuildSurveyFile has returned;
    // it is created only when no scratchFolder was given.
    CImportScratch ownScratch;
    std::string scratch = scratchFolder;
    if (scratch.empty()) {
        if (!ownScratch.Create()) return 0;
        scratch = ownScratch.Path();
    }
    ProgressStep progress("Loading data from the file", "Please wait a second");
    SurveyOutputJob job;
    job.out = out;
    job.progress = &progress.dlg;
    job.sourcePath = path;
    job.scratchFolder = scratch;
    job.lines = &lines;
    job.channels = &channels;
    // The pass captures locals by reference, and job points to others, so job must not be used
    // after this function returns. Each channel gets its values appended line by line, in the
    // order of lines.
    job.dataPass = [&](CChannelFiles& files) {
        std::size_t entry = 0;
        if (fiducial) {
            for (std::size_t j = 0; j < scan.lines.size(); ++j) {
                const GbnLineItem& l = scan.lines[j];
                if (!l.chosen) continue;
                for (long k = 0; k < l.locations; ++k) {
                    // Computed from the start each time, not by adding up, so rounding errors do
                    // not grow along the line: start 1000 and increment 0.5 give 1001 for k = 2.
                    const double fid = l.firstFiducial + static_cast<double>(k) * l.fiducialIncrement;
                    files.Append(entry, &fid, sizeof fid);
                }
            }
            ++entry;
        }
        std::vector<char> element;
        // entry advances together with i, also past skipped channels; it runs one ahead of i when
        // the fiducial takes entry 0.
        for (std::size_t i = 0; i < scan.channels.size(); ++i, ++entry) {
            KVSendImportProgress(&progress.dlg, "ChannelPercent", static_cast<int>(100 * i / scan.channels.size()));
            const GbnChannelItem& c = scan.channels[i];
            const ImportChannel& ic = channels[entry];
            if (ic.Skipped()) continue;
            // The stride follows the source type and width, as the buffer holds values in that
            // form; GbnLoad and GbnStore convert them to the chosen type.
            const std::size_t held = GbnElementBytes(c.sourceType, c.width);
            GbnValue missing;
            missing.missing = true;
            for (std::size_t j = 0; j < scan.lines.size(); ++j) {
                const GbnLineItem& l = scan.lines[j];
                if (!l.chosen) continue;
                for (long k = 0; k < l.locations; ++k) {
                    const long at = firstLocation[j] + k;
                    element.clear();
                    // A buffer may hold fewer values than the lines announce. Missing values fill
                    // the rest, so the channel still gets one element per location of the chosen
                    // lines.
                    if (c.hasBuffer && at < c.buffer.count)
                        GbnStore(element, static_cast<DataType>(ic.dataType), ic.width,
                                 GbnLoad(c.buffer.bytes.data() + static_cast<std::size_t>(at) * held, c.sourceType,
                                         c.width));
                    else
                        GbnStore(element, static_cast<DataType>(ic.dataType), ic.width, missing);
                    files.Append(entry, element.data(), element.size());
                }
            }
        }
        return true;
    };
    return BuildSurveyFile(job);
}
