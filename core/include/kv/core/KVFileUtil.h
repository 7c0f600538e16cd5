#pragma once
// The survey file (".kvt", ".svy"): a text header of line records and channel records, then the binary data,
// channel after channel. CKVFileUtil is the one class through which survey files are opened, read, edited and
// written; one object stands for one file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kv/core/types.h"
#include "kv/export.h"
#include "kv/message.h"
#include "kv/sys/file.h"

// One line (profile) of a survey file.
struct KV_EXPORT KVProfileStruct {
    KVProfileStruct();
    KVProfileStruct(std::string name, long locationNum, int markedToDelete = 0);

    std::string name;
    long locationNum;
    int markedToDelete;  // 0 shown; any other value: the line is marked deleted
};

// One channel record of a survey file.
struct KV_EXPORT KVChannelStruct {
    KVChannelStruct();

    std::string name;
    std::string units;
    DataType dataType;
    RecordType recordType;
    long dataOffset;  // byte offset of the channel's block in the file
    int arraySize;  // elements per location (characters for text channels)
    DisplayFormat displayFormat;
    int numDecPlaces;
    int templateFormat;
    int markedToDelete;  // 0 shown; other: the channel is marked deleted
};

// A cell of a line: a location and a channel (file index).
struct KVCell {
    long location = 0;
    int channel = 0;
};

// Arithmetic over a range of locations of one line: target = first (operation) second, where each operand is a
// channel (file index) or, for channel -1, the constant beside it.
struct MathOperation {
    OperationType operation = OT_ASSIGN;
    long fromLocation = 0;  // the range ends, in either order, both included
    long toLocation = 0;
    int targetChannel = 0;
    int firstChannel = -1;
    double firstConstant = 0.0;
    int secondChannel = -1;
    double secondConstant = 0.0;
};

class KV_EXPORT CKVFileUtil {
public:
    CKVFileUtil();
    virtual ~CKVFileUtil();
    CKVFileUtil(const CKVFileUtil&) = delete;
    CKVFileUtil& operator=(const CKVFileUtil&) = delete;

    // ---- opening and closing
    // Opens path in the given mode; in the reading modes the file must be a survey file, whose header is then
    // read. Progress of the header check goes to progressWindow as UM_STATUS_PROGRESS. Nonzero on success.
    int SetFileName(std::string path, SVYFileMode mode, HWND progressWindow);
    // Recognises the open file as a survey file and sets dataStart; 0 at once in create mode.
    int CheckFile(HWND progressWindow);
    // What is wrong with the file the last open refused as a survey file (its header cannot be read); empty
    // after a successful open and when the file itself could not be opened.
    std::string GetOpenProblem() const;
    // What is wrong with the data section of a file that opened: it ends before the data its header describes,
    // or more than the closing "DATA END" line follows them. Empty for a sound file.
    std::string GetOpenWarning() const;
    // Closes the file and frees the records; 0 when the last buffered bytes could not be written out.
    int CloseCurFile();
    // Closes, then deletes the file from disk unless it was opened read-only.
    void DeleteItSelf();
    void SaveFileAs(std::string path);

    // ---- header accessors (channel arguments are file indexes)
    int GetFileMode() const;
    int IsFileOpen() const;
    std::string GetKVFileName() const;
    int GetProfileNumber() const;
    int GetChannelNumber() const;
    void GetProfileInfo(int line, std::string& name, long& count, int& mark) const;
    std::string GetChannelName(int chan) const;
    std::string GetChannelUnits(int chan) const;
    std::string GetChannelFullName(int chan) const;
    int GetChannelArraySize(int chan) const;
    int GetChannelDisplayFormat(int chan) const;
    int GetChannelNumDecPlaces(int chan) const;
    int GetChannelTemplateFormat(int chan) const;
    int GetChannelDataType(int chan) const;
    int GetChannelRecordType(int chan) const;
    // Renames a channel; 0 (with a message) for a name or units text the header cannot hold.
    int SetChannelFullName(int chan, std::string name, std::string units);
    void SetChannelDisplayFormat(int chan, DisplayFormat format);
    void SetChannelNumDecPlaces(int chan, int decimals);
    void SetChannelDataType(int chan, DataType type);
    void SetChannelTemplateFormat(int chan, int templateFormat);
    // Renames a line; 0 (with a message) for a name the header cannot hold.
    int RenameProfile(int line, std::string name);

