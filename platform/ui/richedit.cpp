// The rich edit control over Qt's text edit, and the month calendar over Qt's calendar.
#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cstdio>

#include "kv/ui/datetime.h"
#include "kv/ui/richedit.h"
#include "ui_private.h"

using kvui::FromQ;
using kvui::ToQ;

namespace {
// Carries the rich edit and month calendar controls on Qt widgets. Factory functions build the
// widgets and connect their signals, which look up the control object of the widget and notify its
// parent; for the rich edit the event mask decides which notifications go out. The control methods
// find their widget again with a cast and return a neutral result when there is none. Character
// formats pass through a pair of converters between CHARFORMAT and Qt's format, and dates through
// a similar pair for SYSTEMTIME. Setters that would raise unwanted notifications block the
// widget's signals while they work.
QColor qcolor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A rich edit: a text edit that keeps to plain text pasted in, and the limit on typed characters.
class RichEdit : public QTextEdit {
public:
    explicit RichEdit(QWidget* parent) : QTextEdit(parent) { setAcceptRichText(false); }
    int limit = 0;
    void keyPressEvent(QKeyEvent* e) override
    {
        // Only keys that produce a printable character count as typing, so Backspace, arrows and
        // shortcuts pass at the limit.
        const bool typing = !e->text().isEmpty() && e->text()[0].isPrint();
        // characterCount() includes the final paragraph mark, hence the -1. With a selection the
        // key is let through, since it replaces text instead of only adding to it.
        if (typing && limit > 0 && document()->characterCount() - 1 >= limit && !textCursor().hasSelection()) return;
        QTextEdit::keyPressEvent(e);
    }
};

RichEdit* richOf(const CWnd* c)
{
    return dynamic_cast<RichEdit*>(c->Widget());
}

QTextCharFormat toQt(const CHARFORMAT& cf, const QPalette& palette)
{
    // Only fields named in the mask are set. The rest stay absent from the result, so merging it
    // into existing text leaves those properties alone.
    QTextCharFormat f;
    if (cf.dwMask & CFM_BOLD) f.setFontWeight(cf.dwEffects & CFE_BOLD ? QFont::Bold : QFont::Normal);
    if (cf.dwMask & CFM_ITALIC) f.setFontItalic(cf.dwEffects & CFE_ITALIC);
    if (cf.dwMask & CFM_UNDERLINE) f.setFontUnderline(cf.dwEffects & CFE_UNDERLINE);
    if (cf.dwMask & CFM_STRIKEOUT) f.setFontStrikeOut(cf.dwEffects & CFE_STRIKEOUT);
    // Heights are in twentieths of a point: 240 becomes 12 points.
    if (cf.dwMask & CFM_SIZE && cf.yHeight > 0) f.setFontPointSize(cf.yHeight / 20.0);
    if (cf.dwMask & CFM_FACE && cf.szFaceName[0]) f.setFontFamilies({kvui::FamilyFor(cf.szFaceName)});
    if (cf.dwMask & CFM_COLOR)
        f.setForeground(cf.dwEffects & CFE_AUTOCOLOR ? palette.color(QPalette::Text) : qcolor(cf.crTextColor));
    return f;
}

void fromQt(const QTextCharFormat& f, const QFont& base, CHARFORMAT& cf)
{
    // Properties the format does not set are taken from the base font, so every field can be
    // filled and the mask is complete.
    const QFont font = f.font().resolve(base);
    cf.dwMask = CFM_ALL;
    cf.dwEffects = 0;
    if (font.bold()) cf.dwEffects |= CFE_BOLD;
    if (font.italic()) cf.dwEffects |= CFE_ITALIC;
    if (font.underline()) cf.dwEffects |= CFE_UNDERLINE;
    if (font.strikeOut()) cf.dwEffects |= CFE_STRIKEOUT;
    // A font sized in pixels reports no point size, so it is worked out from the screen's
    // resolution: 16 pixels at 96 dpi are 12 points, stored as 240.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / kvui::ScreenDpi();
    cf.yHeight = static_cast<LONG>(points * 20 + 0.5);
    cf.yOffset = 0;
    if (f.hasProperty(QTextFormat::ForegroundBrush)) {
        const QColor c = f.foreground().color();
        cf.crTextColor = RGB(c.red(), c.green(), c.blue());
    } else {
        // Text without a colour of its own is reported as automatic, with the colour fixed at 0 so
        // that two such formats compare equal in agreeing().
        cf.dwEffects |= CFE_AUTOCOLOR;
        cf.crTextColor = 0;
    }
    const QStringList families = f.hasProperty(QTextFormat::FontFamilies) ? f.fontFamilies().toStringList()
                                                                          : QStringList();
    std::snprintf(cf.szFaceName, LF_FACESIZE, "%s",
                  FromQ(families.isEmpty() ? font.family() : families.front()).c_str());
}

// Which fields of two formats agree.
DWORD agreeing(const CHARFORMAT& a, const CHARFORMAT& b)
{
    DWORD m = 0;
    auto same = [&](DWORD effect) {
        return (a.dwEffects & effect) == (b.dwEffects & effect);
    };
    if (same(CFE_BOLD)) m |= CFM_BOLD;
    if (same(CFE_ITALIC)) m |= CFM_ITALIC;
    if (same(CFE_UNDERLINE)) m |= CFM_UNDERLINE;
    if (same(CFE_STRIKEOUT)) m |= CFM_STRIKEOUT;
    if (a.yHeight == b.yHeight) m |= CFM_SIZE;
    if (std::string(a.szFaceName) == b.szFaceName) m |= CFM_FACE;
    if (same(CFE_AUTOCOLOR) && a.crTextColor == b.crTextColor) m |= CFM_COLOR;
    // Offset and character set are not compared and count as agreeing.
    return m | CFM_OFFSET | CFM_CHARSET;
}
}  // namespace

