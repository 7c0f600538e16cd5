// The standard controls: their widgets, their notifications, and their window classes.
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "kv/ui/controls.h"
#include "kv/ui/datetime.h"
#include "kv/ui/gdi.h"
#include "kv/ui/grid.h"
#include "kv/ui/listctrl.h"
#include "kv/ui/richedit.h"
#include "ui_private.h"
#include "window_extras.h"

namespace kvui {
// MakeControlWidget casts this result to QTextEdit without a check, so whatever is returned here
// has to be a QTextEdit or a class derived from it.
QWidget* MakeRichEditWidget(DWORD style, QWidget* parent);
QWidget* MakeMonthCalendarWidget(DWORD style, QWidget* parent);

namespace {
// The window object is looked up at the moment of the signal, so a widget that no CWnd has taken
// over yet drops its notices without a sound. The connections in MakeControlWidget rely on this
// while a control is being built.
void notify(QWidget* w, int code)
{
    if (CWnd* c = CWnd::FromWidget(w)) c->KVNotifyParent(code);
}

// Hands back the owner's answer, which TabChanged reads as a veto when it is nonzero. Without a
// CWnd the answer is 0, so a change of tab then goes ahead.
LRESULT notifyHdr(QWidget* w, NMHDR& hdr, int code)
{
    CWnd* c = CWnd::FromWidget(w);
    return c ? c->KVNotifyParent(hdr, code) : 0;
}

// A read-only edit looks as Windows draws one: on the dialog's face colour, not the white of a field that takes
// typing.
void LookReadOnly(QWidget* edit, bool readOnly)
{
    // The colour comes from the application's palette for this kind of widget, not from the edit's
    // own, whose Base may already have been changed by an earlier call. That way switching
    // read-only on and off again brings the normal field colour back.
    QPalette p = edit->palette();
    const QPalette standard = QApplication::palette(edit);
    p.setColor(QPalette::Base, readOnly ? standard.color(QPalette::Window) : standard.color(QPalette::Base));
    edit->setPalette(p);
}

// The tab shown when the owner was last told; the tab control's own changes (SetCurSel, items added or removed)
// keep it, so that a change the user makes is told from the tab the user leaves.
void rememberTab(QTabWidget* tab)
{
    // Every change made under a QSignalBlocker has to end with this call. TabChanged does not run
    // for such a change, and a stale index would make the next click report the wrong tab as the
    // one being left.
    tab->setProperty("kvtabcurrent", tab->currentIndex());
}

// A change of tab made on the tab bar (click, keys, wheel): as a Windows tab control does, the owner hears
// TCN_SELCHANGING while the tab it leaves is still the current one (it hides that tab's page then), and a nonzero
// answer keeps that tab; then TCN_SELCHANGE with the new tab current. A change through ClickTab was asked
// already.
void TabChanged(QTabWidget* tab, int now)
{
    // Qt reports the change after making it, so the old tab has to come from the property. With
    // tab 0 recorded and a click on tab 2, the widget is put back to 0, the owner is asked, and
    // then 2 is set again or 0 stays. Both moves are made with signals blocked, or this function
    // would be entered again. With nothing recorded, left is -1 and the question is skipped.
    const int left = tab->property("kvtabcurrent").isValid() ? tab->property("kvtabcurrent").toInt() : -1;
    const bool asked = tab->property("kvtabasked").toBool();
    // The flag stands for a single change, so it is cleared before anything else happens. Left
    // set, it would let the next click through without TCN_SELCHANGING.
    tab->setProperty("kvtabasked", false);
    // The recorded index is checked against the present count, as tabs may have gone since, and
    // against the new index, as there is nothing to ask when the tab stays the same.
    if (!asked && left >= 0 && left < tab->count() && left != now) {
        {
            QSignalBlocker b(tab);
            tab->setCurrentIndex(left);
        }
        NMHDR h;
        if (notifyHdr(tab, h, TCN_SELCHANGING) != 0) {
            // The refused change leaves the old tab current, and that index is recorded again
            // before returning, with no TCN_SELCHANGE sent.
            rememberTab(tab);
            return;
        }
        QSignalBlocker b(tab);
        tab->setCurrentIndex(now);
    }
    rememberTab(tab);
    NMHDR h;
    notifyHdr(tab, h, TCN_SELCHANGE);
}

// Keeps the tab bar clear of a window's caption-icon button that sits over its right end (the pin of a modeless
// dialog): the bar ends, with its scroll arrows, left of the button.
// The room the tab widget keeps right of its bar (it lays out by the corner widget's size hint).
class TabCornerRoom : public QWidget {
public:
    explicit TabCornerRoom(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    QSize sizeHint() const override { return {width, 2}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Hides QWidget::width() on purpose of use: inside this class and through a TabCornerRoom
    // pointer, "width" is the room asked for, not the widget's present size. keepClear sets it
    // before the corner widget is set again, so that sizeHint already answers with the new value.
    int width = 0;
};

// Works as an event filter on the tab widget, which is also its parent, so the two go together.
// Show and resize events lead to keepClear, which measures how far the button reaches into the tab
// bar's band and gives that width to a TabCornerRoom in the top right corner.
class TabCornerKeeper : public QObject {
public:
    explicit TabCornerKeeper(QTabWidget* tab) : QObject(tab), m_tab(tab) { }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Checked once the event is handled: the window places its button on its own show and resize.
        if (e->type() == QEvent::Show || e->type() == QEvent::Resize)
            QTimer::singleShot(0, this, [this] { keepClear(); });
        return false;
    }

private:
    void keepClear()
    {
        // Tab widget and button may have different parents, so both rectangles are mapped to the
        // top-level window before they are compared. The band spans the full width of the tab
        // widget but just the height of the bar; a button beside the pages below does not count.
        QWidget* window = m_tab->window();
        auto* pin = window ? window->findChild<QWidget*>("kvcaptionicon") : nullptr;
        int overlap = 0;
        if (pin && !pin->isHidden()) {
            const QRect band(m_tab->mapTo(window, QPoint(0, 0)),
                             QSize(m_tab->width(), m_tab->tabBar()->sizeHint().height()));
            const QRect button(pin->mapTo(window, QPoint(0, 0)), pin->size());
            // QRect::right() is the last pixel inside the rectangle. For a band from 0 to 299 and
            // a button starting at 280 this gives 299 - 280 + 3 = 22, so the bar's last pixel is
            // 277 and two pixels stay free before the button.
            if (band.intersects(button)) overlap = band.right() - button.left() + 3;
        }
        // A dynamic_cast, because TabCornerRoom has no Q_OBJECT macro and qobject_cast could not
        // tell it from another QWidget.
        auto* corner = dynamic_cast<TabCornerRoom*>(m_tab->cornerWidget(Qt::TopRightCorner));
        const int now = corner ? corner->width : 0;
        overlap = std::max(overlap, 0);
        // Stops here when the room is already right. Setting the corner widget lays the tab widget
        // out anew, and doing that on every resize would be wasted work at best and could bring on
        // further resizes.
        if (overlap == now) return;
        if (!corner) corner = new TabCornerRoom(m_tab);
        corner->width = overlap;
        corner->setFixedSize(overlap, 2);
        // Set again: the tab widget lays its bar out anew when its corner widget is set.
        m_tab->setCornerWidget(corner, Qt::TopRightCorner);
        corner->show();
    }
    QTabWidget* m_tab;
};

// Focus notices of edits and combo boxes, and clicks of notifying statics.
class Notifier : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // One shared filter serves all the widgets it is installed on, so it keeps no state and
        // works out from the watched object which notice applies. It returns false, so the widget
        // still handles the event itself.
        auto* w = qobject_cast<QWidget*>(o);
        if (!w) return false;
        const bool combo = qobject_cast<QComboBox*>(w) != nullptr;
        if (e->type() == QEvent::FocusIn)
            notify(w, combo ? CBN_SETFOCUS : EN_SETFOCUS);
        else if (e->type() == QEvent::FocusOut)
            notify(w, combo ? CBN_KILLFOCUS : EN_KILLFOCUS);
        else if (e->type() == QEvent::MouseButtonRelease && qobject_cast<QLabel*>(w))
            notify(w, STN_CLICKED);
        return false;
    }
};
Notifier* notifier()
{
    // Made on first use, without a parent, and kept for the life of the program, since widgets
    // created at any time may need it.
    static Notifier* n = new Notifier;
    return n;
}

// A multi-line edit of a dialog without ES_WANTRETURN leaves Enter to the dialog (its default button).
class ReturnToDialog : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) || k->modifiers() != Qt::NoModifier)
            return false;
        // The key goes straight to the dialog as a copy, and the edit never sees the original
        // because true is returned. The filter sits on the edit and not on the dialog, so the copy
        // does not come back here. With Shift or Ctrl held, or in a window that is no QDialog, the
        // key stays with the edit.
        QWidget* top = w->window();
        if (!qobject_cast<QDialog*>(top)) return false;
        QKeyEvent copy(QEvent::KeyPress, k->key(), k->modifiers(), k->text());
        QApplication::sendEvent(top, &copy);
        return true;
    }
};
ReturnToDialog* returnToDialog()
{
    static ReturnToDialog* r = new ReturnToDialog;
    return r;
}

