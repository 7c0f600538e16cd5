#include "GridHost.h"

#include "kv/app/KavrelApp.h"
#include "kv/app/ProgressBar.h"
#include "kv/user_messages.h"

namespace kvgridhost {

namespace {
CKavrelApp* program()
{
    return static_cast<CKavrelApp*>(AfxGetApp());
}
}  // namespace

CFileSession* ActiveSession()
{
    CKavrelApp* app = program();
    return app ? app->GetActiveSession() : nullptr;
}

void GetChannelPreset(int& data, int& x, int& y)
{
    CKavrelApp* app = program();
    data = app ? app->ReloadGridDataChannel() : -1;
    x = app ? app->ReloadGridXChannel() : -1;
    y = app ? app->ReloadGridYChannel() : -1;
}

CWnd* MainWindow()
{
    return AfxGetMainWnd();
}

void SendViewCommand(const char* text)
{
    if (CWnd* main = MainWindow(); main && main->GetSafeHwnd())
        main->SendMessage(UM_VIEW_COMMAND, 0, reinterpret_cast<LPARAM>(text));
}

Progress::Progress(const char* text, int sizePercent, int maxValue, BOOL smooth, int pane)
    : m_bar(std::make_unique<CProgressBar>())
{
    m_bar->Create(text, sizePercent, maxValue, smooth, pane);
}

Progress::~Progress() = default;

void Progress::Step()
{
    if (m_bar->GetSafeHwnd()) m_bar->StepIt();
}

}  // namespace kvgridhost
