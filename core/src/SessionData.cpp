// The session's cells, channels, statistics and lines: reads pass through to the file access object; writes
// also keep the plotter settings and grid data in step, set the changed flag and reset the cached statistics.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kv/core/FileSession.h"
#include "kv/user_messages.h"

namespace {

constexpr double kFloatLimit = 3.4028234663852886e38;

bool nearMissing(double v) { return std::fabs(v - KV_MISSING_DOUBLE) < KV_FLOAT_MISSING_TOLERANCE; }

// The leading decimal number of a text; 0 when it starts with none.
double leadingNumber(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// One element of a numeric channel from a text; "*" (the whole text) gives the type's missing value, as does a
// number outside the type's range.
void textToElement(DataType type, const std::string& text, unsigned char* out)
{
    const bool missing = text == "*";
    switch (type) {
    case DT_FLOAT: {
        const double v = missing ? KV_MISSING_DOUBLE : std::strtod(text.c_str(), nullptr);
        const float f = (missing || std::fabs(v) > kFloatLimit) ? KV_MISSING_FLOAT : static_cast<float>(v);
        std::memcpy(out, &f, 4);
        break;
    }
    case DT_DOUBLE: {
        const double v = missing ? KV_MISSING_DOUBLE : std::strtod(text.c_str(), nullptr);
        std::memcpy(out, &v, 8);
        break;
    }
    case DT_INT:
    case DT_LONG: {
        const long long v = missing ? KV_MISSING_INT : std::strtoll(text.c_str(), nullptr, 10);
        const std::int32_t i =
            (v > KV_MISSING_INT || v < -KV_MISSING_INT) ? KV_MISSING_INT : static_cast<std::int32_t>(v);
        std::memcpy(out, &i, 4);
        break;
    }
    case DT_SHORT: {
        const long long v = missing ? KV_MISSING_SHORT : std::strtoll(text.c_str(), nullptr, 10);
        const std::int16_t s =
            (v > KV_MISSING_SHORT || v < -KV_MISSING_SHORT) ? KV_MISSING_SHORT : static_cast<std::int16_t>(v);
        std::memcpy(out, &s, 2);
        break;
    }
    default: break;
    }
}

void numberToElement(DataType type, double v, unsigned char* out)
{
    const bool missing = nearMissing(v) || std::isnan(v);
    switch (type) {
    case DT_FLOAT: {
        const float f = (!missing && v >= -kFloatLimit && v <= kFloatLimit) ? static_cast<float>(v) : KV_MISSING_FLOAT;
        std::memcpy(out, &f, 4);
        break;
    }
    case DT_DOUBLE: std::memcpy(out, &v, 8); break;
    case DT_INT:
    case DT_LONG: {
        const std::int32_t i = (!missing && v >= -2147483647.0 && v <= 2147483647.0)
                                   ? static_cast<std::int32_t>(std::trunc(v))
                                   : KV_MISSING_INT;
        std::memcpy(out, &i, 4);
        break;
    }
    case DT_SHORT: {
        const std::int16_t s =
            (!missing && v >= -32767.0 && v <= 32767.0) ? static_cast<std::int16_t>(std::trunc(v)) : KV_MISSING_SHORT;
        std::memcpy(out, &s, 2);
        break;
    }
    default: break;
    }
}

}  // namespace

// ------------------------------------------------------------------------------------------------ reads

void CFileSession::GetData(int channel, long location, float& f, double& d, int& i, std::int32_t& l, std::string& s,
                           DataType& type)
{
    fileAccess.GetData(channel, currentProfile, location, f, d, i, l, s, type);
}

void CFileSession::GetProfileData(int line, int channel, long location, float& f, double& d, int& i,
                                  std::int32_t& l, std::string& s, DataType& type)
{
    fileAccess.GetData(channel, line, location, f, d, i, l, s, type);
}

void CFileSession::FillDblArrTotalChanData(int channel, long& count, double*& values, int skipDeleted, int line)
{
    fileAccess.FillDblArrTotalChanData(channel, count, values, skipDeleted, line);
}

void CFileSession::FillCorArrTotalChanData(int channel, long& count, float*& f, double*& d, int*& i,
                                           std::int32_t*& l, char*& s, int skipDeleted, int line)
{
    fileAccess.FillCorArrTotalChanData(channel, count, f, d, i, l, s, skipDeleted, line);
}

void CFileSession::ReadChannelDataToArray(int line, int channel, float*& values, long& count, int skipDeleted)
{
    fileAccess.ReadChannelDataToArray(line, channel, values, count, skipDeleted);
}

long CFileSession::GetCurProfileLocNumber() const { return fileAccess.GetProfileLocationNum(currentProfile, 0); }

long CFileSession::GetProfileLocationNum(int line, int withoutDeleted) const
{
    return fileAccess.GetProfileLocationNum(line, withoutDeleted);
}

long CFileSession::GetTotalLocationNum(int withoutDeleted) const
{
    return fileAccess.GetTotalLocationNum(withoutDeleted);
}

long CFileSession::GetRealLocationIndex(int line, long n) const { return fileAccess.GetRealLocationIndex(line, n); }

int CFileSession::IsLocMarkedToDelete(int line, long location) const
{
    return fileAccess.IsLocMarkedToDelete(line, location);
}

int CFileSession::IsProfileLocMarkedToDelete(int line, long location) const
{
    return fileAccess.IsLocMarkedToDelete(line, location);
}

int CFileSession::IsLocOfCurrProfileMarkedToDelete(long location) const
{
    return fileAccess.IsLocMarkedToDelete(currentProfile, location);
}

// ------------------------------------------------------------------------------------------------ writes

void CFileSession::AlterData(int line, long* locations, std::string* values, long count, int channel)
{
    if (!fileAccess.AlterData(line, channel, locations, values, count)) return;
    std::vector<KVCell> cells(static_cast<std::size_t>(std::max(count, 0L)));
    for (long k = 0; k < count; ++k) cells[static_cast<std::size_t>(k)] = KVCell{locations[k], channel};
    if (plotterAppData) plotterAppData->RefreshData(cells.data(), count);
    if (gridAppData) gridAppData->RefreshProfileChanData(line, channel);
    changed = TRUE;
    InitializeStatArray(channel);
}

void CFileSession::AlterCurLocData(std::string value)
{
    const long first = std::min(prevLocation, currentLocation);
    const long last = std::max(prevLocation, currentLocation);
    std::vector<KVCell> cells;
    cells.reserve(static_cast<std::size_t>(last - first + 1));
    for (long k = first; k <= last; ++k) cells.push_back(KVCell{k, currentChannel});
    const double number = value.find('*') != std::string::npos ? KV_MISSING_DOUBLE : leadingNumber(value);
    const long n = static_cast<long>(cells.size());
    fileAccess.DoOperationWithCells(currentProfile, OT_ASSIGN, cells.data(), n, number);
    if (plotterAppData) plotterAppData->RefreshData(cells.data(), n);
    if (gridAppData) gridAppData->RefreshData(cells.data(), n);
    changed = TRUE;
    InitializeStatArray(currentChannel);
}

void CFileSession::WriteProfChanDataToFile(const std::string* values, long count, int channel, int line, int start)
{
    const int type = fileAccess.GetChannelDataType(channel);
    if (type < 0 || type > DT_SHORT || count < 0) return;
    const int width = std::max(fileAccess.GetChannelArraySize(channel), 1);
    std::vector<unsigned char> buffer;
    if (type == DT_TEXT) {
        buffer.assign(static_cast<std::size_t>(count) * static_cast<std::size_t>(width), ' ');
        for (long k = 0; k < count; ++k) {
            const std::string& text = values[k];
            std::memcpy(buffer.data() + static_cast<std::size_t>(k) * width, text.data(),
                        std::min(text.size(), static_cast<std::size_t>(width)));
        }
    } else {
        const int size = KVElementSize(type);
        buffer.resize(static_cast<std::size_t>(count) * size);
        for (long k = 0; k < count; ++k)
            textToElement(static_cast<DataType>(type), values[k], buffer.data() + static_cast<std::size_t>(k) * size);
    }
    fileAccess.WriteProfChanDataToFile(buffer.data(), buffer.size(), channel, line, start);
    changed = TRUE;
    InitializeStatArray(channel);
}

void CFileSession::WriteProfChanDataToFile(const double* values, long count, int channel, int line, int start)
{
    const int type = fileAccess.GetChannelDataType(channel);
    if (type < 0 || type > DT_SHORT || type == DT_TEXT || count < 0) return;
    const int size = KVElementSize(type);
    std::vector<unsigned char> buffer(static_cast<std::size_t>(count) * size);
    for (long k = 0; k < count; ++k)
        numberToElement(static_cast<DataType>(type), values[k], buffer.data() + static_cast<std::size_t>(k) * size);
    fileAccess.WriteProfChanDataToFile(buffer.data(), buffer.size(), channel, line, start);
    changed = TRUE;
    InitializeStatArray(channel);
}

void CFileSession::MarkLocation(int line, long location, int mark)
{
    fileAccess.MarkLocation(line, location, mark);
    if (plotterAppData) plotterAppData->RecalculateExtremes();
    changed = TRUE;
    InitializeStatArray(-1);
}

// ------------------------------------------------------------------------------------------------ channels

int CFileSession::GetChannelNumber() const { return fileAccess.GetChannelNumber(); }
int CFileSession::GetUnDeletedChannelNumber() const { return fileAccess.GetUnDeletedChannelNumber(); }
int CFileSession::GetFileChanIndex(int position) const { return fileAccess.GetFileChanIndex(position); }
int CFileSession::GetDisplayChanIndex(int fileIndex) const { return fileAccess.GetDisplayChanIndex(fileIndex); }
int CFileSession::GetCurrentChannel() const { return currentChannel; }
void CFileSession::SetCurrentChannel(int channel) { currentChannel = channel; }
int CFileSession::GetDisplayCurrentChanIndex() const { return fileAccess.GetDisplayChanIndex(currentChannel); }
void CFileSession::SetDisplayCurrentChannel(int position) { currentChannel = fileAccess.GetFileChanIndex(position); }
std::string CFileSession::GetChannelName(int channel) const { return fileAccess.GetChannelName(channel); }
std::string CFileSession::GetChannelUnits(int channel) const { return fileAccess.GetChannelUnits(channel); }
std::string CFileSession::GetChannelFullName(int channel) const { return fileAccess.GetChannelFullName(channel); }

void CFileSession::SetChannelFullName(int channel, std::string name, std::string units)
{
    fileAccess.SetChannelFullName(channel, std::move(name), std::move(units));
    changed = TRUE;
    SendMessageToApp(APP_SPREADSHEET, UM_CHANNEL_RENAMED, 0, 0);
}

DataType CFileSession::GetColumnDataType(int channel) const
{
    return static_cast<DataType>(fileAccess.GetChannelDataType(channel));
}

int CFileSession::GetChannelArraySize(int channel) const
{
    if (channel >= fileAccess.GetChannelNumber()) return -1;
    return fileAccess.GetChannelArraySize(channel);
}

RecordType CFileSession::GetChannelRecordType(int channel) const
{
    if (channel >= fileAccess.GetChannelNumber()) return RT_NOT_GIVEN;
    return static_cast<RecordType>(fileAccess.GetChannelRecordType(channel));
}

DisplayFormat CFileSession::GetChannelDisplayFormat(int channel) const
{
    return static_cast<DisplayFormat>(fileAccess.GetChannelDisplayFormat(channel));
}

void CFileSession::SetChannelDisplayFormat(int channel, DisplayFormat format)
{
    fileAccess.SetChannelDisplayFormat(channel, format);
    changed = TRUE;
}

int CFileSession::GetChannelNumDecPlaces(int channel) const { return fileAccess.GetChannelNumDecPlaces(channel); }

void CFileSession::SetChannelNumDecPlaces(int channel, int decimals)
{
    fileAccess.SetChannelNumDecPlaces(channel, decimals);
    changed = TRUE;
}

int CFileSession::GetChannelTemplateFormat(int channel) const
{
    return fileAccess.GetChannelTemplateFormat(channel);
}

void CFileSession::SetChannelTemplateFormat(int channel, int templateFormat)
{
    fileAccess.SetChannelTemplateFormat(channel, templateFormat);
    changed = TRUE;
}

void CFileSession::InsertColumn(int position, DataType type, std::string name, std::string units)
{
    if (!fileAccess.InsertColumn(position, type, std::move(name), std::move(units))) return;
    changed = TRUE;
    CreateTotalStatisticsArray();
}

void CFileSession::InsertCharColumn(int position, std::string name, std::string units, int width)
{
    if (!fileAccess.InsertCharColumn(position, std::move(name), std::move(units), width)) return;
    changed = TRUE;
    CreateTotalStatisticsArray();
}

int CFileSession::DeleteChannel(int position, int mark)
{
    const int done = fileAccess.DeleteChannel(position, mark);
    if (done) changed = TRUE;
    return done;
}

int CFileSession::DeleteFileChannel(int fileIndex, int mark)
{
    if (fileIndex < 0) return 0;
    const int done = fileAccess.DeleteFileChannel(fileIndex, mark);
    if (done) changed = TRUE;
    return done;
}

int CFileSession::IsChannelMarkedToDelete(int position) const
{
    return fileAccess.GetFileChanIndex(position) < 0 ? 0 : fileAccess.IsChannelMarkedToDelete(position);
}

int CFileSession::IsFileChannelMarkedToDelete(int fileIndex) const
{
    return fileIndex < 0 ? 0 : fileAccess.IsFileChannelMarkedToDelete(fileIndex);
}

// ------------------------------------------------------------------------------------------------ statistics

void CFileSession::InitializeStatArray(int channel)
{
    if (channel < 0) {
        for (StatisticsEntry& e : statistics) e = StatisticsEntry{};
    } else if (channel < static_cast<int>(statistics.size())) {
        statistics[static_cast<std::size_t>(channel)] = StatisticsEntry{};
    }
}

void CFileSession::CalculateStatistics(const double* values, long n, KVStatistics& out) const
{
    out = KVStatistics{};
    out.count = n;
    double sum = 0.0;
    long k = 0;
    auto missing = [](double v) { return std::fabs(v - KV_MISSING_DOUBLE) <= 1e-4 || std::fabs(v) >= 1e30; };
    for (long j = 0; j < n; ++j) {
        const double v = values[j];
        if (missing(v) || std::isnan(v)) {
            ++out.missing;
            continue;
        }
        if (k == 0) out.minimum = out.maximum = v;
        out.minimum = std::min(out.minimum, v);
        out.maximum = std::max(out.maximum, v);
        sum += v;
        ++k;
    }
    if (k == 0) {
        out.minimum = out.maximum = out.mean = out.standardDeviation = KV_MISSING_DOUBLE;
        return;
    }
    out.mean = sum / static_cast<double>(k);
    double s = 0.0;
    for (long j = 0; j < n; ++j) {
        const double v = values[j];
        if (missing(v) || std::isnan(v)) continue;
        s += (v - out.mean) * (v - out.mean);
    }
    out.standardDeviation = k > 1 ? std::sqrt(s / static_cast<double>(k - 1)) : KV_MISSING_DOUBLE;
}

std::vector<double> CFileSession::FillDataArr(int line, const long* locations, long count, int channel)
{
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(std::max(count, 0L)));
    for (long k = 0; k < count; ++k) {
        if (fileAccess.IsLocMarkedToDelete(line, locations[k])) continue;
        float f;
        double d;
        int i;
        std::int32_t l;
        std::string s;
        DataType type = DT_TEXT;
        fileAccess.GetData(channel, line, locations[k], f, d, i, l, s, type);
        double v = KV_MISSING_DOUBLE;
        switch (type) {
        case DT_FLOAT: v = std::fabs(f - KV_MISSING_FLOAT) < KV_FLOAT_MISSING_TOLERANCE ? KV_MISSING_DOUBLE : f; break;
        case DT_DOUBLE: v = nearMissing(d) ? KV_MISSING_DOUBLE : d; break;
        case DT_INT:
        case DT_LONG: v = l == KV_MISSING_INT ? KV_MISSING_DOUBLE : l; break;
        case DT_SHORT: v = i >= KV_MISSING_SHORT ? KV_MISSING_DOUBLE : i; break;
        default: break;
        }
        values.push_back(v);
    }
    return values;
}