class Combo : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override
    {
        // The owner is told before the list opens, so entries it adds in answer are already there
        // when the popup is measured and shown. CBN_CLOSEUP goes the other way round: it is sent
        // once the list has closed.
        notify(this, CBN_DROPDOWN);
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        notify(this, CBN_CLOSEUP);
    }
};

// The arrows of an up-down control.
class Spin : public QWidget {
public:
    // Holds the two buttons and the numbers of the control, while the arithmetic is in
    // CSpinButtonCtrl. Both buttons are children of this widget and go with it.
    Spin(QWidget* parent, bool horizontal) : QWidget(parent)
    {
        QBoxLayout* l = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        up = new QToolButton(this);
        down = new QToolButton(this);
        up->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
        down->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
        for (QToolButton* b : {up, down}) {
            // Auto-repeat makes a button that is held down emit clicked again and again, and each
            // of these leads to one CSpinButtonCtrl::Press.
            b->setAutoRepeat(true);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        }
        // The layout order follows the arrows: lying flat, the smaller value is on the left, so
        // "down" is added first; standing, "up" is on top and comes first.
        if (horizontal) {
            l->addWidget(down);
            l->addWidget(up);
        } else {
            l->addWidget(up);
            l->addWidget(down);
        }
    }
    QToolButton* up;
    QToolButton* down;
    // The range is kept just as it was given, and lower may be the larger number. That order
    // carries meaning, as Press turns its step round for such a range, so it must not be sorted
    // here.
    int lower = 0, upper = 100, pos = 0;
    // A QPointer, which turns null when the buddy widget is destroyed. The tests of s->buddy
    // before each use depend on that.
    QPointer<QWidget> buddy;
};

QString alignedText(const std::string& text)
{
    // Converts the text and nothing more; alignment is taken from the style bits where each widget
    // is built.
    return ToQ(text);
}
}  // namespace

