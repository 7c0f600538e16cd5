/*
 * Exports chosen lines and channels to a file with a text heading followed by raw values. Export
 * asks the user for the selection and passes it to Write, which lists the lines and channels and
 * then writes the data channel by channel, and line by line within a channel. The values have no
 * separators, so their order and sizes follow from the heading. Output goes to a staged file that
 * is committed after the closing mark.
 */
#include "kv/exchange/kvt_export.h"

#include "kv/core/KVFileUtil.h"
#include "kv/exchange/export_common.h"
#include "kv/exchange/export_dlg.h"
#include "kv/exchange/staged_file.h"
#include "kv/prompt.h"
#include "kv/sys/file.h"

using namespace kvx;

CExportToKVTFile::CExportToKVTFile(CKVFileUtil* fileAccess, std::string outputPath, HWND owner)
    : m_path(std::move(outputPath)), m_file(fileAccess), m_owner(owner)
{
}

CExportToKVTFile::~CExportToKVTFile() = default;

int CExportToKVTFile::Export()
{
    CExportDlg dlg;
    std::vector<std::string> lines;
    OfferedLines(*m_file, lines, m_offeredLines);
    dlg.SetLineNames(lines);
    dlg.SetLineIndices(m_offeredLines);
    dlg.SetChannelNames(ChannelNames(*m_file));
    dlg.m_lineLabelChoice = FALSE;
    dlg.EnablePointId(FALSE);
    if (dlg.DoModal() != IDOK) return 0;
    int count = 0;
    int* chosen = nullptr;
    dlg.GetSelectedLines(count, chosen);
    const std::vector<int> chosenLines(chosen, chosen + count);
    // The dialog hands over arrays that are freed here, and the first has to go before chosen is
    // reused for the channels.
    delete[] chosen;
    dlg.GetSelectedChannels(count, chosen);
    const std::vector<int> positions(chosen, chosen + count);
    delete[] chosen;
    return Write(chosenLines, positions);
}

int CExportToKVTFile::Write(const std::vector<int>& lines, const std::vector<int>& positions)
{
    m_selectedLines = lines;
    CStagedFile out(m_path);
    if (!out.Create()) {
        MessageBox(m_owner, "New order File could not be opened ", "Save File", MB_OK);
        return 0;
    }
    const std::size_t slash = m_path.find_last_of("/\\");
    ExportProgress progress(slash == std::string::npos ? m_path : m_path.substr(slash + 1));
    try {
        std::string text = "PROFILES START\n";
        for (int line : m_selectedLines) {
            std::string name;
            long count = 0;
            int deleted = 0;
            m_file->GetProfileInfo(line, name, count, deleted);
            // The data loop skips deleted lines in the same way; both tests must agree, or the
            // heading would list lines without values.
            if (deleted) continue;
            text += name + "," + std::to_string(m_file->GetProfileLocationNum(line, 1)) + "\n";
        }
        text += "PROFILES END\nCHANNELS START\n";
        std::vector<int> channels;
        for (int position : positions) {
            // A position in the dialog's list is turned into a file channel index. The data loop
            // uses the same list, which keeps the values in heading order.
            const int c = m_file->GetFileChanIndex(position);
            channels.push_back(c);
            text += m_file->GetChannelName(c) + "," + m_file->GetChannelUnits(c) + "," +
                    std::to_string(m_file->GetChannelRecordType(c)) + "," +
                    std::to_string(m_file->GetChannelArraySize(c)) + "," +
                    std::to_string(m_file->GetChannelDataType(c)) + "," +
                    std::to_string(m_file->GetChannelDisplayFormat(c)) + "," +
                    std::to_string(m_file->GetChannelNumDecPlaces(c)) + "," +
                    std::to_string(m_file->GetChannelTemplateFormat(c)) + "\n";
        }
        text += "CHANNELS END\nDATA START\n";
        // The heading has to be out before the first raw value.
        out.Write(text);
        // The minimum of 1 guards the percentage below against division by zero.
        const int sourceChannels = std::max(1, m_file->GetChannelNumber());
        const int chosenLines = static_cast<int>(m_selectedLines.size());
        for (std::size_t ci = 0; ci < channels.size(); ++ci) {
            ChannelCells cells(*m_file, channels[ci]);
            for (int p = 0; p < chosenLines; ++p) {
                progress.Send("FilePercent", p * 100 / chosenLines);
                const int line = m_selectedLines[static_cast<std::size_t>(p)];
                std::string name;
                long locations = 0;
                int deleted = 0;
                m_file->GetProfileInfo(line, name, locations, deleted);
                if (deleted) continue;
                for (long first = 0; first < locations; first += kCellBlock) {
                    // The last block of a line may be shorter than kCellBlock.
                    const long n = std::min(kCellBlock, locations - first);
                    cells.Read(line, first, n);
                    for (long k = 0; k < n; ++k) {
                        // Locations marked as deleted leave no gap; the next value follows
                        // directly.
                        if (m_file->IsLocMarkedToDelete(line, first + k)) continue;
                        progress.Send("ChannelPercent", static_cast<int>(ci) * 100 / sourceChannels);
                        // Every stored value, missing markers and the extreme shorts included, goes as it is.
                        if (cells.Readable(k)) out.Write(cells.Element(k), cells.ElementBytes());
                    }
                }
            }
        }
        out.Write("DATA END\n");
    } catch (const CFileException& e) {
        // The staged file's own message is preferred when it has one. Returning here skips Commit.
        ShowFileError(out.ErrorText().empty() ? e.GetErrorMessage() : out.ErrorText());
        return 0;
    }
    if (!out.Commit()) {
        ShowFileError(out.ErrorText());
        return 0;
    }
    return 1;
}
