/*
 * Emulates the global memory handles and clipboard calls of Windows on top of QClipboard. A handle
 * is the address of a Block listed in g_blocks, and the clipboard calls exchange text through such
 * blocks. Setting, reading and emptying the clipboard work only between OpenClipboard and
 * CloseClipboard. Blocks that were set or handed out belong to the clipboard until it is emptied
 * or closed, and both of these free them. Except for the format query, the calls take one
 * recursive mutex, which guards the blocks and the open state.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "kv/sys/error.h"
#include "kv/ui/clipboard.h"
#include "ui_private.h"

namespace {

struct Block {
    std::vector<char> bytes;
    int locks = 0;
    bool ownedByClipboard = false;
};

// Reading the desktop's clipboard may run events of the display; a handler of those may use the clipboard too.
std::recursive_mutex g_mutex;
// Every live block is listed here. Membership is tested before a handle is dereferenced, so a
// stray or freed one yields null from blockOf.
std::set<Block*> g_blocks;
bool g_open = false;
// Blocks that the clipboard owns: what was set, and what was handed out by GetClipboardData.
std::vector<Block*> g_owned;

Block* blockOf(HGLOBAL memory)
{
    auto* b = static_cast<Block*>(memory);
    return b && g_blocks.count(b) ? b : nullptr;
}

Block* makeBlock(std::size_t bytes)
{
    auto* b = new Block;
    // The zero fill matters to GetClipboardData, which copies only the characters and relies on
    // the rest being the terminator.
    b->bytes.assign(bytes, 0);
    g_blocks.insert(b);
    return b;
}

void freeBlock(Block* b)
{
    g_blocks.erase(b);
    delete b;
}

void releaseOwned()
{
    for (Block* b : g_owned) freeBlock(b);
    g_owned.clear();
}

bool knownFormat(UINT format)
{
    return format == CF_TEXT || format == CF_UNICODETEXT;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT, std::size_t bytes)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    try {
        return makeBlock(bytes);
    } catch (const std::bad_alloc&) {
        SetLastError(ENOMEM);
        return nullptr;
    }
}

void* GlobalLock(HGLOBAL memory)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Block* b = blockOf(memory);
    if (!b) return nullptr;
    ++b->locks;
    return b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL memory)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Block* b = blockOf(memory);
    if (!b || b->locks == 0) return FALSE;
    // TRUE means that locks remain: with two locks the first call returns TRUE and the second
    // FALSE. FALSE also answers an unknown or unlocked handle.
    return --b->locks > 0;
}

std::size_t GlobalSize(HGLOBAL memory)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Block* b = blockOf(memory);
    return b ? b->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL memory)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Block* b = blockOf(memory);
    // Failure is reported by returning the handle itself, success by null. A clipboard block is
    // refused because releaseOwned will free it.
    if (!b || b->ownedByClipboard) return memory;
    freeBlock(b);
    return nullptr;
}

BOOL OpenClipboard(HWND)
{
    kvui::EnsureApp();
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // There is a single open flag for the whole process, so a second open fails even on the same
    // thread.
    if (g_open) return FALSE;
    g_open = true;
    return TRUE;
}

BOOL CloseClipboard()
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (!g_open) return FALSE;
    g_open = false;
    // Pointers obtained through GetClipboardData end here, so a caller must copy the text before
    // closing.
    releaseOwned();
    return TRUE;
}

BOOL EmptyClipboard()
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (!g_open) return FALSE;
    releaseOwned();
    if (QClipboard* c = QGuiApplication::clipboard()) c->clear();
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE memory)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Block* b = blockOf(memory);
    if (!g_open || !b || !knownFormat(format)) return nullptr;
    QClipboard* c = QGuiApplication::clipboard();
    if (!c) return nullptr;
    QString text;
    if (format == CF_TEXT) {
        // The text ends at its zero byte (or at the end of the block).
        const auto end = std::find(b->bytes.begin(), b->bytes.end(), '\0');
        text = kvui::ToQ(std::string(b->bytes.begin(), end));
    } else {
        const auto* units = reinterpret_cast<const char16_t*>(b->bytes.data());
        // The text ends at a zero unit or at the last whole unit; a block of 7 bytes gives at most
        // 3 units.
        std::size_t n = 0;
        while (n < b->bytes.size() / 2 && units[n]) ++n;
        text = QString::fromUtf16(units, static_cast<qsizetype>(n));
    }
    c->setText(text);
    // From here on the caller may no longer free the block; on the failure returns above it still
    // owns it.
    b->ownedByClipboard = true;
    g_owned.push_back(b);
    return memory;
}

HANDLE GetClipboardData(UINT format)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (!g_open || !knownFormat(format)) return nullptr;
    QClipboard* c = QGuiApplication::clipboard();
    const QMimeData* data = c ? c->mimeData() : nullptr;
    if (!data || !data->hasText()) return nullptr;
    const QString text = data->text();
    Block* b = nullptr;
    if (format == CF_TEXT) {
        const std::string bytes = kvui::FromQ(text);
        // One byte more than the text leaves a zero at the end: "abc" takes 4 bytes here and 8 in
        // the branch for UTF-16.
        b = makeBlock(bytes.size() + 1);
        std::memcpy(b->bytes.data(), bytes.data(), bytes.size());
    } else {
        b = makeBlock((static_cast<std::size_t>(text.size()) + 1) * 2);
        std::memcpy(b->bytes.data(), text.utf16(), static_cast<std::size_t>(text.size()) * 2);
    }
    b->ownedByClipboard = true;
    g_owned.push_back(b);
    return b;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    kvui::EnsureApp();
    if (!knownFormat(format)) return FALSE;
    QClipboard* c = QGuiApplication::clipboard();
    const QMimeData* data = c ? c->mimeData() : nullptr;
    return data && data->hasText();
}
