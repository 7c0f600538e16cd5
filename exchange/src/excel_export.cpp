/*
 * Exports chosen lines and channels of a survey as an Excel 2.x worksheet, a flat run of binary
 * records. Export collects the selection and Write checks its size, then fills the sheet row by
 * row. CBiffWorksheet holds one row at a time: when the next row is asked for, numbers go straight
 * to the staged file and labels to a spool file, which Finish copies in behind the numbers. The
 * calls must therefore run Begin, GetCell with rising rows, Finish, and then Commit on the staged
 * file.
 */
#include "kv/exchange/excel_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kv/core/KVFileUtil.h"
#include "kv/exchange/export_common.h"
#include "kv/exchange/export_dlg.h"
#include "kv/exchange/import_output.h"
#include "kv/exchange/staged_file.h"
#include "kv/prompt.h"
#include "kv/sys/file.h"

using namespace kvx;

namespace {
// Writes the low byte first, so 0x1234 becomes 34 12. Anything above 16 bits is dropped silently;
// the row and column limits checked in Write keep cell positions inside that range.
void put16(std::string& b, unsigned v)
{
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}

// The body length of 15 is row 2, column 2, attributes 3 and the double 8; with the 4 bytes of id
// and length the record takes 19. The double is copied in the machine's own byte order, which
// agrees with put16 only on a little-endian machine.
std::string numberRecord(const CBiffCell& c)
{
    std::string r;
    put16(r, 0x0003);
    put16(r, 15);
    put16(r, c.row);
    put16(r, c.column);
    r.append(reinterpret_cast<const char*>(c.attributes), 3);
    char bytes[8];
    std::memcpy(bytes, &c.number, 8);
    r.append(bytes, 8);
    return r;
}

std::string labelRecord(const CBiffCell& c)
{
    const std::size_t n = std::min<std::size_t>(c.text.size(), 255);
    std::string r;
    put16(r, 0x0004);
    put16(r, static_cast<unsigned>(8 + n));
    put16(r, c.row);
    put16(r, c.column);
    r.append(reinterpret_cast<const char*>(c.attributes), 3);
    r += static_cast<char>(n);
    r.append(c.text.data(), n);
    return r;
}

// write may take only part of the data, so the loop moves on by what was accepted, and a call
// interrupted by a signal is repeated. Other errors throw, with the path for the message. A length
// of 0 does nothing.
void writeAll(int fd, const char* p, std::size_t n, const std::string& path)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) throw CFileException(CFileException::OsErrorToCause(errno), errno, path);
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}
}  // namespace

// ------------------------------------------------------------------------------------------------ worksheet

CBiffWorksheet::CBiffWorksheet(kvx::CStagedFile* out, std::string labelSpool)
    : m_out(out), m_spoolPath(std::move(labelSpool))
{
}

// The spool is only a working file, so it is removed here whether or not Finish was reached.
CBiffWorksheet::~CBiffWorksheet()
{
    if (m_spool >= 0) ::close(m_spool);
    if (!m_spoolPath.empty()) ::unlink(m_spoolPath.c_str());
}

