#pragma once
// The common layout of the gravity correction pages (dialog units): the title, the page's own controls, a
// separator line and the "Output Channel:" group with its radio buttons and the list or the new name.
#include <string>
#include <vector>

#include "GravToolsIds.h"
#include "kv/ui/resource.h"

namespace kvgrav {

constexpr int kPageWidth = 200, kPageHeight = 150;
constexpr DWORD kPageStyle = WS_CHILD | DS_CONTROL;
constexpr DWORD kChannelCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

inline std::vector<KVControlTemplate> PageControls(const std::string& title, std::vector<KVControlTemplate> own,
                                                   int list, int name, int overwrite, int create,
                                                   const std::string& newName)
{
    std::vector<KVControlTemplate> c = {{-1, KVCtl::Static, title, 7, 4, 186, 10}};
    c.insert(c.end(), own.begin(), own.end());
    const std::vector<KVControlTemplate> output = {
        {-1, KVCtl::Static, "", 7, 88, 186, 1, SS_ETCHEDFRAME},
        {IDC_PAGE_OUTPUT_GROUP, KVCtl::GroupBox, "Output Channel:", 7, 94, 186, 50},
        {overwrite, KVCtl::RadioButton, "Overwrite", 15, 106, 60, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
        {create, KVCtl::RadioButton, "Create", 90, 106, 60, 10, BS_AUTORADIOBUTTON},
        {list, KVCtl::ComboBox, "", 15, 122, 170, 80, kChannelCombo},
        {name, KVCtl::Edit, newName, 15, 122, 170, 14, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    };
    c.insert(c.end(), output.begin(), output.end());
    return c;
}

}  // namespace kvgrav
