#pragma once
// The headings and the cells of a row of a list control, as the dialog tests read the previews.
#include <string>
#include <vector>

#include "kv/ui/listctrl.h"

namespace xyztest {

inline std::vector<std::string> Headings(CListCtrl& list)
{
    std::vector<std::string> h;
    for (int c = 0; c < list.GetColumnCount(); ++c) h.push_back(list.GetColumnHeading(c));
    return h;
}

inline std::vector<std::string> Row(CListCtrl& list, int item)
{
    std::vector<std::string> cells;
    for (int c = 0; c < list.GetColumnCount(); ++c) cells.push_back(list.GetItemText(item, c));
    return cells;
}

}  // namespace xyztest
