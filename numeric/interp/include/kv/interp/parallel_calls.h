#pragma once
// What a loop that runs ScatterFit calls on several threads needs: the number of threads to use, and the texts
// and message boxes of each call held back, so that the calling thread can send them in the order one thread
// would have sent them.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "kv/export.h"
#include "kv/message.h"

namespace scatterfit {

// The number of threads the parallel loops use: KV_NUMERIC_THREADS when set (1 = the calling thread only),
// otherwise the number of processors this process may run on (its affinity).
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

// Work cells a thread lends to its point-to-point interpolation calls, so that a loop of many calls keeps one
// allocation (grown when a call needs more) instead of mapping and touching fresh memory for every call. The cells'
// contents from one call are never read by the next.
struct InterpScratch {
    std::unique_ptr<int[]> cells;
    std::size_t size = 0;
};
// While `scratch` is set on a thread, the point-to-point interpolation calls of that thread take their work cells
// from it; null lets each call allocate its own again.
KV_EXPORT void LendInterpScratch(InterpScratch* scratch);
// Work cells lent to this thread's calls for the scope's lifetime, and taken back at its end.
class ScopedInterpScratch {
public:
    ScopedInterpScratch() { LendInterpScratch(&m_scratch); }
    ~ScopedInterpScratch() { LendInterpScratch(nullptr); }
    ScopedInterpScratch(const ScopedInterpScratch&) = delete;
    ScopedInterpScratch& operator=(const ScopedInterpScratch&) = delete;

private:
    InterpScratch m_scratch;
};

}  // namespace scatterfit
