// Menus over Qt menus, menu tables, and context menus through the modal hook.
#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <algorithm>
#include <map>
#include <mutex>

#include "kv/sys/modal.h"
#include "kv/ui/app.h"
#include "kv/ui/frame.h"
#include "kv/ui/menu.h"
#include "kv/ui/view.h"
#include "ui_private.h"

namespace {
// Guards the table returned by menus(). KVRegisterMenu and KVFindMenu both take it before touching
// the map, and new code that calls menus() must do the same.
std::mutex g_mutex;
// The map is a function-local static, so it is built on first use. A menu registered during static
// initialisation of another source file therefore finds it ready.
std::map<int, KVMenuTemplate>& menus()
{
    static std::map<int, KVMenuTemplate> m;
    return m;
}

// A menu item as the update-UI handlers see it.
class MenuCmdUI : public CCmdUI {
public:
    // Holds a reference into the menu's item vector, so it must not outlive the loop step in
    // KVUpdate that creates it, and the vector must not grow or shrink meanwhile.
    explicit MenuCmdUI(CMenu::Item& item) : m_item(item) { }
    void Enable(BOOL on) override
    {
        CCmdUI::Enable(on);
        m_item.enabled = on;
    }
    void SetCheck(int check) override
    {
        CCmdUI::SetCheck(check);
        // The item keeps only a yes or no, so a check value of 2 shows as an ordinary check mark.
        m_item.checked = check != 0;
    }
    void SetText(const std::string& text) override
    {
        CCmdUI::SetText(text);
        m_item.text = text;
    }

private:
    CMenu::Item& m_item;
};

QString menuText(const std::string& text)
{
    // The part after a tab is the accelerator's name.
    QString t = kvui::ToQ(text);
    return t;
}
}  // namespace

void KVRegisterMenu(const KVMenuTemplate& menu)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    menus()[menu.id] = menu;
}

// Returns a pointer to the stored template, or null for an unknown id. Map nodes stay put when
// other menus are registered, but registering the same id again overwrites the template this
// pointer refers to.
const KVMenuTemplate* KVFindMenu(int id)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = menus().find(id);
    return it == menus().end() ? nullptr : &it->second;
}

CMenu::CMenu() = default;
CMenu::~CMenu() = default;

BOOL CMenu::CreateMenu()
{
    m_items.clear();
    m_valid = true;
    m_popup = false;
    return TRUE;
}

BOOL CMenu::CreatePopupMenu()
{
    m_items.clear();
    m_valid = true;
    m_popup = true;
    return TRUE;
}

// Appends to the items already there, so callers empty the menu first. Popups are built
// recursively: the item owns the submenu through popup, while popupRef is the plain pointer that
// the other methods follow.
void CMenu::load(const std::vector<KVMenuItem>& items)
{
    for (const KVMenuItem& i : items) {
        Item it;
        it.id = i.id;
        it.text = i.text;
        // All three must be empty for a separator: an entry without text but with an id remains a
        // command. MF_POPUP on an entry with no children still gives an empty submenu below.
        it.separator = i.text.empty() && i.id == 0 && i.popup.empty();
        it.enabled = !(i.flags & (MF_GRAYED | MF_DISABLED));
        it.checked = i.flags & MF_CHECKED;
        if (!i.popup.empty() || (i.flags & MF_POPUP)) {
            it.popup = std::make_shared<CMenu>();
            it.popup->CreatePopupMenu();
            it.popup->load(i.popup);
            it.popupRef = it.popup.get();
        }
        m_items.push_back(std::move(it));
    }
}

// An unknown id returns before CreateMenu, so the menu keeps its former items when loading fails.
BOOL CMenu::LoadMenu(UINT id)
{
    const KVMenuTemplate* t = KVFindMenu(static_cast<int>(id));
    if (!t) return FALSE;
    CreateMenu();
    load(t->items);
    return TRUE;
}

// Clearing the items releases the submenus that load() made. Popups attached by pointer through
// InsertMenu or ModifyMenu are not deleted here. InsertMenu then fails until the menu is created
// again.
BOOL CMenu::DestroyMenu()
{
    m_items.clear();
    m_valid = false;
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, const std::string& text)
{
    // The position is larger than any real index, so InsertMenu leaves its insertion point at the
    // end.
    return InsertMenu(0xFFFFFFFF, flags | MF_BYPOSITION, idOrPopup, text);
}

