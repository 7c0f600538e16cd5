// Dialogs built from their tables, data exchange, and property sheets.
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kv/prompt.h"
#include "kv/sys/modal.h"
#include "kv/ui/app.h"
#include "kv/ui/dialog.h"
#include "ui_private.h"
#include "window_extras.h"

using kvui::FromQ;
using kvui::ToQ;

namespace {
// A dialog window: Escape and the close box give IDCANCEL, Enter without a default button gives IDOK.
class DialogWidget : public QDialog {
public:
    using QDialog::QDialog;
    // QDialog's own reject would hide the window at once. Here it just sends the command, so a
    // Cancel handler can still keep the dialog open, and hiding is left to EndDialog.
    void reject() override
    {
        if (CWnd* w = CWnd::FromWidget(this)) w->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
            // A default button that is hidden or disabled is passed over here, and the key then
            // falls through to IDOK like a dialog without one.
            for (QPushButton* b : findChildren<QPushButton*>())
                if (b->isDefault() && b->isVisible() && b->isEnabled()) {
                    b->click();
                    return;
                }
            if (CWnd* w = CWnd::FromWidget(this)) w->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return;
        }
        QDialog::keyPressEvent(e);
    }
};

// Qt's offscreen and minimal platforms have no user to end a modal loop, so both DoModal methods
// ask this before they enter one; waiting there would hang the program.
bool interactive()
{
    const QString p = QGuiApplication::platformName();
    return p != "offscreen" && p != "minimal";
}

// Presses a button of a window as its user would; a button that cannot be pressed (hidden or disabled)
// still gives its command, as the keyboard does for OK and Cancel.
void press(CWnd* wnd, int id)
{
    CWnd* b = wnd->GetDlgItem(id);
    auto* qb = b ? qobject_cast<QAbstractButton*>(b->Widget()) : nullptr;
    // isVisibleTo asks whether the button would show once the window does, so the answer does not
    // depend on the window itself being on screen.
    if (qb && qb->isEnabled() && qb->isVisibleTo(wnd->Widget()))
        qb->click();
    else
        wnd->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED),
                         b ? reinterpret_cast<LPARAM>(b->GetSafeHwnd()) : 0);
}

// Strips spaces and tabs alone. Text that is all blank comes back empty, which the two parsers
// below reject as no number.
std::string trimmed(const std::string& s)
{
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    const auto b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// Whole text as a number of the given type; false when it is not one.
bool parseLong(const std::string& text, long long& out)
{
    const std::string t = trimmed(text);
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    // The end pointer must reach the terminator, so "12" passes while "12a" and "1.5" fail. A
    // value too large for long long sets errno. The output may be written even on failure, so
    // callers pass a local variable.
    out = std::strtoll(t.c_str(), &end, 10);
    return errno == 0 && end && *end == 0;
}

bool parseDouble(const std::string& text, double& out)
{
    const std::string t = trimmed(text);
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(t.c_str(), &end);
    // An overflow such as 1e999 gives infinity and is refused by isfinite, as are typed "inf" and
    // "nan". errno is left out of the test, so a number too small to represent is accepted as zero
    // or nearly so.
    return end && *end == 0 && std::isfinite(out);
}

std::string formatDouble(double v, int digits)
{
    char buf[64];
    // The precision counts significant digits, not decimals, and %g drops trailing zeros: with 6
    // digits 0.5 gives "0.5" and 1234567 gives "1.23457e+06".
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

// Shared body of the integer DDX_Text overloads. The range is checked in long long before the
// cast, so a number the target type cannot hold is refused instead of wrapping: 70000 for a short
// exceeds 32767 and brings up the message.
template <class T>
void integerText(CDataExchange* dx, int id, T& value, long long lo, long long hi)
{
    CWnd* c = dx->PrepareEditCtrl(id);
    if (!c) return;
    if (dx->m_bSaveAndValidate) {
        long long v = 0;
        if (!parseLong(c->GetWindowText(), v) || v < lo || v > hi) {
            AfxMessageBox("Please enter an integer.", MB_ICONEXCLAMATION);
            // Fail throws, so the assignment below is not reached and the caller's variable keeps
            // its old value.
            dx->Fail();
        }
        value = static_cast<T>(v);
    } else {
        c->SetWindowText(std::to_string(value));
    }
}

// Shared body of the floating-point overloads. The digits argument matters just for filling the
// control; reading takes whatever precision the user typed.
template <class T>
void floatText(CDataExchange* dx, int id, T& value, int digits)
{
    CWnd* c = dx->PrepareEditCtrl(id);
    if (!c) return;
    if (dx->m_bSaveAndValidate) {
        double v = 0;
        if (!parseDouble(c->GetWindowText(), v)) {
            AfxMessageBox("Please enter a number.", MB_ICONEXCLAMATION);
            dx->Fail();
        }
        value = static_cast<T>(v);
    } else {
        c->SetWindowText(formatDouble(value, digits));
    }
}

// Shared body of the DDV_MinMax functions. It checks when saving and does nothing when filling.
// Both bounds are allowed values. Fail puts the focus on the control prepared last, so a range
// check belongs directly after the exchange of its own control.
template <class T>
void minMax(CDataExchange* dx, T value, T lo, T hi, const std::string& message)
{
    if (!dx->m_bSaveAndValidate) return;
    if (value < lo || value > hi) {
        AfxMessageBox(message, MB_ICONEXCLAMATION);
        dx->Fail();
    }
}

// The radio buttons of the group that starts at id, in table order: a group runs from one control with
// WS_GROUP to the next, and other controls within it (a combo beside a radio button) do not end it.
std::vector<QAbstractButton*> radioGroup(CWnd* dialog, int id)
{
    std::vector<QAbstractButton*> out;
    if (!dialog || !dialog->Widget()) return out;
    bool in = false;
    // Qt lists children in the order they were created, and BuildControls creates them in table
    // order, so the position in this list stands for the position in the table. Children without a
    // "kvid" property are not table controls and are skipped.
    for (QObject* o : dialog->Widget()->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !w->property("kvid").isValid()) continue;
        const DWORD style = w->property("kvstyle").toUInt();
        // This test comes before the one that sets the flag, because the first button normally
        // carries WS_GROUP itself and must not end its own group. With radio 10 (WS_GROUP), radio
        // 11, edit 12, radio 13 and radio 14 (WS_GROUP), starting at 10 gives 10, 11 and 13.
        if (in && (style & WS_GROUP)) break;
        if (!in && w->property("kvid").toInt() == id) in = true;
        if (auto* r = qobject_cast<QRadioButton*>(w); in && r) out.push_back(r);
    }
    return out;
}
}  // namespace

