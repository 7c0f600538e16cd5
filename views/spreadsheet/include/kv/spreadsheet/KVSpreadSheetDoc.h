#pragma once
// The spreadsheet document. It owns no data: it stands for one open survey file (a CFileSession of the program's
// session list) and is the adapter through which the spreadsheet view and its tools read and change that file.
// Grid coordinates: column 0 is the Index column and column c >= 1 the channel at display position c - 1; row 0
// is the header row and row r >= 1 location r - 1 of the session's current line.
#include <cstdint>
#include <string>
#include <vector>

#include "kv/core/FileSession.h"
#include "kv/export.h"
#include "kv/ui/doc.h"

// One cell's value in the out-value of its element type (int and long in l, short in i).
struct KVCellValue {
    float f = 0;
    double d = 0;
    int i = 0;
    std::int32_t l = 0;
    std::string s;
    DataType type = static_cast<DataType>(-1);
};

class KV_EXPORT CKVSpreadSheetDoc : public CDocument {
public:
    CKVSpreadSheetDoc();
    ~CKVSpreadSheetDoc() override;

    void SetTitle(const std::string& title) override;
    // Takes the application's active session; fails (nothing stored) when no session is active.
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(const std::string& path) override;
    // A close request only hides the document's frames and tells the session so.
    void OnCloseDocument() override;
    // The frame's close box comes here: the frame is hidden, never closed.
    BOOL CanCloseFrame(CFrameWnd* frame) override;
    // The real close: frames, views and the document go.
    void CloseDocument();

    CFileSession* GetSession() const { return m_session; }
    // Whether the session is still one of the program's (a session that ended leaves no document behind, but a
    // document its session never knew of outlives it).
    bool HasLiveSession() const;
    int GetSessionIndex() const { return m_sessionIndex; }
    void SetSessionIndex(int index) { m_sessionIndex = index; }
    // Binds the document to a session directly (the program does it through OnNewDocument).
    void Attach(CFileSession* session, int index)
    {
        m_session = session;
        m_sessionIndex = index;
    }

    // ---- sizes
    int GetColumnCount() const;
    long GetRowCount() const;
    int GetProfileCount() const;
    long GetProfileLocationNum(int line) const;
    long GetTotalLocationNum() const;
    int GetVisibleProfilesNumber() const;
    int GetUnDeletedChannelNumber() const;
    int GetChannelNumber() const;

    // ---- names
    std::string GetColumnTitle(int column) const;
    std::string GetColumnName(int column) const;
    std::string GetColumnUnits(int column) const;
    std::string GetChannelName(int fileIndex) const;
    std::string GetProfileName(int line) const;
    std::string GetFileName() const;
    SVYFileMode GetFileMode() const;

    // ---- cells
    void GetCellData(int column, long row, float& f, double& d, int& i, std::int32_t& l, std::string& s,
                     DataType& type);
    void GetProfileCellData(int line, int column, long row, float& f, double& d, int& i, std::int32_t& l,
                            std::string& s, DataType& type);
    // A cell of any line (line -1: the current one) as GetCellData or GetProfileCellData reads it.
    KVCellValue ReadCell(int line, int column, long row);
    int IsRowDeleted(long location) const;
    void WriteColumnData(const std::string* texts, long count, int column, int line, int start);
    // The number of GetCellData and GetProfileCellData calls so far (what a repaint costs).
    std::uint64_t CellReads() const { return m_cellReads; }

    // ---- channel format (by grid column unless named otherwise)
    DataType GetColumnDataType(int column) const;
    DisplayFormat GetColumnDisplayFormat(int column) const;
    int GetColumnTemplate(int column) const;
    int GetColumnDecimals(int column) const;
    int GetColumnWidth(int column) const;
    void GetCurrentColumnFormat(DisplayFormat& format, int& decimals) const;
    void SetChannelFormat(DisplayFormat format, int decimals, int channel);
    void SetChannelNumDecPlaces(int channel, int decimals);
    void SetChannelTemplateFormat(int channel, int templateFormat);

    // ---- channel structure
    void SetChannelFullName(int column, const std::string& name, const std::string& units);
    void InsertColumn(int column, DataType type, const std::string& name, const std::string& units);
    void InsertCharColumn(int column, const std::string& name, const std::string& units, int width);
    int IsColumnDeleted(int column) const;
    int DeleteColumn(int column, int mark);
    int IsChannelMarkedToDelete(int position) const;
    int GetFileChanIndex(int position) const;

