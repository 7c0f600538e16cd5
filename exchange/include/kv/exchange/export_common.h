#pragma once
// What the exporters share: the lines and channels they offer, the progress window of an export, and reading the
// cells of one channel over a run of locations at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kv/core/KVFileUtil.h"

class CImportProgressDlg;
class CExportDlg;

namespace kvx {

// Lines not marked deleted with at least one location not marked deleted, in file order.
void OfferedLines(const CKVFileUtil& file, std::vector<std::string>& names, std::vector<int>& indices);
// The channel names of every display position (and whether any channel has units).
std::vector<std::string> ChannelNames(const CKVFileUtil& file, bool* anyUnits = nullptr);

// Shows the export selection dialog with these lines and channels; on OK gives the chosen file line indexes and
// channel display positions, in the dialog's order. false when it was cancelled.
bool ChooseForExport(CExportDlg& dlg, const std::vector<std::string>& lines, const std::vector<int>& offered,
                     const std::vector<std::string>& channels, std::vector<int>& chosenLines,
                     std::vector<int>& positions);

// The progress window of an export ("Export", bars reset); a text that repeats the last of its key is not sent.
class ExportProgress {
public:
    explicit ExportProgress(const std::string& fileText);
    ~ExportProgress();
    void Send(const char* key, int value);

private:
    std::unique_ptr<CImportProgressDlg> m_dlg;
    int m_file = -1, m_channel = -1;
};

// The cells of one channel for a run of locations of one line, read with one block read.
class ChannelCells {
public:
    ChannelCells(CKVFileUtil& file, int channel);
    // Reads locations [first, first + count) of the line; the cells past what the file holds are unreadable.
    void Read(int line, long first, long count);
    bool Readable(long k) const { return k < m_readable; }
    int Type() const { return m_type; }
    int Width() const { return m_width; }
    std::size_t ElementBytes() const { return m_bytes; }
    const char* Element(long k) const { return m_data.data() + static_cast<std::size_t>(k) * m_bytes; }
    double Number(long k) const;  // a numeric cell as a double (no missing test)
    // The type's missing value: a float within 1e-4 of the stored marker, a double within 1e-4 of 1e30, the
    // integer markers exactly; text never.
    bool Missing(long k) const;

private:
    CKVFileUtil& m_file;
    int m_channel;
    int m_type;
    int m_width;
    std::size_t m_bytes;
    std::vector<char> m_data;
    long m_readable = 0;
};

// Locations read per block.
inline constexpr long kCellBlock = 4096;

}  // namespace kvx
