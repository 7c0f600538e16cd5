// The rich edit control with character formats and the month calendar, in dialogs built from their tables.
#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <vector>

#include "kv/testing/responder.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/datetime.h"
#include "kv/ui/dialog.h"
#include "kv/ui/richedit.h"

namespace {

// Two controls are run inside real dialogs: a rich edit with per-run character formats and a month
// calendar. Static KVDialogResource tables describe the dialogs, and Create looks a table up by
// its id. Data exchange then binds the control to a member, so a test has to call Create before it
// touches m_edit or m_cal. Keys and clicks are simulated, and handlers in the dialog classes
// record the notices that come back. The tests compare those records with the control's own state.
constexpr int IDD_ANNOTATION = 144, IDC_TEXT = 1041, IDD_CALENDAR = 13001, IDC_CALENDAR = 13002;

// Nothing names this object again: constructing it is what makes the table available under
// IDD_ANNOTATION. ES_WANTRETURN on the edit is the style that decides who gets Enter, and the
// formula table further down leaves it out.
const KVDialogResource annotationDialog({IDD_ANNOTATION,
                                         "Annotations",
                                         180,
                                         110,
                                         "MS Sans Serif",
                                         8,
                                         WS_CAPTION | WS_VISIBLE,
                                         {
                                             {IDC_TEXT, KVCtl::RichEdit, "", 7, 7, 139, 78,
                                              ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_BORDER | WS_TABSTOP},
                                             {1028, KVCtl::PushButton, "&Font", 150, 7, 25, 14},
                                             {IDOK, KVCtl::PushButton, "OK", 100, 90, 35, 14, BS_DEFPUSHBUTTON},
                                             {IDCANCEL, KVCtl::PushButton, "Cancel", 140, 90, 35, 14},
                                         }});

// Dialog around one rich edit that counts the EN_CHANGE notices reaching it. It depends on the
// control id IDC_TEXT and not on one template, so any table holding a rich edit with that id can
// serve it.
class CAnnotationDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CAnnotationDlg() : CDialog(IDD_ANNOTATION) { }
    std::string m_strText;
    CRichEditCtrl m_edit;
    int m_changes = 0;
    // Runs in both directions: Create uses it to put m_strText into the edit, and UpdateData(TRUE)
    // to read the edit back. DDX_Control binds m_edit to the window on the first pass.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, IDC_TEXT, m_edit);
        DDX_Text(dx, IDC_TEXT, m_strText);
    }
    void OnChange() { ++m_changes; }
};
BEGIN_MESSAGE_MAP(CAnnotationDlg, CDialog)
ON_EN_CHANGE(IDC_TEXT, &CAnnotationDlg::OnChange)
END_MESSAGE_MAP()

CHARFORMAT format(DWORD mask, DWORD effects, COLORREF colour = 0, LONG twips = 0, const char* face = nullptr)
{
    // cbSize is not set here, so the record has to carry its right size from its declaration; the
    // control refuses a record of another size.
    CHARFORMAT cf;
    cf.dwMask = mask;
    cf.dwEffects = effects;
    cf.crTextColor = colour;
    cf.yHeight = twips;
    // Without a face the name stays as declared, so such callers leave CFM_FACE out of the mask.
    if (face) std::strcpy(cf.szFaceName, face);
    return cf;
}

