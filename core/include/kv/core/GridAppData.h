#pragma once
// The values the grid view grids and maps for one session: for every line of the file, the X, the Y and the data
// value of each location, taken from three channels the grid view chooses. Record i stands for line i.
#include <memory>
#include <vector>

#include "kv/core/KVFileUtil.h"
#include "kv/export.h"

class CFileSession;

// One line's arrays. Each record owns its arrays; missing values are stored as exactly 1e30.
struct KV_EXPORT GridProfileData {
    GridProfileData();
    GridProfileData(int line, long count);

    int line;
    std::vector<double> values;
    std::vector<double> X;
    std::vector<double> Y;
    long count;
};

class KV_EXPORT CGridAppData {
public:
    explicit CGridAppData(CFileSession* owner);
    virtual ~CGridAppData();
    CGridAppData(const CGridAppData&) = delete;
    CGridAppData& operator=(const CGridAppData&) = delete;

    // One record per line of the file (deleted lines included), sized to the line; the arrays are not read.
    void Initialize();
    static std::unique_ptr<GridProfileData> AllocateNewProfileData(int line, long count);
    // Stores each of the three channels that changed and reloads its arrays.
    void SetChannelIndex(int x, int y, int data);
    // 0 reloads the X arrays, 1 the Y arrays, 2 the data arrays; other values do nothing.
    void RefreshChannelData(int which);
    void RefreshProfileChanData(int line, int channel);
    void RefreshData(const KVCell* cells, long count);
    void ChangeData(int channel, int line, long location, double value);
    // The record of the line is cut at location; the records after it move up by one line.
    void SplitProfileAtLocation(int line, long location);
    // The records of the line and the next one become one.
    void JoinProfileAtLocation(int line, long location);
    void DeallocateData();
    int GetDataChannelIndex() const;
    int GetXChannelIndex() const;
    int GetYChannelIndex() const;

    // The records in line order.
    int GetRecordCount() const;
    GridProfileData* GetRecord(int index);
    const GridProfileData* GetRecord(int index) const;

protected:
    void reload(GridProfileData& record, int channel, std::vector<double> GridProfileData::*array);
    void reloadAll(int channel, std::vector<double> GridProfileData::*array);

    CFileSession* m_owner;
    int m_xChannel;
    int m_yChannel;
    int m_dataChannel;
    std::vector<std::unique_ptr<GridProfileData>> m_records;
};