// Turns a Windows caption into the text a reader sees: a doubled ampersand becomes one, and a
// single one, which marks the mnemonic, is dropped. "Save && &Exit" gives "Save & Exit". A lone
// ampersand at the very end disappears too.
QString PlainLabel(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// Builds the Qt widget for one kind of control and connects its signals to the Windows
// notifications, in three stages: the case for the kind, the properties and focus rules common to
// all, and the extra filters. Each case has to set w, since the part after the switch uses it at
// once. Start values are set before the signals are connected, so building a control does not tell
// the owner of a change.
QWidget* MakeControlWidget(KVCtl kind, const std::string& text, DWORD style, QWidget* parent, int id)
{
    QWidget* w = nullptr;
    const QString t = alignedText(text);
    switch (kind) {
    case KVCtl::Static: {
        auto* l = new QLabel(parent);
        const DWORD type = style & SS_TYPEMASK;
        if (type == SS_BITMAP || type == SS_ICON) {
            l->setAlignment(style & SS_CENTERIMAGE ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
            // A table row names its picture by id ("128" or "#128").
            const std::string name = !text.empty() && text[0] == '#' ? text.substr(1) : text;
            char* end = nullptr;
            // The whole name must be a number: "128" and "#128" both give 128, while "12a" stops
            // at the letter, leaves *end nonzero and shows no picture. An empty name gives 0,
            // which also means none.
            const unsigned long picture = name.empty() ? 0 : std::strtoul(name.c_str(), &end, 10);
            if (picture && end && !*end) {
                const QImage img = type == SS_ICON ? ResourceImage(KVResourceKind::Icon, UINT(picture))
                                                   : BitmapImage(static_cast<int>(picture));
                if (!img.isNull()) l->setPixmap(QPixmap::fromImage(img));
            }
        } else if (type == SS_ETCHEDFRAME || type == SS_BLACKRECT) {
            l->setFrameStyle(type == SS_ETCHEDFRAME ? QFrame::Box | QFrame::Sunken : QFrame::Box | QFrame::Plain);
        } else {
            // Plain text has to be set explicitly, as a QLabel otherwise guesses the format and
            // would render a caption holding tags as rich text.
            l->setTextFormat(Qt::PlainText);
            l->setText(PlainLabel(t));
            l->setWordWrap(type != SS_LEFTNOWORDWRAP);
            Qt::Alignment a = type == SS_CENTER ? Qt::AlignHCenter : type == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
            l->setAlignment(a | (style & SS_CENTERIMAGE ? Qt::AlignVCenter : Qt::AlignTop));
        }
        // Comes after the branches above, so for an etched or black frame that also has SS_SUNKEN
        // the sunken panel replaces the first frame.
        if (style & SS_SUNKEN) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (style & SS_NOTIFY) l->installEventFilter(notifier());
        w = l;
        break;
    }
    case KVCtl::PushButton: {
        const DWORD type = style & BS_TYPEMASK;
        auto* b = type == BS_OWNERDRAW ? MakeOwnerDrawButton(parent) : new QPushButton(t, parent);
        // An owner-drawn button keeps its caption for its owner to draw.
        if (type == BS_OWNERDRAW) b->setText(t);
        // In a QDialog a QPushButton is auto-default unless told otherwise, and would take over
        // Enter as soon as it has the focus. Switched off, Enter keeps going to the button marked
        // BS_DEFPUSHBUTTON.
        b->setAutoDefault(false);
        if (type == BS_DEFPUSHBUTTON) b->setDefault(true);
        QObject::connect(b, &QPushButton::clicked, b, [b] { notify(b, BN_CLICKED); });
        w = b;
        break;
    }
    case KVCtl::CheckBox: {
        const DWORD type = style & BS_TYPEMASK;
        // BS_PUSHBUTTON is the type value 0, so a check box whose style names no type at all
        // counts as automatic and switches by itself.
        const bool automatic = type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE || type == BS_PUSHBUTTON;
        if (style & BS_PUSHLIKE) {
            // A push-like check box is a button that stays down while checked.
            auto* b = new QPushButton(t, parent);
            b->setCheckable(true);
            b->setAutoDefault(false);
            QObject::connect(b, &QPushButton::clicked, b, [b, automatic](bool checked) {
                if (!automatic) {
                    // Qt has already switched the button when clicked arrives, so the old state is
                    // put back first, without signals. The owner then hears BN_CLICKED with the
                    // state still as it was and decides on it through SetCheck.
                    QSignalBlocker block(b);
                    b->setChecked(!checked);
                }
                notify(b, BN_CLICKED);
            });
            w = b;
            break;
        }
        auto* c = new QCheckBox(t, parent);
        c->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
        if (style & BS_LEFTTEXT) c->setLayoutDirection(Qt::RightToLeft);
        QObject::connect(c, &QCheckBox::clicked, c, [c, automatic](bool checked) {
            // A plain check box leaves its state to the owner.
            if (!automatic) {
                QSignalBlocker b(c);
                c->setChecked(!checked);
            }
            notify(c, BN_CLICKED);
        });
        w = c;
        break;
    }
    case KVCtl::RadioButton: {
        auto* r = new QRadioButton(t, parent);
        // Qt's own exclusion treats all radio buttons under one parent as a single group. Left on,
        // two groups side by side in a dialog would clear each other's choice; with it off,
        // checking one button clears no other here.
        r->setAutoExclusive(false);
        const bool automatic = (style & BS_TYPEMASK) != BS_RADIOBUTTON;
        if (style & BS_LEFTTEXT) r->setLayoutDirection(Qt::RightToLeft);
        QObject::connect(r, &QRadioButton::clicked, r, [r, automatic](bool checked) {
            if (!automatic) {
                QSignalBlocker b(r);
                r->setChecked(!checked);
            }
            notify(r, BN_CLICKED);
        });
        w = r;
        break;
    }
    case KVCtl::GroupBox:
        w = new QGroupBox(PlainLabel(t), parent);
        // A group box is often a sibling of the controls it frames and lies over or under them.
        // Transparent to the mouse, it does not catch clicks meant for those controls.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        break;
    case KVCtl::Edit: {
        if (style & ES_MULTILINE) {
            auto* e = new QPlainTextEdit(parent);
            e->setPlainText(t);
            e->setReadOnly(style & ES_READONLY);
            LookReadOnly(e, style & ES_READONLY);
            // Either style turns wrapping off: WS_HSCROLL because the edit then has a bar to
            // scroll long lines with, ES_AUTOHSCROLL because the line is to move along with the
            // typing.
            e->setLineWrapMode(style & (WS_HSCROLL | ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap
                                                                     : QPlainTextEdit::WidgetWidth);
            // Tab moves on to the next control of the dialog, where a QPlainTextEdit would
            // otherwise insert a tab character.
            e->setTabChangesFocus(true);
            QObject::connect(e, &QPlainTextEdit::textChanged, e, [e] { notify(e, EN_CHANGE); });
            w = e;
        } else {
            auto* e = new QLineEdit(t, parent);
            e->setReadOnly(style & ES_READONLY);
            LookReadOnly(e, style & ES_READONLY);
            if (style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
            // The validator holds back what is typed; setText is not subject to it, so the program
            // can still put other text in the field.
            if (style & ES_NUMBER) e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
            if (style & ES_CENTER)
                e->setAlignment(Qt::AlignHCenter);
            else if (style & ES_RIGHT)
                e->setAlignment(Qt::AlignRight);
            const bool upper = style & ES_UPPERCASE, lower = style & ES_LOWERCASE;
            QObject::connect(e, &QLineEdit::textEdited, e, [e, upper, lower](const QString& s) {
                if (upper && s != s.toUpper()) e->setText(s.toUpper());
                if (lower && s != s.toLower()) e->setText(s.toLower());
                // Read at each edit, so a later CEdit::LimitText takes effect at once. A missing
                // property reads as 0, which means no limit.
                const int limit = e->property("kvlimit").toInt();
                if (limit > 0 && e->text().size() > limit) {
                    const int at = e->cursorPosition();
                    QString t = e->text();
                    // The surplus is cut just before the caret, so what was typed last goes and
                    // the older text stays. With limit 5 and "abcde", typing X after "ab" gives
                    // "abXcde" with the caret at 3; one character is removed at 3 - 1 = 2, which
                    // leaves "abcde".
                    t.remove(std::max(0, at - int(t.size() - limit)), int(t.size() - limit));
                    e->setText(t);
                }
            });
            QObject::connect(e, &QLineEdit::textChanged, e, [e] { notify(e, EN_CHANGE); });
            w = e;
        }
        w->installEventFilter(notifier());
        break;
    }
    case KVCtl::ComboBox: {
        auto* c = new Combo(parent);
        // The two lowest style bits hold the type of the combo box: simple, drop-down or drop-down
        // list. The last of these is the one without an editable field.
        const DWORD type = style & 0x3;
        c->setEditable(type == CBS_DROPDOWN || type == CBS_SIMPLE);
        // Without this, pressing Enter in an editable box would add the typed text to the list as
        // a new entry.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMaxVisibleItems(20);
        // The activated signal comes from a choice by the user, also when the same entry is picked
        // again, and not from setCurrentIndex. So a selection made by the program is not reported
        // to the owner.
        QObject::connect(c, qOverload<int>(&QComboBox::activated), c, [c](int) {
            notify(c, CBN_SELCHANGE);
            notify(c, CBN_SELENDOK);
        });
        // The line edit exists only in an editable box, which is why setEditable has to come
        // before this.
        if (c->lineEdit())
            QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [c] { notify(c, CBN_EDITCHANGE); });
        c->installEventFilter(notifier());
        w = c;
        break;
    }
    case KVCtl::ListBox: {
        auto* l = new QListWidget(parent);
        l->setSelectionMode(style & LBS_EXTENDEDSEL   ? QAbstractItemView::ExtendedSelection
                            : style & LBS_MULTIPLESEL ? QAbstractItemView::MultiSelection
                                                      : QAbstractItemView::SingleSelection);
        l->setUniformItemSizes(true);
        // A list scrolls sideways only once it is given a horizontal extent.
        l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QObject::connect(l, &QListWidget::itemSelectionChanged, l, [l] { notify(l, LBN_SELCHANGE); });
        QObject::connect(l, &QListWidget::itemDoubleClicked, l, [l] { notify(l, LBN_DBLCLK); });
        w = l;
        break;
    }
    case KVCtl::ListView: w = MakeListViewWidget(style, parent); break;
    case KVCtl::Grid: w = MakeGridWidget(parent); break;
    case KVCtl::Progress: {
        auto* p = new QProgressBar(parent);
        p->setTextVisible(false);
        p->setRange(0, 100);
        p->setValue(0);
        p->setOrientation(style & PBS_VERTICAL ? Qt::Vertical : Qt::Horizontal);
        w = p;
        break;
    }
    case KVCtl::Slider: {
        const bool vertical = style & TBS_VERT;
        auto* s = new QSlider(vertical ? Qt::Vertical : Qt::Horizontal, parent);
        s->setRange(0, 100);
        s->setTickPosition(style & TBS_NOTICKS ? QSlider::NoTicks : QSlider::TicksBelow);
        s->setPageStep(20);
        // Sends the scroll message as Windows does, with the code in the low word, the position in
        // the high word and the slider's handle in lParam. The position is cut to 16 bits, so an
        // owner with a range beyond that has to ask GetPos. Nothing is sent until the slider has a
        // CWnd with a parent.
        auto send = [s, vertical](UINT code) {
            CWnd* c = CWnd::FromWidget(s);
            if (c && c->GetParent())
                c->GetParent()->SendMessage(vertical ? WM_VSCROLL : WM_HSCROLL,
                                            MAKEWPARAM(WORD(code), WORD(s->sliderPosition())),
                                            reinterpret_cast<LPARAM>(c->GetSafeHwnd()));
        };
        QObject::connect(s, &QSlider::actionTriggered, s, [s, send](int action) {
            // The slider's codes are the scroll bar's (TB_LINEUP = SB_LINEUP …); any other action tracks.
            UINT code = ScrollCodeOf(action);
            if (code == SB_ENDSCROLL) code = TB_THUMBTRACK;
            // The value follows the action after this signal; let it settle first.
            QMetaObject::invokeMethod(
                s,
                [send, code, s] {
                    send(code);
                    // A drag ends with its release (TB_THUMBPOSITION, TB_ENDTRACK); a step or page ends here.
                    if (!s->isSliderDown() && code != TB_THUMBTRACK) send(TB_ENDTRACK);
                },
                Qt::QueuedConnection);
        });
        QObject::connect(s, &QSlider::sliderReleased, s, [send] {
            send(TB_THUMBPOSITION);
            send(TB_ENDTRACK);
        });
        NotifyCaptureRelease(s);
        w = s;
        break;
    }
    case KVCtl::Spin: {
        auto* sp = new Spin(parent, style & UDS_HORZ);
        // The control object is looked up at each click, so a press does nothing until a
        // CSpinButtonCtrl has taken the widget over. The cast also guards against a widget held by
        // a plain CWnd.
        QObject::connect(sp->up, &QToolButton::clicked, sp, [sp] {
            if (auto* c = dynamic_cast<CSpinButtonCtrl*>(CWnd::FromWidget(sp))) c->Press(+1);
        });
        QObject::connect(sp->down, &QToolButton::clicked, sp, [sp] {
            if (auto* c = dynamic_cast<CSpinButtonCtrl*>(CWnd::FromWidget(sp))) c->Press(-1);
        });
        w = sp;
        break;
    }
    case KVCtl::Tab: {
        auto* tab = new QTabWidget(parent);
        tab->setProperty("kvwholeclient", true);
        // Together with ElideNone this keeps each tab's text whole: when the tabs do not fit, the
        // bar shows scroll arrows instead of shortening the captions.
        tab->setUsesScrollButtons(true);
        tab->tabBar()->setElideMode(Qt::ElideNone);
        tab->installEventFilter(new TabCornerKeeper(tab));
        // currentChanged fires for any change of tab, by hand or by code. The CTabCtrl methods
        // that must stay silent block the widget's signals for that reason.
        QObject::connect(tab, &QTabWidget::currentChanged, tab, [tab](int now) { TabChanged(tab, now); });
        w = tab;
        break;
    }
    case KVCtl::RichEdit:
        w = MakeRichEditWidget(style, parent);
        static_cast<QTextEdit*>(w)->setPlainText(t);
        break;
    case KVCtl::MonthCalendar: w = MakeMonthCalendarWidget(style, parent); break;
    case KVCtl::Custom: {
        auto* c = new QWidget(parent);
        // With tracking on, the widget gets mouse moves even while no button is down, which Qt
        // does not deliver by default.
        c->setMouseTracking(true);
        c->setFocusPolicy(Qt::StrongFocus);
        w = c;
        break;
    }
    }
    // The kind is read back by MakeControlWindow, which finds the matching window class from it. A
    // widget without the property becomes a plain CWnd there.
    w->setProperty("kvid", id);
    w->setProperty("kvstyle", static_cast<uint>(style));
    w->setProperty("kvkind", static_cast<int>(kind));
    if (style & WS_DISABLED) w->setEnabled(false);
    // A control outside the tab order can still be focused with a click. The next line must come
    // after this one: a progress bar without WS_TABSTOP is given click focus here and loses it
    // again there.
    if (!(style & WS_TABSTOP) && kind != KVCtl::Static && kind != KVCtl::GroupBox) w->setFocusPolicy(Qt::ClickFocus);
    if (kind == KVCtl::Static || kind == KVCtl::GroupBox || kind == KVCtl::Progress) w->setFocusPolicy(Qt::NoFocus);
    // The classic controls ask their parent for their colours; the list, grid and common controls do not.
    if (kind == KVCtl::Static || kind == KVCtl::PushButton || kind == KVCtl::CheckBox || kind == KVCtl::RadioButton ||
        kind == KVCtl::GroupBox || kind == KVCtl::Edit || kind == KVCtl::ComboBox || kind == KVCtl::ListBox)
        InstallControlColors(w);
    // Edits with ES_WANTRETURN are left out, so Enter starts a new line in them. A single-line
    // edit needs no filter, as it has no use for the key beyond passing it on.
    if ((kind == KVCtl::Edit || kind == KVCtl::RichEdit) && (style & ES_MULTILINE) && !(style & ES_WANTRETURN))
        w->installEventFilter(returnToDialog());
    return w;
}

// Makes the window object whose class fits the widget's kind. The object is new and not yet tied
// to the widget: w is just read here, so attaching the two and owning the object is up to the
// caller. All four kinds of button share CButton, whose methods tell them apart by the class of
// the Qt widget.
CWnd* MakeControlWindow(QWidget* w)
{
    const QVariant k = w->property("kvkind");
    if (!k.isValid()) return new CWnd;
    switch (static_cast<KVCtl>(k.toInt())) {
    case KVCtl::Static: return new CStatic;
    case KVCtl::PushButton:
    case KVCtl::CheckBox:
    case KVCtl::RadioButton:
    case KVCtl::GroupBox: return new CButton;
    case KVCtl::Edit: return new CEdit;
    case KVCtl::ComboBox: return new CComboBox;
    case KVCtl::ListBox: return new CListBox;
    case KVCtl::ListView: return new CListCtrl;
    case KVCtl::Grid: return new CGridCtrl;
    case KVCtl::Progress: return new CProgressCtrl;
    case KVCtl::Slider: return new CSliderCtrl;
    case KVCtl::Spin: return new CSpinButtonCtrl;
    case KVCtl::Tab: return new CTabCtrl;
    case KVCtl::Custom: return new CWnd;
    case KVCtl::RichEdit: return new CRichEditCtrl;
    case KVCtl::MonthCalendar: return new CMonthCalCtrl;
    }
    return new CWnd;
}

}  // namespace kvui

using kvui::FromQ;
using kvui::ToQ;

namespace {
template <class W>
W* as(const CWnd* c)
{
    // Null when the object has no widget yet or one of another class. The control methods below
    // are built on this: they try the classes they know and otherwise return an error value or do
    // nothing, so a call before Create has no effect.
    return qobject_cast<W*>(c->Widget());
}
}  // namespace

// The common path behind the Create methods: build the widget, place it, give it a font, let the
// object adopt it, and last show or hide it. An object that already has a widget is refused with
// FALSE and keeps what it has.
BOOL KVCreateControl(CWnd& control, KVCtl kind, const std::string& text, DWORD style, const RECT& rect, CWnd* parent,
                     UINT id)
{
    if (control.Widget()) return FALSE;
    QWidget* pw = parent ? parent->Widget() : nullptr;
    QWidget* w = kvui::MakeControlWidget(kind, text, style, pw, static_cast<int>(id));
    // RECT edges are turned into a size, and a rectangle with its edges swapped gives 0 instead of
    // a negative width or height.
    w->setGeometry(rect.left, rect.top, std::max(0, int(rect.right - rect.left)),
                   std::max(0, int(rect.bottom - rect.top)));
    // A font set on the parent window comes first; failing that, the parent widget's Qt font is
    // used, so the control matches its surroundings in both cases.
    if (parent && parent->GetFont())
        w->setFont(kvui::QtFont(*parent->GetFont()));
    else if (pw)
        w->setFont(pw->font());
    // Adoption comes before show, so that the window object is already in place when the widget's
    // first events arrive.
    control.KVAdopt(w, parent, id, style, true);
    if (style & WS_VISIBLE)
        w->show();
    else
        w->hide();
    return TRUE;
}

// ---------------------------------------------------------------------------------------------- static

BOOL CStatic::Create(const std::string& text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return KVCreateControl(*this, KVCtl::Static, text, style, rect, parent, id);
}

void CStatic::SetBitmap(CBitmap* bitmap)
{
    // The label receives a pixmap made from the bitmap's image at this moment, so drawing on the
    // bitmap later does not alter what is shown. A null bitmap empties the label.
    if (auto* l = as<QLabel>(this)) l->setPixmap(bitmap ? QPixmap::fromImage(kvui::ImageOf(*bitmap)) : QPixmap());
}

HICON CStatic::SetIcon(HICON icon)
{
    // The handle is kept so that the next call can return it, as the Windows call returns the
    // previous icon. Nothing is freed here; the caller who gets the old handle decides what
    // becomes of it.
    const HICON old = m_icon;
    m_icon = icon;
    if (auto* l = as<QLabel>(this)) l->setPixmap(icon ? QPixmap::fromImage(icon->image) : QPixmap());
    return old;
}

// ---------------------------------------------------------------------------------------------- button

BOOL CButton::Create(const std::string& text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    const DWORD type = style & BS_TYPEMASK;
    // Types not named below stay push buttons, among them BS_DEFPUSHBUTTON and BS_OWNERDRAW, which
    // MakeControlWidget tells apart again from the style. BS_PUSHLIKE does not matter here either:
    // such a check box is still a CheckBox kind, but gets a QPushButton as its widget.
    KVCtl kind = KVCtl::PushButton;
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE)
        kind = KVCtl::CheckBox;
    else if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)
        kind = KVCtl::RadioButton;
    else if (type == BS_GROUPBOX)
        kind = KVCtl::GroupBox;
    return KVCreateControl(*this, kind, text, style, rect, parent, id);
}

