#pragma once
// A test double of a session's view: a view that records the notices (the user messages the core, the program
// and the tools send to a session's views) its window gets, and its updates, in arrival order; and a pane that
// holds one in a frame of its own with a document, as a session's spreadsheet, plotter or grid.
#include <string>
#include <vector>

#include "kv/ui/doc.h"
#include "kv/ui/frame.h"
#include "kv/ui/view.h"

namespace kvtest {

class RecordingView : public CView {
public:
    struct Notice {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    };

    RecordingView();
    void OnDraw(CDC*) override { }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;

    // The notices of one message, in order.
    std::vector<Notice> Notices(UINT message) const;

    // Every notice, WM_USER to WM_USER + 99, in order.
    std::vector<Notice> notices;
    // With a log (which several views may share): each notice also as "<name>:<message - WM_USER>,<wParam>,<lParam>"
    // and, with updates set, each update as "<name>:update".
    std::string name;
    std::vector<std::string>* log = nullptr;
    bool updates = false;
};

// A document with a recording view in a frame of its own (the frame titled name); the view logs into log.
struct RecordingPane {
    RecordingPane(const char* name, std::vector<std::string>* log, bool updates = false);
    ~RecordingPane();
    RecordingPane(const RecordingPane&) = delete;
    RecordingPane& operator=(const RecordingPane&) = delete;
    CFrameWnd frame;
    RecordingView view;
    CDocument document;
};

}  // namespace kvtest
