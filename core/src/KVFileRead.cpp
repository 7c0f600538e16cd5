// Reading cells and channels of a survey file. A channel (or one line of it) is read with one seek and one
// block read straight into the array handed out; conversion and compaction then work in place.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "kv/core/KVFileUtil.h"
#include "survey_internal.h"

using namespace kvcore;

namespace {

bool isFloatMissing(float f)
{
    // The marker as stored is 1e30 rounded to a float; both sides are widened to double.
    return std::fabs(static_cast<double>(f) - static_cast<double>(KV_MISSING_FLOAT)) <= KV_FLOAT_MISSING_TOLERANCE;
}

// A channel array of many megabytes is usually memory fresh from the system, whose pages are first touched by
// the read into it; faulting them in 4 KB at a time costs several times the copy from the page cache. The
// kernel is asked to back the whole 2 MB pieces of such an array with huge pages (where it has them free; a
// mere hint otherwise, and harmless on memory already in use), and the array is read in a few large pieces at
// once, each on a thread of its own, so that its pages are zeroed and filled on several processors.
constexpr std::uintptr_t kHugePage = std::uintptr_t(1) << 21;
constexpr std::size_t kPiecewiseBytes = std::size_t(64) << 20;
constexpr unsigned kMostPieces = 4;

void adviseLargeArray(void* buffer, std::size_t bytes)
{
    if (bytes < 8 * kHugePage) return;
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(buffer) + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(buffer) + bytes) & ~(kHugePage - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// Up to `bytes` at `offset` of the file; the bytes read (fewer at the end of the file), -1 on an error.
long long readAt(int fd, char* p, std::size_t bytes, std::int64_t offset)
{
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::pread(fd, p + done, bytes - done, static_cast<off_t>(offset + std::int64_t(done)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(done);
}

// Reads `bytes` at `offset` in pieces on several threads; `got` is the run of bytes read from the start (up to
// the end of the file). False when that cannot be done (one processor, no thread, a read error): the caller
// then reads the plain way, which reports an error as every other read does.
bool readInPieces(int fd, char* buffer, std::size_t bytes, std::int64_t offset, std::size_t& got)
{
    const unsigned pieces = std::min(std::thread::hardware_concurrency(), kMostPieces);
    if (fd < 0 || pieces < 2) return false;
    const std::size_t piece = ((bytes + pieces - 1) / pieces + kHugePage - 1) & ~std::size_t(kHugePage - 1);
    auto range = [&](unsigned k, std::size_t& from, std::size_t& size) {
        from = std::min(bytes, std::size_t(k) * piece);
        size = std::min(bytes, from + piece) - from;
    };
    std::vector<long long> read(pieces, 0);
    auto readPiece = [&](unsigned k) {
        std::size_t from, size;
        range(k, from, size);
        read[k] = readAt(fd, buffer + from, size, offset + std::int64_t(from));
    };
    std::vector<std::thread> workers;
    bool started = true;
    for (unsigned k = 1; k < pieces && started; ++k) {
        try {
            workers.emplace_back(readPiece, k);
        } catch (const std::system_error&) {
            started = false;
        }
    }
    readPiece(0);
    for (std::thread& t : workers) t.join();
    if (!started) return false;
    got = 0;
    for (unsigned k = 0; k < pieces; ++k) {
        std::size_t from, size;
        range(k, from, size);
        if (read[k] < 0) return false;
        got += static_cast<std::size_t>(read[k]);
        if (static_cast<std::size_t>(read[k]) < size) break;
    }
    return true;
}

// Reads up to count elements of elemSize bytes from the start of line (of the channel for -1) into buffer;
// returns the whole elements read.
long readElements(CKVFileUtil& f, void* buffer, long count, int elemSize, int chan, int line)
{
    if (count <= 0 || elemSize <= 0) return 0;
    const std::size_t wanted = static_cast<std::size_t>(count) * elemSize;
    adviseLargeArray(buffer, wanted);
    const std::int64_t offset = f.GetOffset(chan, line, 0);
    std::size_t bytes = 0;
    if (wanted >= kPiecewiseBytes &&
        readInPieces(f.file.Descriptor(), static_cast<char*>(buffer), wanted, offset, bytes)) {
        f.file.Seek(offset + std::int64_t(bytes), CFile::begin);  // where a plain read leaves the file
    } else {
        f.file.Seek(offset, CFile::begin);
        bytes = f.file.Read(buffer, wanted);
    }
    return static_cast<long>(bytes / static_cast<std::size_t>(elemSize));
}

// Drops, from an array covering line (all lines for -1) of which `valid` elements were read, the elements of
// lines marked deleted and of marked locations; kept elements move down in order. Returns the elements kept.
template <class T>
long compact(const CKVFileUtil& f, T* data, long valid, long width, int line)
{
    const int first = line == -1 ? 0 : line;
    const int last = line == -1 ? static_cast<int>(f.profiles.size()) - 1 : line;
    long read = 0, kept = 0;
    for (int l = first; l <= last && read < valid; ++l) {
        const KVProfileStruct& p = f.profiles[l];
        const std::vector<std::int32_t>* marks = l < static_cast<int>(f.locationMarks.size()) ? &f.locationMarks[l]
                                                                                              : nullptr;
        for (long k = 0; k < p.locationNum && read < valid; ++k, read += width) {
            const bool drop = p.markedToDelete != 0 ||
                              (marks && k < static_cast<long>(marks->size()) && (*marks)[k] != 0);
            if (drop || read + width > valid) continue;
            if (kept != read) std::memmove(data + kept, data + read, static_cast<std::size_t>(width) * sizeof(T));
            kept += width;
        }
    }
    return kept;
}

// Widens count elements of type From, stored at the start of the array, into To in place (backwards, so no
// element is overwritten before it is read).
template <class From, class To, class Convert>
void widenInPlace(To* data, long count, Convert convert)
{
    const From* src = reinterpret_cast<const From*>(data);
    for (long k = count - 1; k >= 0; --k) {
        From v;
        std::memcpy(&v, src + k, sizeof v);
        data[k] = convert(v);
    }
}

// How many of `wanted` elements of elemBytes bytes, read from the start of line (of the channel for -1), the
// file holds whole: a read never asks for room for more than that, whatever the header claims.
long elementsInFile(const CKVFileUtil& f, int chan, int line, long wanted, long elemBytes)
{
    if (wanted <= 0 || elemBytes <= 0) return 0;
    const std::int64_t left = f.file.GetLength() - f.GetOffset(chan, line, 0);
    if (left <= 0) return 0;
    const std::int64_t held = left / elemBytes;
    return held < wanted ? static_cast<long>(held) : wanted;
}

}  // namespace

long CKVFileUtil::GetOffset(int chan, int line, long location) const
{
    if (!validChannel(*this, chan)) return 0;
    const KVChannelStruct& c = channels[chan];
    const long before = line < 1 ? 0 : locationsBefore(*this, line);
    return c.dataOffset + (before + location) * elementsPerLocation(c) * KVElementSize(c.dataType);
}

int CKVFileUtil::GetData(int chan, int line, long location, float& f, double& d, int& i, std::int32_t& l,
                         std::string& s, DataType& type)
{
    f = KV_MISSING_FLOAT;
    d = KV_MISSING_DOUBLE;
    i = KV_MISSING_SHORT;
    l = KV_MISSING_INT;
    s.clear();
    if (chan < 0 || chan >= static_cast<int>(channels.size())) return 0;
    const KVChannelStruct& c = channels[chan];
    type = c.dataType;
    // A cell past the end of the file keeps its missing value (a seek there may be refused by the system).
    const std::int64_t offset = GetOffset(chan, line, location);
    if (offset >= file.GetLength()) return 1;
    file.Seek(offset, CFile::begin);
    switch (c.dataType) {
    case DT_FLOAT: {
        float v;
        if (file.Read(&v, 4) == 4) f = v;
        break;
    }
    case DT_DOUBLE: {
        double v;
        if (file.Read(&v, 8) == 8) d = v;
        break;
    }
    case DT_INT:
    case DT_LONG: {
        std::int32_t v;
        if (file.Read(&v, 4) == 4) l = v;
        break;
    }
    case DT_SHORT: {
        std::int16_t v;
        if (file.Read(&v, 2) == 2) i = v;
        break;
    }
    case DT_TEXT: {
        // A width the file cannot hold reads only what is there.
        const std::int64_t left = file.GetLength() - offset;
        const std::int64_t width = c.arraySize > 0 ? c.arraySize : 0;
        std::string text(static_cast<std::size_t>(std::max<std::int64_t>(0, std::min(width, left))), '\0');
        text.resize(file.Read(text.data(), text.size()));
        s = text;
        break;
    }
    default: break;
    }
    return 1;
}

short CKVFileUtil::GetShortData(int value)
{
    return value > -32767 && value < 32767 ? static_cast<short>(value) : KV_MISSING_SHORT;
}

std::size_t CKVFileUtil::ReadHuge(void* buffer, std::size_t byteCount, int chan, int line, long location)
{
    if (!validChannel(*this, chan)) return 0;
    const std::int64_t offset = GetOffset(chan, line, line == -1 ? 0 : location);
    if (offset >= file.GetLength()) return 0;
    file.Seek(offset, CFile::begin);
    return file.Read(buffer, byteCount);
}

void CKVFileUtil::FillDblArrTotalChanData(int chan, long& count, double*& values, int withoutDeleted, int line)
{
    count = validChannel(*this, chan) ? locationsOf(*this, line) : 0;
    if (count > 0) {
        // The array holds what the file can: for a text channel its whole locations.
        const KVChannelStruct& c = channels[chan];
        count = c.dataType != DT_TEXT ? elementsInFile(*this, chan, line, count, KVElementSize(c.dataType))
                                      : elementsInFile(*this, chan, line, count, locationBytes(c));
    }
    values = count > 0 ? new double[static_cast<std::size_t>(count)] : nullptr;
    if (!values) return;
    // The element type decides how a value reads, whatever record type the header gives.
    const KVChannelStruct& c = channels[chan];
    const int size = c.dataType != DT_TEXT ? KVElementSize(c.dataType) : 0;
    long read = 0;
    switch (size ? c.dataType : DT_TEXT) {
    case DT_FLOAT:
        read = readElements(*this, values, count, 4, chan, line);
        widenInPlace<float>(values, read, [](float v) { return isFloatMissing(v) ? KV_MISSING_DOUBLE : double(v); });
        break;
    case DT_DOUBLE: read = readElements(*this, values, count, 8, chan, line); break;
    case DT_INT:
    case DT_LONG:
        read = readElements(*this, values, count, 4, chan, line);
        widenInPlace<std::int32_t>(values, read,
                                   [](std::int32_t v) { return v == KV_MISSING_INT ? KV_MISSING_DOUBLE : double(v); });
        break;
    case DT_SHORT:
        read = readElements(*this, values, count, 2, chan, line);
        widenInPlace<std::int16_t>(values, read, [](std::int16_t v) {
            return v == KV_MISSING_SHORT ? KV_MISSING_DOUBLE : double(v);
        });
        break;
    default:
        // Text channels are not read as numbers: every value is missing.
        for (long k = 0; k < count; ++k) values[k] = KV_MISSING_DOUBLE;
        read = count;
        break;
    }
    count = withoutDeleted ? compact(*this, values, read, 1, line) : read;
    if (count == 0) {
        delete[] values;
        values = nullptr;
    }
}

void CKVFileUtil::FillCorArrTotalChanData(int chan, long& count, float*& f, double*& d, int*& i, std::int32_t*& l,
                                          char*& s, int withoutDeleted, int line)
{
    if (!validChannel(*this, chan)) {
        count = 0;
        return;
    }
    const KVChannelStruct& c = channels[chan];
    const long width = elementsPerLocation(c);
    count = locationsOf(*this, line);
    const int elemBytes = KVElementSize(c.dataType);
    const long n = elemBytes > 0 ? elementsInFile(*this, chan, line, count * width, elemBytes) : count * width;
    long read = 0;
    auto finish = [&](auto* data) {
        count = withoutDeleted ? compact(*this, data, read, width, line) : read;
    };
    switch (c.dataType) {
    case DT_FLOAT:
        f = new float[static_cast<std::size_t>(n)];
        read = readElements(*this, f, n, 4, chan, line);
        finish(f);
        break;
    case DT_DOUBLE:
        d = new double[static_cast<std::size_t>(n)];
        read = readElements(*this, d, n, 8, chan, line);
        finish(d);
        break;
    case DT_INT:
    case DT_LONG:
        l = new std::int32_t[static_cast<std::size_t>(n)];
        read = readElements(*this, l, n, 4, chan, line);
        finish(l);
        break;
    case DT_TEXT:
        s = new char[static_cast<std::size_t>(n)];
        read = readElements(*this, s, n, 1, chan, line);
        finish(s);
        break;
    case DT_SHORT:
        i = new int[static_cast<std::size_t>(n)];
        read = readElements(*this, i, n, 2, chan, line);
        widenInPlace<std::int16_t>(i, read,
                                   [](std::int16_t v) { return v == KV_MISSING_SHORT ? KV_MISSING_INT : int(v); });
        finish(i);
        break;
    default: count = n; break;
    }
}

void CKVFileUtil::FillCharArrTotalChanData(int chan, long& count, char*& block, int, int line)
{
    delete[] block;
    block = nullptr;
    count = locationsOf(*this, line);
    if (!validChannel(*this, chan) || channels[chan].dataType != DT_TEXT) return;
    // Only the locations wholly in the file are given: a count the file cannot hold is cut to them.
    const long width = elementsPerLocation(channels[chan]);
    count = elementsInFile(*this, chan, line, count, width);
    const long n = count * width;
    if (n <= 0) return;
    block = new char[static_cast<std::size_t>(n)];
    const long read = readElements(*this, block, n, 1, chan, line);
    // What lies past the end of a short file reads as blanks, the missing text.
    if (read < n) std::memset(block + read, ' ', static_cast<std::size_t>(n - read));
}

void CKVFileUtil::ReadChannelDataToArray(int line, int chan, float*& values, long& count, int withoutDeleted)
{
    values = nullptr;
    if (!validChannel(*this, chan) || channels[chan].dataType == DT_TEXT) return;
    count = validLine(*this, line) ? profiles[line].locationNum : 0;
    if (count == 0) return;
    double* d = nullptr;
    FillDblArrTotalChanData(chan, count, d, withoutDeleted, line);
    if (!d) return;
    values = new float[static_cast<std::size_t>(count)];
    for (long k = 0; k < count; ++k)
        values[k] = d[k] == KV_MISSING_DOUBLE ? KV_MISSING_FLOAT : static_cast<float>(d[k]);
    delete[] d;
}
