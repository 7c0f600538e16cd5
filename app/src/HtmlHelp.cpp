/*
 * Turns a help topic address into a local file URL and hands it to a replaceable opener, by
 * default the desktop's. HtmlHelpA gives back one shared message-only window as the sign of
 * success.
 */
#include "HtmlHelp.h"

#include <QDesktopServices>
#include <QUrl>

#include <filesystem>

#include "kv/ui/wnd.h"

namespace {
KVHelpOpener& opener()
{
    static KVHelpOpener o = [](const std::string& url) {
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    };
    return o;
}

// The browser stands for the help window.
CWnd& helpWindow()
{
    static CWnd* w = [] {
        auto* wnd = new CWnd;
        wnd->CreateMessageOnly();
        return wnd;
    }();
    return *w;
}
}  // namespace

KVHelpOpener KVSetHelpOpener(KVHelpOpener o)
{
    KVHelpOpener old = std::move(opener());
    opener() = std::move(o);
    return old;
}

HWND HtmlHelpA(HWND, const char* file, UINT command, DWORD_PTR)
{
    if (command != HH_DISPLAY_TOPIC || !file) return nullptr;
    std::string path = file, anchor;
    // "/opt/help::/html/a.htm#top" becomes the path "/opt/help/html/a.htm" and the anchor "#top".
    // The anchor is cut off before the file test and added after the URL is built, since
    // fromLocalFile would take "#" as part of the file name.
    if (const auto sep = path.find("::"); sep != std::string::npos) {
        std::string page = path.substr(sep + 2);
        while (!page.empty() && page.front() == '/') page.erase(page.begin());
        path = path.substr(0, sep) + "/" + page;
    }
    if (const auto hash = path.find('#'); hash != std::string::npos) {
        anchor = path.substr(hash);
        path.erase(hash);
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    const std::string url = QUrl::fromLocalFile(QString::fromStdString(std::filesystem::absolute(path).string()))
                                .toString()
                                .toStdString() +
                            anchor;
    if (!opener() || !opener()(url)) return nullptr;
    return helpWindow().GetSafeHwnd();
}
