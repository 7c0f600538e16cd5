#include "SessionChannels.h"

#include <cctype>

#include "ToolFiles.h"
#include "kv/prompt.h"
#include "kv/ui/controls.h"

namespace kvlineops {

std::vector<double> ReadDoubles(CFileSession& session, int channel, int line)
{
    long count = 0;
    double* raw = nullptr;
    session.FillDblArrTotalChanData(channel, count, raw, 0, line);
    std::unique_ptr<double[]> owned(raw);
    if (!raw || count <= 0) return {};
    return std::vector<double>(raw, raw + count);
}

bool NameHas(const std::string& name, const std::string& key)
{
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper.find(key) != std::string::npos;
}

std::vector<ListedChannel> ChannelsInDisplayOrder(CFileSession& session, const std::function<bool(int)>& keep)
{
    std::vector<ListedChannel> out;
    const int n = session.GetChannelNumber();
    for (int position = 0; position < n; ++position) {
        const int channel = session.GetFileChanIndex(position);
        if (channel < 0 || channel >= n || !keep(channel)) continue;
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

void FillList(CListBox& list, const std::vector<ListedChannel>& channels)
{
    list.ResetContent();
    for (const ListedChannel& c : channels) {
        const int item = list.AddString(c.name);
        list.SetItemData(item, static_cast<DWORD_PTR>(c.channel));
    }
}

void FillFiducialLists(CFileSession& session, CComboBox& fiducial, CComboBox* other, CListBox& list)
{
    const auto channels = ChannelsInDisplayOrder(session, [&session](int c) {
        return session.GetColumnDataType(c) != DT_TEXT && !session.IsFileChannelMarkedToDelete(c);
    });
    FillCombo(fiducial, channels);
    if (other) FillCombo(*other, channels);
    std::vector<ListedChannel> offered;
    for (int k = 0; k < static_cast<int>(channels.size()); ++k) {
        if (NameHas(channels[k].name, "FID"))
            fiducial.SetCurSel(k);
        else
            offered.push_back(channels[k]);
    }
    FillList(list, offered);
}

int SelectedChannel(const CComboBox& combo)
{
    const int item = combo.GetCurSel();
    return item < 0 ? -1 : static_cast<int>(combo.GetItemData(item));
}

bool RefuseReadOnly(CFileSession* session)
{
    if (!session || session->GetFileMode() != SVY_READ_ONLY) return false;
    AfxMessageBox("There is no active file opened in Read-Write Mode");
    return true;
}

bool RefuseSessionFileAsTarget(const std::string& path, CFileSession* session)
{
    if (!session || (!SameFile(path, session->GetFileName()) && !SameFile(path, session->fileAccess.GetKVFileName())))
        return false;
    AfxMessageBox("The result cannot replace the open survey file: choose another name");
    return true;
}

}  // namespace kvlineops