void CFileSession::GetStatistics(int line, const long* locations, long count, int channel, KVStatistics& out)
{
    const std::vector<double> values = FillDataArr(line, locations, count, channel);
    CalculateStatistics(values.data(), static_cast<long>(values.size()), out);
}

void CFileSession::GetStatisticsTotal(int channel, KVStatistics& out)
{
    if (channel >= 0 && channel < static_cast<int>(statistics.size()) && statistics[channel].valid) {
        out = statistics[channel].statistics;
        return;
    }
    long count = 0;
    double* values = nullptr;
    fileAccess.FillDblArrTotalChanData(channel, count, values, 1, -1);
    std::unique_ptr<double[]> owned(values);
    CalculateStatistics(values, values ? count : 0, out);
    if (channel >= 0 && channel < static_cast<int>(statistics.size()))
        statistics[channel] = StatisticsEntry{out, TRUE};
}

// ------------------------------------------------------------------------------------------------ lines

int CFileSession::GetRealProfileNumber() const { return fileAccess.GetProfileNumber(); }
int CFileSession::GetVisibleProfilesNumber() const { return fileAccess.GetVisibleProfilesNumber(); }
int CFileSession::GetRealProfileIndex(int n) const { return fileAccess.GetRealProfileIndex(n); }
int CFileSession::GetNextVisProf(int line) const { return fileAccess.GetNextVisProf(line); }
int CFileSession::IsProfileMarkedToDelete(int line) const { return fileAccess.IsProfileMarkedToDelete(line); }

