#pragma once
// Enumerations and missing-value markers shared by every library that handles survey data.
#include <cstdint>

#include "kv/missing.h"

// Element type of a channel. The enumerations a file's header fills are held as int, so that a number read
// from a damaged header is a value of them, whatever it is.
enum DataType : int {
    DT_FLOAT = 0,  // 4-byte IEEE float
    DT_DOUBLE = 1,  // 8-byte IEEE double
    DT_INT = 2,  // 32-bit signed
    DT_LONG = 3,  // 32-bit signed
    DT_TEXT = 4,  // one byte per character
    DT_SHORT = 5,  // 16-bit signed
};

// How a channel's values are shown.
enum DisplayFormat : int {
    DF_NOT_GIVEN = -1,
    DF_FIXED = 0,
    DF_SCIENTIFIC = 1,
    DF_TIME = 2,
    DF_DATE = 3,
    DF_GEOGRAPHIC = 4,
};

// Kind of a channel's records.
enum RecordType : int {
    RT_NOT_GIVEN = -1,  // no such channel
    RT_NUMERIC = 0,
    RT_TEXT = 1,
};

// Arithmetic on cells and channels.
enum OperationType {
    OT_ADD = 0,
    OT_SUBTRACT = 1,
    OT_MULTIPLY = 2,
    OT_DIVIDE = 3,
    OT_ASSIGN = 4,
};

// How a survey file is opened.
enum SVYFileMode {
    SVY_CLOSED = -1,
    SVY_READ_WRITE = 0,  // read and write, no other opener
    SVY_CREATE = 1,  // created or emptied, write only
    SVY_READ_ONLY = 2,
};

// What a session's Open does.
enum OpenSaveMode {
    OSM_OPEN = 0,
    OSM_SAVE_AS = 1,
    OSM_IMPORT = 2,
};

// The kind of file a session's file prompt was asked for (the prompt leaves it as it is).
enum FileType {
    FT_SURVEY = 0,
};

// The addressee of a session's messages to the program.
enum APPLICATION_LIST {
    APP_MAIN_FRAME = 0,
    APP_SPREADSHEET = 1,
    APP_PLOTTER = 2,
    APP_GRID = 3,
};

// A plotter curve's line style and symbol (indexes into the style dialog's lists).
enum LINE_STYLE {
    LS_NO_LINE = 0,
    LS_SOLID = 1,
    LS_DASH = 2,
    LS_DOT = 3,
    LS_DASH_DOT = 4,
};

enum SYMBOL_STYLE {
    SS_NONE = 0,
    SS_TRANSPARENT_CIRCLE = 1,
    SS_TRANSPARENT_SQUARE = 2,
    SS_TRANSPARENT_ROMB = 3,
    SS_FILLED_CIRCLE = 4,
    SS_FILLED_SQUARE = 5,
    SS_FILLED_ROMB = 6,
    SS_CHREST = 7,
};

// Missing values as stored. A float within KV_FLOAT_MISSING_TOLERANCE of 1e30 counts as missing.
constexpr double KV_MISSING_DOUBLE = kv::kMissing;
constexpr float KV_MISSING_FLOAT = kv::kMissingFloat;
constexpr std::int32_t KV_MISSING_INT = 2147483647;
constexpr std::int16_t KV_MISSING_SHORT = 32767;
constexpr double KV_FLOAT_MISSING_TOLERANCE = 1e-4;

// Bytes of one element of a DataType; 0 for a value outside 0..5.
constexpr int KVElementSize(int dataType)
{
    switch (dataType) {
    case DT_FLOAT: return 4;
    case DT_DOUBLE: return 8;
    case DT_INT: return 4;
    case DT_LONG: return 4;
    case DT_TEXT: return 1;
    case DT_SHORT: return 2;
    default: return 0;
    }
}
