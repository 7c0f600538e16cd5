// The grid view's per-line arrays of a session.
#include "kv/core/GridAppData.h"

#include <algorithm>
#include <cmath>

#include "kv/core/FileSession.h"
#include "session_values.h"

GridProfileData::GridProfileData() : line(0), count(0)
{
}

// X and Y take their size from values, which needs values to be declared before them, since
// members are initialised in declaration order. A zero or negative n gives empty arrays and a
// count of 0; otherwise the elements start as 0.0, not as missing values.
GridProfileData::GridProfileData(int l, long n)
    : line(l), values(static_cast<std::size_t>(n > 0 ? n : 0)), X(values.size()), Y(values.size()), count(n > 0 ? n : 0)
{
}

// Channel index -1 means that none is chosen yet. Later calls read the session through owner, so
// it must outlive their use.
CGridAppData::CGridAppData(CFileSession* owner) : m_owner(owner), m_xChannel(-1), m_yChannel(-1), m_dataChannel(-1)
{
}

CGridAppData::~CGridAppData() = default;

void CGridAppData::Initialize()
{
    // Dropping the old records first lets a repeated call rebuild the list instead of appending a
    // second set.
    DeallocateData();
    const int lines = m_owner->GetRealProfileNumber();
    // Records are added in line order, so a record's position equals its line number; the methods
    // that index m_records by line rely on this.
    for (int line = 0; line < lines; ++line)
        m_records.push_back(AllocateNewProfileData(line, m_owner->GetProfileLocationNum(line, 0)));
}

std::unique_ptr<GridProfileData> CGridAppData::AllocateNewProfileData(int line, long count)
{
    return std::make_unique<GridProfileData>(line, count);
}

// The member pointer selects which of the record's three arrays is filled, so one routine serves
// X, Y and values.
void CGridAppData::reload(GridProfileData& record, int channel, std::vector<double> GridProfileData::*array)
{
    std::vector<double>& out = record.*array;
    long count = 0;
    if (channel < 0 || channel >= m_owner->GetChannelNumber()) {
        // A channel not chosen has no values: the array is missing values over the whole line, and the arrays
        // read from the chosen channels stay as they are.
        count = m_owner->GetProfileLocationNum(record.line, 0);
        out.assign(static_cast<std::size_t>(std::max(count, 0L)), 1e30);
    } else {
        double* raw = nullptr;
        m_owner->FillDblArrTotalChanData(channel, count, raw, 0, record.line);
        // The array handed back through raw belongs to this code; the owner releases it with
        // delete[] on every way out.
        std::unique_ptr<double[]> owned(raw);
        // Without an array no count can be trusted, so the line is treated as empty.
        if (!raw) count = 0;
        out.resize(static_cast<std::size_t>(count));
        // Every magnitude from 1e30 up becomes exactly 1e30, so -1e30 and 5e30 both end as the one
        // missing marker.
        for (long k = 0; k < count; ++k) out[static_cast<std::size_t>(k)] = std::fabs(raw[k]) >= 1e30 ? 1e30 : raw[k];
    }
    // The record keeps one count for its three arrays; an array read shorter than another is padded as missing.
    record.count = count;
    // The resize also cuts: if 3 values were read and another array held 5, its last 2 go.
    for (auto* other : {&record.values, &record.X, &record.Y})
        if (other != &out) other->resize(static_cast<std::size_t>(count), 1e30);
}

void CGridAppData::reloadAll(int channel, std::vector<double> GridProfileData::*array)
{
    for (auto& record : m_records) reload(*record, channel, array);
}

// Reads from the session only the arrays whose channel index differs from the current one.
void CGridAppData::SetChannelIndex(int x, int y, int data)
{
    if (x != m_xChannel) {
        m_xChannel = x;
        reloadAll(x, &GridProfileData::X);
    }
    if (y != m_yChannel) {
        m_yChannel = y;
        reloadAll(y, &GridProfileData::Y);
    }
    if (data != m_dataChannel) {
        m_dataChannel = data;
        reloadAll(data, &GridProfileData::values);
    }
}

// Reads one role's array again although its channel index is unchanged, a case SetChannelIndex
// skips. 0 is X, 1 is Y, 2 is the data; other numbers do nothing.
void CGridAppData::RefreshChannelData(int which)
{
    switch (which) {
    case 0: reloadAll(m_xChannel, &GridProfileData::X); break;
    case 1: reloadAll(m_yChannel, &GridProfileData::Y); break;
    case 2: reloadAll(m_dataChannel, &GridProfileData::values); break;
    default: break;
    }
}

void CGridAppData::RefreshProfileChanData(int line, int channel)
{
    if (line < 0 || line >= static_cast<int>(m_records.size())) return;
    GridProfileData& record = *m_records[static_cast<std::size_t>(line)];
    if (channel == m_xChannel)
        reload(record, channel, &GridProfileData::X);
    else if (channel == m_yChannel)
        reload(record, channel, &GridProfileData::Y);
    else if (channel == m_dataChannel)
        reload(record, channel, &GridProfileData::values);
}