// ------------------------------------------------------------------------------------ data exchange

void CDataExchange::Fail()
{
    if (CWnd* c = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(m_idLastControl) : nullptr) {
        c->SetFocus();
        // Selecting the whole text lets the user type the correction straight over the rejected
        // entry.
        if (auto* e = qobject_cast<QLineEdit*>(c->Widget())) e->selectAll();
    }
    // The exception leaves DoDataExchange at the failing field, and UpdateData turns it into
    // FALSE. Any message has to be shown before Fail is called, since nothing after the call runs.
    throw KVDataExchangeFailure{};
}

CWnd* CDataExchange::PrepareCtrl(int id)
{
    // Stored before the lookup, because Fail and DDV_MaxChars later find their control by this id.
    m_idLastControl = id;
    CWnd* c = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
    if (!c) std::fprintf(stderr, "data exchange: no control %d in the dialog\n", id);
    return c;
}

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    integerText(dx, id, value, INT32_MIN, INT32_MAX);
}
void DDX_Text(CDataExchange* dx, int id, UINT& value)
{
    integerText(dx, id, value, 0, UINT32_MAX);
}
void DDX_Text(CDataExchange* dx, int id, long& value)
{
    // Held to 32 bits even where the platform's long has 64, so the accepted range is the same
    // everywhere.
    integerText(dx, id, value, INT32_MIN, INT32_MAX);
}
void DDX_Text(CDataExchange* dx, int id, short& value)
{
    integerText(dx, id, value, INT16_MIN, INT16_MAX);
}
void DDX_Text(CDataExchange* dx, int id, float& value)
{
    floatText(dx, id, value, 6);
}
void DDX_Text(CDataExchange* dx, int id, double& value)
{
    floatText(dx, id, value, 15);
}

void DDX_Text(CDataExchange* dx, int id, std::string& value)
{
    CWnd* c = dx->PrepareEditCtrl(id);
    if (!c) return;
    if (dx->m_bSaveAndValidate)
        value = c->GetWindowText();
    else
        c->SetWindowText(value);
}

// Shows a value rounded to a number of decimals without losing the digits that are not shown. The
// text and the exact value are remembered on the widget when filling, and compared when saving.
void DDX_TextDecimals(CDataExchange* dx, int id, double& value, int decimals)
{
    CWnd* c = dx->PrepareEditCtrl(id);
    if (!c) return;
    QWidget* w = c->Widget();
    if (dx->m_bSaveAndValidate) {
        const std::string text = c->GetWindowText();
        // Untouched text returns the exact value: 1.23456 shown with 2 decimals reads "1.23", and
        // saving it unedited gives 1.23456 back. Edited text is parsed as usual below.
        if (w && w->property("kvshowntext").toString() == ToQ(text)) {
            value = w->property("kvshownvalue").toDouble();
            return;
        }
        floatText(dx, id, value, 15);
        return;
    }
    // Large enough for the longest result: the greatest double has 309 digits before the point,
    // and the clamp allows at most 30 after it, plus sign and point.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 30), value);
    std::string text = buf;
    // Trailing zeros go, then a bare point: "2.500" becomes "2.5" and "3.000" becomes "3". Without
    // the test for a point, "100" shown with no decimals would shrink to "1".
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    // A small negative value can round to nothing: -0.001 with 2 decimals prints "-0.00", is cut
    // to "-0" and is shown as "0".
    if (text == "-0") text = "0";
    c->SetWindowText(text);
    if (w) {
        w->setProperty("kvshowntext", ToQ(text));
        w->setProperty("kvshownvalue", value);
    }
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    CWnd* c = dx->PrepareCtrl(id);
    if (!c) return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(dx->m_pDlgWnd->IsDlgButtonChecked(id));
    else
        dx->m_pDlgWnd->CheckDlgButton(id, static_cast<UINT>(value));
}

// The value is the zero-based place of the checked button within its group, not a control id; -1
// means that none is checked. The id must be that of the group's first button.
void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    // Called for its side effects, which are recording the id for Fail and reporting a missing
    // control. The buttons themselves come from radioGroup.
    dx->PrepareCtrl(id);
    const auto group = radioGroup(dx->m_pDlgWnd, id);
    if (dx->m_bSaveAndValidate) {
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i)
            if (group[i]->isChecked()) value = static_cast<int>(i);
    } else {
        for (std::size_t i = 0; i < group.size(); ++i) {
            // Filling the dialog is not a user action, so the buttons' signals are held back while
            // their state is set.
            QSignalBlocker b(group[i]);
            group[i]->setChecked(static_cast<int>(i) == value);
        }
    }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    // A missing control and one that is not a combo box both give null here, and the variable is
    // then left as it was. The other list, combo and slider exchanges work the same way.
    auto* c = dynamic_cast<CComboBox*>(dx->PrepareCtrl(id));
    if (!c) return;
    if (dx->m_bSaveAndValidate)
        index = c->GetCurSel();
    else
        c->SetCurSel(index);
}

