// Writing survey files: the header model and its sections, data elements and blocks, cells in place, and the
// full save that writes a file anew without what is marked deleted.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kv/core/KVFileUtil.h"
#include "kv/prompt.h"
#include "kv/user_messages.h"
#include "replace_file.h"
#include "survey_internal.h"

using namespace kvcore;

namespace kvcore {

// Header entries are one line each with comma-separated fields, so these characters inside a name
// would shift the fields or split the entry. A false result means the user has already seen the
// message, so callers just return 0.
bool checkHeaderText(const std::string& text)
{
    if (text.find_first_of(",\n\r") == std::string::npos) return true;
    AfxMessageBox("\"" + text +
                      "\" cannot be stored in a survey file: names and units may not contain a comma or a line "
                      "break.",
                  MB_OK | MB_ICONERROR);
    return false;
}

void showFileError(const CFileException& e)
{
    AfxMessageBox(e.GetErrorMessage(), MB_OK | MB_ICONERROR);
}

// The seek has zero offset, so the file position stays put and the next write continues where the
// last one ended.
void pushOut(CStdioFile& file)
{
    // A seek writes the buffered bytes out first.
    file.Seek(0, CFile::current);
}

// Writes the missing value of the channel's type into each of count slots; text is blanked with
// spaces instead. A data type not listed leaves the buffer as it was.
void fillMissing(char* buffer, long count, const KVChannelStruct& c)
{
    if (count <= 0) return;
    auto repeat = [&](const auto& value) {
        // The buffer is plain char and may not be aligned for the value type, so the value is
        // copied bytewise rather than assigned through a cast pointer.
        for (long k = 0; k < count; ++k) std::memcpy(buffer + k * sizeof value, &value, sizeof value);
    };
    switch (c.dataType) {
    case DT_FLOAT: repeat(KV_MISSING_FLOAT); break;
    case DT_DOUBLE: repeat(KV_MISSING_DOUBLE); break;
    case DT_INT:
    case DT_LONG: repeat(KV_MISSING_INT); break;
    case DT_SHORT: repeat(KV_MISSING_SHORT); break;
    case DT_TEXT: std::memset(buffer, ' ', static_cast<std::size_t>(count * elementsPerLocation(c))); break;
    default: break;
    }
}

// Here first counts locations from the start of the channel's block, not from a survey line, and
// out must have room for count whole locations. A short read is not an error: what the file lacks
// comes back as missing values.
void readLocations(CKVFileUtil& f, const KVChannelStruct& c, long first, long count, char* out)
{
    const long bytes = locationBytes(c);
    // A zero location size would otherwise divide by zero below.
    if (bytes <= 0 || count <= 0) return;
    f.file.Seek(c.dataOffset + first * bytes, CFile::begin);
    // Only whole locations count as read. With 4-byte values, asking for 10 and getting 26 bytes
    // gives got = 6; the fill then starts at location 6 and overwrites the 2 stray bytes.
    const long got = static_cast<long>(f.file.Read(out, static_cast<std::size_t>(count * bytes))) / bytes;
    fillMissing(out + got * bytes, count - got, c);
}

}  // namespace kvcore

namespace {

// Bytes moved per read and write when a channel is copied.
constexpr long kCopyChunk = 8L << 20;

// With counts given, each line's number comes from GetProfileLocationNum; with null, the
// locationNum held in the list is used. In the first case lines must be that object's own
// profiles, because the index l is passed on to it.
std::string profileSection(const std::vector<KVProfileStruct>& lines, const CKVFileUtil* counts)
{
    std::string out = "PROFILES START\n";
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (lines[l].markedToDelete) continue;
        const long n = counts ? counts->GetProfileLocationNum(static_cast<int>(l), 1) : lines[l].locationNum;
        out += lines[l].name + "," + std::to_string(n) + "\n";
    }
    return out + "PROFILES END\n";
}

// Run before the section is written, so a refused name leaves nothing of it in the output. Lines
// marked deleted are not checked, as they are not written either.
bool namesStorable(const std::vector<KVProfileStruct>& lines)
{
    for (const auto& l : lines)
        if (!l.markedToDelete && !checkHeaderText(l.name)) return false;
    return true;
}

