// The image readers on any bytes: the first byte chooses the format number (0 to 10), the rest is the file.
// What reads as valid is also measured, reduced to 256 colours, greyed and written again.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "kv/prompt.h"
#include "kv/ui/image.h"

namespace {
int answerOk(const KVPrompt&)
{
    return IDOK;
}

// A folder of the run's own, the offscreen platform, and no prompt that waits.
const std::string& folder()
{
    static const std::string made = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        KVSetPromptHook(&answerOk);
        char pattern[] = "/tmp/kvfuzz-image-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        return std::string(dir ? dir : "/tmp");
    }();
    return made;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::string path = folder() + "/input";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    CxImage image(path, data[0] % 11);
    if (!image.IsValid()) {
        if (*image.GetLastError() == '\0') __builtin_trap();  // a failure always says why
        return 0;
    }
    if (image.GetWidth() == 0 || image.GetHeight() == 0) __builtin_trap();
    // Keep the work per input small: only small images go on.
    if (static_cast<std::uint64_t>(image.GetWidth()) * image.GetHeight() > 4096) return 0;
    CQuantizer quantizer(256, 7);
    quantizer.ProcessImage(image.GetDIB());
    RGBQUAD palette[256] = {};
    quantizer.SetColorTable(palette);
    CxImage reduced(image);
    reduced.DecreaseBpp(8, false, palette, 256);
    reduced.GrayScale();
    reduced.Save(folder() + "/output", (data[0] / 11) % 2 ? CXIMAGE_FORMAT_GIF : CXIMAGE_FORMAT_PNG);
    return 0;
}
