// Changes to an open survey file in place: channels appended at the end of the data, typed texts written into
// cells, and arithmetic on cells with a constant or with other channels.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "kv/core/KVFileUtil.h"
#include "kv/core/helpers.h"
#include "survey_internal.h"

using namespace kvcore;

namespace {

// Bytes of missing values written per call while a new channel's block is filled.
constexpr long kFillChunk = 1L << 20;

// The end of the data section: the data start plus every channel's block.
long dataEnd(const CKVFileUtil& f)
{
    const long total = totalLocations(f);
    long end = f.dataStart;
    for (const auto& c : f.channels) end += locationBytes(c) * total;
    return end;
}

// Writes the block of a new channel (missing values of its type, blanks for text) at the end of the data and
// moves what followed the data (the "DATA END" line) behind it. When a write fails the file is cut back to the
// end of the data and what followed is written there again, so the file is left as it was.
bool appendBlock(CKVFileUtil& f, const KVChannelStruct& c, long& offset)
{
    const long end = dataEnd(f);
    const long bytes = locationBytes(c) * totalLocations(f);
    std::string tail;
    bool touched = false;
    try {
        const long length = static_cast<long>(f.file.GetLength());
        if (length > end) {
            tail.resize(static_cast<std::size_t>(length - end));
            f.file.Seek(end, CFile::begin);
            tail.resize(f.file.Read(tail.data(), tail.size()));
        }
        const long perChunk = std::max(1L, kFillChunk / std::max(1L, locationBytes(c)));
        ByteBuffer buffer;
        char* fill = buffer.Get(static_cast<std::size_t>(perChunk * locationBytes(c)));
        fillMissing(fill, perChunk, c);
        f.file.Seek(end, CFile::begin);
        touched = true;
        for (long done = 0; done < bytes;) {
            const long n = std::min(bytes - done, perChunk * locationBytes(c));
            f.file.Write(fill, static_cast<std::size_t>(n));
            done += n;
        }
        f.file.Write(tail.data(), tail.size());
        pushOut(f.file);
    } catch (const CFileException& e) {
        showFileError(e);
        if (touched) {
            try {
                f.file.SetLength(end);
                f.file.Seek(end, CFile::begin);
                f.file.Write(tail.data(), tail.size());
                pushOut(f.file);
            } catch (const CFileException&) {
                // Nothing more can be done; the user has been told.
            }
        }
        return false;
    }
    offset = end;
    return true;
}

int insertChannel(CKVFileUtil& f, int displayPosition, KVChannelStruct c)
{
    if (!f.file.IsOpen() || f.fileMode != SVY_READ_WRITE) return 0;
    if (!checkHeaderText(c.name) || !checkHeaderText(c.units)) return 0;
    if (!appendBlock(f, c, c.dataOffset)) return 0;
    f.channels.push_back(std::move(c));
    const int position = std::clamp(displayPosition, 0, static_cast<int>(f.displayOrder.size()));
    f.displayOrder.insert(f.displayOrder.begin() + position, static_cast<int>(f.channels.size()) - 1);
    return 1;
}

// The C library's decimal conversion of a text, whatever the program's locale.
double parseNumber(const std::string& text)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text.c_str(), nullptr, c);
}

// A double rounded to float; beyond the float range it becomes an infinity.
float toFloat(double r)
{
    if (std::isfinite(r) && std::fabs(r) > FLT_MAX) return r > 0 ? HUGE_VALF : -HUGE_VALF;
    return static_cast<float>(r);
}

// r truncated toward zero, or missing when it lies outside (-limit, limit) or is not a number.
long truncated(double r, long limit)
{
    if (std::isnan(r) || r > static_cast<double>(limit) || r < -static_cast<double>(limit)) return limit;
    return static_cast<long>(std::trunc(r));
}

// r rounded half away from zero, or missing when it is the missing value, outside (-limit, limit) or not a number.
long rounded(double r, long limit)
{
    if (std::fabs(r - KV_MISSING_DOUBLE) < 1e-6 || std::isnan(r) || r > static_cast<double>(limit) ||
        r < -static_cast<double>(limit))
        return limit;
    return GetRoundLong(r);
}