void DDX_CBString(CDataExchange* dx, int id, std::string& value)
{
    auto* c = dynamic_cast<CComboBox*>(dx->PrepareCtrl(id));
    if (!c) return;
    if (dx->m_bSaveAndValidate) {
        // Reads the text of the control and not the selected entry, so text that was typed in and
        // matches no entry is saved too.
        value = c->GetWindowText();
    } else if (c->SelectString(-1, value) == CB_ERR) {
        c->SetWindowText(value);
    }
}

void DDX_CBStringExact(CDataExchange* dx, int id, std::string& value)
{
    auto* c = dynamic_cast<CComboBox*>(dx->PrepareCtrl(id));
    if (!c) return;
    if (dx->m_bSaveAndValidate) {
        value = c->GetWindowText();
    } else {
        // Searches with FindStringExact, where DDX_CBString relies on SelectString. Text that is
        // not found is put into the control as it stands.
        const int i = c->FindStringExact(-1, value);
        if (i == CB_ERR)
            c->SetWindowText(value);
        else
            c->SetCurSel(i);
    }
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index)
{
    auto* l = dynamic_cast<CListBox*>(dx->PrepareCtrl(id));
    if (!l) return;
    if (dx->m_bSaveAndValidate)
        index = l->GetCurSel();
    else
        l->SetCurSel(index);
}

void DDX_LBString(CDataExchange* dx, int id, std::string& value)
{
    auto* l = dynamic_cast<CListBox*>(dx->PrepareCtrl(id));
    if (!l) return;
    if (dx->m_bSaveAndValidate) {
        const int i = l->GetCurSel();
        // With no selection the index is negative, and the saved string is then empty.
        value = i >= 0 ? l->GetText(i) : std::string();
    } else {
        l->SetCurSel(l->FindString(-1, value));
    }
}

void DDX_Slider(CDataExchange* dx, int id, int& value)
{
    auto* s = dynamic_cast<CSliderCtrl*>(dx->PrepareCtrl(id));
    if (!s) return;
    if (dx->m_bSaveAndValidate)
        value = s->GetPos();
    else
        s->SetPos(value);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // DoDataExchange runs at every UpdateData, in both directions. The control is bound the first
    // time and later calls return here, so the binding is not repeated.
    if (control.Widget()) return;
    CWnd* item = dx->PrepareCtrl(id);
    if (item && item != &control) control.Attach(item->Widget());
}

void DDV_MinMaxInt(CDataExchange* dx, int v, int lo, int hi)
{
    minMax(dx, v, lo, hi, "Please enter an integer between " + std::to_string(lo) + " and " + std::to_string(hi) + ".");
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT v, UINT lo, UINT hi)
{
    minMax(dx, v, lo, hi, "Please enter an integer between " + std::to_string(lo) + " and " + std::to_string(hi) + ".");
}

void DDV_MinMaxLong(CDataExchange* dx, long v, long lo, long hi)
{
    minMax(dx, v, lo, hi, "Please enter an integer between " + std::to_string(lo) + " and " + std::to_string(hi) + ".");
}

void DDV_MinMaxShort(CDataExchange* dx, short v, short lo, short hi)
{
    minMax(dx, v, lo, hi, "Please enter an integer between " + std::to_string(lo) + " and " + std::to_string(hi) + ".");
}

void DDV_MinMaxFloat(CDataExchange* dx, float v, float lo, float hi)
{
    minMax(dx, v, lo, hi, "Please enter a number between " + formatDouble(lo, 6) + " and " + formatDouble(hi, 6) + ".");
}

void DDV_MinMaxDouble(CDataExchange* dx, double v, double lo, double hi)
{
    minMax(dx, v, lo, hi,
           "Please enter a number between " + formatDouble(lo, 15) + " and " + formatDouble(hi, 15) + ".");
}

// Both directions matter: filling sets the length limit on the edit control prepared last, and
// saving checks the text itself. The call must therefore come right after the DDX call of its
// control.
void DDV_MaxChars(CDataExchange* dx, const std::string& value, int maxChars)
{
    if (!dx->m_bSaveAndValidate) {
        if (auto* e = dynamic_cast<CEdit*>(dx->m_pDlgWnd->GetDlgItem(dx->m_idLastControl))) e->LimitText(maxChars);
        return;
    }
    // The length is counted in QString's UTF-16 units, not in bytes of the std::string, so a
    // letter that takes several bytes can still count as one character.
    if (static_cast<int>(ToQ(value).size()) > maxChars) {
        AfxMessageBox("Please enter no more than " + std::to_string(maxChars) + " characters.", MB_ICONEXCLAMATION);
        dx->Fail();
    }
}

