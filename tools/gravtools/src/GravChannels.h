#pragma once
// What every gravity tool shares over the open session: the channel lists of its dialogs with their keyword
// pre-selection, the output choice between an existing channel and a new one, and whole-channel writes; with the
// channel helpers of all the processing plug-ins (reads, lists in display order, selections, the refusals of
// names that cannot be stored and of sessions that may not be written) under this namespace's names.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kv/core/FileSession.h"
#include "kv/core/KVFileUtil.h"
#include "kv/missing.h"
#include "kv/tools/ToolChannels.h"

class CComboBox;
class CDialog;

namespace kvgrav {

using kv::kMissing;
// Missing: within 1e-4 of 1e30, or no finite number at all.
inline bool IsMissing(double v)
{
    return !std::isfinite(v) || std::fabs(v - kMissing) <= kv::kMissingTolerance;
}
// A value the tools compute with: finite and below 1e29 in size (so neither missing nor a stand-in for it).
inline bool IsUsable(double v)
{
    return std::isfinite(v) && std::fabs(v) < 1e29;
}
// The least and the greatest usable value of values; false (lo and hi untouched) when none is usable.
bool UsableRange(const std::vector<double>& values, double& lo, double& hi);

// The channel helpers of all the processing plug-ins, under this namespace's names.
using namespace kvtools;

// Which channel name a list pre-selects, tested on the upper-cased name.
using NameTest = std::function<bool(const std::string& upperName)>;
NameTest Keyword(const std::string& key);
// Holds key but not without.
NameTest KeywordWithout(const std::string& key, const std::string& without);

// The entry a list pre-selects: the first in list order whose name passes test; else the first entry when
// firstWhenNone is set (and the list is not empty), else -1.
int PreselectedEntry(const std::vector<ListedChannel>& channels, const NameTest& test, bool firstWhenNone = false);
// Empties the combo, adds the channels with their file indices as item data and selects the pre-selected one.
void FillChannelList(CComboBox& combo, const std::vector<ListedChannel>& channels, const NameTest& test,
                     bool firstWhenNone = false);
// Whether path ends with ext (given in lower case), whatever the case of path.
bool EndsWithLower(const std::string& path, const std::string& ext);

// The output of a tool that writes a channel: an existing channel ("Overwrite") or a new one ("Create").
struct OutputChoice {
    bool create = true;
    int overwrite = -1;  // file index of the existing channel chosen, -1 for none
    std::string selectedText;  // the text of that entry (empty for none)
    std::string newName;  // the name typed for a new channel
};
// What "Overwrite" without a chosen channel does.
enum class MissingTarget {
    CreateUnderscored,  // a new channel named after the chosen entry's text with "_" appended
    Refuse,  // the tool refuses with "Set Output Channel"
};
// Where a new channel goes and what it is.
struct NewChannel {
    int after = -1;  // file index of the channel it follows in display order; -1: at the end
    std::string units;
    int decimals = -1;  // -1 keeps the core's default
};
// The name a new channel of this choice gets ("Create": the typed name; "Overwrite" with no channel: the
// entry's text and "_"); empty when an existing channel is written.
std::string NewChannelName(const OutputChoice& choice, MissingTarget missing);
// True, after the message, when the choice cannot be resolved: "Overwrite" with no channel under Refuse, or a
// new name that cannot be stored.
bool RefuseOutput(const OutputChoice& choice, MissingTarget missing);
// The file index of the output: the existing channel, or a new double channel inserted as told (its file index
// is the channel count before the insert); -1 when "Overwrite" has no channel under Refuse, or when the file could
// not take the new channel (the session has told why).
int ResolveOutput(CFileSession& session, const OutputChoice& choice, MissingTarget missing, const NewChannel& place);

// The radio buttons, the list and the name field of an output choice in a dialog: "Create" shows the field
// and hides the list, "Overwrite" the other way round.
struct OutputControls {
    int list, name, overwrite, create;
    void Show(CDialog& dialog) const;
    void Enable(CDialog& dialog, bool enabled) const;
    OutputChoice Read(CDialog& dialog) const;
    // Sets the radio buttons (and what shows).
    void Set(CDialog& dialog, bool create) const;
};

// Writes values (one per location of the file, deleted ones included) into the whole channel at full
// precision; 1e30 is stored as the channel type's missing value.
void WriteWholeChannel(CFileSession& session, int channel, const std::vector<double>& values);

}  // namespace kvgrav
