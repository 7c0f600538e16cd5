// Toolbars, the status bar and dialog bars.
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStyleOptionToolButton>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QWidgetAction>

#include <map>
#include <mutex>

#include "kv/ui/bars.h"
#include "kv/ui/frame.h"
#include "ui_private.h"

using kvui::ToQ;

namespace {
// Guards the template map. LoadToolBar copies its template out under the lock and builds the
// buttons after releasing it.
std::mutex g_mutex;
// The map is created on first use, so templates can be registered from static initialisers in
// other source files, whatever order those run in.
std::map<int, KVToolBarTemplate>& toolbars()
{
    static std::map<int, KVToolBarTemplate> t;
    return t;
}

// An item of a bar as the update-UI handlers see it.
class BarCmdUI : public CCmdUI {
public:
    void Enable(BOOL on) override { CCmdUI::Enable(on); }
};

// Climbs from the owner through the parents to the nearest CFrameWnd. Without a frame the owner
// itself is the target, and that can be null, so callers test the result.
CWnd* commandTarget(const CWnd* bar)
{
    // Commands of a bar go to its frame.
    CWnd* w = bar->GetOwner();
    while (w && !dynamic_cast<CFrameWnd*>(w)) w = w->GetParent();
    return w ? w : bar->GetOwner();
}
}  // namespace

void KVRegisterToolBar(const KVToolBarTemplate& t)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Registering an id again replaces the earlier template; bars already loaded from it keep
    // their buttons.
    toolbars()[t.id] = t;
}

LRESULT CControlBar::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Reached by commands and notifications that the bar did not handle itself. The target's
    // answer is returned to the sender, and a bar without a target falls back to CWnd.
    if (message == WM_COMMAND || message == WM_NOTIFY)
        if (CWnd* t = commandTarget(this)) return t->SendMessage(message, wParam, lParam);
    return CWnd::DefWindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------- toolbar

namespace {
// Watches the buttons of a toolbar: fly-by prompts on entering and leaving, tooltips asked of the frame,
// presses on a drop-down arrow.
class ButtonWatcher : public QObject {
public:
    ButtonWatcher(CToolBar* bar, QObject* parent) : QObject(parent), m_bar(bar) { }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QToolButton*>(watched);
        if (!button) return false;
        // wire() stores the index on the button. It is looked up in the bar at each event, so a
        // changed id or style takes effect without a new watcher.
        const int index = button->property("kvbutton").toInt();
        const UINT id = m_bar->GetItemID(index);
        CWnd* target = commandTarget(m_bar);
        switch (event->type()) {
        case QEvent::Enter:
            if (target && (m_bar->GetStyle() & CBRS_FLYBY)) target->SendMessage(WM_SETMESSAGESTRING, id, 0);
            return false;
        case QEvent::Leave:
            if (target && (m_bar->GetStyle() & CBRS_FLYBY))
                target->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
            return false;
        case QEvent::ToolTip: {
            if (!(m_bar->GetStyle() & CBRS_TOOLTIPS)) return true;  // a bar without tooltips shows none
            auto* help = static_cast<QHelpEvent*>(event);
            const std::string tip = KVToolTipOf(m_bar, id, button->property("kvtip").toString().toStdString());
            if (tip.empty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), kvui::ToQ(tip), button);
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* me = static_cast<QMouseEvent*>(event);
            const UINT style = m_bar->GetButtonStyle(index);
            // Other mouse buttons and buttons without a drop-down style go on to Qt's normal
            // handling.
            if (me->button() != Qt::LeftButton || !(style & (TBSTYLE_DROPDOWN | BTNS_WHOLEDROPDOWN))) return false;
            bool onArrow = style & BTNS_WHOLEDROPDOWN;
            // A button with BTNS_WHOLEDROPDOWN opens wherever it is pressed. For the others the
            // style is asked where it draws the arrow; the option must name the menu feature and
            // sub-control, or the style would lay out a button without an arrow.
            if (!onArrow) {
                QStyleOptionToolButton opt;
                opt.initFrom(button);
                opt.features = QStyleOptionToolButton::MenuButtonPopup;
                opt.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
                const QRect arrow = button->style()->subControlRect(QStyle::CC_ToolButton, &opt,
                                                                    QStyle::SC_ToolButtonMenu, button);
                onArrow = arrow.contains(me->position().toPoint());
            }
            if (!onArrow) return false;
            // The press is swallowed after the notification; otherwise Qt would open the empty
            // menu that wire() attached only to get the arrow drawn.
            m_bar->KVDropDown(index);
            return true;
        }
        default: return false;
        }
    }

