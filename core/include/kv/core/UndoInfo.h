#pragma once
// Undo records and the undo stack of a session. Every reversible edit of a survey file is described by one
// KVUndoInfo, pushed onto the stack of the file's session; the executor reads the top record, reverses the
// edit and removes it.
#include <string>
#include <vector>

#include "kv/core/types.h"
#include "kv/export.h"

// The kinds of undo records. Types 2, 4 and 6 exist only as the reverse of 1, 3 and 5: no command records them.
enum KVUndoType {
    UNDO_DELETE_BLOCK = 1,  // locations of a block marked deleted
    UNDO_RESTORE_BLOCK = 2,  // locations of a block restored
    UNDO_DELETE_SELECTED = 3,  // two or more selected locations marked deleted
    UNDO_RESTORE_SELECTED = 4,  // selected locations restored
    UNDO_DELETE_CHANNEL = 5,  // a channel marked deleted
    UNDO_RESTORE_CHANNEL = 6,  // a channel restored
    UNDO_CHANNEL_MARKS = 7,  // deleted marks of several channels changed
    UNDO_CHANNEL_VALUES = 8,  // values of one channel changed over a block
    UNDO_AVERAGE_SELECTED = 9,  // averaging of two or more selected rows
    UNDO_AVERAGE_BLOCK = 10,  // averaging of a block
    UNDO_DELETE_LINE = 11,  // a line marked deleted
    UNDO_CUT_LINE = 12,  // a line cut in two at a location
    UNDO_INSERT_CHANNEL = 13,  // a channel inserted
    UNDO_RENAME_CHANNEL = 14,  // the name or units of a channel changed
    UNDO_DISPLAY_FORMAT = 15,  // display format changed
    UNDO_CHANNEL_RANGES = 16,  // values of one channel changed over ranges of one or all lines
    UNDO_LINE_NAMES_AND_MARKS = 17,  // names and deleted marks of the lines changed
};

// One undo record. It owns its arrays: copying the record copies them, and they go with it. Which fields a type
// fills is the recording command's business; the others keep what the building record had.
struct KV_EXPORT KVUndoInfo {
    int undoType = 0;
    int profile = 0;  // the line the edit applied to
    int selChan = 0;  // a channel as the type defines it (grid column, display position or a count)
    long prevLocation = 0;  // first location of the edited block, or -1
    long curLocation = 0;  // last location of the edited block, or -1
    long totalChanRow = 0;  // number of saved rows
    std::vector<long> chanRowIndex;  // per saved row: a location, a flag or a channel index
    std::vector<std::string> chanRowData;  // per saved row: a text
    DisplayFormat displayFormat = DF_NOT_GIVEN;
    int decimal = 0;
    int templateFormat = 0;  // date, time or geographic pattern
    int totalProfile = 0;  // number of lines of the three per-line arrays
    std::vector<std::vector<int>> startLocation;  // per line: first saved grid row (entry 0 used)
    std::vector<std::vector<int>> endLocation;  // per line: last saved grid row (entry 0 used)
    std::vector<std::vector<std::string>> cellValue;  // per line: old texts of the rows from start to end
};

// The undo stack. The position is the number of records callers count; the accessors read the record at
// position - 1 and answer -1 (or an empty text) when there is none there.
class KV_EXPORT CUndoInfoStack {
public:
    CUndoInfoStack();
    virtual ~CUndoInfoStack();

    int GetUndoInfoIndex() const;
    void SetUndoInfoIndex(int position);
    // Appends the record after the last one; the position is not changed.
    void SetUndoInfoData(KVUndoInfo info);
    // Replaces the record at index (0 <= index < number of records); other indexes do nothing.
    void SetUndoInfoDataAt(int index, KVUndoInfo info);
    // Removes the record at index (later ones move down) and sets the position to index; a negative index or one
    // past the records does nothing.
    void RemoveUndoInfo(int index);

    // Fields of the top record.
    int GetUndoType() const;
    int GetUndoProfile() const;
    int GetUndoSelChan() const;
    long GetUndoPrevLocation() const;
    long GetUndoCurLocation() const;
    long GetUndoTotalChanRow() const;
    long GetUndoChanRowIndex(long i) const;
    std::string GetUndoChanRowData(long i) const;
    int GetUndoDisplayFormat() const;
    int GetUndoDecimal() const;
    int GetUndoTemplate() const;
    int GetUndoTotalProfile() const;
    int GetUndoStartLocaton(int line, int i) const;
    int GetUndoEndLocation(int line, int i) const;
    std::string GetUndoCellValue(int line, int i) const;

    int position;
    std::vector<KVUndoInfo> records;  // oldest first

private:
    const KVUndoInfo* top() const;
};