// With MF_POPUP the idOrPopup argument is a CMenu pointer. Only popupRef is set, not the owning
// popup, so the caller keeps ownership and the submenu must live as long as this item uses it.
BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, const std::string& text)
{
    if (!m_valid) return FALSE;
    Item it;
    it.text = text;
    it.separator = flags & MF_SEPARATOR;
    it.enabled = !(flags & (MF_GRAYED | MF_DISABLED));
    it.checked = flags & MF_CHECKED;
    if (flags & MF_POPUP)
        it.popupRef = reinterpret_cast<CMenu*>(idOrPopup);
    else
        it.id = static_cast<UINT>(idOrPopup);
    // The end is the fallback: a position past the last item, or a command id not present at this
    // level, appends. With three items, position 1 inserts before the second, and position 7 adds
    // a fourth.
    std::size_t at = m_items.size();
    if (flags & MF_BYPOSITION) {
        if (position < m_items.size()) at = position;
    } else {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].id == position) at = i;
    }
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), std::move(it));
    return TRUE;
}

// By position it looks at this level only. By command it searches depth first, going into each
// popup as it meets it, and passes over separators and popup entries, so a popup can be reached
// only by position. The pointer returned points into m_items and is invalid once that vector is
// changed.
CMenu::Item* CMenu::find(UINT item, UINT flags)
{
    if (flags & MF_BYPOSITION) return item < m_items.size() ? &m_items[item] : nullptr;
    for (Item& i : m_items) {
        if (!i.separator && !i.popupRef && i.id == item) return &i;
        if (i.popupRef)
            if (Item* sub = i.popupRef->find(item, flags)) return sub;
    }
    return nullptr;
}

const CMenu::Item* CMenu::find(UINT item, UINT flags) const
{
    return const_cast<CMenu*>(this)->find(item, flags);
}

BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup, const std::string& text)
{
    Item* it = find(position, flags);
    if (!it) return FALSE;
    it->text = text;
    it->separator = flags & MF_SEPARATOR;
    it->enabled = !(flags & (MF_GRAYED | MF_DISABLED));
    it->checked = flags & MF_CHECKED;
    if (flags & MF_POPUP)
        it->popupRef = reinterpret_cast<CMenu*>(idOrPopup);
    else
        it->id = static_cast<UINT>(idOrPopup);
    return TRUE;
}

// By command this level is tried in full before any popup, and just one item is removed per call.
// Popup entries are skipped in the id search, so they can be removed only by position.
BOOL CMenu::RemoveMenu(UINT position, UINT flags)
{
    if (flags & MF_BYPOSITION) {
        if (position >= m_items.size()) return FALSE;
        m_items.erase(m_items.begin() + position);
        return TRUE;
    }
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (!m_items[i].popupRef && m_items[i].id == position) {
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
            return TRUE;
        }
    for (Item& i : m_items)
        if (i.popupRef && i.popupRef->RemoveMenu(position, flags)) return TRUE;
    return FALSE;
}