private:
    // Not owned. The watcher is a child of the Qt toolbar, so the CToolBar has to stay alive as
    // long as that widget can send events.
    CToolBar* m_bar;
};
}  // namespace

std::string KVToolTipOf(CWnd* bar, UINT id, const std::string& fallback)
{
    // The frame is asked first (TTN_NEEDTEXT); its default answer is the tip of the command's string.
    CWnd* target = bar ? commandTarget(bar) : nullptr;
    NMTTDISPINFO info;
    info.hdr.hwndFrom = bar ? bar->GetSafeHwnd() : nullptr;
    info.hdr.idFrom = id;
    info.hdr.code = TTN_NEEDTEXT;
    // SendMessage returns only after the handlers have run, so the structure can live on the stack
    // and be read right after. Without a target nothing fills it in.
    if (target) target->SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&info));
    // A pointer set by the handler takes precedence over the built-in text buffer; if both are
    // empty, the fallback from the toolbar template is used.
    std::string tip = info.lpszText ? std::string(info.lpszText) : std::string(info.szText);
    return tip.empty() ? fallback : tip;
}

CImageList* CToolBarCtrl::GetImageList() const
{
    return m_bar.KVImageList();
}

CImageList* CToolBarCtrl::SetImageList(CImageList* list)
{
    return m_bar.KVSetImageList(list);
}

DWORD CToolBarCtrl::SetExtendedStyle(DWORD style)
{
    // The extended style is kept in the toolbar, not in this control object, so each CToolBarCtrl
    // made for the same bar sees the same value.
    const DWORD old = m_bar.m_extendedStyle;
    m_bar.m_extendedStyle = style;
    return old;
}

DWORD CToolBarCtrl::GetExtendedStyle() const
{
    return m_bar.m_extendedStyle;
}

void CToolBarCtrl::AutoSize()
{
    // Sent as a message rather than called directly, so a handler in the bar can step in before
    // CToolBar::DefWindowProc adjusts the size.
    m_bar.SendMessage(TB_AUTOSIZE);
}

BOOL CToolBarCtrl::GetItemRect(int index, RECT* rect) const
{
    // The range is checked here because CToolBar::GetItemRect returns nothing and leaves the
    // rectangle untouched for a bad index.
    if (!rect || index < 0 || index >= m_bar.GetCount()) return FALSE;
    m_bar.GetItemRect(index, rect);
    return TRUE;
}

CToolBar::CToolBar() = default;
CToolBar::~CToolBar() = default;

LRESULT CToolBar::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Answers the toolbar messages that programs send directly, with image lists travelling as
    // pointers in the result and lParam. Everything else continues to CControlBar, which passes
    // commands on to the frame.
    switch (message) {
    case TB_GETIMAGELIST: return reinterpret_cast<LRESULT>(m_imageList);
    case TB_SETIMAGELIST: return reinterpret_cast<LRESULT>(KVSetImageList(reinterpret_cast<CImageList*>(lParam)));
    case TB_AUTOSIZE:
        if (Widget()) Widget()->adjustSize();
        return 0;
    default: return CControlBar::DefWindowProc(message, wParam, lParam);
    }
}

CImageList* CToolBar::KVSetImageList(CImageList* list)
{
    CImageList* old = m_imageList;
    // A null list means the bar's own images again, so m_imageList is not null after this call. A
    // list passed in is only pointed to and must outlive its use by the bar.
    m_imageList = list ? list : &m_images;
    KVRefreshImages();
    return old;
}

// Changes the icons in place, so the actions with their enabled and checked states survive, unlike
// in rebuild(). An image number outside the list clears the icon.
void CToolBar::KVRefreshImages()
{
    const CImageList::Images* images = m_imageList ? m_imageList->KVImages() : nullptr;
    for (Button& b : m_buttons) {
        auto* a = static_cast<QAction*>(b.action);
        if (!a || b.hosted || (b.style & TBBS_SEPARATOR)) continue;
        const bool has = images && b.image >= 0 && b.image < static_cast<int>(images->images.size());
        a->setIcon(has ? QIcon(QPixmap::fromImage(images->images[static_cast<std::size_t>(b.image)])) : QIcon());
    }
    if (Widget()) Widget()->update();
}

