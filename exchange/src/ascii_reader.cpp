/*
 * Turns a delimited text file into channel data and a list of survey lines. OpenAsciiFile keeps
 * the first non-blank lines as a preview, and ImportColumns lets the import dialog set up the
 * channel table from it before ImportWithSettings starts the import. The file is then read again:
 * one scan fills m_lines with names and row counts, and dataPass, handed to BuildSurveyFile inside
 * a job, appends the elements. Both readings share m_dataStart and the test IsDataLine, so the
 * counts agree with the elements appended. The source must stay open from OpenAsciiFile until the
 * build ends.
 */
#include "kv/exchange/ascii_reader.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kv/core/KVFileUtil.h"
#include "kv/core/helpers.h"
#include "kv/exchange/ascii_dlg.h"
#include "kv/exchange/ascii_text.h"
#include "kv/exchange/progress_dlg.h"
#include "kv/prompt.h"
#include "kv/user_messages.h"

using namespace kvx;

namespace {
std::string_view trimmedTail(std::string_view line)
{
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}
}  // namespace

CAsciiFileReader::CAsciiFileReader() = default;
CAsciiFileReader::~CAsciiFileReader() = default;

// An empty path returns 0 without a message, while a path that fails to open is reported to the
// user.
int CAsciiFileReader::OpenSource()
{
    if (m_path.empty()) return 0;
    if (!m_source.Open(m_path)) {
        AfxMessageBox("Couldn't open the file : " + m_path, MB_OK);
        return 0;
    }
    return 1;
}

int CAsciiFileReader::OpenAsciiFile(const std::string& source)
{
    m_path = source;
    if (!OpenSource()) return 0;
    m_opened = 1;
    {
        CImportProgressStep progress("Getting line information from the file");
        ReadPreviewLines();
    }
    // A file of blank lines ends up here just like an empty one, because readPreview drops them.
    if (m_preview.empty()) {
        CloseSource();
        AfxMessageBox("The file holds no data to import.", MB_OK);
        return 0;
    }
    return 1;
}

void CAsciiFileReader::ReadPreviewLines()
{
    readPreview([](std::string_view line, std::string& kept) {
        kept.assign(line);
        return true;
    });
}

// Keeps at most 40 lines that are not blank once trailing white space is cut; leading blanks stay.
// A line refused by take uses up no place. m_preview and m_previewPositions grow together, so
// entry k of the second is the offset just after preview line k.
void CAsciiFileReader::readPreview(const std::function<bool(std::string_view, std::string&)>& take)
{
    m_source.Seek(0);
    m_preview.clear();
    m_previewPositions.clear();
    std::string_view line;
    std::int64_t after = 0;
    std::string kept;
    while (static_cast<int>(m_preview.size()) < 40 && m_source.Next(line, after)) {
        line = trimmedTail(line);
        if (line.empty() || !take(line, kept)) continue;
        m_preview.push_back(std::move(kept));
        m_previewPositions.push_back(after);
    }
    m_previewLimit = static_cast<int>(m_preview.size());
    // The preview holds its lines now: a buffer a long line grew goes before the analysis copies them.
    m_source.Shrink();
}

// The settings point at m_channels and m_preview instead of holding copies, so column choices land
// directly in the reader's table. csv has to be set before Analyse, which splits the preview by
// it.
int CAsciiFileReader::ImportColumns(CKVFileUtil* out)
{
    m_output = out;
    CAsciiImportDlg dlg(nullptr);
    dlg.settings.csv = csv;
    dlg.settings.cg5 = cg5;
    dlg.settings.channels = &m_channels;
    dlg.settings.previewLines = &m_preview;
    dlg.settings.Analyse();
    if (dlg.DoModal() != IDOK) {
        CloseSource();
        return 0;
    }
    return ImportWithSettings(out, dlg.settings.rowsToSkip, dlg.settings.lineLabelColumn);
}

int CAsciiFileReader::ImportWithSettings(CKVFileUtil* out, int rowsToSkip, int lineLabelColumn)
{
    m_output = out;
    CImportProgressStep progress("Loading data from the file");
    m_channelCount = static_cast<int>(m_channels.size());
    // rowsToSkip counts preview lines, not file lines: with 3, the data starts at
    // m_previewPositions[2], just after the third preview line, however many blank lines lie
    // between. A count of 0, or one beyond the preview, leaves the start at 0.
    m_dataStart = 0;
    if (rowsToSkip > 0 && rowsToSkip <= static_cast<int>(m_previewPositions.size()))
        m_dataStart = m_previewPositions[static_cast<std::size_t>(rowsToSkip - 1)];
    if (lineLabelColumn != -1)
        ScanLinesByColumn(lineLabelColumn);
    else
        ScanLinesByKeyword();

    return buildOutput(out, progress.dlg, [&](CChannelFiles& files) { return dataPass(files, &progress.dlg); });
}

