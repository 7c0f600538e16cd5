/*
 * Imports the text dump of a Scintrex CG3 gravity meter into the lines and channels of a
 * CKVFileUtil file. ReadDump cuts the text into blocks and finds the columns, the dialog changes
 * which of them are flagged for import, and BuildChannels turns the flagged ones into channel
 * descriptions plus a date. The values are then parsed into one scratch file per channel and
 * copied to the output channel by channel. The parsing step also fixes the final station count of
 * each block, so it has to run before the lines are declared.
 */
#include "kv/exchange/cg3_reader.h"

#include <algorithm>
#include <fstream>

#include "kv/core/helpers.h"
#include "kv/exchange/ascii_text.h"
#include "kv/exchange/help.h"
#include "kv/exchange/progress_dlg.h"
#include "kv/prompt.h"

using namespace kvx;

namespace {
enum : int {
    IDC_IN_FILE = 4074,
    IDC_TO_IMPORT = 4075,
    IDC_ADD = 4077,
    IDC_REMOVE = 4078,
    IDC_IMPORT = 4079,
    IDC_DATES = 4080,
    IDC_TIMES = 4081,
    IDC_SORT = 4082,
    IDC_HELP = 4068,
};
// LBS_EXTENDEDSEL permits several selected rows, which is why the handlers work with GetSelItems.
constexpr DWORD kList = LBS_EXTENDEDSEL | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;

const KVDialogResource cg3Dialog(
    {IDD_CG3_DUMP,
     "Scintrex CG3 Dump Import",
     270,
     190,
     "MS Sans Serif",
     8,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     {
         {-1, KVCtl::Static, "Columns in File:", 7, 7, 100, 8},
         {IDC_IN_FILE, KVCtl::ListBox, "", 7, 18, 105, 110, kList},
         {IDC_ADD, KVCtl::PushButton, ">", 118, 45, 30, 14, WS_TABSTOP},
         {IDC_REMOVE, KVCtl::PushButton, "<", 118, 70, 30, 14, WS_TABSTOP},
         {-1, KVCtl::Static, "Columns to Import:", 155, 7, 100, 8},
         {IDC_TO_IMPORT, KVCtl::ListBox, "", 155, 18, 108, 110, kList},
         {-1, KVCtl::Static, "Date Format:", 7, 136, 50, 8},
         {IDC_DATES, KVCtl::ComboBox, "", 60, 134, 70, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {-1, KVCtl::Static, "Time Format:", 140, 136, 50, 8},
         {IDC_TIMES, KVCtl::ComboBox, "", 193, 134, 70, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {IDC_SORT, KVCtl::CheckBox, "Sort All By Time Channel", 7, 153, 120, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDC_HELP, KVCtl::PushButton, "Help", 95, 170, 50, 14, WS_TABSTOP},
         {IDC_IMPORT, KVCtl::PushButton, "Import", 153, 170, 52, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 211, 170, 52, 14, WS_TABSTOP},
     }});

// Searched for as parts of the upper-case column name, so a longer heading that contains one of
// these is preselected too.
const char* const kDefaultNames[] = {"STATION", "GRAV.", "E.T.C.", "TIME", "A:"};

bool has(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// Seven hyphens in a row, wherever they stand in the line, mark a block border.
bool dashed(const std::string& line)
{
    return has(line, "-------");
}

// Returns copies, not views, because callers pass temporaries such as Upper(...), whose text is
// gone once the statement ends.
std::vector<std::string> words(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> v;
    SplitWords(text, separators, v);
    return {v.begin(), v.end()};
}

// A station value as stored in text: trailing points and blanks removed.
std::string stationText(std::string t)
{
    while (!t.empty() && (t.back() == '.' || t.back() == ' ')) t.pop_back();
    return t;
}
}  // namespace

// ------------------------------------------------------------------------------------------------ dialog

BEGIN_MESSAGE_MAP(CCG3DumpDlg, CDialog)
ON_BN_CLICKED(IDC_ADD, &CCG3DumpDlg::OnAdd)
ON_BN_CLICKED(IDC_REMOVE, &CCG3DumpDlg::OnRemove)
ON_BN_CLICKED(IDC_IMPORT, &CCG3DumpDlg::OnImport)
ON_BN_CLICKED(IDC_HELP, &CCG3DumpDlg::OnHelp)
ON_CBN_SELCHANGE(IDC_DATES, &CCG3DumpDlg::OnDateFormat)
ON_CBN_SELCHANGE(IDC_TIMES, &CCG3DumpDlg::OnTimeFormat)
END_MESSAGE_MAP()

CCG3DumpDlg::CCG3DumpDlg(const std::vector<std::string>& columns, std::vector<int>& flags, CWnd* parent)
    : CDialog(IDD_CG3_DUMP, parent), m_columns(columns), m_flags(flags)
{
}

void CCG3DumpDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_IN_FILE, m_inFile);
    DDX_Control(dx, IDC_TO_IMPORT, m_toImport);
    DDX_Control(dx, IDC_DATES, m_dates);
    DDX_Control(dx, IDC_TIMES, m_times);
    DDX_Check(dx, IDC_SORT, m_sortByTime);
}

BOOL CCG3DumpDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CKVDateTime dt;
    // Fills both combo boxes with the same steps; the flag selects time or date templates.
    for (auto [combo, time] : {std::pair{&m_dates, false}, std::pair{&m_times, true}}) {
        std::vector<std::string> names;
        int* numbers = nullptr;
        if (time)
            dt.GetImportTimeTemplate(names, numbers);
        else
            dt.GetImportDateTemplate(names, numbers);
        for (std::size_t k = 0; k < names.size(); ++k) {
            const int index = combo->AddString(names[k]);
            // The template number travels with the entry, so the position in the box does not have
            // to match it.
            combo->SetItemData(index, static_cast<DWORD_PTR>(numbers[k]));
            // Template 1 is shown at first. SetCurSel sends no selection message, so
            // m_dateTemplate and m_timeTemplate keep their initial values until the user picks an
            // entry.
            if (numbers[k] == 1) combo->SetCurSel(index);
        }
        // The call hands over a new array for each box, which has to be released here.
        delete[] numbers;
    }
    fill();
    return TRUE;
}