bool isAssign(OperationType type)
{
    return type < OT_ADD || type > OT_DIVIDE;
}

double combine(OperationType type, double value, double operand)
{
    switch (type) {
    case OT_ADD: return value + operand;
    case OT_SUBTRACT: return value - operand;
    case OT_MULTIPLY: return value * operand;
    case OT_DIVIDE: return value / operand;
    default: return operand;
    }
}

// The combination, with a missing value on either side (assign aside) giving the missing value.
double combineCells(OperationType type, bool valueMissing, double value, double operand)
{
    if (!isAssign(type) && (valueMissing || isMissingValue(operand))) return KV_MISSING_DOUBLE;
    return combine(type, value, operand);
}

bool isFloatMissing(float f)
{
    return std::fabs(static_cast<double>(f) - static_cast<double>(KV_MISSING_FLOAT)) <= KV_FLOAT_MISSING_TOLERANCE;
}

struct Operand {
    double value = KV_MISSING_DOUBLE;
    std::string text;  // the text of a text cell
};

// An operand of DoOperation: the constant for channel -1, else the cell as a double. False when the channel is
// not one of the file's.
bool readOperand(CKVFileUtil& f, int chan, double constant, int line, long location, Operand& out)
{
    if (chan == -1) {
        out.value = constant;
        return true;
    }
    float fv;
    double dv;
    int iv;
    std::int32_t lv;
    DataType type;
    if (!f.GetData(chan, line, location, fv, dv, iv, lv, out.text, type)) return false;
    switch (type) {
    case DT_FLOAT: out.value = fv; break;
    case DT_DOUBLE: out.value = dv; break;
    case DT_INT:
    case DT_LONG: out.value = lv == KV_MISSING_INT ? KV_MISSING_DOUBLE : lv; break;
    case DT_SHORT: {
        const short s = CKVFileUtil::GetShortData(iv);
        out.value = s == KV_MISSING_SHORT ? KV_MISSING_DOUBLE : s;
        break;
    }
    default: out.value = KV_MISSING_DOUBLE; break;
    }
    if (type != DT_TEXT) out.text.clear();
    return true;
}

bool inLine(const CKVFileUtil& f, int line, long location)
{
    return validLine(f, line) && location >= 0 && location < f.profiles[line].locationNum;
}

}  // namespace

// ------------------------------------------------------------------------------------------ channel inserts

int CKVFileUtil::InsertColumn(int displayPosition, DataType type, std::string name, std::string units)
{
    if (type == DT_TEXT || KVElementSize(type) == 0) return 0;
    return insertChannel(*this, displayPosition,
                         makeChannel(std::move(name), std::move(units), type, RT_NUMERIC, 1, 0, DF_NOT_GIVEN, -1, -1));
}

int CKVFileUtil::InsertCharColumn(int displayPosition, std::string name, std::string units, int width)
{
    if (width < 1) return 0;
    return insertChannel(*this, displayPosition,
                         makeChannel(std::move(name), std::move(units), DT_TEXT, RT_TEXT, width, 0, DF_NOT_GIVEN, -1,
                                     -1));
}

// ----------------------------------------------------------------------------------------- typed texts

int CKVFileUtil::AlterData(int line, int chan, long* locations, std::string* texts, long count)
{
    if (!validChannel(*this, chan) || !locations || !texts) return 1;
    const KVChannelStruct& c = channels[chan];
    for (long k = 0; k < count; ++k) {
        const long location = locations[k];
        if (isMarked(*this, line, location)) continue;
        const std::string& text = texts[k];
        const bool missing = text.find('*') != std::string::npos;
        const double x = missing ? KV_MISSING_DOUBLE : parseNumber(text);
        float f = KV_MISSING_FLOAT;
        double d = KV_MISSING_DOUBLE;
        int i = KV_MISSING_SHORT;
        std::int32_t l = KV_MISSING_INT;
        std::string s;
        switch (c.dataType) {
        case DT_FLOAT: f = toFloat(x); break;
        case DT_DOUBLE: d = x; break;
        case DT_INT:
        case DT_LONG: l = static_cast<std::int32_t>(truncated(x, KV_MISSING_INT)); break;
        case DT_SHORT: i = static_cast<int>(truncated(x, KV_MISSING_SHORT)); break;
        case DT_TEXT:
            if (!missing) s = text;
            break;
        default: continue;
        }
        WriteData(chan, line, location, f, d, i, l, s, c.dataType);
    }
    return 1;
}