int CAsciiFileReader::buildOutput(CKVFileUtil* out, CImportProgressDlg& progress,
                                  const std::function<bool(kvx::CChannelFiles&)>& pass)
{
    // Declared at function scope because the folder must last until BuildSurveyFile returns; it is
    // created only when no scratchFolder was given.
    CImportScratch ownScratch;
    std::string scratch = scratchFolder;
    if (scratch.empty()) {
        if (!ownScratch.Create()) return 0;
        scratch = ownScratch.Path();
    }
    SurveyOutputJob job;
    job.out = out;
    job.progress = &progress;
    job.sourcePath = m_path;
    job.scratchFolder = scratch;
    job.lines = &m_lines;
    job.channels = &m_channels;
    job.dataPass = pass;
    const int done = BuildSurveyFile(job);
    // After a failed build the source stays open. Closing it leaves m_lines in place, so
    // GetLineInfo still answers afterwards.
    if (done) CloseSource();
    return done;
}

// Lengths from 100 up are reduced to hundreds first: position 199 of 250 gives 1 / 2 * 100 = 50.
// Shorter lengths use the direct quotient, since their count of hundreds would be a zero divisor.
int CAsciiFileReader::FilePercent(std::int64_t position, std::int64_t length)
{
    if (length <= 0) return 0;
    if (length < 100) return static_cast<int>(position * 100 / length);
    const double hundreds = std::trunc(static_cast<double>(length) * 0.01);
    return static_cast<int>(std::trunc(std::trunc(static_cast<double>(position) * 0.01) / hundreds * 100.0));
}

bool CAsciiFileReader::dataPass(CChannelFiles& files, CImportProgressDlg* progress)
{
    const SeparatorSet separators(csv ? kCsvSeparators : kBlankSeparators);
    const std::size_t entries = m_channels.size();
    std::vector<std::string_view> tokens;
    std::string text;
    int lastPercent = -1;
    char percentText[32] = "FilePercent ";
    const std::int64_t length = m_source.Length();
    m_source.Seek(m_dataStart);
    std::string_view line;
    std::int64_t after = 0;
    while (m_source.Next(line, after)) {
        const int percent = FilePercent(after, length);
        if (percent != lastPercent) {
            // "FilePercent " takes 12 characters, so the number is written right behind it. The
            // local buffer can be passed on because SendMessage returns only after the window has
            // handled the message.
            std::snprintf(percentText + 12, sizeof percentText - 12, "%d", percent);
            lastPercent = percent;
        }
        if (progress && progress->GetSafeHwnd())
            ::SendMessage(progress->GetSafeHwnd(), UM_IMPORT_PROGRESS, 0, reinterpret_cast<LPARAM>(percentText));
        if (!IsDataLine(line)) continue;
        SplitTokens(line, separators, tokens);
        // Token i belongs to channel i, so skipped channels still take up an index. A short row
        // gets "*" for the rest, which keeps the channels equally long: with three float channels,
        // "5 7" appends 5, 7 and a missing value.
        for (std::size_t i = 0; i < entries; ++i) {
            if (m_channels[i].Skipped()) continue;
            appendElement(files, i, i < tokens.size() ? tokens[i] : std::string_view("*"), text);
        }
    }
    return true;
}

void CAsciiFileReader::appendElement(CChannelFiles& files, std::size_t i, std::string_view t, std::string& text)
{
    const ImportChannel& c = m_channels[i];
    switch (c.dataType) {
    case DT_FLOAT: {
        const float v = ToFloatElement(t);
        files.Append(i, &v, sizeof v);
        break;
    }
    case DT_DOUBLE: {
        double v = kMissingDouble;
        if (t.empty() || t.find('*') != std::string_view::npos) {
            v = kMissingDouble;
        } else if (c.displayFormat == DF_DATE) {
            m_dateTime.GetDoubleDate(std::string(t), c.templateFormat, v);
        } else if (c.displayFormat == DF_TIME) {
            const auto dot = t.find('.');
            // "12:30:05.25" has its point at index 8 of 11 characters, so 11 - 8 - 1 = 2 decimals.
            const int decimals = dot == std::string_view::npos ? 0 : static_cast<int>(t.size() - dot - 1);
            m_dateTime.GetDoubleTime(std::string(t), c.templateFormat, decimals, v);
        } else if (c.displayFormat == DF_GEOGRAPHIC) {
            int decimals = 0;
            m_geographic.GetDoubleData(std::string(t), c.templateFormat, v, decimals);
        } else {
            v = ToDoubleElement(t);
        }
        files.Append(i, &v, sizeof v);
        break;
    }
    case DT_INT:
    case DT_LONG: {
        const std::int32_t v = ToLongElement(t);
        files.Append(i, &v, sizeof v);
        break;
    }
    case DT_SHORT: {
        const std::int16_t v = ToShortElement(t);
        files.Append(i, &v, sizeof v);
        break;
    }
    case DT_TEXT:
        // The text comes back cut or padded to exactly c.width, so the elements of one channel
        // have equal size.
        ToTextElement(t, c.width, text);
        files.Append(i, text.data(), text.size());
        break;
    default: break;
    }
}

