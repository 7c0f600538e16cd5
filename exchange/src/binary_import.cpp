/*
 * Imports a binary file made of fixed-length records into the lines and channels of a CKVFileUtil
 * file, one channel for each column of the record. The dialog edits the caller's column vector and
 * derives the record count from the file length and the record size. The reader measures the file,
 * runs the dialog, takes over its settings, declares lines and channels and then moves the values.
 * Records interleave the columns while the output is written channel after channel, so the values
 * pass through per-channel scratch files. Channels have to be declared in the same order in which
 * their values are written later.
 */
#include "kv/exchange/binary_import.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "kv/exchange/ascii_text.h"
#include "kv/exchange/help.h"
#include "kv/exchange/import_output.h"
#include "kv/prompt.h"
#include "kv/user_messages.h"

using namespace kvx;

namespace {
enum : int {
    IDC_COUNT = 4028,
    IDC_SET = 4031,
    IDC_LIST = 4027,
    IDC_READ_INT32 = 4029,
    IDC_READ_INT16 = 4066,
    IDC_READ_FLOAT64 = 4021,
    IDC_READ_FLOAT32 = 4020,
    IDC_WRITE_SINGLE = 4036,
    IDC_WRITE_DOUBLE = 4037,
    IDC_WRITE_SHORT = 4038,
    IDC_WRITE_LONG = 4039,
    IDC_SET_SELECTED = 4032,
    IDC_SELECT_ALL = 4043,
    IDC_RECORDS = 4035,
    IDC_PER_LINE = 4033,
    IDC_FIDUCIAL = 4040,
    IDC_FREQUENCY = 4041,
    IDC_HELP = 4068,
};
// WS_GROUP is left out here and added to the first button of the read group and of the write
// group, which keeps the two choices independent of each other.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
// ES_NUMBER limits typing to digits, so neither a sign nor a decimal point can be typed into the
// counts or the frequency.
constexpr DWORD kNumber = ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP;

// The order of the radio buttons is part of the logic: DDX_Radio reports a button by its position
// counted from the WS_GROUP one, and that position indexes kReadFormats, kWriteTypes and
// kWriteForRead. Moving a button means reordering these tables too.
const KVDialogResource binaryDialog(
    {IDD_BINARY_IMPORT,
     "Binary File Import",
     330,
     290,
     "MS Sans Serif",
     8,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     {
         {-1, KVCtl::Static, "Note:", 7, 7, 24, 8},
         {-1, KVCtl::Static, "File should be organized as a sequence of fixed-length records of binary data.", 34, 7,
          290, 8},
         {-1, KVCtl::Static, "Set the number of channels in one record and specify the data format.", 34, 17, 290, 8},
         {-1, KVCtl::Static, "Number of Channels in a record:", 7, 33, 110, 8},
         {IDC_COUNT, KVCtl::Edit, "", 120, 31, 30, 13, kNumber},
         {IDC_SET, KVCtl::PushButton, "Set", 155, 31, 40, 13, WS_TABSTOP},
         {IDC_LIST, KVCtl::ListView, "", 7, 50, 316, 90, LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP},
         {-1, KVCtl::GroupBox, "Data Format", 7, 145, 316, 70},
         {-1, KVCtl::GroupBox, "Read Format", 13, 155, 110, 56},
         {IDC_READ_INT32, KVCtl::RadioButton, "32-bit integer (signed)", 18, 165, 100, 10, kRadio | WS_GROUP},
         {IDC_READ_INT16, KVCtl::RadioButton, "16-bit integer (signed)", 18, 176, 100, 10, kRadio},
         {IDC_READ_FLOAT64, KVCtl::RadioButton, "64-bit float", 18, 187, 100, 10, kRadio},
         {IDC_READ_FLOAT32, KVCtl::RadioButton, "32-bit float", 18, 198, 100, 10, kRadio},
         {-1, KVCtl::GroupBox, "Write Format", 128, 155, 125, 56},
         {IDC_WRITE_SINGLE, KVCtl::RadioButton, "Float point (single precision)", 133, 165, 118, 10, kRadio | WS_GROUP},
         {IDC_WRITE_DOUBLE, KVCtl::RadioButton, "Float point (double precision)", 133, 176, 118, 10, kRadio},
         {IDC_WRITE_SHORT, KVCtl::RadioButton, "Short Integer (2 bytes)", 133, 187, 118, 10, kRadio},
         {IDC_WRITE_LONG, KVCtl::RadioButton, "Long Integer (4 bytes)", 133, 198, 118, 10, kRadio},
         {IDC_SET_SELECTED, KVCtl::PushButton, "Set for Selected", 258, 165, 66, 14, WS_TABSTOP | WS_GROUP},
         {IDC_SELECT_ALL, KVCtl::PushButton, "Select All Channels", 258, 185, 66, 14, WS_TABSTOP},
         {-1, KVCtl::GroupBox, "File Records:", 7, 219, 160, 46},
         {-1, KVCtl::Static, "Total Records in File:", 13, 231, 90, 8},
         {IDC_RECORDS, KVCtl::Edit, "", 105, 229, 55, 13, kNumber},
         {-1, KVCtl::Static, "Split into lines at (points)", 13, 248, 90, 8},
         {IDC_PER_LINE, KVCtl::Edit, "", 105, 246, 55, 13, kNumber},
         {-1, KVCtl::GroupBox, "Fiducial Channel", 172, 219, 151, 46},
         {IDC_FIDUCIAL, KVCtl::CheckBox, "Add Fiducial Channel", 178, 231, 100, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
         {-1, KVCtl::Static, "Sampling Frequency (Hz):", 178, 248, 90, 8},
         {IDC_FREQUENCY, KVCtl::Edit, "", 272, 246, 45, 13, kNumber},
         {IDC_HELP, KVCtl::PushButton, "Help", 155, 270, 50, 14, WS_TABSTOP},
         {IDOK, KVCtl::PushButton, "Continue", 212, 270, 52, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 271, 270, 52, 14, WS_TABSTOP},
     }});

const int kReadFormats[] = {BRF_INT32, BRF_INT16, BRF_FLOAT64, BRF_FLOAT32};  // by read button
const int kWriteTypes[] = {DT_FLOAT, DT_DOUBLE, DT_SHORT, DT_LONG};  // by write button
// Proposes the write type of the same kind and size: read button 1 (16-bit integer) gives write
// button 2 (short integer), read button 2 (64-bit float) gives write button 1 (double precision).
const int kWriteForRead[] = {3, 2, 1, 0};  // write button of each read button

// With a null owner the import runs without progress messages.
void status(HWND owner, const char* what, const char* percent)
{
    if (owner) SendMessageText(owner, UM_STATUS_PROGRESS, what, percent);
}
}  // namespace

// This is the size in the source file, not in the output. ConvertValue relies on the 0 for an
// unset or unknown format to treat the value as missing.
int BinaryFormatBytes(int readFormat)
{
    switch (readFormat) {
    case BRF_INT32:
    case BRF_FLOAT32: return 4;
    case BRF_FLOAT64: return 8;
    case BRF_INT16: return 2;
    default: return 0;
    }
}

// The empty text for an unset format leaves the Data Format cell blank until a format has been
// assigned to that row.
const char* BinaryFormatLabel(int readFormat)
{
    switch (readFormat) {
    case BRF_INT32: return "32 INT SIGN";
    case BRF_FLOAT32: return "32 FLOAT";
    case BRF_FLOAT64: return "64 FLOAT";
    case BRF_INT16: return "16 INT SIGN";
    default: return "";
    }
}

// ------------------------------------------------------------------------------------------------ dialog

BEGIN_MESSAGE_MAP(CBinaryImportDlg, CDialog)
ON_BN_CLICKED(IDC_SET, &CBinaryImportDlg::OnSet)
ON_BN_CLICKED(IDC_READ_INT32, &CBinaryImportDlg::OnReadFormat)
ON_BN_CLICKED(IDC_READ_INT16, &CBinaryImportDlg::OnReadFormat)
ON_BN_CLICKED(IDC_READ_FLOAT64, &CBinaryImportDlg::OnReadFormat)
ON_BN_CLICKED(IDC_READ_FLOAT32, &CBinaryImportDlg::OnReadFormat)
ON_BN_CLICKED(IDC_SET_SELECTED, &CBinaryImportDlg::OnSetForSelected)
ON_BN_CLICKED(IDC_SELECT_ALL, &CBinaryImportDlg::OnSelectAll)
ON_BN_CLICKED(IDC_FIDUCIAL, &CBinaryImportDlg::OnFiducial)
ON_BN_CLICKED(IDC_HELP, &CBinaryImportDlg::OnHelp)
ON_REGISTERED_MESSAGE(WM_XLISTCTRL_EDIT_CHANGED, &CBinaryImportDlg::OnEditChanged)
END_MESSAGE_MAP()

CBinaryImportDlg::CBinaryImportDlg(std::string source, CWnd* parent)
    : CDialog(IDD_BINARY_IMPORT, parent), m_source(std::move(source))
{
}

// UpdateData(TRUE) runs this from the controls to the members and UpdateData(FALSE) the other way.
// A handler that writes back therefore has to read first, or it would overwrite what the user has
// just typed. DDX_Radio is given the first button of a group and yields 0 to 3, or -1 when none is
// chosen.
void CBinaryImportDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_LIST, m_list);
    DDX_Text(dx, IDC_COUNT, m_columnCount);
    DDX_Radio(dx, IDC_READ_INT32, m_read);
    DDX_Radio(dx, IDC_WRITE_SINGLE, m_write);
    DDX_Text(dx, IDC_RECORDS, m_records);
    DDX_Text(dx, IDC_PER_LINE, m_perLine);
    DDX_Check(dx, IDC_FIDUCIAL, m_fiducial);
    DDX_Text(dx, IDC_FREQUENCY, m_frequency);
}

