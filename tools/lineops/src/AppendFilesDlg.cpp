/*
 * Joins two survey files into a new one that takes its channels and their formats from file 1.
 * Browsing file 1 fills the list with its channels, and browsing file 2 then gives each row a
 * choice of partner channels, with "*" for none, so file 1 has to come first. On OK, append()
 * reopens both files and writes, channel by channel, the records of file 1 followed by those of
 * file 2 converted to file 1's form. The output goes to a work file beside the result and is
 * renamed over it at the end, so a failed run leaves an existing result as it was.
 */
#include "AppendFilesDlg.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ToolFiles.h"
#include "ValueConvert.h"
#include "kv/core/KVDateTime.h"
#include "kv/core/UAC.h"
#include "kv/sys/atomic_file.h"
#include "kv/sys/copy.h"
#include "kv/sys/error.h"
#include "kv/tools/ToolChannels.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/msgmap.h"

namespace {

// Path boxes are read-only, so a path changes only through the browse buttons. OnOK reads the
// boxes back into the members, so code that changes a path member must also write it to its box.
constexpr DWORD kPath = ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP;

// WS_GROUP on the first radio button and again on the "Result :" label encloses the two radio
// buttons in one group. DDX_Radio counts within that group, so another control or a new order
// there changes the meaning of m_lineLayout.
const KVDialogResource appendFilesDialog(
    {IDD_APPEND_FILES,
     "Append Files",
     280,
     250,
     "MS Sans Serif",
     8,
     WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
     {
         {-1, KVCtl::Static, "File 1 :", 7, 9, 34, 10},
         {IDC_AF_FILE1, KVCtl::Edit, "", 44, 7, 204, 13, kPath},
         {IDC_AF_BROWSE1, KVCtl::PushButton, "...", 252, 7, 20, 13, BS_ICON | WS_TABSTOP},
         {-1, KVCtl::Static, "File 2 :", 7, 27, 34, 10},
         {IDC_AF_FILE2, KVCtl::Edit, "", 44, 25, 204, 13, kPath},
         {IDC_AF_BROWSE2, KVCtl::PushButton, "...", 252, 25, 20, 13, BS_ICON | WS_TABSTOP},
         {IDC_AF_LIST, KVCtl::ListView, "", 7, 45, 266, 110, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
         {IDC_AF_ONE_LINE, KVCtl::RadioButton, "Merge data in one line", 7, 162, 120, 10,
          BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_AF_SEPARATE_LINES, KVCtl::RadioButton, "Keep data in different lines", 140, 162, 130, 10,
          BS_AUTORADIOBUTTON},
         {-1, KVCtl::Static, "Result :", 7, 181, 34, 10, WS_GROUP},
         {IDC_AF_RESULT, KVCtl::Edit, "", 44, 179, 204, 13, kPath},
         {IDC_AF_BROWSE_RESULT, KVCtl::PushButton, "...", 252, 179, 20, 13, BS_ICON | WS_TABSTOP},
         {IDC_AF_PROGRESS, KVCtl::Progress, "", 7, 200, 266, 8, PBS_SMOOTH},
         {IDOK, KVCtl::PushButton, "Append", 150, 229, 55, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Exit", 217, 229, 55, 14, WS_TABSTOP},
     }});

AppendChannelForm formOf(CKVFileUtil& f, int c)
{
    AppendChannelForm form;
    form.dataType = f.GetChannelDataType(c);
    form.width = std::max(0, f.GetChannelArraySize(c));
    form.displayFormat = f.GetChannelDisplayFormat(c);
    form.templateFormat = f.GetChannelTemplateFormat(c);
    form.decimals = f.GetChannelNumDecPlaces(c);
    return form;
}

// Bytes one record of the channel takes: a float channel with 3 elements has 3 * 4 = 12. For text
// the width is the number of characters.
std::size_t recordBytes(const AppendChannelForm& form)
{
    return static_cast<std::size_t>(KVElementSize(form.dataType)) * static_cast<std::size_t>(std::max(0, form.width));
}

// One numeric element as a double (1e30 for a missing one).
double numberAt(const char* p, int type)
{
    // The value is copied out with memcpy because an element inside a byte block need not be
    // aligned for its type. Each type has its own missing marker, and all of them become kMissing
    // here so that later steps test for one value only.
    switch (type) {
    case DT_FLOAT: {
        float f;
        std::memcpy(&f, p, 4);
        return kvlineops::IsMissingFloat(f) ? kvlineops::kMissing : double(f);
    }
    case DT_DOUBLE: {
        double d;
        std::memcpy(&d, p, 8);
        return kvlineops::IsMissing(d) ? kvlineops::kMissing : d;
    }
    case DT_INT:
    case DT_LONG: {
        std::int32_t i;
        std::memcpy(&i, p, 4);
        return i == kvlineops::kMissingInt ? kvlineops::kMissing : double(i);
    }
    case DT_SHORT: {
        std::int16_t s;
        std::memcpy(&s, p, 2);
        return s == kvlineops::kMissingShort ? kvlineops::kMissing : double(s);
    }
    // Text and unknown types have no numeric element; text goes through textNumber instead.
    default: return kvlineops::kMissing;
    }
}

// A text record read as a number: as a decimal (like atof) or as an integer (like atoi). Empty, blank or "*"
// text is no value.
double textNumber(const char* p, int width, bool integer)
{
    std::string t(p, static_cast<std::size_t>(std::max(0, width)));
    t = t.c_str();  // up to the first zero byte
    const auto first = t.find_first_not_of(" \t");
    // A leading "*" is enough to make the record missing, whatever follows it.
    if (first == std::string::npos || t[first] == '*') return kvlineops::kMissing;
    // "12.7" gives 12.7 here but 12 through the integer branch below. Text that does not start
    // with a number gives 0 in both, not a missing value.
    if (!integer) return std::atof(t.c_str());
    // strtoll sets errno on overflow but does not reset it on success, so an old ERANGE would turn
    // a good number into a missing one.
    errno = 0;
    const long long v = std::strtoll(t.c_str(), nullptr, 10);
    return errno == ERANGE ? kvlineops::kMissing : double(v);
}

// Counterpart of numberAt: stores a double as one element of the given type. FillMissingBlock
// sends kMissing through here too, so turning it into the marker of a narrower type is left to the
// Store functions. For other types the bytes stay unchanged.
void putNumber(char* p, int type, double v)
{
    switch (type) {
    case DT_FLOAT: {
        const float f = kvlineops::StoreFloat(v);
        std::memcpy(p, &f, 4);
        break;
    }
    case DT_DOUBLE: std::memcpy(p, &v, 8); break;
    case DT_INT:
    case DT_LONG: {
        const std::int32_t i = kvlineops::StoreInt32(v);
        std::memcpy(p, &i, 4);
        break;
    }
    case DT_SHORT: {
        const short s = kvlineops::StoreShort(v);
        std::memcpy(p, &s, 2);
        break;
    }
    default: break;
    }
}

// A number as the text of a text channel of width w.
std::string numberText(double v, const AppendChannelForm& from, int w)
{
    std::string text;
    const bool floating = from.dataType == DT_FLOAT || from.dataType == DT_DOUBLE;
    // Only floating channels can hold times or dates; they are written with the source channel's
    // own template, so the text looks as it did in that file.
    if (floating && (from.displayFormat == DF_TIME || from.displayFormat == DF_DATE)) {
        CKVDateTime dt;
        const int ok = from.displayFormat == DF_TIME ? dt.GetStringTime(v, from.templateFormat, from.decimals, text)
                                                     : dt.GetStringDate(v, from.templateFormat, text);
        // The missing test overrides whatever the formatter made of the value.
        if (!ok || kvlineops::IsMissing(v)) text = "*";
    } else if (kvlineops::IsMissing(v)) {
        text = "*";
    } else {
        char format[32], buffer[512];
        // The width is put into the format first: w = 10 gives "%10f", and 3.5 becomes "
        // 3.500000".
        std::snprintf(format, sizeof format, floating ? "%%%df" : "%%%dd", w);
        if (floating)
            std::snprintf(buffer, sizeof buffer, format, v);
        else
            std::snprintf(buffer, sizeof buffer, format, static_cast<int>(v));
        text = buffer;
    }
    // Brings the text to exactly w characters. The printf width is only a minimum: 1234.5 with w =
    // 5 prints as "1234.500000" and is cut to "1234.", while a short text such as "*" is padded
    // with spaces.
    text.resize(static_cast<std::size_t>(w), ' ');
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CAppendFilesDlg, CDialog)
ON_BN_CLICKED(IDC_AF_BROWSE1, &CAppendFilesDlg::OnBrowseFile1)
ON_BN_CLICKED(IDC_AF_BROWSE2, &CAppendFilesDlg::OnBrowseFile2)
ON_BN_CLICKED(IDC_AF_BROWSE_RESULT, &CAppendFilesDlg::OnBrowseResult)
ON_REGISTERED_MESSAGE(WM_XLISTCTRL_COMBO_SELECTION, &CAppendFilesDlg::OnComboSelection)
END_MESSAGE_MAP()

CAppendFilesDlg::CAppendFilesDlg(CWnd* parent) : CDialog(IDD_APPEND_FILES, parent)
{
}

// Removes a work file still left when the dialog goes away. After a successful append m_workPath
// is empty, so the finished result is not touched.
CAppendFilesDlg::~CAppendFilesDlg()
{
    m_file1.CloseCurFile();
    m_file2.CloseCurFile();
    dropWorkFile();
}

void CAppendFilesDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_AF_PROGRESS, m_progress);
    DDX_Control(dx, IDC_AF_LIST, m_list);
    DDX_Text(dx, IDC_AF_FILE1, m_file1Path);
    DDX_Text(dx, IDC_AF_FILE2, m_file2Path);
    DDX_Text(dx, IDC_AF_RESULT, m_resultPath);
    // 0 puts all data in one line and 1 keeps the lines apart; append() tests for 1.
    DDX_Radio(dx, IDC_AF_ONE_LINE, m_lineLayout);
}

BOOL CAppendFilesDlg::OnInitDialog()
{
    // The base call comes first because it runs DoDataExchange, which attaches m_progress and
    // m_list to their windows; the calls below need that.
    CDialog::OnInitDialog();
    m_progress.ShowWindow(SW_HIDE);
    m_progress.SetRange(0, 100);
    kvlineops::ShowBrowsePicture(*this, {IDC_AF_BROWSE1, IDC_AF_BROWSE2, IDC_AF_BROWSE_RESULT});
    kvlineops::SetupTwoColumnList(m_list, "File 1", "File 2");
    UpdateAppendButton();
    return TRUE;
}

// Enables Append when all three paths are set and at least one row has a partner. A row whose
// second column is still empty also counts as paired, so before file 2 is chosen it is the path
// test that keeps the button off.
void CAppendFilesDlg::UpdateAppendButton()
{
    bool paired = false;
    for (int row = 0; row < m_list.GetItemCount() && !paired; ++row) paired = m_list.GetItemText(row, 1) != "*";
    const bool on = !m_file1Path.empty() && !m_file2Path.empty() && !m_resultPath.empty() &&
                    m_list.GetItemCount() > 0 && paired;
    if (CWnd* b = GetDlgItem(IDOK)) b->EnableWindow(on);
}

LRESULT CAppendFilesDlg::OnComboSelection(WPARAM, LPARAM)
{
    UpdateAppendButton();
    return 0;
}

// Returns the index in entries of the channel called name, ignoring case, or 0, the "*" entry,
// when there is none. Among the first ten entries of that name the one nearest to row wins, and
// the earlier one on a tie. With entries "*", "X", "Y", "X", the name "x" at row 3 gives
// candidates 1 and 3 and returns 3. The name "*" finds entry 0 itself, which is how append()
// recognises an unpaired row.
int CAppendFilesDlg::FindPartnerChannel(const std::vector<std::string>& entries, const std::string& name, int row)
{
    const std::string key = kvtools::Upper(name);
    std::vector<int> same;
    for (int k = 0; k < static_cast<int>(entries.size()) && same.size() < 10; ++k)
        if (kvtools::Upper(entries[k]) == key) same.push_back(k);
    if (same.empty()) return 0;
    int best = same[0];
    for (int k : same)
        if (std::abs(k - row) < std::abs(best - row)) best = k;
    return best;
}

void CAppendFilesDlg::OnBrowseFile1()
{
    std::string path;
    if (!kvlineops::ChooseSurveyFile(this, path)) return;
    m_file1Path = path;
    m_file1.CloseCurFile();
    // Opened just to list the channels and closed again below; append() opens it anew by path.
    if (!kvlineops::OpenWholeSurvey(m_file1, m_file1Path, SVY_READ_ONLY, GetSafeHwnd())) {
        AfxMessageBox("File could not be open");
        m_file1Path.clear();
    } else {
        // Replacing the rows also discards the partner choices, so file 2 has to be chosen again
        // to rebuild them.
        m_list.DeleteAllItems();
        for (int c = 0; c < m_file1.GetChannelNumber(); ++c) {
            const int row = m_list.InsertItem(c, m_file1.GetChannelName(c));
            // append() takes the channel index from the item data.
            m_list.SetItemData(row, static_cast<DWORD_PTR>(c));
        }
        m_file1.CloseCurFile();
        // File 2 is chosen after file 1.
        m_file2Path.clear();
        SetDlgItemText(IDC_AF_FILE2, m_file2Path);
    }
    SetDlgItemText(IDC_AF_FILE1, m_file1Path);
    UpdateAppendButton();
}

void CAppendFilesDlg::OnBrowseFile2()
{
    std::string path;
    if (!kvlineops::ChooseSurveyFile(this, path)) return;
    m_file2Path = path;
    m_file2.CloseCurFile();
    if (!kvlineops::OpenWholeSurvey(m_file2, m_file2Path, SVY_READ_ONLY, GetSafeHwnd())) {
        AfxMessageBox("File could not be open");
        m_file2Path.clear();
    } else {
        // Since "*" takes index 0, entry k stands for channel k - 1 of file 2. append() relies on
        // this shift and looks names up in m_entries again, so the list must stay as it is until
        // then.
        m_entries = {"*"};
        for (int c = 0; c < m_file2.GetChannelNumber(); ++c) m_entries.push_back(m_file2.GetChannelName(c));
        // Proposes for each row the file 2 channel with the same name, or "*" if there is none;
        // the user can change it in the combo.
        for (int row = 0; row < m_list.GetItemCount(); ++row)
            m_list.SetComboList(row, 1, m_entries, FindPartnerChannel(m_entries, m_list.GetItemText(row, 0), row));
        m_file2.CloseCurFile();
    }
    SetDlgItemText(IDC_AF_FILE2, m_file2Path);
    UpdateAppendButton();
}

// Closes the work file before deleting it. Clearing the path makes a repeated call delete nothing,
// so the cancel, failure and destructor paths can all come through here.
void CAppendFilesDlg::dropWorkFile()
{
    m_result.CloseCurFile();
    if (!m_workPath.empty()) DeleteFile(m_workPath);
    m_workPath.clear();
}

void CAppendFilesDlg::OnBrowseResult()
{
    std::string path;
    if (!kvlineops::ChooseResultFile(path)) {
        // Cancelling the choice also gives up a result chosen earlier, together with its work
        // file.
        m_resultPath.clear();
        dropWorkFile();
        SetDlgItemText(IDC_AF_RESULT, m_resultPath);
        UpdateAppendButton();
        return;
    }
    // Must run before m_workPath changes, or the previous work file would stay on disk with
    // nothing left to name it.
    dropWorkFile();
    m_resultPath = path;
    // The last character of the path becomes "~", as in "out.dat" to "out.da~". This keeps the
    // work file in the result's folder, so the final step can be a plain rename.
    m_workPath = path.substr(0, path.size() - 1) + "~";
    // A trial creation, so that an unwritable place is reported now and not after the user has
    // pressed Append.
    if (!m_result.SetFileName(m_workPath, SVY_CREATE, GetSafeHwnd())) {
        m_result.CloseCurFile();
        AfxMessageBox("File could not be open");
        m_workPath.clear();
    }
    m_result.CloseCurFile();
    SetDlgItemText(IDC_AF_RESULT, m_resultPath);
    UpdateAppendButton();
}

void CAppendFilesDlg::OnCancel()
{
    dropWorkFile();
    CDialog::OnCancel();
}

// Builds records records with no data in them. Text is filled with blanks, which textNumber reads
// back as no value; numeric elements get the missing value one by one. A negative count gives an
// empty block.
std::vector<char> CAppendFilesDlg::FillMissingBlock(const AppendChannelForm& form, long records)
{
    std::vector<char> block(recordBytes(form) * static_cast<std::size_t>(std::max(0L, records)));
    if (form.dataType == DT_TEXT) {
        std::fill(block.begin(), block.end(), ' ');
        return block;
    }
    const std::size_t size = static_cast<std::size_t>(KVElementSize(form.dataType));
    for (std::size_t at = 0; size && at < block.size(); at += size)
        putNumber(block.data() + at, form.dataType, kvlineops::kMissing);
    return block;
}

std::vector<char> CAppendFilesDlg::ConvertChannelData(const std::vector<char>& source, long records,
                                                      const AppendChannelForm& from, const AppendChannelForm& to)
{
    const bool sameForm = from.dataType == to.dataType && from.width == to.width;
    // DT_INT and DT_LONG are both four-byte integers here, so equal widths need no conversion.
    const bool sameInt = (from.dataType == DT_INT || from.dataType == DT_LONG) &&
                         (to.dataType == DT_INT || to.dataType == DT_LONG) && from.width == to.width;
    if (sameForm || sameInt) return source;
    // The output starts out all missing, so whatever the loop does not reach keeps a valid missing
    // value.
    std::vector<char> out = FillMissingBlock(to, records);
    const std::size_t inBytes = recordBytes(from), outBytes = recordBytes(to);
    const std::size_t inSize = static_cast<std::size_t>(KVElementSize(from.dataType));
    const std::size_t outSize = static_cast<std::size_t>(KVElementSize(to.dataType));
    for (long r = 0; r < records; ++r) {
        const char* in = source.data() + static_cast<std::size_t>(r) * inBytes;
        char* o = out.data() + static_cast<std::size_t>(r) * outBytes;
        // The source can be shorter than records after a short read; a partly read record is not
        // converted either.
        if (static_cast<std::size_t>(r + 1) * inBytes > source.size()) break;
        if (to.dataType == DT_TEXT) {
            const std::size_t w = static_cast<std::size_t>(to.width);
            std::string text;
            // Text to text is cut or padded to the new width. From a numeric array only the first
            // element is written, because a text record holds one value.
            if (from.dataType == DT_TEXT)
                text.assign(in, static_cast<std::size_t>(from.width));
            else
                text = numberText(numberAt(in, from.dataType), from, to.width);
            text.resize(w, ' ');
            std::memcpy(o, text.data(), w);
            continue;
        }
        const bool integer = to.dataType == DT_INT || to.dataType == DT_LONG || to.dataType == DT_SHORT;
        for (int e = 0; e < to.width; ++e) {
            double v = kvlineops::kMissing;
            if (from.dataType == DT_TEXT) {
                // A text record gives one number, which goes to element 0; further elements become
                // missing.
                if (e == 0) v = textNumber(in, from.width, integer);
            } else if (e < from.width) {
                v = numberAt(in + static_cast<std::size_t>(e) * inSize, from.dataType);
            }
            putNumber(o + static_cast<std::size_t>(e) * outSize, to.dataType, v);
        }
    }
    return out;
}

// Reads a whole channel, all lines at once, and converts it to the form of the file 1 channel it
// will follow. The block is cut to the bytes really read, so ConvertChannelData can tell where the
// data end.
std::vector<char> CAppendFilesDlg::ReadChannelAs(CKVFileUtil& file, int channel, const AppendChannelForm& to)
{
    const AppendChannelForm from = formOf(file, channel);
    const long records = file.GetTotalLocationNum(0);
    std::vector<char> block(recordBytes(from) * static_cast<std::size_t>(records));
    if (!block.empty()) block.resize(file.ReadHuge(block.data(), block.size(), channel, 0, 0));
    return ConvertChannelData(block, records, from, to);
}

// Returns true once the result is in place. The order is fixed: lines and channels are declared
// first, then the data start, then each channel is written in the order it was declared.
bool CAppendFilesDlg::append()
{
    // Clears the path of the file that would not open; OnOK then shows the empty box and turns
    // Append off until a new file is chosen.
    auto fail = [&](CKVFileUtil& f, std::string& path) {
        f.CloseCurFile();
        AfxMessageBox("File could not be open");
        path.clear();
        return false;
    };
    if (!kvlineops::OpenWholeSurvey(m_file1, m_file1Path, SVY_READ_ONLY, GetSafeHwnd()))
        return fail(m_file1, m_file1Path);
    if (!kvlineops::OpenWholeSurvey(m_file2, m_file2Path, SVY_READ_ONLY, GetSafeHwnd()))
        return fail(m_file2, m_file2Path);
    // An earlier failed run drops the work file and its name but keeps the result path, so a retry
    // has to build the name again.
    if (m_workPath.empty()) m_workPath = m_resultPath.substr(0, m_resultPath.size() - 1) + "~";
    if (!m_result.SetFileName(m_workPath, SVY_CREATE, GetSafeHwnd())) {
        m_workPath.clear();
        return fail(m_result, m_resultPath);
    }

    bool ok = true;
    // The layout changes only the line table; the data are written in the same order either way.
    // With lines of 100 and 50 records in file 1 and one of 80 in file 2, this branch declares
    // 100, 50 and 80, and the other one a single line of 230.
    if (m_lineLayout == 1) {
        for (CKVFileUtil* f : {&m_file1, &m_file2})
            for (int l = 0; l < f->GetProfileNumber() && ok; ++l) {
                std::string name;
                long n = 0;
                int mark = 0;
                f->GetProfileInfo(l, name, n, mark);
                ok = m_result.AddProfileToStructure(name, n) != 0;
            }
    } else {
        // The single line is named after the first line of file 1; "Line1" serves when that file
        // has no lines.
        std::string name = "Line1";
        long n = 0;
        int mark = 0;
        if (m_file1.GetProfileNumber() > 0) m_file1.GetProfileInfo(0, name, n, mark);
        ok = m_result.AddProfileToStructure(name, m_file1.GetTotalLocationNum(0) + m_file2.GetTotalLocationNum(0)) != 0;
    }
    const int channels = m_file1.GetChannelNumber();
    for (int c = 0; c < channels && ok; ++c)
        ok = m_result.AddChannelToStructure(m_file1.GetChannelName(c), m_file1.GetChannelUnits(c),
                                            DataType(m_file1.GetChannelDataType(c)),
                                            RecordType(m_file1.GetChannelRecordType(c)), m_file1.GetChannelArraySize(c),
                                            0, DisplayFormat(m_file1.GetChannelDisplayFormat(c)),
                                            m_file1.GetChannelNumDecPlaces(c),
                                            m_file1.GetChannelTemplateFormat(c)) != 0;
    ok = ok && kvlineops::StartResultData(m_result);

    m_progress.SetPos(0);
    const long records2 = m_file2.GetTotalLocationNum(0);
    // WriteHuge is given no channel number, so the rows must follow file 1's channel order, as
    // OnBrowseFile1 inserted them. Each channel needs its file 1 block and then its file 2 block,
    // even when it has no partner.
    for (int row = 0; row < m_list.GetItemCount() && ok; ++row) {
        const int c = static_cast<int>(m_list.GetItemData(row));
        m_progress.SetPos(100 * (row + 1) / std::max(1, channels));
        const AppendChannelForm form = formOf(m_file1, c);
        std::vector<char> block(recordBytes(form) * static_cast<std::size_t>(m_file1.GetTotalLocationNum(0)));
        if (!block.empty()) block.resize(m_file1.ReadHuge(block.data(), block.size(), c, 0, 0));
        ok = m_result.WriteHuge(block.data(), block.size()) != 0;
        if (!ok) break;
        // The partner is found again from the text shown in the combo, with the row deciding
        // between channels of the same name. The check against the channel number below covers a
        // file 2 that has fewer channels now than when it was browsed; such a row is filled with
        // missing values.
        const int entry = FindPartnerChannel(m_entries, m_list.GetItemText(row, 1), row);
        const std::vector<char> second = entry > 0 && entry - 1 < m_file2.GetChannelNumber()
                                             ? ReadChannelAs(m_file2, entry - 1, form)
                                             : FillMissingBlock(form, records2);
        ok = m_result.WriteHuge(second.data(), second.size()) != 0;
    }
    if (ok)
        ok = kvlineops::EndResultData(m_result);
    else
        m_result.CloseCurFile();
    m_file1.CloseCurFile();
    m_file2.CloseCurFile();
    if (!ok) {
        dropWorkFile();
        return false;
    }
    // One rename replaces the result; when it fails, the result stays as it was.
    if (!kvsys::MoveFileOver(m_workPath, m_resultPath)) {
        // The error text is made before dropWorkFile, whose file calls could overwrite errno.
        const std::string why = KVErrorText(static_cast<DWORD>(errno));
        dropWorkFile();
        MessageBox(why, "Error", MB_OK | MB_ICONERROR);
        return false;
    }
    // The work file has become the result; forgetting its name keeps dropWorkFile away from that
    // path later.
    m_workPath.clear();
    return true;
}

// Ends the dialog only after a successful append. Otherwise it stays open, and the boxes are
// rewritten because append() may have cleared one of the paths.
void CAppendFilesDlg::OnOK()
{
    if (!UpdateData(TRUE)) return;
    m_progress.ShowWindow(SW_SHOW);
    const bool done = append();
    m_progress.ShowWindow(SW_HIDE);
    if (done) {
        EndDialog(IDOK);
        return;
    }
    for (auto [id, path] :
         {std::pair{IDC_AF_FILE1, &m_file1Path}, {IDC_AF_FILE2, &m_file2Path}, {IDC_AF_RESULT, &m_resultPath}})
        SetDlgItemText(id, *path);
    UpdateAppendButton();
}
