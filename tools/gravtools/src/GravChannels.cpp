/*
 * Fills the tools' channel lists and turns an output choice in a dialog into the index of a
 * channel to write. OutputControls::Read collects the choice, RefuseOutput reports what cannot be
 * carried out, ResolveOutput finds or inserts the channel, and WriteWholeChannel fills it.
 * RefuseOutput has to come first, because ResolveOutput inserts the channel without testing its
 * name.
 */
#include "GravChannels.h"

#include <algorithm>
#include <cctype>

#include "kv/prompt.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

namespace kvgrav {

bool UsableRange(const std::vector<double>& values, double& lo, double& hi)
{
    bool any = false;
    for (double v : values) {
        if (!IsUsable(v)) continue;
        // The first usable value seeds both bounds, so what the caller had in them does not count:
        // 1e30, 5, 2 gives lo 2 and hi 5.
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
    }
    return any;
}

bool EndsWithLower(const std::string& path, const std::string& ext)
{
    std::string lower = path;
    // Taken as unsigned char because tolower is undefined for negative values, which bytes above
    // 127 can be in a plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.size() >= ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0;
}

NameTest Keyword(const std::string& key)
{
    // The key is captured by value, so the test may outlive the caller's string. It must be in
    // upper case, as the names tested are.
    return [key](const std::string& name) {
        return name.find(key) != std::string::npos;
    };
}

NameTest KeywordWithout(const std::string& key, const std::string& without)
{
    return [key, without](const std::string& name) {
        return name.find(key) != std::string::npos && name.find(without) == std::string::npos;
    };
}

int PreselectedEntry(const std::vector<ListedChannel>& channels, const NameTest& test, bool firstWhenNone)
{
    // An empty test matches nothing and would throw if called, so it goes straight to the
    // fallback.
    for (std::size_t i = 0; i < channels.size(); ++i)
        if (test && test(Upper(channels[i].name))) return static_cast<int>(i);
    return firstWhenNone && !channels.empty() ? 0 : -1;
}

void FillChannelList(CComboBox& combo, const std::vector<ListedChannel>& channels, const NameTest& test,
                     bool firstWhenNone)
{
    combo.ResetContent();
    const int chosen = PreselectedEntry(channels, test, firstWhenNone);
    int chosenItem = -1;
    for (std::size_t k = 0; k < channels.size(); ++k) {
        // A sorted list places the entry where its name falls, so the chosen entry is found by the item it got.
        const int item = combo.AddString(channels[k].name);
        combo.SetItemData(item, static_cast<DWORD_PTR>(channels[k].channel));
        // Once the chosen entry is in, a later name sorted at or above it pushes it down: chosen
        // at item 1, an insert at item 0 makes it item 2.
        if (static_cast<int>(k) == chosen)
            chosenItem = item;
        else if (chosenItem >= item)
            ++chosenItem;
    }
    combo.SetCurSel(chosenItem);
}

std::string NewChannelName(const OutputChoice& choice, MissingTarget missing)
{
    if (choice.create) return choice.newName;
    if (choice.overwrite >= 0 || missing == MissingTarget::Refuse) return {};
    // An entry reading "Grav" gives "Grav_".
    return choice.selectedText + "_";
}

bool RefuseOutput(const OutputChoice& choice, MissingTarget missing)
{
    if (!choice.create && choice.overwrite < 0 && missing == MissingTarget::Refuse) {
        AfxMessageBox("Set Output Channel");
        return true;
    }
    // An existing channel needs no name test; only a name about to be created is checked.
    const bool makesChannel = choice.create || choice.overwrite < 0;
    return makesChannel && RefuseName(NewChannelName(choice, missing));
}

int ResolveOutput(CFileSession& session, const OutputChoice& choice, MissingTarget missing, const NewChannel& place)
{
    if (!choice.create && choice.overwrite >= 0) return choice.overwrite;
    if (!choice.create && missing == MissingTarget::Refuse) return -1;
    const int count = session.GetChannelNumber();
    // A display position, not a file index: a channel shown at index 2 puts the new one at 3.
    const int position = place.after >= 0 ? session.GetDisplayChanIndex(place.after) + 1 : count;
    // A file that cannot grow has had its message from the session; the run then writes nothing.
    const std::vector<int> added = InsertChannels(session, position < 0 ? count : position,
                                                  {{NewChannelName(choice, missing), place.units}});
    if (added.empty()) return -1;
    if (place.decimals >= 0) session.SetChannelNumDecPlaces(added[0], place.decimals);
    return added[0];
}

void OutputControls::Show(CDialog& dialog) const
{
    // The local hides the member of the same name, so this-> is needed to reach the button's id.
    const bool create = dialog.IsDlgButtonChecked(this->create) != 0;
    if (CWnd* w = dialog.GetDlgItem(name)) w->ShowWindow(create ? SW_SHOW : SW_HIDE);
    if (CWnd* w = dialog.GetDlgItem(list)) w->ShowWindow(create ? SW_HIDE : SW_SHOW);
}

void OutputControls::Enable(CDialog& dialog, bool enabled) const
{
    for (int id : {list, name, overwrite, create})
        if (CWnd* w = dialog.GetDlgItem(id)) w->EnableWindow(enabled);
}

OutputChoice OutputControls::Read(CDialog& dialog) const
{
    OutputChoice c;
    c.create = dialog.IsDlgButtonChecked(create) != 0;
    // Without a combo under this id, overwrite stays -1 and counts as no channel chosen.
    if (auto* combo = dynamic_cast<CComboBox*>(dialog.GetDlgItem(list))) {
        c.overwrite = SelectedChannel(*combo);
        c.selectedText = SelectedText(*combo);
    }
    c.newName = dialog.GetDlgItemText(name);
    return c;
}

void OutputControls::Set(CDialog& dialog, bool create) const
{
    // Clears the ids from overwrite to create before checking one, so overwrite must be the lower
    // id. Show reads the button back and therefore comes after.
    dialog.CheckRadioButton(overwrite, this->create, create ? this->create : overwrite);
    Show(dialog);
}

void WriteWholeChannel(CFileSession& session, int channel, const std::vector<double>& values)
{
    // Lets the -1 of an unresolved output through as a run that writes nothing.
    if (values.empty() || channel < 0) return;
    session.WriteProfChanDataToFile(values.data(), static_cast<long>(values.size()), channel, 0, 0);
}

}  // namespace kvgrav