void CToolBar::KVDropDown(int index)
{
    if (index < 0 || index >= GetCount()) return;
    NMTOOLBAR nm;
    // Fills the notification from the button's current data. The rectangle lets the receiver place
    // its menu under the button, in the toolbar's own coordinates.
    const Button& b = m_buttons[static_cast<std::size_t>(index)];
    nm.iItem = static_cast<int>(b.id);
    nm.tbButton.idCommand = static_cast<int>(b.id);
    nm.tbButton.iBitmap = b.image;
    nm.tbButton.fsStyle = static_cast<BYTE>(b.style);
    GetItemRect(index, &nm.rcButton);
    KVNotifyParent(nm.hdr, TBN_DROPDOWN);
}

// Attaches everything that hangs on the button widget rather than on the action. It needs the
// action to be in the toolbar already, since only then does widgetForAction find a QToolButton.
// Calling it again for the same button is harmless.
void CToolBar::wire(int index)
{
    auto* tb = qobject_cast<QToolBar*>(Widget());
    Button& b = m_buttons[static_cast<std::size_t>(index)];
    auto* a = static_cast<QAction*>(b.action);
    if (!tb || !a || b.hosted || (b.style & TBBS_SEPARATOR)) return;
    auto* button = qobject_cast<QToolButton*>(tb->widgetForAction(a));
    if (!button) return;
    // One watcher serves all buttons of the bar. It is remembered as a property of the Qt toolbar
    // and, as its child, is deleted with it.
    auto* watcher = tb->property("kvwatcher").value<QObject*>();
    if (!watcher) {
        watcher = new ButtonWatcher(this, tb);
        tb->setProperty("kvwatcher", QVariant::fromValue<QObject*>(watcher));
    }
    button->setProperty("kvbutton", index);
    button->setProperty("kvtip", kvui::ToQ(b.tip));
    // Assistive software names the button by the tooltip it shows.
    if (const std::string tip = KVToolTipOf(this, b.id, b.tip); !tip.empty()) button->setAccessibleName(kvui::ToQ(tip));
    // Qt moves a filter that is already installed instead of adding it twice, so repeated wiring
    // does not double the events.
    button->installEventFilter(watcher);
    if (b.style & (TBSTYLE_DROPDOWN | BTNS_WHOLEDROPDOWN)) {
        // An empty menu only draws the arrow; a press on it goes to the frame as TBN_DROPDOWN.
        if (!a->menu()) a->setMenu(new QMenu(tb));
        button->setPopupMode(b.style & BTNS_WHOLEDROPDOWN ? QToolButton::InstantPopup : QToolButton::MenuButtonPopup);
    }
}

// The extended style and the border rectangle are ignored; the result is the same as from Create.
BOOL CToolBar::CreateEx(CWnd* parent, DWORD, DWORD style, const RECT&, UINT id)
{
    return Create(parent, style, id);
}

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id)
{
    auto* tb = new QToolBar(parent ? parent->Widget() : nullptr);
    tb->setMovable(false);
    tb->setFloatable(false);
    KVAdopt(tb, parent, id, style, true);
    // A frame takes the bar into its layout; under any other parent it stays an ordinary child
    // widget.
    if (auto* f = dynamic_cast<CFrameWnd*>(parent)) f->AddBar(this, style);
    if (!(style & WS_VISIBLE)) tb->hide();
    return TRUE;
}

BOOL CToolBar::LoadBitmap(UINT bitmapId)
{
    CBitmap b;
    // A missing bitmap leaves the present images and buttons as they were.
    if (!b.LoadBitmap(bitmapId)) return FALSE;
    m_images.DeleteImageList();
    // The cell size cuts the strip into images, so m_cx and m_cy must be set before this;
    // LoadToolBar does so. A list set with KVSetImageList is replaced by the bar's own.
    m_images.Create(m_cx, m_cy, ILC_COLOR32 | ILC_MASK, 0, 0);
    // The framework's toolbar bitmaps use light grey as their transparent colour.
    m_images.Add(&b, RGB(192, 192, 192));
    m_imageList = &m_images;
    rebuild();
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT id)
{
    KVToolBarTemplate t;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = toolbars().find(static_cast<int>(id));
        if (it == toolbars().end()) return FALSE;
        // Copied, so that the work below, which sends messages to the frame, runs without the
        // lock.
        t = it->second;
    }
    m_cx = t.buttonWidth;
    m_cy = t.buttonHeight;
    m_buttons.clear();
    int image = 0;
    for (std::size_t i = 0; i < t.buttons.size(); ++i) {
        Button b;
        b.id = t.buttons[i];
        b.style = b.id ? TBBS_BUTTON : TBBS_SEPARATOR;
        // Separators take no picture from the strip: the ids 101, 0, 102 get the images 0, -1 and
        // 1.
        b.image = b.id ? image++ : -1;
        if (i < t.tips.size()) b.tip = t.tips[i];
        m_buttons.push_back(b);
    }
    if (t.bitmapId) LoadBitmap(static_cast<UINT>(t.bitmapId));
    rebuild();
    return TRUE;
}

