#pragma once
// The colour scale tests' shared view of the spectrum table and a grey of a level.
#include "color_table.h"
#include "kv/imaging/color_scale.h"

namespace cstest {

inline const CColorTable& Table()
{
    static const CColorTable table;
    return table;
}

inline COLORREF Gray(int level)
{
    return RGB(level, level, level);
}

}  // namespace cstest