BOOL CBinaryImportDlg::OnInitDialog()
{
    // The base call comes first because it runs the data exchange that attaches m_list, which the
    // code below uses.
    CDialog::OnInitDialog();
    // The vector belongs to the caller and has to be set before DoModal. Its earlier contents are
    // dropped, so the layout is entered afresh each time the dialog opens.
    columns->clear();
    CRect r;
    m_list.GetClientRect(&r);
    // The number column takes 25 pixels and the other three share the rest, less 3 pixels apiece:
    // a client width of 475 gives (475 - 25) / 3 - 3 = 147.
    const int third = (r.Width() - 25) / 3 - 3;
    m_list.InsertColumn(0, "N", LVCFMT_LEFT, 25);
    m_list.InsertColumn(1, "Name", LVCFMT_LEFT, third);
    m_list.InsertColumn(2, "Units", LVCFMT_LEFT, third);
    m_list.InsertColumn(3, "Data Format", LVCFMT_LEFT, third);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    OnSet();
    Validate();
    std::string title;
    GetWindowText(title);
    SetWindowText(title + "  File: " + m_source);
    return TRUE;
}

// Rebuilds the list from columns, which holds the real data. The row index equals the vector
// index, and OnSetForSelected and OnEditChanged depend on that. Since the rows are deleted first,
// the selection is lost.
void CBinaryImportDlg::fill()
{
    m_list.DeleteAllItems();
    for (int i = 0; i < static_cast<int>(columns->size()); ++i) {
        const auto& c = (*columns)[static_cast<std::size_t>(i)];
        m_list.InsertItem(i, std::to_string(i + 1));
        m_list.SetItemText(i, 1, c.name);
        m_list.SetItemText(i, 2, c.units);
        m_list.SetItemText(i, 3, BinaryFormatLabel(c.readFormat));
        m_list.SetCellKind(i, 1, CListCtrl::EditCell);
        m_list.SetCellKind(i, 2, CListCtrl::EditCell);
    }
}