int CButton::GetCheck() const
{
    // QCheckBox is asked first, as it is a QAbstractButton as well and the general branch cannot
    // report the third state. Push-like check boxes and radio buttons take that general branch; a
    // group box is neither and gives 0.
    if (auto* c = as<QCheckBox>(this))
        return c->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE : c->isChecked();
    if (auto* b = as<QAbstractButton>(this)) return b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    return 0;
}

// No BN_CLICKED follows from this: the buttons report on Qt's clicked signal, which setChecked and
// setCheckState do not emit. On a button that is no QCheckBox, any nonzero value,
// BST_INDETERMINATE included, means checked.
void CButton::SetCheck(int check)
{
    if (auto* c = as<QCheckBox>(this)) {
        if (check == BST_INDETERMINATE) c->setTristate(true);
        c->setCheckState(check == BST_INDETERMINATE ? Qt::PartiallyChecked : check ? Qt::Checked : Qt::Unchecked);
    } else if (auto* b = as<QAbstractButton>(this)) {
        b->setChecked(check != 0);
    }
}

void CButton::SetButtonStyle(UINT style, BOOL)
{
    // Just the type bits are exchanged and the other style bits stay. The Qt widget is not
    // rebuilt, so what changes on screen is whether a push button is the default one.
    m_style = (m_style & ~BS_TYPEMASK) | (style & BS_TYPEMASK);
    if (auto* b = as<QPushButton>(this)) b->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
}

void CButton::SetBitmap(CBitmap* bitmap)
{
    if (auto* b = as<QAbstractButton>(this)) {
        const QImage img = bitmap ? kvui::ImageOf(*bitmap) : QImage();
        b->setIcon(QIcon(QPixmap::fromImage(img)));
        // Qt fits a button's icon to its icon size, so that is set to the picture's own size to
        // show it unscaled. A null bitmap gives an empty icon of size 0.
        b->setIconSize(img.size());
    }
}

HICON CButton::SetIcon(HICON icon)
{
    const HICON old = m_icon;
    // Stored before the test of the widget, so BM_GETIMAGE returns the icon even for a button that
    // does not show it.
    m_icon = icon;
    auto* b = as<QAbstractButton>(this);
    // Only push buttons and push-like check boxes show a picture.
    if (!b || !qobject_cast<QPushButton*>(b)) return old;
    // With BS_ICON the caption is emptied below, so it is put aside first; taking the icon away
    // with a null handle then brings it back.
    if (!b->property("kvtext").isValid()) b->setProperty("kvtext", b->text());
    if (icon) {
        b->setIcon(QIcon(QPixmap::fromImage(icon->image)));
        b->setIconSize(icon->image.size());
        if (m_style & BS_ICON) b->setText(QString());
    } else {
        b->setIcon(QIcon());
        b->setText(b->property("kvtext").toString());
    }
    return old;
}

LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == BM_SETIMAGE && wParam == IMAGE_ICON)
        return reinterpret_cast<LRESULT>(SetIcon(reinterpret_cast<HICON>(lParam)));
    if (message == BM_GETIMAGE && wParam == IMAGE_ICON) return reinterpret_cast<LRESULT>(m_icon);
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void CButton::Click()
{
    // Goes through Qt's click(), so the button switches its state and sends BN_CLICKED just as for
    // a click with the mouse. A disabled button ignores the call.
    if (auto* b = as<QAbstractButton>(this); b && b->isEnabled()) b->click();
}

// ------------------------------------------------------------------------------------------------ edit

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return KVCreateControl(*this, KVCtl::Edit, {}, style, rect, parent, id);
}

void CEdit::GetSel(int& start, int& end) const
{
    start = end = 0;
    if (auto* e = as<QLineEdit>(this)) {
        // QLineEdit gives -1 as the start when nothing is selected, so the caret position is used
        // for both ends then. The text cursor of a multi-line edit already answers this way by
        // itself.
        if (e->hasSelectedText()) {
            start = e->selectionStart();
            end = e->selectionEnd();
        } else {
            start = end = e->cursorPosition();
        }
    } else if (auto* p = as<QPlainTextEdit>(this)) {
        const QTextCursor c = p->textCursor();
        start = c.selectionStart();
        end = c.selectionEnd();
    }
}

// Each end is cut to 16 bits, as in the packed Windows result: position 70000 comes back as 4464.
// For text longer than 65535 characters use the form with two ints.
DWORD CEdit::GetSel() const
{
    int s, e;
    GetSel(s, e);
    return MAKELONG(WORD(s), WORD(e));
}

void CEdit::SetSel(int start, int end, BOOL)
{
    if (auto* e = as<QLineEdit>(this)) {
        const int n = static_cast<int>(e->text().size());
        if (start < 0) {
            e->deselect();
            return;
        }
        // An end of -1 means the end of the text, so SetSel(0, -1) selects it all: with "abc", n
        // is 3 and the selection runs over 3 characters from 0.
        if (end < 0 || end > n) end = n;
        e->setSelection(start, end - start);
    } else if (auto* p = as<QPlainTextEdit>(this)) {
        QTextCursor c = p->textCursor();
        // A QTextDocument counts one closing paragraph mark beyond its text: "abc" has a
        // characterCount of 4, so the last valid position is 3. Clamping matters because the text
        // cursor refuses a position outside the document.
        const int n = p->document()->characterCount() - 1;
        c.setPosition(std::clamp(start, 0, n));
        // The first setPosition puts down the anchor, this one moves the caret and leaves the
        // anchor behind. In the other order, or without KeepAnchor, nothing would be selected.
        c.setPosition(end < 0 ? n : std::clamp(end, 0, n), QTextCursor::KeepAnchor);
        p->setTextCursor(c);
    }
}

// Both Qt calls replace the selection, or insert at the caret when there is none. In the
// multi-line case a CR LF pair becomes one line feed, as a line break is a single position in the
// document.
void CEdit::ReplaceSel(const std::string& text, BOOL)
{
    if (auto* e = as<QLineEdit>(this))
        e->insert(ToQ(text));
    else if (auto* p = as<QPlainTextEdit>(this))
        p->insertPlainText(ToQ(text).replace("\r\n", "\n"));
}

void CEdit::SetReadOnly(BOOL readOnly)
{
    if (auto* e = as<QLineEdit>(this))
        e->setReadOnly(readOnly);
    else if (auto* p = as<QPlainTextEdit>(this))
        p->setReadOnly(readOnly);
    // Colour and style bit follow the state of the widget, so code that looks at ES_READONLY in
    // m_style sees the same as IsReadOnly.
    if (QWidget* w = Widget()) kvui::LookReadOnly(w, readOnly);
    m_style = readOnly ? (m_style | ES_READONLY) : (m_style & ~ES_READONLY);
}

BOOL CEdit::IsReadOnly() const
{
    if (auto* e = as<QLineEdit>(this)) return e->isReadOnly();
    if (auto* p = as<QPlainTextEdit>(this)) return p->isReadOnly();
    return FALSE;
}

void CEdit::LimitText(int maxChars)
{
    // The limit holds for what the user types; the program may still set a longer text.
    if (auto* e = as<QLineEdit>(this)) e->setProperty("kvlimit", maxChars > 0 ? maxChars : 0);
}

int CEdit::GetLineCount() const
{
    // Counts text blocks, that is, lines divided by line breaks; a long line wrapped on screen
    // counts once. An empty document still has one block, so the result is at least 1.
    // LineFromChar numbers lines in the same way, from 0.
    if (auto* p = as<QPlainTextEdit>(this)) return p->document()->blockCount();
    return 1;
}

int CEdit::LineFromChar(int index) const
{
    if (auto* p = as<QPlainTextEdit>(this)) {
        // A negative index asks for the line that holds the caret.
        const int pos = index < 0 ? p->textCursor().position() : index;
        return p->document()->findBlock(pos).blockNumber();
    }
    return 0;
}

int CEdit::CharFromPos(CPoint point) const
{
    if (auto* e = as<QLineEdit>(this)) return e->cursorPositionAt(QPoint(point.x, point.y));
    if (auto* p = as<QPlainTextEdit>(this)) return p->cursorForPosition(QPoint(point.x, point.y)).position();
    return 0;
}

int CEdit::GetCaretIndex() const
{
    if (auto* e = as<QLineEdit>(this)) return e->cursorPosition();
    if (auto* p = as<QPlainTextEdit>(this)) return p->textCursor().position();
    return 0;
}

void CEdit::Clear()
{
    if (auto* e = as<QLineEdit>(this))
        e->del();
    else if (auto* p = as<QPlainTextEdit>(this))
        p->textCursor().removeSelectedText();
}

void CEdit::Copy()
{
    if (auto* e = as<QLineEdit>(this))
        e->copy();
    else if (auto* p = as<QPlainTextEdit>(this))
        p->copy();
}

void CEdit::Cut()
{
    if (auto* e = as<QLineEdit>(this))
        e->cut();
    else if (auto* p = as<QPlainTextEdit>(this))
        p->cut();
}

void CEdit::Paste()
{
    if (auto* e = as<QLineEdit>(this))
        e->paste();
    else if (auto* p = as<QPlainTextEdit>(this))
        p->paste();
}

// TRUE says that there is an edit to undo in, not that something was in fact undone; Qt's undo
// does not report that.
BOOL CEdit::Undo()
{
    if (auto* e = as<QLineEdit>(this)) {
        e->undo();
        return TRUE;
    }
    if (auto* p = as<QPlainTextEdit>(this)) {
        p->undo();
        return TRUE;
    }
    return FALSE;
}

BOOL CEdit::GetModify() const
{
    // Qt sets this flag when the user edits the text and clears it on setText, so text put in by
    // the program counts as unmodified.
    if (auto* e = as<QLineEdit>(this)) return e->isModified();
    if (auto* p = as<QPlainTextEdit>(this)) return p->document()->isModified();
    return FALSE;
}

void CEdit::SetModify(BOOL modified)
{
    if (auto* e = as<QLineEdit>(this))
        e->setModified(modified);
    else if (auto* p = as<QPlainTextEdit>(this))
        p->document()->setModified(modified);
}

// ------------------------------------------------------------------------------------------- combo box

namespace {
// Where a text goes in a sorted list (case-insensitive, as the framework sorts).
template <class Count, class TextAt>
int sortedSlot(const QString& t, Count count, TextAt textAt)
{
    int lo = 0, hi = count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (QString::compare(textAt(mid), t, Qt::CaseInsensitive) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Serves both combo and list boxes, which pass in how to count and read their entries. CB_ERR and
// LB_ERR are both -1, so the one result suits either.
template <class Count, class TextAt>
int findText(int startAfter, const std::string& text, bool exact, Count count, TextAt textAt)
{
    const QString t = ToQ(text);
    const int n = count();
    if (n == 0) return CB_ERR;
    // The search starts behind startAfter and wraps round, so that entry itself is tried last.
    // With 5 entries and startAfter 3 the order is 4, 0, 1, 2, 3. With startAfter 4, first is 5
    // and the remainder below turns it into 0; -1 starts at 0 as well.
    const int first = startAfter < 0 || startAfter >= n ? 0 : startAfter + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (first + k) % n;
        const QString s = textAt(i);
        if (exact ? QString::compare(s, t, Qt::CaseInsensitive) == 0 : s.startsWith(t, Qt::CaseInsensitive)) return i;
    }
    return CB_ERR;
}
}  // namespace

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return KVCreateControl(*this, KVCtl::ComboBox, {}, style, rect, parent, id);
}

int CComboBox::AddString(const std::string& text)
{
    auto* c = as<QComboBox>(this);
    if (!c) return CB_ERR;
    const QString t = ToQ(text);
    int at = c->count();
    if (m_style & CBS_SORT)
        at = sortedSlot(
            t, [c] { return c->count(); }, [c](int i) { return c->itemText(i); });
    QSignalBlocker b(c);
    c->insertItem(at, t);
    // Qt selects the first entry put into an empty combo box by itself. A Windows combo box stays
    // without a selection, so that is undone, and the blocker keeps both steps quiet.
    if (c->count() == 1) c->setCurrentIndex(-1);
    return at;
}

