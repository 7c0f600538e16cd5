// The reading walk over any bytes taken as a GBN file: records, values, the completing of lines; what it holds
// must agree with the counts it reports and stay within a bounded multiple of the input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_common.h"
#include "kv/exchange/gbn_scan.h"
#include "kv/sys/file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::setUp();
    const std::string path = kvfuzz::writeInput(data, size);
    CStdioFile file(path, CFile::modeRead | CFile::typeBinary);
    const GbnScan scan = ScanGbn(file, static_cast<std::int64_t>(size));
    long total = 0;
    for (const auto& line : scan.lines) total += line.locations;
    for (const auto& c : scan.channels) {
        if (!c.hasBuffer) continue;
        const std::size_t element = GbnElementBytes(c.sourceType, c.width);
        if (c.buffer.count != total || c.buffer.bytes.size() != element * static_cast<std::size_t>(total)) std::abort();
        if (c.buffer.bytes.size() > 16 * size + (1u << 20)) std::abort();
        for (long k = 0; k < c.buffer.count && k < 64; ++k)
            (void)GbnNumberText(
                GbnLoad(c.buffer.bytes.data() + static_cast<std::size_t>(k) * element, c.sourceType, c.width));
    }
    (void)GbnSkippedNotice(scan);
    return 0;
}
