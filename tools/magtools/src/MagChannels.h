#pragma once
// What the magnetics tools share over the open session: the channel lists of their dialogs (every channel but
// text ones, in display order, the file channel index as item data), whole-channel reads, and the refusals of
// names that cannot be stored and of sessions that may not be written.
#include <string>
#include <vector>

#include "kv/core/FileSession.h"

class CComboBox;

namespace kvmag {

constexpr double kMissing = 1e30;
inline bool IsMissing(double v)
{
    return !(v < 1e30 - 1e-4 && v > -1e30);
}

struct ListedChannel {
    int channel;
    std::string name;
};
// The channels of the dialogs' lists, in display order.
std::vector<ListedChannel> ListedChannels(CFileSession& session);
void FillCombo(CComboBox& combo, const std::vector<ListedChannel>& channels);
// The item data of the selection; -1 without one.
int SelectedChannel(const CComboBox& combo);
// The list position holding channel; -1 when absent.
int ItemOfChannel(const CComboBox& combo, int channel);

std::string Upper(std::string text);

// The values of a channel over one line (-1: all lines one after another), deleted locations included, missing
// as 1e30.
std::vector<double> ReadChannel(CFileSession& session, int channel, int line);

// True, after the message, when the name cannot be stored (a comma or a line break).
bool RefuseName(const std::string& name);
// True, after the message, when the session was opened read-only (or there is none).
bool RefuseReadOnly(CFileSession* session);

}  // namespace kvmag
