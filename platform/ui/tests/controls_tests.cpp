/*
 * Drives dialogs, a property sheet, a cell-editing list and plain edits and lists through
 * simulated input, and checks what reaches members, handlers and owners. The dialog classes find
 * their layout by number: the resource constants are not used by name after their definition. In
 * the modal tests a Responder is told beforehand what to do; its callback runs while DoModal is
 * still on the stack, and the value it returns ends the dialog. Members are compared after DoModal
 * returns, when the closing exchange has or has not taken place. Handlers write short strings to a
 * log, so the order of notices can be compared as well as their content.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QComboBox>

#include <atomic>

#include "kv/testing/responder.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/dialog.h"
#include "kv/ui/listctrl.h"

namespace {
// The value 4000 also stands in the failure text that AnUnexpectedDialogFailsAndIsCancelled
// expects, so the two change together.
constexpr int IDD_SETTINGS = 4000, IDD_PROGRESS = 4001, IDD_PAGE_A = 4002, IDD_PAGE_B = 4003;
constexpr UINT UM_STEP = WM_USER + 40;

// The order of rows matters. The radio buttons 110 to 112 form one group because 110 carries
// WS_GROUP and the next WS_GROUP is on 120. The spin 151 follows the edit 150 directly because
// UDS_AUTOBUDDY takes the control before it as the buddy. The edit opens at "5", one below the top
// of the range set in OnInitDialog, so a single press reaches the limit.
const KVDialogResource settingsDialog(
    {IDD_SETTINGS,
     "Settings",
     260,
     180,
     "MS Sans Serif",
     8,
     0,
     {
         {IDOK, KVCtl::PushButton, "OK", 150, 160, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 205, 160, 50, 14, WS_TABSTOP},
         {100, KVCtl::Edit, "", 60, 5, 60, 14, WS_TABSTOP | WS_BORDER},  // count, 1..50
         {101, KVCtl::Edit, "", 60, 22, 60, 14, WS_TABSTOP | WS_BORDER},  // step
         {102, KVCtl::Edit, "", 60, 39, 60, 14, WS_TABSTOP | WS_BORDER},  // name, at most 8
         {103, KVCtl::CheckBox, "&Labels", 130, 5, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
         {110, KVCtl::RadioButton, "Colour", 130, 20, 50, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {111, KVCtl::RadioButton, "Black", 130, 32, 50, 10, BS_AUTORADIOBUTTON},
         {112, KVCtl::RadioButton, "Grey", 130, 44, 50, 10, BS_AUTORADIOBUTTON},
         {120, KVCtl::ComboBox, "", 5, 60, 80, 60, CBS_DROPDOWNLIST | WS_TABSTOP | WS_GROUP},
         {121, KVCtl::ComboBox, "", 90, 60, 80, 60, CBS_DROPDOWN | CBS_SORT | WS_TABSTOP},
         {130, KVCtl::ListBox, "", 5, 80, 80, 50, LBS_EXTENDEDSEL | WS_TABSTOP | WS_BORDER},
         {140, KVCtl::Slider, "", 90, 80, 100, 15, TBS_HORZ | WS_TABSTOP},
         {150, KVCtl::Edit, "5", 90, 100, 30, 14, WS_BORDER | ES_NUMBER},
         {151, KVCtl::Spin, "", 120, 100, 10, 14, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT},
         {160, KVCtl::Progress, "", 5, 140, 120, 10, 0},
         {170, KVCtl::Edit, "", 140, 110, 110, 40, ES_MULTILINE | ES_READONLY | WS_BORDER},
     }});

// Holds one member for each exchanged control, with start values that differ from an untouched
// control, so the test can see that they were carried over.
class SettingsDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    SettingsDlg() : CDialog(IDD_SETTINGS) { }
    int m_count = 10;
    double m_step = 0.25;
    std::string m_name = "grid";
    int m_labels = 1;
    // A zero-based place within the radio group, not a control number: 1 means 110 + 1 = 111,
    // "Black".
    int m_colour = 1;
    int m_kind = 2;
    std::string m_unit = "mGal";
    int m_slider = 30;
    // Filled by the handlers below in the order the notices arrive.
    std::vector<std::string> log;
    CComboBox m_kinds, m_units;
    CListBox m_list;

    // Runs in both directions: members to controls when the dialog opens, controls to members on
    // OK. Each DDV check comes right after the transfer of its own value, so on OK it tests the
    // number or text just read. The order also decides which bad field is reported first: count,
    // then step, then name.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, 120, m_kinds);
        DDX_Control(dx, 121, m_units);
        DDX_Control(dx, 130, m_list);
        DDX_Text(dx, 100, m_count);
        DDV_MinMaxInt(dx, m_count, 1, 50);
        DDX_Text(dx, 101, m_step);
        DDX_Text(dx, 102, m_name);
        DDV_MaxChars(dx, m_name, 8);
        DDX_Check(dx, 103, m_labels);
        DDX_Radio(dx, 110, m_colour);
        DDX_CBIndex(dx, 120, m_kind);
        DDX_CBString(dx, 121, m_unit);
        DDX_Slider(dx, 140, m_slider);
    }
    // The base call comes last because it runs the exchange, and choosing index 2 or the text
    // "mGal" needs lists that already hold their strings. The slider likewise gets its range
    // before the exchange places it at 30.
    BOOL OnInitDialog() override
    {
        // The lists fill before the exchange, as the framework's dialogs do it.
        DDX_Init();
        for (const char* k : {"Linear", "Cubic", "Kriging"}) m_kinds.AddString(k);
        // The combo sorts its strings, so "Eotvos" ends up at index 0 although it is added last.
        // That is why the unit is exchanged by text and the kind by index.
        for (const char* u : {"nT", "mGal", "m", "Eotvos"}) m_units.AddString(u);
        for (int i = 0; i < 6; ++i) m_list.AddString("Line " + std::to_string(i));
        static_cast<CSliderCtrl*>(GetDlgItem(140))->SetRange(0, 100);
        // With 5 in the buddy, one press gives 6 and a second one stays at 6.
        static_cast<CSpinButtonCtrl*>(GetDlgItem(151))->SetRange32(0, 6);
        return CDialog::OnInitDialog();
    }
    // Attaches just the three list members, ahead of the full exchange, so that AddString has a
    // control to fill. DoDataExchange attaches the same members again, so DDX_Control has to
    // accept a member that is already attached.
    void DDX_Init()
    {
        CDataExchange dx(this, FALSE);
        DDX_Control(&dx, 120, m_kinds);
        DDX_Control(&dx, 121, m_units);
        DDX_Control(&dx, 130, m_list);
    }
    // Reads the box after it has toggled itself: it opens checked, so the first click logs "labels
    // 0".
    void OnLabels() { log.push_back("labels " + std::to_string(IsDlgButtonChecked(103))); }
    void OnKind() { log.push_back("kind " + std::to_string(m_kinds.GetCurSel())); }
    void OnUnitEdit() { log.push_back("unit typed"); }
    void OnListSel() { log.push_back("list " + std::to_string(m_list.GetSelCount())); }
    void OnNameChange() { log.push_back("name"); }
    // Horizontal scroll notices come to one handler whichever control sent them, so the control
    // number is checked first. A null bar is passed over.
    void OnHScroll(UINT code, UINT pos, CWnd* bar)
    {
        if (bar && bar->GetDlgCtrlID() == 140)
            log.push_back("slider " + std::to_string(code) + " " + std::to_string(pos));
    }
    void OnVScroll(UINT code, UINT pos, CWnd* bar)
    {
        // Only the thumb position code is logged; a line for another scroll code would upset the
        // fixed start of the log that the test compares.
        if (bar && bar->GetDlgCtrlID() == 151 && code == SB_THUMBPOSITION) log.push_back("spin " + std::to_string(pos));
    }
};
BEGIN_MESSAGE_MAP(SettingsDlg, CDialog)
ON_BN_CLICKED(103, &SettingsDlg::OnLabels)
ON_CBN_SELCHANGE(120, &SettingsDlg::OnKind)
ON_CBN_EDITCHANGE(121, &SettingsDlg::OnUnitEdit)
ON_LBN_SELCHANGE(130, &SettingsDlg::OnListSel)
ON_EN_CHANGE(102, &SettingsDlg::OnNameChange)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()
class ListOwner : public CWnd {
    // Plays the parent of the list and records what it is told. Cell changes arrive as registered
    // messages with the row in WPARAM and the column in LPARAM; clicks and selection changes
    // arrive as notifications with a header.
    DECLARE_MESSAGE_MAP()
public:
    std::vector<std::string> log;
    LRESULT OnCheck(WPARAM r, LPARAM c)
    {
        log.push_back("check " + std::to_string(r) + "," + std::to_string(c));
        return 0;
    }
    LRESULT OnCombo(WPARAM r, LPARAM c)
    {
        log.push_back("combo " + std::to_string(r) + "," + std::to_string(c));
        return 0;
    }
    LRESULT OnEdit(WPARAM r, LPARAM c)
    {
        log.push_back("edit " + std::to_string(r) + "," + std::to_string(c));
        return 0;
    }
    // The cast is valid because the map binds this handler to NM_CLICK alone, whose header is the
    // first part of an NMITEMACTIVATE.
    void OnClick(NMHDR* h, LRESULT*)
    {
        log.push_back("click " + std::to_string(reinterpret_cast<NMITEMACTIVATE*>(h)->iItem));
    }
    void OnChanged(NMHDR* h, LRESULT*)
    {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
        // Item changes are also reported when a row loses its selection. Testing the new state
        // keeps one line for each row that gains it.
        if (nm->uNewState & LVIS_SELECTED) log.push_back("selected " + std::to_string(nm->iItem));
    }
};
// The number 77 must match the control number given to list.Create in the test, or the two
// notifications would not be routed here.
BEGIN_MESSAGE_MAP(ListOwner, CWnd)
ON_REGISTERED_MESSAGE(WM_XLISTCTRL_CHECKBOX_CLICKED, &ListOwner::OnCheck)
ON_REGISTERED_MESSAGE(WM_XLISTCTRL_COMBO_SELECTION, &ListOwner::OnCombo)
ON_REGISTERED_MESSAGE(WM_XLISTCTRL_EDIT_CHANGED, &ListOwner::OnEdit)
ON_NOTIFY(NM_CLICK, 77, &ListOwner::OnClick)
ON_NOTIFY(LVN_ITEMCHANGED, 77, &ListOwner::OnChanged)
END_MESSAGE_MAP()
}  // namespace

// Checks one dialog in three stages: members to controls, input to notices, then refused and
// accepted values on OK.
TEST(Controls, DataExchangeChecksAndTheControlsNotify)
{
    SettingsDlg dlg;
    kvtest::Responder responder;
    responder.ExpectDialog<SettingsDlg>(IDD_SETTINGS, [&responder](SettingsDlg& d) -> std::intptr_t {
        // The members reached the controls.
        EXPECT_EQ(d.GetDlgItemText(100), "10");
        EXPECT_EQ(d.GetDlgItemText(101), "0.25");
        EXPECT_EQ(d.IsDlgButtonChecked(103), 1u);
        // m_colour is 1, so the second button from 110 is the checked one.
        EXPECT_EQ(d.GetCheckedRadioButton(110, 112), 111);
        EXPECT_EQ(d.m_kinds.GetCurSel(), 2);
        EXPECT_EQ(d.m_units.GetWindowText(), "mGal");
        EXPECT_EQ(d.m_units.GetLBText(0), "Eotvos");  // sorted
        EXPECT_EQ(static_cast<CSliderCtrl*>(d.GetDlgItem(140))->GetPos(), 30);
        // Drops whatever filling the controls logged, so the comparison below starts at the first
        // click.
        d.log.clear();

        // Clicks, choices and typing, each with its notice.
        kvtest::ClickItem(&d, 103);
        // No handler is mapped for this button, so the click changes the check without adding to
        // the log.
        kvtest::ClickItem(&d, 112);
        EXPECT_EQ(d.GetCheckedRadioButton(110, 112), 112);
        d.m_kinds.SetCurSel(0);  // set by the program: no notice
        // The letter goes after the existing text, which gives the "mGalx" checked after the
        // dialog closes.
        kvtest::Type(&d.m_units, "x");
        kvtest::ClickAt(&d.m_list, CPoint(10, 5));
        auto* spin = static_cast<CSpinButtonCtrl*>(d.GetDlgItem(151));
        spin->Press(+1);
        EXPECT_EQ(d.GetDlgItemText(150), "6");
        spin->Press(+1);  // at the top of its range
        EXPECT_EQ(d.GetDlgItemText(150), "6");
        kvtest::PressKey(d.GetDlgItem(140), VK_RIGHT);
        // Lets queued notices reach their handlers before the log is read.
        KVPumpMessages();
        const std::vector<std::string> want = {"labels 0", "unit typed", "list 1", "spin 6", "spin 6"};
        // Only the first five lines are compared by position. Taking the smaller of 5 and the
        // log's size keeps the range inside the vector when fewer notices came, so the test
        // reports a difference instead of reading past the end.
        EXPECT_EQ(std::vector<std::string>(d.log.begin(), d.log.begin() + std::min<std::size_t>(5, d.log.size())),
                  want);
        // The slider line is searched for anywhere, as its place in the log does not matter. One
        // step right takes 30 to 31.
        EXPECT_NE(std::find(d.log.begin(), d.log.end(), "slider " + std::to_string(TB_LINEDOWN) + " 31"), d.log.end());

        // Out-of-range and malformed values are refused with the framework's messages; the dialog stays.
        d.SetDlgItemText(100, "51");
        // The answer is queued before the click because the message box opens and waits inside
        // ClickItem.
        responder.Expect("Please enter an integer between 1 and 50.", IDOK);
        kvtest::ClickItem(&d, IDOK);
        EXPECT_FALSE(d.KVEnded());
        // The count must be valid again before the step is tested, since its check comes earlier
        // in the exchange.
        d.SetDlgItemText(100, "12");
        d.SetDlgItemText(101, "1,5");
        responder.Expect("Please enter a number.", IDOK);
        kvtest::ClickItem(&d, IDOK);
        EXPECT_FALSE(d.KVEnded());
        // Blanks around a number are accepted: this reads as 1.5.
        d.SetDlgItemText(101, " 1.5 ");
        // Eleven characters against a limit of eight.
        d.SetDlgItemText(102, "a-long-name");
        responder.Expect("Please enter no more than 8 characters.", IDOK);
        kvtest::ClickItem(&d, IDOK);
        EXPECT_FALSE(d.KVEnded());
        d.SetDlgItemText(102, "survey");
        return IDOK;
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_count, 12);
    EXPECT_DOUBLE_EQ(dlg.m_step, 1.5);
    EXPECT_EQ(dlg.m_name, "survey");
    EXPECT_EQ(dlg.m_labels, 0);
    EXPECT_EQ(dlg.m_colour, 2);
    // Set silently by SetCurSel(0), yet the exchange still reads it: it looks at the control, not
    // at notices.
    EXPECT_EQ(dlg.m_kind, 0);
    EXPECT_EQ(dlg.m_unit, "mGalx");
    EXPECT_EQ(dlg.m_slider, 31);
}

TEST(Controls, EscapeAndTheCloseBoxCancel)
{
    // The first pass presses Escape, the second sends WM_CLOSE; both must end in the same way.
    for (int how = 0; how < 2; ++how) {
        SettingsDlg dlg;
        kvtest::Responder responder;
        responder.ExpectDialog<SettingsDlg>(IDD_SETTINGS, [how](SettingsDlg& d) -> std::intptr_t {
            d.SetDlgItemText(100, "77");  // would not pass the check: Cancel does not exchange
            if (how == 0)
                kvtest::PressKey(&d, VK_ESCAPE);
            else
                d.SendMessage(WM_CLOSE);
            EXPECT_TRUE(d.KVEnded());
            // The dialog has already ended by now, so this value must not replace IDCANCEL as the
            // result.
            return IDOK;
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(dlg.m_count, 10);
    }
}

TEST(Controls, AnUnexpectedDialogFailsAndIsCancelled)
{
    SettingsDlg dlg;
    INT_PTR result = 0;
    // No Responder is set up, so the dialog counts as a test failure, which this macro catches and
    // matches by part of its text. Assigning to a local inside the macro works for the nonfatal
    // form.
    EXPECT_NONFATAL_FAILURE(result = dlg.DoModal(), "unexpected dialog 4000 \"Settings\"");
    EXPECT_EQ(result, IDCANCEL);
}

// Opens check, combo and edit cells by mouse and by call, and compares the full sequence of
// messages the owner receives.
TEST(Controls, ListCellsEditInPlaceAndTellTheOwner)
{
    ListOwner owner;
    owner.Create(nullptr, "owner", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0);
    CListCtrl list;
    ASSERT_TRUE(list.Create(LVS_REPORT | LVS_SINGLESEL | WS_VISIBLE | WS_CHILD, CRect(0, 0, 400, 300), &owner, 77));
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    list.InsertColumn(0, "", LVCFMT_LEFT, 40);
    list.InsertColumn(1, "Channel", LVCFMT_LEFT, 120);
    list.InsertColumn(2, "File 2", LVCFMT_LEFT, 120);
    list.InsertColumn(3, "Level", LVCFMT_RIGHT, 80);
    for (int i = 0; i < 3; ++i) {
        list.InsertItem(i, "");
        list.SetItemText(i, 1, "Ch" + std::to_string(i));
        list.SetCellCheck(i, 0, 0);
        list.SetComboList(i, 2, {"* New Column", "Gravity", "Height"}, 0);
        list.SetItemText(i, 3, std::to_string(i * 10));
        // Column 3 becomes an edit cell, while column 1 stays plain text.
        list.SetCellKind(i, 3, CListCtrl::EditCell);
    }
    list.SetCellEnabled(2, 2, false);
    owner.ShowWindow(SW_SHOW);
    // Takes the point from the list's own layout. Column 0 must give just its cell: the columns
    // add up to 360, so the middle of a whole row would be 180, inside column 2, and the check box
    // would be missed.
    auto at = [&](int row, int col) {
        RECT r;
        list.GetSubItemRect(row, col, LVIR_BOUNDS, r);
        return CRect(r).CenterPoint();
    };
    kvtest::ClickAt(&list, at(1, 0));
    EXPECT_EQ(list.GetCellCheck(1, 0), 1);
    kvtest::ClickAt(&list, at(0, 2));
    ASSERT_NE(list.GetCellEditor(), nullptr);
    // Ending with false discards the edit, so no combo line appears in the log for it.
    list.EndCellEdit(false);
    EXPECT_TRUE(list.StartCellEdit(0, 2));
    auto* combo = qobject_cast<QComboBox*>(list.GetCellEditor()->Widget());
    ASSERT_NE(combo, nullptr);
    // Index 2 is "Height", counting "* New Column" as 0.
    combo->setCurrentIndex(2);
    list.EndCellEdit(true);
    EXPECT_EQ(list.GetItemText(0, 2), "Height");
    EXPECT_EQ(list.GetComboSelection(0, 2), 2);
    EXPECT_FALSE(list.StartCellEdit(2, 2));  // a disabled cell does not open
    EXPECT_TRUE(list.StartCellEdit(2, 3));
    list.GetCellEditor()->SetWindowText("12.5");
    list.EndCellEdit(true);
    EXPECT_EQ(list.GetItemText(2, 3), "12.5");
    // Within one click the check comes first, then the selection, then the click itself. Opening
    // the combo by mouse adds nothing of its own, and the committed edits report row and column:
    // "edit 2,3" is row 2, column 3.
    const std::vector<std::string> want = {"check 1,0", "selected 1", "click 1", "selected 0",
                                           "click 0",   "combo 0,2",  "edit 2,3"};
    EXPECT_EQ(owner.log, want);
}

namespace {
const KVDialogResource progressDialog({IDD_PROGRESS,
                                       "Working",
                                       160,
                                       50,
                                       "MS Sans Serif",
                                       8,
                                       0,
                                       {
                                           {160, KVCtl::Progress, "", 5, 5, 150, 10, 0},
                                           {IDCANCEL, KVCtl::PushButton, "Cancel", 55, 30, 50, 14, WS_TABSTOP},
                                       }});

// A dialog whose worker reports each step by a send; the dialog waits for it before it ends.
class ProgressDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    ProgressDlg() : CDialog(IDD_PROGRESS) { }
    CWorkerThread worker;
    // Atomic because the dialog's thread sets it while the worker reads it between sends.
    std::atomic<bool> cancel{false};
    // A plain int is enough, as OnStep runs on the thread that owns the window, not on the worker.
    int steps = 0;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The handle is taken here and copied into the worker, which then needs no call on the
        // window object to send.
        HWND self = GetSafeHwnd();
        worker.Start([this, self] {
            // Each send returns only after OnStep has handled it, so at most one step is under
            // way, and a cancel takes effect before the next one.
            for (int i = 1; i <= 50 && !cancel; ++i) ::SendMessage(self, UM_STEP, WPARAM(i), 0);
        });
        return TRUE;
    }
    LRESULT OnStep(WPARAM i, LPARAM)
    {
        ++steps;
        // Step i shows as i * 2, so the 50th step stands at 100.
        static_cast<CProgressCtrl*>(GetDlgItem(160))->SetPos(int(i) * 2);
        return 0;
    }
    // The order matters: the flag stops further steps, the wait lets the worker leave its current
    // send, and only then may the window close. Closing first would take away the window the
    // worker is sending to.
    void OnCancel() override
    {
        cancel = true;
        worker.Wait();
        CDialog::OnCancel();
    }
};
BEGIN_MESSAGE_MAP(ProgressDlg, CDialog)
ON_MESSAGE(UM_STEP, &ProgressDlg::OnStep)
END_MESSAGE_MAP()

const KVDialogResource pageA({IDD_PAGE_A,
                              "Axes",
                              150,
                              80,
                              "MS Sans Serif",
                              8,
                              0,
                              {{200, KVCtl::Edit, "", 5, 5, 60, 14, WS_BORDER | WS_TABSTOP}}});
const KVDialogResource pageB({IDD_PAGE_B,
                              "Labels",
                              150,
                              60,
                              "MS Sans Serif",
                              8,
                              0,
                              {{210, KVCtl::CheckBox, "Show", 5, 5, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP}}});

class AxesPage : public CPropertyPage {
public:
    AxesPage() : CPropertyPage(IDD_PAGE_A) { }
    int ticks = 5;
    // Counts OnApply calls, to tell an Apply press from the closing OK.
    int applied = 0;
    void DoDataExchange(CDataExchange* dx) override
    {
        // The range check runs when the page is left as well as on OK, so a bad count keeps the
        // sheet on this page.
        DDX_Text(dx, 200, ticks);
        DDV_MinMaxInt(dx, ticks, 1, 20);
    }
    BOOL OnApply() override
    {
        ++applied;
        return CPropertyPage::OnApply();
    }
};
class LabelsPage : public CPropertyPage {
public:
    LabelsPage() : CPropertyPage(IDD_PAGE_B) { }
    int show = 0;
    void DoDataExchange(CDataExchange* dx) override { DDX_Check(dx, 210, show); }
};
}  // namespace

TEST(Controls, ADialogWaitingForItsWorkerDoesNotDeadlock)
{
    ProgressDlg dlg;
    kvtest::Responder responder;
    responder.ExpectDialog<ProgressDlg>(IDD_PROGRESS, [](ProgressDlg& d) -> std::intptr_t {
        // The worker is blocked in its sends until this wait runs them.
        EXPECT_EQ(d.worker.Wait(10000), WAIT_OBJECT_0);
        // The count proves that the sends were handled during the wait, not merely that the thread
        // ended.
        EXPECT_EQ(d.steps, 50);
        EXPECT_EQ(static_cast<CProgressCtrl*>(d.GetDlgItem(160))->GetPos(), 100);
        return IDCANCEL;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(Controls, PropertySheetsActivateValidateAndApply)
{
    AxesPage axes;
    LabelsPage labels;
    CPropertySheet sheet("Plot Settings");
    // The order of adding sets the indices: axes is 0, labels is 1.
    sheet.AddPage(&axes);
    sheet.AddPage(&labels);
    kvtest::Responder responder;
    // A sheet has no dialog number of its own, so it is expected as 0 and by its class.
    responder.ExpectDialog<CPropertySheet>(
        0,
        [&](CPropertySheet& s) -> std::intptr_t {
            EXPECT_EQ(s.GetActiveIndex(), 0);
            EXPECT_EQ(axes.GetDlgItemText(200), "5");
            EXPECT_FALSE(labels.IsWindow());  // pages are made when first shown
            axes.SetDlgItemText(200, "40");
            // Leaving a page with a bad value is refused with its message.
            responder.Expect("Please enter an integer between 1 and 20.", IDOK);
            EXPECT_FALSE(s.SetActivePage(1));
            EXPECT_EQ(s.GetActiveIndex(), 0);
            axes.SetDlgItemText(200, "8");
            EXPECT_TRUE(s.SetActivePage(1));
            labels.CheckDlgButton(210, 1);
            // Marks the page as changed before Apply is pressed.
            labels.SetModified();
            s.PressButton(ID_APPLY_NOW);
            EXPECT_EQ(axes.applied, 1);
            EXPECT_FALSE(s.KVEnded());
            return IDOK;
        },
        "sheet");
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(axes.ticks, 8);
    EXPECT_EQ(labels.show, 1);
    // Once for the Apply button and once more for the OK that closes the sheet.
    EXPECT_EQ(axes.applied, 2);
}

TEST(Controls, EditsReportSelectionAndCaretAndListsCarryRowChecksAndItemData)
{
    CWnd parent;
    ASSERT_TRUE(parent.Create(nullptr, "p", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 300), nullptr, 0));
    CEdit single, multi;
    ASSERT_TRUE(single.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 200, 20), &parent, 1));
    ASSERT_TRUE(multi.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 30, 200, 100), &parent, 2));
    single.SetWindowText("Bouguer 2.67");
    // Positions count from 0 and the end is exclusive: 8 to 12 covers "2.67".
    single.SetSel(8, 12);
    int a = 0, b = 0;
    single.GetSel(a, b);
    EXPECT_EQ(a, 8);
    EXPECT_EQ(b, 12);
    single.ReplaceSel("2.20");
    EXPECT_EQ(single.GetWindowText(), "Bouguer 2.20");
    // The caret ends behind the inserted text: 8 + 4 = 12.
    EXPECT_EQ(single.GetCaretIndex(), 12);
    multi.SetWindowText("L10\r\nL20\r\nL30");
    EXPECT_EQ(multi.GetLineCount(), 3);
    EXPECT_EQ(multi.GetWindowText(), "L10\r\nL20\r\nL30");
    // The line end counts as two characters, so "L10" and its end fill 0 to 4 and position 5 is
    // the first of "L20".
    EXPECT_EQ(multi.LineFromChar(5), 1);
    multi.SetReadOnly();
    EXPECT_TRUE(multi.IsReadOnly());

    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 110, 100, 200), &parent, 3));
    combo.AddString("UTM");
    // AddString returns the new index, here 1, because this combo does not sort.
    combo.SetItemData(combo.AddString("Lambert"), 42);
    EXPECT_EQ(combo.GetItemData(1), 42u);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    // Starting at -1 searches from the top. The exact search ignores case, and SelectString below
    // accepts a beginning of the text.
    EXPECT_EQ(combo.FindStringExact(-1, "lambert"), 1);
    EXPECT_EQ(combo.SelectString(-1, "UT"), 0);

    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 140, 300, 300), &parent, 4));
    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    list.InsertColumn(0, "Algorithm", LVCFMT_LEFT, 200);
    for (const char* n : {"Theoretical (Latitude)", "Free Air", "Tidal", "Bouguer"})
        list.InsertItem(list.GetItemCount(), n);
    list.SetCheck(2);
    EXPECT_TRUE(list.GetCheck(2));
    EXPECT_FALSE(list.GetCheck(1));
    // The check is held as a state image number in bits 12 to 15: 1 is unchecked, 2 is checked.
    EXPECT_EQ(list.GetItemState(2, LVIS_STATEIMAGEMASK), 2u << 12);
    list.SetItemData(3, 7);
    EXPECT_EQ(list.GetItemData(3), 7u);
    list.DeleteItem(0);
    EXPECT_EQ(list.GetItemText(0, 0), "Free Air");
    // "Tidal" moved from row 2 to row 1 and its check moved with it.
    EXPECT_TRUE(list.GetCheck(1));
}
