#pragma once
// What a loop that runs ScatterFit calls on several threads needs: the number of threads to use, and the texts
// and message boxes of each call held back, so that the calling thread can send them in the order one thread
// would have sent them.
#include <string>
#include <vector>

#include "kv/export.h"
#include "kv/message.h"

namespace scatterfit {

// The number of threads the parallel loops use: KV_NUMERIC_THREADS when set (1 = the calling thread only),
// otherwise the processor count.
KV_EXPORT int WorkerThreadCount();

struct HeldText {
    enum Kind { kInit, kText, kMessageBox };
    Kind kind = kText;
    HWND window = nullptr;  // for kInit: the window the status channel is set to
    std::string text;
};
// While `into` is set on a thread, the status texts, status window settings and message boxes of ScatterFit on
// that thread are appended to it instead of going out; null sends them again.
KV_EXPORT void HoldTexts(std::vector<HeldText>* into);
// Sends held texts as they would have gone out, from the calling thread.
KV_EXPORT void SendHeldTexts(const std::vector<HeldText>& texts);

}  // namespace scatterfit