// Rebuilds both lists from the flags, which are the real state. A column appears in exactly one
// list, in file order, and Import is enabled when at least one is chosen.
void CCG3DumpDlg::fill()
{
    m_inFile.ResetContent();
    m_toImport.ResetContent();
    bool any = false;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        CListBox& list = m_flags[i] ? m_toImport : m_inFile;
        const int index = list.AddString(m_columns[i]);
        // A row in either list differs from the column index as soon as a column moves, so the
        // index is stored with the row and read back by OnAdd and OnRemove.
        list.SetItemData(index, static_cast<DWORD_PTR>(i));
        any = any || m_flags[i];
    }
    GetDlgItem(IDC_IMPORT)->EnableWindow(any);
}

void CCG3DumpDlg::OnAdd()
{
    const std::vector<int> picked = m_inFile.GetSelItems();
    if (picked.empty()) {
        AfxMessageBox("Please, select Column Header from \"Columns in File\" list");
        return;
    }
    // The flags are those of the caller, held by reference. The lists are rebuilt after the loop,
    // since the selected row numbers would no longer fit once they change.
    for (int k : picked) m_flags[m_inFile.GetItemData(k)] = 1;
    fill();
}

void CCG3DumpDlg::OnRemove()
{
    const std::vector<int> picked = m_toImport.GetSelItems();
    if (picked.empty()) {
        AfxMessageBox("Please, select Column Header from \"Columns to Import\" list");
        return;
    }
    for (int k : picked) m_flags[m_toImport.GetItemData(k)] = 0;
    fill();
}

