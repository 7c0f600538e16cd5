// What the dialog facilities refuse: tables that do not exist or have no size, controls that are not
// there, odd track limits, and calls on windows that were never made. Each fails clearly, none crashes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <tuple>

#include "kv/testing/responder.h"
#include "kv/ui/app.h"
#include "kv/ui/datetime.h"
#include "kv/ui/dialog.h"
#include "kv/ui/listctrl.h"
#include "kv/ui/richedit.h"
#include "kv/ui/system.h"

namespace {

constexpr int IDD_EMPTY = 9101, IDD_NEGATIVE = 9102, IDD_ODD_LIMITS = 9103, IDD_UNREGISTERED = 9199;
// The width is 0; the height alone does not make a usable size.
const KVDialogResource emptyDialog({IDD_EMPTY, "Empty", 0, 40, "MS Sans Serif", 8, WS_CAPTION, {}});
// The dialog's own size is valid here; the width of -20 on its one control is enough to refuse the
// whole table.
const KVDialogResource negativeDialog({IDD_NEGATIVE,
                                       "Negative",
                                       100,
                                       40,
                                       "MS Sans Serif",
                                       8,
                                       WS_CAPTION,
                                       {{1001, KVCtl::Edit, "", 5, 5, -20, 12, WS_BORDER}}});
// Serves two tests: CMissingDlg needs a dialog holding only control 1001, and CLimitsDlg needs one
// with a sizing frame.
const KVDialogResource limitsDialog({IDD_ODD_LIMITS,
                                     "Limits",
                                     100,
                                     60,
                                     "MS Sans Serif",
                                     8,
                                     WS_CAPTION | WS_THICKFRAME | WS_VISIBLE,
                                     {{1001, KVCtl::Edit, "", 5, 5, 60, 12, WS_BORDER}}});

// Tries each bad number both modally and modelessly, as the two report failure differently: -1
// from DoModal, FALSE from Create. The null handle shows that no window was left behind.
TEST(DialogRefusals, TablesThatCannotMakeADialogAreRefused)
{
    kvtest::Responder responder;  // nothing may be asked
    for (UINT id : {UINT(IDD_UNREGISTERED), UINT(IDD_EMPTY), UINT(IDD_NEGATIVE)}) {
        SCOPED_TRACE(id);
        CDialog modal(id);
        EXPECT_EQ(modal.DoModal(), -1);
        EXPECT_EQ(modal.GetSafeHwnd(), nullptr);
        CDialog modeless;
        EXPECT_FALSE(modeless.Create(id));
        EXPECT_EQ(modeless.GetSafeHwnd(), nullptr);
    }
    EXPECT_TRUE(responder.Done());
}

// Exchanges with controls 4242 and 4243, which its table does not have.
class CMissingDlg : public CDialog {
public:
    CMissingDlg() : CDialog(IDD_ODD_LIMITS) { }
    // Neither start value equals what a missing control reads as, "" or 0, so a stray write would
    // show.
    std::string m_text = "kept";
    int m_check = 1;
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, 4242, m_text);
        DDX_Check(dx, 4243, m_check);
    }
};

TEST(DialogRefusals, ControlsThatAreNotThereChangeNothing)
{
    CMissingDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_ODD_LIMITS));
    EXPECT_EQ(dlg.GetDlgItem(4242), nullptr);
    dlg.SetDlgItemText(4242, "x");
    dlg.CheckDlgButton(4243, 1);
    EXPECT_EQ(dlg.GetDlgItemText(4242), "");
    EXPECT_EQ(dlg.IsDlgButtonChecked(4243), 0u);
    // Starts as TRUE so that the FALSE checked below must come from the call.
    BOOL translated = TRUE;
    EXPECT_EQ(dlg.GetDlgItemInt(4242, &translated), 0u);
    EXPECT_FALSE(translated);
    // The exchange as a whole succeeds although neither control exists, and the members keep their
    // values.
    EXPECT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_text, "kept");
    EXPECT_EQ(dlg.m_check, 1);
    EXPECT_FALSE(dlg.MapDialogRect(nullptr));
}

