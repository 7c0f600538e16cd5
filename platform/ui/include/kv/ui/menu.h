#pragma once
// Menus: menu bars and popups from menu tables or built in code, with images on items, update-UI of
// their commands, and context menus (answered by a test's responder like any modal run).
#include <memory>
#include <string>
#include <vector>

#include "kv/ui/gdi.h"
#include "kv/ui/wnd.h"

constexpr UINT MF_STRING = 0x0, MF_ENABLED = 0x0, MF_UNCHECKED = 0x0, MF_BYCOMMAND = 0x0, MF_GRAYED = 0x1,
               MF_DISABLED = 0x2, MF_BITMAP = 0x4, MF_CHECKED = 0x8, MF_POPUP = 0x10, MF_OWNERDRAW = 0x100,
               MF_BYPOSITION = 0x400, MF_SEPARATOR = 0x800;
constexpr UINT TPM_LEFTALIGN = 0x0, TPM_LEFTBUTTON = 0x0, TPM_RIGHTBUTTON = 0x2, TPM_CENTERALIGN = 0x4,
               TPM_RIGHTALIGN = 0x8, TPM_VERTICAL = 0x40, TPM_NONOTIFY = 0x80, TPM_RETURNCMD = 0x100;
constexpr UINT ID_SEPARATOR = 0;

// A menu table: items with a text ("&Open File...\tCtrl+O") and a command id, separators, popups.
struct KVMenuItem {
    std::string text;
    UINT id = 0;  // 0 with an empty text: a separator
    std::vector<KVMenuItem> popup = {};  // the items of a popup
    UINT flags = 0;
};
struct KVMenuTemplate {
    int id = 0;
    std::vector<KVMenuItem> items;
};
KV_EXPORT void KVRegisterMenu(const KVMenuTemplate& menu);
// The top-left corner of a popup menu of width x height asked for at (x, y) on a screen area: with TPM_VERTICAL
// and a rectangle to keep clear, a menu that does not fit below the rectangle opens above it.
KV_EXPORT POINT KVPopupOrigin(int x, int y, int width, int height, const RECT& screen, UINT flags, const RECT* exclude);
KV_EXPORT const KVMenuTemplate* KVFindMenu(int id);
struct KV_EXPORT KVMenuResource {
    explicit KVMenuResource(const KVMenuTemplate& menu) { KVRegisterMenu(menu); }
};

class KV_EXPORT CMenu {
public:
    using KVModalBase = CMenu;
    CMenu();
    virtual ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL LoadMenu(UINT id);
    BOOL DestroyMenu();
    bool IsValid() const { return m_valid; }

    BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, const std::string& text = {});
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, const std::string& text = {});
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, const std::string& text = {});
    BOOL RemoveMenu(UINT position, UINT flags);
    BOOL DeleteMenu(UINT position, UINT flags) { return RemoveMenu(position, flags); }
    UINT EnableMenuItem(UINT item, UINT flags);
    UINT CheckMenuItem(UINT item, UINT flags);
    UINT GetMenuState(UINT item, UINT flags) const;
    int GetMenuItemCount() const;
    UINT GetMenuItemID(int position) const;
    int GetMenuString(UINT item, std::string& text, UINT flags) const;
    CMenu* GetSubMenu(int position) const;
    // An image shown beside an item (the owner-drawn menus' pictures).
    BOOL SetMenuItemBitmaps(UINT item, UINT flags, CBitmap* unchecked, CBitmap* checked = nullptr);

    // Shows the menu at a screen point; the command goes to owner as WM_COMMAND, or is returned with
    // TPM_RETURNCMD (0 when none was chosen).
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr);

    // Runs update-UI on every item through target's command routing (before the menu shows); the recent
    // files of the application first take the place of the recent-file item (ID_FILE_MRU_FILE1).
    // A popup holding the Window commands ends with the list of the main frame's children.
    void KVUpdate(CCmdTarget* target);
    void KVUpdateRecentFiles();
    void KVUpdateWindowList();
    // A user's choice of the command (as a test picks from a context menu).
    struct Item {
        UINT id = 0;
        std::string text;
        bool separator = false, enabled = true, checked = false;
        std::shared_ptr<CMenu> popup;  // owned popups of loaded menus
        CMenu* popupRef = nullptr;
        CBitmap* image = nullptr;
        std::string recentText;  // recent-file entries: the placeholder's text, shown while the list is empty
        bool windowList = false;  // an entry of the Window menu's list of children (or its separator)
    };
    const std::vector<Item>& Items() const { return m_items; }
    // Builds the Qt menu (popup) or fills a menu bar.
    void* KVBuildQt(void* qtParent, CWnd* owner) const;

private:
    Item* find(UINT item, UINT flags);
    const Item* find(UINT item, UINT flags) const;
    void load(const std::vector<KVMenuItem>& items);
    bool m_valid = false;
    bool m_popup = false;
    std::vector<Item> m_items;
};