// Returns the state before the change, or 0xFFFFFFFF when nothing matches. Greyed and disabled are
// one state here, so an item disabled with MF_DISABLED reports MF_GRAYED.
UINT CMenu::EnableMenuItem(UINT item, UINT flags)
{
    Item* it = find(item, flags);
    if (!it) return 0xFFFFFFFF;
    const UINT old = it->enabled ? MF_ENABLED : MF_GRAYED;
    it->enabled = !(flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

UINT CMenu::CheckMenuItem(UINT item, UINT flags)
{
    Item* it = find(item, flags);
    if (!it) return 0xFFFFFFFF;
    const UINT old = it->checked ? MF_CHECKED : MF_UNCHECKED;
    it->checked = flags & MF_CHECKED;
    return old;
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const
{
    const Item* it = find(item, flags);
    if (!it) return 0xFFFFFFFF;
    return (it->enabled ? 0 : MF_GRAYED) | (it->checked ? MF_CHECKED : 0) | (it->separator ? MF_SEPARATOR : 0) |
           (it->popupRef ? MF_POPUP : 0);
}

// Gives -1 for a menu that is not created or was destroyed. GetMenuItemID and GetSubMenu rely on
// this: position 0 is not below -1, so they return 0 and null.
int CMenu::GetMenuItemCount() const
{
    return m_valid ? static_cast<int>(m_items.size()) : -1;
}

UINT CMenu::GetMenuItemID(int position) const
{
    if (position < 0 || position >= GetMenuItemCount()) return 0;
    const Item& i = m_items[static_cast<std::size_t>(position)];
    return i.popupRef ? 0xFFFFFFFF : i.id;
}

int CMenu::GetMenuString(UINT item, std::string& text, UINT flags) const
{
    const Item* it = find(item, flags);
    text = it ? it->text : std::string();
    return static_cast<int>(text.size());
}

CMenu* CMenu::GetSubMenu(int position) const
{
    return position >= 0 && position < GetMenuItemCount() ? m_items[static_cast<std::size_t>(position)].popupRef
                                                          : nullptr;
}

// The bitmap pointer is stored and read later, when KVBuildQt makes the icon, so the bitmap must
// still exist then. The picture for the checked state is ignored.
BOOL CMenu::SetMenuItemBitmaps(UINT item, UINT flags, CBitmap* unchecked, CBitmap*)
{
    if (flags & MF_BYPOSITION) {
        Item* it = find(item, flags);
        if (!it) return FALSE;
        it->image = unchecked;
        return TRUE;
    }
    // A picture given by command belongs to the command: every entry of it shows it, in whichever popup.
    bool found = false;
    std::vector<CMenu*> pending{this};
    std::vector<const CMenu*> seen;
    while (!pending.empty()) {
        CMenu* m = pending.back();
        pending.pop_back();
        // A popup may be attached in more than one place; the seen list makes sure each menu is
        // visited once and that the walk ends even if popups refer to each other.
        if (std::find(seen.begin(), seen.end(), m) != seen.end()) continue;
        seen.push_back(m);
        for (Item& i : m->m_items) {
            if (i.popupRef)
                pending.push_back(i.popupRef);
            else if (!i.separator && i.id == item) {
                i.image = unchecked;
                found = true;
            }
        }
    }
    return found ? TRUE : FALSE;
}

void CMenu::KVUpdateRecentFiles()
{
    // The recent files take the place of the first recent-file item: "&1 path" …, or the item greyed while
    // the list is empty.
    std::size_t at = m_items.size();
    std::string placeholder;
    for (std::size_t i = 0; i < m_items.size();) {
        Item& it = m_items[i];
        if (!it.separator && !it.popupRef && it.id >= ID_FILE_MRU_FILE1 && it.id <= ID_FILE_MRU_LAST) {
            if (at == m_items.size()) at = i;
            // The original text must survive the replacement, so every generated entry carries it
            // in recentText. On a later update it is taken from there rather than from a text such
            // as "&1 path".
            if (it.id == ID_FILE_MRU_FILE1 && placeholder.empty())
                placeholder = it.recentText.empty() ? it.text : it.recentText;
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // When the recent items were last, at equals the shortened size too; the placeholder tells
    // that case from a menu with none. With five items and the recent one at index 4, erasing it
    // leaves size 4 and at 4, and the new entries go to the end.
    if (at == m_items.size() && placeholder.empty()) return;
    CWinApp* app = AfxGetApp();
    const CRecentFileList* list = app ? app->m_pRecentFileList : nullptr;
    // The cap keeps the generated ids within the recent-file range, which is also the range the
    // loop above recognises and removes next time.
    const int n = list ? std::min(list->Count(), int(ID_FILE_MRU_LAST - ID_FILE_MRU_FILE1 + 1)) : 0;
    std::vector<Item> entries;
    for (int k = 0; k < n; ++k) {
        Item e;
        e.id = ID_FILE_MRU_FILE1 + static_cast<UINT>(k);
        e.text = "&" + std::to_string(k + 1) + " " + (*list)[k];
        e.recentText = placeholder;
        entries.push_back(std::move(e));
    }
    if (entries.empty()) {
        Item e;
        e.id = ID_FILE_MRU_FILE1;
        e.text = placeholder;
        e.recentText = placeholder;
        e.enabled = false;
        entries.push_back(std::move(e));
    }
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), entries.begin(), entries.end());
}

void CMenu::KVUpdateWindowList()
{
    // The list is made again each time: a separator, "&1 title" … "&9 title" (the active child checked), and
    // "&More Windows..." while more than nine are open. Only the popup holding the Window commands has it.
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(), [](const Item& i) { return i.windowList; }),
                  m_items.end());
    const bool windowMenu = std::any_of(m_items.begin(), m_items.end(), [](const Item& i) {
        return !i.separator && !i.popupRef && i.id >= ID_WINDOW_NEW && i.id <= ID_WINDOW_NEW + 0xF;
    });
    // The cast gives null when there is no main window or it is not an MDI frame, and then no list
    // is added.
    auto* frame = windowMenu ? dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd()) : nullptr;
    if (!frame) return;
    const std::vector<CMDIChildWnd*> children = frame->Children();
    if (children.empty()) return;
    Item separator;
    separator.separator = true;
    separator.windowList = true;
    m_items.push_back(separator);
    const CMDIChildWnd* active = frame->MDIGetActive();
    for (std::size_t k = 0; k < children.size() && k < 9; ++k) {
        Item e;
        e.id = AFX_IDM_FIRST_MDICHILD + static_cast<UINT>(k);
        e.text = "&" + std::to_string(k + 1) + " " + frame->KVWindowTitle(children[k]);
        e.checked = children[k] == active;
        e.windowList = true;
        m_items.push_back(std::move(e));
    }
    if (children.size() > 9) {
        Item more;
        more.id = ID_WINDOW_MORE;
        more.text = "&More Windows...";
        more.windowList = true;
        m_items.push_back(std::move(more));
    }
}