// ------------------------------------------------------------------------------------------- arithmetic

float CKVFileUtil::Operation(OperationType type, float value, double operand)
{
    const double r = combineCells(type, isFloatMissing(value), value, operand);
    return isMissingValue(r) ? KV_MISSING_FLOAT : toFloat(r);
}

double CKVFileUtil::Operation(OperationType type, double value, double operand)
{
    return combineCells(type, value == KV_MISSING_DOUBLE, value, operand);
}

int CKVFileUtil::Operation(OperationType type, int value, double operand)
{
    return static_cast<int>(truncated(combineCells(type, value == KV_MISSING_INT, value, operand), KV_MISSING_INT));
}

short CKVFileUtil::Operation(OperationType type, short value, double operand)
{
    return static_cast<short>(
        truncated(combineCells(type, value == KV_MISSING_SHORT, value, operand), KV_MISSING_SHORT));
}

long CKVFileUtil::Operation(OperationType type, long value, double operand)
{
    return truncated(combineCells(type, value == KV_MISSING_INT, static_cast<double>(value), operand), KV_MISSING_INT);
}

int CKVFileUtil::DoOperationWithCells(int line, OperationType type, KVCell* cells, long count, double operand)
{
    if (!cells) return 1;
    for (long k = 0; k < count; ++k) {
        const KVCell& cell = cells[k];
        if (isMarked(*this, line, cell.location) || !inLine(*this, line, cell.location)) continue;
        float f;
        double d;
        int i;
        std::int32_t l;
        std::string s;
        DataType dataType;
        if (!GetData(cell.channel, line, cell.location, f, d, i, l, s, dataType)) continue;
        switch (dataType) {
        case DT_FLOAT: f = Operation(type, f, operand); break;
        case DT_DOUBLE: d = Operation(type, d, operand); break;
        case DT_INT:
        case DT_LONG: l = Operation(type, static_cast<int>(l), operand); break;
        case DT_SHORT: i = Operation(type, GetShortData(i), operand); break;
        default: continue;  // text cells stay as they are
        }
        WriteData(cell.channel, line, cell.location, f, d, i, l, s, dataType);
    }
    return 1;
}

int CKVFileUtil::DoOperation(int line, MathOperation op)
{
    if (!validLine(*this, line) || !validChannel(*this, op.targetChannel)) return 0;
    const long n = profiles[line].locationNum;
    const long from = std::max(0L, std::min(op.fromLocation, op.toLocation));
    const long to = std::min(n - 1, std::max(op.fromLocation, op.toLocation));
    const KVChannelStruct& target = channels[op.targetChannel];
    for (long location = from; location <= to; ++location) {
        if (isMarked(*this, line, location)) continue;
        Operand first, second;
        if (!readOperand(*this, op.firstChannel, op.firstConstant, line, location, first) ||
            !readOperand(*this, op.secondChannel, op.secondConstant, line, location, second))
            continue;
        const double r = combineCells(op.operation, isMissingValue(first.value), first.value, second.value);
        float f = KV_MISSING_FLOAT;
        double d = KV_MISSING_DOUBLE;
        int i = KV_MISSING_SHORT;
        std::int32_t l = KV_MISSING_INT;
        switch (target.dataType) {
        case DT_FLOAT: f = isMissingValue(r) ? KV_MISSING_FLOAT : toFloat(r); break;
        case DT_DOUBLE: d = isMissingValue(r) ? KV_MISSING_DOUBLE : r; break;
        case DT_INT:
        case DT_LONG: l = static_cast<std::int32_t>(rounded(r, KV_MISSING_INT)); break;
        case DT_SHORT: i = GetShortData(static_cast<int>(rounded(r, KV_MISSING_SHORT))); break;
        default: break;
        }
        WriteData(op.targetChannel, line, location, f, d, i, l, first.text, target.dataType);
    }
    return 1;
}