// An id of 0 makes a separator, and a null array makes count of them, which a program can then
// fill with SetButtonInfo. The images are numbered as in LoadToolBar, without counting separators.
BOOL CToolBar::SetButtons(const UINT* ids, int count)
{
    m_buttons.clear();
    int image = 0;
    for (int i = 0; i < count; ++i) {
        Button b;
        b.id = ids ? ids[i] : 0;
        b.style = b.id ? TBBS_BUTTON : TBBS_SEPARATOR;
        b.image = b.id ? image++ : -1;
        m_buttons.push_back(b);
    }
    rebuild();
    return TRUE;
}

// Makes the Qt actions anew from m_buttons, so whatever should outlast it must be stored there.
// Does nothing before the widget exists.
void CToolBar::rebuild()
{
    auto* tb = qobject_cast<QToolBar*>(Widget());
    if (!tb) return;
    // Hosted controls stay; buttons and separators are made again.
    for (QAction* a : tb->actions())
        if (!a->property("kvhosted").toBool()) {
            tb->removeAction(a);
            delete a;
        }
    // These actions were just deleted; the pointers are cleared so that nothing reaches them
    // before new ones are assigned.
    for (Button& b : m_buttons)
        if (!b.hosted) b.action = nullptr;
    tb->setIconSize(QSize(m_cx, m_cy));
    QAction* before = nullptr;
    // Runs backwards because insertAction places an action before a given one: for A, separator, B
    // it appends B, puts the separator before B and then A before the separator. A hosted control
    // keeps its action and serves as the anchor for whatever precedes it.
    for (std::size_t i = m_buttons.size(); i-- > 0;) {
        Button& b = m_buttons[i];
        if (b.hosted) {
            before = static_cast<QAction*>(b.action);
            continue;
        }
        QAction* a;
        if (b.style & TBBS_SEPARATOR) {
            a = new QAction(tb);
            a->setSeparator(true);
        } else {
            a = new QAction(ToQ(b.text), tb);
            if (m_imageList && b.image >= 0 && b.image < m_imageList->GetImageCount())
                a->setIcon(
                    QIcon(QPixmap::fromImage(m_imageList->KVImages()->images[static_cast<std::size_t>(b.image)])));
            a->setCheckable(b.style & TBBS_CHECKBOX);
            const int index = static_cast<int>(i);
            // The index is captured instead of the button, whose address changes when m_buttons
            // grows. With the toolbar as context object, the connection ends when that widget is
            // destroyed.
            QObject::connect(a, &QAction::triggered, tb, [this, index] { PressButton(index); });
        }
        tb->insertAction(before, a);
        before = a;
        b.action = a;
    }
    // Wired in a second pass, when all the actions have their place and their tool buttons exist.
    for (std::size_t i = 0; i < m_buttons.size(); ++i) wire(static_cast<int>(i));
}

int CToolBar::CommandToIndex(UINT id) const
{
    // The first match wins, so 0 finds the first separator that has no id. A hosted control keeps
    // its id and can still be found here.
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].id == id) return static_cast<int>(i);
    return -1;
}

UINT CToolBar::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? m_buttons[static_cast<std::size_t>(index)].id : 0;
}

void CToolBar::GetButtonInfo(int index, UINT& id, UINT& style, int& image) const
{
    if (index < 0 || index >= GetCount()) return;
    const Button& b = m_buttons[static_cast<std::size_t>(index)];
    id = b.id;
    style = b.style;
    image = b.image;
}

void CToolBar::SetButtonInfo(int index, UINT id, UINT style, int imageOrWidth)
{
    if (index < 0 || index >= GetCount()) return;
    Button& b = m_buttons[static_cast<std::size_t>(index)];
    b.id = id;
    b.style = style;
    // For a separator the last argument is a width, which must not end up as an image number; it
    // is not stored.
    if (!(style & TBBS_SEPARATOR)) b.image = imageOrWidth;
    rebuild();
}