int CComboBox::InsertString(int index, const std::string& text)
{
    auto* c = as<QComboBox>(this);
    if (!c) return CB_ERR;
    if (index < 0 || index > c->count()) index = c->count();
    QSignalBlocker b(c);
    // Read before the insertion, since Qt may select the new entry when nothing was selected. An
    // existing selection needs no care: Qt moves it along with its entry.
    const int cur = c->currentIndex();
    c->insertItem(index, ToQ(text));
    if (cur < 0) c->setCurrentIndex(-1);
    return index;
}

int CComboBox::DeleteString(UINT index)
{
    auto* c = as<QComboBox>(this);
    if (!c || int(index) >= c->count()) return CB_ERR;
    QSignalBlocker b(c);
    c->removeItem(static_cast<int>(index));
    return c->count();
}

void CComboBox::ResetContent()
{
    if (auto* c = as<QComboBox>(this)) {
        QSignalBlocker b(c);
        c->clear();
        if (c->isEditable()) c->setEditText({});
    }
}

int CComboBox::GetCount() const
{
    auto* c = as<QComboBox>(this);
    return c ? c->count() : 0;
}

int CComboBox::GetCurSel() const
{
    auto* c = as<QComboBox>(this);
    if (!c) return CB_ERR;
    // An editable box whose text was changed by hand has no selected entry.
    if (c->isEditable() && c->currentIndex() >= 0 && c->currentText() != c->itemText(c->currentIndex())) return CB_ERR;
    return c->currentIndex();
}

int CComboBox::SetCurSel(int index)
{
    auto* c = as<QComboBox>(this);
    if (!c) return CB_ERR;
    QSignalBlocker b(c);
    // An index outside the list clears the selection and the edit text and returns CB_ERR. That
    // includes -1, the usual way to clear the box, so CB_ERR does not tell the caller of a failure
    // there.
    if (index < 0 || index >= c->count()) {
        c->setCurrentIndex(-1);
        if (c->isEditable()) c->setEditText({});
        return CB_ERR;
    }
    c->setCurrentIndex(index);
    return index;
}

void CComboBox::GetLBText(int index, std::string& text) const
{
    text = GetLBText(index);
}

std::string CComboBox::GetLBText(int index) const
{
    auto* c = as<QComboBox>(this);
    return c && index >= 0 && index < c->count() ? FromQ(c->itemText(index)) : std::string();
}

int CComboBox::GetLBTextLen(int index) const
{
    auto* c = as<QComboBox>(this);
    // Measured on the std::string that GetLBText returns, so it fits a buffer for that text; the
    // count of characters in the QString can differ.
    return c && index >= 0 && index < c->count() ? static_cast<int>(GetLBText(index).size()) : CB_ERR;
}

int CComboBox::FindString(int startAfter, const std::string& prefix) const
{
    auto* c = as<QComboBox>(this);
    if (!c) return CB_ERR;
    return findText(
        startAfter, prefix, false, [c] { return c->count(); }, [c](int i) { return c->itemText(i); });
}

int CComboBox::FindStringExact(int startAfter, const std::string& text) const
{
    auto* c = as<QComboBox>(this);
    if (!c) return CB_ERR;
    return findText(
        startAfter, text, true, [c] { return c->count(); }, [c](int i) { return c->itemText(i); });
}

int CComboBox::SelectString(int startAfter, const std::string& prefix)
{
    // The search alone decides: when nothing matches, the present selection is left as it is.
    const int i = FindString(startAfter, prefix);
    return i == CB_ERR ? CB_ERR : SetCurSel(i);
}

int CComboBox::SetItemData(int index, DWORD_PTR data)
{
    auto* c = as<QComboBox>(this);
    if (!c || index < 0 || index >= c->count()) return CB_ERR;
    // Kept as a 64-bit number in the entry itself, so it moves and goes with the entry. An entry
    // that never got a value reads as 0.
    c->setItemData(index, QVariant::fromValue<qulonglong>(data));
    return 0;
}

DWORD_PTR CComboBox::GetItemData(int index) const
{
    auto* c = as<QComboBox>(this);
    // The error value is -1 turned into an unsigned number, with all bits set. A caller who stores
    // -1 as data cannot tell it from an error.
    if (!c || index < 0 || index >= c->count()) return DWORD_PTR(CB_ERR);
    return static_cast<DWORD_PTR>(c->itemData(index).toULongLong());
}

void CComboBox::ShowDropDown(BOOL show)
{
    // showPopup and hidePopup are virtual and reach the Combo class above, so opening the list
    // from code also sends CBN_DROPDOWN and CBN_CLOSEUP.
    if (auto* c = as<QComboBox>(this)) {
        if (show)
            c->showPopup();
        else
            c->hidePopup();
    }
}

BOOL CComboBox::GetDroppedState() const
{
    auto* c = as<QComboBox>(this);
    return c && c->view() && c->view()->isVisible();
}

void CComboBox::LimitText(int maxChars)
{
    // 32767 is QLineEdit's own default, so zero or less brings back the normal state. Unlike the
    // limit of CEdit, maxLength also holds for text set by the program and cuts text already
    // there. A box without an edit field is left alone.
    if (auto* c = as<QComboBox>(this); c && c->lineEdit()) c->lineEdit()->setMaxLength(maxChars > 0 ? maxChars : 32767);
}

// -------------------------------------------------------------------------------------------- list box

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return KVCreateControl(*this, KVCtl::ListBox, {}, style, rect, parent, id);
}

int CListBox::AddString(const std::string& text)
{
    auto* l = as<QListWidget>(this);
    if (!l) return LB_ERR;
    const QString t = ToQ(text);
    int at = l->count();
    if (m_style & LBS_SORT)
        at = sortedSlot(
            t, [l] { return l->count(); }, [l](int i) { return l->item(i)->text(); });
    // Blocked throughout the list box methods that change entries or selection, since
    // itemSelectionChanged would otherwise reach the owner as LBN_SELCHANGE, which is meant for
    // changes by the user.
    QSignalBlocker b(l);
    l->insertItem(at, t);
    return at;
}

int CListBox::InsertString(int index, const std::string& text)
{
    auto* l = as<QListWidget>(this);
    if (!l) return LB_ERR;
    if (index < 0 || index > l->count()) index = l->count();
    QSignalBlocker b(l);
    l->insertItem(index, ToQ(text));
    return index;
}

int CListBox::DeleteString(UINT index)
{
    auto* l = as<QListWidget>(this);
    if (!l || int(index) >= l->count()) return LB_ERR;
    QSignalBlocker b(l);
    // takeItem removes the entry from the list and passes its ownership to the caller, so it has
    // to be deleted here.
    delete l->takeItem(static_cast<int>(index));
    return l->count();
}

void CListBox::ResetContent()
{
    if (auto* l = as<QListWidget>(this)) {
        QSignalBlocker b(l);
        l->clear();
    }
}

int CListBox::GetCount() const
{
    auto* l = as<QListWidget>(this);
    return l ? l->count() : 0;
}

int CListBox::GetCurSel() const
{
    auto* l = as<QListWidget>(this);
    if (!l) return LB_ERR;
    // With single selection the answer is the selected row, which can be none even while a row has
    // the focus. In the multiple modes there is no one selected row, and the focused one is
    // returned instead.
    if (l->selectionMode() == QAbstractItemView::SingleSelection) {
        const auto sel = l->selectedItems();
        return sel.isEmpty() ? LB_ERR : l->row(sel.front());
    }
    return l->currentRow();
}

int CListBox::SetCurSel(int index)
{
    auto* l = as<QListWidget>(this);
    if (!l) return LB_ERR;
    QSignalBlocker b(l);
    if (index < 0 || index >= l->count()) {
        l->clearSelection();
        // A negative index is a request to clear the selection and succeeds with 0; an index past
        // the end clears it as well but is reported as LB_ERR.
        return index < 0 ? 0 : LB_ERR;
    }
    l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    l->scrollToItem(l->item(index));
    return index;
}

void CListBox::GetText(int index, std::string& text) const
{
    text = GetText(index);
}

std::string CListBox::GetText(int index) const
{
    auto* l = as<QListWidget>(this);
    return l && index >= 0 && index < l->count() ? FromQ(l->item(index)->text()) : std::string();
}

int CListBox::GetTextLen(int index) const
{
    auto* l = as<QListWidget>(this);
    return l && index >= 0 && index < l->count() ? static_cast<int>(GetText(index).size()) : LB_ERR;
}

int CListBox::FindString(int startAfter, const std::string& prefix) const
{
    auto* l = as<QListWidget>(this);
    if (!l) return LB_ERR;
    return findText(
        startAfter, prefix, false, [l] { return l->count(); }, [l](int i) { return l->item(i)->text(); });
}