// Fits the vector to the typed count and keeps the settings of the columns that remain. Going from
// 2 to 4 leaves the first two alone and appends Ch3 and Ch4; going back to 2 discards those again.
void CBinaryImportDlg::OnSet()
{
    UpdateData(TRUE);
    // A negative count would turn into a huge unsigned size in the resize below.
    if (m_columnCount < 0) m_columnCount = 0;
    const bool on = m_columnCount >= 1;
    m_list.EnableWindow(on);
    for (int id : {IDC_READ_INT32, IDC_READ_INT16, IDC_READ_FLOAT64, IDC_READ_FLOAT32, IDC_WRITE_SINGLE,
                   IDC_WRITE_DOUBLE, IDC_WRITE_SHORT, IDC_WRITE_LONG})
        GetDlgItem(id)->EnableWindow(on);
    while (static_cast<int>(columns->size()) < m_columnCount) {
        BinaryColumnInfo c;
        c.name = "Ch" + std::to_string(columns->size() + 1);
        columns->push_back(c);
    }
    columns->resize(static_cast<std::size_t>(m_columnCount));
    fill();
    Validate();
}

// Recomputes what follows from the columns and enables Continue once there is at least one column
// and each has a name and a read format. It reads the controls first and writes them back at the
// end, so typed values survive the refresh.
void CBinaryImportDlg::Validate()
{
    UpdateData(TRUE);
    bool ok = !columns->empty();
    for (const auto& c : *columns) ok = ok && !c.name.empty() && c.readFormat != BRF_NONE;
    GetDlgItem(IDOK)->EnableWindow(ok);
    GetDlgItem(IDC_RECORDS)->EnableWindow(ok);
    GetDlgItem(IDC_PER_LINE)->EnableWindow(ok);
    GetDlgItem(IDC_FREQUENCY)->EnableWindow(m_fiducial != 0);
    if (ok) {
        m_recordSize = 0;
        for (const auto& c : *columns) m_recordSize += BinaryFormatBytes(c.readFormat);
        // Rounds up so that a cut-off last record still counts. A 4-byte and a 2-byte column make
        // 6 bytes, so a file of 100 bytes gives (100 + 5) / 6 = 17 records, the last holding 4
        // bytes, and m_evenly becomes 0. The divisor is not zero here because ok requires a column
        // and a set format.
        const std::int64_t r = (sourceLength + m_recordSize - 1) / m_recordSize;
        // long has 32 bits on Windows, so the 64-bit count is capped before the cast.
        m_records = static_cast<long>(std::min<std::int64_t>(r, std::numeric_limits<long>::max()));
        m_evenly = sourceLength % m_recordSize == 0 ? 1 : 0;
        // An unset split length, or one beyond the record count, falls back to a single line with
        // all records. A smaller value typed by the user is kept.
        if (m_perLine <= 0 || m_perLine > m_records) m_perLine = m_records;
    } else {
        m_records = 0;
        m_perLine = 0;
    }
    UpdateData(FALSE);
}

