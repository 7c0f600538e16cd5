// The image resources of the libraries and programs: one file per id, read on first use.
#include <QCursor>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

#include <map>
#include <mutex>
#include <tuple>

#include "kv/ui/app.h"
#include "kv/ui/resource.h"
#include "ui_private.h"
#include "window_extras.h"

namespace {
// Keeps a table of picture rows and turns a row into an image, icon or cursor when asked.
// Registration stores each row twice, under its library and under a null library that serves as
// the process-wide fallback. A lookup copies the row out under the mutex, and the file is then
// read without it. Icons and cursors are cached by file, size and hot spot, while plain images are
// read again on each request. The mutex guards both maps and is not recursive, so code holding it
// must not call a function here that locks it.
std::mutex g_mutex;
using RowKey = std::tuple<const void*, int, UINT>;  // library (null: the process's table), kind, id
std::map<RowKey, KVImageResource>& rows()
{
    // Built on the first call, so a table registered from a static constructor elsewhere finds the
    // map ready.
    static std::map<RowKey, KVImageResource> r;
    return r;
}
// The icons and cursors read, one per file (and size and hot spot): the same picture registered by several
// libraries, or again, is one icon.
using IconKey = std::tuple<int, std::string, int, int, int, int>;
std::map<IconKey, std::unique_ptr<KVIcon>>& loaded()
{
    static std::map<IconKey, std::unique_ptr<KVIcon>> l;
    return l;
}

// Leaves out the id, since both callers' rows already share it through the map key.
bool sameRow(const KVImageResource& a, const KVImageResource& b)
{
    return a.kind == b.kind && a.file == b.file && a.width == b.width && a.height == b.height && a.hotX == b.hotX &&
           a.hotY == b.hotY;
}

// The row of an id, the library's own first; key names the table it was found in.
bool findRow(KVResourceKind kind, UINT id, const void* library, KVImageResource& out, RowKey& key)
{
    if (!library) library = kvui::CurrentResourceLibrary();
    const void* lib = library ? kvui::ResourceLibrary(library) : nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    // With no library, both passes search the process-wide table, so the result is the same.
    for (const void* table : {lib, static_cast<const void*>(nullptr)}) {
        auto it = rows().find({table, int(kind), id});
        if (it == rows().end()) continue;
        out = it->second;
        key = it->first;
        return true;
    }
    return false;
}

QImage readImage(const std::string& path, int width, int height)
{
    QImageReader r(kvui::ToQ(path));
    // An icon file may hold several sizes: the one of the table's size.
    if (r.format() == "ico" || r.format() == "cur")
        for (int i = 0; i < r.imageCount(); ++i) {
            // When no entry has the wanted size, the reader stays on the last one tried and that
            // picture is returned in its own size.
            r.jumpToImage(i);
            if (r.size() == QSize(width, height)) break;
        }
    return r.read();
}
}  // namespace

void KVRegisterImageResources(const std::string& folder, const std::vector<KVImageResource>& table, const void* library)
{
    const void* lib = kvui::ResourceLibrary(library);
    std::lock_guard<std::mutex> lock(g_mutex);
    for (KVImageResource row : table) {
        // The path is completed before the comparison below, because stored rows hold completed
        // paths. With folder "/a/res", "x.ico" becomes "/a/res/x.ico", while "/b/x.ico" stays as
        // it is.
        row.file = folder.empty() || row.file.empty() || row.file[0] == '/' ? row.file : folder + "/" + row.file;
        auto it = rows().find({lib, int(row.kind), row.id});
        // Registering an identical row again is silent; a differing one is noted and then replaces
        // the old row.
        if (it != rows().end() && !sameRow(it->second, row)) kvui::NoteDuplicate(lib, "picture", row.id);
        rows()[{lib, int(row.kind), row.id}] = row;
        // Libraries sharing an id overwrite each other here, so the fallback is the row registered
        // last.
        rows()[{nullptr, int(row.kind), row.id}] = row;
    }
}

std::vector<KVImageResource> KVImageResources()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<KVImageResource> out;
    // Rows with a null library are copies of the others and would list each picture twice.
    for (const auto& [key, row] : rows())
        if (std::get<0>(key)) out.push_back(row);
    return out;
}

// Uses each path as given, without a folder, so rows from KVImageResources, whose paths are
// completed, suit it. A picture may yield two faults, one for size and one for hot spot.
std::vector<std::string> KVCheckImageResources(const std::vector<KVImageResource>& table)
{
    // Indexed by the value of KVResourceKind, so the order must follow that enum.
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
        // For a 32 x 32 cursor the valid coordinates run from 0 to 31.
        if (r.kind == KVResourceKind::Cursor && !QRect(0, 0, r.width, r.height).contains(r.hotX, r.hotY))
            faults.push_back(what + ": the hot spot lies outside the cursor");
    }
    return faults;
}

namespace kvui {
QImage ResourceImage(KVResourceKind kind, UINT id, const void* library)
{
    KVImageResource row;
    RowKey key;
    if (!findRow(kind, id, library, row, key)) return {};
    return readImage(row.file, row.width, row.height);
}

// The icon or cursor of a registered id, read once and kept while the program runs.
HICON ResourceIcon(KVResourceKind kind, UINT id, const void* library)
{
    KVImageResource row;
    RowKey found;
    if (!findRow(kind, id, library, row, found)) return nullptr;
    const IconKey key{int(kind), row.file, row.width, row.height, row.hotX, row.hotY};
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = loaded().find(key);
        if (it != loaded().end()) return it->second.get();
    }
    const QImage img = readImage(row.file, row.width, row.height);
    // A failed read is not cached, so the next request tries the file again.
    if (img.isNull()) return nullptr;
    auto icon = std::make_unique<KVIcon>();
    icon->image = img.convertToFormat(QImage::Format_ARGB32);
    icon->hotX = row.hotX;
    icon->hotY = row.hotY;
    icon->icon = kind == KVResourceKind::Icon;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& slot = loaded()[key];
    // Two threads may have read the same file while the mutex was free. The first icon stored
    // stays, because its pointer may already have been handed out.
    if (!slot) slot = std::move(icon);
    // The map keeps ownership; callers get a plain pointer that later insertions do not move.
    return slot.get();
}

// Leaves out untouched when it returns false.
bool ResourceCursor(int id, QCursor& out)
{
    HICON c = ResourceIcon(KVResourceKind::Cursor, static_cast<UINT>(id));
    if (!c) return false;
    out = QCursor(QPixmap::fromImage(c->image), c->hotX, c->hotY);
    return true;
}
}  // namespace kvui

HICON LoadIcon(void*, UINT id, const void* library)
{
    return kvui::ResourceIcon(KVResourceKind::Icon, id, library);
}

POINT KVCursorHotSpot(HCURSOR cursor)
{
    // The handle is treated as a cursor id cast to a pointer and is never dereferenced.
    HICON c = kvui::ResourceIcon(KVResourceKind::Cursor, static_cast<UINT>(reinterpret_cast<std::intptr_t>(cursor)));
    return c ? POINT{c->hotX, c->hotY} : POINT{};
}
