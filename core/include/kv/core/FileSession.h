#pragma once
// The session of one open survey file. The program keeps one per opened file; the views and tools of that file
// read and edit it only through the session. A file opened for writing is never edited in place: the session
// works on a numbered copy in the user's Kavrel "tmp" folder and Save rewrites the file from it. A file opened
// read-only is read in place and written only through Save As.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kv/core/GridAppData.h"
#include "kv/core/KVFileUtil.h"
#include "kv/core/PlotterAppData.h"
#include "kv/core/UndoInfo.h"
#include "kv/core/types.h"
#include "kv/export.h"
#include "kv/sys/types.h"

class CDocument;
class CStdioFile;
class CPercentDialog;

// Statistics of one channel over a set of locations.
struct KVStatistics {
    long count = 0;  // values considered (deleted locations already left out)
    long missing = 0;  // of them missing
    double minimum = 0.0;
    double maximum = 0.0;
    double mean = 0.0;
    double standardDeviation = 0.0;
};

class KV_EXPORT CFileSession {
public:
    CFileSession();
    // Ends the session: its views are told, its own work copy is deleted and everything it owns is freed.
    virtual ~CFileSession();
    CFileSession(const CFileSession&) = delete;
    CFileSession& operator=(const CFileSession&) = delete;

    // ---- lifecycle
    // Opens path (read-only when readOnly is nonzero). An empty path asks for one in OSM_OPEN, and in OSM_IMPORT
    // runs the import library instead, whose result is returned (the new file's path in path; this session is not
    // opened then). Nonzero on success.
    int Open(OpenSaveMode mode, HWND owner, std::string& path, int readOnly);
    // The file dialog of OSM_OPEN and OSM_SAVE_AS: 1 with the chosen path in name and the state of the read-only
    // box in readOnly, 0 when cancelled (name unchanged). titleId and type are not used.
    int PromptForFileName(std::string& name, UINT titleId, DWORD flags, OpenSaveMode mode, FileType& type,
                          int& readOnly);
    // Opens the work file in the given mode (progress of the header check to owner) and sizes the statistics.
    int ReadKVFile(HWND owner, SVYFileMode mode);
    // Names the work copy (the first free "<name without its last character>~N" in the user's tmp folder) and
    // copies the file there with the "File Copy" window; 1 on success, 0 (the reason shown) otherwise.
    int CreateWorkFile();
    // Shows the system's text for a nonzero error code; 0 shows nothing.
    static void DisplayLastSystemError(long error);
    // Rewrites the survey file from the work copy without what is marked deleted. 1 when the file was written
    // (the changed flag is then cleared); 0 when refused or failed, with the file and the flag as they were. A
    // read-only session is never written here.
    int SaveFile(HWND owner);
    // Writes the file in a format the user picks, through the export library. 1 when written (the changed flag is
    // cleared only when the written file is a survey file); 0 otherwise.
    int SaveFileAs(HWND owner);
    std::string GetFileName() const;
    SVYFileMode GetFileMode() const;
    int IsFileChanged() const;

    // ---- cells and channels of the file (lines in file order, locations within a line, deleted ones included;
    // channels by file index unless a display position is named)
    void GetData(int channel, long location, float& f, double& d, int& i, std::int32_t& l, std::string& s,
                 DataType& type);
    void GetProfileData(int line, int channel, long location, float& f, double& d, int& i, std::int32_t& l,
                        std::string& s, DataType& type);
    // A channel of one line (line -1: all lines) as a new array released by the caller with delete[].
    void FillDblArrTotalChanData(int channel, long& count, double*& values, int skipDeleted, int line);
    void FillCorArrTotalChanData(int channel, long& count, float*& f, double*& d, int*& i, std::int32_t*& l, char*& s,
                                 int skipDeleted, int line);
    void ReadChannelDataToArray(int line, int channel, float*& values, long& count, int skipDeleted);
    long GetCurProfileLocNumber() const;
    long GetProfileLocationNum(int line, int withoutDeleted) const;
    long GetTotalLocationNum(int withoutDeleted) const;
    long GetRealLocationIndex(int line, long n) const;
    int IsLocMarkedToDelete(int line, long location) const;
    int IsProfileLocMarkedToDelete(int line, long location) const;
    int IsLocOfCurrProfileMarkedToDelete(long location) const;

    // ---- value writes
    // Texts into the given locations of one line and channel, converted to the channel's type ("*": missing).
    void AlterData(int line, long* locations, std::string* values, long count, int channel);
    // One text over the selected block of the current line in the current channel.
    void AlterCurLocData(std::string value);
    // count values into a line of a channel from location start on; the views are not told.
    void WriteProfChanDataToFile(const std::string* values, long count, int channel, int line, int start);
    void WriteProfChanDataToFile(const double* values, long count, int channel, int line, int start);
    void MarkLocation(int line, long location, int mark);

