#pragma once
// Scintrex CG3 gravity meter dumps: blocks of a dashed header (line name, date), a column header and station
// lines, each followed by an "A" line of the height where the meter records one. One line per block of the
// survey file, one location per station, one channel per picked column and a "Date" channel.
#include <string>
#include <vector>

#include "kv/core/KVDateTime.h"
#include "kv/core/KVFileUtil.h"
#include "kv/exchange/import_output.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

constexpr UINT IDD_CG3_DUMP = 4062;

class CCG3DumpDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CCG3DumpDlg(const std::vector<std::string>& columns, std::vector<int>& flags, CWnd* parent = nullptr);

    int m_sortByTime = 1;
    int m_dateTemplate = 1;
    int m_timeTemplate = 1;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnAdd();
    void OnRemove();
    void OnDateFormat();
    void OnTimeFormat();
    void OnImport();
    void OnHelp();

    CListBox m_inFile, m_toImport;
    CComboBox m_dates, m_times;

private:
    void fill();
    const std::vector<std::string>& m_columns;
    std::vector<int>& m_flags;
};

class CCG3DumpReader {
public:
    CCG3DumpReader();
    virtual ~CCG3DumpReader();

    void SetFileName(const std::string& path) { m_path = path; }
    // The import's private folder for the temporary channel files.
    std::string scratchFolder;
    int Import(CKVFileUtil* out);

    struct Block {
        std::string name;
        std::string date;
        long stations = 0;
        std::size_t columnHeader = 0;  // index of the block's column header line
    };
    // The dump as read: blocks, the column list of the first block and whether A lines follow the stations.
    bool ReadDump(const std::string& text);
    const std::vector<Block>& Blocks() const { return m_blocks; }
    const std::vector<std::string>& Columns() const { return m_columns; }
    std::vector<int>& Flags() { return m_flags; }
    bool HasALines() const { return m_aLines; }
    // The survey channels of the flagged columns, then "Date".
    void BuildChannels(int dateTemplate, int timeTemplate);
    const std::vector<KVChannelStruct>& Channels() const { return m_channels; }
    // The import with the columns picked and the formats chosen.
    int ImportWithSettings(CKVFileUtil* out, bool sortByTime);
    // Station lines skipped for their number of values, and the line number (from 1) of the first.
    int SkippedLines() const { return m_skipped; }
    int FirstSkippedLine() const { return m_firstSkipped; }

private:
    bool writeChannelFiles(kvx::CChannelFiles& files);
    std::string m_path;
    std::vector<std::string> m_lines;
    std::vector<Block> m_blocks;
    std::vector<std::string> m_columns;
    std::vector<int> m_flags;
    bool m_aLines = false;
    std::vector<KVChannelStruct> m_channels;
    std::vector<int> m_channelColumn;  // column of each channel (-1: Height from A lines, -2: Date)
    int m_dateTemplate = 1, m_timeTemplate = 1;
    int m_timeChannel = -1;
    int m_skipped = 0, m_firstSkipped = 0;
    CKVDateTime m_dateTime;
};
