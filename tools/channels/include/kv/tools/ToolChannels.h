#pragma once
// What the processing plug-ins share over an open session or a survey file: channel reads (as doubles, in the
// channel's own type, as texts), the channel lists of their dialogs (display order, the file channel index as item
// data), the upper-cased names their pre-selections test, new output channels, and the refusals of names that
// cannot be stored and of sessions that may not be written.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kv/core/FileSession.h"
#include "kv/core/KVFileUtil.h"

class CComboBox;
class CListBox;

namespace kvtools {

// The values of a channel over one line (-1: all lines one after another), deleted locations included, missing
// as 1e30; empty when the channel has none.
std::vector<double> ReadChannel(CFileSession& session, int channel, int line = -1);
std::vector<double> ReadChannel(CKVFileUtil& file, int channel, int line = -1);
// A channel over one line (-1: all lines) in its own element type, as the core reads it, deleted locations
// included: the array of the channel's type is set (shorts widened to int), count its elements (for text, bytes:
// the channel's width a location).
struct TypedChannel {
    long count = 0;
    std::unique_ptr<float[]> f;
    std::unique_ptr<double[]> d;
    std::unique_ptr<int[]> i;
    std::unique_ptr<std::int32_t[]> l;
    std::unique_ptr<char[]> s;
};
TypedChannel ReadTyped(CFileSession& session, int channel, int line = -1);
// The texts of a text channel over one line (-1: all lines), one of the channel's width per location, deleted
// locations included; empty for a channel of another type.
std::vector<std::string> ReadTexts(CFileSession& session, int channel, int line = -1);
std::vector<std::string> ReadTexts(CKVFileUtil& file, int channel, int line = -1);
// A text of blanks and zero bytes only (the empty text too): a text channel's missing value.
bool IsBlankText(const std::string& text);

struct ListedChannel {
    int channel;  // file channel index
    std::string name;
};
// The channels in display order that pass keep (given the file channel index).
std::vector<ListedChannel> ChannelsInDisplayOrder(CFileSession& session, const std::function<bool(int)>& keep);
std::vector<ListedChannel> ChannelsInDisplayOrder(CKVFileUtil& file, const std::function<bool(int)>& keep);
// The channels in display order; text channels only when withText is set.
std::vector<ListedChannel> ListChannels(CFileSession& session, bool withText);
std::vector<ListedChannel> ListChannels(CKVFileUtil& file, bool withText);

// Empties the combo (the list box) and adds the channels, each with its file channel index as item data.
void FillCombo(CComboBox& combo, const std::vector<ListedChannel>& channels);
void FillList(CListBox& list, const std::vector<ListedChannel>& channels);
// The item data of the selection; -1 without one.
int SelectedChannel(const CComboBox& combo);
// The text of the selection; empty without one.
std::string SelectedText(const CComboBox& combo);
// The list position holding channel; -1 when absent.
int ItemOfChannel(const CComboBox& combo, int channel);

std::string Upper(std::string text);

// A new output channel: its name and units.
struct NewChannelSpec {
    std::string name;
    std::string units;
};
// Inserts double channels one after another from display position `position` on (-1: at the end); their file
// indices in order, or empty when the session did not take them all.
std::vector<int> InsertChannels(CFileSession& session, int position, const std::vector<NewChannelSpec>& channels);

// True, after the message, when the name cannot be stored (a comma or a line break).
bool RefuseName(const std::string& name);
// True, after the message, when the session was opened read-only (or there is none).
bool RefuseReadOnly(CFileSession* session);

}  // namespace kvtools