// The spool is opened first, so a failure leaves the output untouched and errno still set for the
// message the caller shows.
bool CBiffWorksheet::Begin()
{
    m_spool = ::open(m_spoolPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (m_spool < 0) return false;
    static const char bof[] = {0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00};
    m_out->Write(bof, sizeof bof);
    m_started = true;
    return true;
}

// Asking for a different row writes out the current one, which cannot be changed afterwards. The
// returned reference is good only until the next call, since that may resize or clear the cells.
CBiffCell& CBiffWorksheet::GetCell(unsigned row, unsigned column)
{
    if (row != m_row) {
        flushRow();
        m_row = row;
    }
    if (column >= m_cells.size()) m_cells.resize(column + 1);
    return m_cells[column];
}

// Row and column are filled in here from the cell's place, so callers set only the content. A cell
// that was never given any produces no record and stays blank in the sheet.
void CBiffWorksheet::flushRow()
{
    std::string labels;
    for (std::size_t c = 0; c < m_cells.size(); ++c) {
        CBiffCell& cell = m_cells[c];
        cell.row = m_row;
        cell.column = static_cast<unsigned>(c);
        if (cell.kind == 1) m_out->Write(numberRecord(cell));
        if (cell.kind == 2) labels += labelRecord(cell);
    }
    m_cells.clear();
    m_spoolBuffer.insert(m_spoolBuffer.end(), labels.begin(), labels.end());
    // Labels collect in memory up to 1 MiB before they go to the spool, which spares a system call
    // for each row.
    if (m_spoolBuffer.size() >= (std::size_t(1) << 20)) {
        writeAll(m_spool, m_spoolBuffer.data(), m_spoolBuffer.size(), m_spoolPath);
        m_spoolBuffer.clear();
    }
}

// Writes the last row, which no later GetCell would push out, and then the rest of the label
// buffer. Both must be done before the spool is read back, or the final labels would be lost.
void CBiffWorksheet::Finish()
{
    flushRow();
    writeAll(m_spool, m_spoolBuffer.data(), m_spoolBuffer.size(), m_spoolPath);
    m_spoolBuffer.clear();
    std::vector<char> chunk(std::size_t(1) << 20);
    for (off_t at = 0;;) {
        // pread takes its own offset, so the copy starts at 0 although the descriptor's position
        // is at the end after the writes. A return of 0 marks the end of the spool.
        const ssize_t n = ::pread(m_spool, chunk.data(), chunk.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw CFileException(CFileException::OsErrorToCause(errno), errno, m_spoolPath);
        if (n == 0) break;
        m_out->Write(chunk.data(), static_cast<std::size_t>(n));
        at += n;
    }
    static const char eof[] = {0x0A, 0x00, 0x00, 0x00};
    m_out->Write(eof, sizeof eof);
}

// ------------------------------------------------------------------------------------------------ export

CExportToExcel::CExportToExcel(CKVFileUtil* fileAccess, std::string outputPath, HWND owner)
    : m_file(fileAccess), m_path(std::move(outputPath)), m_owner(owner)
{
}

CExportToExcel::~CExportToExcel() = default;

void CExportToExcel::FillProfileArray(std::vector<std::string>& names)
{
    OfferedLines(*m_file, names, m_offeredLines);
}

void CExportToExcel::FillChannelArray(std::vector<std::string>& names)
{
    names = ChannelNames(*m_file);
}

// A count below zero is taken as an empty selection.
void CExportToExcel::AdjustProfileToSelected(int count, int* indices)
{
    m_selectedLines.assign(indices, indices + std::max(0, count));
}

int CExportToExcel::isChannelExported(int displayPosition, int count, int* positions)
{
    for (int k = 0; k < count; ++k)
        if (positions[k] == displayPosition) return 1;
    return 0;
}

// Returns 0 both for a cancelled choice and for a failed write; only Write's failures come with a
// message.
int CExportToExcel::Export()
{
    CExportDlg dlg;
    std::vector<std::string> lines, channels;
    FillProfileArray(lines);
    FillChannelArray(channels);
    std::vector<int> chosenLines, positions;
    if (!ChooseForExport(dlg, lines, m_offeredLines, channels, chosenLines, positions)) return 0;
    AdjustProfileToSelected(static_cast<int>(chosenLines.size()), chosenLines.data());
    return Write(positions, dlg.m_lineLabelAsChannel, dlg.m_pointId);
}

int CExportToExcel::Write(const std::vector<int>& positions, bool lineLabelAsChannel, bool pointId)
{
    // The sheet's size first: nothing is written for a selection the format cannot hold.
    long rows = 1;
    // One header row, then for each line its locations plus a row for its label, unless the label
    // has a column of its own. Lines of 100 and 50 locations need 1 + 101 + 51 = 153 rows, or 151
    // with the label as a channel.
    for (int line : m_selectedLines) {
        if (!lineLabelAsChannel) ++rows;
        rows += m_file->GetProfileLocationNum(line, 1);
    }
    const long columns = (lineLabelAsChannel ? 1 : 0) + (pointId ? 1 : 0) + static_cast<long>(positions.size());
    if (rows > kMaxRows || columns > kMaxColumns) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "The worksheet would have %ld rows and %ld columns; an Excel 2.x worksheet holds at most 16384 "
                      "rows and 256 columns.",
                      rows, columns);
        AfxMessageBox(text, MB_OK | MB_ICONSTOP);
        return 0;
    }
    CStagedFile out(m_path);
    CImportScratch scratch;
    if (!out.Create()) {
        ShowFileError(out.ErrorText());
        return 0;
    }
    if (!scratch.Create()) {
        ShowFileError("The temporary folder of Kavrel cannot be made.");
        return 0;
    }
    const std::size_t slash = m_path.find_last_of("/\\");
    ExportProgress progress(slash == std::string::npos ? m_path : m_path.substr(slash + 1));
    std::vector<int> chosen(positions);
    try {
        // The sheet lives inside the try block, so its spool is closed and deleted before the
        // scratch folder goes and before the output is committed.
        CBiffWorksheet sheet(&out, scratch.File("labels"));
        if (!sheet.Begin()) {
            ShowFileError(std::strerror(errno));
            return 0;
        }
        const int channelCount = m_file->GetChannelNumber();
        unsigned c = 0;
        if (lineLabelAsChannel) sheet.GetCell(0, c++).SetText("LINE");
        if (pointId) sheet.GetCell(0, c++).SetText("POINT_ID");
        std::vector<ChannelCells> cells;
        std::vector<int> formats, decimals, templates;
        for (int k = 0; k < channelCount; ++k) {
            // Walking the display positions in order makes the columns follow the display,
            // whatever order the selection came in. The position is then turned into the file's
            // channel index, which the calls below expect.
            if (!isChannelExported(k, static_cast<int>(chosen.size()), chosen.data())) continue;
            const int channel = m_file->GetFileChanIndex(k);
            sheet.GetCell(0, c++).SetText(m_file->GetChannelName(channel));
            cells.emplace_back(*m_file, channel);
            // These three lists grow in step with cells, so one index q serves all four; a channel
            // has to be added to all of them or to none.
            formats.push_back(m_file->GetChannelDisplayFormat(channel));
            decimals.push_back(m_file->GetChannelNumDecPlaces(channel));
            templates.push_back(m_file->GetChannelTemplateFormat(channel));
        }
        unsigned r = 1;
        std::string formatted;
        char id[64];
        const int chosenLines = static_cast<int>(m_selectedLines.size());
        for (int i = 0; i < chosenLines; ++i) {
            progress.Send("FilePercent", i * 100 / chosenLines);
            const int line = m_selectedLines[static_cast<std::size_t>(i)];
            std::string name;
            long locations = 0;
            int deleted = 0;
            m_file->GetProfileInfo(line, name, locations, deleted);
            if (!lineLabelAsChannel) sheet.GetCell(r++, 0).SetText("LINE " + name);
            // Values are read a block at a time for all channels. Inside a block k is the place in
            // the buffer and j the location's number in the line.
            for (long first = 0; first < locations; first += kCellBlock) {
                const long n = std::min(kCellBlock, locations - first);
                for (auto& cell : cells) cell.Read(line, first, n);
                for (long k = 0; k < n; ++k) {
                    const long j = first + k;
                    // The row number does not advance for a skipped location, so deleted ones
                    // leave no blank rows.
                    if (m_file->IsLocMarkedToDelete(line, j)) continue;
                    c = 0;
                    if (lineLabelAsChannel) sheet.GetCell(r, c++).SetText(name);
                    if (pointId) {
                        // Both parts count from 1: the third location of the second chosen line is
                        // "2_3". The first part is the place in the selection, not the line's
                        // name, and deleted locations still use up their numbers.
                        std::snprintf(id, sizeof id, "%d_%ld", i + 1, j + 1);
                        sheet.GetCell(r, c++).SetText(id);
                    }
                    for (int p = 0; p < channelCount; ++p) progress.Send("ChannelPercent", p * 100 / channelCount);
                    for (std::size_t q = 0; q < cells.size(); ++q) {
                        const ChannelCells& cell = cells[q];
                        if (!cell.Readable(k)) continue;
                        // Inside this loop out is the cell and hides the staged file of the same
                        // name.
                        CBiffCell& out = sheet.GetCell(r, c++);
                        if (cell.Type() == DT_TEXT) {
                            out.SetText(std::string(cell.Element(k), cell.ElementBytes()));
                        } else if (cell.Missing(k)) {
                            // A missing value goes out as a label, so its cell holds text even in
                            // a numeric channel.
                            out.SetText("*");
                        } else if ((cell.Type() == DT_FLOAT || cell.Type() == DT_DOUBLE) &&
                                   (formats[q] == DF_DATE || formats[q] == DF_TIME || formats[q] == DF_GEOGRAPHIC)) {
                            // Dates, times and geographic values are written as text built from
                            // the channel's template, so they arrive as labels and not as Excel
                            // numbers.
                            const double v = cell.Number(k);
                            if (formats[q] == DF_DATE)
                                m_dateTime.GetStringDate(v, templates[q], formatted);
                            else if (formats[q] == DF_TIME)
                                m_dateTime.GetStringTime(v, templates[q], decimals[q], formatted);
                            else
                                m_geographic.GetString(v, templates[q], decimals[q], formatted);
                            out.SetText(formatted);
                        } else {
                            out.SetNumber(cell.Number(k));
                            out.SetFormat(cell.Type() == DT_FLOAT || cell.Type() == DT_DOUBLE ? 3 : 2);
                        }
                    }
                    ++r;
                }
            }
        }
        sheet.Finish();
    } catch (const CFileException& e) {
        // The staged file's own message comes first; the exception's text is used when that is
        // empty, for example after a failure on the spool. Returning here skips Commit.
        ShowFileError(out.ErrorText().empty() ? e.GetErrorMessage() : out.ErrorText());
        return 0;
    }
    if (!out.Commit()) {
        ShowFileError(out.ErrorText());
        return 0;
    }
    return 1;
}