UINT CToolBar::GetButtonStyle(int index) const
{
    return index >= 0 && index < GetCount() ? m_buttons[static_cast<std::size_t>(index)].style : 0;
}

// Updates the existing action instead of rebuilding, so its text and icon stay as they are.
void CToolBar::SetButtonStyle(int index, UINT style)
{
    if (index < 0 || index >= GetCount()) return;
    m_buttons[static_cast<std::size_t>(index)].style = style;
    if (auto* a = static_cast<QAction*>(m_buttons[static_cast<std::size_t>(index)].action)) {
        a->setEnabled(!(style & TBBS_DISABLED));
        a->setCheckable(style & (TBBS_CHECKBOX | TBBS_CHECKED));
        a->setChecked(style & TBBS_CHECKED);
    }
    // A newly set drop-down style needs its arrow and popup mode, which belong to the button
    // widget.
    wire(index);
}

BOOL CToolBar::SetButtonText(int index, const std::string& text)
{
    if (index < 0 || index >= GetCount()) return FALSE;
    // Stored as well as shown, because rebuild() takes the text from here.
    m_buttons[static_cast<std::size_t>(index)].text = text;
    if (auto* a = static_cast<QAction*>(m_buttons[static_cast<std::size_t>(index)].action)) a->setText(ToQ(text));
    return TRUE;
}

void CToolBar::GetItemRect(int index, RECT* rect) const
{
    auto* tb = qobject_cast<QToolBar*>(Widget());
    // The caller's rectangle stays untouched in these cases, so it should hold a sensible value
    // beforehand.
    if (!rect || !tb || index < 0 || index >= GetCount()) return;
    auto* a = static_cast<QAction*>(m_buttons[static_cast<std::size_t>(index)].action);
    // Buttons just made are placed first (a program puts a control where a button was, right away).
    QCoreApplication::sendPostedEvents(tb, QEvent::LayoutRequest);
    if (tb->layout()) tb->layout()->activate();
    // QRect::right() is the last pixel inside, whereas a RECT ends one past it: left 10 and width
    // 24 give 34 here, not 33. That is why the right and bottom edges are computed from the size.
    const QRect r = a ? tb->actionGeometry(a) : QRect();
    *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

BOOL CToolBar::SetButtonImage(int index, CBitmap* bitmap)
{
    if (index < 0 || index >= GetCount() || !bitmap || !bitmap->KVImage()) return FALSE;
    auto* a = static_cast<QAction*>(m_buttons[static_cast<std::size_t>(index)].action);
    if (!a) return FALSE;
    // The picture is set on the action only, not in the button's data, so a later rebuild() or
    // KVRefreshImages() puts the image list's icon back.
    a->setIcon(QIcon(QPixmap::fromImage(kvui::ImageOf(*bitmap))));
    return TRUE;
}

// Puts a control in the place of a button, usually a separator kept for it. The control's widget
// must exist already, and its width is fixed.
BOOL CToolBar::HostControl(int index, CWnd& control, int width)
{
    auto* tb = qobject_cast<QToolBar*>(Widget());
    if (!tb || index < 0 || index >= GetCount() || !control.Widget()) return FALSE;
    Button& b = m_buttons[static_cast<std::size_t>(index)];
    auto* old = static_cast<QAction*>(b.action);
    control.Widget()->setFixedWidth(width);
    // Inserted before the old action and only then is that one removed, so the control takes
    // exactly its position. With no old action it goes to the end.
    QAction* a = tb->insertWidget(old, control.Widget());
    // The mark by which rebuild() recognises actions it must not delete.
    a->setProperty("kvhosted", true);
    if (old) {
        tb->removeAction(old);
        delete old;
    }
    b.action = a;
    b.hosted = true;
    // As a separator the slot is passed over by PressButton, OnUpdateCmdUI and the icon refresh;
    // the control handles its own input.
    b.style = TBBS_SEPARATOR;
    control.Widget()->show();
    return TRUE;
}

void CToolBar::PressButton(int index)
{
    if (index < 0 || index >= GetCount()) return;
    const Button& b = m_buttons[static_cast<std::size_t>(index)];
    auto* a = static_cast<QAction*>(b.action);
    // A separator, an entry without an id and a disabled button send nothing, so calling this from
    // code obeys the same limits as a click.
    if (!b.id || (b.style & TBBS_SEPARATOR) || (a && !a->isEnabled())) return;
    // An lParam of 0 names no control window as the sender, as for a menu command.
    if (CWnd* t = commandTarget(this)) t->SendMessage(WM_COMMAND, b.id, 0);
}

bool CToolBar::IsButtonEnabled(int index) const
{
    if (index < 0 || index >= GetCount()) return false;
    auto* a = static_cast<QAction*>(m_buttons[static_cast<std::size_t>(index)].action);
    // A button whose action has not been created yet counts as disabled.
    return a && a->isEnabled();
}

bool CToolBar::IsButtonChecked(int index) const
{
    if (index < 0 || index >= GetCount()) return false;
    auto* a = static_cast<QAction*>(m_buttons[static_cast<std::size_t>(index)].action);
    return a && a->isChecked();
}

void CToolBar::OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler)
{
    // Asks the target about each command button and copies the answer to its action. Run's idle
    // pass sends the messages meant to keep this current.
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        Button& b = m_buttons[i];
        auto* a = static_cast<QAction*>(b.action);
        if (!b.id || (b.style & TBBS_SEPARATOR) || !a || b.hosted) continue;
        BarCmdUI ui;
        ui.m_nID = b.id;
        ui.m_nIndex = static_cast<UINT>(i);
        ui.DoUpdate(target, disableIfNoHandler);
        a->setEnabled(ui.enabled);
        // An action must be checkable to show a check. It is only switched on here, so a button
        // that was checked once stays checkable when the check is cleared.
        if (ui.checked) a->setCheckable(true);
        a->setChecked(ui.checked != 0);
    }
}