TEST(RichEdit, TextExchangesAndRunsKeepTheirCharacterFormats)
{
    CAnnotationDlg dlg;
    dlg.m_strText = "Hello World\r\nsecond line";
    ASSERT_TRUE(dlg.Create(IDD_ANNOTATION));
    CRichEditCtrl& e = dlg.m_edit;
    EXPECT_EQ(e.GetWindowText(), "Hello World\r\nsecond line");
    EXPECT_EQ(e.GetLineCount(), 2);

    // Heights are in twips, twenty to a point, so 240 is 12 points. CFE_AUTOCOLOR is absent from
    // the effects while CFM_COLOR is in the mask, which makes the given red count.
    CHARFORMAT base = format(CFM_COLOR | CFM_BOLD | CFM_SIZE | CFM_FACE, CFE_BOLD, RGB(255, 0, 0), 240, "Arial");
    ASSERT_TRUE(e.SetDefaultCharFormat(base));
    CHARFORMAT got;
    e.GetDefaultCharFormat(got);
    // Compares just these two bits, so other effects the control may report do not matter.
    EXPECT_EQ(got.dwEffects & (CFE_BOLD | CFE_AUTOCOLOR), DWORD(CFE_BOLD));
    EXPECT_EQ(got.crTextColor, RGB(255, 0, 0));
    EXPECT_EQ(got.yHeight, 240);
    EXPECT_STREQ(got.szFaceName, "Liberation Sans") << "Arial stands for its metric twin";

    // "World" becomes blue and italic; the rest stays red and upright.
    e.SetSel(6, 11);
    // The end position is exclusive: "Hello " takes 0 to 5, and 6 up to 11 gives the five letters
    // of "World".
    EXPECT_EQ(e.GetSelText(), "World");
    // Bold, size and face are not in the mask, so the run keeps them from the default format. The
    // mixed selection below relies on this.
    CHARFORMAT blue = format(CFM_COLOR | CFM_ITALIC, CFE_ITALIC, RGB(0, 0, 255));
    ASSERT_TRUE(e.SetSelectionCharFormat(blue));
    CHARFORMAT sel;
    // The returned mask tells which attributes are uniform over the selection; the values
    // themselves are in sel.
    const DWORD same = e.GetSelectionCharFormat(sel);
    EXPECT_TRUE(same & CFM_ITALIC);
    EXPECT_TRUE(sel.dwEffects & CFE_ITALIC);
    EXPECT_EQ(sel.crTextColor, RGB(0, 0, 255));
    CHARFORMAT at;
    e.KVCharFormatAt(0, at);
    EXPECT_EQ(at.crTextColor, RGB(255, 0, 0));
    EXPECT_FALSE(at.dwEffects & CFE_ITALIC);
    EXPECT_TRUE(at.dwEffects & CFE_BOLD);

    // Over both runs only what they share is reported the same.
    e.SetSel(0, 11);
    const DWORD mixed = e.GetSelectionCharFormat(sel);
    EXPECT_FALSE(mixed & CFM_COLOR);
    EXPECT_FALSE(mixed & CFM_ITALIC);
    EXPECT_TRUE(mixed & CFM_BOLD);
    EXPECT_TRUE(mixed & CFM_SIZE);

    // Red and blue ink show in the rendered dialog (nothing selected, so no highlight hides them).
    e.SetSel(-1, 0);
    const std::string path = kvtest::ArtefactPath("rich-edit-runs.png");
    ASSERT_TRUE(kvtest::RenderToPng(&dlg, path));
    // A fixed pixel format makes the channel reads below uniform. If the file could not be loaded
    // the image is null with height 0, the loop does not run, and the counts of 0 fail the checks.
    const QImage img = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    int red = 0, blueInk = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            // Each comparison adds 0 or 1. Strong ink counts and pale glyph edges do not: red half
            // blended with white is about (255, 128, 128), and 128 is not below 80.
            red += qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
            blueInk += qBlue(p) > 180 && qRed(p) < 80 && qGreen(p) < 80;
        }
    EXPECT_GT(red, 20);
    EXPECT_GT(blueInk, 20);

    // OK reads the text back.
    e.SetSel(0, -1);
    // The selection from 0 to -1 spans the whole text, so this replaces all of it instead of
    // inserting.
    e.ReplaceSel("Survey 12");
    dlg.UpdateData(TRUE);
    EXPECT_EQ(dlg.m_strText, "Survey 12");
    // Copied from a record that was accepted above, so the size is the one thing left to refuse.
    CHARFORMAT wrongSize = base;
    wrongSize.cbSize = 3;
    EXPECT_FALSE(e.SetDefaultCharFormat(wrongSize)) << "a record of another size is refused";
    EXPECT_FALSE(e.SetSelectionCharFormat(wrongSize));
}

