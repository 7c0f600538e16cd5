#pragma once
// The session of one open survey file. The program keeps one per opened file; the views and tools of that file
// read and edit it only through the session. A file opened for writing is never edited in place: the session
// works on a numbered copy in the user's Kavrel "tmp" folder and Save rewrites the file from it. A file opened
// read-only is read in place and written only through Save As.
#include <memory>
#include <string>
#include <vector>

#include "kv/core/KVFileUtil.h"
#include "kv/core/UndoInfo.h"
#include "kv/core/types.h"
#include "kv/export.h"
#include "kv/sys/types.h"

class CDocument;
class CPercentDialog;

// Statistics of one channel over a set of locations.
struct KVStatistics {
    long count = 0;    // values considered (deleted locations already left out)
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

    // ---- documents
    void SetSSDocument(CDocument* document);
    CDocument* GetSSDocument() const;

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
    int currentProfile;    // current line (file order, deleted lines included)
    long prevLocation;     // the other end of the selected block of the current line
    long currentLocation;  // current location of the current line
    int currentChannel;    // file index of the current channel
    BOOL changed;          // the work copy differs from the saved file
    std::string lastSaveAsName;     // the survey file written by the last SaveFileAs, else empty
    KVUndoInfo undoInfo;            // where callers assemble a record before pushing it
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
    // The percent window of a long operation.
    void OpenPercentWindow(const std::string& caption);
    void ClosePercentWindow();
    // Copies source to target with the percent window; nonzero on success, else the system error code in error.
    // With mustBeNew an existing target is an error (EEXIST) and stays as it is.
    int CopyFileWithProgress(std::string source, std::string target, long& error, bool mustBeNew = false);

    struct StatisticsEntry {
        KVStatistics statistics;
        BOOL valid = FALSE;
    };

    CDocument* ssDocument;
    CDocument* plotterDocument;
    CDocument* gridDocument;
    std::string fileName;      // the survey file as opened
    std::string workFileName;  // the work copy; the survey file itself for a read-only session
    BOOL readOnly;
    bool ownWorkCopy;          // workFileName is a copy this session made and still has
    std::unique_ptr<CUndoInfoStack> undoStack;
    std::vector<StatisticsEntry> statistics;
    std::unique_ptr<CPercentDialog> percentDialog;
};
