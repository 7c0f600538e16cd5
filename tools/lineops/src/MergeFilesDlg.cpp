/*
 * Gathers the two survey files, their base channels and the options of a union or an update, runs
 * the merge on a worker thread and brings its outcome to disk. The browse and option handlers keep
 * the members and the enabled controls in step, and UpdateMergeButton decides from them whether
 * Merge can be pressed. OnOK copies the choices into a new engine and starts the thread; from then
 * on the files belong to the worker, and most handlers return early while m_thread is set.
 * OnUserText receives the worker's messages, waits for the thread at a final keyword, and then
 * saves, renames or discards the work files.
 */
#include "MergeFilesDlg.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "LinesLinkTableDlg.h"
#include "MergingModeDlg.h"
#include "NextStepDlg.h"
#include "SelectColumnsDlg.h"
#include "ToolFiles.h"
#include "kv/core/UAC.h"
#include "kv/sys/atomic_file.h"
#include "kv/sys/copy.h"
#include "kv/sys/error.h"
#include "kv/sys/folders.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/msgmap.h"
#include "kv/user_messages.h"

namespace {

constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// Read-only because a path has to come through a browse handler, which also opens or checks the
// file.
constexpr DWORD kPath = kEdit | ES_READONLY;
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// Positions are in dialog units. WS_GROUP on the first radio button opens a group and WS_GROUP on
// the next control after the pair closes it, so the two pairs switch independently and DDX_Radio
// can number the buttons from the first one.
const KVDialogResource mergeFilesDialog(
    {IDD_MERGE_FILES,
     "Merge Files",
     300,
     318,
     "MS Sans Serif",
     8,
     WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
     {
         {-1, KVCtl::Static, "File 1 :", 7, 9, 30, 10},
         {IDC_MF_FILE1, KVCtl::Edit, "", 40, 7, 228, 13, kPath},
         {IDC_MF_BROWSE1, KVCtl::PushButton, "...", 272, 7, 20, 13, BS_ICON | WS_TABSTOP},
         {-1, KVCtl::Static, "Base channel of File 1 :", 40, 26, 90, 10},
         {IDC_MF_BASE1, KVCtl::ComboBox, "", 134, 24, 134, 100, kCombo},
         {-1, KVCtl::Static, "File 2 :", 7, 47, 30, 10},
         {IDC_MF_FILE2, KVCtl::Edit, "", 40, 45, 228, 13, kPath},
         {IDC_MF_BROWSE2, KVCtl::PushButton, "...", 272, 45, 20, 13, BS_ICON | WS_TABSTOP},
         {-1, KVCtl::Static, "Base channel of File 2 :", 40, 64, 90, 10},
         {IDC_MF_BASE2, KVCtl::ComboBox, "", 134, 62, 134, 100, kCombo},
         {-1, KVCtl::Static, "Precision (digits after the point) :", 40, 84, 120, 10},
         {IDC_MF_PRECISION, KVCtl::Edit, "", 164, 82, 30, 13, kEdit},

         {IDC_MF_UNION_GROUP, KVCtl::GroupBox, "Union of Files", 7, 100, 286, 96},
         {IDC_MF_INTERPOLATE, KVCtl::CheckBox, "Interpolate Channels", 15, 112, 120, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDC_MF_KEEP_ONE_LINE, KVCtl::CheckBox, "Keep data in One Line", 15, 125, 120, 10,
          BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDC_MF_SPLIT_AT, KVCtl::RadioButton, "Split Data into Lines at", 15, 138, 100, 10,
          BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_MF_KEEP_BOUNDS, KVCtl::RadioButton, "Keep Bounds of File 1 Lines", 15, 151, 120, 10, BS_AUTORADIOBUTTON},
         {IDC_MF_SPLIT_N, KVCtl::Edit, "", 118, 136, 36, 13, kEdit | WS_GROUP},
         {IDC_MF_POINTS, KVCtl::Static, "points", 158, 138, 30, 10},
         {IDC_MF_PAIRS_LABEL, KVCtl::Static, "Set the pairs of lines in several profiles :", 15, 166, 150, 10},
         {IDC_MF_SET_MERGE_PAIRS, KVCtl::PushButton, "Set Merge Pairs of Lines", 168, 164, 118, 14, WS_TABSTOP},
         {-1, KVCtl::Static, "Result :", 15, 182, 30, 10},
         {IDC_MF_RESULT, KVCtl::Edit, "", 48, 180, 214, 13, kPath},
         {IDC_MF_BROWSE_RESULT, KVCtl::PushButton, "...", 266, 180, 20, 13, BS_ICON | WS_TABSTOP},

         {IDC_MF_UPDATE_GROUP, KVCtl::GroupBox, "Update Data of File 1", 7, 200, 286, 72},
         {IDC_MF_SET_CHANNELS, KVCtl::PushButton, "Set Channels", 15, 213, 70, 14, WS_TABSTOP},
         {IDC_MF_INTERP_NOT_FOUND, KVCtl::CheckBox, "Interpolate if Value is not Found", 100, 215, 150, 10,
          BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDC_MF_SEARCH_GROUP, KVCtl::GroupBox, "Search for update", 15, 231, 270, 36},
         {IDC_MF_ALL_LINES, KVCtl::RadioButton, "in All Lines", 23, 244, 70, 10,
          BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_MF_RESPECTIVE, KVCtl::RadioButton, "in Respective Line", 96, 244, 80, 10, BS_AUTORADIOBUTTON},
         {IDC_MF_SET_PAIRS, KVCtl::PushButton, "Set Pairs of Lines", 190, 242, 88, 14, WS_GROUP | WS_TABSTOP},

         {IDC_MF_PROGRESS_TEXT, KVCtl::Static, "", 7, 278, 286, 10},
         {IDC_MF_PROGRESS, KVCtl::Progress, "", 7, 290, 286, 8, PBS_SMOOTH},
         {IDC_MF_PERCENT, KVCtl::Static, "", 7, 302, 40, 10},
         {IDOK, KVCtl::PushButton, "Merge", 170, 300, 55, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Exit", 238, 300, 55, 14, WS_TABSTOP},
     }});

// A new, empty file of a unique name made from pattern (ending in "XXXXXX"); empty when none can be made.
std::string uniqueFile(std::string pattern)
{
    // mkstemp writes the chosen name into the buffer it is given, which is why pattern is taken by
    // value. The file exists from here on, so the name is taken, and removing it is up to the
    // caller.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return {};
    ::close(fd);
    return pattern;
}

}  // namespace

// A null dialog leaves m_window null. The other settings keep their defaults until OnOK fills them
// in before the thread starts.
CMergeEngine::CMergeEngine(CMergeFilesDlg* dialog)
    : m_dialog(dialog), m_window(dialog ? dialog->GetSafeHwnd() : nullptr)
{
}

// Controls missing from this map, such as the precision and the interpolation boxes, have no
// handler; their values are fetched by UpdateData in OnOK.
BEGIN_MESSAGE_MAP(CMergeFilesDlg, CDialog)
ON_BN_CLICKED(IDC_MF_BROWSE1, &CMergeFilesDlg::OnBrowseFile1)
ON_BN_CLICKED(IDC_MF_BROWSE2, &CMergeFilesDlg::OnBrowseFile2)
ON_BN_CLICKED(IDC_MF_BROWSE_RESULT, &CMergeFilesDlg::OnBrowseResult)
ON_CBN_SELCHANGE(IDC_MF_BASE1, &CMergeFilesDlg::OnBaseChanged)
ON_CBN_SELCHANGE(IDC_MF_BASE2, &CMergeFilesDlg::OnBaseChanged)
ON_BN_CLICKED(IDC_MF_KEEP_ONE_LINE, &CMergeFilesDlg::OnKeepOneLine)
ON_BN_CLICKED(IDC_MF_ALL_LINES, &CMergeFilesDlg::OnAllLines)
ON_BN_CLICKED(IDC_MF_RESPECTIVE, &CMergeFilesDlg::OnRespectiveLine)
ON_BN_CLICKED(IDC_MF_SPLIT_AT, &CMergeFilesDlg::OnSplitAt)
ON_BN_CLICKED(IDC_MF_KEEP_BOUNDS, &CMergeFilesDlg::OnKeepBounds)
ON_BN_CLICKED(IDC_MF_SET_CHANNELS, &CMergeFilesDlg::OnSetChannels)
ON_BN_CLICKED(IDC_MF_SET_PAIRS, &CMergeFilesDlg::OnSetPairs)
ON_BN_CLICKED(IDC_MF_SET_MERGE_PAIRS, &CMergeFilesDlg::OnSetMergePairs)
ON_MESSAGE(UM_TEXT, &CMergeFilesDlg::OnUserText)
END_MESSAGE_MAP()

CMergeFilesDlg::CMergeFilesDlg(CWnd* parent) : CDialog(IDD_MERGE_FILES, parent)
{
}

// The worker holds pointers to the files, the tables, the cancel flag and the engine, so it has to
// end before any of them is closed or freed.
CMergeFilesDlg::~CMergeFilesDlg()
{
    // Raised before the wait; otherwise the wait would last as long as the rest of the merge.
    m_cancel = 1;
    waitForWorker();
    DeleteWorkCopy();
    m_file1.CloseCurFile();
    m_file2.CloseCurFile();
    m_result.CloseCurFile();
    // Non-empty just when a union was begun and its work file neither became the result nor was
    // removed by endWork.
    if (!m_resultWork.empty()) DeleteFile(m_resultWork);
    m_engine.reset();
}

BOOL CMergeFilesDlg::DestroyWindow()
{
    // A worker still running is stopped and waited for while the window can still take what it sends.
    if (m_thread) {
        m_cancel = 1;
        waitForWorker();
    }
    return CDialog::DestroyWindow();
}

// Moves values between controls and members in the direction dx gives. Handlers that change a box
// or an edit in code must set both the member and the control, or the next UpdateData(TRUE) brings
// the old value back.
void CMergeFilesDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_MF_PROGRESS, m_progress);
    DDX_Control(dx, IDC_MF_BASE2, m_base2Combo);
    DDX_Control(dx, IDC_MF_BASE1, m_base1Combo);
    DDX_Text(dx, IDC_MF_FILE1, m_file1Path);
    DDX_Text(dx, IDC_MF_FILE2, m_file2Path);
    DDX_Text(dx, IDC_MF_RESULT, m_resultPath);
    DDX_Text(dx, IDC_MF_PRECISION, m_precision);
    DDX_Check(dx, IDC_MF_INTERPOLATE, m_interpolate);
    DDX_Text(dx, IDC_MF_PROGRESS_TEXT, m_progressText);
    DDX_Text(dx, IDC_MF_PERCENT, m_percentText);
    DDX_Text(dx, IDC_MF_SPLIT_N, m_splitSize);
    DDX_Check(dx, IDC_MF_KEEP_ONE_LINE, m_keepOneLine);
    // 0 is "in All Lines", 1 is "in Respective Line".
    DDX_Radio(dx, IDC_MF_ALL_LINES, m_searchLines);
    DDX_Check(dx, IDC_MF_INTERP_NOT_FOUND, m_interpolateNotFound);
    // Yields 0 for Split, 1 for Keep Bounds and -1 when neither is checked, the same numbers that
    // the engine's m_lineBounds takes.
    DDX_Radio(dx, IDC_MF_SPLIT_AT, m_lineBounds);
}