// Makes the controls in one pass in table order and joins up-down controls to their buddies in a
// second. The order of the table matters: it decides radio groups, the buddy of an up-down
// control, and what radioGroup later finds.
void kvui::BuildControls(const KVDialogTemplate& table, QWidget* w, const QFont& font, const KVDialogUnits& units)
{
    const KVDialogTemplate* t = &table;
    const KVDialogUnits& m_units = units;
    QButtonGroup* group = nullptr;
    QWidget* previous = nullptr;
    for (const KVControlTemplate& c : t->controls) {
        QWidget* cw = kvui::MakeControlWidget(c.kind, c.text, c.style, w, c.id);
        cw->setFont(font);
        CRect r = m_units.ToPixels(c.x, c.y, c.cx, c.cy);
        if (c.kind == KVCtl::ComboBox) r.bottom = r.top + std::min(r.Height(), m_units.Y(12));  // the rest is its list
        cw->setGeometry(r.left, r.top, r.Width(), r.Height());
        // The automatic radio buttons from one control with WS_GROUP to the next are exclusive together.
        if (c.style & WS_GROUP) group = nullptr;
        // Buttons of plain BS_RADIOBUTTON style stay out of the group, so Qt does not switch them.
        // The group is created at the first automatic button and belongs to the dialog's widget.
        if (c.kind == KVCtl::RadioButton && (c.style & BS_TYPEMASK) != BS_RADIOBUTTON) {
            if (!group) group = new QButtonGroup(w);
            group->addButton(static_cast<QAbstractButton*>(cw));
        }
        // The buddy is the control directly before the up-down control in the table. It is noted
        // as a property here and joined in the pass below.
        if (c.kind == KVCtl::Spin && (c.style & UDS_AUTOBUDDY) && previous) {
            cw->setProperty("kvbuddywidget", QVariant::fromValue<QObject*>(previous));
            // The up-down control takes its width out of the buddy's right end. With a buddy at
            // left 10 and width 50 and an up-down width of 12, the buddy shrinks to 38 and the
            // up-down control sits at left 48, so together they fill the old space.
            if (c.style & UDS_ALIGNRIGHT) {
                const QRect b = previous->geometry();
                const int sw = r.Width();
                previous->setGeometry(b.left(), b.top(), b.width() - sw, b.height());
                cw->setGeometry(b.right() - sw + 1, b.top(), sw, b.height());
            }
        }
        if (c.hidden) cw->hide();
        previous = cw;
    }
    // Buddies of up-down controls are known now that every control exists.
    for (QWidget* cw : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QObject* buddy = cw->property("kvbuddywidget").value<QObject*>();
        if (!buddy) continue;
        if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(CWnd::FromWidget(cw)))
            spin->SetBuddy(CWnd::FromWidget(qobject_cast<QWidget*>(buddy)));
    }
}

// -------------------------------------------------------------------------------------------- CDialog

struct CDialog::ModalLoop {
    // Lives on the stack of DoModal. m_loop points to it just while it runs, which is why
    // EndDialog and DestroyWindow test that pointer before they quit the loop.
    QEventLoop loop;
};

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::KVOnOK)
ON_COMMAND(IDCANCEL, &CDialog::KVOnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent, const void* library)
    : m_templateId(templateId), m_pParentWnd(parent), m_library(library)
{
}

CDialog::~CDialog()
{
    if (m_hWnd) CWnd::DestroyWindow();
}

// Keeps a copy, so the caller's table need not outlive the call. From then on Template returns
// this copy in place of a registered one, so it has to be set before the window is built.
void CDialog::SetTemplate(const KVDialogTemplate& dialog)
{
    m_ownTemplate = std::make_unique<KVDialogTemplate>(dialog);
    m_templateId = static_cast<UINT>(dialog.id);
}

const KVDialogTemplate* CDialog::Template() const
{
    return m_ownTemplate ? m_ownTemplate.get() : KVFindDialog(static_cast<int>(m_templateId), m_library);
}

// Common to modal dialogs, modeless dialogs and property pages. The template is checked completely
// before any widget is made, so a false result leaves no half-built window behind. A control may
// have zero width or height, but the dialog itself may not.
bool CDialog::build(QWidget* parentWidget, bool asChild)
{
    const KVDialogTemplate* t = Template();
    if (!t) {
        std::fprintf(stderr, "dialog resource %u is not registered\n", m_templateId);
        return false;
    }
    if (t->cx <= 0 || t->cy <= 0) {
        std::fprintf(stderr, "dialog resource %u has no size (%d x %d dialog units)\n", m_templateId, t->cx, t->cy);
        return false;
    }
    for (const KVControlTemplate& c : t->controls)
        if (c.cx < 0 || c.cy < 0) {
            std::fprintf(stderr, "dialog resource %u: control %d has a negative size (%d x %d dialog units)\n",
                         m_templateId, c.id, c.cx, c.cy);
            return false;
        }
    const QFont font = kvui::DialogFont(t->fontName, t->fontSize);
    m_units = KVDialogUnitsOf(t->fontName, t->fontSize);
    m_dialogFont = std::make_unique<CFont>();
    LOGFONT lf;
    // In a LOGFONT a negative height means the height of the characters and not of the line, so a
    // pixel size of 11 is stored as -11.
    lf.lfHeight = -font.pixelSize();
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", t->fontName.c_str());
    m_dialogFont->CreateFontIndirect(&lf);
    m_font = m_dialogFont.get();

    QWidget* w;
    if (asChild) {
        w = new QWidget(parentWidget);
    } else {
        auto* d = new DialogWidget(parentWidget);
        d->setWindowTitle(ToQ(t->caption));
        d->setSizeGripEnabled(false);
        w = d;
    }
    w->setFont(font);
    // A dialog with a sizing border opens at its table's size and may be sized within its track limits.
    if (!asChild && (t->style & WS_THICKFRAME))
        w->resize(m_units.X(t->cx), m_units.Y(t->cy));
    else
        w->setFixedSize(m_units.X(t->cx), m_units.Y(t->cy));
    CWnd* parent = asChild ? CWnd::FromWidget(parentWidget) : m_pParentWnd;
    KVAdopt(w, parent, m_templateId, t->style | (asChild ? WS_CHILD : WS_POPUP), true);
    kvui::InstallControlColors(w);
    if (!asChild) {
        // The window exists from here on, so its frame is known to GetWindowRect before it shows.
        w->winId();
        kvui::InstallWindowFrame(this);
    }

    // The pictures its statics name are the dialog's library's first.
    const kvui::ResourceLibraryScope pictures(m_library);
    // The picture scope above is a named variable so that it lasts through this call; as a
    // temporary it would end before the controls were made.
    kvui::BuildControls(*t, w, font, m_units);
    return true;
}