    // ---- display order
    int GetFileChanIndex(int position) const;
    int GetDisplayChanIndex(int fileIndex) const;
    void FillDisplayChannelIndexArray();

    // ---- deleted marks and counts
    void MarkProfileRealIndex(int line, int mark);
    int IsProfileMarkedToDelete(int line) const;
    int GetVisibleProfilesNumber() const;
    int GetRealProfileIndex(int n) const;
    int GetNextVisProf(int line) const;
    void MarkLocation(int line, long location, int mark);
    int IsLocMarkedToDelete(int line, long location) const;
    int DeleteChannel(int position, int mark);
    int IsChannelMarkedToDelete(int position) const;
    int DeleteFileChannel(int fileIndex, int mark);
    int IsFileChannelMarkedToDelete(int fileIndex) const;
    int GetUnDeletedChannelNumber() const;
    long GetProfileLocationNum(int line, int withoutDeleted) const;
    long GetTotalLocationNum(int withoutDeleted) const;
    long GetConsequentLocIndex(int line, long location) const;
    long GetRealLocationIndex(int line, long location) const;

    // ---- edits of the line structure (records and marks only; no data byte moves)
    void SplitProfileAtLocation(int line, long location);
    void JoinProfileAtLocation(int line, long location);

    // ---- reading cells and channels (chan: file index; line -1: the whole channel)
    long GetOffset(int chan, int line, long location) const;
    int GetData(int chan, int line, long location, float& f, double& d, int& i, std::int32_t& l, std::string& s,
                DataType& type);
    static short GetShortData(int value);
    std::size_t ReadHuge(void* buffer, std::size_t byteCount, int chan, int line, long location);
    // A new array (released by the caller with delete[]) of the channel's values as doubles; missing values
    // become 1e30. Null when nothing is left.
    void FillDblArrTotalChanData(int chan, long& count, double*& values, int withoutDeleted, int line);
    // A new array of the channel's own element type in the out-pointer of that type (shorts widened to int).
    void FillCorArrTotalChanData(int chan, long& count, float*& f, double*& d, int*& i, std::int32_t*& l, char*& s,
                                 int withoutDeleted, int line);
    // A new text block of a text channel (count = locations).
    void FillCharArrTotalChanData(int chan, long& count, char*& block, int withoutDeleted, int line);
    // A new float array of a numeric channel for one line.
    void ReadChannelDataToArray(int line, int chan, float*& values, long& count, int withoutDeleted);

    // ---- building and writing the header (names holding a comma or a line break are refused with a message)
    // Whether a name or units text can go into a header; refused with the message the header writes show.
    static bool CheckHeaderText(const std::string& text);
    int AddProfileToStructure(std::string name, long count);
    int AddChannelToStructure(std::string name, std::string units, DataType dataType, RecordType recordType, int width,
                              long dataOffset, DisplayFormat displayFormat, int decimals, int templateFormat);
    int AddChannelToStructure(KVChannelStruct channel);
    // Header sections and markers written to the object's own file: 0 when no file is open.
    int SaveProfileStructure();
    int SaveChannelStructure();
    int StartWriteData();
    int EndWriteData();
    // The same to a file opened by the caller.
    int SaveProfileStructureToFile(CStdioFile* out);
    int SaveChangedProfileStructureToFile(CStdioFile* out, const std::vector<KVProfileStruct>& lines);
    int SaveChannelStructureToFile(CStdioFile* out);
    int StartWriteDataToFile(CStdioFile* out);
    int EndWriteDataToFile(CStdioFile* out);

