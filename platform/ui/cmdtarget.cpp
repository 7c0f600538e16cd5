/*
 * Finds and runs command handlers by searching message maps, from an object's own class up through
 * its bases. OnCmdMsg is the entry for commands, for state updates and for probes, and it leaves
 * the search to FindEntry. CCmdUI::DoUpdate sends itself through OnCmdMsg so that a handler can
 * set its state, and greys the item if nobody answers. Maps are also registered with an address
 * inside their library, from which KVRoutedCommandIds lists the command ranges by library file.
 * ReportHandlerException turns a failed handler into a message box.
 */
#include <QCoreApplication>
#include <QTimer>

#include <exception>
#include <mutex>
#include <new>
#include <set>

#include "kv/prompt.h"
#include "kv/ui/msgmap.h"
#include "ui_private.h"

#include <dlfcn.h>

#include <map>

#include "kv/ui/app.h"
#include "kv/ui/dialog.h"
#include "kv/ui/frame.h"
#include "kv/ui/view.h"

CObject::~CObject() = default;
CCmdTarget::~CCmdTarget() = default;

const KVMessageMap* CCmdTarget::GetThisMessageMap()
{
    // This is the root of the chain: with no base and no entries, a search that reaches it ends
    // without a match.
    static const KVMessageMap map{nullptr, {}};
    return &map;
}

namespace {
std::mutex g_mapsMutex;
std::map<const KVMessageMap* (*)(), const void*>& messageMaps()
{
    // Being built on first use, the map is ready even for registrations made while static objects
    // are still being initialized.
    static std::map<const KVMessageMap* (*)(), const void*> m;
    return m;
}

// Whether a class's commands come to it through the frame's routing: views, frames, the application and the
// targets that are no window (documents); dialogs and other windows get theirs from their own controls.
bool routed(const KVMessageMap* map)
{
    const KVMessageMap* const view = CView::GetThisMessageMap();
    const KVMessageMap* const frame = CFrameWnd::GetThisMessageMap();
    const KVMessageMap* const app = CWinApp::GetThisMessageMap();
    const KVMessageMap* const wnd = CWnd::GetThisMessageMap();
    // The first of the four known maps met on the way up decides. A view has to reach the view map
    // before the plain window map to count as routed, and a chain that meets none of them is
    // routed too.
    for (const KVMessageMap* m = map; m; m = m->base ? m->base() : nullptr) {
        if (m == view || m == frame || m == app) return true;
        if (m == wnd) return false;
    }
    return true;
}
}  // namespace

void KVRegisterMessageMap(const KVMessageMap* (*map)(), const void* library)
{
    std::lock_guard<std::mutex> lock(g_mapsMutex);
    messageMaps()[map] = library;
}

void KVUnregisterMessageMap(const KVMessageMap* (*map)())
{
    std::lock_guard<std::mutex> lock(g_mapsMutex);
    messageMaps().erase(map);
}

std::vector<KVRoutedCommands> KVRoutedCommandIds()
{
    std::map<const KVMessageMap* (*)(), const void*> maps;
    {
        // Only the copy is made under the lock; the map getters below then run without it, so one
        // that registers a map cannot deadlock.
        std::lock_guard<std::mutex> lock(g_mapsMutex);
        maps = messageMaps();
    }
    std::vector<KVRoutedCommands> out;
    for (const auto& [get, library] : maps) {
        const KVMessageMap* map = get();
        if (!routed(map)) continue;
        // dladdr finds the file that contains the registered address. If it can't, the commands
        // are still listed, under an empty name.
        Dl_info info{};
        const std::string name = dladdr(library, &info) && info.dli_fname ? info.dli_fname : "";
        // A single command becomes a range of one: id 100 gives first 100 and last 100. Update,
        // notify and control code entries are left out.
        for (const KVMessageEntry& e : map->entries)
            if (e.kind == KVMessageEntry::Command || e.kind == KVMessageEntry::CommandRange)
                out.push_back({name, e.id, e.kind == KVMessageEntry::Command ? e.id : e.idLast});
    }
    return out;
}

