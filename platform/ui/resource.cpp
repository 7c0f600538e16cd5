// The registry of dialog tables and the dialog units of a font.
#include <QFontMetrics>
#include <QWidget>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "kv/ui/dialog_list.h"
#include "kv/ui/resource.h"
#include "ui_private.h"

namespace {
// Holds dialog templates and strings by id, once per library and once for the whole process, and
// turns dialog units into pixels. An address inside a library is reduced to the library's load
// base, which is the key for registering and finding. A lookup tries the library's own table
// first, then the last registration made by any library, and for strings a small built-in table at
// the end. Each pair of tables has its mutex, and differing registrations of one id under one key
// are collected as text in a separate list. The current library is kept per thread and set by a
// scope object.
std::mutex g_mutex;
struct DialogTables {
    std::map<const void*, std::map<int, KVDialogTemplate>> byLibrary;
    std::map<int, KVDialogTemplate> process;  // the last registration of each id
};
// Built on first use, so a registration made during static initialization finds the tables ready.
// Callers hold g_mutex while they use the reference.
DialogTables& dialogs()
{
    static DialogTables d;
    return d;
}
// Computes a * b / c with halves rounded away from zero, for a positive c; the 64-bit product
// avoids overflow. 7 * 6 / 4 gives (42 + 2) / 4 = 11, and -7 * 6 / 4 gives -11.
int mulDiv(int a, int b, int c)
{
    const long long p = static_cast<long long>(a) * b;
    return static_cast<int>((p >= 0 ? p + c / 2 : p - c / 2) / c);
}
bool sameControl(const KVControlTemplate& a, const KVControlTemplate& b)
{
    return a.id == b.id && a.kind == b.kind && a.text == b.text && a.x == b.x && a.y == b.y && a.cx == b.cx &&
           a.cy == b.cy && a.style == b.style && a.hidden == b.hidden;
}
bool sameDialog(const KVDialogTemplate& a, const KVDialogTemplate& b)
{
    // The five-argument std::equal also compares the lengths, so tables with different numbers of
    // controls differ. The order of the controls counts.
    return a.id == b.id && a.caption == b.caption && a.cx == b.cx && a.cy == b.cy && a.fontName == b.fontName &&
           a.fontSize == b.fontSize && a.style == b.style &&
           std::equal(a.controls.begin(), a.controls.end(), b.controls.begin(), b.controls.end(), sameControl);
}
}  // namespace

void KVRegisterDialog(const KVDialogTemplate& dialog, const void* library)
{
    const void* key = kvui::ResourceLibrary(library);
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& own = dialogs().byLibrary[key];
    auto it = own.find(dialog.id);
    // Registering the same contents again is silent; only a difference is noted, and the new table
    // replaces the old one either way. NoteDuplicate takes g_duplicateMutex while g_mutex is held,
    // so the two must not be locked in the opposite order.
    if (it != own.end() && !sameDialog(it->second, dialog))
        kvui::NoteDuplicate(key, "dialog", static_cast<UINT>(dialog.id));
    own[dialog.id] = dialog;
    dialogs().process[dialog.id] = dialog;
}

void KVUnregisterDialog(int id, const void* library)
{
    const void* key = kvui::ResourceLibrary(library);
    std::lock_guard<std::mutex> lock(g_mutex);
    auto lib = dialogs().byLibrary.find(key);
    // Only the library's own entry goes. The process table keeps its copy, so KVFindDialog can
    // still find the id there.
    if (lib != dialogs().byLibrary.end()) lib->second.erase(id);
}

const KVDialogTemplate* KVFindDialog(int id, const void* library)
{
    // Without a library the search starts under the null key, where registrations made without a
    // library are stored.
    const void* key = library ? kvui::ResourceLibrary(library) : nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto lib = dialogs().byLibrary.find(key);
    if (lib != dialogs().byLibrary.end()) {
        auto it = lib->second.find(id);
        // The pointer leads to the stored entry itself: a new registration under the same key
        // changes it in place, and unregistering it ends its life.
        if (it != lib->second.end()) return &it->second;
    }
    auto it = dialogs().process.find(id);
    return it == dialogs().process.end() ? nullptr : &it->second;
}

std::vector<KVRegisteredDialog> KVRegisteredDialogs()
{
    std::vector<KVRegisteredDialog> out;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const auto& [library, tables] : dialogs().byLibrary)
        for (const auto& [id, table] : tables) out.push_back({KVResourceLibraryName(library), table});
    return out;
}

QWidget* KVBuildDialogControls(const KVDialogTemplate& table)
{
    // Comes first because Qt needs an application object before a widget is created. The result
    // has no parent, so the caller owns it.
    kvui::EnsureApp();
    auto* w = new QWidget;
    const QFont font = kvui::DialogFont(table.fontName, table.fontSize);
    const KVDialogUnits units = KVDialogUnitsOf(table.fontName, table.fontSize);
    w->setFont(font);
    w->resize(units.X(table.cx), units.Y(table.cy));
    kvui::BuildControls(table, w, font, units);
    return w;
}

// ------------------------------------------------------------------------------------------ libraries

namespace {
std::mutex g_duplicateMutex;
std::vector<std::string>& duplicates()
{
    static std::vector<std::string> d;
    return d;
}
// One value per thread, so a scope opened on one thread does not change the current library of
// another.
thread_local const void* t_currentLibrary = nullptr;
}  // namespace

