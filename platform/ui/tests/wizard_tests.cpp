// Property sheets in wizard mode: the pages in order, the buttons each step enables, a step that refuses
// to move on, and the finish code.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QWidget>

#include <string>
#include <vector>

#include "kv/testing/responder.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/dialog.h"

namespace {

// The numbers do not set the order of the steps; the AddPage calls do. A step can also be named by
// its dialog id as the answer to Next.
constexpr int IDD_STEP1 = 107, IDD_STEP2 = 4010, IDD_STEP3 = 4011;
constexpr int IDC_MIN_LAT = 4082, IDC_MAX_LAT = 4083, IDC_GRID_FILE = 4097;

// The caption matters: the sheet takes it as its window title while this step is active.
const KVDialogResource step1({IDD_STEP1,
                              "Step1: Set Region: Regional Topography Grid Wizard",
                              200,
                              80,
                              "MS Sans Serif",
                              8,
                              WS_CHILD,
                              {
                                  {-1, KVCtl::Static, "Minimum Latitude", 7, 7, 60, 8},
                                  {IDC_MIN_LAT, KVCtl::Edit, "", 80, 7, 60, 12, WS_BORDER},
                                  {-1, KVCtl::Static, "Maximum Latitude", 7, 25, 60, 8},
                                  {IDC_MAX_LAT, KVCtl::Edit, "", 80, 25, 60, 12, WS_BORDER},
                              }});
const KVDialogResource step2({IDD_STEP2,
                              "Step 2: Load Data from DEM file: Regional Topography Grid Wizard",
                              200,
                              60,
                              "MS Sans Serif",
                              8,
                              WS_CHILD,
                              {{-1, KVCtl::Static, "Source", 7, 7, 60, 8}}});
// The edit is read-only, so its text can come only from the program, as the test does with
// SetDlgItemText.
const KVDialogResource step3({IDD_STEP3,
                              "Step3: Prepare Grid: Regional Topography Grid Wizard",
                              200,
                              60,
                              "MS Sans Serif",
                              8,
                              WS_CHILD,
                              {{IDC_GRID_FILE, KVCtl::Edit, "", 7, 7, 150, 12, WS_BORDER | ES_READONLY}}});

// One trace is shared by the three pages, so their events form a single sequence.
struct Trace {
    std::vector<std::string> events;
};

class CStep1 : public CPropertyPage {
public:
    explicit CStep1(Trace& t) : CPropertyPage(IDD_STEP1), m_trace(t) { }
    double m_minLat = 0, m_maxLat = 0;
    // Works in both directions: UpdateData(TRUE) reads the edits into the members,
    // UpdateData(FALSE) writes the members to the edits.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, IDC_MIN_LAT, m_minLat);
        DDX_Text(dx, IDC_MAX_LAT, m_maxLat);
    }
    BOOL OnSetActive() override
    {
        m_trace.events.push_back("active 1");
        // Set on each activation, because coming back from a later step finds that step's buttons
        // still in force.
        static_cast<CPropertySheet*>(GetParent())->SetWizardButtons(PSWIZB_NEXT);
        return CPropertyPage::OnSetActive();
    }
    // Reads the edits first, so the check sees what is typed now. -1 keeps the wizard here: 10 and
    // 10.00005 differ by 0.00005, under the limit of 0.0001, while 10 and 11 pass. A maximum below
    // the minimum is refused too.
    LRESULT OnWizardNext() override
    {
        UpdateData(TRUE);
        if (m_maxLat - m_minLat < 0.0001) {
            AfxMessageBox("Check settings for covered area");
            return -1;
        }
        return CPropertyPage::OnWizardNext();
    }
    Trace& m_trace;
};

class CStep2 : public CPropertyPage {
public:
    explicit CStep2(Trace& t) : CPropertyPage(IDD_STEP2), m_trace(t) { }
    // The answer to Next: 0 goes to the following page, a page's dialog id jumps to that page, and
    // an id that no page has stays. It is read at each press, so a test can change it while the
    // sheet runs.
    LRESULT m_next = 0;
    BOOL OnSetActive() override
    {
        m_trace.events.push_back("active 2");
        GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
        return TRUE;
    }
    // Runs when the step is left in either direction, by Back as well as by Next.
    BOOL OnKillActive() override
    {
        m_trace.events.push_back("leave 2");
        return CPropertyPage::OnKillActive();
    }
    LRESULT OnWizardNext() override { return m_next; }
    Trace& m_trace;
};