// Copies the channel's block to out, leaving out the lines and locations marked deleted; bytes as stored.
void copyWithoutDeleted(CKVFileUtil& f, const KVChannelStruct& c, CStdioFile& out, ByteBuffer& buffer)
{
    const long bytes = locationBytes(c);
    if (bytes <= 0) return;
    // Chunks hold whole locations: at 12 bytes each, 8388608 / 12 gives 699050 locations, or
    // 8388600 bytes. The minimum of 1 keeps the loop moving when a single location is larger than
    // the chunk size.
    const long perChunk = std::max(1L, kCopyChunk / bytes);
    char* data = buffer.Get(static_cast<std::size_t>(perChunk * bytes));
    long first = 0;
    for (int l = 0; l < static_cast<int>(f.profiles.size()); ++l) {
        const long n = f.profiles[l].locationNum;
        if (!f.profiles[l].markedToDelete) {
            // The marks array may be absent or shorter than the line; locations beyond its end
            // count as not deleted.
            const std::vector<std::int32_t>* marks = l < static_cast<int>(f.locationMarks.size()) ? &f.locationMarks[l]
                                                                                                  : nullptr;
            const long marked = marks ? static_cast<long>(marks->size()) : 0;
            for (long k = 0; k < n; k += perChunk) {
                const long m = std::min(perChunk, n - k);
                readLocations(f, c, first + k, m, data);
                long kept = m;
                // A chunk that starts past the last mark has nothing to drop and is written just
                // as it was read.
                if (k < marked) {
                    kept = 0;
                    // Closes the gaps in place. With marks 0,1,0,0 location 0 stays, 2 moves to
                    // slot 1 and 3 to slot 2, so kept ends at 3. Since kept never exceeds j, a
                    // move cannot overwrite a location still to be looked at.
                    for (long j = 0; j < m; ++j) {
                        if (k + j < marked && (*marks)[k + j] != 0) continue;
                        if (kept != j)
                            std::memmove(data + kept * bytes, data + j * bytes, static_cast<std::size_t>(bytes));
                        ++kept;
                    }
                }
                out.Write(data, static_cast<std::size_t>(kept * bytes));
            }
        }
        // Skipped lines still occupy space in the source block, so the start advances for them
        // too.
        first += n;
    }
}

void sendProgress(HWND window, const char* caption, const char* percent)
{
    SendMessageText(window, UM_STATUS_PROGRESS, caption, percent);
}

}  // namespace

// -------------------------------------------------------------------------------- building the header

int CKVFileUtil::AddProfileToStructure(std::string name, long count)
{
    // Refusing the name before anything is appended keeps profiles and locationMarks in step.
    if (!checkHeaderText(name)) return 0;
    profiles.emplace_back(std::move(name), count, 0);
    // A created file has no location marks; a file opened for reading keeps one (lazy) array per line.
    if (fileMode != SVY_CREATE) locationMarks.emplace_back();
    return 1;
}

int CKVFileUtil::AddChannelToStructure(std::string name, std::string units, DataType dataType, RecordType recordType,
                                       int width, long dataOffset, DisplayFormat displayFormat, int decimals,
                                       int templateFormat)
{
    return AddChannelToStructure(makeChannel(std::move(name), std::move(units), dataType, recordType, width, dataOffset,
                                             displayFormat, decimals, templateFormat));
}

int CKVFileUtil::AddChannelToStructure(KVChannelStruct channel)
{
    // Both texts are checked before either list grows, so a refused channel leaves no entry in
    // channels or displayOrder.
    if (!checkHeaderText(channel.name) || !checkHeaderText(channel.units)) return 0;
    channels.push_back(std::move(channel));
    // The new channel goes last in the display order; the third one added appends index 2.
    displayOrder.push_back(static_cast<int>(channels.size()) - 1);
    return 1;
}

// When writing piece by piece, the sections go out in the order SaveFile uses: profiles, channels,
// data start, the data, data end.
int CKVFileUtil::SaveProfileStructure()
{
    return file.IsOpen() ? SaveProfileStructureToFile(&file) : 0;
}

