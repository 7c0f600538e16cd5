#pragma once
// The column text reader: ASCII XYZ, CSV and station files, CG5 dumps and the XYZ texts the GPX and IPR readers
// make. Each data line is one location; lines are marked by LINE headers or by the values of a label column.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kv/core/KVDateTime.h"
#include "kv/exchange/import_channel.h"
#include "kv/exchange/import_output.h"
#include "kv/exchange/line_source.h"
#include "kv/message.h"

class CKVFileUtil;
class CImportProgressDlg;

class CAsciiFileReader {
public:
    CAsciiFileReader();
    virtual ~CAsciiFileReader();

    int csv = 0;
    int cg5 = 0;
    int SeaSpyMode = -1;
    // The import's private folder for the temporary files; when empty the reader makes one of its own.
    std::string scratchFolder;

    // Opens the source and reads the preview; 0 when it cannot be opened or holds nothing to import.
    int OpenAsciiFile(const std::string& source);
    int OpenSource();
    void ReadPreviewLines();
    // The whole import into out (a survey file created empty): the settings dialog, then the output.
    int ImportColumns(CKVFileUtil* out);
    // The import with the settings already made (the channel table filled): the line pass, then the output.
    int ImportWithSettings(CKVFileUtil* out, int rowsToSkip, int lineLabelColumn);
    void ScanLinesByKeyword();
    void ScanLinesByColumn(int column);
    static std::string GetLineNameFromHeader(const std::string& header);
    void GetLineInfo(int index, std::string& name, long& locations, std::int64_t& end) const;
    void CloseSource();

    // SeaSPY (Marine Magnetics) logs: record lines beginning with "*", their sensor groups and positions made
    // into blank-separated columns, all in the one line "LINE 1".
    int OpenSeaSpyFile(const std::string& source);
    int CheckSeaSpyFormat();
    void ReadSeaSpyPreview();
    std::string NormalizeSeaSpyRecord(std::string_view record) const;
    // A record line: it begins with "*" and holds no LINE header word.
    static bool IsSeaSpyRecord(std::string_view line);
    // Decimal year of a date of two-digit year and three-digit day ("07.123", "07123"); hours of a time
    // HH:MM:SS.T. A text of another layout gives the missing value 1e30.
    static double SeaSpyDateToDouble(std::string_view text);
    static double SeaSpyTimeToDouble(std::string_view text);
    int ImportSeaSpy(CKVFileUtil* out);
    int SeaSpyRecordCount() const { return m_recordCount; }
    static const char* SeaSpyLabels(int mode);

    const std::vector<std::string>& PreviewLines() const { return m_preview; }
    std::vector<kvx::ImportChannel>& Channels() { return m_channels; }
    const std::vector<kvx::ImportLineRecord>& Lines() const { return m_lines; }
    // The file percentage of a position.
    static int FilePercent(std::int64_t position, std::int64_t length);

protected:
    bool dataPass(kvx::CChannelFiles& files, CImportProgressDlg* progress);
    // The survey file from the line table and the channel table, with pass filling the temporary files.
    int buildOutput(CKVFileUtil* out, CImportProgressDlg& progress,
                    const std::function<bool(kvx::CChannelFiles&)>& pass);
    // Fills the preview with the first 40 lines (without trailing blanks) that take keeps, as take makes them.
    void readPreview(const std::function<bool(std::string_view, std::string&)>& take);
    bool seaSpyDataPass(kvx::CChannelFiles& files, CImportProgressDlg* progress);
    // Converts token t by the type of entry i and appends it to temporary file i.
    void appendElement(kvx::CChannelFiles& files, std::size_t i, std::string_view t, std::string& text);
    int m_recordCount = 0;
    int m_interpolated = 0;

    CKVFileUtil* m_output = nullptr;
    kvx::CLineSource m_source;
    int m_opened = 0;
    std::string m_path;
    int m_channelCount = 0;
    std::int64_t m_dataStart = 0;
    std::vector<kvx::ImportLineRecord> m_lines;
    std::vector<kvx::ImportChannel> m_channels;
    CKVDateTime m_dateTime;
    CKVGeographic m_geographic;
    std::vector<std::string> m_preview;
    int m_previewLimit = 40;
    std::vector<std::int64_t> m_previewPositions;
};