// The two lists are rebuilt before the loop because they insert and erase items, which would
// invalidate the references it holds; the new entries also get their update handlers this way.
// With a null target the lists are still refreshed, but no handler runs.
void CMenu::KVUpdate(CCmdTarget* target)
{
    KVUpdateRecentFiles();
    KVUpdateWindowList();
    for (Item& i : m_items) {
        if (i.popupRef) {
            i.popupRef->KVUpdate(target);
            continue;
        }
        if (i.separator || !target) continue;
        MenuCmdUI ui(i);
        ui.m_nID = i.id;
        ui.DoUpdate(target, true);
    }
}

// Given a menu bar, fills it and returns null. Given null, returns a new QMenu without a parent,
// which the caller must delete or attach. Submenus are built recursively at once and rebuilt
// whenever they are about to show.
void* CMenu::KVBuildQt(void* qtParent, CWnd* owner) const
{
    auto* bar = static_cast<QMenuBar*>(qtParent);
    QMenu* menu = bar ? nullptr : new QMenu;
    for (const Item& i : m_items) {
        if (i.separator) {
            if (menu)
                menu->addSeparator();
            else
                bar->addSeparator();
            continue;
        }
        if (i.popupRef) {
            auto* sub = static_cast<QMenu*>(i.popupRef->KVBuildQt(nullptr, owner));
            sub->setTitle(menuText(i.text));
            sub->setEnabled(i.enabled);
            if (menu)
                menu->addMenu(sub);
            else
                bar->addMenu(sub);
            // addMenu does not take ownership, so the parent is set by hand to have the submenu
            // destroyed with its container. Passing the window flags keeps it a popup window
            // instead of an embedded child widget.
            if (!menu)
                sub->setParent(bar, sub->windowFlags());
            else
                sub->setParent(menu, sub->windowFlags());
            CMenu* popup = i.popupRef;
            if (owner) {
                // The flag is captured by value and tested before owner is used, since the Qt
                // objects can outlive the window.
                auto alive = owner->KVAdoptedAlive();
                QObject::connect(sub, &QMenu::aboutToHide, sub, [owner, alive] {
                    if (*alive) owner->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
                });
            }
            QObject::connect(sub, &QMenu::aboutToShow, sub, [popup, owner, sub] {
                // Update-UI before the popup shows (it may change the items, as the recent files do), then
                // the Qt items are made again from the menu's.
                popup->KVUpdate(owner);
                for (QAction* a : sub->actions()) {
                    // The nested menu is fetched before the action may be deleted, as it could not
                    // be asked for afterwards.
                    QMenu* nested = a->menu();
                    sub->removeAction(a);
                    if (a->parent() == sub) delete a;
                    if (nested && nested->parent() == sub) nested->deleteLater();
                }
                auto* fresh = static_cast<QMenu*>(popup->KVBuildQt(nullptr, owner));
                // The actions and nested menus are moved to sub before fresh is deleted; those
                // still belonging to fresh would be destroyed with it.
                for (QAction* a : fresh->actions()) {
                    if (QMenu* nested = a->menu()) nested->setParent(sub, nested->windowFlags());
                    a->setParent(sub);
                    sub->addAction(a);
                }
                delete fresh;
            });
            continue;
        }
        QAction* a = new QAction(menuText(i.text), menu ? static_cast<QObject*>(menu) : static_cast<QObject*>(bar));
        // Only a checked item is checkable: an unchecked one without a picture shows nothing beside its text
        // (no empty box that reads as a check box left unticked).
        a->setCheckable(i.checked);
        a->setChecked(i.checked);
        a->setEnabled(i.enabled);
        if (i.image) a->setIcon(QIcon(QPixmap::fromImage(kvui::ImageOf(*i.image))));
        const UINT id = i.id;
        // TrackPopupMenu reads the command id back from here after exec returns.
        a->setData(id);
        if (owner) {
            auto alive = owner->KVAdoptedAlive();
            QObject::connect(a, &QAction::triggered, a, [owner, id, alive] {
                if (*alive) owner->PostMessage(WM_COMMAND, id, 0);
            });
            // The item under the mouse shows its prompt in the status bar.
            QObject::connect(a, &QAction::hovered, a, [owner, id, alive] {
                if (*alive) owner->SendMessage(WM_SETMESSAGESTRING, id, 0);
            });
        }
        if (menu)
            menu->addAction(a);
        else
            bar->addAction(a);
    }
    return menu;
}

