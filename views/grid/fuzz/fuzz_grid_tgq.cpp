// The "G2.1" grid file reader on any bytes, written to a file of the run's own folder.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "kv/core/KVGridFile.h"
#include "kv/prompt.h"

namespace {
// Answers any prompt the reader raises with IDOK at once, so a run never waits for a user.
int answerOk(const KVPrompt&)
{
    return IDOK;
}

// The path is made at the first call and kept, so the hook is in place before the first read.
// Without a folder of its own the file goes straight into /tmp.
const std::string& file()
{
    static const std::string made = [] {
        KVSetPromptHook(&answerOk);
        char pattern[] = "/tmp/kvfuzz-grid-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        return std::string(dir ? dir : "/tmp") + "/grid.tgq";
    }();
    return made;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        // The inner scope closes the stream, so the bytes are on disk before the reader opens the
        // file.
        std::ofstream out(file(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    int nU = 0, nV = 0;
    double uMin, uMax, vMin, vMax, xc, yc, radius;
    float angle;
    double *x = nullptr, *y = nullptr, *z = nullptr;
    if (ReadTGFFile(file(), nU, nV, uMin, uMax, vMin, vMax, xc, yc, angle, radius, x, y, z)) {
        const std::int64_t n = std::int64_t(nU) * nV;
        // Being volatile, the sum forces a real read of all n entries of the three arrays.
        volatile double sum = 0;
        for (std::int64_t k = 0; k < n; ++k) sum = sum + x[k] + y[k] + z[k];
        delete[] x;
        delete[] y;
        delete[] z;
    }
    return 0;
}