namespace kvui {
QWidget* MakeRichEditWidget(DWORD style, QWidget* parent)
{
    auto* e = new RichEdit(parent);
    e->setReadOnly(style & ES_READONLY);
    e->setLineWrapMode(style & (WS_HSCROLL | ES_AUTOHSCROLL) ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
    e->setTabChangesFocus(true);
    // The control is looked up at each signal, because the widget can exist without a control
    // attached. The mask is read then too, so SetEventMask takes effect at once.
    QObject::connect(e, &QTextEdit::textChanged, e, [e] {
        auto* c = dynamic_cast<CRichEditCtrl*>(CWnd::FromWidget(e));
        if (c && (c->GetEventMask() & ENM_CHANGE)) c->KVNotifyParent(EN_CHANGE);
    });
    QObject::connect(e, &QTextEdit::selectionChanged, e, [e] {
        auto* c = dynamic_cast<CRichEditCtrl*>(CWnd::FromWidget(e));
        if (c && (c->GetEventMask() & ENM_SELCHANGE)) c->KVNotifyParent(EN_SELCHANGE);
    });
    return e;
}
}  // namespace kvui

BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return KVCreateControl(*this, KVCtl::RichEdit, {}, style, rect, parent, id);
}

void CRichEditCtrl::SetWindowText(const std::string& text)
{
    RichEdit* e = richOf(this);
    if (!e) return;
    // Clearing and inserting would each signal a change. With the signals blocked, the parent gets
    // a single EN_CHANGE at the end, if the mask asks for it.
    QSignalBlocker b(e);
    e->clear();
    QTextCursor c(e->document());
    // Pairs are replaced before lone carriage returns, otherwise each "\r\n" would become two
    // breaks. The text is inserted with the default format, so SetDefaultCharFormat also holds for
    // text set later.
    c.insertText(ToQ(text).replace("\r\n", "\n").replace('\r', '\n'), toQt(m_default, e->palette()));
    // Comes after the insertion, which marks the document as modified.
    e->document()->setModified(false);
    e->moveCursor(QTextCursor::Start);
    b.unblock();
    if (m_eventMask & ENM_CHANGE) KVNotifyParent(EN_CHANGE);
}