std::string CFileSession::GetProfileName(int line) const
{
    if (line < 0 || line >= fileAccess.GetProfileNumber()) return {};
    return fileAccess.profiles[static_cast<std::size_t>(line)].name;
}

void CFileSession::GetProfileList(std::vector<KVProfileStruct>& list) const { list = fileAccess.profiles; }

void CFileSession::MarkProfileRealIndex(int line, int mark)
{
    fileAccess.MarkProfileRealIndex(line, mark);
    changed = TRUE;
    InitializeStatArray(-1);
}

void CFileSession::RenameProfile(int line, std::string name) { fileAccess.RenameProfile(line, std::move(name)); }

int CFileSession::SplitProfileAtLocation(int line, long location)
{
    if (location == 0) return 1;
    if (line >= fileAccess.GetProfileNumber()) return 2;
    if (gridAppData) gridAppData->SplitProfileAtLocation(line, location);
    if (plotterAppData) plotterAppData->SplitProfileAtLocation(location);
    fileAccess.SplitProfileAtLocation(line, location);
    changed = TRUE;
    return 0;
}

void CFileSession::JoinProfileAtLocation(int line, long location)
{
    if (gridAppData) gridAppData->JoinProfileAtLocation(line, location);
    if (plotterAppData) plotterAppData->SplitProfileAtLocation(location);
    fileAccess.JoinProfileAtLocation(line, location);
    changed = TRUE;
}