// Converts the rectangle in place from dialog units to pixels. It uses m_units, which build sets
// from the template's font, so it belongs after the window is built, for example in OnInitDialog.
BOOL CDialog::MapDialogRect(RECT* rect) const
{
    if (!rect) return FALSE;
    *rect = m_units.ToPixels(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    return TRUE;
}

INT_PTR CDialog::DoModal()
{
    m_modal = true;
    m_ended = false;
    // Stays the result when the window is destroyed without a call to EndDialog.
    m_result = -1;
    QWidget* parentWidget = m_pParentWnd && m_pParentWnd->Widget() ? m_pParentWnd->Widget()->window() : nullptr;
    if (!build(parentWidget, false)) return -1;
    auto alive = KVAdoptedAlive();
    OnInitDialog();
    if (!*alive) return m_result;
    // OnInitDialog may already have ended the dialog or destroyed its window, and then nothing is
    // shown.
    if (!m_ended && m_hWnd) {
        QWidget* w = Widget();
        w->setWindowModality(Qt::ApplicationModal);
        w->show();
        KVModalRequest request;
        request.id = static_cast<int>(m_templateId);
        request.kind = "dialog";
        request.caption = GetWindowText();
        request.object = static_cast<CDialog*>(this);
        std::intptr_t answer = IDCANCEL;
        // A hook can answer in place of a user. Its answer is a command id that press carries out
        // through the ordinary handlers, so OnOK still validates the fields.
        if (KVAskModalHook(request, answer)) {
            if (!m_ended && m_hWnd) press(this, static_cast<int>(answer));
            // The command can leave the dialog open, for instance when OnOK finds an invalid
            // field. Nobody would be there to correct it, so it is reported and ended with -1
            // instead of waiting.
            if (!m_ended) {
                std::fprintf(stderr, "dialog %u did not end after command %ld\n", m_templateId, long(answer));
                m_result = -1;
                m_ended = true;
            }
        } else if (!interactive()) {
            std::fprintf(stderr, "dialog \"%s\" (%u) cancelled: no display to show it on\n", request.caption.c_str(),
                         m_templateId);
            m_result = IDCANCEL;
            m_ended = true;
        } else {
            ModalLoop loop;
            m_loop = &loop;
            // Blocks until EndDialog or DestroyWindow quits the loop.
            loop.loop.exec();
            m_loop = nullptr;
        }
    }
    if (*alive) {
        m_modal = false;
        // EndDialog merely hides the window, so it is destroyed here, after the handler that ended
        // the dialog has returned.
        if (m_hWnd) DestroyWindow();
    }
    return m_result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    // A zero id or a null parent keeps what the constructor or SetTemplate gave.
    if (templateId) m_templateId = templateId;
    if (parent) m_pParentWnd = parent;
    m_modal = false;
    m_ended = false;
    // A template of WS_CHILD style makes a child window inside the parent (placed by SetWindowPos, hidden
    // unless its style says WS_VISIBLE); any other a top-level window owned by the parent's.
    const KVDialogTemplate* t = Template();
    QWidget* owner = m_pParentWnd ? m_pParentWnd->Widget() : nullptr;
    // Without a parent widget there is nothing to be a child of, so even a WS_CHILD template then
    // becomes a top-level window.
    const bool child = t && (t->style & WS_CHILD) && owner;
    if (!build(child ? owner : owner ? owner->window() : nullptr, child)) return FALSE;
    auto alive = KVAdoptedAlive();
    OnInitDialog();
    if (!*alive) return FALSE;
    // A child needs the explicit hide, because Qt would otherwise show it together with its
    // parent. A top-level window without WS_VISIBLE simply stays unshown until the caller shows
    // it.
    if (m_hWnd && t && (t->style & WS_VISIBLE))
        Widget()->show();
    else if (m_hWnd && child)
        Widget()->hide();
    return m_hWnd != nullptr;
}

// Copies the members into the controls. An override that changes members after calling this has to
// call UpdateData(FALSE) again for them to appear.
BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*)
{
}

