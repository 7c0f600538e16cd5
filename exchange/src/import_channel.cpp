/*
 * Translates the settings of an import channel into the record that describes it in the survey
 * structure, and gives the byte size of one of its values.
 */
#include "kv/exchange/import_channel.h"

namespace kvx {

KVChannelStruct ImportChannel::ToRecord() const
{
    KVChannelStruct r;
    r.name = name;
    r.units = units;
    r.dataType = static_cast<DataType>(dataType);
    // Text overrides the chosen record type and stores its width as array size; other types store
    // 1.
    r.recordType = dataType == DT_TEXT ? RT_TEXT : static_cast<RecordType>(recordType);
    r.dataOffset = 0;
    r.arraySize = dataType == DT_TEXT ? width : 1;
    r.displayFormat = static_cast<DisplayFormat>(displayFormat);
    r.numDecPlaces = decimals;
    r.templateFormat = templateFormat;
    r.markedToDelete = 0;
    return r;
}

int ImportChannel::ElementBytes() const
{
    switch (dataType) {
    case DT_FLOAT: return 4;
    case DT_DOUBLE: return 8;
    case DT_INT:
    case DT_LONG: return 4;
    case DT_TEXT: return width > 0 ? width : 0;
    case DT_SHORT: return 2;
    default: return 0;
    }
}

}  // namespace kvx