// A click on a read format replaces the current write choice with the matching one. The user can
// still pick another write type before assigning both to the rows.
void CBinaryImportDlg::OnReadFormat()
{
    UpdateData(TRUE);
    if (m_read >= 0 && m_read < 4) m_write = kWriteForRead[m_read];
    UpdateData(FALSE);
}

// The radio buttons describe the next assignment, not the selected row, so nothing reaches the
// columns until this runs. The selection is walked before fill() rebuilds the list and clears it.
void CBinaryImportDlg::OnSetForSelected()
{
    UpdateData(TRUE);
    // Without a chosen button the index is -1, which must not reach the tables below.
    if (m_read < 0 || m_read > 3 || m_write < 0 || m_write > 3) return;
    for (int row : m_list.SelectedItems()) {
        if (row < 0 || row >= static_cast<int>(columns->size())) continue;
        auto& c = (*columns)[static_cast<std::size_t>(row)];
        c.readFormat = kReadFormats[m_read];
        c.DataType = kWriteTypes[m_write];
    }
    fill();
    Validate();
}

void CBinaryImportDlg::OnSelectAll()
{
    for (int i = 0; i < m_list.GetItemCount(); ++i) m_list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
}

// Asks the button itself, because m_fiducial is not refreshed by a click until the next
// UpdateData(TRUE).
void CBinaryImportDlg::OnFiducial()
{
    GetDlgItem(IDC_FREQUENCY)->EnableWindow(IsDlgButtonChecked(IDC_FIDUCIAL) != 0);
}

void CBinaryImportDlg::OnHelp()
{
    KVShowExchangeHelp(this, "binary_import.htm");
}

// Copies an edited cell from the list back into the column, where Validate looks at it; an emptied
// name therefore disables Continue.
LRESULT CBinaryImportDlg::OnEditChanged(WPARAM row, LPARAM column)
{
    const auto r = static_cast<std::size_t>(row);
    // The row arrives as an unsigned value, so -1 becomes a very large number and is turned away
    // by the same test.
    if (r >= columns->size()) return 0;
    if (column == 1) (*columns)[r].name = m_list.GetItemText(static_cast<int>(row), 1);
    if (column == 2) (*columns)[r].units = m_list.GetItemText(static_cast<int>(row), 2);
    Validate();
    return 0;
}

// Checks everything again because the number fields have no change handler and may differ from
// what Validate last saw. A failed check returns before EndDialog, which leaves the dialog open
// for correction.
void CBinaryImportDlg::OnOK()
{
    if (!UpdateData(TRUE)) return;
    if (m_perLine < 1) {
        AfxMessageBox("Set Number of points in a line");
        return;
    }
    for (const auto& c : *columns) {
        // These are the four types ConvertValue can write. For another type it returns 0 bytes,
        // and the channel would receive no values.
        const bool typed = c.DataType == DT_FLOAT || c.DataType == DT_DOUBLE || c.DataType == DT_SHORT ||
                           c.DataType == DT_LONG;
        if (c.name.empty() || !typed || c.readFormat == BRF_NONE) {
            AfxMessageBox("Check settings for data column");
            return;
        }
    }
    // copyData divides by the frequency to get the time step, so zero must not get through.
    if (m_fiducial && m_frequency < 1) {
        AfxMessageBox("Set the Sampling Frequency");
        return;
    }
    EndDialog(IDOK);
}

