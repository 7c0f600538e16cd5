#pragma once
// What the grid document and its gridding ask of the program: the main window and the status-bar progress
// control. The document is handed its session and channel preset when it is opened (OpenKVGridDocument); the view
// itself asks the view host (kv/ui/view_host.h) for the reopen state, its saved placement and its toolbar.
#include <memory>

#include "kv/sys/types.h"

class CProgressBar;
class CWnd;

namespace kvgridhost {

// The program's main window; null when there is none.
CWnd* MainWindow();
// UM_VIEW_COMMAND with the text to the main window.
void SendViewCommand(const char* text);

// The status-bar progress control, for as long as the object lives.
class Progress {
public:
    Progress(const char* text, int sizePercent, int maxValue, BOOL smooth, int pane);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void Step();
    void SetText(const char* text);
    void SetRange(int lower, int upper, int step);
    void SetPos(int pos);
    // The bar hidden and the pane's text given back; the object may be used again after SetText.
    void Clear();

private:
    std::unique_ptr<CProgressBar> m_bar;
};

}  // namespace kvgridhost
