#pragma once
// What the tools over the open session share: reading a channel of a line as doubles, the channel lists in
// display order, and the refusal of a session that may not be written.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kv/core/FileSession.h"

class CComboBox;
class CListBox;

namespace kvlineops {

// The values of a channel over one line (-1: every line), deleted records included, missing as 1e30.
std::vector<double> ReadDoubles(CFileSession& session, int channel, int line);

// Whether the upper-cased name contains key.
bool NameHas(const std::string& name, const std::string& key);

// The channels in display order that pass keep, as (file channel index, name).
struct ListedChannel {
    int channel;
    std::string name;
};
std::vector<ListedChannel> ChannelsInDisplayOrder(CFileSession& session, const std::function<bool(int)>& keep);

// Fills a combo (a list box) with the channels, each with its file channel index as item data.
void FillCombo(CComboBox& combo, const std::vector<ListedChannel>& channels);
void FillList(CListBox& list, const std::vector<ListedChannel>& channels);
// The lists of the waveform tools: the numeric channels not marked deleted, in display order, go to the fiducial
// combo (and to other, when given); the last whose name holds "FID" is selected there and left out of the list,
// which gets the others.
void FillFiducialLists(CFileSession& session, CComboBox& fiducial, CComboBox* other, CListBox& list);
// The item data of the selection; -1 without one.
int SelectedChannel(const CComboBox& combo);

// A session opened read-only is not written: true (after the message) when it is one.
bool RefuseReadOnly(CFileSession* session);
// A result a tool writes never replaces the session's survey file or its work copy: true (after the message) when
// path names one of them, by any spelling.
bool RefuseSessionFileAsTarget(const std::string& path, CFileSession* session);

}  // namespace kvlineops
