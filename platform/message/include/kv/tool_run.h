#pragma once
// The shape of a tool: its algorithm lives outside its dialog, as a settings struct (plain data, the dialog's
// defaults) and a run function over it, in a file pair of its own (DataBinning.h / DataBinning.cpp beside
// DataBinningDlg.h / DataBinningDlg.cpp). The dialog fills the settings from its controls and calls the run; the
// tests and the benchmarks call the run directly. A run needs no window: it shows its refusals and file errors
// itself through the prompt hook (AfxMessageBox), in the order the tool always showed them, reports its progress
// and asks whether to stop through a KVToolProgress, and answers with a KVToolStatus (inside the tool's result
// struct when it has more to hand back).
#include <functional>

#include "kv/message.h"

enum class KVToolStatus {
    Done,  // the result is written
    Refused,  // the settings do not fit the input (after the message); nothing was written
    Failed,  // a file could not be made, read or written (after the message); no partial result is left
    Cancelled,  // the caller stopped the run; no partial result is left, and nothing is shown
};

// How a run reports its progress to the one who started it. Every member may stay empty: a run without a
// progress reports nothing and is never stopped.
struct KVToolProgress {
    // The window the core's file progress goes to (UM_STATUS_PROGRESS while a file is checked); usually the
    // dialog that started the run.
    HWND window = nullptr;
    // The share of the work done, 0 to 100.
    std::function<void(int percent)> step;
    // Asked between the steps of the work: true stops the run.
    std::function<bool()> cancel;

    void Step(int percent) const
    {
        if (step) step(percent);
    }
    bool Cancelled() const { return cancel && cancel(); }
};
