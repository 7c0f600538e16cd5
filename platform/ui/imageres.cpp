// The image resources of the libraries and programs: one file per id, read on first use.
#include <QCursor>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

#include <map>
#include <mutex>

#include "kv/ui/app.h"
#include "kv/ui/resource.h"
#include "ui_private.h"
#include "window_extras.h"

namespace {
std::mutex g_mutex;
std::map<std::pair<int, UINT>, KVImageResource>& rows()
{
    static std::map<std::pair<int, UINT>, KVImageResource> r;
    return r;
}
std::map<std::pair<int, UINT>, std::unique_ptr<KVIcon>>& loaded()
{
    static std::map<std::pair<int, UINT>, std::unique_ptr<KVIcon>> l;
    return l;
}

bool findRow(KVResourceKind kind, UINT id, KVImageResource& out)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = rows().find({int(kind), id});
    if (it == rows().end()) return false;
    out = it->second;
    return true;
}

QImage readImage(const std::string& path, int width, int height)
{
    QImageReader r(kvui::ToQ(path));
    // An icon file may hold several sizes: the one of the table's size.
    if (r.format() == "ico" || r.format() == "cur")
        for (int i = 0; i < r.imageCount(); ++i) {
            r.jumpToImage(i);
            if (r.size() == QSize(width, height)) break;
        }
    return r.read();
}
}  // namespace

void KVRegisterImageResources(const std::string& folder, const std::vector<KVImageResource>& table)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (KVImageResource row : table) {
        row.file = folder.empty() || row.file.empty() || row.file[0] == '/' ? row.file : folder + "/" + row.file;
        rows()[{int(row.kind), row.id}] = row;
    }
}

std::vector<KVImageResource> KVImageResources()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<KVImageResource> out;
    for (const auto& [key, row] : rows()) out.push_back(row);
    return out;
}

std::vector<std::string> KVCheckImageResources(const std::vector<KVImageResource>& table)
{
    static const char* kinds[] = {"bitmap", "icon", "cursor"};
    std::vector<std::string> faults;
    for (const KVImageResource& r : table) {
        const std::string what = std::string(kinds[int(r.kind)]) + " " + std::to_string(r.id) + " (" + r.file + ")";
        if (!QFileInfo(kvui::ToQ(r.file)).isFile()) {
            faults.push_back(what + ": the file is missing");
            continue;
        }
        const QImage img = readImage(r.file, r.width, r.height);
        if (img.isNull()) {
            faults.push_back(what + ": the file is not an image that can be read");
            continue;
        }
        if (img.width() != r.width || img.height() != r.height)
            faults.push_back(what + ": " + std::to_string(img.width()) + " x " + std::to_string(img.height()) +
                             " pixels instead of " + std::to_string(r.width) + " x " + std::to_string(r.height));
        if (r.kind == KVResourceKind::Cursor && !QRect(0, 0, r.width, r.height).contains(r.hotX, r.hotY))
            faults.push_back(what + ": the hot spot lies outside the cursor");
    }
    return faults;
}

namespace kvui {
QImage ResourceImage(KVResourceKind kind, UINT id)
{
    KVImageResource row;
    if (!findRow(kind, id, row)) return {};
    return readImage(row.file, row.width, row.height);
}

// The icon or cursor of a registered id, read once and kept while the program runs.
HICON ResourceIcon(KVResourceKind kind, UINT id)
{
    KVImageResource row;
    if (!findRow(kind, id, row)) return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = loaded().find({int(kind), id});
        if (it != loaded().end()) return it->second.get();
    }
    const QImage img = readImage(row.file, row.width, row.height);
    if (img.isNull()) return nullptr;
    auto icon = std::make_unique<KVIcon>();
    icon->image = img.convertToFormat(QImage::Format_ARGB32);
    icon->hotX = row.hotX;
    icon->hotY = row.hotY;
    icon->icon = kind == KVResourceKind::Icon;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& slot = loaded()[{int(kind), id}];
    if (!slot) slot = std::move(icon);
    return slot.get();
}

bool ResourceCursor(int id, QCursor& out)
{
    HICON c = ResourceIcon(KVResourceKind::Cursor, static_cast<UINT>(id));
    if (!c) return false;
    out = QCursor(QPixmap::fromImage(c->image), c->hotX, c->hotY);
    return true;
}
}  // namespace kvui

HICON LoadIcon(void*, UINT id)
{
    return kvui::ResourceIcon(KVResourceKind::Icon, id);
}

POINT KVCursorHotSpot(HCURSOR cursor)
{
    HICON c = kvui::ResourceIcon(KVResourceKind::Cursor, static_cast<UINT>(reinterpret_cast<std::intptr_t>(cursor)));
    return c ? POINT{c->hotX, c->hotY} : POINT{};
}