    // ---- position
    int GetCurrentProfile() const;
    long GetCurrentLocation() const;
    long GetPreviousLocation() const;
    void SetPreviousLocation(long location);
    // Also tells the plotter and the grid view.
    void SetCurrentLocation(long location);
    int GetCurrentColumnIndex() const;
    void GetCurrentPosition(long& current, long& previous, int& position) const;
    // Column 0 changes nothing.
    void SetCurrentColumn(int column);
    static int GetActiveSessionIndex();
    BOOL IsSpreadSheetShown() const;

    // ---- the other views
    void PlotCurrentColumn();
    void RemoveCurrentColumnFromPlot();
    void GridCurrentColumn();
    int GetCurveNumber() const;
    int GetCurveColumnIndex(int curve) const;
    // Whether a plotter curve from the second one on shows the channel at a display position.
    bool IsPlottedBeyondFirstCurve(int position) const;
    COLORREF GetCurveColor(int curve) const;
    int GetGridColumnIndex() const;

    // ---- statistics of the current channel
    void GetSelectionStatistics(const long* rows, long count, KVStatistics& out);
    void GetTotalStatistics(KVStatistics& out);

    // ---- edits
    // Checks a text for the channel of a column and converts it to the form the session stores; 0 when refused
    // (the text is then left as it was).
    int CheckCellText(std::string& text, int column) const;
    // The refusals of a value typed or pasted for a column beyond the format's own check: an empty text in a
    // numeric channel, and in a fixed, scientific or unformatted one a text without "*" that is not one number
    // from end to end (blanks around it trimmed). 0 when refused.
    int IsValueTextAccepted(const std::string& text, int column) const;
    // Turns a pasted cell into the text to store for a column: "*" (the missing value) for a numeric channel
    // when it is empty, not one number (fixed, scientific, no format) or not of the channel's date, time or
    // degree template; 0 then.
    int ConvertPastedText(std::string& text, int column) const;
    // Writes the text over the current block of the current channel ("*" in a numeric channel: the missing
    // value, whatever the format); 0 when refused.
    int ApplyCellText(std::string text);
    // Writes texts into locations of a line in the channel at a display position; a refused text is stored as
    // the missing value.
    void WriteColumnTexts(int line, const long* locations, std::vector<std::string> texts, long count, int position);
    void SelectSingleRow(long location);
    void AddSelectedRow(long location);
    void KeepLastSelectedRow();
    void ClearSelectedRows();
    void MarkSelectedLocations(int mark);
    // Averages rows of the current line into the first of them through the line-operations library, with undo.
    void AverageSelectedRows();
    // Inserts records and opens the file again; nothing when the file may not be changed.
    void InsertDataRecords(int line, int location, int count, std::vector<int>& lines);
    void ReloadFile(std::string path);

    // The stored value of a cell in a form that converts back to it exactly ("*" for the missing value, the
    // integer, "%.9g" of a float, "%.17g" of a double, the text as stored).
    std::string GetStoredCellText(int line, int position, long location);
    // The same of several locations of a line in the channel at a display position.
    std::vector<std::string> GetStoredCellTexts(int line, int position, const std::vector<long>& locations);
    // The same for count locations of a line from first on, read in one block.
    std::vector<std::string> GetStoredColumnTexts(int line, int position, long first, long count);
    // Pushes the undo record of a change of values: the channel at a display position (and the further display
    // positions, for a change over several columns) over the given locations of a line, previous and current
    // location being the block. Each cell is kept as GetStoredCellText gives it.
    void RecordStoredTexts(int line, int position, long previous, long current, const std::vector<long>& locations,
                           const std::vector<int>& furtherPositions = {});
    // Writes texts of that form back, as stored, into locations of a line in the channel at a display position
    // (locations outside the line are skipped); the plotter, the grid and the three views follow.
    void RestoreStoredTexts(int line, const long* locations, const std::string* texts, long count, int position);
    // Writes numbers from a location on, as they are (the missing value as itself), into a float or double
    // channel at a display position, as far as the line goes; the plotter, the grid and the three views follow.
    void WriteStoredNumbers(int line, long first, const std::vector<double>& values, int position);
    // Sends the refresh message to the spreadsheet, the plotter and the grid.
    void NotifyChannelData();

    // Set by the view before an averaging; the averaging stores the location that received the averages.
    long m_locationToSelect = -1;

private:
    // The plotter and the grid take the channel's new data; the three views are told.
    void channelWritten(int line, int channel);
    CFileSession* m_session = nullptr;
    int m_sessionIndex = -1;
    std::uint64_t m_cellReads = 0;
};
