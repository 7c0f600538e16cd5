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
    long dataOffset;     // byte offset of the channel's block in the file
    int arraySize;       // elements per location (characters for text channels)
    DisplayFormat displayFormat;
    int numDecPlaces;
    int templateFormat;
    int markedToDelete;  // 0 shown; other: the channel is marked deleted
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
    void CloseCurFile();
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
    void SetChannelFullName(int chan, std::string name, std::string units);
    void SetChannelDisplayFormat(int chan, DisplayFormat format);
    void SetChannelNumDecPlaces(int chan, int decimals);
    void SetChannelDataType(int chan, DataType type);
    void SetChannelTemplateFormat(int chan, int templateFormat);
    void RenameProfile(int line, std::string name);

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

};