// A window that asks for a minimum above its maximum, and one below nothing.
class CLimitsDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CLimitsDlg() : CDialog(IDD_ODD_LIMITS) { }
    // The default minimum lies above the maximum on both axes; the test replaces the pair for its
    // second window.
    POINT m_min{500, 300}, m_max{100, 100};
    void OnGetMinMaxInfo(MINMAXINFO* mm)
    {
        mm->ptMinTrackSize = m_min;
        mm->ptMaxTrackSize = m_max;
    }
    // Reports each point as the bottom right corner of the frame, so a press anywhere inside
    // starts a resize.
    LRESULT OnNcHitTest(CPoint) { return HTBOTTOMRIGHT; }
};
BEGIN_MESSAGE_MAP(CLimitsDlg, CDialog)
ON_WM_GETMINMAXINFO()
ON_WM_NCHITTEST()
END_MESSAGE_MAP()

void dragBy(CWnd* wnd, QPoint by)
{
    // Sends a press, a move and a release straight to the widget. The loop builds each event just
    // before sending it, so the local position is worked out from where the window is by then.
    QWidget* w = wnd->Widget();
    const QPoint start = w->mapToGlobal(QPoint(5, 5));
    for (auto [type, at, held] : {std::tuple{QEvent::MouseButtonPress, start, Qt::MouseButtons(Qt::LeftButton)},
                                  std::tuple{QEvent::MouseMove, start + by, Qt::MouseButtons(Qt::LeftButton)},
                                  std::tuple{QEvent::MouseButtonRelease, start + by, Qt::MouseButtons()}}) {
        // A move names no button as its cause but lists the left one as held; the release names
        // the left button and lists none as held.
        QMouseEvent e(type, QPointF(w->mapFromGlobal(at)), QPointF(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}

// Drags the corner far inwards, so the limits alone decide the size that remains.
TEST(DialogRefusals, OddTrackLimitsKeepASizeThatCanBeShown)
{
    CLimitsDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_ODD_LIMITS));
    dragBy(&dlg, QPoint(-400, -400));
    CRect r;
    dlg.GetWindowRect(&r);
    EXPECT_EQ(r.Width(), 500) << "a maximum below the minimum yields to it";
    EXPECT_EQ(r.Height(), 300);

    CLimitsDlg loose;
    loose.m_min = POINT{-50, -50};
    loose.m_max = POINT{-10, -10};
    ASSERT_TRUE(loose.Create(IDD_ODD_LIMITS));
    // With both limits below zero no exact size is fixed; the client area just must not turn
    // negative.
    dragBy(&loose, QPoint(-2000, -2000));
    loose.GetClientRect(&r);
    EXPECT_GE(r.Width(), 0);
    EXPECT_GE(r.Height(), 0);
}

// Calls methods on objects that have no window and expects a plain null, FALSE, zero or empty
// answer.
TEST(DialogRefusals, WindowsThatWereNeverMadeAnswerEmpty)
{
    CWnd none;
    EXPECT_EQ(none.SetIcon(nullptr, TRUE), nullptr);
    EXPECT_EQ(none.GetIcon(FALSE), nullptr);
    EXPECT_EQ(none.GetSystemMenu(FALSE), nullptr);
    EXPECT_FALSE(none.SetForegroundWindow());

    CRichEditCtrl rich;
    rich.SetWindowText("x");
    rich.SetSel(0, -1);
    // Text set before there is a window is not kept, unlike the wizard buttons further down.
    EXPECT_EQ(rich.GetWindowText(), "");
    CHARFORMAT cf;
    EXPECT_FALSE(rich.SetSelectionCharFormat(cf));
    EXPECT_EQ(rich.GetSelectionCharFormat(cf), 0u);

    CMonthCalCtrl cal;
    SYSTEMTIME t;
    EXPECT_FALSE(cal.GetCurSel(&t));
    EXPECT_FALSE(cal.SetCurSel(t));

    CListCtrl list;
    EXPECT_FALSE(list.SetItemCount(10));
    EXPECT_EQ(list.GetItemCount(), 0);
    HDITEM h;
    // The header object is used without a null test, so GetHeaderCtrl must return one even when
    // the list has no window.
    EXPECT_FALSE(list.GetHeaderCtrl()->SetItem(0, &h));

    CPropertySheet sheet("Wizard");
    // The sheet has no pages, so index 3 is out of range.
    EXPECT_FALSE(sheet.SetActivePage(3));
    sheet.SetWizardButtons(PSWIZB_NEXT);  // before the window: kept for it
    EXPECT_EQ(sheet.KVWizardButtons(), PSWIZB_NEXT);

    ICONINFO noColour;
    EXPECT_EQ(CreateIconIndirect(&noColour), nullptr);
    EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
    EXPECT_EQ(KVIconSize(nullptr), CSize());
}

}  // namespace
