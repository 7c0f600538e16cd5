// The binary record reader on any bytes: the first three bytes choose the columns (their read formats and
// output types), the records per line and the fiducial channel; the whole input is then imported as records
// into a survey file that is read back.
#include <cstdint>
#include <cstdio>

#include "fuzz_common.h"
#include "kv/exchange/binary_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    kvfuzz::setUp();
    const std::string source = kvfuzz::writeInput(data, size);
    CBinaryFileRead reader;
    reader.source = source;
    reader.scratchFolder = std::string(getenv("HOME"));
    const int columns = 1 + data[0] % 4;
    const int types[] = {DT_FLOAT, DT_DOUBLE, DT_SHORT, DT_LONG};
    std::int64_t recordBytes = 0;
    for (int c = 0; c < columns; ++c) {
        BinaryColumnInfo info;
        info.name = "C" + std::to_string(c);
        info.readFormat = (data[1] >> (2 * c)) & 3;
        info.DataType = types[(data[2] + c) % 4];
        recordBytes += BinaryFormatBytes(info.readFormat);
        reader.columns.push_back(info);
    }
    reader.records = static_cast<long>((static_cast<std::int64_t>(size) + recordBytes - 1) / recordBytes);
    reader.perLine = 1 + data[0] / 4 % 16;
    reader.fiducial = data[2] >> 7;
    reader.frequency = 1 + data[1] % 5;
    const std::string target = std::string(getenv("HOME")) + "/out.kvt";
    std::remove(target.c_str());
    CKVFileUtil out;
    if (!out.SetFileName(target, SVY_CREATE, nullptr)) return 0;
    if (reader.ImportWithSettings(&out, nullptr)) {
        out.CloseCurFile();
        kvfuzz::readBack(target);
    }
    out.CloseCurFile();
    return 0;
}
