/*
 * Fills the channel choosers shared by tools that work on the open session, and stops a result
 * from overwriting that session's files.
 */
#include "SessionChannels.h"

#include "ToolFiles.h"
#include "kv/prompt.h"
#include "kv/ui/controls.h"

namespace kvlineops {

// Only the name is upper-cased, so key must be given in upper case.
bool NameHas(const std::string& name, const std::string& key)
{
    return Upper(name).find(key) != std::string::npos;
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
        // Each match moves the selection on and stays out of the list: with FID1 and FID2, FID2
        // ends up selected and neither is listed.
        if (NameHas(channels[k].name, "FID"))
            fiducial.SetCurSel(k);
        else
            offered.push_back(channels[k]);
    }
    FillList(list, offered);
}

bool RefuseSessionFileAsTarget(const std::string& path, CFileSession* session)
{
    // Without a session there is nothing to protect, so any path is accepted.
    if (!session || (!SameFile(path, session->GetFileName()) && !SameFile(path, session->fileAccess.GetKVFileName())))
        return false;
    AfxMessageBox("The result cannot replace the open survey file: choose another name");
    return true;
}

}  // namespace kvlineops
