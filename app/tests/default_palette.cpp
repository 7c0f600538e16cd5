// Prints the grid view's 46 default map colours, one "R G B" a line, for the real-window check of the map.
#include <cstdio>
#include <vector>

#include "kv/imaging/color_scale.h"

int main()
{
    std::vector<COLORREF> colours;
    GetDefaultColorScale(&colours, 46, 0);
    if (colours.size() != 46) return 1;
    for (COLORREF c : colours) std::printf("%u %u %u\n", GetRValue(c), GetGValue(c), GetBValue(c));
    return 0;
}
