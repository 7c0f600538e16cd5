// Status texts and progress reports of the ScatterFit drivers.
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "inter3d.h"
#include "kv/interp/parallel_calls.h"
#include "kv/numeric/status_channel.h"
#include "kv/prompt.h"
#include "tile4.h"

namespace scatterfit {

namespace {
// Sends status texts, message boxes and progress lines, either at once or into a list for later,
// and looks after a lent scratch object and large-page advice. While HoldTexts has set a list, the
// calling thread's texts are appended to it; SendHeldTexts later replays them in order. Both
// pointers are borrowed and belong to one thread, so a setting made in one thread has no effect in
// another.
thread_local std::vector<HeldText>* t_held = nullptr;
thread_local InterpScratch* t_scratch = nullptr;
}  // namespace

void AdviseLargePages(void* p, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLarge = std::uintptr_t(2) << 20;
    // Blocks below 8 MiB are left alone.
    if (bytes < 4 * kLarge) return;
    // The start is rounded up and the end down, so the advice covers only whole 2 MiB pages inside
    // the block: 10 MiB starting at address 3 MiB gives the range from 4 to 12 MiB.
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(p) + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kLarge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)p, (void)bytes;
#endif
}

void LendInterpScratch(InterpScratch* scratch)
{
    t_scratch = scratch;
}

InterpScratch* LentInterpScratch()
{
    return t_scratch;
}

int WorkerThreadCount()
{
    return tile4::WorkerThreads();
}

// The vector must outlive the holding; passing null returns the thread to direct output.
void HoldTexts(std::vector<HeldText>* into)
{
    t_held = into;
}

// Calls the output channels directly, so replayed texts are not caught by a list that is still
// set.
void SendHeldTexts(const std::vector<HeldText>& texts)
{
    for (const HeldText& t : texts) {
        switch (t.kind) {
        case HeldText::kInit: kvstatus::Init(t.window, t.text.c_str()); break;
        case HeldText::kText: kvstatus::Text(t.text.c_str()); break;
        case HeldText::kMessageBox: AfxMessageBox(t.text); break;
        }
    }
}

void StatusInit(HWND window, const char* text)
{
    if (t_held)
        t_held->push_back(HeldText{HeldText::kInit, window, text});
    else
        kvstatus::Init(window, text);
}

void StatusText(const char* text)
{
    if (t_held)
        t_held->push_back(HeldText{HeldText::kText, nullptr, text});
    else
        kvstatus::Text(text);
}

void MessageBoxText(const char* text)
{
    if (t_held)
        t_held->push_back(HeldText{HeldText::kMessageBox, nullptr, text});
    else
        AfxMessageBox(text);
}

// Pads with spaces to a fixed 257 characters and cuts longer lines at 256.
void ShowText(const char* line)
{
    char text[258];
    std::memset(text, ' ', 257);
    const std::size_t len = std::min<std::size_t>(std::strlen(line), 256);
    std::memcpy(text, line, len);
    text[257] = '\0';
    StatusText(text);
}

void ReportPercent(long long current, long long total, int steps)
{
    for (int a = 1; a <= steps; ++a) {
        // Only exact step boundaries report: with total 200 and 10 steps, current 60 matches a = 3
        // and shows 30.
        if (total * a / steps != current) continue;
        char line[32];
        std::snprintf(line, sizeof line, " %% completed%3d.", a * 100 / steps);
        ShowText(line);
    }
}

void AllocationError()
{
    StatusText("ALLOCATION ERROR");
}

}  // namespace scatterfit