// Asks for the mode before anything else can be chosen, since the mode decides how file 1 is
// opened and which half of the dialog is enabled. Leaving the mode dialog without OK closes this
// one too.
BOOL CMergeFilesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CMergingModeDlg mode(this);
    if (mode.DoModal() != IDOK) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // Inside this class MergeMode is the member holding the mode, and it hides the enum type of
    // the same name.
    MergeMode = mode.m_mode == 0 ? MM_UNION : MM_UPDATE;
    m_progress.SetRange(0, 100);
    showProgress(false);
    kvlineops::ShowBrowsePicture(*this, {IDC_MF_BROWSE1, IDC_MF_BROWSE2, IDC_MF_BROWSE_RESULT});
    EnableByMode();
    UpdateMergeButton();
    return TRUE;
}

// An id without a control is skipped.
void CMergeFilesDlg::enable(int id, bool on)
{
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
}

void CMergeFilesDlg::showProgress(bool show)
{
    for (int id : {IDC_MF_PROGRESS, IDC_MF_PROGRESS_TEXT, IDC_MF_PERCENT})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// The thread object is the mark of a running merge. It stays set after the worker's last message
// until OnUserText has handled it, so the handlers remain locked for that time too.
bool CMergeFilesDlg::IsWorking() const
{
    return m_thread != nullptr;
}

// Enables one half of the dialog and disables the other. For a union, OnKeepOneLine then narrows
// the split controls further, so it must run after the loops.
void CMergeFilesDlg::EnableByMode()
{
    const bool u = MergeMode == MM_UNION;
    for (int id : {IDC_MF_UNION_GROUP, IDC_MF_SPLIT_AT, IDC_MF_KEEP_BOUNDS, IDC_MF_POINTS, IDC_MF_INTERPOLATE,
                   IDC_MF_KEEP_ONE_LINE, IDC_MF_BROWSE_RESULT, IDC_MF_SPLIT_N})
        enable(id, u);
    for (int id : {IDC_MF_UPDATE_GROUP, IDC_MF_SEARCH_GROUP, IDC_MF_ALL_LINES, IDC_MF_RESPECTIVE,
                   IDC_MF_INTERP_NOT_FOUND, IDC_MF_SET_PAIRS, IDC_MF_SET_CHANNELS})
        enable(id, !u);
    if (u) {
        OnKeepOneLine();
    } else {
        // Interpolate Channels is a union option; the member and the box are both cleared so that
        // a later data exchange keeps it off.
        m_interpolate = 0;
        CheckDlgButton(IDC_MF_INTERPOLATE, 0);
    }
    // The merge pairs stay disabled until UpdatePairsState finds a file with two or more lines.
    enable(IDC_MF_SET_MERGE_PAIRS, false);
    enable(IDC_MF_PAIRS_LABEL, false);
    enable(IDC_MF_SET_PAIRS, !u && m_searchLines == 1);
}

// Gives the file's channel index stored with the selected item, or -1 when nothing is selected.
int CMergeFilesDlg::baseChannel(const CComboBox& combo) const
{
    const int sel = combo.GetCurSel();
    return sel < 0 ? -1 : static_cast<int>(combo.GetItemData(sel));
}

bool CMergeFilesDlg::isTextBase(CComboBox& combo, CKVFileUtil& file) const
{
    const int c = baseChannel(combo);
    return c >= 0 && file.GetChannelDataType(c) == DT_TEXT;
}

// Single place where Merge is enabled, called after each change that bears on it. While a merge
// runs the button is just kept off, because the files are then in use by the worker.
void CMergeFilesDlg::UpdateMergeButton()
{
    if (IsWorking()) {
        enable(IDOK, false);
        return;
    }
    const int b1 = baseChannel(m_base1Combo), b2 = baseChannel(m_base2Combo);
    const bool t1 = isTextBase(m_base1Combo, m_file1), t2 = isTextBase(m_base2Combo, m_file2);
    // The index tests stand first so that GetChannelDataType is not asked about channel -1. Two
    // numeric bases may differ in type, but once either is text both must be: text with text
    // passes, text with a number does not. In an update the result path equals file 1's path.
    const bool basic = !m_file1Path.empty() && b1 >= 0 && !m_file2Path.empty() && b2 >= 0 && !m_resultPath.empty() &&
                       (!(t1 || t2) || m_file1.GetChannelDataType(b1) == m_file2.GetChannelDataType(b2));
    // There is no value between two texts to interpolate, so a text base switches the option off
    // as well as disabling it.
    if (t1 || t2) {
        m_interpolateNotFound = 0;
        CheckDlgButton(IDC_MF_INTERP_NOT_FOUND, 0);
    }
    if (MergeMode == MM_UPDATE) enable(IDC_MF_INTERP_NOT_FOUND, !(t1 || t2));
    // Testing t1 is enough: when basic holds and base 2 is text, base 1 is text as well.
    enable(IDC_MF_PRECISION, basic && !t1);
    // A path alone does not prove an open file: after a finished update file 1 is closed while its
    // path is still shown.
    bool merge = basic && m_file1.IsFileOpen() && m_file2.IsFileOpen();
    if (MergeMode == MM_UPDATE) {
        // An update needs at least one column, and the search in respective lines also needs a
        // link table. An empty table would mean a search of every line instead.
        merge = merge && !m_updateColumns.empty() && (m_searchLines != 1 || !m_lineLinks.empty());
    } else if (m_linePairs) {
        // Picking another file 1 or file 2 resets m_pairsSet, so pairs made for earlier files do
        // not count.
        merge = merge && m_pairsSet;
    }
    enable(IDOK, merge);
}

// Decides whether a union goes by line pairs: files of 1 and 3 lines do, two files of one line
// each do not and get One Line checked. It does nothing until both files are chosen.
void CMergeFilesDlg::UpdatePairsState()
{
    if (MergeMode != MM_UNION || m_file1Path.empty() || m_file2Path.empty()) return;
    if (m_file1.GetProfileNumber() < 2 && m_file2.GetProfileNumber() < 2) {
        m_linePairs = false;
        CheckDlgButton(IDC_MF_KEEP_ONE_LINE, 1);
        enable(IDC_MF_SET_MERGE_PAIRS, false);
        enable(IDC_MF_PAIRS_LABEL, false);
    } else {
        m_linePairs = true;
        CheckDlgButton(IDC_MF_KEEP_ONE_LINE, 0);
        enable(IDC_MF_SET_MERGE_PAIRS, true);
        enable(IDC_MF_PAIRS_LABEL, true);
    }
    // Comes last, since it reads both m_linePairs and the box set above.
    OnKeepOneLine();
}

// Derives m_lineBounds and the enabled split controls from the box. With One Line checked both
// radio buttons are cleared and the bounds become -1; without it one of the two ways of splitting
// has to be in force.
void CMergeFilesDlg::OnKeepOneLine()
{
    m_keepOneLine = IsDlgButtonChecked(IDC_MF_KEEP_ONE_LINE) ? 1 : 0;
    if (m_keepOneLine) {
        for (int id : {IDC_MF_SPLIT_N, IDC_MF_POINTS, IDC_MF_SPLIT_AT, IDC_MF_KEEP_BOUNDS}) enable(id, false);
        m_lineBounds = -1;
        CheckDlgButton(IDC_MF_SPLIT_AT, 0);
        CheckDlgButton(IDC_MF_KEEP_BOUNDS, 0);
        return;
    }
    enable(IDC_MF_SPLIT_N, true);
    enable(IDC_MF_POINTS, true);
    // Splitting at a number of points is not offered for line pairs, and OnOK skips its check of
    // that number in the same case.
    if (m_linePairs) {
        enable(IDC_MF_SPLIT_AT, false);
        enable(IDC_MF_SPLIT_N, false);
        enable(IDC_MF_POINTS, false);
    } else {
        enable(IDC_MF_SPLIT_AT, true);
    }
    enable(IDC_MF_KEEP_BOUNDS, true);
    if (IsDlgButtonChecked(IDC_MF_SPLIT_AT))
        m_lineBounds = 0;
    else if (IsDlgButtonChecked(IDC_MF_KEEP_BOUNDS))
        m_lineBounds = 1;
    // Neither button is checked after a spell of One Line, so Keep Bounds is the default. Example:
    // unchecking One Line for two files of one line each turns -1 into 1 and greys the points
    // field.
    if (m_lineBounds == -1) {
        m_lineBounds = 1;
        CheckDlgButton(IDC_MF_KEEP_BOUNDS, 1);
    }
    if (m_lineBounds == 1) {
        enable(IDC_MF_SPLIT_N, false);
        enable(IDC_MF_POINTS, false);
    }
}

// The number itself is not checked here; OnOK does that once the edit has been read.
void CMergeFilesDlg::OnSplitAt()
{
    m_lineBounds = 0;
    enable(IDC_MF_SPLIT_N, true);
    enable(IDC_MF_POINTS, true);
}

void CMergeFilesDlg::OnKeepBounds()
{
    m_lineBounds = 1;
    enable(IDC_MF_SPLIT_N, false);
    enable(IDC_MF_POINTS, false);
}

void CMergeFilesDlg::OnAllLines()
{
    if (IsWorking()) return;
    m_searchLines = 0;
    enable(IDC_MF_SET_PAIRS, false);
    // OnOK hands this table to the engine in both kinds of search, so it must be empty for every
    // line to be searched.
    m_lineLinks.clear();
    UpdateMergeButton();
}

void CMergeFilesDlg::OnRespectiveLine()
{
    if (IsWorking()) return;
    m_searchLines = 1;
    enable(IDC_MF_SET_PAIRS, true);
    // A table that already has entries is kept, so clicking the button again does not undo the
    // user's pairs.
    if (m_lineLinks.empty()) SetDefaultLinks();
    UpdateMergeButton();
}

// Pairs line i with line i when both files have the same number of lines: 3 and 3 give 0, 1, 2.
// With 3 and 4 the table stays empty, and Merge stays disabled until pairs are set by hand.
void CMergeFilesDlg::SetDefaultLinks()
{
    m_lineLinks.clear();
    if (MergeMode != MM_UPDATE || !m_file1.IsFileOpen() || !m_file2.IsFileOpen()) return;
    const int n = m_file1.GetProfileNumber();
    if (n >= 1 && n == m_file2.GetProfileNumber())
        for (int i = 0; i < n; ++i) m_lineLinks.push_back(i);
}

void CMergeFilesDlg::OnBaseChanged()
{
    UpdateMergeButton();
}

// Replaces the list with the file's channels and selects the first. Setting the selection in code
// sends no CBN_SELCHANGE, so the callers update the Merge button themselves.
void CMergeFilesDlg::FillChannelCombo(CComboBox& combo, CKVFileUtil& file)
{
    combo.ResetContent();
    for (int c = 0; c < file.GetChannelNumber(); ++c) {
        const int at = combo.AddString(file.GetChannelName(c));
        // The channel index travels with the item, so baseChannel does not depend on the item's
        // position in the list.
        combo.SetItemData(at, static_cast<DWORD_PTR>(c));
    }
    if (combo.GetCount() > 0) combo.SetCurSel(0);
}

// Tells whether two paths name one file, so that a result cannot overwrite its own input. An empty
// path matches nothing.
bool CMergeFilesDlg::sameFile(const std::string& a, const std::string& b) const
{
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    // Sees through links when both files exist. With ec given, a result that does not exist yet is
    // reported there instead of being thrown.
    if (std::filesystem::equivalent(a, b, ec)) return true;
    // For a path not yet on disk the written forms are compared: the part that exists is resolved
    // and the rest is tidied, so "/a/./x" equals "/a/x".
    const auto ca = std::filesystem::weakly_canonical(a, ec);
    const auto cb = std::filesystem::weakly_canonical(b, ec);
    return !ec && ca == cb;
}

// Copies file 1 to the temporary folder so that an update can be dropped at any point before the
// save. m_workCopyPath is set on success alone, so a non-empty value means a copy that this dialog
// has to delete.
bool CMergeFilesDlg::MakeWorkCopy()
{
    std::string folder;
    // No temporary folder: nothing can be done, and nothing is said.
    if (!CUAC::GetUserKavrelTempDirectory(folder)) return false;
    std::string name = KVFileNameOf(m_file1Path);
    // Drops the last character of the name: "line.svy" becomes "line.sv~merge_" plus the six
    // characters that mkstemp fills in.
    if (!name.empty()) name.pop_back();
    // A name of its own, never one that an open session's work copy has.
    const std::string path = uniqueFile(KVJoinPath(folder, name + "~merge_XXXXXX"));
    if (path.empty() || !KVCopyFile(m_file1Path, path, false)) {
        // The text is fetched before DeleteFile, which could replace the last error.
        const std::string why = KVLastErrorText();
        if (!path.empty()) DeleteFile(path);
        MessageBox(why, "Error", MB_OK | MB_ICONERROR);
        return false;
    }
    m_workCopyPath = path;
    return true;
}

// Can be called repeatedly. Without a work copy it returns before touching m_file1, so a union's
// file 1 stays open; with one, m_file1 is open on the copy and is closed before the deletion.
void CMergeFilesDlg::DeleteWorkCopy()
{
    if (m_workCopyPath.empty()) return;
    m_file1.CloseCurFile();
    DeleteFile(m_workCopyPath);
    m_workCopyPath.clear();
}

// Opens the chosen file for reading in a union, or a work copy of it for writing in an update.
// Both the cancelled choice and the refused permission return before the earlier file is closed,
// so that choice survives.
void CMergeFilesDlg::OnBrowseFile1()
{
    // The files are the worker's while it runs.
    if (IsWorking()) return;
    std::string path;
    if (!kvlineops::ChooseSurveyFile(this, path)) return;
    m_pairsSet = false;
    if (MergeMode == MM_UPDATE && CUAC::IsVistaOrLater()) {
        const int access = CUAC::GetUserAccess(path);
        if (access != UAC_FILE_WRITABLE && access != UAC_FOLDER_WRITABLE) {
            AfxMessageBox("You don't have permission to modify the file!");
            return;
        }
    }
    // Must come before MakeWorkCopy, which overwrites m_workCopyPath and would leave the former
    // copy behind.
    DeleteWorkCopy();
    m_file1.CloseCurFile();
    m_file1Path = path;
    bool opened = false;
    if (MergeMode == MM_UPDATE) {
        if (MakeWorkCopy()) {
            opened = kvlineops::OpenWholeSurvey(m_file1, m_workCopyPath, SVY_READ_WRITE, GetSafeHwnd());
            if (!opened) {
                DeleteFile(m_workCopyPath);
                m_workCopyPath.clear();
                AfxMessageBox("File could not be open");
            }
        }
    } else {
        opened = kvlineops::OpenWholeSurvey(m_file1, path, SVY_READ_ONLY, GetSafeHwnd());
        if (!opened) AfxMessageBox("File could not be open");
    }
    // An empty path marks the failed choice; UpdateMergeButton then keeps Merge off.
    if (!opened) m_file1.CloseCurFile(), m_file1Path.clear();
    m_base1Combo.EnableWindow(!m_file1Path.empty());
    if (opened) {
        FillChannelCombo(m_base1Combo, m_file1);
        if (m_file1.GetProfileNumber() > 0) {
            // Offers the size of file 1's first line as the split size: a count of 500 puts 500 in
            // the field. The edit is set too, because OnOK reads the number back from it.
            m_splitSize = static_cast<int>(m_file1.GetProfileLocationNum(0, 0));
            SetDlgItemInt(IDC_MF_SPLIT_N, static_cast<UINT>(m_splitSize));
        }
        // Both tables hold channel and line indexes of the file that was replaced and would point
        // at the wrong ones in the new file.
        m_updateColumns.clear();
        m_lineLinks.clear();
    } else {
        m_base1Combo.ResetContent();
    }
    if (MergeMode == MM_UPDATE) {
        // An update is saved over file 1, so the result is not chosen separately and
        // OnBrowseResult returns at once in this mode.
        m_resultPath = m_file1Path;
        SetDlgItemText(IDC_MF_RESULT, m_resultPath);
    }
    SetDlgItemText(IDC_MF_FILE1, m_file1Path);
    // Sets m_linePairs, which UpdateMergeButton reads next.
    UpdatePairsState();
    UpdateMergeButton();
}

// File 2 is opened for reading in both modes, so it needs neither a work copy nor a permission
// check.
void CMergeFilesDlg::OnBrowseFile2()
{
    if (IsWorking()) return;
    std::string path;
    if (!kvlineops::ChooseSurveyFile(this, path)) return;
    m_pairsSet = false;
    m_file2.CloseCurFile();
    m_file2Path = path;
    const bool opened = kvlineops::OpenWholeSurvey(m_file2, m_file2Path, SVY_READ_ONLY, GetSafeHwnd());
    if (!opened) {
        AfxMessageBox("File could not be open");
        m_file2.CloseCurFile();
        m_file2Path.clear();
    }
    m_base2Combo.EnableWindow(!m_file2Path.empty());
    if (opened) {
        FillChannelCombo(m_base2Combo, m_file2);
        m_updateColumns.clear();
        m_lineLinks.clear();
    } else {
        m_base2Combo.ResetContent();
    }
    SetDlgItemText(IDC_MF_FILE2, m_file2Path);
    UpdatePairsState();
    UpdateMergeButton();
}

void CMergeFilesDlg::OnBrowseResult()
{
    if (IsWorking()) return;
    if (MergeMode != MM_UNION) return;
    std::string path;
    // Cancelling the choice also clears an earlier result path, which disables Merge.
    if (!kvlineops::ChooseResultFile(path)) {
        m_resultPath.clear();
        SetDlgItemText(IDC_MF_RESULT, m_resultPath);
        UpdateMergeButton();
        return;
    }
    if (sameFile(path, m_file1Path) || sameFile(path, m_file2Path)) {
        AfxMessageBox("The result file must not be one of the files to merge.");
        path.clear();
    }
    m_resultPath = path;
    SetDlgItemText(IDC_MF_RESULT, m_resultPath);
    UpdateMergeButton();
}

// Names are in line order, so a position in the list is the line's index in the file. The count
// and mark are fetched because GetProfileInfo fills them, but they are not used.
std::vector<std::string> CMergeFilesDlg::lineNames(CKVFileUtil& file) const
{
    std::vector<std::string> names;
    for (int l = 0; l < file.GetProfileNumber(); ++l) {
        std::string name;
        long n = 0;
        int mark = 0;
        file.GetProfileInfo(l, name, n, mark);
        names.push_back(name);
    }
    return names;
}

void CMergeFilesDlg::OnSetChannels()
{
    if (IsWorking()) return;
    CSelectColumnsDlg dlg(this);
    dlg.m_file1 = &m_file1;
    dlg.m_file2 = &m_file2;
    dlg.m_columns = &m_updateColumns;
    if (dlg.DoModal() == IDOK) UpdateMergeButton();
}

// The dialog gets pointers to the local name lists, which live until DoModal has returned.
void CMergeFilesDlg::OnSetPairs()
{
    if (IsWorking()) return;
    const std::vector<std::string> lines1 = lineNames(m_file1), lines2 = lineNames(m_file2);
    CLinesLinkTableDlg dlg(this);
    dlg.m_union = 0;
    dlg.m_file1Lines = &lines1;
    dlg.m_file2Entries = &lines2;
    dlg.m_links = &m_lineLinks;
    dlg.DoModal();
    UpdateMergeButton();
}

void CMergeFilesDlg::OnSetMergePairs()
{
    if (IsWorking()) return;
    const std::vector<std::string> lines1 = lineNames(m_file1);
    std::vector<std::string> entries = {"*"};
    for (const std::string& n : lineNames(m_file2)) entries.push_back(n);
    CLinesLinkTableDlg dlg(this);
    dlg.m_union = 1;
    dlg.m_file1Lines = &lines1;
    dlg.m_file2Entries = &entries;
    dlg.m_links = &m_lineLinks;
    dlg.DoModal();
    m_pairsSet = true;
    UpdateMergeButton();
}

// Checks the input, creates the union's work file, fills a new engine and starts the worker. The
// outcome arrives later in OnUserText; returning from here does not mean the merge is done.
void CMergeFilesDlg::OnOK()
{
    if (IsWorking()) return;
    // Must precede the checks, as the split size and the precision reach their members here.
    if (!UpdateData(TRUE)) return;
    if (MergeMode == MM_UNION) {
        // The split size matters only when splitting at N is in force, so 0 is refused there but
        // ignored for One Line, Keep Bounds and line pairs.
        if (!m_keepOneLine && !m_linePairs && m_lineBounds == 0 && m_splitSize < 1) {
            AfxMessageBox("Please enter 1 or more points for the lines of the result.");
            GotoDlgCtrl(GetDlgItem(IDC_MF_SPLIT_N));
            return;
        }
        // Asked again because file 1 or file 2 may have been picked after the result.
        if (sameFile(m_resultPath, m_file1Path) || sameFile(m_resultPath, m_file2Path)) {
            AfxMessageBox("The result file must not be one of the files to merge.");
            return;
        }
        // The result is written beside the chosen file and takes its name only when the merge is done.
        m_result.CloseCurFile();
        // For "/data/out.svy" the work file is "/data/.out.svy." plus six characters. Sharing the
        // folder lets the finished file take its name without moving to another file system.
        m_resultWork = uniqueFile(KVJoinPath(KVFolderOf(m_resultPath), "." + KVFileNameOf(m_resultPath) + ".XXXXXX"));
        if (m_resultWork.empty() || !m_result.SetFileName(m_resultWork, SVY_CREATE, GetSafeHwnd())) {
            if (!m_resultWork.empty()) DeleteFile(m_resultWork);
            m_resultWork.clear();
            m_result.CloseCurFile();
            AfxMessageBox("File could not be open");
            return;
        }
    }
    showProgress(true);
    m_progress.SetPos(0);
    SetDlgItemText(IDC_MF_PROGRESS_TEXT, "");
    SetDlgItemText(IDC_MF_PERCENT, "");
    // A cancelled run leaves the flag at 1, which would stop the next merge at its first look.
    m_cancel = 0;
    m_engine = std::make_unique<CMergeEngine>(this);
    CMergeEngine& e = *m_engine;
    e.m_mode = MergeMode;
    e.m_file1 = &m_file1;
    e.m_file2 = &m_file2;
    e.m_base1 = baseChannel(m_base1Combo);
    e.m_base2 = baseChannel(m_base2Combo);
    e.m_precision = m_precision;
    // The engine gets addresses of this dialog's members, not copies, hence the waits in
    // DestroyWindow and the destructor.
    e.m_cancel = &m_cancel;
    if (MergeMode == MM_UNION) {
        e.m_result = &m_result;
        e.m_interpolate = m_interpolate != 0;
        e.m_lineBounds = m_lineBounds;
        e.m_keepOneLine = m_keepOneLine != 0;
        e.m_splitSize = m_splitSize;
        // Without line pairs a union leaves m_links null and m_linePairs false.
        if (m_linePairs) {
            e.m_links = &m_lineLinks;
            e.m_linePairs = true;
        }
    } else {
        e.m_columns = &m_updateColumns;
        e.m_links = &m_lineLinks;
        e.m_interpolateNotFound = m_interpolateNotFound != 0;
    }
    m_thread = std::make_unique<CWorkerThread>();
    CMergeEngine* engine = m_engine.get();
    enable(IDOK, false);
    if (!m_thread->Start([engine] { MergeThreadProc(engine); })) {
        // Reset first, as UpdateMergeButton takes a set m_thread for a running merge and would
        // keep Merge disabled.
        m_thread.reset();
        showProgress(false);
        endWork();
        UpdateMergeButton();
    }
}

// During a merge this just raises the flag and leaves the window open; the dialog closes when
// "TERMINATED" arrives. When idle it drops the work copy and closes at once.
void CMergeFilesDlg::OnCancel()
{
    if (IsWorking()) {
        m_cancel = 1;
        return;
    }
    DeleteWorkCopy();
    CDialog::OnCancel();
}

// Waits for the thread to end and releases it, which also makes IsWorking false. Without a thread
// it returns at once, so the destructor may call it after DestroyWindow.
void CMergeFilesDlg::waitForWorker()
{
    if (!m_thread) return;
    m_thread->Wait();
    m_thread.reset();
}

void CMergeFilesDlg::endWork()
{
    // The union's work file goes unless it became the result.
    m_result.CloseCurFile();
    if (!m_resultWork.empty()) DeleteFile(m_resultWork);
    m_resultWork.clear();
}

// Takes the worker's messages on the window's thread. The three final keywords share an order:
// hide the progress, wait for the thread, then touch the files, which are the worker's until the
// wait is over.
LRESULT CMergeFilesDlg::OnUserText(WPARAM wParam, LPARAM lParam)
{
    if (!lParam) return 0;
    const std::string keyword = reinterpret_cast<const char*>(lParam);
    const std::string value = wParam ? reinterpret_cast<const char*>(wParam) : "";
    auto has = [&](const char* k) {
        return keyword.find(k) != std::string::npos;
    };
    if (has("NO_ORDER")) {
        showProgress(false);
        waitForWorker();
        endWork();
        AfxMessageBox("Base channel of one of files is not ordered.\nMerging could not be completed");
        UpdateMergeButton();
    } else if (has("DONE")) {
        showProgress(false);
        waitForWorker();
        if (MergeMode == MM_UPDATE) {
            // File 1 is written anew from the work copy; when that fails it stays as it was.
            const bool saved = m_file1.SaveFile(m_file1Path, GetSafeHwnd()) != 0;
            // Has to follow SaveFile, since it closes m_file1 and deletes the copy that the save
            // reads from.
            DeleteWorkCopy();
            if (!saved) {
                m_file2.CloseCurFile();
                EndDialog(IDCANCEL);
                return 0;
            }
        } else {
            // Closed before the move, so that the file is complete when it takes the chosen name.
            m_result.CloseCurFile();
            // Cleared so that the text below cannot come from an earlier error; that text is in
            // turn built before endWork, whose file calls may change errno.
            errno = 0;
            if (!kvsys::MoveFileOver(m_resultWork, m_resultPath)) {
                const std::string why = KVErrorText(static_cast<DWORD>(errno));
                endWork();
                MessageBox(why, "Error", MB_OK | MB_ICONERROR);
                m_file1.CloseCurFile();
                m_file2.CloseCurFile();
                EndDialog(IDCANCEL);
                return 0;
            }
            // The work file is now the result, so later cleanup must no longer act on its old
            // name.
            m_resultWork.clear();
        }
        ShowNextStep();
    } else if (has("TERMINATED")) {
        showProgress(false);
        waitForWorker();
        // Set when a failed write stopped the merge, empty after a cancel. It is read after the
        // wait, when the worker can no longer be writing it.
        if (m_engine && !m_engine->m_failure.empty()) AfxMessageBox(m_engine->m_failure, MB_OK | MB_ICONERROR);
        AfxMessageBox("The merging process has been terminated!");
        m_file2.CloseCurFile();
        if (MergeMode == MM_UNION) {
            m_file1.CloseCurFile();
            endWork();
            // The chosen result was never touched; it is no longer this merge's.
            m_resultPath.clear();
        } else {
            // File 1 itself has not been written at this point; dropping the copy discards the
            // partial update.
            DeleteWorkCopy();
        }
        EndDialog(IDCANCEL);
    } else if (has("MESSAGE")) {
        m_progressText = value;
        SetDlgItemText(IDC_MF_PROGRESS_TEXT, m_progressText);
    } else if (has("PERCENT")) {
        // The value is a whole number as text: "42" moves the bar to 42 and shows "42%".
        m_progress.SetPos(std::atoi(value.c_str()));
        m_percentText = value + "%";
        SetDlgItemText(IDC_MF_PERCENT, m_percentText);
    }
    return 0;
}

// Runs after a successful merge. Leaving the question without OK keeps this dialog open with its
// present choices.
void CMergeFilesDlg::ShowNextStep()
{
    CNextStepDlg dlg(this);
    if (dlg.DoModal() != IDOK) {
        UpdateMergeButton();
        return;
    }
    switch (dlg.m_choice) {
    // Empties files, paths and tables for a new round in the same mode; the option boxes keep
    // their settings.
    case CNextStepDlg::AnotherMerge:
        DeleteWorkCopy();
        m_file1.CloseCurFile();
        m_file2.CloseCurFile();
        m_result.CloseCurFile();
        m_file1Path.clear();
        m_file2Path.clear();
        m_resultPath.clear();
        for (int id : {IDC_MF_FILE1, IDC_MF_FILE2, IDC_MF_RESULT}) SetDlgItemText(id, "");
        m_base1Combo.ResetContent();
        m_base2Combo.ResetContent();
        m_base1Combo.EnableWindow(FALSE);
        m_base2Combo.EnableWindow(FALSE);
        m_updateColumns.clear();
        m_lineLinks.clear();
        enable(IDOK, false);
        break;
    case CNextStepDlg::OpenReadOnly:
        // 1 asks for the result to be opened read-only, 0 for reading and writing; the value
        // matters together with IDOK.
        NextStep = 1;
        EndDialog(IDOK);
        break;
    case CNextStepDlg::OpenReadWrite:
        NextStep = 0;
        EndDialog(IDOK);
        break;
    default: EndDialog(IDCANCEL); break;
    }
}