const KVMessageEntry* CCmdTarget::FindEntry(KVMessageEntry::Kind kind, UINT message, int code, UINT id) const
{
    // The derived map is searched before its base, so a derived entry overrides a base entry for
    // the same id. Within one map the first match wins, which makes the order of overlapping
    // ranges significant.
    for (const KVMessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const auto& e : map->entries) {
            switch (kind) {
            case KVMessageEntry::Message:
                if (e.kind == KVMessageEntry::Message && e.message == message) return &e;
                break;
            case KVMessageEntry::Command:
                // A command, or a control's notice with its code; a button click is a command.
                if ((e.kind == KVMessageEntry::ControlCode && e.code == code && e.id == id) ||
                    (code == CN_COMMAND && e.kind == KVMessageEntry::Command && e.id == id) ||
                    (code == CN_COMMAND && e.kind == KVMessageEntry::CommandRange && id >= e.id && id <= e.idLast))
                    return &e;
                break;
            case KVMessageEntry::UpdateUI:
                if ((e.kind == KVMessageEntry::UpdateUI && e.id == id) ||
                    (e.kind == KVMessageEntry::UpdateUIRange && id >= e.id && id <= e.idLast))
                    return &e;
                break;
            case KVMessageEntry::Notify:
                if ((e.kind == KVMessageEntry::Notify && e.code == code && e.id == id) ||
                    (e.kind == KVMessageEntry::NotifyRange && e.code == code && id >= e.id && id <= e.idLast))
                    return &e;
                break;
            default: break;
            }
        }
    }
    return nullptr;
}

// The result says whether a handler was found, not what it returned, so a command counts as
// handled even if its handler fails.
bool CCmdTarget::OnCmdMsg(UINT id, int code, void* extra)
{
    if (code == CN_UPDATE_COMMAND_UI) {
        const KVMessageEntry* e = FindEntry(KVMessageEntry::UpdateUI, WM_COMMAND, code, id);
        if (!e) return false;
        // The CCmdUI travels to the handler as the LPARAM. Updates can repeat often, so the same
        // error text is reported only once.
        kvui::Guarded([&] { return e->call(this, id, reinterpret_cast<LPARAM>(extra)); },
                      kvui::ReportMode::OncePerText);
        return true;
    }
    // A probe asks whether a command has a handler without running it.
    if (code == KV_CN_PROBE) return FindEntry(KVMessageEntry::Command, WM_COMMAND, CN_COMMAND, id) != nullptr;
    const KVMessageEntry* e = FindEntry(KVMessageEntry::Command, WM_COMMAND, code, id);
    if (!e) return false;
    kvui::Guarded([&] { return e->call(this, id, 0); });
    return true;
}

namespace {

// Whether the exception being handled is a failed allocation, whose own text names only its type.
bool handlingOutOfMemory()
{
    try {
        // Rethrowing is the way to learn the type of the current exception. Outside a handler the
        // pointer is null and the answer is false.
        if (const std::exception_ptr e = std::current_exception()) std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
    }
    return false;
}

}  // namespace

void kvui::ReportHandlerException(const char* text, ReportMode mode)
{
    const std::string shown = handlingOutOfMemory() ? std::string("Not enough memory.")
                              : text && *text       ? std::string(text)
                                                    : std::string("An unexpected error ended the command.");
    // Both other modes share one set of texts, so a text shown by one is not repeated by the
    // other. The lock ends with this block, before any message box runs its own event loop.
    if (mode != ReportMode::Now) {
        static std::mutex m;
        static std::set<std::string> seen;
        std::lock_guard<std::mutex> lock(m);
        if (!seen.insert(shown).second) return;
    }
    if (mode == ReportMode::Later && QCoreApplication::instance()) {
        // The zero timer shows the box from the event loop, after the current handler has
        // returned, so the text is captured by value. With no application object the box is shown
        // at once instead.
        QTimer::singleShot(0, QCoreApplication::instance(), [shown] { AfxMessageBox(shown, MB_OK | MB_ICONERROR); });
        return;
    }
    AfxMessageBox(shown, MB_OK | MB_ICONERROR);
}

// ----------------------------------------------------------------------------------------------- CCmdUI

CCmdUI::~CCmdUI() = default;

void CCmdUI::Enable(BOOL on)
{
    enabled = on != 0;
    m_bEnableChanged = true;
}

void CCmdUI::SetCheck(int check)
{
    checked = check;
}

void CCmdUI::SetRadio(BOOL on)
{
    checked = on ? 1 : 0;
}

void CCmdUI::SetText(const std::string& t)
{
    text = t;
    textSet = true;
}

bool CCmdUI::DoUpdate(CCmdTarget* target, bool disableIfNoHandler)
{
    // The flag is cleared first so that afterwards it tells whether this very update called
    // Enable.
    m_bEnableChanged = false;
    const bool handled = target && target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this);
    // A command nobody handles is greyed, as the framework does for menus.
    if (!handled && disableIfNoHandler && !(target && target->OnCmdMsg(m_nID, KV_CN_PROBE, nullptr))) Enable(FALSE);
    return handled;
}
