/*
 * Exports chosen lines and channels as text in right-aligned columns: a header row, then a row for
 * each location not marked as deleted. ExportToXYZFile collects the names, lets the user choose in
 * a dialog and passes the choice to Write, with m_offeredLines, m_selectedLines and m_units
 * carrying state between the steps. Write sends everything to a CStagedFile and commits it only
 * after the last record, so a failed write ends the export without a commit.
 */
#include "kv/exchange/xyz_export.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "kv/core/KVFileUtil.h"
#include "kv/core/helpers.h"
#include "kv/exchange/export_common.h"
#include "kv/exchange/export_dlg.h"
#include "kv/exchange/staged_file.h"
#include "kv/exchange/value_format.h"
#include "kv/sys/file.h"
#include "kv/sys/folders.h"

using namespace kvx;

namespace {
// Field and gap make a column of 25 characters. The header built by field() and the rows built by
// Records share this layout, and the header's "/ " matches the two blanks that start each row, so
// names stand above their values.
constexpr int kField = 20;
// Must stay five characters long: the 5 is written out wherever the gap is appended or reserved.
constexpr const char* kGap = "     ";

// Appends text right-aligned in the field (never cut) and the gap after it.
void field(std::string& out, const char* text, std::size_t n)
{
    if (n < kField) out.append(kField - n, ' ');
    out.append(text, n);
    out.append(kGap, 5);
}
void field(std::string& out, const std::string& text)
{
    field(out, text.data(), text.size());
}

// The records' text, assembled in place in one large buffer that goes to the file in a few large writes: each
// field is right-aligned in its 20 characters (never cut) and followed by the gap.
class Records {
public:
    explicit Records(CStagedFile& out) : m_out(out), m_buffer(kBlock + kRoom), m_end(m_buffer.data()) { }
    void Text(const char* text, std::size_t n)
    {
        room(n);
        std::memcpy(m_end, text, n);
        m_end += n;
    }
    void Field(const char* text, std::size_t n)
    {
        room(n + kField + 5);
        // A short text is laid over 25 blanks: "abc" lands at offset 17 and ends at the field's
        // edge. A text of 20 or more characters keeps its full length and pushes the rest of the
        // row right.
        if (n < kField) {
            std::memset(m_end, ' ', kField + 5);
            std::memcpy(m_end + (kField - n), text, n);
            m_end += kField + 5;
        } else {
            std::memcpy(m_end, text, n);
            std::memset(m_end + n, ' ', 5);
            m_end += n + 5;
        }
    }
    // A number in fixed notation: formatted where its field starts, then moved to the field's right edge.
    void Fixed(double v, int decimals)
    {
        // FormatFixed may touch more bytes than the length it returns, so its full kMaxNumberText
        // is reserved besides the field and the gap.
        room(kMaxNumberText + kField + 5);
        const std::size_t n = FormatFixed(v, decimals, m_end);
        if (n < kField) {
            // The field's 20 bytes move right as a whole (what lands past the gap is overwritten by what follows
            // or never written out), then the blanks go in front and the gap after.
            char moved[kField];
            std::memcpy(moved, m_end, kField);
            std::memset(m_end, ' ', kField);
            // For "12.50" the copy starts at offset 15, so the number ends at 20, and the stray
            // bytes from 20 on are covered by the gap or by later output.
            std::memcpy(m_end + (kField - n), moved, kField);
            std::memset(m_end + kField, ' ', 5);
            m_end += kField + 5;
        } else {
            std::memset(m_end + n, ' ', 5);
            m_end += n + 5;
        }
    }
    // Nothing calls this on destruction, so it must be called after the last record or the rest of
    // the buffer is lost.
    void Flush()
    {
        m_out.Write(m_buffer.data(), static_cast<std::size_t>(m_end - m_buffer.data()));
        m_end = m_buffer.data();
    }

private:
    static constexpr std::size_t kBlock = std::size_t(8) << 20;
    static constexpr std::size_t kRoom = 4096;
    // Makes sure n bytes are free at m_end, and must be called before each write there. The 4096
    // bytes behind the 8 MiB block let a field that begins just below the mark still fit. A longer
    // text first empties the buffer, then enlarges it if needed.
    void room(std::size_t n)
    {
        if (static_cast<std::size_t>(m_end - m_buffer.data()) >= kBlock) Flush();
        if (n > static_cast<std::size_t>(m_buffer.data() + m_buffer.size() - m_end)) {
            Flush();
            if (n > m_buffer.size()) m_buffer.resize(n);
            // resize may have moved the storage, which would leave m_end pointing into freed
            // memory.
            m_end = m_buffer.data();
        }
    }
    CStagedFile& m_out;
    std::vector<char> m_buffer;
    // Points into m_buffer and is declared after it, because the constructor initialises members
    // in order of declaration.
    char* m_end;
};
}  // namespace