namespace kvui {
const void* ResourceLibrary(const void* address)
{
    Dl_info info{};
    // An address that dladdr cannot place serves as its own key, so registering and finding with
    // that same address still match.
    if (!address || !dladdr(address, &info) || !info.dli_fbase) return address;
    return info.dli_fbase;
}

void NoteDuplicate(const void* library, const char* table, UINT id)
{
    std::lock_guard<std::mutex> lock(g_duplicateMutex);
    // The library argument is already a key here; a load base lies inside its library, so the name
    // can be looked up from it.
    duplicates().push_back(KVResourceLibraryName(library) + ": " + table + " " + std::to_string(id) +
                           " is registered twice with different contents");
}

const void* CurrentResourceLibrary()
{
    return t_currentLibrary;
}

ResourceLibraryScope::ResourceLibraryScope(const void* library) : m_previous(t_currentLibrary)
{
    // The previous value is restored by the destructor, so scopes nest as long as they end in
    // reverse order.
    t_currentLibrary = library;
}

ResourceLibraryScope::~ResourceLibraryScope()
{
    t_currentLibrary = m_previous;
}
}  // namespace kvui

std::string KVResourceLibraryName(const void* library)
{
    Dl_info info{};
    if (!library || !dladdr(library, &info) || !info.dli_fname) return {};
    return info.dli_fname;
}

std::vector<std::string> KVResourceDuplicates()
{
    std::lock_guard<std::mutex> lock(g_duplicateMutex);
    return duplicates();
}

int KVDialogUnits::X(int dlu) const
{
    return mulDiv(dlu, baseX, 4);
}

int KVDialogUnits::Y(int dlu) const
{
    return mulDiv(dlu, baseY, 8);
}

CRect KVDialogUnits::ToPixels(int x, int y, int cx, int cy) const
{
    // The edges are converted, not the width, so controls that touch in dialog units touch in
    // pixels. With baseX = 7, x = 3 and cx = 3 give the edges 5 and 11, and a neighbour at x = 6
    // starts at 11 too; adding two converted widths would give 10.
    return CRect(X(x), Y(y), X(x + cx), Y(y + cy));
}

KVDialogUnits KVDialogUnitsOf(const std::string& fontName, int pointSize)
{
    const QFontMetrics m(kvui::DialogFont(fontName, pointSize));
    // The framework's base units: the average width of the 52 letters, and the character height.
    const int width = m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    KVDialogUnits u;
    // The total width over 52, rounded to the nearest whole: 340 / 26 = 13 and (13 + 1) / 2 = 7,
    // while 330 gives 12 and then 6.
    u.baseX = (width / 26 + 1) / 2;
    u.baseY = m.height();
    return u;
}

// ------------------------------------------------------------------------------------------ strings

namespace {
std::mutex g_stringMutex;
struct StringTables {
    std::map<const void*, std::map<UINT, std::string>> byLibrary;
    std::map<UINT, std::string> process;  // the last registration of each id
};
StringTables& strings()
{
    static StringTables s;
    return s;
}
const std::map<UINT, std::string>& layerStrings()
{
    // Asked last by KVLoadString, so a registered string with the same id takes its place. It is
    // never changed, so it needs no lock.
    static const std::map<UINT, std::string> s = {{AFX_IDS_IDLEMESSAGE, "Ready"}};
    return s;
}
}  // namespace

void KVRegisterString(UINT id, const std::string& text, const void* library)
{
    const void* key = kvui::ResourceLibrary(library);
    std::lock_guard<std::mutex> lock(g_stringMutex);
    auto& own = strings().byLibrary[key];
    auto it = own.find(id);
    if (it != own.end() && it->second != text) kvui::NoteDuplicate(key, "string", id);
    own[id] = text;
    strings().process[id] = text;
}

bool KVLoadString(UINT id, std::string& text, const void* library)
{
    const void* key = library ? kvui::ResourceLibrary(library) : nullptr;
    std::lock_guard<std::mutex> lock(g_stringMutex);
    const std::string* found = nullptr;
    auto lib = strings().byLibrary.find(key);
    if (lib != strings().byLibrary.end()) {
        auto it = lib->second.find(id);
        if (it != lib->second.end()) found = &it->second;
    }
    if (!found) {
        auto it = strings().process.find(id);
        if (it != strings().process.end()) found = &it->second;
    }
    if (!found) {
        auto it = layerStrings().find(id);
        if (it != layerStrings().end()) found = &it->second;
    }
    // A miss empties the text as well as returning false; a registered empty string returns true.
    if (!found) {
        text.clear();
        return false;
    }
    text = *found;
    return true;
}

std::string KVLoadString(UINT id, const void* library)
{
    std::string t;
    KVLoadString(id, t, library);
    return t;
}

int LoadString(void*, UINT id, char* buffer, int size, const void* library)
{
    std::string t;
    if (!buffer || size <= 0) return 0;
    if (!KVLoadString(id, t, library)) {
        buffer[0] = 0;
        return 0;
    }
    // One byte is kept for the terminator and the result counts the bytes copied: "Ready" into a
    // buffer of 4 gives "Rea" and 3.
    const std::size_t n = std::min<std::size_t>(t.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, t.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

std::string KVCommandPrompt(UINT id, const void* library)
{
    const std::string t = KVLoadString(id, library);
    // The prompt is the part before the first line break: "Open a file\nOpen" gives "Open a file"
    // here and "Open" in KVCommandTip. Without a break, find() returns npos and the whole string
    // is the prompt, while the tip is empty.
    return t.substr(0, t.find('\n'));
}

std::string KVCommandTip(UINT id, const void* library)
{
    const std::string t = KVLoadString(id, library);
    const std::size_t nl = t.find('\n');
    return nl == std::string::npos ? std::string() : t.substr(nl + 1);
}
