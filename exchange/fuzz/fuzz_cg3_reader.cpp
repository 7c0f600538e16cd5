// The CG3 dump reader on any bytes: blocks, column headers, station and A lines, then the import of every
// column into a survey file that is read back.
#include <cstdint>
#include <cstdio>

#include "fuzz_common.h"
#include "kv/exchange/cg3_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::setUp();
    const std::string source = kvfuzz::writeInput(data, size);
    CCG3DumpReader reader;
    reader.SetFileName(source);
    reader.scratchFolder = std::string(getenv("HOME"));
    if (!reader.ReadDump(std::string(reinterpret_cast<const char*>(data), size)) || reader.Blocks().empty()) return 0;
    for (int& flag : reader.Flags()) flag = 1;
    const int dates = size > 0 ? data[0] % 3 : 0;
    reader.BuildChannels(dates, size > 1 ? data[1] % 3 : 0);
    const std::string target = std::string(getenv("HOME")) + "/out.kvt";
    std::remove(target.c_str());
    CKVFileUtil out;
    if (!out.SetFileName(target, SVY_CREATE, nullptr)) return 0;
    if (reader.ImportWithSettings(&out, size > 2 && (data[2] & 1))) kvfuzz::readBack(target);
    out.CloseCurFile();
    return 0;
}