class CStep3 : public CPropertyPage {
public:
    explicit CStep3(Trace& t) : CPropertyPage(IDD_STEP3), m_trace(t) { }
    BOOL OnSetActive() override
    {
        m_trace.events.push_back("active 3");
        GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
        return TRUE;
    }
    // FALSE keeps the sheet open. "finish" is logged only past the check, so a refused press
    // leaves no event.
    BOOL OnWizardFinish() override
    {
        if (GetDlgItemText(IDC_GRID_FILE).empty()) {
            AfxMessageBox("Specify output grid file name");
            return FALSE;
        }
        m_trace.events.push_back("finish");
        return TRUE;
    }
    Trace& m_trace;
};

// The order of the members matters: the pages hold a reference to trace, and the sheet is given
// pointers to the pages. Destruction runs backwards, so the sheet goes before its pages and the
// pages before the trace.
struct Wizard {
    Trace trace;
    CStep1 p1{trace};
    CStep2 p2{trace};
    CStep3 p3{trace};
    CPropertySheet sheet{"Wizard"};
    // The order of these calls gives the page indexes 0, 1 and 2 that the tests use.
    Wizard()
    {
        sheet.AddPage(&p1);
        sheet.AddPage(&p2);
        sheet.AddPage(&p3);
        sheet.SetWizardMode();
    }
};