// Runs DoDataExchange in the given direction. The exchange stops at the first invalid field, so
// when it returns FALSE the fields before that one have already stored their new values.
BOOL CDialog::UpdateData(BOOL save)
{
    CDataExchange dx(this, save);
    try {
        DoDataExchange(&dx);
    } catch (const KVDataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

void CDialog::OnOK()
{
    // Invalid input keeps the dialog open, with the focus on the field that Fail pointed out.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

// Records the result, hides the window and stops the modal loop, but does not destroy anything, so
// the calling handler can still read the controls. A modeless dialog remains hidden until
// DestroyWindow is called.
void CDialog::EndDialog(int result)
{
    m_result = result;
    m_ended = true;
    if (Widget()) Widget()->hide();
    if (m_loop) m_loop->loop.quit();
}

BOOL CDialog::DestroyWindow()
{
    // Stops the loop first, so that destroying a modal dialog directly does not leave DoModal
    // waiting for a window that is gone.
    if (m_loop) m_loop->loop.quit();
    return CWnd::DestroyWindow();
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The close box of a dialog is its Cancel.
    if (message == WM_CLOSE) {
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    }
    if (message == WM_NCHITTEST) return HTCLIENT;
    if (message == WM_SYSCOMMAND) {
        // The system may use the low four bits of the command for itself, so they are masked off:
        // 0xF063 is still SC_CLOSE, 0xF060. Closing goes on through WM_CLOSE to IDCANCEL, so the
        // one Cancel handler sees it.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(WM_CLOSE); return 0;
        case SC_MOUSEMENU:
        case SC_KEYMENU: {
            // The caption icon opens the system menu.
            if (Widget()) kvui::TrackSystemMenu(this, QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
            return 0;
        }
        case SC_MINIMIZE: ShowWindow(SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(SW_RESTORE); return 0;
        default: return 0;
        }
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void CDialog::NextDlgCtrl()
{
    if (QWidget* f = QApplication::focusWidget()) f->nextInFocusChain()->setFocus(Qt::TabFocusReason);
}

void CDialog::PrevDlgCtrl()
{
    if (QWidget* f = QApplication::focusWidget()) f->previousInFocusChain()->setFocus(Qt::BacktabFocusReason);
}

void CDialog::GotoDlgCtrl(CWnd* control)
{
    if (control) control->SetFocus();
}

void CDialog::SetDefID(UINT id)
{
    if (!Widget()) return;
    // Goes through all the push buttons, so the former default loses the mark as the new one gains
    // it. The Enter key in DialogWidget looks for this mark.
    for (QPushButton* b : Widget()->findChildren<QPushButton*>()) b->setDefault(b->property("kvid").toInt() == int(id));
}

// ------------------------------------------------------------------------------------- property pages

BEGIN_MESSAGE_MAP(CPropertyPage, CDialog)
END_MESSAGE_MAP()

CPropertyPage::CPropertyPage(UINT templateId, UINT, const void* library) : CDialog(templateId, nullptr, library)
{
    // The template's caption becomes the label of the page's tab, and in a wizard the title of the
    // step.
    if (const KVDialogTemplate* t = Template()) m_caption = t->caption;
}

// SetActivePage calls this the first time a page is shown. A page that was never opened has no
// window, and for that reason the sheet tests m_hWnd before it calls a page.
BOOL CPropertyPage::KVCreatePage(CPropertySheet* sheet, QWidget* area)
{
    m_sheet = sheet;
    if (!build(area, true)) return FALSE;
    // A page's parent is its sheet, as pages reach it through GetParent.
    m_parent = sheet;
    Widget()->move(0, 0);
    // Runs after the sheet and parent are set, so that an override can already reach the sheet.
    OnInitDialog();
    return TRUE;
}

BOOL CPropertyPage::OnSetActive()
{
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    // Leaving a page saves its fields. FALSE, from invalid input, keeps the sheet on this page and
    // also stops OK and Apply.
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply()
{
    OnOK();
    m_modified = false;
    return TRUE;
}

// Empty on purpose of the override: the version in CDialog would end the page as a dialog of its
// own, while closing is the sheet's task. OnCancel below is empty for the same reason.
void CPropertyPage::OnOK()
{
}

void CPropertyPage::OnCancel()
{
}

void CPropertyPage::OnReset()
{
    OnCancel();
}

BOOL CPropertyPage::OnQueryCancel()
{
    return TRUE;
}

// The result steers wizardStep: 0 goes to the neighbouring page, -1 stays, and any other value is
// the template id of the page to go to. OnWizardNext follows the same rule.
LRESULT CPropertyPage::OnWizardBack()
{
    return 0;
}

LRESULT CPropertyPage::OnWizardNext()
{
    return 0;
}

BOOL CPropertyPage::OnWizardFinish()
{
    return TRUE;
}

void CPropertyPage::SetModified(BOOL changed)
{
    m_modified = changed;
    // A page can turn Apply on but not off, since another page may still hold changes. The button
    // is disabled again when apply succeeds.
    if (m_sheet && changed) m_sheet->EnableApply(true);
}

// ------------------------------------------------------------------------------------ property sheets

struct CPropertySheet::Parts {
    // The widgets belong to the sheet's window, and these are plain pointers to them. Those that
    // the current mode does not use stay null: a wizard has no OK or Apply, and a tabbed sheet has
    // no Back, Next or Finish.
    QTabBar* tabs = nullptr;
    QWidget* area = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* apply = nullptr;
    QPushButton* back = nullptr;
    QPushButton* next = nullptr;
    QPushButton* finish = nullptr;
    QEventLoop* loop = nullptr;
};

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
ON_WM_CLOSE()
ON_COMMAND(IDCANCEL, &CPropertySheet::KVOnCancel)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet(const std::string& caption, CWnd* parent, UINT selectPage)
    : m_caption(caption), m_parent(parent), m_active(static_cast<int>(selectPage)), m_parts(std::make_unique<Parts>())
{
}

CPropertySheet::~CPropertySheet()
{
    if (m_hWnd) DestroyWindow();
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    if (!page) return;
    // The sheet stores the bare pointer and does not delete the page, so the page must outlive its
    // use here.
    m_pages.push_back(page);
    if (m_parts->tabs) m_parts->tabs->addTab(kvui::PlainLabel(ToQ(page->m_caption)));
}

void CPropertySheet::RemovePage(int index)
{
    if (index < 0 || index >= GetPageCount()) return;
    CPropertyPage* p = m_pages[static_cast<std::size_t>(index)];
    if (p->m_hWnd) p->DestroyWindow();
    m_pages.erase(m_pages.begin() + index);
    if (m_parts->tabs) m_parts->tabs->removeTab(index);
    // With three pages and the last one active, removing that page makes the index 1. Removing the
    // sole page makes it -1, for which GetActivePage returns null.
    if (m_active >= GetPageCount()) m_active = GetPageCount() - 1;
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(m_active);
}

int CPropertySheet::GetPageIndex(CPropertyPage* page) const
{
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_pages[static_cast<std::size_t>(i)] == page) return i;
    return -1;
}

void CPropertySheet::SetWizardButtons(DWORD flags)
{
    m_wizardButtons = flags;
    showWizardButtons();
}

void CPropertySheet::showWizardButtons()
{
    // Null until a wizard's window exists. SetWizardButtons may be called earlier, because the
    // flags are kept and Create applies them.
    if (!m_parts->next) return;
    const bool finish = m_wizardButtons & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH);
    m_parts->back->setEnabled(m_wizardButtons & PSWIZB_BACK);
    m_parts->next->setEnabled(m_wizardButtons & PSWIZB_NEXT);
    // Next and Finish replace each other. With PSWIZB_BACK and PSWIZB_FINISH, Back is enabled,
    // Next is hidden, and Finish is shown, enabled and the default; PSWIZB_DISABLEDFINISH alone
    // shows Finish greyed.
    m_parts->next->setVisible(!finish);
    m_parts->finish->setVisible(finish);
    m_parts->finish->setEnabled(m_wizardButtons & PSWIZB_FINISH);
    m_parts->next->setDefault(!finish);
    m_parts->finish->setDefault(finish);
}

void CPropertySheet::wizardStep(UINT id)
{
    CPropertyPage* cur = GetActivePage();
    if (!cur) return;
    if (id == ID_WIZFINISH) {
        if (!m_parts->finish->isEnabled() || !m_parts->finish->isVisibleTo(Widget())) return;
        if (cur->OnWizardFinish()) EndDialog(ID_WIZFINISH);
        return;
    }
    QPushButton* button = id == ID_WIZBACK ? m_parts->back : m_parts->next;
    // Steps also arrive from PressButton without a mouse click, so the state of the button is
    // tested here as well.
    if (!button->isEnabled() || !button->isVisibleTo(Widget())) return;
    const LRESULT r = id == ID_WIZBACK ? cur->OnWizardBack() : cur->OnWizardNext();
    if (r == -1) return;
    int target = m_active + (id == ID_WIZBACK ? -1 : 1);
    if (r != 0) {
        target = -1;
        for (int i = 0; i < GetPageCount(); ++i)
            if (m_pages[static_cast<std::size_t>(i)]->GetTemplateId() == static_cast<UINT>(r)) target = i;
        if (target < 0) {
            std::fprintf(stderr, "wizard \"%s\": no page with template %ld; it stays on its page\n", m_caption.c_str(),
                         long(r));
            return;
        }
    }
    // Back on the first page gives -1 and Next on the last gives the page count; both are out of
    // range and change nothing.
    if (target >= 0 && target < GetPageCount()) SetActivePage(target);
}

void CPropertySheet::SetTitle(const std::string& title)
{
    m_caption = title;
    if (Widget()) Widget()->setWindowTitle(ToQ(title));
}

void CPropertySheet::EnableApply(bool enable)
{
    if (m_parts->apply) m_parts->apply->setEnabled(enable);
}

BOOL CPropertySheet::SetActivePage(int index)
{
    CPropertyPage* next = GetPage(index);
    if (!next) return FALSE;
    // Before the window exists the index is just remembered, and Create opens the sheet on it.
    if (!m_hWnd) {
        m_active = index;
        return TRUE;
    }
    CPropertyPage* cur = GetActivePage();
    // The page being left may refuse. By then a click has already moved the tab bar, so it is set
    // back, with its signals blocked to keep currentChanged from calling this method again.
    if (cur && cur != next && cur->m_hWnd && !cur->OnKillActive()) {
        QSignalBlocker b(m_parts->tabs);
        m_parts->tabs->setCurrentIndex(m_active);
        return FALSE;
    }
    // The new page is created before the old one is hidden, so a failure leaves the old page
    // visible.
    if (!next->m_hWnd && !next->KVCreatePage(this, m_parts->area)) return FALSE;
    if (cur && cur != next && cur->Widget()) cur->Widget()->hide();
    m_active = index;
    next->Widget()->show();
    // A wizard's caption is its step's.
    if (IsWizard()) Widget()->setWindowTitle(ToQ(next->m_caption.empty() ? m_caption : next->m_caption));
    // Called once the page is current and visible, so an override can use GetActivePage or
    // SetWizardButtons for its own step.
    next->OnSetActive();
    QSignalBlocker b(m_parts->tabs);
    m_parts->tabs->setCurrentIndex(index);
    return TRUE;
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD)
{
    if (parent) m_parent = parent;
    if (m_pages.empty()) return FALSE;
    auto* d = new DialogWidget(m_parent && m_parent->Widget() ? m_parent->Widget()->window() : nullptr);
    d->setWindowTitle(ToQ(m_caption));
    auto* layout = new QVBoxLayout(d);
    m_parts->tabs = new QTabBar(d);
    m_parts->area = new QWidget(d);
    layout->addWidget(m_parts->tabs);
    layout->addWidget(m_parts->area, 1);
    auto* buttons = new QDialogButtonBox(d);
    if (IsWizard()) {
        // A wizard keeps the tab bar but hides it, so SetActivePage can use it in both modes.
        m_parts->tabs->hide();
        m_parts->back = buttons->addButton("< &Back", QDialogButtonBox::ActionRole);
        m_parts->next = buttons->addButton("&Next >", QDialogButtonBox::ActionRole);
        m_parts->finish = buttons->addButton("Finish", QDialogButtonBox::ActionRole);
        m_parts->cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
        // Qt makes buttons in a dialog auto-default, which would let the focused one take over the
        // Enter key. Turning it off leaves the choice to showWizardButtons.
        for (QPushButton* b : {m_parts->back, m_parts->next, m_parts->finish}) b->setAutoDefault(false);
        QObject::connect(m_parts->back, &QPushButton::clicked, d, [this] { PressButton(ID_WIZBACK); });
        QObject::connect(m_parts->next, &QPushButton::clicked, d, [this] { PressButton(ID_WIZNEXT); });
        QObject::connect(m_parts->finish, &QPushButton::clicked, d, [this] { PressButton(ID_WIZFINISH); });
        showWizardButtons();
    } else {
        m_parts->ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
        m_parts->cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    }
    if (!IsWizard() && !(m_psh & PSH_NOAPPLYNOW)) {
        m_parts->apply = buttons->addButton("&Apply", QDialogButtonBox::ApplyRole);
        m_parts->apply->setEnabled(false);
    }
    layout->addWidget(buttons);
    KVAdopt(d, m_parent, 0, WS_POPUP, true);
    // Tabs are added before currentChanged is connected, because adding the first one emits that
    // signal and would open a page too early.
    for (CPropertyPage* p : m_pages) m_parts->tabs->addTab(kvui::PlainLabel(ToQ(p->m_caption)));
    if (m_parts->ok) QObject::connect(m_parts->ok, &QPushButton::clicked, d, [this] { PressButton(IDOK); });
    QObject::connect(m_parts->cancel, &QPushButton::clicked, d, [this] { PressButton(IDCANCEL); });
    if (m_parts->apply)
        QObject::connect(m_parts->apply, &QPushButton::clicked, d, [this] { PressButton(ID_APPLY_NOW); });
    QObject::connect(m_parts->tabs, &QTabBar::currentChanged, d, [this](int i) { SetActivePage(i); });
    // The page area fits the largest page.
    QSize largest;
    // Sizes come from the templates, since the pages have no windows yet. Width and height are
    // taken separately: pages of 200 x 100 and 150 x 180 pixels give an area of 200 x 180.
    for (CPropertyPage* p : m_pages)
        if (const KVDialogTemplate* t = p->Template()) {
            const KVDialogUnits u = KVDialogUnitsOf(t->fontName, t->fontSize);
            largest = largest.expandedTo(QSize(u.X(t->cx), u.Y(t->cy)));
        }
    m_parts->area->setFixedSize(largest);
    const int first = m_active;
    // With no active page, SetActivePage does not ask the starting page to leave before it has
    // been opened.
    m_active = -1;
    SetActivePage(first < GetPageCount() ? first : 0);
    return TRUE;
}

// Validates the active page first; the other opened pages were validated when they were left. A
// page that refuses in OnApply stops the loop, but the pages before it have already applied their
// changes.
bool CPropertySheet::apply()
{
    CPropertyPage* cur = GetActivePage();
    if (cur && cur->m_hWnd && !cur->OnKillActive()) return false;
    for (CPropertyPage* p : m_pages)
        if (p->m_hWnd && !p->OnApply()) return false;
    EnableApply(false);
    return true;
}

void CPropertySheet::PressButton(UINT id)
{
    if (IsWizard() && m_hWnd && (id == IDOK || id == ID_WIZFINISH || id == ID_WIZBACK || id == ID_WIZNEXT)) {
        // A wizard has no OK button, so IDOK counts as Finish.
        wizardStep(id == IDOK ? ID_WIZFINISH : id);
        return;
    }
    if (id == IDOK) {
        if (apply()) EndDialog(IDOK);
    } else if (id == ID_APPLY_NOW) {
        apply();
    } else if (id == IDCANCEL) {
        // All opened pages are asked before the first one is reset, so a refusal leaves every page
        // as it was.
        for (CPropertyPage* p : m_pages)
            if (p->m_hWnd && !p->OnQueryCancel()) return;
        for (CPropertyPage* p : m_pages)
            if (p->m_hWnd) p->OnReset();
        EndDialog(IDCANCEL);
    }
}

void CPropertySheet::EndDialog(int result)
{
    m_result = result;
    m_ended = true;
    if (Widget()) Widget()->hide();
    if (m_parts->loop) m_parts->loop->quit();
}

INT_PTR CPropertySheet::DoModal()
{
    m_ended = false;
    // The result if the sheet is never shown for lack of a display.
    m_result = IDCANCEL;
    if (!Create(m_parent)) return -1;
    Widget()->setWindowModality(Qt::ApplicationModal);
    Widget()->show();
    KVModalRequest request;
    request.kind = "sheet";
    request.caption = m_caption;
    request.object = static_cast<CPropertySheet*>(this);
    std::intptr_t answer = IDCANCEL;
    if (KVAskModalHook(request, answer)) {
        // The answer takes the same way as a click on the button, including validation. If the
        // sheet is still open afterwards, the result is -1.
        if (!m_ended) PressButton(static_cast<UINT>(answer));
        if (!m_ended) {
            std::fprintf(stderr, "property sheet \"%s\" did not end\n", m_caption.c_str());
            m_result = -1;
        }
    } else if (!interactive()) {
        std::fprintf(stderr, "property sheet \"%s\" cancelled: no display to show it on\n", m_caption.c_str());
    } else {
        QEventLoop loop;
        m_parts->loop = &loop;
        loop.exec();
        m_parts->loop = nullptr;
    }
    // The pages go before the sheet's window, because their widgets sit inside its page area.
    for (CPropertyPage* p : m_pages)
        if (p->m_hWnd) p->CWnd::DestroyWindow();
    DestroyWindow();
    // The old pointers refer to widgets of the destroyed window. Fresh, null parts let AddPage and
    // EnableApply be called between runs, and the next DoModal fills them again.
    m_parts = std::make_unique<Parts>();
    return m_result;
}