int CListBox::FindStringExact(int startAfter, const std::string& text) const
{
    auto* l = as<QListWidget>(this);
    if (!l) return LB_ERR;
    return findText(
        startAfter, text, true, [l] { return l->count(); }, [l](int i) { return l->item(i)->text(); });
}

int CListBox::SetItemData(int index, DWORD_PTR data)
{
    auto* l = as<QListWidget>(this);
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    l->item(index)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return 0;
}

DWORD_PTR CListBox::GetItemData(int index) const
{
    auto* l = as<QListWidget>(this);
    if (!l || index < 0 || index >= l->count()) return DWORD_PTR(LB_ERR);
    return static_cast<DWORD_PTR>(l->item(index)->data(Qt::UserRole).toULongLong());
}

int CListBox::GetSel(int index) const
{
    auto* l = as<QListWidget>(this);
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    return l->item(index)->isSelected() ? 1 : 0;
}

int CListBox::GetCaretIndex() const
{
    auto* l = as<QListWidget>(this);
    if (!l) return LB_ERR;
    return l->currentRow() < 0 ? LB_ERR : l->currentRow();
}

int CListBox::GetItemRect(int index, RECT* rect) const
{
    auto* l = as<QListWidget>(this);
    if (!l || !rect || index < 0 || index >= l->count()) return LB_ERR;
    const QRect r = l->visualItemRect(l->item(index));
    *rect = CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    return 0;
}

void CListBox::SetHorizontalExtent(int extent)
{
    auto* l = as<QListWidget>(this);
    if (!l) return;
    l->setProperty("kvhextent", std::max(0, extent));
    // With uniform sizes the view measures one row and takes it for all. The scroll range has to
    // follow the widest row, so this goes off while sideways scrolling is on, at the price of
    // measuring each row. The layout is redone at the end to make the new setting count.
    l->setUniformItemSizes(extent <= 0);
    l->setHorizontalScrollBarPolicy(extent > 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    l->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    l->doItemsLayout();
}

int CListBox::GetHorizontalExtent() const
{
    auto* l = as<QListWidget>(this);
    return l ? l->property("kvhextent").toInt() : 0;
}

LRESULT CListBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == LB_SETHORIZONTALEXTENT) {
        SetHorizontalExtent(static_cast<int>(wParam));
        return 0;
    }
    if (message == LB_GETHORIZONTALEXTENT) return GetHorizontalExtent();
    return CWnd::DefWindowProc(message, wParam, lParam);
}

int CListBox::SetCaretIndex(int index, BOOL scroll)
{
    auto* l = as<QListWidget>(this);
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    QSignalBlocker b(l);
    // NoUpdate moves the focused row without touching the selection; the plain setCurrentRow would
    // select the row too.
    l->setCurrentRow(index, QItemSelectionModel::NoUpdate);
    if (scroll) l->scrollToItem(l->item(index));
    return 0;
}

int CListBox::SetSel(int index, BOOL select)
{
    auto* l = as<QListWidget>(this);
    if (!l) return LB_ERR;
    QSignalBlocker b(l);
    // As in Windows, -1 stands for all entries and is handled before the range check, which would
    // otherwise turn it down.
    if (index == -1) {
        for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(select);
        return 0;
    }
    if (index < 0 || index >= l->count()) return LB_ERR;
    l->item(index)->setSelected(select);
    return 0;
}

int CListBox::GetSelCount() const
{
    auto* l = as<QListWidget>(this);
    return l ? static_cast<int>(l->selectedItems().size()) : LB_ERR;
}

std::vector<int> CListBox::GetSelItems() const
{
    std::vector<int> out;
    if (auto* l = as<QListWidget>(this))
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->isSelected()) out.push_back(i);
    return out;
}

int CListBox::GetSelItems(int maxItems, int* items) const
{
    const std::vector<int> all = GetSelItems();
    // Copies at most maxItems indexes, in rising order, and returns how many were written; items
    // must have room for that many.
    const int n = std::min<int>(maxItems, static_cast<int>(all.size()));
    for (int i = 0; i < n; ++i) items[i] = all[static_cast<std::size_t>(i)];
    return n;
}

int CListBox::SelItemRange(BOOL select, int first, int last)
{
    // Both ends are included. Indexes past the end are skipped, as SetSel rejects them, but first
    // has to be 0 or more, because SetSel takes -1 for the whole list.
    for (int i = first; i <= last; ++i) SetSel(i, select);
    return 0;
}

int CListBox::GetTopIndex() const
{
    auto* l = as<QListWidget>(this);
    if (!l) return 0;
    // Probes a point just inside the top left corner of the view, so the row found is the first
    // visible one, even if partly scrolled out. An empty list has no row there and gives 0.
    QListWidgetItem* it = l->itemAt(2, 2);
    return it ? l->row(it) : 0;
}

int CListBox::SetTopIndex(int index)
{
    auto* l = as<QListWidget>(this);
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    l->scrollToItem(l->item(index), QAbstractItemView::PositionAtTop);
    return 0;
}

// -------------------------------------------------------------------------------------------- progress

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return KVCreateControl(*this, KVCtl::Progress, {}, style, rect, parent, id);
}

void CProgressCtrl::SetRange32(int lower, int upper)
{
    if (auto* p = as<QProgressBar>(this)) p->setRange(lower, upper);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    auto* p = as<QProgressBar>(this);
    lower = p ? p->minimum() : 0;
    upper = p ? p->maximum() : 0;
}

int CProgressCtrl::SetPos(int pos)
{
    auto* p = as<QProgressBar>(this);
    if (!p) return 0;
    // A QProgressBar that has been reset holds a value one below its minimum, for "nothing shown
    // yet". That is reported as the minimum, here and in GetPos.
    const int old = p->value() < p->minimum() ? p->minimum() : p->value();
    // Qt ignores a value outside the range and leaves the bar where it was, so the value is
    // clamped to make the bar go to its end instead.
    p->setValue(std::clamp(pos, p->minimum(), p->maximum()));
    return old;
}

int CProgressCtrl::GetPos() const
{
    auto* p = as<QProgressBar>(this);
    return p ? std::max(p->value(), p->minimum()) : 0;
}

int CProgressCtrl::OffsetPos(int delta)
{
    return SetPos(GetPos() + delta);
}

int CProgressCtrl::SetStep(int step)
{
    const int old = m_step;
    m_step = step;
    return old;
}

int CProgressCtrl::StepIt()
{
    auto* p = as<QProgressBar>(this);
    if (!p) return 0;
    const int old = GetPos();
    int next = old + m_step;
    // Stepping past the end starts again from the beginning.
    if (next > p->maximum()) next = p->minimum() + (next - p->maximum());
    p->setValue(next);
    return old;
}

// ---------------------------------------------------------------------------------------------- slider

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return KVCreateControl(*this, KVCtl::Slider, {}, style, rect, parent, id);
}

void CSliderCtrl::SetRange(int minPos, int maxPos, BOOL)
{
    if (auto* s = as<QSlider>(this)) {
        QSignalBlocker b(s);
        s->setRange(minPos, maxPos);
    }
}

void CSliderCtrl::GetRange(int& minPos, int& maxPos) const
{
    minPos = GetRangeMin();
    maxPos = GetRangeMax();
}

int CSliderCtrl::GetRangeMin() const
{
    auto* s = as<QSlider>(this);
    return s ? s->minimum() : 0;
}

int CSliderCtrl::GetRangeMax() const
{
    auto* s = as<QSlider>(this);
    return s ? s->maximum() : 0;
}

void CSliderCtrl::SetPos(int pos)
{
    if (auto* s = as<QSlider>(this)) {
        // The owner learns of a slider through actionTriggered and sliderReleased, neither of
        // which setValue emits; the blocker also silences valueChanged for anything else connected
        // to it.
        QSignalBlocker b(s);
        s->setValue(pos);
    }
}

int CSliderCtrl::GetPos() const
{
    auto* s = as<QSlider>(this);
    return s ? s->value() : 0;
}

void CSliderCtrl::SetTicFreq(int freq)
{
    if (auto* s = as<QSlider>(this)) s->setTickInterval(freq);
}

int CSliderCtrl::SetPageSize(int size)
{
    auto* s = as<QSlider>(this);
    if (!s) return 0;
    const int old = s->pageStep();
    s->setPageStep(size);
    return old;
}

int CSliderCtrl::SetLineSize(int size)
{
    auto* s = as<QSlider>(this);
    if (!s) return 0;
    const int old = s->singleStep();
    s->setSingleStep(size);
    return old;
}

// ------------------------------------------------------------------------------------------------ spin

namespace {
kvui::Spin* spinOf(const CWnd* c)
{
    // Spin has no Q_OBJECT macro, so the qobject_cast in as<> cannot recognise it, and C++ type
    // information is used instead.
    return dynamic_cast<kvui::Spin*>(c->Widget());
}
}  // namespace

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return KVCreateControl(*this, KVCtl::Spin, {}, style, rect, parent, id);
}