// "LINE-120" is split into two tokens and gives "120", while "LINE120" is one token and is itself
// the name. A single token of four characters, such as the bare word "LINE", gives no name, and
// neither do three or more tokens.
std::string CAsciiFileReader::GetLineNameFromHeader(const std::string& header)
{
    std::string h = header;
    std::replace(h.begin(), h.end(), '-', ' ');
    std::vector<std::string> tokens;
    GetTokens(h, tokens, " ,\t\n:");
    if (tokens.size() == 1) return tokens[0].size() == 4 ? std::string() : tokens[0];
    if (tokens.size() == 2) return tokens[1];
    return {};
}

// A survey line is a run of data rows closed by a non-blank row that is not data. A header without
// a usable name leaves current as it was, so the next run repeats the earlier name; until a first
// name is found, runs are called "LINE1", "LINE2" and so on.
void CAsciiFileReader::ScanLinesByKeyword()
{
    m_lines.clear();
    m_source.Seek(0);
    std::string current;
    long count = 0;
    bool boundary = true;
    int next = 1;
    std::int64_t end = 0;
    const auto append = [&] {
        ImportLineRecord r;
        if (current.empty())
            r.name = "LINE" + std::to_string(next++);
        else
            r.name = current;
        r.locations = count;
        r.endPosition = end;
        m_lines.push_back(std::move(r));
    };
    std::string_view line;
    std::int64_t after = 0;
    while (m_source.Next(line, after)) {
        const std::string_view t = Trim(line);
        if (t.empty()) continue;
        if (IsDataLine(t)) {
            boundary = false;
            // end still marks the end of the previous non-blank row. For the first row after the
            // skipped ones it equals m_dataStart, hence >= and not >.
            if (end >= m_dataStart) ++count;
            end = after;
            continue;
        }
        // Must come before end moves on, so that the record ends after its last data row and not
        // after this header.
        if (!boundary && count > 0) append();
        count = 0;
        if (ContainsLineWord(t)) {
            const std::string n = GetLineNameFromHeader(Upper(t));
            if (!n.empty()) current = n;
        }
        boundary = true;
        end = after;
    }
    if (!boundary && count > 0) append();
}

// A new line starts where the label changes. Rows with "*" or without the column stay with the
// current line: labels A, A, *, B give A with 3 rows and B with 1. Rows before m_dataStart set the
// label but are not counted.
void CAsciiFileReader::ScanLinesByColumn(int column)
{
    m_lines.clear();
    m_source.Seek(0);
    const SeparatorSet separators(csv ? kCsvSeparators : kBlankSeparators);
    std::string current;
    long count = 0;
    std::int64_t lineStart = 0;
    std::vector<std::string_view> tokens;
    std::string_view line;
    std::int64_t after = 0;
    while (m_source.Next(line, after)) {
        const std::string_view t = Trim(line);
        if (!t.empty() && IsDataLine(t)) {
            SplitTokens(line, separators, tokens);
            const std::string v = column >= 0 && column < static_cast<int>(tokens.size())
                                      ? Upper(tokens[static_cast<std::size_t>(column)])
                                      : std::string("*");
            if (v != "*" && !current.empty() && v != current && count > 0) {
                // lineStart is where the row with the new label begins, which is also the end of
                // the line being closed.
                m_lines.push_back({current, count, lineStart});
                current = v;
                count = 1;
            } else {
                if (lineStart >= m_dataStart) ++count;
                if (v != "*") current = v;
            }
        }
        lineStart = after;
    }
    if (count > 0) m_lines.push_back({current, count, lineStart});
}

void CAsciiFileReader::GetLineInfo(int index, std::string& name, long& locations, std::int64_t& end) const
{
    if (index < 0 || index >= static_cast<int>(m_lines.size())) {
        name.clear();
        locations = 0;
        end = 0;
        return;
    }
    const auto& r = m_lines[static_cast<std::size_t>(index)];
    name = r.name;
    locations = r.locations;
    end = r.endPosition;
}

void CAsciiFileReader::CloseSource()
{
    m_source.Close();
    m_opened = 0;
}