// ------------------------------------------------------------------------------------------------ reader

CBinaryFileRead::CBinaryFileRead() = default;
CBinaryFileRead::~CBinaryFileRead() = default;

// Converts one value by way of a double, which holds both integer formats and the 32-bit float
// exactly. Bytes are taken in the machine's own order. The result goes to out, which needs room
// for 8 bytes, and the return value is the number of bytes written. What cannot be represented in
// the target type becomes that type's missing marker.
int CBinaryFileRead::ConvertValue(const unsigned char* bytes, int got, int readFormat, int type, unsigned char* out)
{
    double v = 0;
    // A value cut off by the end of the file counts as missing: 3 bytes read for a 4-byte format
    // are not interpreted.
    bool whole = got >= BinaryFormatBytes(readFormat) && BinaryFormatBytes(readFormat) > 0;
    if (whole) {
        switch (readFormat) {
        case BRF_INT32: {
            std::int32_t x;
            std::memcpy(&x, bytes, 4);
            v = x;
            break;
        }
        case BRF_FLOAT32: {
            float x;
            std::memcpy(&x, bytes, 4);
            v = x;
            break;
        }
        case BRF_FLOAT64: std::memcpy(&v, bytes, 8); break;
        case BRF_INT16: {
            std::int16_t x;
            std::memcpy(&x, bytes, 2);
            v = x;
            break;
        }
        default: whole = false;
        }
    }
    // NaN and infinity are ruled out here, before the integer casts below, where they would be
    // undefined behaviour.
    const bool number = whole && std::isfinite(v);
    switch (type) {
    case DT_LONG: {
        // Fractions are cut toward zero, so -3.7 is stored as -3. The upper limit excludes
        // kMissingLong itself, because a real value equal to the marker could not be told from a
        // missing one.
        const double t = std::trunc(v);
        const std::int32_t x = number && t >= std::numeric_limits<std::int32_t>::min() && t < kMissingLong
                                   ? static_cast<std::int32_t>(t)
                                   : kMissingLong;
        std::memcpy(out, &x, 4);
        return 4;
    }
    case DT_DOUBLE: {
        const double x = number ? v : kMissingDouble;
        std::memcpy(out, &x, 8);
        return 8;
    }
    case DT_FLOAT: {
        // A double beyond the float range, such as 1e300, becomes missing instead of going through
        // an undefined cast.
        const float x = number && std::fabs(v) <= std::numeric_limits<float>::max() ? static_cast<float>(v)
                                                                                    : kMissingFloat;
        std::memcpy(out, &x, 4);
        return 4;
    }
    case DT_SHORT: {
        const double t = std::trunc(v);
        const std::int16_t x = number && t >= -32768 && t < kMissingShort ? static_cast<std::int16_t>(t)
                                                                          : kMissingShort;
        std::memcpy(out, &x, 2);
        return 2;
    }
    default: return 0;
    }
}

// Interactive entry: returns 1 on success and 0 on cancel or failure. The dialog works directly on
// this reader's columns, while the other settings are copied over after it closes.
int CBinaryFileRead::Import(CKVFileUtil* out, HWND owner)
{
    if (source.empty() || !out) return 0;
    std::FILE* f = std::fopen(source.c_str(), "rb");
    if (!f) {
        AfxMessageBox("File could not be open");
        return 0;
    }
    fseeko(f, 0, SEEK_END);
    m_length = ftello(f);
    std::fclose(f);
    CBinaryImportDlg dlg(source);
    dlg.columns = &columns;
    dlg.sourceLength = m_length;
    if (dlg.DoModal() != IDOK) return 0;
    records = dlg.m_records;
    // This is a notice and does not stop the import; the incomplete last record is read as far as
    // it goes and filled with missing values.
    if (!dlg.m_evenly) AfxMessageBox("File has unknown format");
    perLine = dlg.m_perLine;
    fiducial = dlg.m_fiducial;
    frequency = dlg.m_frequency;
    return ImportWithSettings(out, owner);
}

