/*
 * Writes the chosen lines and channels of a survey file as a GBN binary file. Export runs the
 * dialog and passes the picks to Write, which puts out the header, one record per usable channel,
 * then for each line a line record followed by a data record and its values for each channel. The
 * bytes go to a staged file that is committed only after the stream has been closed, so a failure
 * on the way returns 0 without a commit. Locations marked to delete are left out.
 */
#include "kv/exchange/gbn_export.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "kv/core/KVFileUtil.h"
#include "kv/exchange/export_common.h"
#include "kv/exchange/export_dlg.h"
#include "kv/exchange/gbn_stream.h"
#include "kv/exchange/staged_file.h"
#include "kv/sys/file.h"

using namespace kvx;

namespace {
// The format's own dummies, which other readers of the format take as missing.
constexpr float kFloatDummy = -1e32f;
constexpr double kDoubleDummy = -1e32;
constexpr std::int32_t kLongDummy = -2147483647;

// Text types are negative byte counts that include a closing zero, so a width of 8 gives -9.
std::int32_t gbnTypeOf(int dataType, int width)
{
    switch (dataType) {
    case DT_FLOAT: return GBN_FLOAT;
    case DT_DOUBLE: return GBN_DOUBLE;
    case DT_INT:
    case DT_LONG: return GBN_INT32;
    case DT_TEXT: return -(std::max(width, 0) + 1);
    case DT_SHORT: return GBN_INT16;
    default: return GBN_DOUBLE;
    }
}

int gbnFormatOf(int displayFormat)
{
    return displayFormat >= DF_SCIENTIFIC && displayFormat <= DF_GEOGRAPHIC ? displayFormat : 0;
}

// The index of an entry is the channel number used in data records, so skipped channels leave no
// gap.
struct Written {
    int channel;
    std::int32_t type;
};
}  // namespace

CExportToGbnFile::CExportToGbnFile(CKVFileUtil* source, std::string outputPath, HWND owner)
    : m_source(source), m_path(std::move(outputPath)), m_owner(owner)
{
}

CExportToGbnFile::~CExportToGbnFile() = default;

// Also stores the file indices beside the names; Export needs them for the dialog, so this must
// run first.
void CExportToGbnFile::FillProfileArray(std::vector<std::string>& names)
{
    OfferedLines(*m_source, names, m_offeredLines);
}

void CExportToGbnFile::FillChannelArray(std::vector<std::string>& names)
{
    names = ChannelNames(*m_source);
}

void CExportToGbnFile::AdjustProfileToSelected(int count, const int* indices)
{
    m_selectedLines.assign(indices, indices + std::max(0, count));
}

// Trims spaces at both ends and replaces colons and dots: " Mag.x " becomes "Mag_x". A blank name
// gives an empty string, which makes Write skip the channel.
std::string CExportToGbnFile::AdjustChannelName(const std::string& name)
{
    const auto first = name.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    std::string out = name.substr(first, name.find_last_not_of(' ') - first + 1);
    std::replace(out.begin(), out.end(), ':', '_');
    std::replace(out.begin(), out.end(), '.', '_');
    return out;
}

// Takes a number from a line name by removing LINE, dots and L, then reading an optional sign and
// digits up to the first other character. "Line -20" gives -20, "L100.5" gives 1005, and a name
// without digits at that place gives 0.
int CExportToGbnFile::LineNumberOf(const std::string& name)
{
    std::string s = name;
    for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    const auto drop = [&s](const std::string& what) {
        for (auto at = s.find(what); at != std::string::npos; at = s.find(what)) s.erase(at, what.size());
    };
    // LINE has to go before L, or INE would remain in front of the digits.
    drop("LINE");
    drop(".");
    drop("L");
    std::size_t k = 0;
    while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
    bool negative = false;
    if (k < s.size() && (s[k] == '-' || s[k] == '+')) negative = s[k++] == '-';
    std::int64_t v = 0;
    // Capping at each step keeps a long row of digits from overflowing v; the clamp below then
    // brings 2147483648 down to 2147483647.
    for (; k < s.size() && s[k] >= '0' && s[k] <= '9'; ++k)
        v = std::min<std::int64_t>(v * 10 + (s[k] - '0'), 1LL << 31);
    if (negative) v = -v;
    return static_cast<int>(std::clamp<std::int64_t>(v, -2147483647, 2147483647));
}

int CExportToGbnFile::Export()
{
    CExportDlg dlg;
    std::vector<std::string> lines, channels;
    FillProfileArray(lines);
    FillChannelArray(channels);
    // The label buttons are switched off, as Write puts a number taken from the name into the line
    // record.
    dlg.m_lineLabelChoice = FALSE;
    std::vector<int> chosenLines, positions;
    if (!ChooseForExport(dlg, lines, m_offeredLines, channels, chosenLines, positions)) return 0;
    AdjustProfileToSelected(static_cast<int>(chosenLines.size()), chosenLines.data());
    return Write(positions);
}