// -------------------------------------------------------------------------------------------- status bar

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id)
{
    auto* sb = new QStatusBar(parent ? parent->Widget() : nullptr);
    sb->setSizeGripEnabled(false);
    KVAdopt(sb, parent, id, style, true);
    if (auto* f = dynamic_cast<CFrameWnd*>(parent)) f->AddBar(this, style);
    return TRUE;
}

// Replaces all panes. Pane 0 takes the free space for messages; the others are permanent widgets
// at the right, which temporary messages do not cover.
BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    auto* sb = qobject_cast<QStatusBar*>(Widget());
    if (!sb) return FALSE;
    // Deleting a label also takes it out of the status bar, so this must happen before the pane
    // records are cleared.
    for (Pane& p : m_panes) delete static_cast<QLabel*>(p.label);
    m_panes.clear();
    for (int i = 0; i < count; ++i) {
        Pane p;
        p.id = ids ? ids[i] : 0;
        p.style = i == 0 ? SBPS_STRETCH | SBPS_NOBORDERS : SBPS_NORMAL;
        auto* l = new QLabel(sb);
        l->setFrameStyle(i == 0 ? QFrame::NoFrame : QFrame::Panel | QFrame::Sunken);
        // A pane's width is that of its string (blanks make room for what the program writes there later).
        std::string text;
        if (i > 0 && p.id && KVLoadString(p.id, text)) {
            l->setText(ToQ(text));
            p.width = l->fontMetrics().horizontalAdvance(ToQ(text));
            // The stored width is that of the text alone, while the label also needs its frame and
            // some space: a text of 30 pixels with a frame of 1 and no margin gives 30 + 2 + 0 + 4
            // = 36.
            l->setFixedWidth(p.width + 2 * l->frameWidth() + 2 * l->margin() + 4);
        }
        if (i == 0)
            sb->addWidget(l, 1);
        else
            sb->addPermanentWidget(l);
        p.label = l;
        m_panes.push_back(p);
    }
    return TRUE;
}

int CStatusBar::CommandToIndex(UINT id) const
{
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id) return static_cast<int>(i);
    return -1;
}

UINT CStatusBar::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[static_cast<std::size_t>(index)].id : 0;
}

BOOL CStatusBar::SetPaneText(int index, const std::string& text, BOOL)
{
    if (index < 0 || index >= GetCount()) return FALSE;
    static_cast<QLabel*>(m_panes[static_cast<std::size_t>(index)].label)->setText(ToQ(text));
    return TRUE;
}

