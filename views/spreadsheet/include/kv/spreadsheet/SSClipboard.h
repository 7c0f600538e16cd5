#pragma once
// Pasting a block of text into the spreadsheet: the plan of where each cell of a tab-separated text goes.
// Rows end at line feeds (a carriage return before one is dropped), the first cell of a row at a tab and
// every further cell at a tab or a comma.
#include <string>
#include <string_view>
#include <vector>

#include "kv/export.h"

struct KVPastePlan {
    long cells = 0;  // C: cells of the first text line
    long lines = 0;  // R: text lines
    long rows = 0;  // n: the larger of R and the block's size
    long written = 0;  // m: the rows of n inside the line
    // [column][row]: the texts for the channels from the current one on, only columns whose channel exists
    // and only the rows inside the line; each a part of the planned text, valid while that text is.
    std::vector<std::vector<std::string_view>> table;
};

// first: the block's first location, blockSize its size; lineLocations: locations of the line; position:
// display position of the current channel among channels.
KV_EXPORT KVPastePlan KVPlanPaste(std::string_view text, long first, long blockSize, long lineLocations, int position,
                                  int channels);
