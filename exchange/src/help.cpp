#include "kv/exchange/help.h"

#include <filesystem>

#include "kv/ui/app.h"
#include "kv/ui/help.h"
#include "kv/ui/wnd.h"

void KVShowExchangeHelp(CWnd* owner, const std::string& page)
{
    // The program's help is the folder of its pages; without it (another program, a test) there is no help.
    const CWinApp* app = AfxGetApp();
    if (!app || app->m_pszHelpFilePath.empty()) return;
    std::error_code ec;
    const auto given = std::filesystem::weakly_canonical(app->m_pszHelpFilePath, ec);
    const auto pages = std::filesystem::weakly_canonical(KVHelpFolder(), ec);
    if (ec || given != pages) return;
    HtmlHelp(owner ? owner->GetSafeHwnd() : nullptr, (app->m_pszHelpFilePath + "::/html/" + page).c_str(),
             HH_DISPLAY_TOPIC, 0);
}