int CFileSession::GetCurrentProfile() const { return currentProfile; }

void CFileSession::SetCurrentProfile(int line)
{
    if (line == currentProfile) return;
    currentProfile = line;
    if (currentLocation == -1) {
        prevLocation = 0;
        currentLocation = 0;
    } else {
        const long last = fileAccess.GetProfileLocationNum(line, 0) - 1;
        currentLocation = std::min(currentLocation, last);
        prevLocation = std::min(prevLocation, last);
    }
    if (plotterAppData) plotterAppData->ChangeProfile();
}

long CFileSession::GetCurrentLocation() const { return currentLocation; }
void CFileSession::SetCurrentLocation(long location) { currentLocation = location; }
long CFileSession::GetPreviousLocation() const { return prevLocation; }
void CFileSession::SetPreviousLocation(long location) { prevLocation = location; }

int CFileSession::SetNearestCurrentLocation(long location, int backwards)
{
    const long n = GetCurProfileLocNumber();
    if (backwards) {
        if (location < 0) return 0;
        for (long p = std::min(location, n - 1); p >= 0; --p) {
            if (!IsLocOfCurrProfileMarkedToDelete(p)) {
                currentLocation = p;
                return 1;
            }
        }
        return 0;
    }
    if (location >= n) return 0;
    for (long p = std::max(location, 0L); p < n; ++p) {
        if (!IsLocOfCurrProfileMarkedToDelete(p)) {
            currentLocation = p;
            return 1;
        }
    }
    return 0;
}

int CFileSession::SortByChannel(HWND owner, int channel, int order, int secondChannel, int secondOrder, int line)
{
    const int done = fileAccess.SortByChannel(owner, channel, order, secondChannel, secondOrder, line);
    if (done) changed = TRUE;
    return done;
}

int CFileSession::FindSelectedProfiles(int line, const std::vector<int>& lines)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end() ? 1 : 0;
}
