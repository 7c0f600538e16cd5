#pragma once
// Long work on the interface thread, as a native program shows it: for the object's life the busy cursor shows,
// and the screen shows what the work starts from (a dialog just closed is gone and what lay under it is painted
// again) before the work begins. Mouse and key input that arrives while the work runs is dropped when it ends,
// not delivered afterwards to whatever then lies under the pointer.
#include <memory>

#include "kv/ui/app.h"

class CBusyWork {
public:
    CBusyWork();
    ~CBusyWork();
    CBusyWork(const CBusyWork&) = delete;
    CBusyWork& operator=(const CBusyWork&) = delete;

    // Repaints every shown top-level window now (no event loop runs during the work).
    static void PaintNow();
    // Delivers the events waiting, dropping mouse and key input among them.
    static void DropWaitingInput();

private:
    std::unique_ptr<CWaitCursor> m_wait;
};