std::string CRichEditCtrl::GetWindowText() const
{
    RichEdit* e = richOf(this);
    return e ? FromQ(e->toPlainText().replace("\n", "\r\n")) : std::string();
}

long CRichEditCtrl::GetTextLength() const
{
    // Counts the bytes of the returned string, with two for each line break. Positions in SetSel
    // and GetSel count a break as one, so "a" and "b" on two lines have length 4 but end at
    // position 3.
    return static_cast<long>(GetWindowText().size());
}

int CRichEditCtrl::GetLineCount() const
{
    RichEdit* e = richOf(this);
    // Counts paragraphs, so wrapping does not change the result; an empty document has one.
    return e ? e->document()->blockCount() : 0;
}

void CRichEditCtrl::SetSel(long start, long end)
{
    RichEdit* e = richOf(this);
    if (!e) return;
    QTextCursor c = e->textCursor();
    // The last valid position, leaving out the final paragraph mark.
    const int n = e->document()->characterCount() - 1;
    // A negative start drops the selection and leaves the cursor where it is. A negative end means
    // the end of the text, so SetSel(0, -1) selects everything.
    if (start < 0) {
        c.clearSelection();
    } else {
        c.setPosition(std::clamp<int>(start, 0, n));
        c.setPosition(end < 0 ? n : std::clamp<int>(end, 0, n), QTextCursor::KeepAnchor);
    }
    e->setTextCursor(c);
}

void CRichEditCtrl::GetSel(long& start, long& end) const
{
    start = end = 0;
    if (RichEdit* e = richOf(this)) {
        start = e->textCursor().selectionStart();
        end = e->textCursor().selectionEnd();
    }
}

std::string CRichEditCtrl::GetSelText() const
{
    RichEdit* e = richOf(this);
    // Qt puts a paragraph separator between selected lines instead of "\n", so that is the
    // character to replace.
    return e ? FromQ(e->textCursor().selectedText().replace(QChar::ParagraphSeparator, "\r\n")) : std::string();
}

void CRichEditCtrl::ReplaceSel(const std::string& text, BOOL)
{
    if (RichEdit* e = richOf(this)) e->insertPlainText(ToQ(text).replace("\r\n", "\n"));
}

BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT& format)
{
    RichEdit* e = richOf(this);
    if (!e || format.cbSize != sizeof(CHARFORMAT)) return FALSE;
    // The fields named take the new values; the others keep theirs.
    CHARFORMAT merged = m_default;
    const QTextCharFormat f = toQt(format, e->palette());
    // The masks add up over calls, so m_default remembers each field that has ever been set, and
    // toQt() applies all of them to new text.
    merged.dwMask |= format.dwMask;
    const DWORD effects = CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT;
    // The mask bit and the effect bit of these four styles have the same value, so one constant
    // serves for both. Asking for bold with the effect bit clear therefore turns bold off.
    for (DWORD bit : {CFE_BOLD, CFE_ITALIC, CFE_UNDERLINE, CFE_STRIKEOUT})
        if (format.dwMask & bit) merged.dwEffects = (merged.dwEffects & ~bit) | (format.dwEffects & bit);
    (void)effects;
    // Colour is handled apart from the loop because the automatic flag and the colour value have
    // to change together.
    if (format.dwMask & CFM_COLOR) {
        merged.dwEffects = (merged.dwEffects & ~CFE_AUTOCOLOR) | (format.dwEffects & CFE_AUTOCOLOR);
        merged.crTextColor = format.crTextColor;
    }
    if (format.dwMask & CFM_SIZE) merged.yHeight = format.yHeight;
    if (format.dwMask & CFM_FACE) std::snprintf(merged.szFaceName, LF_FACESIZE, "%s", format.szFaceName);
    m_default = merged;
    // Reformatting the existing text would otherwise send EN_CHANGE to the parent.
    QSignalBlocker b(e);
    QTextCursor all(e->document());
    all.select(QTextCursor::Document);
    // Merging overwrites only the fields named in this call; other formatting in the text stays.
    all.mergeCharFormat(f);
    // Covers text typed next, including in an empty document, where the selection above holds
    // nothing.
    e->mergeCurrentCharFormat(f);
    return TRUE;
}

DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT& format) const
{
    RichEdit* e = richOf(this);
    if (!e) return 0;
    // Going through Qt's format and back fills the fields that were never set from the widget's
    // font, so the caller gets a complete format.
    fromQt(toQt(m_default, e->palette()), e->font(), format);
    return format.dwMask;
}

BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT& format)
{
    RichEdit* e = richOf(this);
    if (!e || format.cbSize != sizeof(CHARFORMAT)) return FALSE;
    // Formats the selection or, when there is none, the text typed next. Signals are not blocked
    // here, so a change to the text can reach the parent as EN_CHANGE.
    e->mergeCurrentCharFormat(toQt(format, e->palette()));
    return TRUE;
}

DWORD CRichEditCtrl::KVCharFormatAt(long index, CHARFORMAT& format) const
{
    RichEdit* e = richOf(this);
    if (!e) return 0;
    QTextCursor c(e->document());
    const int n = e->document()->characterCount() - 1;
    // The format of a character is the cursor's just after it.
    c.setPosition(std::clamp<int>(index + 1, 0, std::max(0, n)));
    fromQt(c.charFormat(), e->font(), format);
    return format.dwMask;
}

DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT& format) const
{
    RichEdit* e = richOf(this);
    if (!e) return 0;
    const QTextCursor sel = e->textCursor();
    if (!sel.hasSelection()) {
        fromQt(e->currentCharFormat(), e->font(), format);
        return format.dwMask;
    }
    // The first character supplies the values, and each later one can only remove bits from the
    // mask. If "a" is bold and "b" is not, the result lacks CFM_BOLD although the effects still
    // hold the state of "a", so callers must consult the mask.
    KVCharFormatAt(sel.selectionStart(), format);
    DWORD mask = format.dwMask;
    for (int i = sel.selectionStart() + 1; i < sel.selectionEnd(); ++i) {
        CHARFORMAT other;
        KVCharFormatAt(i, other);
        mask &= agreeing(format, other);
    }
    format.dwMask = mask;
    return mask;
}

COLORREF CRichEditCtrl::SetBackgroundColor(BOOL systemColor, COLORREF color)
{
    RichEdit* e = richOf(this);
    if (!e) return 0;
    QPalette p = e->palette();
    const QColor old = p.color(QPalette::Base);
    // The system colour comes from the application's palette, not the widget's, which may already
    // hold an earlier custom colour.
    p.setColor(QPalette::Base, systemColor ? QApplication::palette().color(QPalette::Base) : qcolor(color));
    e->setPalette(p);
    return RGB(old.red(), old.green(), old.blue());
}

DWORD CRichEditCtrl::SetEventMask(DWORD mask)
{
    // The old mask is returned so that a caller can silence notifications for a while and then
    // restore it.
    const DWORD old = m_eventMask;
    m_eventMask = mask;
    return old;
}

void CRichEditCtrl::LimitText(long maxChars)
{
    // Zero or a negative number lifts the limit. It is checked on key presses only, so text
    // already present or set by the program is not cut.
    if (RichEdit* e = richOf(this)) e->limit = maxChars > 0 ? static_cast<int>(maxChars) : 0;
}

BOOL CRichEditCtrl::SetReadOnly(BOOL readOnly)
{
    RichEdit* e = richOf(this);
    if (!e) return FALSE;
    e->setReadOnly(readOnly);
    return TRUE;
}

BOOL CRichEditCtrl::CanUndo() const
{
    RichEdit* e = richOf(this);
    return e && e->document()->isUndoAvailable();
}

void CRichEditCtrl::Undo()
{
    if (RichEdit* e = richOf(this)) e->undo();
}