int CExportToGbnFile::Write(const std::vector<int>& positions)
{
    // Taken once, so all line records carry the same date.
    const std::time_t now = std::time(nullptr);
    std::tm date{};
    localtime_r(&now, &date);
    CStagedFile staged(m_path);
    if (!staged.Create(false)) {
        ShowFileError(staged.ErrorText());
        return 0;
    }
    ExportProgress progress(m_path);
    try {
        CStdioFile out(staged.Path(), CFile::modeWrite | CFile::modeCreate | CFile::typeBinary);
        CGbnStream gbn(out);
        gbn.WriteHeader();
        gbn.WriteTextEnd();
        std::vector<Written> written;
        for (int position : positions) {
            const int c = m_source->GetFileChanIndex(position);
            const int type = m_source->GetChannelDataType(c);
            const std::string name = AdjustChannelName(m_source->GetChannelName(c));
            // A channel without a name, or of a type without values, has no place in the file.
            if (name.empty() || type < DT_FLOAT || type > DT_SHORT) continue;
            GbnChannelRecord& r = gbn.m_channel;
            r.SetName(name);
            r.valueType = gbnTypeOf(type, m_source->GetChannelArraySize(c));
            r.displayFormat = gbnFormatOf(m_source->GetChannelDisplayFormat(c));
            r.width = 12;
            const int decimals = m_source->GetChannelNumDecPlaces(c);
            r.decimals = decimals == -1 ? 6 : decimals;
            gbn.WriteChannelRecord();
            written.push_back({c, r.valueType});
        }
        // At least 1, as it divides the channel percentage.
        const int sourceChannels = std::max(1, m_source->GetChannelNumber());
        const int chosenLines = static_cast<int>(m_selectedLines.size());
        std::vector<char> zero(1, '\0');
        for (int i = 0; i < chosenLines; ++i) {
            progress.Send("FilePercent", static_cast<int>(100LL * i / chosenLines));
            const int line = m_selectedLines[static_cast<std::size_t>(i)];
            std::string name;
            long locations = 0;
            int mark = 0;
            m_source->GetProfileInfo(line, name, locations, mark);
            long kept = 0;
            // This count goes into the data records and must match the values written below, which
            // skip the same locations.
            for (long j = 0; j < locations; ++j) kept += m_source->IsLocMarkedToDelete(line, j) ? 0 : 1;
            // tm counts years from 1900 and months from 0, hence the additions.
            gbn.m_line = {i + 1, 0, 0, LineNumberOf(name), date.tm_year + 1900, date.tm_mon + 1, date.tm_mday};
            gbn.WriteLineRecord();
            for (std::size_t w = 0; w < written.size(); ++w) {
                progress.Send("ChannelPercent", static_cast<int>(100LL * static_cast<long long>(w) / sourceChannels));
                gbn.m_data = {static_cast<std::int32_t>(w), written[w].type, 1000.0, 1.0,
                              static_cast<std::int32_t>(kept)};
                gbn.WriteDataRecord();
                ChannelCells cells(*m_source, written[w].channel);
                for (long first = 0; first < locations; first += kCellBlock) {
                    const long n = std::min(kCellBlock, locations - first);
                    cells.Read(line, first, n);
                    for (long k = 0; k < n; ++k) {
                        if (m_source->IsLocMarkedToDelete(line, first + k)) continue;
                        // A value that could not be read is written as a dummy, not skipped, so
                        // the announced count still holds.
                        const bool missing = cells.Readable(k) ? cells.Missing(k) : true;
                        const char* e = cells.Readable(k) ? cells.Element(k) : nullptr;
                        switch (cells.Type()) {
                        case DT_FLOAT: {
                            float f = kFloatDummy;
                            if (!missing) std::memcpy(&f, e, 4);
                            gbn.WriteFloat(f);
                            break;
                        }
                        case DT_DOUBLE: {
                            double d = kDoubleDummy;
                            if (!missing) std::memcpy(&d, e, 8);
                            gbn.WriteDouble(d);
                            break;
                        }
                        case DT_INT:
                        case DT_LONG: {
                            std::int32_t v = kLongDummy;
                            if (!missing) std::memcpy(&v, e, 4);
                            gbn.WriteInt32(v);
                            break;
                        }
                        case DT_SHORT: {
                            // A readable short goes out as it stands, even when Missing is true
                            // for it; 32767 is used only for unreadable ones.
                            std::int16_t v = 32767;
                            if (e) std::memcpy(&v, e, 2);
                            gbn.WriteInt16(v);
                            break;
                        }
                        default: {
                            const std::size_t width = static_cast<std::size_t>(std::max(cells.Width(), 0));
                            // One byte more than the width keeps a closing zero after the longest
                            // text: width 8 writes nine bytes, as the type -9 announces.
                            zero.assign(width + 1, '\0');
                            if (e) std::memcpy(zero.data(), e, std::min(width, cells.ElementBytes()));
                            gbn.WriteText(zero.data(), zero.size());
                        }
                        }
                    }
                }
            }
        }
        gbn.WriteEnd();
        // Closed within the try, so a file exception thrown on closing also ends without Commit.
        out.Close();
    } catch (const CFileException& e) {
        ShowFileError(e.GetErrorMessage());
        return 0;
    }
    if (!staged.Commit()) {
        ShowFileError(staged.ErrorText());
        return 0;
    }
    return 1;
}