TEST(RichEdit, ChangeNoticesFollowTheEventMaskAndTypingKeepsTheLimit)
{
    CAnnotationDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_ANNOTATION));
    CRichEditCtrl& e = dlg.m_edit;
    kvtest::Type(&e, "ab");
    EXPECT_EQ(dlg.m_changes, 0) << "no EN_CHANGE without ENM_CHANGE";
    e.SetEventMask(ENM_CHANGE);
    // One notice per typed character: two letters, two changes.
    kvtest::Type(&e, "cd");
    EXPECT_EQ(dlg.m_changes, 2);
    EXPECT_EQ(e.GetWindowText(), "abcd");
    // The limit covers the whole text, not just new input: "abcd" has 4 characters, so "ef" fits
    // and "gh" is dropped.
    e.LimitText(6);
    kvtest::Type(&e, "efgh");
    EXPECT_EQ(e.GetWindowText(), "abcdef");
    EXPECT_EQ(e.GetTextLength(), 6);
    EXPECT_TRUE(e.GetModify());
    e.SetReadOnly(TRUE);
    kvtest::Type(&e, "x");
    EXPECT_EQ(e.GetWindowText(), "abcdef");
}

constexpr int IDD_FORMULA = 7020;
// Reuses IDC_TEXT so that CAnnotationDlg can run on this table too. Its edit lacks ES_WANTRETURN,
// and IDOK is the default button.
const KVDialogResource formulaDialog({IDD_FORMULA,
                                      "Formula",
                                      180,
                                      110,
                                      "MS Sans Serif",
                                      8,
                                      WS_CAPTION | WS_VISIBLE,
                                      {
                                          {IDC_TEXT, KVCtl::RichEdit, "", 7, 7, 139, 78,
                                           ES_MULTILINE | ES_AUTOVSCROLL | WS_BORDER | WS_TABSTOP},
                                          {IDOK, KVCtl::PushButton, "&Apply", 100, 90, 35, 14, BS_DEFPUSHBUTTON},
                                      }});

TEST(RichEdit, EnterIsTheEditsWithWantReturnAndTheDefaultButtonsWithout)
{
    CAnnotationDlg wants;
    ASSERT_TRUE(wants.Create(IDD_ANNOTATION));
    kvtest::Type(&wants.m_edit, "a");
    kvtest::PressKey(&wants.m_edit, VK_RETURN);
    kvtest::Type(&wants.m_edit, "b");
    // Enter becomes a line break, read back as CR LF, and the dialog stays open.
    EXPECT_EQ(wants.m_edit.GetWindowText(), "a\r\nb");
    EXPECT_FALSE(wants.KVEnded());

    CAnnotationDlg leaves;
    // The constructor named the annotation table, so the other one must be put in before Create
    // builds the controls.
    leaves.SetTemplate(*KVFindDialog(IDD_FORMULA));
    ASSERT_TRUE(leaves.Create(IDD_FORMULA));
    kvtest::Type(&leaves.m_edit, "a");
    kvtest::PressKey(&leaves.m_edit, VK_RETURN);
    EXPECT_EQ(leaves.m_edit.GetWindowText(), "a");
    EXPECT_TRUE(leaves.KVEnded());
    EXPECT_EQ(leaves.KVResult(), IDOK);
}

// ---------------------------------------------------------------------------------------- calendar

const KVDialogResource calendarDialog({IDD_CALENDAR,
                                       "Calendar",
                                       160,
                                       130,
                                       "MS Sans Serif",
                                       8,
                                       WS_CAPTION | WS_VISIBLE,
                                       {
                                           {IDC_CALENDAR, KVCtl::MonthCalendar, "", 5, 5, 150, 100, WS_TABSTOP},
                                           {IDOK, KVCtl::PushButton, "Set", 60, 110, 45, 14, BS_DEFPUSHBUTTON},
                                           {IDCANCEL, KVCtl::PushButton, "Cancel", 110, 110, 45, 14},
                                       }});

// Does no checking, so impossible dates such as 30 February reach the control, which has to refuse
// them itself.
SYSTEMTIME day(int y, int m, int d)
{
    SYSTEMTIME t;
    t.wYear = WORD(y);
    t.wMonth = WORD(m);
    t.wDay = WORD(d);
    return t;
}

// The defaulted comparison lets a whole list of notices be compared at once, which checks their
// number and order as well as their dates.
struct Notice {
    int code;
    int year, month, day;
    bool operator==(const Notice&) const = default;
};

class CCalendarDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CCalendarDlg() : CDialog(IDD_CALENDAR) { }
    CMonthCalCtrl m_cal;
    std::vector<Notice> m_notices;
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_CALENDAR, m_cal); }
    // NMHDR is the first member of NMSELCHANGE, so the header's address is also that of the full
    // record. The cast holds only for notices that carry this record, as the two mapped below do.
    // The date is copied, so nothing points into the notice after the handler returns.
    void record(NMHDR* h)
    {
        auto* nm = reinterpret_cast<NMSELCHANGE*>(h);
        m_notices.push_back({h->code, nm->stSelStart.wYear, nm->stSelStart.wMonth, nm->stSelStart.wDay});
    }
    void OnSelChange(NMHDR* h, LRESULT*) { record(h); }
    void OnSelect(NMHDR* h, LRESULT*) { record(h); }
};
BEGIN_MESSAGE_MAP(CCalendarDlg, CDialog)
ON_NOTIFY(MCN_SELCHANGE, IDC_CALENDAR, &CCalendarDlg::OnSelChange)
ON_NOTIFY(MCN_SELECT, IDC_CALENDAR, &CCalendarDlg::OnSelect)
END_MESSAGE_MAP()

TEST(MonthCalendar, AClickOnADaySendsSelChangeThenSelectWithThatDay)
{
    CCalendarDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_CALENDAR));
    ASSERT_TRUE(dlg.m_cal.SetCurSel(day(2024, 3, 15)));
    EXPECT_TRUE(dlg.m_notices.empty()) << "setting the selection in code sends nothing";
    SYSTEMTIME t;
    ASSERT_TRUE(dlg.m_cal.GetCurSel(&t));
    EXPECT_EQ(t.wYear, 2024);
    EXPECT_EQ(t.wMonth, 3);
    EXPECT_EQ(t.wDay, 15);
    // The weekday was not passed in by day(); the control supplies it, counting from Sunday as 0.
    EXPECT_EQ(t.wDayOfWeek, 5) << "a Friday";

    ASSERT_TRUE(dlg.m_cal.KVClickDay(day(2024, 3, 20)));
    EXPECT_EQ(dlg.m_notices, (std::vector<Notice>{{MCN_SELCHANGE, 2024, 3, 20}, {MCN_SELECT, 2024, 3, 20}}));
    dlg.m_cal.GetCurSel(&t);
    EXPECT_EQ(t.wDay, 20);
}

TEST(MonthCalendar, DaysThatDoNotExistOrLieOutsideTheRangeAreRefused)
{
    CCalendarDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_CALENDAR));
    ASSERT_TRUE(dlg.m_cal.SetCurSel(day(2024, 3, 15)));
    // 2024 is a leap year, yet February still ends at 29.
    EXPECT_FALSE(dlg.m_cal.SetCurSel(day(2024, 2, 30)));
    EXPECT_FALSE(dlg.m_cal.SetCurSel(day(2024, 13, 1)));
    const SYSTEMTIME lo = day(2024, 3, 10), hi = day(2024, 3, 25);
    ASSERT_TRUE(dlg.m_cal.SetRange(&lo, &hi));
    SYSTEMTIME a, b;
    // Both flags come back because both ends were given.
    EXPECT_EQ(dlg.m_cal.GetRange(&a, &b), GDTR_MIN | GDTR_MAX);
    EXPECT_EQ(a.wDay, 10);
    EXPECT_EQ(b.wDay, 25);
    EXPECT_FALSE(dlg.m_cal.SetCurSel(day(2024, 3, 28)));
    // A click obeys the same range as code does: the 5th lies before the 10th.
    EXPECT_FALSE(dlg.m_cal.KVClickDay(day(2024, 3, 5)));
    EXPECT_FALSE(dlg.m_cal.SetRange(&hi, &lo)) << "a minimum after the maximum";
    // April has 30 days. With no maximum given, the refusal comes from the date itself and not
    // from the order of the ends.
    const SYSTEMTIME bad = day(2024, 4, 31);
    EXPECT_FALSE(dlg.m_cal.SetRange(&bad, nullptr));
    SYSTEMTIME t;
    // The 15th lies within 10 to 25, so the accepted range had no cause to move it either.
    dlg.m_cal.GetCurSel(&t);
    EXPECT_EQ(t.wDay, 15) << "nothing refused changed the selection";
    EXPECT_TRUE(dlg.m_notices.empty());
    EXPECT_FALSE(dlg.m_cal.GetCurSel(nullptr));
}

}  // namespace
