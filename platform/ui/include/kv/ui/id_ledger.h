#pragma once
// The ledger of resource and command ids that the libraries pick themselves. Most ids of the suite are fixed:
// the dialogs, controls, commands, strings and pictures that the programs and their plug-ins share by number.
// An id that a library needs beyond those (a control nobody else names, a picture of its own, a scratch
// command) comes from the library's range below, so that no two libraries meet on an id they chose. The tables
// are per library (kv/ui/resource.h), so a clash of dialog, string or picture ids between libraries is harmless;
// command ids are not: every library's views, documents and frames answer commands through the main frame's
// routing, and one id there means one command.
//
// Each range holds 100 ids; a library that runs out takes the next free block at the end of the list.
namespace kvids {

struct Range {
    const char* library;
    unsigned first, last;
};

constexpr Range kLayer{"kvui", 18000, 18099};
constexpr Range kProgram{"Kavrel", 18100, 18199};
constexpr Range kSpreadSheet{"KVSpreadSheet", 18200, 18299};
constexpr Range kPlotter{"KVPlotter", 18300, 18399};
constexpr Range kLineOps{"LineOps", 18400, 18499};
constexpr Range kExchange{"kv_razidi", 18500, 18599};
constexpr Range kColorScale{"ColorScale", 18600, 18699};
constexpr Range kImage{"zqimage", 18700, 18799};
constexpr Range kFilters{"Zuduzuvado", 18800, 18899};
constexpr Range kMagnetics{"MagTools", 18900, 18999};
constexpr Range kGravity{"GravTools", 19000, 19099};
constexpr Range kGrid{"KVGrid", 19100, 19199};
constexpr Range kMapViewer{"ZQGeoMap", 19200, 19299};
constexpr Range kXyz{"XyzConvert", 19300, 19399};
constexpr Range kUpdater{"Updater", 19400, 19499};
constexpr Range kFilterTool{"FilterTool", 19500, 19599};

constexpr Range kRanges[] = {kLayer,      kProgram, kSpreadSheet, kPlotter,   kLineOps, kExchange,
                             kColorScale, kImage,   kFilters,     kMagnetics, kGravity, kGrid,
                             kMapViewer,  kXyz,     kUpdater,     kFilterTool};

// The range an id lies in, or null when it is none of them.
constexpr const Range* RangeOf(unsigned id)
{
    for (const Range& r : kRanges)
        if (id >= r.first && id <= r.last) return &r;
    return nullptr;
}

}  // namespace kvids