CExportToXYZFile::CExportToXYZFile(CKVFileUtil* fileAccess, std::string outputPath, HWND owner)
    : m_path(std::move(outputPath)), m_file(fileAccess), m_owner(owner)
{
}

CExportToXYZFile::~CExportToXYZFile() = default;

void CExportToXYZFile::FillProfileArray(std::vector<std::string>& names)
{
    OfferedLines(*m_file, names, m_offeredLines);
}

// The flag found here is what the dialog starts with; Write replaces it with the user's choice.
void CExportToXYZFile::FillChannelArray(std::vector<std::string>& names)
{
    bool units = false;
    names = ChannelNames(*m_file, &units);
    m_units = units ? TRUE : FALSE;
}

void CExportToXYZFile::AdjustProfileToSelected(int count, int* indices)
{
    // A negative count gives an empty selection.
    m_selectedLines.assign(indices, indices + std::max(0, count));
}

// Makes the name one word, since a blank in it would look like a column break: "L 10.2" becomes
// "L_10_2".
std::string CExportToXYZFile::AdjustProfileName(const std::string& name)
{
    std::vector<std::string> pieces;
    GetTokens(name, pieces, " .:");
    std::string out;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (k) out += '_';
        out += pieces[k];
    }
    return out;
}

// A last pair of brackets that ends the name is taken as the units, kept with its brackets if
// m_units is set and dropped otherwise; brackets elsewhere are removed. "Mag(raw)(nT)" gives
// "Magraw(nT)" with units and "Magraw" without.
std::string CExportToXYZFile::AdjustChannelName(const std::string& fullName) const
{
    const auto dropBrackets = [](std::string s) {
        std::string out;
        for (char c : s)
            if (c != '(' && c != ')') out += c;
        return out;
    };
    std::string title;
    const auto close = fullName.rfind(')');
    if (!fullName.empty() && close == fullName.size() - 1) {
        const auto open = fullName.rfind('(');
        const std::string name = open == std::string::npos ? fullName : fullName.substr(0, open);
        const std::string unitsPart = m_units && open != std::string::npos ? fullName.substr(open) : std::string();
        title = dropBrackets(name) + unitsPart;
    } else {
        title = dropBrackets(fullName);
    }
    std::vector<std::string> pieces;
    GetTokens(title, pieces, " ");
    std::string out;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (k) out += '_';
        out += pieces[k];
    }
    return out;
}

