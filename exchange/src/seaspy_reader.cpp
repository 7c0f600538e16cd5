// The SeaSPY mode of the column reader.
#include <cstdio>

#include "kv/core/KVFileUtil.h"
#include "kv/exchange/ascii_dlg.h"
#include "kv/exchange/ascii_reader.h"
#include "kv/exchange/ascii_text.h"
#include "kv/exchange/progress_dlg.h"
#include "kv/prompt.h"

using namespace kvx;

namespace {
// Compares directly, so the result depends on no locale and a negative char is no problem, unlike
// with std::isdigit.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Checks nothing: the range must lie within the text and have passed allDigits. From "24123",
// position 2 and length 3 give 123.
int digits(std::string_view text, std::size_t at, std::size_t n)
{
    int v = 0;
    for (std::size_t i = 0; i < n; ++i) v = v * 10 + (text[at + i] - '0');
    return v;
}

bool allDigits(std::string_view text, std::size_t at, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (!isDigit(text[at + i])) return false;
    return true;
}

// The search goes on behind the inserted text, so a replacement is not itself replaced. The text
// looked for must not be empty, as that would match everywhere.
void replaceAll(std::string& s, std::string_view what, std::string_view with)
{
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}
}  // namespace

// The labels follow the order of the tokens in a normalized record. Counted from 0, X_Coord and
// Y_Coord are 14 and 15, the positions seaSpyDataPass overwrites, so the two must change together.
const char* CAsciiFileReader::SeaSpyLabels(int mode)
{
    if (mode == 1)
        return "Date Time FMagField FSignal FMeasureTime FTowfishDepth FAltitude FMsg RMagField RSignal RMeasureTime "
               "RTowfishDepth RMsg Gradient";
    if (mode == 2)
        return "Date Time FMagField FSignal FMeasureTime FTowfishDepth FAltitude FMsg RMagField RSignal RMeasureTime "
               "RTowfishDepth RMsg Gradient X_Coord Y_Coord";
    return "";
}

// A line starting with '*' is a record unless it contains "LINE" followed by a blank or a tab.
// ReadSeaSpyPreview counts with this test and seaSpyDataPass selects with it, which keeps the
// announced record count equal to the rows written.
bool CAsciiFileReader::IsSeaSpyRecord(std::string_view line)
{
    if (line.empty() || line[0] != '*') return false;
    const std::string u = Upper(Trim(line));
    return u.find("LINE ") == std::string::npos && u.find("LINE\t") == std::string::npos;
}

int CAsciiFileReader::OpenSeaSpyFile(const std::string& source)
{
    m_path = source;
    if (!OpenSource()) return 0;
    // Must come before the question and the preview, since it sets the SeaSpyMode both depend on.
    if (!CheckSeaSpyFormat()) {
        CloseSource();
        return 0;
    }
    if (SeaSpyMode == 2 && AfxMessageBox("Do you want to import interpolated coordinates? ", MB_YESNO) == IDYES)
        m_interpolated = 1;
    m_opened = 1;
    CImportProgressStep progress("Getting line information from the file");
    ReadSeaSpyPreview();
    return 1;
}

// The first line that starts with '*' decides alone: it must hold both "F[" and "R[", and "x:" in
// it selects mode 2, with coordinates. A file with no such line is refused.
int CAsciiFileReader::CheckSeaSpyFormat()
{
    // Only the start of each line is held: a file that is no log (one without line breaks, a binary file) is
    // refused without being loaded whole. A record is far shorter than the part looked at.
    constexpr std::size_t kRecordStart = 64 * 1024;
    m_source.Seek(0);
    std::string line;
    while (m_source.NextPrefix(line, kRecordStart)) {
        if (line.empty() || line[0] != '*') continue;
        if (line.find("F[") == std::string::npos || line.find("R[") == std::string::npos) return 0;
        SeaSpyMode = line.find("x:") != std::string::npos ? 2 : 1;
        return 1;
    }
    return 0;
}

void CAsciiFileReader::ReadSeaSpyPreview()
{
    readPreview([this](std::string_view line, std::string& kept) {
        if (line[0] != '*') return false;
        kept = NormalizeSeaSpyRecord(line);
        return true;
    });
    std::string_view line;
    std::int64_t after = 0;
    // The preview has moved the position, so the count starts again from the top and runs through
    // the whole file.
    m_source.Seek(0);
    m_recordCount = 0;
    while (m_source.Next(line, after))
        if (IsSeaSpyRecord(line)) ++m_recordCount;
}

std::string CAsciiFileReader::NormalizeSeaSpyRecord(std::string_view record) const
{
    std::string s(record);
    if (SeaSpyMode != 1 && SeaSpyMode != 2) return s;
    // The order matters: "F[" and "R[" go before the lone "[", or their letters would stay behind
    // as extra text. "* F[1.5 2]" becomes "    1.5 2 ", leaving just the values between blanks.
    for (auto [what, with] : {std::pair{"*", " "}, {"/", " "}, {"F[", "  "}, {"]", " "}, {"R[", "  "}, {"[", " "}})
        replaceAll(s, what, with);
    if (SeaSpyMode == 2)
        for (const char* what : {"x:", "y:", "X:", "Y:", "<INTERP>", "<REAL>"}) replaceAll(s, what, "  ");
    return s;
}