// Moves a popup above the excluded rectangle when it would pass the bottom of the screen, and only
// if it fits there. With a screen from 0 to 1080, y 1000, height 200 and exclude top 980, the
// bottom would be 1200, so y becomes 780. With exclude top 150 it would be -50, so y stays 1000.
POINT KVPopupOrigin(int x, int y, int width, int height, const RECT& screen, UINT flags, const RECT* exclude)
{
    if (!(flags & TPM_VERTICAL) || !exclude || y + height <= screen.bottom) return {x, y};
    const int above = exclude->top - height;
    return {x, above >= screen.top ? above : y};
}

// The items are updated first, so the hook and the Qt menu both see current states. If the hook
// answers, no Qt menu is shown. Under TPM_RETURNCMD the chosen id is returned, 0 for none, and
// nothing is posted; otherwise the command is posted and TRUE is returned even when nothing was
// chosen.
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* exclude)
{
    KVUpdate(owner);
    KVModalRequest request;
    request.kind = "menu";
    request.object = static_cast<CMenu*>(this);
    std::intptr_t chosen = 0;
    if (!KVAskModalHook(request, chosen)) {
        // Built without an owner, so the actions post no WM_COMMAND themselves and a choice is not
        // delivered twice.
        QMenu* m = static_cast<QMenu*>(KVBuildQt(nullptr, nullptr));
        POINT at{x, y};
        if (const QScreen* screen = QGuiApplication::screenAt(QPoint(x, y))) {
            const QRect area = screen->availableGeometry();
            const QSize size = m->sizeHint();
            // QRect's right and bottom are the last pixels inside, while RECT's lie one past them,
            // hence the added 1: a width of 1920 from 0 gives right() 1919 and a RECT right of
            // 1920.
            at = KVPopupOrigin(x, y, size.width(), size.height(),
                               RECT{area.left(), area.top(), area.right() + 1, area.bottom() + 1}, flags, exclude);
        }
        QAction* a = m->exec(QPoint(at.x, at.y));
        chosen = a ? a->data().toInt() : 0;
        delete m;
    }
    // Only an enabled item of this menu can be chosen.
    if (chosen) {
        const Item* it = find(static_cast<UINT>(chosen), MF_BYCOMMAND);
        if (!it || !it->enabled) chosen = 0;
    }
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    if (chosen && owner) owner->PostMessage(WM_COMMAND, static_cast<WPARAM>(chosen), 0);
    return TRUE;
}

BOOL CWnd::SetMenu(CMenu* menu)
{
    m_menu = menu;
    return TRUE;
}
