#include <QDesktopServices>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include <mutex>
#include <sys/stat.h>

#include "kv/prompt.h"
#include "kv/sys/folders.h"
#include "kv/ui/help.h"
#include "ui_private.h"

namespace {
std::mutex g_mutex;
KVUrlOpener g_opener;

// A handle that stands for the browser window the help went to.
KVMessageTarget* helpWindow()
{
    static char marker;
    return reinterpret_cast<KVMessageTarget*>(&marker);
}

bool openUrl(const std::string& url)
{
    KVUrlOpener opener;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        opener = g_opener;
    }
    if (opener) return opener(url);
    kvui::EnsureApp();
    return QDesktopServices::openUrl(QUrl(kvui::ToQ(url)));
}

// The program's own help viewer, for a desktop without a browser: one window, reused, that follows the pages'
// links and carries the page's title in its caption.
void showInViewer(const QUrl& url)
{
    kvui::EnsureApp();
    static QPointer<QTextBrowser> viewer;
    if (!viewer) {
        viewer = new QTextBrowser;
        viewer->setObjectName("KVHelpViewer");
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->setOpenExternalLinks(true);
        viewer->resize(760, 560);
        QTextBrowser* shown = viewer;
        QObject::connect(viewer, &QTextBrowser::sourceChanged, viewer, [shown] {
            const QString title = shown->documentTitle();
            shown->setWindowTitle(title.isEmpty() ? QStringLiteral("Kavrel Help")
                                                  : QStringLiteral("Kavrel Help - ") + title);
        });
    }
    viewer->setSource(url);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

bool isFile(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

void KVSetUrlOpener(KVUrlOpener opener)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_opener = std::move(opener);
}

std::string KVHelpFolder()
{
    return KVJoinPath(KVFolderOf(KVProgramFolder()), "share/kavrel/help");
}

bool KVShowHelp(const std::string& page, const std::string& topic)
{
    const std::string folder = KVHelpFolder();
    // Only a page of the folder itself: a name with a folder part could lead anywhere.
    if (page.empty() || page.find('/') != std::string::npos || page == "." || page == ".." ||
        !isFile(KVJoinPath(folder, page))) {
        AfxMessageBox("The help page \"" + page + "\" is missing from " + folder + ".", MB_OK | MB_ICONERROR);
        return false;
    }
    QUrl url = QUrl::fromLocalFile(kvui::ToQ(KVJoinPath(folder, page)));
    if (!topic.empty()) url.setFragment(kvui::ToQ(topic));
    const std::string text = kvui::FromQ(url.toString(QUrl::FullyEncoded));
    // Without a browser that starts, the page shows in the program's own viewer.
    if (!openUrl(text)) showInViewer(url);
    return true;
}

HWND HtmlHelp(HWND, const char* file, UINT command, DWORD_PTR)
{
    if (command == HH_DISPLAY_TOC) return KVShowHelp("what_is_kavrel.htm") ? helpWindow() : nullptr;
    if (command != HH_DISPLAY_TOPIC || !file) return nullptr;
    const std::string location = file;
    const auto sep = location.find("::");
    std::string inner = sep == std::string::npos ? std::string() : location.substr(sep + 2);
    // A window name after ">" chooses a help window; there is only the browser.
    if (const auto gt = inner.find('>'); gt != std::string::npos) inner.resize(gt);
    std::string topic;
    if (const auto hash = inner.find('#'); hash != std::string::npos) {
        topic = inner.substr(hash + 1);
        inner.resize(hash);
    }
    const std::string page = inner.empty() ? "what_is_kavrel.htm" : KVFileNameOf(inner);
    return KVShowHelp(page, topic) ? helpWindow() : nullptr;
}