    // ---- channels
    int GetChannelNumber() const;
    int GetUnDeletedChannelNumber() const;
    int GetFileChanIndex(int position) const;
    int GetDisplayChanIndex(int fileIndex) const;
    int GetCurrentChannel() const;
    void SetCurrentChannel(int channel);
    int GetDisplayCurrentChanIndex() const;
    void SetDisplayCurrentChannel(int position);
    std::string GetChannelName(int channel) const;
    std::string GetChannelUnits(int channel) const;
    std::string GetChannelFullName(int channel) const;
    void SetChannelFullName(int channel, std::string name, std::string units);
    DataType GetColumnDataType(int channel) const;
    int GetChannelArraySize(int channel) const;
    RecordType GetChannelRecordType(int channel) const;
    DisplayFormat GetChannelDisplayFormat(int channel) const;
    void SetChannelDisplayFormat(int channel, DisplayFormat format);
    int GetChannelNumDecPlaces(int channel) const;
    void SetChannelNumDecPlaces(int channel, int decimals);
    int GetChannelTemplateFormat(int channel) const;
    void SetChannelTemplateFormat(int channel, int templateFormat);
    void InsertColumn(int position, DataType type, std::string name, std::string units);
    void InsertCharColumn(int position, std::string name, std::string units, int width);
    int DeleteChannel(int position, int mark);
    int DeleteFileChannel(int fileIndex, int mark);
    int IsChannelMarkedToDelete(int position) const;
    int IsFileChannelMarkedToDelete(int fileIndex) const;

    // ---- statistics
    // Over the given locations of one line (deleted ones left out); never cached.
    void GetStatistics(int line, const long* locations, long count, int channel, KVStatistics& out);
    // Over the whole file (deleted lines and locations left out); cached until an edit of the channel.
    void GetStatisticsTotal(int channel, KVStatistics& out);

    // ---- lines
    int GetRealProfileNumber() const;
    int GetVisibleProfilesNumber() const;
    int GetRealProfileIndex(int n) const;
    int GetNextVisProf(int line) const;
    int IsProfileMarkedToDelete(int line) const;
    std::string GetProfileName(int line) const;
    void GetProfileList(std::vector<KVProfileStruct>& list) const;
    void MarkProfileRealIndex(int line, int mark);
    // The changed flag is left to the caller.
    void RenameProfile(int line, std::string name);
    // 0 done; 1 refused for location 0; 2 refused for a line past the last.
    int SplitProfileAtLocation(int line, long location);
    void JoinProfileAtLocation(int line, long location);
    int GetCurrentProfile() const;
    void SetCurrentProfile(int line);
    long GetCurrentLocation() const;
    void SetCurrentLocation(long location);
    long GetPreviousLocation() const;
    void SetPreviousLocation(long location);
    int SetNearestCurrentLocation(long location, int backwards);
    int SortByChannel(HWND owner, int channel, int order, int secondChannel, int secondOrder, int line);
    static int FindSelectedProfiles(int line, const std::vector<int>& lines);

    // ---- new files from the open one (the open file and its work copy stay as they are)
    // Breaks every line wherever the integer value of channel changes; pieces ordered by value when sort is set.
    int SeparateProfiles(std::string newFile, int channel, int sort);
    // Writes the given lines with the data of the listed source lines, in order.
    int MergeProfiles(std::string newFile, std::vector<KVProfileStruct>& lines, std::vector<int>& sourceLines);
    // Rewrites the survey file with count empty records in one line (line >= 0), all lines (-1) or the listed
    // lines (-2), after (after = 1) or before location (0: in front of the first, -1: behind the last). The work
    // copy is gone afterwards: the session must be opened again. 1 when the file was written.
    int AddDataRecord(int line, int location, int count, int after, std::vector<int>& lines);

    // ---- documents and views
    void SetSSDocument(CDocument* document);
    CDocument* GetSSDocument() const;
    void CloseSS(CDocument* document);
    // Registering a plotter or grid document makes the plotter settings or grid data anew.
    void SetPlotterDocument(CDocument* document);
    CDocument* GetPlotterDocument() const;
    void SetGridDocument(CDocument* document);
    CDocument* GetGridDocument() const;
    CPlotterAppData* GetPlotterAppData() const;
    CGridAppData* GetGridAppData() const;
    void SetSSCreated(BOOL created);
    void SetPlotCreated(BOOL created);
    void SetGridCreated(BOOL created);
    BOOL IfSSCreated() const;
    BOOL IfPlotCreated() const;
    BOOL IfGridCreated() const;
    BOOL GetSSShowStatus() const;
    BOOL GetPlotShowStatus() const;
    BOOL GetGridShowStatus() const;
    void ResetTitles();
    void ShowSS(int show);
    void ShowPlotter(int show);
    void ShowGrid(int show);
    void ActivateSSView();
    void ActivatePlotView();
    void ActivateGridView();
    void SendMessageToApp(APPLICATION_LIST target, int message, UINT wParam, long lParam);
    void RefreshSSViews();
    void RefreshPlotViews();
    void RefreshGridViews();
    void RefreshViews();
    void RefreshSSCurLoc();
    void RefreshPlotCurLoc();
    void RefreshGridCurLoc();
    void RefreshCurLocation();
    void PlotCurrentColumn();
    void BeReadyToPlot();
    void GridCurrentColumn();
    void BeReadyToGrid();
    void RemoveCurrentColumn();
    void SetGridAppChannels(int x, int y, int data);
    void DoUndoFrmApp();

