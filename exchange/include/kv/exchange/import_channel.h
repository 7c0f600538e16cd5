#pragma once
// One column of a source as an importer sees it: the channel record it becomes, or a column left out.
#include <string>

#include "kv/core/KVFileUtil.h"

namespace kvx {

// Element types of the import tables; kSkip marks a column that is not imported.
inline constexpr int kSkip = -1;

struct ImportChannel {
    std::string name;
    std::string units;
    int dataType = DT_FLOAT;  // a DataType, or kSkip
    int recordType = RT_NUMERIC;
    int width = 1;  // elements per location; characters for text
    int displayFormat = DF_FIXED;
    int decimals = 2;
    int templateFormat = -1;

    bool Skipped() const { return dataType < DT_FLOAT || dataType > DT_SHORT; }
    // The record handed to the survey file (only for a column that is imported).
    KVChannelStruct ToRecord() const;
    // Bytes of one element in the data section.
    int ElementBytes() const;
};

}  // namespace kvx