int CKVFileUtil::SaveChannelStructure()
{
    if (!file.IsOpen()) return 0;
    FillDisplayChannelIndexArray();
    return SaveChannelStructureToFile(&file);
}

int CKVFileUtil::StartWriteData()
{
    return file.IsOpen() ? StartWriteDataToFile(&file) : 0;
}

int CKVFileUtil::EndWriteData()
{
    if (!file.IsOpen()) return 0;
    EndWriteDataToFile(&file);
    pushOut(file);
    return 1;
}

int CKVFileUtil::SaveProfileStructureToFile(CStdioFile* out)
{
    if (!out || !namesStorable(profiles)) return 0;
    out->WriteString(profileSection(profiles, this));
    return 1;
}

// Writes a caller's list in place of the object's own profiles, with the location counts that list
// carries.
int CKVFileUtil::SaveChangedProfileStructureToFile(CStdioFile* out, const std::vector<KVProfileStruct>& lines)
{
    if (!out || !namesStorable(lines)) return 0;
    out->WriteString(profileSection(lines, nullptr));
    return 1;
}

// Channels are listed in display order, leaving out invalid indices and channels marked deleted.
// The text is gathered in memory first, so a refused name or unit returns 0 with nothing written.
int CKVFileUtil::SaveChannelStructureToFile(CStdioFile* out)
{
    if (!out) return 0;
    std::string text = "CHANNELS START\n";
    char numbers[96];
    for (std::size_t p = 0; p < displayOrder.size(); ++p) {
        const int chan = displayOrder[p];
        if (!validChannel(*this, chan) || channels[chan].markedToDelete) continue;
        const KVChannelStruct& c = channels[chan];
        if (!checkHeaderText(c.name) || !checkHeaderText(c.units)) return 0;
        std::snprintf(numbers, sizeof numbers, ",%d,%d,%d,%d,%d,%d\n", c.recordType, c.arraySize, c.dataType,
                      c.displayFormat, c.numDecPlaces, c.templateFormat);
        text += c.name + "," + c.units + numbers;
    }
    out->WriteString(text + "CHANNELS END\n");
    return 1;
}

int CKVFileUtil::StartWriteDataToFile(CStdioFile* out)
{
    if (!out) return 0;
    out->WriteString("DATA START\n");
    return 1;
}

int CKVFileUtil::EndWriteDataToFile(CStdioFile* out)
{
    if (!out) return 0;
    out->WriteString("DATA END\n");
    return 1;
}

// ------------------------------------------------------------------------------------------ writing data

int CKVFileUtil::SaveData(DataType type, const void* element)
{
    return file.IsOpen() ? SaveDataToFile(&file, type, element) : 0;
}

// The type alone decides how many bytes are taken from element, so element must point to a value
// of that size. A type of size 0 is refused.
int CKVFileUtil::SaveDataToFile(CStdioFile* out, DataType type, const void* element)
{
    const int size = KVElementSize(type);
    if (!out || !element || size == 0) return 0;
    out->Write(element, static_cast<std::size_t>(size));
    return 1;
}

int CKVFileUtil::SaveHugeDataToFile(CStdioFile* out, long byteCount, const void* block)
{
    // A null block is accepted only together with a zero byte count.
    if (!out || byteCount < 0 || (!block && byteCount > 0)) return 0;
    out->Write(block, static_cast<std::size_t>(byteCount));
    return 1;
}

// Writes at the current file position, so the caller must seek first, as WriteProfChanDataToFile
// does. A file exception is shown to the user and turned into 0.
int CKVFileUtil::WriteHuge(const void* block, std::size_t byteCount)
{
    if (!file.IsOpen() || (!block && byteCount > 0)) return 0;
    try {
        file.Write(block, byteCount);
        pushOut(file);
        return 1;
    } catch (const CFileException& e) {
        showFileError(e);
        return 0;
    }
}

bool CKVFileUtil::CheckHeaderText(const std::string& text)
{
    return checkHeaderText(text);
}

int CKVFileUtil::WriteProfChanDataToFile(const void* block, std::size_t byteCount, int chan, int line, long location)
{
    if (!validChannel(*this, chan) || !file.IsOpen()) return 0;
    try {
        file.Seek(GetOffset(chan, line < 0 ? 0 : line, location), CFile::begin);
    } catch (const CFileException& e) {
        showFileError(e);
        return 0;
    }
    return WriteHuge(block, byteCount);
}