// Works from the public settings alone, so a caller may fill them in and skip the dialog.
// Structure has to be saved before StartWriteData, and the values follow in copyData.
int CBinaryFileRead::ImportWithSettings(CKVFileUtil* out, HWND owner)
{
    if (records < 1 || perLine < 1 || columns.empty()) return 0;
    // Rounds up, and the last line takes what is left: 1000 records at 300 per line give 4 lines,
    // the last with 1000 - 3 * 300 = 100.
    const long lines = (records + perLine - 1) / perLine;
    for (long k = 1; k <= lines; ++k)
        if (!out->AddProfileToStructure("LINE" + std::to_string(k), k < lines ? perLine : records - (k - 1) * perLine))
            return 0;
    // The fiducial is declared ahead of the file's columns, and copyData writes its values first
    // to match.
    if (fiducial && !out->AddChannelToStructure("Fid", "sec", DT_FLOAT, RT_NUMERIC, 1, 0, DF_NOT_GIVEN, -1, -1))
        return 0;
    for (const auto& c : columns)
        if (!out->AddChannelToStructure(c.name, c.units, static_cast<DataType>(c.DataType), RT_NUMERIC, 1, 0,
                                        DF_NOT_GIVEN, -1, -1))
            return 0;
    if (!out->SaveProfileStructure() || !out->SaveChannelStructure() || !out->StartWriteData()) return 0;
    return copyData(out, owner);
}

int CBinaryFileRead::copyData(CKVFileUtil* out, HWND owner)
{
    status(owner, "START", "0");
    // The status bar ends on every path from here on.
    struct Finish {
        HWND owner;
        ~Finish() { status(owner, "FINISH", "0"); }
    } finish{owner};
    status(owner, "Importing...", "0");
    if (scratchFolder.empty()) return 0;
    CChannelFiles files;
    const std::size_t k = columns.size();
    if (!files.Create(TemporaryBase(scratchFolder, source), k)) return 0;
    std::FILE* f = std::fopen(source.c_str(), "rb");
    if (!f) return 0;
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};

    // Progress counts one unit for each record read and one for each channel copied. With 98
    // records and 2 channels, reading ends at 98 percent and the channels share the rest.
    const double total = static_cast<double>(records) + static_cast<double>(k);
    int last = 0;
    long long done = 0;
    const auto progress = [&](bool always) {
        const int p = static_cast<int>(static_cast<double>(done) * 100.0 / total);
        if (always || p > last) {
            status(owner, "Importing...", std::to_string(p).c_str());
            last = p;
        }
    };
    // The widest format on either side takes 8 bytes.
    unsigned char value[8], element[8];
    for (long r = 0; r < records; ++r) {
        progress(false);
        for (std::size_t i = 0; i < k; ++i) {
            const int bytes = BinaryFormatBytes(columns[i].readFormat);
            // Past the end of the file got is 0, so the remaining records are filled with missing
            // values and the channels keep the declared length.
            const int got = static_cast<int>(std::fread(value, 1, static_cast<std::size_t>(bytes), f));
            const int n = ConvertValue(value, got, columns[i].readFormat, columns[i].DataType, element);
            files.Append(i, element, static_cast<std::size_t>(n));
        }
        ++done;
    }
    files.FlushAll();
    if (fiducial) {
        const float step = 1.0f / static_cast<float>(frequency);
        std::vector<float> block;
        block.reserve(65536);
        for (long i = 0; i < records; ++i) {
            // Multiplying the index avoids the rounding error that repeated adding would pile up.
            // At 4 Hz the values are 0, 0.25, 0.5 and so on, and they run on across line borders
            // without restarting.
            block.push_back(static_cast<float>(i) * step);
            // Writes when the block is full or the last record is reached, so a shorter final
            // block is not lost.
            if (block.size() == 65536 || i + 1 == records) {
                if (!out->WriteHuge(block.data(), block.size() * sizeof(float))) return 0;
                block.clear();
            }
        }
    }
    for (std::size_t i = 0; i < k; ++i) {
        progress(true);
        // Copies the channel in pieces of up to 1 MiB rather than loading it whole; a failed write
        // ends the import with 0.
        const bool copied = files.ReadChunks(i, 1 << 20, [&](const char* block, std::size_t bytes) {
            return out->WriteHuge(block, bytes) != 0;
        });
        if (!copied) return 0;
        files.Remove(i);
        ++done;
    }
    if (!out->EndWriteData()) return 0;
    return out->CloseCurFile() ? 1 : 0;
}
