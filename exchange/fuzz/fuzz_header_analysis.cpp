// The analysis of the preview lines and the user's choices on any text: header rows, columns, kinds, rows to
// skip, labels from each line, every format choice on every column.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "kv/exchange/ascii_settings.h"

// Turns the input into settings flags and preview lines, then drives one settings object through
// analysis, per-column choices, row skipping and relabelling. It traps if the channel table and
// column count disagree while no modification is flagged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::setUp();
    std::vector<std::string> lines;
    std::string line;
    // Byte 0 is kept for the flags. Empty lines are dropped, and at 40 lines the pending text is
    // already cleared, so the push after the loop cannot add a 41st.
    for (size_t i = 1; i < size && lines.size() < 40; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    const uint8_t flags = size ? data[0] : 0;
    std::vector<kvx::ImportChannel> table;
    kvx::CAsciiImportSettings s;
    s.csv = flags & 1;
    s.cg5 = (flags >> 1) & 1;
    // The preview rows are views into these lines, so lines must not change from here on.
    s.previewLines = &lines;
    s.channels = &table;
    s.Analyse();
    s.ApplyKinds();
    // Runs from -1 to columnCount to include an invalid index on each side.
    for (int column = -1; column <= s.columnCount; ++column) {
        s.ChooseText(column);
        s.ChooseFloat(column, column & 1);
        s.ChooseDate(column);
        s.ChooseTime(column);
        s.ChooseGeographic(column);
        s.SetLineLabel(column, true);
        (void)s.ChoiceOf(column);
    }
    for (int rows = 0; rows <= static_cast<int>(lines.size()); ++rows) s.ChangeRowsToSkip(rows);
    for (const auto& l : lines) s.LabelsFromHeader(l);
    // Flags 0x2C, for example, sets tab, blank and other, with ',' as the other character.
    s.SetDelimiters(flags & 4, flags & 8, flags & 16, flags & 32, static_cast<char>(flags), flags & 64);
    for (const auto& l : lines) s.LabelsFromHeader(l);
    if (table.size() != static_cast<size_t>(s.columnCount) && s.modified == 0) __builtin_trap();
    return 0;
}