// The cells carry no line of their own here: all are taken as cells of the session's current line.
void CGridAppData::RefreshData(const KVCell* cells, long count)
{
    for (long k = 0; k < count; ++k) {
        const int channel = cells[k].channel;
        if (channel != m_xChannel && channel != m_yChannel && channel != m_dataChannel) continue;
        double v;
        // A cell that gives no number leaves the stored value as it was.
        if (!kvcore::CellAsDouble(*m_owner, m_owner->GetCurrentProfile(), channel, cells[k].location, v)) continue;
        ChangeData(channel, m_owner->GetCurrentProfile(), cells[k].location, v);
    }
}

void CGridAppData::ChangeData(int channel, int line, long location, double value)
{
    for (auto& record : m_records) {
        if (record->line != line) continue;
        if (location < 0 || location >= record->count) return;
        const auto at = static_cast<std::size_t>(location);
        // The three tests are independent, so a channel chosen for several roles is updated in
        // each of its arrays.
        if (channel == m_dataChannel && at < record->values.size()) record->values[at] = value;
        if (channel == m_xChannel && at < record->X.size()) record->X[at] = value;
        if (channel == m_yChannel && at < record->Y.size()) record->Y[at] = value;
        return;
    }
}

// The value at location becomes the first of the new line: with 10 values and location 4, the
// first line keeps 0 to 3 and the second gets 6. Locations that would leave either part empty are
// refused.
void CGridAppData::SplitProfileAtLocation(int line, long location)
{
    if (line < 0 || line >= static_cast<int>(m_records.size())) return;
    GridProfileData& first = *m_records[static_cast<std::size_t>(line)];
    if (location <= 0 || location >= first.count) return;
    auto second = std::make_unique<GridProfileData>();
    second->line = line + 1;
    second->count = first.count - location;
    for (auto array : {&GridProfileData::values, &GridProfileData::X, &GridProfileData::Y}) {
        std::vector<double>& from = first.*array;
        // The limit keeps the iterator inside an array shorter than location; its second part is
        // then empty.
        const auto cut = std::min(from.size(), static_cast<std::size_t>(location));
        (*second.*array).assign(from.begin() + static_cast<std::ptrdiff_t>(cut), from.end());
        from.resize(cut);
    }
    first.count = location;
    m_records.insert(m_records.begin() + line + 1, std::move(second));
    for (std::size_t r = static_cast<std::size_t>(line) + 2; r < m_records.size(); ++r) ++m_records[r]->line;
}

// Appends the following line to this one and removes it; the last line has none to join. The
// location is not used.
void CGridAppData::JoinProfileAtLocation(int line, long)
{
    if (line < 0 || line + 1 >= static_cast<int>(m_records.size())) return;
    GridProfileData& first = *m_records[static_cast<std::size_t>(line)];
    GridProfileData& second = *m_records[static_cast<std::size_t>(line) + 1];
    for (auto array : {&GridProfileData::values, &GridProfileData::X, &GridProfileData::Y}) {
        std::vector<double>& to = first.*array;
        // Padding to the full count first keeps the arrays aligned: with 4 values in the first
        // line, the second line's values start at position 4 in all three.
        to.resize(static_cast<std::size_t>(first.count), 1e30);
        const std::vector<double>& from = second.*array;
        to.insert(to.end(), from.begin(), from.end());
        to.resize(static_cast<std::size_t>(first.count + second.count), 1e30);
    }
    first.line = line;
    // The count must be added before the erase, which destroys the record that second refers to.
    first.count += second.count;
    m_records.erase(m_records.begin() + line + 1);
    for (std::size_t r = static_cast<std::size_t>(line) + 1; r < m_records.size(); ++r) --m_records[r]->line;
}

void CGridAppData::DeallocateData()
{
    m_records.clear();
}

int CGridAppData::GetDataChannelIndex() const
{
    return m_dataChannel;
}
int CGridAppData::GetXChannelIndex() const
{
    return m_xChannel;
}
int CGridAppData::GetYChannelIndex() const
{
    return m_yChannel;
}

int CGridAppData::GetRecordCount() const
{
    return static_cast<int>(m_records.size());
}

// The record stays owned by this object. The pointer survives a split, but not a join that removes
// the record, nor Initialize or DeallocateData.
GridProfileData* CGridAppData::GetRecord(int index)
{
    return index >= 0 && index < GetRecordCount() ? m_records[static_cast<std::size_t>(index)].get() : nullptr;
}

const GridProfileData* CGridAppData::GetRecord(int index) const
{
    return index >= 0 && index < GetRecordCount() ? m_records[static_cast<std::size_t>(index)].get() : nullptr;
}