// Pads on the left and never cuts: "12" at width 5 becomes "   12".
std::string CExportToXYZFile::RFormatString(const std::string& text, int width)
{
    if (static_cast<int>(text.size()) >= width) return text;
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

// Decimals of -1 mean that none are set, which leaves printf's default of six; Write follows the
// same rule when it formats numbers itself. Fixed with 3 decimals gives "%.3f".
std::string CExportToXYZFile::GetFormatString(DisplayFormat format, int decimals)
{
    if (format == DF_FIXED) return decimals == -1 ? "%f" : "%." + std::to_string(decimals) + "f";
    if (format == DF_SCIENTIFIC) return decimals == -1 ? "%e" : "%." + std::to_string(decimals) + "e";
    return "%f";
}

int CExportToXYZFile::ExportToXYZFile()
{
    CExportDlg dlg;
    std::vector<std::string> lines, channels;
    // Both lists must be filled before the dialog runs, as they also set m_offeredLines and
    // m_units.
    FillProfileArray(lines);
    FillChannelArray(channels);
    dlg.m_exportUnits = m_units;
    std::vector<int> chosenLines, positions;
    if (!ChooseForExport(dlg, lines, m_offeredLines, channels, chosenLines, positions)) return 0;
    AdjustProfileToSelected(static_cast<int>(chosenLines.size()), chosenLines.data());
    return Write(positions, dlg.m_lineLabelAsChannel, dlg.m_pointId, dlg.m_exportUnits);
}

// The positions are places in the channel list and are turned into file channel indices below.
// Returns 1 once committed, or 0 after showing the error.
int CExportToXYZFile::Write(const std::vector<int>& positions, bool lineLabelAsChannel, bool pointId, bool units)
{
    m_units = units ? TRUE : FALSE;
    CStagedFile out(m_path);
    if (!out.Create()) {
        ShowFileError(out.ErrorText());
        return 0;
    }
    ExportProgress progress("Please wait a second");
    try {
        std::string text = "/ ";
        if (lineLabelAsChannel) field(text, std::string("LINE"));
        if (pointId) field(text, std::string("POINT_ID"));
        std::vector<int> channels;
        for (int position : positions) {
            channels.push_back(m_file->GetFileChanIndex(position));
            field(text, AdjustChannelName(m_file->GetChannelFullName(channels.back())));
        }
        text += "\r\n";
        out.Write(text);

        std::vector<ChannelCells> cells;
        // These run parallel to cells, so one index c serves them all. The settings are fetched
        // once here and not for every value.
        std::vector<int> formats, decimals, templates;
        for (int c : channels) {
            cells.emplace_back(*m_file, c);
            formats.push_back(m_file->GetChannelDisplayFormat(c));
            decimals.push_back(m_file->GetChannelNumDecPlaces(c));
            templates.push_back(m_file->GetChannelTemplateFormat(c));
        }
        char number[kMaxNumberText];
        std::string formatted;
        // Has its own buffer in front of out, so nothing may be written to out directly from here
        // until Flush, or the order would be broken.
        Records records(out);
        const int chosenLines = static_cast<int>(m_selectedLines.size());
        for (int i = 0; i < chosenLines; ++i) {
            // Counts the lines already finished: four lines report 0, 25, 50 and 75.
            progress.Send("FilePercent", i * 100 / chosenLines);
            const int line = m_selectedLines[static_cast<std::size_t>(i)];
            std::string name;
            long locations = 0;
            int deleted = 0;
            m_file->GetProfileInfo(line, name, locations, deleted);
            name = AdjustProfileName(name);
            if (!lineLabelAsChannel) {
                records.Text("LINE ", 5);
                records.Text(name.data(), name.size());
                records.Text("\r\n", 2);
            }
            // Each channel is read one block at a time. Within the block k indexes the cells,
            // while j is the location's index in the line.
            for (long first = 0; first < locations; first += kCellBlock) {
                const long n = std::min(kCellBlock, locations - first);
                for (auto& c : cells) c.Read(line, first, n);
                for (long k = 0; k < n; ++k) {
                    const long j = first + k;
                    if (m_file->IsLocMarkedToDelete(line, j)) continue;
                    records.Text("  ", 2);
                    if (lineLabelAsChannel) records.Field(name.data(), name.size());
                    if (pointId) {
                        // Numbers the line by its place in the selection and the point by its
                        // location, both from 1: the third location of the second chosen line is
                        // "2_3". Deleted locations still count, so the numbers may have gaps.
                        const int len = std::snprintf(number, sizeof number, "%d_%ld", i + 1, j + 1);
                        records.Field(number, static_cast<std::size_t>(len));
                    }
                    for (std::size_t c = 0; c < cells.size(); ++c) {
                        const ChannelCells& cell = cells[c];
                        if (!cell.Readable(k)) continue;
                        switch (cell.Type()) {
                        case DT_FLOAT:
                        case DT_DOUBLE: {
                            const double v = cell.Number(k);
                            // Tested before the format is chosen, so a missing date or angle also
                            // comes out as "*".
                            if (cell.Missing(k)) {
                                records.Field("*", 1);
                                break;
                            }
                            const int f = formats[c], d = decimals[c];
                            if (f == DF_DATE) {
                                m_dateTime.GetStringDate(v, templates[c], formatted);
                                records.Field(formatted.data(), formatted.size());
                            } else if (f == DF_TIME) {
                                m_dateTime.GetStringTime(v, templates[c], d, formatted);
                                records.Field(formatted.data(), formatted.size());
                            } else if (f == DF_GEOGRAPHIC) {
                                m_geographic.GetString(v, templates[c], d, formatted);
                                records.Field(formatted.data(), formatted.size());
                            } else if (f == DF_SCIENTIFIC) {
                                // The arguments are evaluated before the call, so number is
                                // already filled when Field copies it.
                                records.Field(number, FormatScientific(v, d == -1 ? 6 : d, number));
                            } else {
                                // Any format not handled above is written in fixed notation with
                                // six decimals.
                                records.Fixed(v, f == DF_FIXED && d != -1 ? d : 6);
                            }
                            break;
                        }
                        case DT_INT:
                        case DT_LONG:
                        case DT_SHORT: {
                            const double v = cell.Number(k);
                            if (cell.Missing(k)) {
                                records.Field("*", 1);
                            } else {
                                const int len = std::snprintf(number, sizeof number, "%d", static_cast<int>(v));
                                records.Field(number, static_cast<std::size_t>(len));
                            }
                            break;
                        }
                        // Written at the channel's full element size, which is the same in every
                        // row, so even texts wider than the field line up with each other.
                        case DT_TEXT: records.Field(cell.Element(k), cell.ElementBytes()); break;
                        default: break;
                        }
                    }
                    records.Text("\r\n", 2);
                }
            }
        }
        // Inside the try, as this last write can throw too, and before Commit, which knows only
        // the bytes already handed to out.
        records.Flush();
    } catch (const CFileException&) {
        ShowFileError(out.ErrorText());
        return 0;
    }
    if (!out.Commit()) {
        ShowFileError(out.ErrorText());
        return 0;
    }
    return 1;
}
