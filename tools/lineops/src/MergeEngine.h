#pragma once
// The merge of two survey files by a shared base channel, run on a worker thread. The union writes a new file
// holding the records of both files in base order; the update writes values of file 2 into channels of file 1
// (its work copy). The worker reports to its window with UM_TEXT: "MESSAGE" and "PERCENT" sent (wParam the
// value text, lParam the keyword), "DONE", "TERMINATED" and "NO_ORDER" posted (lParam the keyword). It stops
// at the cancel flag that its dialog owns.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "kv/core/KVFileUtil.h"
#include "kv/message.h"

class CMergeFilesDlg;

enum MergeMode { MM_UNION = 0, MM_UPDATE = 1 };

// What an update column does with a matched value.
enum UpdateMode { UPD_NEW_CHANNEL = -1, UPD_REPLACE = 0, UPD_AVERAGE = 1, UPD_REPLACE_NO_DATA = 2 };

// One chosen update: the target channel of file 1 (-1: a new channel), the source channel of file 2, the mode.
struct UpdateColumn {
    int file1Channel = -1;
    int file2Channel = -1;
    int mode = UPD_NEW_CHANNEL;
    bool operator==(const UpdateColumn&) const = default;
};

// Update: entry i is the file-2 line searched for file-1 line i (empty: every line is searched). Union with line
// pairs: one entry more than file 1 has lines, entry i + 1 the file-2 line paired with file-1 line i (-1 none).
using LineLinkTable = std::vector<int>;

// Where a result record of the union comes from.
using MergeCode = std::uint16_t;
constexpr MergeCode MC_FILE1 = 0, MC_FILE2 = 1, MC_BOTH = 2;

class CMergeEngine {
public:
    explicit CMergeEngine(CMergeFilesDlg* dialog);
    // An engine that reports to any window (the dialog's, or a test's).
    explicit CMergeEngine(HWND window);
    virtual ~CMergeEngine();

    // The worker's body: the update, the union of line pairs or the union of whole files, ending with one of
    // the posted keywords.
    void Run();
    void UpdateFile1();

    // ---- set by the dialog before the worker starts
    CMergeFilesDlg* m_dialog = nullptr;
    HWND m_window = nullptr;
    int m_mode = MM_UNION;
    CKVFileUtil* m_file1 = nullptr;
    CKVFileUtil* m_file2 = nullptr;
    CKVFileUtil* m_result = nullptr;  // union only
    int m_base1 = 0, m_base2 = 0;  // file channel indexes
    int m_precision = 6;  // digits after the point: eps = 10^-precision
    std::atomic<int>* m_cancel = nullptr;
    bool m_interpolate = false;  // union: "Interpolate Channels"
    bool m_keepOneLine = true;  // union
    int m_splitSize = 0;  // union: records per result line
    int m_lineBounds = -1;  // union: 0 split at N, 1 keep the bounds of file 1's lines, -1 none
    bool m_interpolateNotFound = false;  // update
    const std::vector<UpdateColumn>* m_columns = nullptr;  // update
    const LineLinkTable* m_links = nullptr;
    bool m_linePairs = false;  // union: either file has two or more lines

    // ---- outcome
    // The system's text of the write that stopped the merge (empty when none failed).
    std::string m_failure;

    // ---- union state (kept for inspection)
    std::vector<MergeCode> m_codes;
    std::vector<long> m_lineStart, m_lineEnd;  // whole files: first and last merged record of each result line

private:
    struct Pair;
    double eps() const;
    bool cancelled() const;
    void send(const char* keyword, const std::string& value);
    void post(const char* keyword);
    bool writeBlock(const void* data, std::size_t bytes);

    int GetBaseOrder(CKVFileUtil* file, int channel, std::vector<double>& values);
    void BuildMergeCodes(const double* b1, long n1, const double* b2, long n2, int direction,
                         std::vector<MergeCode>& codes) const;
    void MapFile1LineBounds();
    bool BuildResultLines();
    bool BuildResultChannels();
    // Header and data of the result from the pairs (one pair holding the whole files, or one per line pair).
    bool WriteMergedData(const std::vector<Pair>& pairs, const std::vector<double>& base1,
                         const std::vector<double>& base2, bool compact);
    void CompactToLineBounds(std::vector<char>& block, std::size_t recordBytes) const;
    void UnionOfWholeFiles();
    void UnionOfLinePairs();
    // Finishes a union: closes the result and posts the outcome.
    void endUnion(bool written);
};

// The worker thread function: runs the engine and returns 1.
unsigned MergeThreadProc(void* engine);
