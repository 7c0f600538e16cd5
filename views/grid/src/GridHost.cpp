/*
 * Passes view commands to the program's main window and progress updates to a control that each
 * Progress object creates and owns, doing nothing where the window does not exist.
 */
#include "GridHost.h"

#include "kv/ui/wnd.h"
#include "kv/uikit/ProgressBar.h"
#include "kv/user_messages.h"

namespace kvgridhost {

CWnd* MainWindow()
{
    return AfxGetMainWnd();
}

void SendViewCommand(const char* text)
{
    // SendMessage returns after the window has handled the command, so the text need not outlive
    // the call.
    if (CWnd* main = MainWindow(); main && main->GetSafeHwnd())
        main->SendMessage(UM_VIEW_COMMAND, 0, reinterpret_cast<LPARAM>(text));
}

Progress::Progress(const char* text, int sizePercent, int maxValue, BOOL smooth, int pane)
    : m_bar(std::make_unique<CProgressBar>())
{
    m_bar->Create(text, sizePercent, maxValue, smooth, pane);
}

// Defined where CProgressBar is complete, as unique_ptr needs to delete it.
Progress::~Progress() = default;

void Progress::Step()
{
    if (m_bar->GetSafeHwnd()) m_bar->StepIt();
}

void Progress::SetText(const char* text)
{
    if (m_bar->GetSafeHwnd()) m_bar->SetText(text);
}

void Progress::SetRange(int lower, int upper, int step)
{
    if (m_bar->GetSafeHwnd()) m_bar->SetRange(lower, upper, step);
}

void Progress::SetPos(int pos)
{
    if (m_bar->GetSafeHwnd()) m_bar->SetPos(pos);
}

void Progress::Clear()
{
    if (m_bar->GetSafeHwnd()) m_bar->Clear();
}

}  // namespace kvgridhost
