#pragma once
// Control bars of frames: toolbars (button strips from a bitmap, hosted controls, images replaced at run
// time), the status bar with panes, and dialog bars built from a dialog table.
#include <string>
#include <vector>

#include "kv/ui/dialog.h"
#include "kv/ui/gdi.h"
#include "kv/ui/wnd.h"

constexpr UINT TBBS_BUTTON = 0x0, TBBS_SEPARATOR = 0x1, TBBS_CHECKBOX = 0x2, TBBS_DISABLED = 0x400,
               TBBS_CHECKED = 0x800;
constexpr UINT SBPS_NORMAL = 0x0, SBPS_NOBORDERS = 0x100, SBPS_POPOUT = 0x200, SBPS_DISABLED = 0x4000000,
               SBPS_STRETCH = 0x8000000;
constexpr DWORD CBRS_TOP = 0x2000, CBRS_BOTTOM = 0x8000, CBRS_LEFT = 0x1000, CBRS_RIGHT = 0x4000, CBRS_TOOLTIPS = 0x10,
                CBRS_FLYBY = 0x20, CBRS_GRIPPER = 0x400000, CBRS_SIZE_DYNAMIC = 0x80, CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD TBSTYLE_FLAT = 0x800, TBSTYLE_TRANSPARENT = 0x8000;
// Drop-down buttons: an arrow beside the button (TBSTYLE_DROPDOWN), or the whole button (BTNS_WHOLEDROPDOWN),
// sends TBN_DROPDOWN to the frame instead of the command.
constexpr UINT TBSTYLE_DROPDOWN = 0x8, BTNS_DROPDOWN = 0x8, BTNS_WHOLEDROPDOWN = 0x80;
constexpr DWORD TBSTYLE_EX_DRAWDDARROWS = 0x1;
constexpr int TBN_DROPDOWN = -710;
constexpr int TBDDRET_DEFAULT = 0, TBDDRET_NODEFAULT = 1, TBDDRET_TREATPRESSED = 2;
// Messages of the toolbar control: its image list (lParam a CImageList*, the old one returned), its size.
constexpr UINT TB_AUTOSIZE = 0x0421, TB_SETIMAGELIST = 0x0430, TB_GETIMAGELIST = 0x0431;

struct TBBUTTON {
    int iBitmap = 0;
    int idCommand = 0;
    BYTE fsState = 0, fsStyle = 0;
    DWORD_PTR dwData = 0;
    INT_PTR iString = 0;
};
struct NMTOOLBAR {
    NMHDR hdr;
    int iItem = 0;  // the command of the button
    TBBUTTON tbButton;
    int cchText = 0;
    char* pszText = nullptr;
    RECT rcButton{};  // in the toolbar's client coordinates
};
constexpr UINT AFX_IDW_TOOLBAR = 0xE800, AFX_IDW_STATUS_BAR = 0xE801, AFX_IDW_DIALOGBAR = 0xE805,
               AFX_IDW_PANE_FIRST = 0xE900;
constexpr UINT ID_INDICATOR_CAPS = 0xE701, ID_INDICATOR_NUM = 0xE702, ID_INDICATOR_SCRL = 0xE703;

// A toolbar table: the bitmap strip and the command of each button (0 for a separator).
struct KVToolBarTemplate {
    int id = 0;
    int bitmapId = 0;
    int buttonWidth = 16, buttonHeight = 15;
    std::vector<UINT> buttons;
    std::vector<std::string> tips;  // optional, one per button
};
KV_EXPORT void KVRegisterToolBar(const KVToolBarTemplate& toolbar);
struct KV_EXPORT KVToolBarResource {
    explicit KVToolBarResource(const KVToolBarTemplate& t) { KVRegisterToolBar(t); }
};

// The tooltip of a bar's command: the frame's answer to TTN_NEEDTEXT (by default the part of the command's
// string after "\n"), else fallback.
KV_EXPORT std::string KVToolTipOf(CWnd* bar, UINT id, const std::string& fallback = {});