// The channel's stored type picks the argument written: f, d, l for both DT_INT and DT_LONG, i for
// DT_SHORT, s for text. The final DataType argument is ignored.
int CKVFileUtil::WriteData(int chan, int line, long location, float f, double d, int i, std::int32_t l, std::string s,
                           DataType)
{
    if (!validChannel(*this, chan) || !file.IsOpen() || fileMode == SVY_READ_ONLY) return 0;
    // Only cells of the file: a location past its line would land in another line's values.
    const long n = line == -1 ? totalLocations(*this) : validLine(*this, line) ? profiles[line].locationNum : 0;
    // For line -1 the location counts through all lines; otherwise a line of 50 locations accepts
    // 0 to 49. An invalid line gives n = 0, so every location is refused.
    if (location < 0 || location >= n) return 0;
    const KVChannelStruct& c = channels[chan];
    file.Seek(GetOffset(chan, line, location), CFile::begin);
    switch (c.dataType) {
    case DT_FLOAT: file.Write(&f, 4); break;
    case DT_DOUBLE: file.Write(&d, 8); break;
    case DT_INT:
    case DT_LONG: file.Write(&l, 4); break;
    case DT_SHORT: {
        const std::int16_t v = GetShortData(i);
        file.Write(&v, 2);
        break;
    }
    case DT_TEXT:
        // Text cells have a fixed width: at width 5, "AB" is padded with three spaces and
        // "ABCDEFG" is cut to "ABCDE", so the neighbouring cell is untouched.
        s.resize(static_cast<std::size_t>(std::max(0, c.arraySize)), ' ');
        file.Write(s.data(), s.size());
        break;
    default: break;
    }
    pushOut(file);
    return 1;
}

// ------------------------------------------------------------------------------------------ the full save

int CKVFileUtil::SaveFile(std::string path, HWND progressWindow)
{
    ReplacingFile target;
    try {
        // Thrown so that a closed source file and a target that cannot be started share one
        // message. Progress has not begun yet, so this exit sends no FINISH.
        if (!file.IsOpen()) throw CFileException(CFileException::invalidFile, 0, fileName);
        target.Begin(path);
    } catch (const CFileException&) {
        MessageBox(progressWindow, "File could not be saved", "Save File", MB_OK);
        return 0;
    }
    sendProgress(progressWindow, "START", "0");
    sendProgress(progressWindow, "File Saving", "0");
    try {
        CStdioFile& out = target.File();
        // The section writers report refused text by returning 0; throwing here sends that down
        // the failure path, and Commit is never reached.
        if (!SaveProfileStructureToFile(&out) || !SaveChannelStructureToFile(&out))
            throw CFileException(CFileException::invalidFile, 0, path);
        StartWriteDataToFile(&out);
        ByteBuffer buffer;
        const long n = static_cast<long>(channels.size());
        char percent[32];
        for (long p = 0; p < n; ++p) {
            // Shows the share of channels already handled: with 8 channels, p = 3 gives 37.
            // Multiplying first keeps the integer division from yielding 0.
            std::snprintf(percent, sizeof percent, "%ld", p * 100 / n);
            sendProgress(progressWindow, "File Saving", percent);
            const int chan = GetFileChanIndex(static_cast<int>(p));
            // Channels marked deleted were also left out of the channel section, so header and
            // data must skip the same ones.
            if (chan < 0 || channels[chan].markedToDelete) continue;
            copyWithoutDeleted(*this, channels[chan], out, buffer);
        }
        EndWriteDataToFile(&out);
        // Comes last, once the end marker is written, and inside the try so that a file exception
        // from it is reported like any other failed save.
        target.Commit();
    } catch (const CFileException&) {
        // The target keeps its old contents; the bar comes down and the user is told.
        sendProgress(progressWindow, "FINISH", "0");
        MessageBox(progressWindow, "File could not be saved", "Save File", MB_OK);
        return 0;
    }
    sendProgress(progressWindow, "FINISH", "0");
    return 1;
}