void CCG3DumpDlg::OnDateFormat()
{
    const int k = m_dates.GetCurSel();
    if (k >= 0) m_dateTemplate = static_cast<int>(m_dates.GetItemData(k));
}

void CCG3DumpDlg::OnTimeFormat()
{
    const int k = m_times.GetCurSel();
    if (k >= 0) m_timeTemplate = static_cast<int>(m_times.GetItemData(k));
}

// The Import button has its own id instead of IDOK, so this handler has to end the dialog with
// IDOK for the caller to go on.
void CCG3DumpDlg::OnImport()
{
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CCG3DumpDlg::OnHelp()
{
    KVShowExchangeHelp(this, "cg3_import.htm");
}

// ------------------------------------------------------------------------------------------------ reader

CCG3DumpReader::CCG3DumpReader() = default;
CCG3DumpReader::~CCG3DumpReader() = default;

// Splits the text into lines and finds the survey blocks. A block is a header between two dashed
// lines, then the column header, then station lines up to the next dashed line. Returns false when
// no column header was found; m_blocks may be empty even on true.
bool CCG3DumpReader::ReadDump(const std::string& text)
{
    m_lines.clear();
    m_blocks.clear();
    m_columns.clear();
    m_flags.clear();
    m_aLines = false;
    for (std::size_t start = 0; start < text.size();) {
        auto end = text.find('\n', start);
        // A last line without a line break is kept as well.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // The file is read in binary mode, so the carriage return of a Windows line end is still
        // there.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        m_lines.push_back(std::move(line));
        start = end + 1;
    }
    std::string name;
    std::size_t i = 0;
    bool first = true;
    while (i < m_lines.size()) {
        // The header: from a dashed line up to and including the next one.
        while (i < m_lines.size() && !dashed(m_lines[i])) ++i;
        std::size_t close = i + 1;
        // The date starts empty for each block, while name lives outside the loop: a block without
        // a line name continues under the previous one, but its date stays missing.
        std::string blockName, blockDate;
        for (; close < m_lines.size() && !dashed(m_lines[close]); ++close) {
            const std::string u = Upper(m_lines[close]);
            if (!has(u, "LINE:") || !has(u, "DATE:")) continue;
            const auto t = words(u, " \t\n");
            for (std::size_t k = 0; k + 2 < t.size(); ++k) {
                if (t[k] == "LINE:" && blockName.empty()) blockName = t[k + 1];
                if (t[k] == "DATE:" && blockDate.empty()) blockDate = t[k + 1];
            }
        }
        // Covers a header without its closing dashed line as well as the end of the file, where
        // close lies past the last line.
        if (close >= m_lines.size()) break;
        if (!blockName.empty()) name = blockName;
        // A first block without a line name is the first line.
        if (name.empty()) name = "LINE1";
        const std::size_t columnHeader = close + 1;
        // The columns are taken once, at the first block, and then apply to the later ones.
        if (first) {
            first = false;
            for (std::size_t k = columnHeader; k < m_lines.size(); ++k) {
                if (!has(Upper(m_lines[k]), "STATION")) continue;
                const auto t = words(m_lines[k], " \t\n");
                for (std::size_t j = 0; j < t.size(); ++j) {
                    const std::string u = Upper(t[j]);
                    // These headings consist of two words over one value. Joining them, as in
                    // "TILT X", keeps the number of columns equal to the number of values in a
                    // station line, which the row checks later depend on.
                    if ((u == "TILT" || u == "#") && j + 2 < t.size()) {
                        m_columns.push_back(t[j] + " " + t[j + 1]);
                        ++j;
                    } else {
                        m_columns.push_back(t[j]);
                    }
                }
                if (k + 2 < m_lines.size()) {
                    // Looks two lines below the column header, where the first station's extra
                    // line stands if the dump has such lines: header at k, station at k + 1, "A"
                    // line at k + 2.
                    const std::string_view a = Trim(m_lines[k + 2]);
                    m_aLines = !a.empty() && a[0] == 'A';
                }
                break;
            }
            // The "A:" column goes last, so the other columns keep the same index as the words of
            // a station line.
            if (m_aLines) m_columns.push_back("A:");
        }
        long stations = 0;
        std::size_t next = columnHeader + 1;
        for (; next < m_lines.size() && !dashed(m_lines[next]); ++next) {
            const std::string_view t = Trim(m_lines[next]);
            // A provisional count that serves to drop empty blocks. writeChannelFiles replaces it
            // with the number of rows it accepts.
            if (!t.empty() && t[0] != 'A' && t[0] != 'a') ++stations;
        }
        if (stations > 0 && columnHeader < m_lines.size())
            m_blocks.push_back({name, blockDate, stations, columnHeader});
        i = next;
    }
    for (const auto& c : m_columns) {
        const std::string u = Upper(c);
        int flag = 0;
        for (const char* d : kDefaultNames) flag = flag || has(u, d);
        m_flags.push_back(flag);
    }
    return !m_columns.empty();
}

// Describes the output channels for the flagged columns and appends a date. m_channelColumn runs
// parallel to m_channels and tells where values come from: a column index, -1 for the height on
// the "A" line, -2 for the date. With columns STATION, GRAV., SD, TIME and A:, and SD not chosen,
// it holds 0, 1, 3, -1, -2, and m_timeChannel is 2.
void CCG3DumpReader::BuildChannels(int dateTemplate, int timeTemplate)
{
    m_dateTemplate = dateTemplate;
    m_timeTemplate = timeTemplate;
    m_channels.clear();
    m_channelColumn.clear();
    m_timeChannel = -1;
    // Number of words expected in a station line; the "A:" column has its value on a line of its
    // own.
    const std::size_t stationColumns = m_columns.size() - (m_aLines ? 1 : 0);
    const auto base = [](const std::string& name) {
        KVChannelStruct s;
        s.name = name;
        s.dataType = DT_DOUBLE;
        s.recordType = RT_NUMERIC;
        s.arraySize = 1;
        s.dataOffset = 0;
        s.displayFormat = DF_FIXED;
        s.numDecPlaces = 2;
        s.templateFormat = -1;
        s.markedToDelete = 0;
        return s;
    };
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        if (!m_flags[c]) continue;
        KVChannelStruct s = base(m_columns[c]);
        const std::string u = Upper(m_columns[c]);
        const bool height = m_aLines && c == stationColumns;
        if (height) s.name = "Height";
        if (has(u, "STATION")) {
            s.dataType = DT_TEXT;
            s.recordType = RT_TEXT;
            // Text elements have a fixed width, so the longest station name in the file has to be
            // known beforehand. Eight is the minimum. The rows looked at are the ones
            // writeChannelFiles will accept, with the same trimming.
            int width = 8;
            for (const auto& b : m_blocks)
                for (std::size_t k = b.columnHeader + 1; k < m_lines.size() && !dashed(m_lines[k]); ++k) {
                    const auto t = words(Upper(Trim(m_lines[k])), " ,\t\n");
                    if (t.size() == stationColumns && t[0][0] != 'A' && c < t.size())
                        width = std::max(width, static_cast<int>(stationText(t[c]).size()));
                }
            s.arraySize = width;
        }
        if (has(u, "REJ")) s.dataType = DT_SHORT;
        if (has(u, "TIME")) {
            s.displayFormat = DF_TIME;
            s.numDecPlaces = 0;
            s.templateFormat = timeTemplate;
            // This is an index into the channels, not the columns, because that is what the sort
            // and the time parsing need. If several headings contain TIME, the last one counts.
            m_timeChannel = static_cast<int>(m_channels.size());
        }
        m_channels.push_back(s);
        m_channelColumn.push_back(height ? -1 : static_cast<int>(c));
    }
    KVChannelStruct date = base("Date");
    date.displayFormat = DF_DATE;
    date.numDecPlaces = 0;
    date.templateFormat = dateTemplate;
    m_channels.push_back(date);
    m_channelColumn.push_back(-2);
}

