/*
 * Lets a dialog offer the session's non-text channels and act on the user's choice. ListedChannels
 * collects them in display order, FillCombo stores the file channel index as item data, and
 * SelectedChannel and ItemOfChannel use that data to go between list position and channel.
 * ReadChannel copies one line's values out of the session. The two Refuse functions show a message
 * and return true when the caller must stop.
 */
#include "MagChannels.h"

#include <cctype>
#include <memory>

#include "kv/prompt.h"
#include "kv/ui/controls.h"

namespace kvmag {

std::vector<ListedChannel> ListedChannels(CFileSession& session)
{
    std::vector<ListedChannel> out;
    const int n = session.GetChannelNumber();
    for (int position = 0; position < n; ++position) {
        const int channel = session.GetFileChanIndex(position);
        // Skipped entries make list positions differ from display positions, so callers must go by
        // the stored channel index.
        if (channel < 0 || session.GetColumnDataType(channel) == DT_TEXT) continue;
        out.push_back({channel, session.GetChannelName(channel)});
    }
    return out;
}

void FillCombo(CComboBox& combo, const std::vector<ListedChannel>& channels)
{
    combo.ResetContent();
    for (const ListedChannel& c : channels) {
        const int item = combo.AddString(c.name);
        combo.SetItemData(item, static_cast<DWORD_PTR>(c.channel));
    }
}

int SelectedChannel(const CComboBox& combo)
{
    const int item = combo.GetCurSel();
    return item < 0 ? -1 : static_cast<int>(combo.GetItemData(item));
}

int ItemOfChannel(const CComboBox& combo, int channel)
{
    for (int i = 0; i < combo.GetCount(); ++i)
        if (static_cast<int>(combo.GetItemData(i)) == channel) return i;
    return -1;
}

std::string Upper(std::string text)
{
    // std::toupper is undefined for negative char values, hence the unsigned cast.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::vector<double> ReadChannel(CFileSession& session, int channel, int line)
{
    long count = 0;
    double* raw = nullptr;
    session.FillDblArrTotalChanData(channel, count, raw, 0, line);
    // Ownership is taken before the early return, so an allocated array is freed on both paths.
    std::unique_ptr<double[]> owned(raw);
    if (!raw || count <= 0) return {};
    return std::vector<double>(raw, raw + count);
}

bool RefuseName(const std::string& name)
{
    if (name.find_first_of(",\r\n") == std::string::npos) return false;
    AfxMessageBox("\"" + name + "\" cannot be used as a channel name: names may not contain a comma or a line break.");
    return true;
}

bool RefuseReadOnly(CFileSession* session)
{
    // A null session is refused as well.
    if (session && session->GetFileMode() != SVY_READ_ONLY) return false;
    AfxMessageBox("There is no active file opened in Read-Write Mode");
    return true;
}

}  // namespace kvmag
