/*
 * Exercises window message dispatch through real CWnd objects and checks what the handlers
 * recorded. The windows in the unnamed namespace append to public vectors as messages reach them,
 * and each window test compares those vectors or the returned results with expected values.
 * Handlers for sent messages run within the call, while posted texts and timer ticks need the test
 * to pump. The cross-thread tests post and send from a worker to a window on the test's thread, so
 * pumping or waiting there is what lets the worker's sends finish. The last test covers message
 * boxes, with and without a scripted responder.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "kv/prompt.h"
#include "kv/testing/responder.h"
#include "kv/ui/app.h"
#include "kv/ui/wnd.h"

namespace {
constexpr UINT UM_A = WM_USER + 1, UM_B = WM_USER + 2, UM_TEXT_IN = WM_USER + 3, UM_SENT = WM_USER + 4;

// Base and derived handlers write to the same log, so one comparison shows both which class
// handled a message and in what order.
class BaseWnd : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    std::vector<std::string> log;
    LRESULT OnA(WPARAM w, LPARAM)
    {
        log.push_back("base A " + std::to_string(w));
        return 1;
    }
    LRESULT OnB(WPARAM, LPARAM)
    {
        log.push_back("base B");
        return 2;
    }
    void OnSave() { log.push_back("save"); }
};
BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
ON_MESSAGE(UM_A, &BaseWnd::OnA)
ON_MESSAGE(UM_B, &BaseWnd::OnB)
ON_COMMAND(100, &BaseWnd::OnSave)
END_MESSAGE_MAP()

class DerivedWnd : public BaseWnd {
    DECLARE_MESSAGE_MAP()
public:
    LRESULT OnB2(WPARAM, LPARAM)
    {
        log.push_back("derived B");
        return 20;
    }
    void OnRange(UINT id) { log.push_back("range " + std::to_string(id)); }
    void OnUpdate(CCmdUI* ui)
    {
        ui->Enable(FALSE);
        ui->SetCheck(1);
        ui->SetText("Saved");
    }
    void OnClicked() { log.push_back("clicked 7"); }
    void OnChange() { log.push_back("changed 7"); }
    void OnListClick(NMHDR* hdr, LRESULT* result)
    {
        log.push_back("notify " + std::to_string(hdr->idFrom));
        *result = 5;
    }
    // Handling the message here replaces the default action, so the window is destroyed only
    // because Default() passes WM_CLOSE on.
    void OnClose()
    {
        log.push_back("close");
        Default();
    }
    void OnTimer(UINT_PTR id) { ticks.push_back(id); }
    std::vector<UINT_PTR> ticks;
};
// Lookup starts here and falls back to BaseWnd's map. UM_B therefore stops at OnB2 and never
// reaches OnB, while UM_A and command 100 find their handlers in the base. The update entry for
// 100 is separate from the command entry with the same ID.
BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
ON_MESSAGE(UM_B, &DerivedWnd::OnB2)
ON_COMMAND_RANGE(200, 210, &DerivedWnd::OnRange)
ON_UPDATE_COMMAND_UI(100, &DerivedWnd::OnUpdate)
ON_BN_CLICKED(7, &DerivedWnd::OnClicked)
ON_EN_CHANGE(7, &DerivedWnd::OnChange)
ON_NOTIFY(NM_CLICK, 1002, &DerivedWnd::OnListClick)
ON_WM_CLOSE()
ON_WM_TIMER()
END_MESSAGE_MAP()

// Records the order of everything that arrives, sent or posted, from any thread.
class OrderWnd : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    std::vector<std::string> texts;
    std::vector<int> sent;
    std::vector<std::string> order;
    // The parameter carries a pointer to characters; emplace_back copies them, so the record
    // doesn't depend on the message's buffer afterwards.
    LRESULT OnText(WPARAM, LPARAM l)
    {
        texts.emplace_back(reinterpret_cast<const char*>(l));
        order.push_back("post");
        return 0;
    }
    // Doubling the argument lets a sender match the answer to its own request: sending 7 returns
    // 14.
    LRESULT OnSent(WPARAM w, LPARAM)
    {
        sent.push_back(int(w));
        order.push_back("send");
        return LRESULT(w) * 2;
    }
};
BEGIN_MESSAGE_MAP(OrderWnd, CWnd)
ON_MESSAGE(UM_TEXT_IN, &OrderWnd::OnText)
ON_MESSAGE(UM_SENT, &OrderWnd::OnSent)
END_MESSAGE_MAP()
}  // namespace

TEST(MessageMaps, DerivedEntriesGoFirstAndTheBaseTakesTheRest)
{
    DerivedWnd w;
    ASSERT_TRUE(w.Create(nullptr, "w", 0, CRect(0, 0, 50, 50), nullptr, 0));
    EXPECT_EQ(w.SendMessage(UM_A, 3), 1);
    EXPECT_EQ(w.SendMessage(UM_B), 20);
    EXPECT_EQ(w.SendMessage(WM_USER + 99), 0);  // nobody takes it
    w.SendMessage(WM_COMMAND, 100);
    w.SendMessage(WM_COMMAND, 204);
    w.SendMessage(WM_COMMAND, 211);  // outside the range
    // A control's notice: WM_COMMAND with the code in the high word.
    w.SendMessage(WM_COMMAND, MAKEWPARAM(7, BN_CLICKED), 1);
    // BN_CLICKED is 0, so the previous message's wParam is plain 7; here the high word is
    // EN_CHANGE, and that alone selects OnChange for the same control ID.
    w.SendMessage(WM_COMMAND, MAKEWPARAM(7, EN_CHANGE), 1);
    NMHDR hdr{nullptr, 1002, NM_CLICK};
    EXPECT_EQ(w.SendMessage(WM_NOTIFY, 1002, reinterpret_cast<LPARAM>(&hdr)), 5);
    // UM_A + 98 and command 211 leave no entry, which is how the log proves that neither ran a
    // handler.
    const std::vector<std::string> want = {"base A 3",  "derived B", "save",       "range 204",
                                           "clicked 7", "changed 7", "notify 1002"};
    EXPECT_EQ(w.log, want);

    CCmdUI ui;
    ui.m_nID = 100;
    // The result tells whether an update handler ran: true here, false for ID 205 below, whose
    // state comes from the command range instead.
    EXPECT_TRUE(ui.DoUpdate(&w, true));
    EXPECT_FALSE(ui.enabled);
    EXPECT_EQ(ui.checked, 1);
    EXPECT_EQ(ui.text, "Saved");
    // Without an update handler: enabled while a command handler exists, greyed when none does.
    CCmdUI handled, orphan;
    handled.m_nID = 205;
    orphan.m_nID = 300;
    EXPECT_FALSE(handled.DoUpdate(&w, true));
    EXPECT_TRUE(handled.enabled);
    orphan.DoUpdate(&w, true);
    EXPECT_FALSE(orphan.enabled);

    // WM_CLOSE whose handler asks for the default destroys the window.
    w.SendMessage(WM_CLOSE);
    EXPECT_EQ(w.log.back(), "close");
    EXPECT_FALSE(w.IsWindow());
    EXPECT_EQ(w.Widget(), nullptr);
}

TEST(MessageMaps, TimersDeliverUntilKilled)
{
    DerivedWnd w;
    ASSERT_TRUE(w.Create(nullptr, "w", 0, CRect(0, 0, 10, 10), nullptr, 0));
    w.SetTimer(1, 5);
    ASSERT_TRUE(KVPumpUntil([&] { return w.ticks.size() >= 3; }, 3000));
    EXPECT_TRUE(w.KillTimer(1));
    EXPECT_FALSE(w.KillTimer(1));
    const std::size_t n = w.ticks.size();
    // The predicate is never true, so this pumps for the full 40 ms, several 5 ms periods in which
    // a surviving timer would add ticks.
    KVPumpUntil([] { return false; }, 40);
    EXPECT_EQ(w.ticks.size(), n);
    for (auto id : w.ticks) EXPECT_EQ(id, 1u);
}

TEST(CrossThread, EveryPostAndSendArrivesInItsOrder)
{
    OrderWnd w;
    ASSERT_TRUE(w.Create(nullptr, "w", 0, CRect(0, 0, 10, 10), nullptr, 0));
    HWND h = w.GetSafeHwnd();
    // Only the worker writes this vector, and the test reads it after Wait(), so it needs no lock.
    std::vector<LRESULT> answers;
    CWorkerThread worker;
    worker.Start([&] {
        char buf[32];
        for (int i = 0; i < 10000; ++i) {
            std::snprintf(buf, sizeof buf, "text %d", i);
            PostMessageText(h, UM_TEXT_IN, 0, buf);  // the buffer changes at once: the layer keeps its copy
            // Sends after every hundredth post: i = 99 sends 0, i = 199 sends 1, up to i = 9999
            // sending 99.
            if (i % 100 == 99) answers.push_back(SendMessage(h, UM_SENT, WPARAM(i / 100), 0));
        }
    });
    // Both conditions matter: the queue can be empty while the worker is still producing, and the
    // worker can end with posts still queued.
    ASSERT_TRUE(KVPumpUntil([&] { return !worker.IsRunning() && KVPendingPosts() == 0; }, 20000));
    worker.Wait();
    ASSERT_EQ(w.texts.size(), 10000u);
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(w.texts[i], "text " + std::to_string(i));
    ASSERT_EQ(w.sent.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(w.sent[i], i);
        EXPECT_EQ(answers[i], 2 * i);
    }
}

TEST(CrossThread, ASendIsHandledBeforeQueuedPostsAndTheWaitRunsOnlySends)
{
    OrderWnd w;
    ASSERT_TRUE(w.Create(nullptr, "w", 0, CRect(0, 0, 10, 10), nullptr, 0));
    HWND h = w.GetSafeHwnd();
    CWorkerThread worker;
    worker.Start([&] {
        for (int i = 0; i < 5; ++i) PostMessageText(h, UM_TEXT_IN, 0, "early");
        // Blocks until the UI thread runs it: the waiting UI thread does, though it is not pumping.
        SendMessage(h, UM_SENT, 1, 0);
    });
    EXPECT_EQ(worker.Wait(10000), WAIT_OBJECT_0);
    // The five posts were queued before the send, yet none has run, because waiting doesn't
    // dispatch posts.
    EXPECT_EQ(w.order, std::vector<std::string>{"send"});
    KVPumpUntil([] { return KVPendingPosts() == 0; });
    const std::vector<std::string> want = {"send", "post", "post", "post", "post", "post"};
    EXPECT_EQ(w.order, want);
}

TEST(CrossThread, PostsToAWindowThatWentAreDropped)
{
    // Allocated on the heap so that it can be deleted while its post is still queued.
    auto* w = new OrderWnd;
    ASSERT_TRUE(w->Create(nullptr, "w", 0, CRect(0, 0, 10, 10), nullptr, 0));
    HWND h = w->GetSafeHwnd();
    EXPECT_TRUE(PostMessageText(h, UM_TEXT_IN, 0, "lost"));
    delete w;
    KVPumpMessages();  // must not reach the deleted window
    EXPECT_EQ(KVPendingPosts(), 0u);
    OrderWnd gone;
    ASSERT_TRUE(gone.Create(nullptr, "w", 0, CRect(0, 0, 10, 10), nullptr, 0));
    gone.DestroyWindow();
    EXPECT_FALSE(gone.PostMessage(UM_TEXT_IN));
}

TEST(Prompts, AnUnexpectedMessageBoxFailsTheTestWithItsText)
{
    // No responder exists here, so the box itself reports a failure; the macro passes only if that
    // single failure contains the given text.
    EXPECT_NONFATAL_FAILURE(AfxMessageBox("The file could not be read.", MB_YESNO), "The file could not be read.");
    {
        kvtest::Responder r;
        r.Expect("first", IDOK);
        EXPECT_NONFATAL_FAILURE(AfxMessageBox("second"),
                                "message box \"second\" (caption \"\") where message box \"first\" was expected");
    }
}