    // ---- writing data. SaveData, SaveDataToFile, SaveHugeDataToFile and WriteData let a file error reach the
    // caller as CFileException; WriteHuge and WriteProfChanDataToFile show it and give 0.
    int SaveData(DataType type, const void* element);
    int SaveDataToFile(CStdioFile* out, DataType type, const void* element);
    int SaveHugeDataToFile(CStdioFile* out, long byteCount, const void* block);
    int WriteHuge(const void* block, std::size_t byteCount);
    int WriteProfChanDataToFile(const void* block, std::size_t byteCount, int chan, int line, long location);
    // Writes one cell in place, by the channel's own type; 0 for a cell outside the file.
    int WriteData(int chan, int line, long location, float f, double d, int i, std::int32_t l, std::string s,
                  DataType type);
    // Writes the whole file anew under path without the lines, locations and channels marked deleted. The new
    // file replaces path only once it was written completely; 1 on success, 0 (with a message) otherwise.
    int SaveFile(std::string path, HWND progressWindow);

    // ---- channel inserts and cell arithmetic (file opened for reading and writing)
    // Appends a channel of missing values (blanks for text) and shows it at the display position; 0 when
    // nothing was added (the file then stays as it was).
    int InsertColumn(int displayPosition, DataType type, std::string name, std::string units);
    int InsertCharColumn(int displayPosition, std::string name, std::string units, int width);
    // Writes texts[k] into the cell (chan, line, locations[k]), converted to the channel's type; "*" anywhere in a
    // text is the missing value. Marked locations are not written.
    int AlterData(int line, int chan, long* locations, std::string* texts, long count);
    int DoOperationWithCells(int line, OperationType type, KVCell* cells, long count, double operand);
    // value (type) operand in double precision, stored back in the value's type. A missing value on either side
    // gives the missing value, except for assign, whose result is the operand.
    static float Operation(OperationType type, float value, double operand);
    static double Operation(OperationType type, double value, double operand);
    static int Operation(OperationType type, int value, double operand);
    static short Operation(OperationType type, short value, double operand);
    static long Operation(OperationType type, long value, double operand);
    int DoOperation(int line, MathOperation operation);

    // ---- sorting (chan, subChan: file indexes; order and subOrder 1 ascending, -1 descending)
    // Appends one new index array per sorted line (all lines for -1): entry j is the location that comes j-th.
    void GetChannelSortIndexes(int chan, HWND window, std::vector<long*>& indexes, int order, int line, int subChan,
                               int subOrder);
    // Reorders the locations of one line (all lines, each on its own, for -1) in every channel; deleted marks move
    // with their locations. The file changes only when every reordered block was written.
    int SortByChannel(HWND window, int chan, int order, int subChan, int subOrder, int line);
    // Reorders all locations of the file as one sequence (line -1 only).
    int SortByChannelForAll(HWND window, int chan, int order, int line);
    // result[j] = values[indexes[j]], j < n; result has room for n elements.
    static void GetOrderedData(long n, long* indexes, float* values, float*& result);
    static void GetOrderedData(long n, long* indexes, double* values, double*& result);
    static void GetOrderedData(long n, long* indexes, std::int32_t* values, std::int32_t*& result);
    static void GetOrderedData(long n, long* indexes, long* values, long*& result);
    static void GetOrderedData(long n, long* indexes, short* values, short*& result);
    // The same for texts: byteCount / width records of width bytes.
    static void GetOrderedData(long byteCount, long* indexes, char* block, char*& result, int width);

    // ---- the object's state
    CStdioFile file;
    int fileOpen;
    std::string fileName;
    long dataStart;
    std::vector<int> displayOrder;
    // One array of marks per line; an array shorter than its line (empty until a location is marked) means the
    // locations past its end are not marked.
    std::vector<std::vector<std::int32_t>> locationMarks;
    int fileMode;
    std::vector<KVProfileStruct> profiles;
    std::vector<KVChannelStruct> channels;
    std::string openProblem;
    std::string openWarning;
};