BOOL CRichEditCtrl::GetModify() const
{
    RichEdit* e = richOf(this);
    return e && e->document()->isModified();
}

void CRichEditCtrl::SetModify(BOOL modified)
{
    if (RichEdit* e = richOf(this)) e->document()->setModified(modified);
}

// ---------------------------------------------------------------------------------------- month calendar

namespace {
bool toDate(const SYSTEMTIME& t, QDate& out)
{
    // The target is written even when the date is invalid, such as 30 February, so callers must
    // test the result before using it.
    out = QDate(t.wYear, t.wMonth, t.wDay);
    return out.isValid();
}

SYSTEMTIME fromDate(const QDate& d)
{
    SYSTEMTIME t;
    t.wYear = static_cast<WORD>(d.year());
    t.wMonth = static_cast<WORD>(d.month());
    t.wDay = static_cast<WORD>(d.day());
    // Qt numbers Monday to Sunday 1 to 7, while SYSTEMTIME starts with Sunday as 0: 7 % 7 = 0 and
    // Saturday stays 6.
    t.wDayOfWeek = static_cast<WORD>(d.dayOfWeek() % 7);
    return t;
}

QCalendarWidget* calendarOf(const CWnd* c)
{
    return qobject_cast<QCalendarWidget*>(c->Widget());
}

void notifySelection(QCalendarWidget* cal, int code)
{
    CWnd* c = CWnd::FromWidget(cal);
    if (!c) return;
    NMSELCHANGE nm;
    // One day is selected at a time, so the start and the end of the reported range are the same.
    nm.stSelStart = nm.stSelEnd = fromDate(cal->selectedDate());
    c->KVNotifyParent(nm.nmhdr, code);
}
}  // namespace

namespace kvui {
QWidget* MakeMonthCalendarWidget(DWORD style, QWidget* parent)
{
    auto* cal = new QCalendarWidget(parent);
    cal->setGridVisible(false);
    cal->setVerticalHeaderFormat(style & MCS_WEEKNUMBERS ? QCalendarWidget::ISOWeekNumbers
                                                         : QCalendarWidget::NoVerticalHeader);
    cal->setFirstDayOfWeek(Qt::Sunday);
    // A changed selection and a deliberate choice are reported apart: clicking the day that is
    // already selected sends MCN_SELECT without MCN_SELCHANGE.
    QObject::connect(cal, &QCalendarWidget::selectionChanged, cal, [cal] { notifySelection(cal, MCN_SELCHANGE); });
    QObject::connect(cal, &QCalendarWidget::clicked, cal, [cal] { notifySelection(cal, MCN_SELECT); });
    QObject::connect(cal, &QCalendarWidget::activated, cal, [cal] { notifySelection(cal, MCN_SELECT); });
    return cal;
}
}  // namespace kvui

BOOL CMonthCalCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return KVCreateControl(*this, KVCtl::MonthCalendar, {}, style, rect, parent, id);
}

BOOL CMonthCalCtrl::SetCurSel(const SYSTEMTIME& day)
{
    QCalendarWidget* cal = calendarOf(this);
    QDate d;
    if (!cal || !toDate(day, d) || d < cal->minimumDate() || d > cal->maximumDate()) return FALSE;
    // A selection made by the program is not reported to the parent; the signals come back on
    // return.
    QSignalBlocker b(cal);
    cal->setSelectedDate(d);
    // Brings the month of the new date into view.
    cal->setCurrentPage(d.year(), d.month());
    return TRUE;
}

BOOL CMonthCalCtrl::GetCurSel(SYSTEMTIME* day) const
{
    QCalendarWidget* cal = calendarOf(this);
    if (!cal || !day) return FALSE;
    *day = fromDate(cal->selectedDate());
    return TRUE;
}