std::string CStatusBar::GetPaneText(int index) const
{
    if (index < 0 || index >= GetCount()) return {};
    return kvui::FromQ(static_cast<QLabel*>(m_panes[static_cast<std::size_t>(index)].label)->text());
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width)
{
    if (index < 0 || index >= GetCount()) return;
    Pane& p = m_panes[static_cast<std::size_t>(index)];
    p.id = id;
    p.style = style;
    p.width = width;
    auto* l = static_cast<QLabel*>(p.label);
    // A stretching pane keeps its flexible size; the width is recorded but not applied.
    if (!(style & SBPS_STRETCH)) l->setFixedWidth(width);
    l->setEnabled(!(style & SBPS_DISABLED));
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const
{
    if (index < 0 || index >= GetCount()) return;
    const Pane& p = m_panes[static_cast<std::size_t>(index)];
    id = p.id;
    style = p.style;
    // A width of 0 means that none was recorded, as for pane 0 after SetIndicators, so the label's
    // present width is reported.
    width = p.width ? p.width : static_cast<QLabel*>(p.label)->width();
}

void CStatusBar::GetItemRect(int index, RECT* rect) const
{
    if (!rect) return;
    *rect = RECT{};
    // The rectangle has been emptied by now, so a bad index yields zeros here, whereas the
    // toolbar's method leaves it unchanged.
    if (index < 0 || index >= GetCount() || !Widget()) return;
    auto* l = static_cast<QLabel*>(m_panes[static_cast<std::size_t>(index)].label);
    const QRect g(l->mapTo(Widget(), QPoint(0, 0)), l->size());
    *rect = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void CStatusBar::OnUpdateCmdUI(CCmdTarget* target, BOOL)
{
    // Starts at 1 because pane 0 carries messages and not the state of a command. Panes without an
    // id are skipped too.
    for (std::size_t i = 1; i < m_panes.size(); ++i) {
        if (!m_panes[i].id) continue;
        CCmdUI ui;
        ui.m_nID = m_panes[i].id;
        // A pane that no handler answers for keeps its text, and so does one whose handler did not
        // set any. What SetPaneText wrote therefore stays.
        if (ui.DoUpdate(target, false)) {
            auto* l = static_cast<QLabel*>(m_panes[i].label);
            l->setEnabled(ui.enabled);
            if (ui.textSet) l->setText(ToQ(ui.text));
        }
    }
}

// -------------------------------------------------------------------------------------------- dialog bar

CDialogBar::CDialogBar() = default;
CDialogBar::~CDialogBar() = default;

BOOL CDialogBar::Create(CWnd* parent, UINT templateId, UINT style, UINT id, const void* library)
{
    const KVDialogTemplate* t = KVFindDialog(static_cast<int>(templateId), library);
    // Checked before any widget is made, so an unknown template leaves nothing to tidy up.
    if (!t) return FALSE;
    auto* tb = new QToolBar(parent ? parent->Widget() : nullptr);
    tb->setMovable(false);
    auto* content = new QWidget(tb);
    const QFont font = kvui::DialogFont(t->fontName, t->fontSize);
    // Dialog units depend on the font, so they are worked out from the template's font before the
    // size is converted to pixels and the controls are laid out.
    m_units = KVDialogUnitsOf(t->fontName, t->fontSize);
    content->setFont(font);
    content->setFixedSize(m_units.X(t->cx), m_units.Y(t->cy));
    tb->addWidget(content);
    KVAdopt(tb, parent, id, style | WS_CHILD, true);
    {
        // The block ends this object's life as soon as the controls are built, before the bar is
        // handed to the frame.
        const kvui::ResourceLibraryScope pictures(library);
        kvui::BuildControls(*t, content, font, m_units);
    }
    if (auto* f = dynamic_cast<CFrameWnd*>(parent)) f->AddBar(this, style);
    return TRUE;
}

void CDialogBar::OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler)
{
    // Buttons of the bar follow the update-UI handlers of their commands.
    for (CWnd* c : Children()) {
        (void)c;
    }
    QWidget* w = Widget();
    if (!w) return;
    for (QWidget* c : w->findChildren<QWidget*>()) {
        // Only buttons that carry a control id in "kvid" stand for commands; edit fields, labels
        // and Qt's internal helper widgets are left alone.
        if (!qobject_cast<QAbstractButton*>(c) || !c->property("kvid").isValid()) continue;
        CCmdUI ui;
        ui.m_nID = static_cast<UINT>(c->property("kvid").toInt());
        if (ui.DoUpdate(target, false) || disableIfNoHandler) c->setEnabled(ui.enabled);
    }
}
