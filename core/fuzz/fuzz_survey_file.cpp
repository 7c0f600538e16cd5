// The survey reader on any bytes, header and data sections alike: the open in both reading modes, then every
// channel read every way. A file that opens never gives an array larger than the file can hold.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "kv/core/KVFileUtil.h"

namespace {

std::string inputPath()
{
    static const std::string path = "/tmp/kvfuzz-survey-" + std::to_string(::getpid()) + ".kvt";
    return path;
}

void readAll(CKVFileUtil& f)
{
    const long length = static_cast<long>(f.file.GetLength());
    for (int c = 0; c < f.GetChannelNumber(); ++c) {
        const KVChannelStruct ch = f.channels[static_cast<std::size_t>(c)];
        const long held = length > ch.dataOffset ? length - ch.dataOffset : 0;
        for (int line = -1; line < f.GetProfileNumber() && line < 3; ++line) {
            long n = 0;
            double* d = nullptr;
            f.FillDblArrTotalChanData(c, n, d, 0, line);
            if (ch.dataType != DT_TEXT && n * KVElementSize(ch.dataType) > held) __builtin_trap();
            delete[] d;
            float* fv = nullptr;
            double* dv = nullptr;
            int* iv = nullptr;
            std::int32_t* lv = nullptr;
            char* sv = nullptr;
            f.FillCorArrTotalChanData(c, n, fv, dv, iv, lv, sv, 1, line);
            if (n * KVElementSize(ch.dataType) > held) __builtin_trap();
            delete[] fv;
            delete[] dv;
            delete[] iv;
            delete[] lv;
            delete[] sv;
            char* block = nullptr;
            f.FillCharArrTotalChanData(c, n, block, 0, line);
            delete[] block;
        }
        float fl;
        double db;
        int i;
        std::int32_t l;
        std::string s;
        DataType t;
        for (int line = 0; line < f.GetProfileNumber() && line < 3; ++line) {
            const long count = f.GetProfileLocationNum(line, 0);
            f.GetData(c, line, 0, fl, db, i, l, s, t);
            f.GetData(c, line, count - 1, fl, db, i, l, s, t);
            if (static_cast<long>(s.size()) > length) __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = inputPath();
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    for (SVYFileMode mode : {SVY_READ_ONLY, SVY_READ_WRITE}) {
        CKVFileUtil f;
        const int opened = f.SetFileName(path, mode, nullptr);
        // A file is refused with a reason, or opens without one.
        if ((opened != 0) != f.GetOpenProblem().empty()) __builtin_trap();
        if (opened) readAll(f);
    }
    return 0;
}