// Gives the date as a decimal year: "24123" and "24.123" both become 2024 + 123/366, about
// 2024.336. Text of another shape gives kMissingDouble.
double CAsciiFileReader::SeaSpyDateToDouble(std::string_view text)
{
    text = Trim(text);
    // Two digits of the year, then the day of the year in three, with or without one character between.
    const bool joined = text.size() == 5 && allDigits(text, 0, 5);
    const bool parted = text.size() == 6 && allDigits(text, 0, 2) && !isDigit(text[2]) && allDigits(text, 3, 3);
    if (!joined && !parted) return kMissingDouble;
    const int y = digits(text, 0, 2);
    const int d = digits(text, text.size() - 3, 3);
    // 81 to 99 fall in the 1900s, 00 to 80 in the 2000s.
    const int year = y > 80 ? 1900 + y : 2000 + y;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return year + d / (leap ? 366.0 : 365.0);
}

// Gives decimal hours from exactly hh:mm:ss.t: "10:30:36.0" becomes 10 + 0.5 + 0.01 = 10.51. The
// length is tested first, so the indexing after it stays inside the text.
double CAsciiFileReader::SeaSpyTimeToDouble(std::string_view text)
{
    text = Trim(text);
    if (text.size() != 10 || text[2] != ':' || text[5] != ':' || text[8] != '.' || !allDigits(text, 0, 2) ||
        !allDigits(text, 3, 2) || !allDigits(text, 6, 2) || !isDigit(text[9]))
        return kMissingDouble;
    return digits(text, 0, 2) + digits(text, 3, 2) / 60.0 + digits(text, 6, 2) / 3600.0 + (text[9] - '0') / 36000.0;
}

// Needs a successful OpenSeaSpyFile, which supplies the mode, the preview and the record count.
// Cancelling the dialog closes the source and returns 0.
int CAsciiFileReader::ImportSeaSpy(CKVFileUtil* out)
{
    m_output = out;
    CAsciiImportDlg dlg(nullptr);
    dlg.SetSeaSpyMode(SeaSpyMode);
    dlg.settings.csv = 0;
    dlg.SetChannelTable(&m_channels);
    dlg.SetPreviewLines(&m_preview);
    dlg.AnalysePreview();
    dlg.SetDefaultLabels(SeaSpyLabels(SeaSpyMode));
    if (dlg.DoModal() != IDOK) {
        CloseSource();
        return 0;
    }
    CImportProgressStep progress("Loading data from the file");
    // Taken after the dialog, which was given the channel table by pointer.
    m_channelCount = static_cast<int>(m_channels.size());
    m_lines.clear();
    // The log becomes one single line holding all its records.
    m_lines.push_back({"LINE 1", m_recordCount, m_source.Length()});

    return buildOutput(out, progress.dlg, [&](CChannelFiles& files) { return seaSpyDataPass(files, &progress.dlg); });
}

// Each record makes one append for every channel not skipped, with a missing value where the
// record has none, so that the channels stay in step row by row.
bool CAsciiFileReader::seaSpyDataPass(CChannelFiles& files, CImportProgressDlg* progress)
{
    const std::size_t entries = m_channels.size();
    const std::int64_t length = m_source.Length();
    std::vector<std::string_view> views;
    std::vector<std::string> tokens;
    std::string text;
    char fileText[48];
    m_source.Seek(0);
    std::string_view line;
    std::int64_t after = 0;
    while (m_source.Next(line, after)) {
        if (line.empty() || line[0] != '*') continue;
        // The offset behind the line is used, so a record that ends the file reports 100; 250 of
        // 1000 bytes gives 25.
        const int percent = length > 0 ? static_cast<int>(after * 100 / length) : 0;
        KVSendImportProgress(progress, "FilePercent", percent);
        std::snprintf(fileText, sizeof fileText, "Done percent : %d%% ", percent);
        if (progress) progress->SetFileText(fileText);
        if (!IsSeaSpyRecord(line)) continue;
        const std::string normalized = NormalizeSeaSpyRecord(line);
        SplitTokens(normalized, " \n", views);
        // Copied out of the views, because tokens are overwritten and added below.
        tokens.assign(views.begin(), views.end());
        if (tokens.size() == 1 && tokens[0].empty()) tokens.clear();
        // Tested on the raw line, as normalizing has removed the tag. Unless interpolated
        // coordinates were asked for, X and Y of such a record become missing.
        if (SeaSpyMode == 2 && !m_interpolated && line.find("<INTERP>") != std::string_view::npos)
            for (std::size_t i : {14u, 15u})
                if (i < tokens.size()) tokens[i] = "*";
        while (tokens.size() <= entries) tokens.emplace_back("*");
        // The padding has made tokens longer than entries, so tokens[i] exists even for a short
        // record. Surplus tokens are ignored.
        for (std::size_t i = 0; i < entries; ++i) {
            const ImportChannel& c = m_channels[i];
            if (c.Skipped()) continue;
            KVSendImportProgress(progress, "ChannelPercent", static_cast<int>(100 * i / entries));
            const std::string& t = tokens[i];
            const bool date = c.dataType == DT_DOUBLE && c.displayFormat == DF_DATE;
            const bool time = c.dataType == DT_DOUBLE && c.displayFormat == DF_TIME;
            if (date || time) {
                const bool missing = t.empty() || t.find('*') != std::string::npos;
                const double v = missing ? kMissingDouble : date ? SeaSpyDateToDouble(t) : SeaSpyTimeToDouble(t);
                files.Append(i, &v, sizeof v);
            } else {
                appendElement(files, i, t, text);
            }
        }
    }
    return true;
}
