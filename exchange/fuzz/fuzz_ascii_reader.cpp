// The column reader on any bytes: the preview, the settings as detected, both line passes and the data pass
// with every element conversion, into a survey file that is then read back.
#include <cstdint>

#include "fuzz_common.h"
#include "kv/core/KVFileUtil.h"
#include "kv/exchange/ascii_reader.h"
#include "kv/exchange/ascii_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::setUp();
    const std::string source = kvfuzz::writeInput(data, size);
    const int csv = size > 0 && (data[0] & 1);
    const int labelColumn = size > 1 ? static_cast<int>(data[1] % 4) - 1 : -1;
    CAsciiFileReader reader;
    reader.csv = csv;
    if (!reader.OpenAsciiFile(source)) return 0;
    kvx::CAsciiImportSettings settings;
    settings.csv = csv;
    settings.channels = &reader.Channels();
    settings.previewLines = &reader.PreviewLines();
    settings.Analyse();
    settings.ApplyKinds();
    // Every element type once, whatever was detected.
    int k = 0;
    for (auto& c : reader.Channels()) c.dataType = (k++ % 6 == 2) ? kvx::kSkip : c.dataType;
    CKVFileUtil out;
    const std::string target = std::string(getenv("HOME")) + "/out.kvt";
    if (!out.SetFileName(target, SVY_CREATE, nullptr)) return 0;
    const int rows = size > 2 ? data[2] % 4 : 0;
    if (reader.ImportWithSettings(&out, std::min<int>(rows, static_cast<int>(reader.PreviewLines().size())),
                                  labelColumn)) {
        CKVFileUtil back;
        if (back.SetFileName(target, SVY_READ_ONLY, nullptr)) {
            long total = 0;
            for (int c = 0; c < back.GetChannelNumber(); ++c) {
                long n = 0;
                double* v = nullptr;
                back.FillDblArrTotalChanData(c, n, v, 0, -1);
                delete[] v;
                total += n;
            }
            if (total < 0) __builtin_trap();
        }
    }
    out.CloseCurFile();
    return 0;
}
