#pragma once
// What every fuzz target of the import library shares: no prompt waits or prints, windows stay offscreen, and the
// input goes into a file of its own.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "kv/core/KVFileUtil.h"
#include "kv/prompt.h"

namespace kvfuzz {

inline int silentPrompt(const KVPrompt&)
{
    return IDOK;
}

inline void setUp()
{
    static bool done = false;
    if (done) return;
    done = true;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static std::string home = [] {
        char pattern[] = "/tmp/kvfuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    KVSetPromptHook(&silentPrompt);
}

inline std::string writeInput(const uint8_t* data, size_t size)
{
    const std::string path = std::string(getenv("HOME")) + "/input.xyz";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

// Opens a survey file an import wrote and reads every channel back: it must open without a warning.
inline void readBack(const std::string& target)
{
    CKVFileUtil back;
    if (!back.SetFileName(target, SVY_READ_ONLY, nullptr)) __builtin_trap();
    if (!back.GetOpenWarning().empty()) __builtin_trap();
    for (int c = 0; c < back.GetChannelNumber(); ++c) {
        long n = 0;
        double* v = nullptr;
        back.FillDblArrTotalChanData(c, n, v, 0, -1);
        delete[] v;
    }
}

}  // namespace kvfuzz