// Parses the station lines into one scratch file per channel. A channel file holds no row numbers,
// so each accepted station must add exactly one value to each channel, or the later values would
// shift against the other channels. Missing values are therefore written as markers, not left out.
bool CCG3DumpReader::writeChannelFiles(CChannelFiles& files)
{
    m_skipped = 0;
    m_firstSkipped = 0;
    const std::size_t stationColumns = m_columns.size() - (m_aLines ? 1 : 0);
    const std::size_t n = m_channels.size();
    // The height, when chosen, is the channel just before the date, because its column is the last
    // one.
    const bool heightImported = n >= 2 && m_channelColumn[n - 2] == -1;
    std::string text;
    const auto put = [&](std::size_t ch, const std::string& token) {
        const KVChannelStruct& s = m_channels[ch];
        if (s.dataType == DT_TEXT) {
            text = stationText(token);
            // Pads with blanks to the declared width, since elements are found by position.
            text.resize(static_cast<std::size_t>(s.arraySize), ' ');
            files.Append(ch, text.data(), text.size());
        } else if (s.dataType == DT_SHORT) {
            double v = 0;
            std::int16_t x = kMissingShort;
            // An asterisk, unreadable text or a number outside the range gives the missing marker;
            // a fraction is cut toward zero.
            if (!token.empty() && token[0] != '*' && LeadingNumber(token, v) && v >= -32767 && v <= 32767)
                x = static_cast<std::int16_t>(v);
            files.Append(ch, &x, sizeof x);
        } else {
            double v = kMissingDouble;
            if (token.empty() || token[0] == '*') {
                v = kMissingDouble;
            } else if (static_cast<int>(ch) == m_timeChannel) {
                const auto dot = token.find('.');
                // Digits after the point: for "12:34:56.5" the point is at 8 and the length is 10,
                // so 10 - 8 - 1 = 1.
                const int decimals = dot == std::string::npos ? 0 : static_cast<int>(token.size() - dot - 1);
                if (!m_dateTime.GetDoubleTime(token, m_timeTemplate, decimals, v)) v = kMissingDouble;
            } else {
                v = ToDoubleElement(token);
            }
            files.Append(ch, &v, sizeof v);
        }
    };
    for (auto& b : m_blocks) {
        long stations = 0;
        // Set while the latest station has no height yet. The height comes on a line after its
        // station, so it cannot be written together with the other values.
        bool pendingHeight = false;
        for (std::size_t k = b.columnHeader + 1; k < m_lines.size() && !dashed(m_lines[k]); ++k) {
            const std::string_view trimmed = Trim(m_lines[k]);
            if (trimmed.empty()) continue;
            const auto t = words(Upper(trimmed), " ,\t\n");
            if (t.empty()) continue;
            const bool aLine = t[0][0] == 'A';
            // The first two-word "A" line after a station supplies its height; further ones before
            // the next station are ignored.
            if (aLine && t.size() == 2) {
                if (heightImported && pendingHeight) {
                    put(n - 2, t[1]);
                    pendingHeight = false;
                }
                continue;
            }
            if (aLine || t.size() != stationColumns) {
                // Station lines with the wrong number of words are left out completely and
                // counted. The position of the first is kept as a one-based line number for the
                // message at the end.
                if (!aLine && m_skipped++ == 0) m_firstSkipped = static_cast<int>(k + 1);
                continue;
            }
            // The previous station had no height line, so its gap is filled before the new row
            // starts.
            if (heightImported && pendingHeight) put(n - 2, "*");
            // Leaves out the date, which is the last channel, and by the test for a column index
            // also the height.
            for (std::size_t ch = 0; ch + 1 < n; ++ch)
                if (m_channelColumn[ch] >= 0) put(ch, t[static_cast<std::size_t>(m_channelColumn[ch])]);
            pendingHeight = true;
            ++stations;
        }
        // Closes the last station of the block the same way, so a height cannot be carried into
        // the next block.
        if (heightImported && pendingHeight) put(n - 2, "*");
        b.stations = stations;
    }
    // The date belongs to the header, so it is repeated for each station. This has to follow the
    // loop above, which sets the final counts.
    for (const auto& b : m_blocks) {
        double v = kMissingDouble;
        if (b.date.empty() || !m_dateTime.GetDoubleDate(b.date, m_dateTemplate, v)) v = kMissingDouble;
        for (long s = 0; s < b.stations; ++s) files.Append(n - 1, &v, sizeof v);
    }
    files.FlushAll();
    return true;
}

