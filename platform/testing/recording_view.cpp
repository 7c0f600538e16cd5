/*
 * A view that notes the messages from WM_USER to WM_USER + 99 before CView handles them, and a
 * pane that gives such a view its own frame and document. Panes sharing one log show the order of
 * events across their views.
 */
#include "kv/testing/recording_view.h"

namespace kvtest {

RecordingView::RecordingView()
{
    // A pane holds its view as a member, so it must not be deleted like a heap object.
    m_bAutoDelete = FALSE;
}

LRESULT RecordingView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_USER && message < WM_USER + 100) {
        notices.push_back({message, wParam, lParam});
        // WM_USER + 5 with parameters 1 and 0 in a view named "a" logs "a:5,1,0".
        if (log)
            log->push_back(name + ":" + std::to_string(message - WM_USER) + "," + std::to_string(wParam) + "," +
                           std::to_string(lParam));
    }
    return CView::WindowProc(message, wParam, lParam);
}

void RecordingView::OnUpdate(CView*, LPARAM, CObject*)
{
    if (log && updates) log->push_back(name + ":update");
}

std::vector<RecordingView::Notice> RecordingView::Notices(UINT message) const
{
    std::vector<Notice> out;
    for (const Notice& n : notices)
        if (n.message == message) out.push_back(n);
    return out;
}

RecordingPane::RecordingPane(const char* name, std::vector<std::string>* log, bool updates)
{
    frame.Create(nullptr, name);
    view.name = name;
    view.log = log;
    view.updates = updates;
    view.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &frame, 1);
    document.m_bAutoDelete = FALSE;
    document.AddView(&view);
}

RecordingPane::~RecordingPane()
{
    document.RemoveView(&view);
}

}  // namespace kvtest
