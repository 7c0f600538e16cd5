/*
 * Gathers what a user may export from a survey file, lets the user pick through a dialog, shows
 * progress and reads channel values in blocks. Names and file indices are collected first and
 * handed to ChooseForExport, which returns the picks. A ChannelCells is built for one channel;
 * each Read replaces the held block, and elements are addressed by their offset within that block.
 */
#include "kv/exchange/export_common.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kv/exchange/export_dlg.h"
#include "kv/exchange/progress_dlg.h"

namespace kvx {

void OfferedLines(const CKVFileUtil& file, std::vector<std::string>& names, std::vector<int>& indices)
{
    names.clear();
    indices.clear();
    for (int line = 0; line < file.GetProfileNumber(); ++line) {
        std::string name;
        long count = 0;
        int deleted = 0;
        file.GetProfileInfo(line, name, count, deleted);
        if (deleted) continue;
        bool shown = false;
        for (long j = 0; j < count && !shown; ++j) shown = !file.IsLocMarkedToDelete(line, j);
        if (!shown) continue;
        names.push_back(name);
        indices.push_back(line);
    }
}

std::vector<std::string> ChannelNames(const CKVFileUtil& file, bool* anyUnits)
{
    std::vector<std::string> names;
    if (anyUnits) *anyUnits = false;
    for (int position = 0; position < file.GetChannelNumber(); ++position) {
        const int channel = file.GetFileChanIndex(position);
        names.push_back(file.GetChannelName(channel));
        if (anyUnits && !*anyUnits && !file.GetChannelUnits(channel).empty()) *anyUnits = true;
    }
    return names;
}

ExportProgress::ExportProgress(const std::string& fileText) : m_dlg(std::make_unique<CImportProgressDlg>())
{
    m_dlg->CreateProgress();
    m_dlg->SetWindowText("Export");
    m_dlg->ResetBars();
    m_dlg->SetFileText(fileText);
}

ExportProgress::~ExportProgress()
{
    if (m_dlg->GetSafeHwnd()) m_dlg->DestroyWindow();
}

void ExportProgress::Send(const char* key, int value)
{
    // Only the first letter tells the two bars apart: FilePercent uses m_file, other keys
    // m_channel. Repeated values are dropped, so callers may send on every step.
    int& last = key[0] == 'F' ? m_file : m_channel;
    if (value == last) return;
    last = value;
    KVSendImportProgress(m_dlg.get(), key, value);
}

ChannelCells::ChannelCells(CKVFileUtil& file, int channel)
    : m_file(file),
      m_channel(channel),
      m_type(file.GetChannelDataType(channel)),
      m_width(std::max(1, file.GetChannelArraySize(channel)))
{
    switch (m_type) {
    case DT_FLOAT: m_bytes = 4; break;
    case DT_DOUBLE: m_bytes = 8; break;
    case DT_INT:
    case DT_LONG: m_bytes = 4; break;
    case DT_TEXT: m_bytes = static_cast<std::size_t>(m_width); break;
    case DT_SHORT: m_bytes = 2; break;
    default: m_bytes = 0; break;
    }
}

void ChannelCells::Read(int line, long first, long count)
{
    // Reset before the early return, so an empty request does not leave the previous block's count
    // standing.
    m_readable = 0;
    if (m_bytes == 0 || count <= 0) return;
    m_data.resize(static_cast<std::size_t>(count) * m_bytes);
    const std::size_t got = m_file.ReadHuge(m_data.data(), m_data.size(), m_channel, line, first);
    // Whole elements only: 10 bytes read of 4-byte floats give 2 readable values.
    m_readable = static_cast<long>(got / m_bytes);
}

double ChannelCells::Number(long k) const
{
    // Elements sit in a byte buffer, so they are copied out instead of read through a cast
    // pointer.
    const char* p = Element(k);
    switch (m_type) {
    case DT_FLOAT: {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    case DT_DOUBLE: {
        double d;
        std::memcpy(&d, p, 8);
        return d;
    }
    case DT_INT:
    case DT_LONG: {
        std::int32_t l;
        std::memcpy(&l, p, 4);
        return l;
    }
    case DT_SHORT: {
        std::int16_t s;
        std::memcpy(&s, p, 2);
        return s;
    }
    default: return 0.0;
    }
}

bool ChannelCells::Missing(long k) const
{
    const double v = Number(k);
    switch (m_type) {
    case DT_FLOAT: return std::fabs(v - static_cast<double>(KV_MISSING_FLOAT)) <= KV_FLOAT_MISSING_TOLERANCE;
    case DT_DOUBLE: return std::fabs(v - KV_MISSING_DOUBLE) <= KV_FLOAT_MISSING_TOLERANCE;
    case DT_INT:
    case DT_LONG: return v == KV_MISSING_INT;
    case DT_SHORT: return v == KV_MISSING_SHORT;
    default: return false;
    }
}

bool ChooseForExport(CExportDlg& dlg, const std::vector<std::string>& lines, const std::vector<int>& offered,
                     const std::vector<std::string>& channels, std::vector<int>& chosenLines,
                     std::vector<int>& positions)
{
    dlg.SetLineNames(lines);
    dlg.SetLineIndices(offered);
    dlg.SetChannelNames(channels);
    if (dlg.DoModal() != IDOK) return false;
    int count = 0;
    int* chosen = nullptr;
    dlg.GetSelectedLines(count, chosen);
    // The dialog hands over an array that this function must delete; a negative count gives an
    // empty result.
    chosenLines.assign(chosen, chosen + std::max(0, count));
    delete[] chosen;
    chosen = nullptr;
    dlg.GetSelectedChannels(count, chosen);
    positions.assign(chosen, chosen + std::max(0, count));
    delete[] chosen;
    return true;
}

}  // namespace kvx