// Interactive entry: returns 0 for an unreadable file, a dump without stations, cancel or a failed
// write, and 1 otherwise.
int CCG3DumpReader::Import(CKVFileUtil* out)
{
    if (m_path.empty() || !out) return 0;
    std::ifstream in(m_path, std::ios::binary);
    if (!in) return 0;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!ReadDump(text) || m_blocks.empty()) {
        AfxMessageBox("The file holds no Scintrex CG3 survey data.");
        return 0;
    }
    CCG3DumpDlg dlg(m_columns, m_flags);
    if (dlg.DoModal() != IDOK) return 0;
    BuildChannels(dlg.m_dateTemplate, dlg.m_timeTemplate);
    return ImportWithSettings(out, dlg.m_sortByTime != 0);
}

int CCG3DumpReader::ImportWithSettings(CKVFileUtil* out, bool sortByTime)
{
    // Without an earlier BuildChannels call the channels come from the current flags and
    // templates.
    if (m_channels.empty()) BuildChannels(m_dateTemplate, m_timeTemplate);
    int result = 0;
    {
        CImportProgressStep progress("Import", m_path.c_str());
        if (scratchFolder.empty()) return 0;
        CChannelFiles files;
        if (!files.Create(TemporaryBase(scratchFolder, m_path), m_channels.size())) return 0;
        // Must come before the lines are declared, because it sets the b.stations used there.
        if (!writeChannelFiles(files)) return 0;
        for (const auto& b : m_blocks)
            if (!out->AddProfileToStructure(b.name, b.stations)) return 0;
        for (const auto& c : m_channels)
            if (!out->AddChannelToStructure(c)) return 0;
        if (!out->SaveProfileStructure() || !out->SaveChannelStructure() || !out->StartWriteData()) return 0;
        // Values go out in the order in which the channels were declared above.
        for (std::size_t i = 0; i < m_channels.size(); ++i) {
            const bool copied = files.ReadChunks(i, 1 << 20, [&](const char* block, std::size_t bytes) {
                return out->WriteHuge(block, bytes) != 0;
            });
            if (!copied) return 0;
            files.Remove(i);
        }
        if (!out->EndWriteData()) return 0;
        // Taken before closing, since the sort has to open the same file again.
        const std::string path = out->GetKVFileName();
        out->CloseCurFile();
        // Set ahead of the sort: the data is already written, so a file that cannot be reopened
        // still counts as imported, just unsorted.
        result = 1;
        if (sortByTime && m_timeChannel >= 0 && out->SetFileName(path, SVY_READ_WRITE, nullptr)) {
            out->SortByChannel(nullptr, m_timeChannel, 1, -1, 1, -1);
            out->CloseCurFile();
        }
    }
    if (m_skipped > 0)
        AfxMessageBox(std::to_string(m_skipped) +
                          " station line(s) without the number of values of the column header "
                          "were skipped; the first is line " +
                          std::to_string(m_firstSkipped) + " of the file.",
                      MB_OK | MB_ICONINFORMATION);
    return result;
}