BOOL CMonthCalCtrl::SetToday(const SYSTEMTIME& day)
{
    QCalendarWidget* cal = calendarOf(this);
    QDate d;
    if (!cal || !toDate(day, d)) return FALSE;
    // The date is kept as a property of the widget, where GetToday reads it; the underline only
    // marks the day.
    cal->setProperty("kvtoday", d);
    QTextCharFormat f;
    f.setFontUnderline(true);
    cal->setDateTextFormat(d, f);
    return TRUE;
}

BOOL CMonthCalCtrl::GetToday(SYSTEMTIME* day) const
{
    QCalendarWidget* cal = calendarOf(this);
    if (!cal || !day) return FALSE;
    const QVariant v = cal->property("kvtoday");
    *day = fromDate(v.isValid() ? v.toDate() : QDate::currentDate());
    return TRUE;
}

BOOL CMonthCalCtrl::SetRange(const SYSTEMTIME* first, const SYSTEMTIME* last)
{
    QCalendarWidget* cal = calendarOf(this);
    if (!cal) return FALSE;
    // These bounds stand in for a side that is passed as null. All checks come before the widget
    // is touched, so a refused call leaves the old range in force.
    QDate lo(100, 1, 1), hi(9999, 12, 31);
    if (first && !toDate(*first, lo)) return FALSE;
    if (last && !toDate(*last, hi)) return FALSE;
    if (lo > hi) return FALSE;
    // Qt may move the selected day into the new range, and that must not reach the parent as a
    // user's choice.
    QSignalBlocker b(cal);
    cal->setDateRange(lo, hi);
    // Records which sides were really given, since the widget itself holds two dates in either
    // case. SetRange with only a first day stores GDTR_MIN.
    cal->setProperty("kvrange", int((first ? GDTR_MIN : 0) | (last ? GDTR_MAX : 0)));
    return TRUE;
}

DWORD CMonthCalCtrl::GetRange(SYSTEMTIME* first, SYSTEMTIME* last) const
{
    QCalendarWidget* cal = calendarOf(this);
    if (!cal) return 0;
    // Both dates are filled in even for an open side, so the returned flags tell which of them are
    // limits. Before any SetRange the property is missing and reads as 0.
    if (first) *first = fromDate(cal->minimumDate());
    if (last) *last = fromDate(cal->maximumDate());
    return static_cast<DWORD>(cal->property("kvrange").toInt());
}

BOOL CMonthCalCtrl::KVClickDay(const SYSTEMTIME& day)
{
    QCalendarWidget* cal = calendarOf(this);
    QDate d;
    if (!cal || !toDate(day, d) || d < cal->minimumDate() || d > cal->maximumDate() || !cal->isEnabled()) return FALSE;
    // Only the month on display has cells to click, so the caller has to bring it into view first,
    // for example with SetCurSel.
    if (d.year() != cal->yearShown() || d.month() != cal->monthShown()) return FALSE;
    // The day's cell in the month's table, clicked as the mouse does.
    auto* table = cal->findChild<QTableView*>();
    if (!table || !table->model()) return FALSE;
    for (int r = 0; r < table->model()->rowCount(); ++r)
        for (int c = 0; c < table->model()->columnCount(); ++c) {
            const QModelIndex i = table->model()->index(r, c);
            if (i.data(Qt::DisplayRole).toInt() != d.day()) continue;
            // Days of the neighbouring months show too: the right one is in the month's rows.
            const bool early = r <= 2, late = r >= 4;
            // A 28 found in row 1 belongs to the month before, and a 3 in row 6 to the month
            // after, so the search goes on.
            if ((d.day() > 20 && early) || (d.day() < 10 && late)) continue;
            const QRect cell = table->visualRect(i);
            QWidget* vp = table->viewport();
            const QPoint at = cell.center();
            QMouseEvent press(QEvent::MouseButtonPress, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            // sendEvent() delivers at once, so the selection can be compared right after the
            // release. Signals are left on, so the parent is notified as for a real click.
            QApplication::sendEvent(vp, &press);
            QApplication::sendEvent(vp, &release);
            return cal->selectedDate() == d;
        }
    return FALSE;
}