    // ---- undo (the session's stack)
    void SetUndoInfoIndex(int position);
    int GetUndoInfoIndex() const;
    void SetUndoInfoData(KVUndoInfo info);
    void SetUndoInfoDataAt(int index, KVUndoInfo info);
    void RemoveUndoInfo(int index);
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

    // ---- state the program and the views read and write directly
    int currentProfile;  // current line (file order, deleted lines included)
    long prevLocation;  // the other end of the selected block of the current line
    long currentLocation;  // current location of the current line
    int currentChannel;  // file index of the current channel
    BOOL changed;  // the work copy differs from the saved file
    std::string lastSaveAsName;  // the survey file written by the last SaveFileAs, else empty
    KVUndoInfo undoInfo;  // where callers assemble a record before pushing it
    std::vector<long> selectedRows;  // locations of the current line picked one by one
    // Whether a view of each kind was created for the file, and whether its frame is shown.
    BOOL ssCreated, plotCreated, gridCreated;
    BOOL ssShown, plotShown, gridShown;
    // The open work file with its line and channel records and delete marks.
    CKVFileUtil fileAccess;

protected:
    // Tells each registered document's first view that the session ends, then deletes the work copy.
    void Terminate();
    // Closes the work file and deletes it when it is the session's own copy (never the survey file itself, nor
    // a file another party wrote through the file access object).
    void DeleteWorkFile();
    // One statistics entry per channel; entries already there stay, new ones are not valid.
    void CreateTotalStatisticsArray();
    // Resets the entry of a channel (-1: every entry).
    void InitializeStatArray(int channel);
    void CalculateStatistics(const double* values, long n, KVStatistics& out) const;
    // The values of the given locations of a line as doubles (missing values as 1e30), deleted ones left out.
    std::vector<double> FillDataArr(int line, const long* locations, long count, int channel);
    void SetSSShowStatus(BOOL shown);
    void SetPlotShowStatus(BOOL shown);
    void SetGridShowStatus(BOOL shown);
    void CheckAllViewHiden();
    // The window of the first view of a document; null when there is none.
    static HWND FirstViewWindow(CDocument* document);
    void showFrame(CDocument* document, BOOL& shown, int show);
    // A unique file in the user's tmp folder, made empty and owned by the caller; empty when none can be had.
    static std::string makeTempFile(const std::string& stem);
    // The percent window of a long operation.
    void OpenPercentWindow(const std::string& caption);
    void ClosePercentWindow();
    // Writes a new survey file at target from source: the given line records, source's channel section, then
    // the data of each channel not marked deleted in display order, by writeChannel, each after its percent went
    // to the percent window (opened with caption, or given it). The target is replaced only when all of it was
    // written. 1 done; 0 when the file could not be made (nothing in failure) or a write failed (its text in
    // failure). The percent window is closed in every case.
    using ChannelWriter = std::function<void(CStdioFile& out, const KVChannelStruct& channel)>;
    int WriteNewSurvey(const std::string& target, CKVFileUtil& source, const std::vector<KVProfileStruct>& lines,
                       const std::string& caption, const ChannelWriter& writeChannel, std::string* failure = nullptr);
    // Copies source to target with the percent window; nonzero on success, else the system error code in error.
    // A scratch copy is a new work copy: an existing target is an error (EEXIST) and stays as it is, and the copy
    // is made in place without waiting for the disk (a crash loses only scratch; the user's file is untouched).
    // Otherwise the target is replaced, through the atomic writer, only when complete.
    int CopyFileWithProgress(std::string source, std::string target, long& error, bool scratch = false);

    struct StatisticsEntry {
        KVStatistics statistics;
        BOOL valid = FALSE;
    };

    CDocument* ssDocument;
    CDocument* plotterDocument;
    CDocument* gridDocument;
    std::string fileName;  // the survey file as opened
    std::string workFileName;  // the work copy; the survey file itself for a read-only session
    BOOL readOnly;
    bool ownWorkCopy;  // workFileName is a copy this session made and still has
    std::unique_ptr<CPlotterAppData> plotterAppData;
    std::unique_ptr<CGridAppData> gridAppData;
    std::unique_ptr<CUndoInfoStack> undoStack;
    std::vector<StatisticsEntry> statistics;
    std::unique_ptr<CPercentDialog> percentDialog;
};