// Compares the whole label, ampersand included, so "&Next >" matches and "Next >" does not.
// Returns null when there is no such button.
QPushButton* button(CPropertySheet& s, const char* text)
{
    for (QPushButton* b : s.Widget()->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// isVisibleTo asks whether the button would show if the sheet did, so the answer does not depend
// on the sheet being on screen. A missing button counts as not offered.
bool shownAndEnabled(CPropertySheet& s, const char* text)
{
    QPushButton* b = button(s, text);
    return b && b->isVisibleTo(s.Widget()) && b->isEnabled();
}

TEST(Wizard, ThreeStepsRunInOrderAndEndWithTheFinishCode)
{
    kvtest::Responder responder;
    Wizard w;
    // Queued before DoModal, which runs the callback while the sheet is up. The returned
    // ID_WIZFINISH acts as a press of Finish, so OnWizardFinish still runs and logs "finish" last.
    responder.ExpectDialog<CPropertySheet>(
        0,
        [&](CPropertySheet& s) -> std::intptr_t {
            // Step 1: only Next; the step's caption is the window's.
            EXPECT_EQ(s.GetActiveIndex(), 0);
            EXPECT_EQ(s.Widget()->windowTitle().toStdString(), "Step1: Set Region: Regional Topography Grid Wizard");
            EXPECT_FALSE(shownAndEnabled(s, "< &Back"));
            EXPECT_TRUE(shownAndEnabled(s, "&Next >"));
            EXPECT_FALSE(shownAndEnabled(s, "Finish"));
            // A span below the limit keeps the wizard on step 1.
            s.GetPage(0)->SetDlgItemText(IDC_MIN_LAT, "10");
            s.GetPage(0)->SetDlgItemText(IDC_MAX_LAT, "10.00005");
            button(s, "&Next >")->click();
            EXPECT_EQ(s.GetActiveIndex(), 0);
            s.GetPage(0)->SetDlgItemText(IDC_MAX_LAT, "11");
            button(s, "&Next >")->click();
            EXPECT_EQ(s.GetActiveIndex(), 1);
            EXPECT_TRUE(shownAndEnabled(s, "< &Back"));
            // Back returns to step 1, Next goes on again.
            button(s, "< &Back")->click();
            EXPECT_EQ(s.GetActiveIndex(), 0);
            button(s, "&Next >")->click();
            button(s, "&Next >")->click();
            EXPECT_EQ(s.GetActiveIndex(), 2);
            // Step 3 shows Finish in place of Next; without a file name it stays.
            EXPECT_FALSE(shownAndEnabled(s, "&Next >"));
            EXPECT_TRUE(shownAndEnabled(s, "Finish"));
            button(s, "Finish")->click();
            // The edit was empty, so OnWizardFinish refused and the sheet must still be running.
            EXPECT_FALSE(s.KVEnded());
            s.GetPage(2)->SetDlgItemText(IDC_GRID_FILE, "/tmp/region.tgq");
            return ID_WIZFINISH;
        },
        "sheet");
    // The boxes come up inside the sheet's run, so their answers must be queued before DoModal
    // too, in the order in which they appear.
    responder.Expect("Check settings for covered area", IDOK);
    responder.Expect("Specify output grid file name", IDOK);
    EXPECT_EQ(w.sheet.DoModal(), ID_WIZFINISH);
    // The member still holds the value read at the last accepted Next, after the sheet has closed.
    EXPECT_DOUBLE_EQ(w.p1.m_maxLat, 11);
    // Step 2 is entered twice, left once by Back and once by Next. The refused Next on step 1 and
    // the refused Finish add nothing.
    EXPECT_EQ(w.trace.events, (std::vector<std::string>{"active 1", "active 2", "leave 2", "active 1", "active 2",
                                                        "leave 2", "active 3", "finish"}));
    // Checks that both message boxes did appear; an answer left unused would mean a refusal
    // without its message.
    EXPECT_TRUE(responder.Done());
}

TEST(Wizard, RefusedStepsAndButtonsStayPut)
{
    kvtest::Responder responder;
    Wizard w;
    responder.ExpectDialog<CPropertySheet>(
        0,
        [&](CPropertySheet& s) -> std::intptr_t {
            // Back is disabled on step 1, so pressing it does nothing; Finish is not offered yet.
            s.PressButton(ID_WIZBACK);
            // PressButton goes by id and not through a visible button, so the sheet itself has to
            // turn down what the step does not offer.
            s.PressButton(ID_WIZFINISH);
            EXPECT_EQ(s.GetActiveIndex(), 0);
            EXPECT_FALSE(s.KVEnded());
            // The minimum stays at its initial 0, so a maximum of 1 is enough to pass the check.
            s.GetPage(0)->SetDlgItemText(IDC_MAX_LAT, "1");
            s.PressButton(ID_WIZNEXT);
            EXPECT_EQ(s.GetActiveIndex(), 1);
            // A step naming a page that does not exist stays; one naming step 3 jumps there.
            w.p2.m_next = 9999;
            s.PressButton(ID_WIZNEXT);
            EXPECT_EQ(s.GetActiveIndex(), 1);
            w.p2.m_next = IDD_STEP3;
            s.PressButton(ID_WIZNEXT);
            EXPECT_EQ(s.GetActiveIndex(), 2);
            return IDCANCEL;
        },
        "sheet");
    EXPECT_EQ(w.sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(std::count(w.trace.events.begin(), w.trace.events.end(), "finish"), 0);

    // Escape and the close box cancel the wizard, whatever step it is on.
    for (bool escape : {true, false}) {
        // A new wizard for each round, since one that has ended cannot show the next way of
        // closing.
        Wizard again;
        responder.ExpectDialog<CPropertySheet>(
            0,
            [&](CPropertySheet& s) -> std::intptr_t {
                if (escape) {
                    kvtest::PressKey(&s, VK_ESCAPE);
                } else {
                    QCloseEvent close;
                    // sendEvent returns only after the event is handled, so the result can be
                    // checked at once.
                    QApplication::sendEvent(s.Widget(), &close);
                }
                // Checked before the callback returns, so the key or the close event ended the
                // sheet and not the IDCANCEL below.
                EXPECT_TRUE(s.KVEnded());
                return IDCANCEL;
            },
            "sheet");
        EXPECT_EQ(again.sheet.DoModal(), IDCANCEL) << (escape ? "Escape" : "close box");
    }

    CPropertySheet empty("Wizard");
    empty.SetWizardMode();
    // No answer is queued for this sheet: DoModal has to return -1 without starting its loop.
    EXPECT_EQ(empty.DoModal(), -1) << "a wizard without pages cannot run";
}

}  // namespace
