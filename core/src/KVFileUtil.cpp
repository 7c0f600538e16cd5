// The survey file object: opening, the header model, the display order, the deleted marks and the edits of
// the line structure.
#include "kv/core/KVFileUtil.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "kv/core/helpers.h"
#include "kv/user_messages.h"
#include "survey_internal.h"

using namespace kvcore;

KVProfileStruct::KVProfileStruct() : locationNum(0), markedToDelete(0)
{
}

KVProfileStruct::KVProfileStruct(std::string n, long count, int mark)
    : name(std::move(n)), locationNum(count), markedToDelete(mark)
{
}

KVChannelStruct::KVChannelStruct()
    : dataType(DT_FLOAT),
      recordType(RT_NUMERIC),
      dataOffset(0),
      arraySize(1),
      displayFormat(DF_FIXED),
      numDecPlaces(2),
      templateFormat(-1),
      markedToDelete(0)
{
}

namespace {

// The markers are looked for anywhere within a line, so blanks or a carriage return around them do
// no harm.
const char kProfilesStart[] = "PROFILES START";
const char kProfilesEnd[] = "PROFILES END";
const char kChannelsStart[] = "CHANNELS START";
const char kChannelsEnd[] = "CHANNELS END";
const char kDataStart[] = "DATA START";

bool contains(const std::string& line, const char* marker)
{
    return line.find(marker) != std::string::npos;
}

// The C library's decimal conversion: leading blanks and a sign, digits up to the first other character, no
// digits give 0. Values beyond 64 bits saturate.
long toNumber(const std::string& field)
{
    errno = 0;
    return std::strtol(field.c_str(), nullptr, 10);
}

// Limits the value instead of letting the cast cut it. Otherwise 4294967297 would turn into 1 and
// pass as a valid width; here it becomes 2147483647.
int toInt(const std::string& field)
{
    long v = toNumber(field);
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Reads header lines from the start of the file, never past the data start once it is known (the data section
// is binary and is not header text). Calls take(line) for each line; take returns false to stop.
template <class Take>
void scanHeader(CKVFileUtil& f, Take take)
{
    // Each scan starts again at the top, so a caller need not care where the previous one stopped.
    f.file.SeekToBegin();
    std::string line;
    while (f.file.ReadString(line)) {
        if (!take(line)) return;
        // A dataStart of 0 means it is not yet known, and the scan then runs until take stops it
        // or the file ends. The test follows take, so the line that ends right at the data start
        // is still handed over.
        if (f.dataStart > 0 && f.file.GetPosition() >= f.dataStart) return;
    }
}

// True when the sum fits. Because a and b are passed by value, out may be the same variable as one
// of them, as in the running totals below. After false, out holds a wrapped value and must not be
// used.
bool addChecked(long a, long b, long& out)
{
    return !__builtin_add_overflow(a, b, &out);
}

bool mulChecked(long a, long b, long& out)
{
    return !__builtin_mul_overflow(a, b, &out);
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Where the data of a file whose data section is shorter than its header describes stop: the channel, the
// line and the location (counted from 1 within its line) of the first value that is not wholly in the file.
std::string whereDataStop(const CKVFileUtil& f, long length)
{
    // Channels lie one after another in the file, so the first one that ends beyond the length is
    // where the data stop. Channels without bytes are passed over, which also keeps the division
    // below from dividing by zero.
    for (const KVChannelStruct& c : f.channels) {
        const long bytes = locationBytes(c);
        if (bytes <= 0 || c.dataOffset + bytes * totalLocations(f) <= length) continue;
        // Counts the whole locations present, then walks the lines to place the next one. With an
        // offset of 1000, 8 bytes per location and a length of 1100, 12 are whole; lines of 10 and
        // 20 locations then give location 3 of the second line.
        long location = length > c.dataOffset ? (length - c.dataOffset) / bytes : 0;
        for (const KVProfileStruct& p : f.profiles) {
            if (location < p.locationNum)
                return "channel " + quoted(c.name) + " at location " + std::to_string(location + 1) + " of line " +
                       quoted(p.name);
            location -= p.locationNum;
        }
    }
    return "its last channel";
}

// Compares the file's length with the data its header describes: the values must all be there, and nothing
// but one "DATA END" line may follow them.
std::string checkDataSection(CKVFileUtil& f, long dataEnd)
{
    // The result is a warning text, empty when the length fits. It does not stop the file from
    // opening.
    const long length = static_cast<long>(f.file.GetLength());
    if (length < dataEnd)
        return "its data stop " + std::to_string(dataEnd - length) + " bytes before the end its header gives, in " +
               whereDataStop(f, length) + "; the values from there on read as missing.";
    const long tail = length - dataEnd;
    if (tail == 0) return {};
    static const char kEnd[] = "DATA END\r\n";
    // The longest accepted ending has 10 characters, so a longer tail is reported without being
    // read.
    if (tail <= static_cast<long>(sizeof kEnd - 1)) {
        char bytes[sizeof kEnd] = {};
        f.file.Seek(dataEnd, CFile::begin);
        const std::size_t got = f.file.Read(bytes, static_cast<std::size_t>(tail));
        const std::string after(bytes, got);
        // The closing line is accepted with no line end, with a line feed, or with a carriage
        // return and line feed.
        if (after == "DATA END" || after == "DATA END\n" || after == "DATA END\r\n") return {};
    }
    return std::to_string(tail) + " bytes follow the data its header describes; the values may be shifted.";
}

// Appends to the lines and their marks arrays in step, so both use the same index. After a refusal
// the lines added before the bad one are still there, and SetFileName removes them.
bool readProfileSection(CKVFileUtil& f)
{
    bool inside = false, ok = true;
    std::vector<std::string> fields;
    scanHeader(f, [&](const std::string& line) {
        if (!inside) {
            inside = contains(line, kProfilesStart);
            return true;
        }
        if (contains(line, kProfilesEnd)) return false;
        GetTokens(line, fields, ",\n");
        // A line without both a name and a count is skipped and does not make the file fail.
        if (fields.size() < 2) return true;
        const long count = toNumber(fields[1]);
        if (count < 0) {
            f.openProblem = "line " + quoted(fields[0]) + " has a negative number of locations.";
            ok = false;
            return false;
        }
        f.profiles.emplace_back(fields[0], count, 0);
        // Marks are kept lazily: an array shorter than the line means the locations past its end are not marked.
        f.locationMarks.emplace_back();
        return true;
    });
    return ok;
}

// Needs the lines to have been read, since their total count gives the size of each channel's
// block. On success dataEnd is the first byte after the last channel.
bool readChannelSection(CKVFileUtil& f, long& dataEnd)
{
    const std::string tooLarge = "its header describes more data than a file can hold.";
    long total = 0;
    for (const auto& p : f.profiles)
        if (!addChecked(total, p.locationNum, total)) {
            f.openProblem = tooLarge;
            return false;
        }

    bool inside = false, ok = true;
    // The header stores no offsets; they follow from the order of the channels. With a data start
    // of 500 and 200 locations, a 4-byte channel takes bytes 500 to 1300 and an 8-byte one after
    // it 1300 to 2900.
    long offset = f.dataStart;
    std::vector<std::string> fields;
    scanHeader(f, [&](const std::string& line) {
        if (!inside) {
            inside = contains(line, kChannelsStart);
            return true;
        }
        if (contains(line, kChannelsEnd)) return false;
        GetTokens(line, fields, ",\n");
        if (fields.size() < 5) return true;
        KVChannelStruct c;
        c.name = fields[0];
        c.units = fields[1];
        const int recordType = toInt(fields[2]);
        c.arraySize = toInt(fields[3]);
        const int dataType = toInt(fields[4]);
        // Only the first five fields are required. Missing ones become -1 for the display format,
        // 2 for the decimals and -1 for the template format.
        c.displayFormat = static_cast<DisplayFormat>(fields.size() >= 6 ? toInt(fields[5]) : -1);
        c.numDecPlaces = fields.size() >= 7 ? toInt(fields[6]) : 2;
        c.templateFormat = fields.size() >= 8 ? toInt(fields[7]) : -1;
        // Records this reader cannot place safely: unknown element types, negative widths, numeric
        // channels of more than one element, text channels without text records.
        const bool text = dataType == DT_TEXT;
        const std::string channel = "channel " + quoted(c.name);
        if (dataType < 0 || dataType > 5)
            f.openProblem = channel + " has the unknown data type " + std::to_string(dataType) + ".";
        else if (c.arraySize < 0 || (!text && c.arraySize != 1))
            f.openProblem = channel + " has the width " + std::to_string(c.arraySize) + ".";
        else if (text && recordType == RT_NUMERIC)
            f.openProblem = "text " + channel + " has the record type of a numeric channel.";
        // SetFileName empties openProblem before the header is read, so any text found here comes
        // from the checks just made.
        if (!f.openProblem.empty()) {
            ok = false;
            return false;
        }
        // The number becomes an enum value only after the range check above has accepted it.
        c.dataType = static_cast<DataType>(dataType);
        c.recordType = static_cast<RecordType>(recordType);
        c.dataOffset = offset;
        long block = 0;
        // Block size is element size times elements per location times total locations, with each
        // step checked. The chain stops at the first overflow, so a wrapped product is not used
        // further. The offset moves on last, after c has taken its own start.
        if (!mulChecked(KVElementSize(dataType), elementsPerLocation(c), block) || !mulChecked(block, total, block) ||
            !addChecked(offset, block, offset)) {
            f.openProblem = tooLarge;
            ok = false;
            return false;
        }
        f.channels.push_back(c);
        return true;
    });
    dataEnd = offset;
    return ok;
}

}  // namespace

CKVFileUtil::CKVFileUtil() : fileOpen(0), dataStart(0), fileMode(SVY_CLOSED)
{
}

CKVFileUtil::~CKVFileUtil()
{
    // A created file that was written but not closed still gets its buffered bytes.
    try {
        file.Close();
    } catch (const CFileException&) {
        // An exception leaving a destructor would end the program, so a failed close is swallowed
        // and the file is given up.
        file.Abort();
    }
}

// Opens the file, lets CheckFile find the data start, then reads the lines and after them the
// channels, as each step needs the one before. Returns 1 when the object is ready. The name and
// mode are stored even when the open fails, and openProblem may then hold the reason.
int CKVFileUtil::SetFileName(std::string path, SVYFileMode mode, HWND progressWindow)
{
    fileName = path;
    fileMode = mode;
    openProblem.clear();
    openWarning.clear();
    if (path.empty()) return 0;
    unsigned flags = CFile::typeBinary;
    switch (mode) {
    case SVY_READ_WRITE: flags |= CFile::modeReadWrite | CFile::shareExclusive; break;
    // An exclusive create refuses a file another opener holds, rather than emptying it under them.
    case SVY_CREATE: flags |= CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive; break;
    case SVY_READ_ONLY: flags |= CFile::modeRead; break;
    default: return 0;
    }
    if (file.IsOpen()) file.Abort();
    if (!file.Open(path, flags)) return 0;
    fileOpen = 0;
    // A file being created has no header yet, so the check and the reading of sections are left
    // out for it.
    if (mode != SVY_CREATE && !CheckFile(progressWindow)) {
        file.Abort();
        return 0;
    }
    fileOpen = 1;
    if (mode != SVY_CREATE) {
        // The section readers append, so the sizes before them are kept to cut off exactly what a
        // refused header added.
        const std::size_t firstLine = profiles.size(), firstChannel = channels.size();
        long dataEnd = 0;
        if (!readProfileSection(*this) || !readChannelSection(*this, dataEnd)) {
            // A header this reader cannot place leaves the object closed.
            profiles.resize(firstLine);
            locationMarks.resize(firstLine);
            channels.resize(firstChannel);
            file.Abort();
            fileOpen = 0;
            return 0;
        }
        FillDisplayChannelIndexArray();
        // Needs the channel offsets and the data end, so it comes last.
        openWarning = checkDataSection(*this, dataEnd);
    }
    return 1;
}

// Confirms that the section markers are present and sets dataStart. Returns 0 with the reason in
// openProblem otherwise, except when no file is open or it is being created.
int CKVFileUtil::CheckFile(HWND progressWindow)
{
    if (!file.IsOpen() || fileMode == SVY_CREATE) return 0;
    const long savedStart = dataStart;
    // An old value would make scanHeader stop early, perhaps before the markers of this file. A
    // refusal puts the old value back.
    dataStart = 0;
    const long length = file.GetLength();
    auto refuse = [&](const char* marker) {
        openProblem = length == 0 ? std::string("the file is empty.")
                                  : "its header has no line " + quoted(marker) + " (the file may be cut short).";
        dataStart = savedStart;
        return 0;
    };
    for (const auto& section : {std::pair{kProfilesStart, kProfilesEnd}, std::pair{kChannelsStart, kChannelsEnd}}) {
        bool a = false, b = false;
        scanHeader(*this, [&](const std::string& line) {
            a = a || contains(line, section.first);
            b = b || contains(line, section.second);
            // Stops the scan as soon as both markers of the section were seen.
            return !(a && b);
        });
        // Names the start marker when that one is missing, and the end marker only when the start
        // was found.
        if (!a || !b) return refuse(a ? section.second : section.first);
    }
    bool found = false;
    long start = 0;
    char percent[32];
    scanHeader(*this, [&](const std::string& line) {
        // The position after reading a line is the first byte behind it. For the line with the
        // data marker, that is where the binary data begin.
        const long pos = file.GetPosition();
        // Progress as whole percent: position 300 of 1200 gives 25. The text sits in a local array
        // that the next line overwrites, so a receiver has to copy it to keep it.
        std::snprintf(percent, sizeof percent, "%d", length > 0 ? static_cast<int>(pos * 100 / length) : 0);
        SendMessage(progressWindow, UM_STATUS_PROGRESS, 0, reinterpret_cast<LPARAM>(percent));
        if (contains(line, kDataStart)) {
            found = true;
            start = pos;
            return false;
        }
        return true;
    });
    if (!found) return refuse(kDataStart);
    dataStart = start;
    return 1;
}

// Empties the model whether or not the close succeeds; 0 reports a failed close. The name and mode
// stay set, which DeleteItSelf relies on.
int CKVFileUtil::CloseCurFile()
{
    int done = 1;
    try {
        if (file.IsOpen()) file.Close();
    } catch (const CFileException&) {
        file.Abort();
        done = 0;
    }
    fileOpen = 0;
    profiles.clear();
    channels.clear();
    locationMarks.clear();
    displayOrder.clear();
    return done;
}

void CKVFileUtil::DeleteItSelf()
{
    // The file is closed before it is removed. A file opened read-only is closed but stays on
    // disk.
    CloseCurFile();
    if (fileMode != SVY_READ_ONLY && !fileName.empty()) std::remove(fileName.c_str());
}

void CKVFileUtil::SaveFileAs(std::string)
{
}

// ---------------------------------------------------------------------------------- header accessors

int CKVFileUtil::GetFileMode() const
{
    return fileMode;
}
std::string CKVFileUtil::GetOpenProblem() const
{
    return openProblem;
}
std::string CKVFileUtil::GetOpenWarning() const
{
    return openWarning;
}
int CKVFileUtil::IsFileOpen() const
{
    return fileOpen;
}
std::string CKVFileUtil::GetKVFileName() const
{
    return fileName;
}
int CKVFileUtil::GetProfileNumber() const
{
    return static_cast<int>(profiles.size());
}
int CKVFileUtil::GetChannelNumber() const
{
    return static_cast<int>(channels.size());
}

void CKVFileUtil::GetProfileInfo(int line, std::string& name, long& count, int& mark) const
{
    // For an invalid line the name is emptied and the count set to 0, but mark keeps whatever the
    // caller had in it.
    if (!validLine(*this, line)) {
        name.clear();
        count = 0;
        return;
    }
    name = profiles[line].name;
    count = profiles[line].locationNum;
    mark = profiles[line].markedToDelete;
}

std::string CKVFileUtil::GetChannelName(int chan) const
{
    return validChannel(*this, chan) ? channels[chan].name : std::string();
}

std::string CKVFileUtil::GetChannelUnits(int chan) const
{
    return validChannel(*this, chan) ? channels[chan].units : std::string();
}

std::string CKVFileUtil::GetChannelFullName(int chan) const
{
    // Name and units form one text: "Depth" with "m" gives "Depth(m)". A channel without units
    // still gets the empty brackets.
    if (!validChannel(*this, chan)) return {};
    return channels[chan].name + "(" + channels[chan].units + ")";
}

int CKVFileUtil::GetChannelArraySize(int chan) const
{
    // An invalid index gives -1, which no channel read from a header can have as its width.
    return validChannel(*this, chan) ? channels[chan].arraySize : -1;
}

int CKVFileUtil::GetChannelDisplayFormat(int chan) const
{
    // Here -1 is ambiguous: it stands for an invalid index, but also for a channel whose header
    // line gave no display format.
    return validChannel(*this, chan) ? channels[chan].displayFormat : -1;
}

int CKVFileUtil::GetChannelNumDecPlaces(int chan) const
{
    return validChannel(*this, chan) ? channels[chan].numDecPlaces : -1;
}

int CKVFileUtil::GetChannelTemplateFormat(int chan) const
{
    return validChannel(*this, chan) ? channels[chan].templateFormat : -1;
}

int CKVFileUtil::GetChannelDataType(int chan) const
{
    return validChannel(*this, chan) ? channels[chan].dataType : -1;
}

int CKVFileUtil::GetChannelRecordType(int chan) const
{
    return validChannel(*this, chan) ? channels[chan].recordType : -1;
}

int CKVFileUtil::SetChannelFullName(int chan, std::string name, std::string units)
{
    // Both texts are checked before either is stored, so a refusal leaves the old name and units
    // together. Only the model in memory changes.
    if (!validChannel(*this, chan) || !checkHeaderText(name) || !checkHeaderText(units)) return 0;
    channels[chan].name = std::move(name);
    channels[chan].units = std::move(units);
    return 1;
}

void CKVFileUtil::SetChannelDisplayFormat(int chan, DisplayFormat format)
{
    if (validChannel(*this, chan)) channels[chan].displayFormat = format;
}

void CKVFileUtil::SetChannelNumDecPlaces(int chan, int decimals)
{
    if (validChannel(*this, chan)) channels[chan].numDecPlaces = decimals;
}

void CKVFileUtil::SetChannelDataType(int chan, DataType type)
{
    // Changes the type alone; the data offsets worked out when the header was read are not
    // computed again.
    if (validChannel(*this, chan)) channels[chan].dataType = type;
}

void CKVFileUtil::SetChannelTemplateFormat(int chan, int templateFormat)
{
    if (validChannel(*this, chan)) channels[chan].templateFormat = templateFormat;
}

int CKVFileUtil::RenameProfile(int line, std::string name)
{
    if (!validLine(*this, line) || !checkHeaderText(name)) return 0;
    profiles[line].name = std::move(name);
    return 1;
}

// ------------------------------------------------------------------------------------- display order

int CKVFileUtil::GetFileChanIndex(int position) const
{
    // Turns a display position into a file index, -1 when there is none. Both sizes are tested
    // because displayOrder is filled separately from the channels and can be shorter.
    if (position < 0 || position >= static_cast<int>(channels.size()) ||
        position >= static_cast<int>(displayOrder.size()))
        return -1;
    return displayOrder[position];
}

int CKVFileUtil::GetDisplayChanIndex(int fileIndex) const
{
    // The inverse of GetFileChanIndex, found by searching the order; -1 when the channel is not
    // displayed.
    for (std::size_t p = 0; p < displayOrder.size(); ++p)
        if (displayOrder[p] == fileIndex) return static_cast<int>(p);
    return -1;
}

void CKVFileUtil::FillDisplayChannelIndexArray()
{
    // Sets the display order to the file order, discarding any other arrangement.
    displayOrder.resize(channels.size());
    for (std::size_t c = 0; c < channels.size(); ++c) displayOrder[c] = static_cast<int>(c);
}

// ---------------------------------------------------------------------------- deleted marks and counts

void CKVFileUtil::MarkProfileRealIndex(int line, int mark)
{
    // Only sets the mark. The line keeps its index, its data and its share of the offsets.
    if (validLine(*this, line)) profiles[line].markedToDelete = mark;
}

int CKVFileUtil::IsProfileMarkedToDelete(int line) const
{
    return validLine(*this, line) ? profiles[line].markedToDelete : 0;
}

int CKVFileUtil::GetVisibleProfilesNumber() const
{
    int n = 0;
    for (const auto& p : profiles) n += p.markedToDelete == 0;
    return n;
}

int CKVFileUtil::GetRealProfileIndex(int n) const
{
    int seen = 0;
    for (std::size_t l = 0; l < profiles.size(); ++l) {
        if (profiles[l].markedToDelete) continue;
        if (seen++ == n) return static_cast<int>(l);
    }
    return -1;
}

int CKVFileUtil::GetNextVisProf(int line) const
{
    const int count = static_cast<int>(profiles.size());
    // Looks first behind the line. The test for l >= 0 covers a starting value below -1.
    for (int l = line + 1; l < count; ++l)
        if (l >= 0 && !profiles[l].markedToDelete) return l;
    for (int l = line < count ? line : count - 1; l >= 0; --l)
        if (!profiles[l].markedToDelete) return l;
    return -1;
}

void CKVFileUtil::MarkLocation(int line, long location, int mark)
{
    if (!validLine(*this, line) || line >= static_cast<int>(locationMarks.size())) return;
    auto& marks = locationMarks[line];
    if (location < 0 || location >= profiles[line].locationNum) return;
    // A location past the end of the array is already unmarked, so clearing it needs no room. The
    // first real mark there extends the array to the whole line, and later marks then fit.
    if (location >= static_cast<long>(marks.size())) {
        if (mark == 0) return;
        marks.resize(static_cast<std::size_t>(profiles[line].locationNum), 0);
    }
    marks[location] = mark;
}

int CKVFileUtil::IsLocMarkedToDelete(int line, long location) const
{
    if (!validLine(*this, line) || line >= static_cast<int>(locationMarks.size())) return 0;
    const auto& marks = locationMarks[line];
    // A location outside the array reads as unmarked, which covers the lines whose array was never
    // filled.
    return location >= 0 && location < static_cast<long>(marks.size()) ? marks[location] : 0;
}

int CKVFileUtil::DeleteChannel(int position, int mark)
{
    // Takes a display position, unlike DeleteFileChannel, which takes the index in the file. Both
    // only set the mark, and a mark of 0 takes it back.
    const int chan = GetFileChanIndex(position);
    if (chan < 0) return 0;
    channels[chan].markedToDelete = mark;
    return 1;
}

int CKVFileUtil::IsChannelMarkedToDelete(int position) const
{
    const int chan = GetFileChanIndex(position);
    return chan < 0 ? 0 : channels[chan].markedToDelete;
}

int CKVFileUtil::DeleteFileChannel(int fileIndex, int mark)
{
    if (!validChannel(*this, fileIndex)) return 0;
    channels[fileIndex].markedToDelete = mark;
    return 1;
}

int CKVFileUtil::IsFileChannelMarkedToDelete(int fileIndex) const
{
    return validChannel(*this, fileIndex) ? channels[fileIndex].markedToDelete : 0;
}

int CKVFileUtil::GetUnDeletedChannelNumber() const
{
    int n = 0;
    for (const auto& c : channels) n += c.markedToDelete == 0;
    return n;
}

long CKVFileUtil::GetProfileLocationNum(int line, int withoutDeleted) const
{
    if (!validLine(*this, line)) return 0;
    long n = profiles[line].locationNum;
    // Subtracts the marked locations but ignores a mark on the line itself; GetTotalLocationNum
    // deals with that.
    if (withoutDeleted && line < static_cast<int>(locationMarks.size()))
        for (auto m : locationMarks[line]) n -= m != 0;
    return n;
}

long CKVFileUtil::GetTotalLocationNum(int withoutDeleted) const
{
    long n = 0;
    for (int l = 0; l < static_cast<int>(profiles.size()); ++l) {
        // A marked line drops out as a whole. With lines of 100 and 40 locations, the second
        // marked and 3 locations of the first marked, the result is 97, or 140 when everything is
        // counted.
        if (withoutDeleted && profiles[l].markedToDelete) continue;
        n += GetProfileLocationNum(l, withoutDeleted);
    }
    return n;
}

long CKVFileUtil::GetConsequentLocIndex(int line, long location) const
{
    // The number of the location within a whole channel, marked ones included. After a line of 100
    // locations, location 5 of the next line is 105.
    return location + locationsBefore(*this, line);
}

long CKVFileUtil::GetRealLocationIndex(int line, long location) const
{
    long n = 0;
    if (validLine(*this, line) && line < static_cast<int>(locationMarks.size())) {
        const auto& marks = locationMarks[line];
        // Counts the unmarked ones among the first `location` locations. Those past the end of the
        // array are unmarked and are added in one step: marks {0, 1, 1} and location 5 give 1 + 2
        // = 3.
        const long end = location < static_cast<long>(marks.size()) ? location : static_cast<long>(marks.size());
        for (long k = 0; k < end; ++k) n += marks[k] == 0;
        if (location > end) n += location - end;
    } else if (location > 0) {
        n = location;  // a created file has no marks
    }
    // The result is at least 1, even when nothing unmarked comes before the location.
    return n < 1 ? 1 : n;
}

// ---------------------------------------------------------------------- edits of the line structure

void CKVFileUtil::SplitProfileAtLocation(int line, long location)
{
    if (!validLine(*this, line)) return;
    KVProfileStruct& first = profiles[line];
    // Either end is allowed as the place of the split and gives one line without locations.
    if (location < 0 || location > first.locationNum) return;
    // No data move, because a line is just a run of locations within each channel. Splitting a
    // line "L10" of 100 locations at 30 leaves "L10" with 30 and adds "L10_1" with 70, unmarked.
    KVProfileStruct second(first.name + "_1", first.locationNum - location, 0);
    first.locationNum = location;
    if (line < static_cast<int>(locationMarks.size())) {
        auto& marks = locationMarks[line];
        std::vector<std::int32_t> rest;
        // When the array ends before the split, no location of the second line is marked and its
        // array stays empty.
        if (location < static_cast<long>(marks.size())) {
            rest.assign(marks.begin() + location, marks.end());
            marks.resize(static_cast<std::size_t>(location));
        }
        // Inserting may move the arrays in memory, so the reference marks must not be used after
        // this.
        locationMarks.insert(locationMarks.begin() + line + 1, std::move(rest));
    }
    // Comes last for the same reason: first refers into profiles and could dangle once a line is
    // inserted.
    profiles.insert(profiles.begin() + line + 1, second);
}

void CKVFileUtil::JoinProfileAtLocation(int line, long location)
{
    if (!validLine(*this, line) || !validLine(*this, line + 1)) return;
    if (location < 0 || location > profiles[line].locationNum) return;
    // The joined line keeps the first one's name. Lines of 30 and 70 locations joined at 30 give
    // one of 100, which undoes a split made there.
    profiles[line].locationNum = location + profiles[line + 1].locationNum;
    profiles[line].markedToDelete = 0;
    if (line + 1 < static_cast<int>(locationMarks.size())) {
        auto& marks = locationMarks[line];
        const auto& next = locationMarks[line + 1];
        // When neither line has marks, the joined array can stay empty.
        if (!marks.empty() || !next.empty()) {
            // The first array is brought to exactly `location` entries, so that the marks of the
            // next line land on their new numbers. Joined at 30, its location 0 becomes entry 30.
            marks.resize(static_cast<std::size_t>(location), 0);
            marks.insert(marks.end(), next.begin(), next.end());
        }
        // Erased only after its marks were copied, since next refers to this element.
        locationMarks.erase(locationMarks.begin() + line + 1);
    }
    profiles.erase(profiles.begin() + line + 1);
}