class KV_EXPORT CControlBar : public CWnd {
public:
    // Update-UI of the bar's items through the frame's routing.
    virtual void OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler) = 0;
    void EnableDocking(DWORD) { }
    // The bar's CBRS_ styles (CBRS_TOOLTIPS shows tooltips, CBRS_FLYBY prompts in the status bar).
    DWORD GetBarStyle() const { return m_style & kvBarStyles; }
    void SetBarStyle(DWORD style) { m_style = (m_style & ~kvBarStyles) | (style & kvBarStyles); }
    static constexpr DWORD kvBarStyles = 0xFFF0 | CBRS_GRIPPER;  // borders, sides, tips, fly-by, gripper
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CToolBar;
// The toolbar's control, as the framework hands it out (the same window as its toolbar).
class KV_EXPORT CToolBarCtrl {
public:
    explicit CToolBarCtrl(CToolBar& bar) : m_bar(bar) { }
    CImageList* GetImageList() const;
    CImageList* SetImageList(CImageList* list);
    DWORD SetExtendedStyle(DWORD style);
    DWORD GetExtendedStyle() const;
    void AutoSize();
    BOOL GetItemRect(int index, RECT* rect) const;

private:
    CToolBar& m_bar;
};

class KV_EXPORT CToolBar : public CControlBar {
public:
    CToolBar();
    ~CToolBar() override;
    BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = TBSTYLE_FLAT, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                  const RECT& borders = RECT{}, UINT id = AFX_IDW_TOOLBAR);
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
    BOOL LoadToolBar(UINT id);
    BOOL LoadBitmap(UINT bitmapId);
    BOOL SetButtons(const UINT* ids, int count);
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    int GetCount() const { return static_cast<int>(m_buttons.size()); }
    void GetButtonInfo(int index, UINT& id, UINT& style, int& image) const;
    void SetButtonInfo(int index, UINT id, UINT style, int imageOrWidth);
    UINT GetButtonStyle(int index) const;
    void SetButtonStyle(int index, UINT style);
    BOOL SetButtonText(int index, const std::string& text);
    void GetItemRect(int index, RECT* rect) const;
    // Replaces the image of one button at run time.
    BOOL SetButtonImage(int index, CBitmap* bitmap);
    // Puts a control (created with this toolbar as its parent) in place of the separator at index.
    BOOL HostControl(int index, CWnd& control, int width);
    // A user's click on a button: the command goes to the frame.
    void PressButton(int index);
    bool IsButtonEnabled(int index) const;
    bool IsButtonChecked(int index) const;
    void OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler) override;
    CToolBarCtrl& GetToolBarCtrl() { return m_ctrl; }
    // The image list the buttons draw from (the bitmap's own until another is set); not owned when set.
    CImageList* KVImageList() const { return m_imageList; }
    CImageList* KVSetImageList(CImageList* list);
    // Makes the buttons' pictures again from the image list (after a change to its images).
    void KVRefreshImages();
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A user's click on the drop-down arrow of a button: TBN_DROPDOWN to the frame.
    void KVDropDown(int index);
    DWORD m_extendedStyle = 0;

private:
    struct Button {
        UINT id = 0;
        UINT style = 0;
        int image = -1;
        std::string text, tip;
        void* action = nullptr;  // the Qt action
        bool hosted = false;  // a control stands in its place
    };
    void rebuild();
    void wire(int index);
    std::vector<Button> m_buttons;
    CImageList m_images;
    CImageList* m_imageList = &m_images;
    CToolBarCtrl m_ctrl{*this};
    int m_cx = 16, m_cy = 15;
};

class KV_EXPORT CStatusBar : public CControlBar {
public:
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
    BOOL SetIndicators(const UINT* ids, int count);
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    BOOL SetPaneText(int index, const std::string& text, BOOL update = TRUE);
    std::string GetPaneText(int index) const;
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
    // The rectangle of a pane in the bar's client coordinates (empty for an index outside the bar).
    void GetItemRect(int index, RECT* rect) const;
    void OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler) override;

private:
    struct Pane {
        UINT id = 0, style = 0;
        int width = 0;
        void* label = nullptr;
    };
    std::vector<Pane> m_panes;
};

// A bar holding the controls of a dialog table; their commands go to the frame.
class KV_EXPORT CDialogBar : public CControlBar {
public:
    CDialogBar();
    ~CDialogBar() override;
    // The table is looked up in the calling library's first.
    BOOL Create(CWnd* parent, UINT templateId, UINT style, UINT id, const void* library = KV_THIS_LIBRARY);
    void OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler) override;
    const KVDialogUnits& Units() const { return m_units; }

private:
    KVDialogUnits m_units;
};