void CSpinButtonCtrl::SetRange32(int lower, int upper)
{
    if (auto* s = spinOf(this)) {
        // Stored in the order given, and the position is not moved into the new range until the
        // next SetPos.
        s->lower = lower;
        s->upper = upper;
    }
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const
{
    auto* s = spinOf(this);
    lower = s ? s->lower : 0;
    upper = s ? s->upper : 0;
}

int CSpinButtonCtrl::SetPos(int pos)
{
    auto* s = spinOf(this);
    if (!s) return 0;
    const int old = s->pos;
    // Clamped between the smaller and the larger bound, since std::clamp needs them in order and
    // the range may run from high to low. The buddy is then given the clamped number, not the one
    // asked for.
    s->pos = std::clamp(pos, std::min(s->lower, s->upper), std::max(s->lower, s->upper));
    if ((m_style & UDS_SETBUDDYINT) && s->buddy)
        if (CWnd* b = CWnd::FromWidget(s->buddy)) b->SetWindowText(std::to_string(s->pos));
    return old;
}

int CSpinButtonCtrl::GetPos() const
{
    auto* s = spinOf(this);
    if (!s) return 0;
    // With a buddy that shows the number, the buddy's text is the position.
    if ((m_style & UDS_SETBUDDYINT) && s->buddy)
        if (CWnd* b = CWnd::FromWidget(s->buddy)) {
            bool ok = false;
            // The user may have typed a new number into the buddy, so its text comes before the
            // stored position: " 42 " gives 42. Text that is no whole number falls back to the
            // stored one. The value is not checked against the range here; Press does so before it
            // uses it.
            const int v = kvui::ToQ(b->GetWindowText()).trimmed().toInt(&ok);
            if (ok) return v;
        }
    return s->pos;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy)
{
    auto* s = spinOf(this);
    if (!s) return nullptr;
    CWnd* old = CWnd::FromWidget(s->buddy);
    s->buddy = buddy ? buddy->Widget() : nullptr;
    return old;
}

CWnd* CSpinButtonCtrl::GetBuddy() const
{
    auto* s = spinOf(this);
    return s ? CWnd::FromWidget(s->buddy) : nullptr;
}

// One step of an arrow, in a fixed order: ask the owner with UDN_DELTAPOS, work out the new
// position, store it and write it to the buddy, then send the scroll message, so the owner already
// finds the new value when that arrives.
void CSpinButtonCtrl::Press(int delta)
{
    auto* s = spinOf(this);
    if (!s || !s->isEnabled()) return;
    // Arrows point to the larger value; a range given high to low turns them round.
    const int step = s->lower <= s->upper ? delta : -delta;
    NMUPDOWN nm;
    nm.iPos = GetPos();
    nm.iDelta = step;
    // A nonzero answer cancels the step. The sum below reads iPos and iDelta from the structure
    // again, so an owner that changes iDelta while handling the notice sets the size of the step.
    if (KVNotifyParent(nm.hdr, UDN_DELTAPOS) != 0) return;
    int next = nm.iPos + nm.iDelta;
    const int lo = std::min(s->lower, s->upper), hi = std::max(s->lower, s->upper);
    // Within 0 to 10, stepping up from 10 gives 11, which becomes 0 with UDS_WRAP and stays 10
    // without. A step beyond the end lands on the other end itself; the surplus is not carried
    // over.
    if (next < lo) next = (m_style & UDS_WRAP) ? hi : lo;
    if (next > hi) next = (m_style & UDS_WRAP) ? lo : hi;
    SetPos(next);
    if (CWnd* p = GetParent())
        p->SendMessage(m_style & UDS_HORZ ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, WORD(next)),
                       reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

// ------------------------------------------------------------------------------------------------- tab

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return KVCreateControl(*this, KVCtl::Tab, {}, style, rect, parent, id);
}

int CTabCtrl::InsertItem(int index, const std::string& text)
{
    auto* t = as<QTabWidget>(this);
    if (!t) return -1;
    QSignalBlocker b(t);
    // An empty placeholder, owned by the tab widget once inserted. Transparent to the mouse, it
    // does not take clicks from the controls the owner shows in the tab's area.
    auto* page = new QWidget;
    page->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The tab shows the text as a Windows tab control does ("&&" one ampersand, no mnemonic); Qt's tab bar reads
    // a single "&" as a mnemonic, so every ampersand shown is doubled for it.
    const int at = t->insertTab(index, page, kvui::PlainLabel(ToQ(text)).replace('&', "&&"));
    // The first tab inserted becomes current, and one inserted before the current tab shifts its
    // index, both without a signal while the blocker is in force.
    kvui::rememberTab(t);
    return at;
}

BOOL CTabCtrl::DeleteItem(int index)
{
    auto* t = as<QTabWidget>(this);
    if (!t || index < 0 || index >= t->count()) return FALSE;
    QSignalBlocker b(t);
    QWidget* page = t->widget(index);
    // removeTab takes the page out of the tab widget but does not delete it, so the pointer is
    // fetched beforehand and deleted afterwards.
    t->removeTab(index);
    delete page;
    kvui::rememberTab(t);
    return TRUE;
}

BOOL CTabCtrl::DeleteAllItems()
{
    while (GetItemCount() > 0) DeleteItem(0);
    return TRUE;
}

int CTabCtrl::GetItemCount() const
{
    auto* t = as<QTabWidget>(this);
    return t ? t->count() : 0;
}

int CTabCtrl::GetCurSel() const
{
    auto* t = as<QTabWidget>(this);
    return t ? t->currentIndex() : -1;
}

int CTabCtrl::SetCurSel(int index)
{
    auto* t = as<QTabWidget>(this);
    if (!t || index < 0 || index >= t->count()) return -1;
    const int old = t->currentIndex();
    // A change from code sends neither TCN_SELCHANGING nor TCN_SELCHANGE, as with the Windows
    // control; ClickTab is the call that behaves like the user.
    QSignalBlocker b(t);
    t->setCurrentIndex(index);
    kvui::rememberTab(t);
    return old;
}

std::string CTabCtrl::GetItemText(int index) const
{
    auto* t = as<QTabWidget>(this);
    return t && index >= 0 && index < t->count() ? FromQ(t->tabText(index).replace("&&", "&")) : std::string();
}

void CTabCtrl::AdjustRect(BOOL larger, RECT* rect) const
{
    auto* t = as<QTabWidget>(this);
    if (!t || !rect) return;
    // Turns the control's rectangle into the area for the pages, or back again when larger is set.
    // With a tab bar 24 high, top is 26, and a rectangle of 0, 0, 300, 200 becomes 2, 26, 298,
    // 198.
    const int top = t->tabBar()->sizeHint().height() + 2, edge = 2;
    if (larger) {
        rect->left -= edge;
        rect->right += edge;
        rect->top -= top;
        rect->bottom += edge;
    } else {
        rect->left += edge;
        rect->right -= edge;
        rect->top += top;
        rect->bottom -= edge;
    }
}

void CTabCtrl::ClickTab(int index)
{
    auto* t = as<QTabWidget>(this);
    // The test for the tab already current matters beyond saving work: no currentChanged would
    // follow, the "asked" flag set below would stay on, and the next click by the user would skip
    // the owner's question.
    if (!t || index < 0 || index >= t->count() || index == t->currentIndex() || !t->isEnabled()) return;
    NMHDR h;
    if (KVNotifyParent(h, TCN_SELCHANGING) != 0) return;
    // Tells TabChanged that the owner has agreed already. It must be set before setCurrentIndex,
    // which calls TabChanged before it returns.
    t->setProperty("kvtabasked", true);
    t->setCurrentIndex(index);  // TCN_SELCHANGE follows from the widget
}

// --------------------------------------------------------------------------------------------- tooltips

BOOL CToolTipCtrl::Create(CWnd*, DWORD)
{
    return CreateMessageOnly();
}

BOOL CToolTipCtrl::AddTool(CWnd* control, const std::string& text)
{
    if (!control || !control->Widget()) return FALSE;
    control->Widget()->setToolTip(m_active ? ToQ(text) : QString());
    // The text is kept in a property of its own, so GetText finds it even when the tooltips are
    // inactive and the widget's visible tip was left empty.
    control->Widget()->setProperty("kvtip", ToQ(text));
    return TRUE;
}

void CToolTipCtrl::UpdateTipText(const std::string& text, CWnd* control)
{
    // Adding a tool again simply overwrites both its texts, so an update needs no path of its own.
    AddTool(control, text);
}

std::string CToolTipCtrl::GetText(CWnd* control) const
{
    return control && control->Widget() ? FromQ(control->Widget()->property("kvtip").toString()) : std::string();
}

void CToolTipCtrl::Activate(BOOL active)
{
    m_active = active;
}
