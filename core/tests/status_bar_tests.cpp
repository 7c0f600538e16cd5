// The status bar with a progress control after the text of its first pane.
#include <gtest/gtest.h>

#include "kv/core/StatusBarWithProgress.h"
#include "kv/ui/doc.h"
#include "kv/ui/frame.h"

TEST(StatusBarWithProgress, PlacementShowAndDynamicCreation)
{
    const CRect r = CStatusBarWithProgress::ProgressPlacement(CRect(0, 0, 400, 20), 37, 100);
    EXPECT_EQ(r, CRect(47, 1, 147, 19));

    CFrameWnd frame;
    frame.Create(nullptr, "frame");
    CStatusBarWithProgress bar;
    ASSERT_TRUE(bar.Create(&frame));
    const UINT ids[] = {0, 1};
    bar.SetIndicators(ids, 2);
    EXPECT_FALSE(bar.IsProgressBarVisible());
    EXPECT_EQ(bar.ShowProgressBar(TRUE), FALSE);
    EXPECT_EQ(bar.ShowProgressBar(TRUE), TRUE);
    EXPECT_TRUE(bar.IsProgressBarVisible());
    bar.SetRange(0, 50);
    EXPECT_EQ(bar.SetPos(10), 0);
    EXPECT_EQ(bar.SetStep(5), 10);
    EXPECT_EQ(bar.StepIt(), 10);
    EXPECT_EQ(bar.Progress().GetPos(), 15);
    EXPECT_EQ(bar.ShowProgressBar(FALSE), TRUE);

    std::unique_ptr<CCmdTarget> made(KVCreateObject("CStatusBarWithProgress"));
    ASSERT_NE(dynamic_cast<CStatusBarWithProgress*>(made.get()), nullptr);
    EXPECT_STREQ(bar.GetRuntimeClass(), "CStatusBarWithProgress");
}

namespace {

// Where the progress control stands in the bar.
CRect placeOf(CStatusBarWithProgress& bar)
{
    CRect r;
    bar.Progress().GetWindowRect(&r);
    bar.ScreenToClient(&r);
    return r;
}

}  // namespace

TEST(StatusBarWithProgress, PlacedWhenShownAndWhenResizedOnly)
{
    CFrameWnd frame;
    frame.Create(nullptr, "frame");
    frame.ShowWindow(SW_SHOW);
    CStatusBarWithProgress bar;
    ASSERT_TRUE(bar.Create(&frame));
    // Sizes reach a window as WM_SIZE once it is on the screen.
    bar.ShowWindow(SW_SHOW);
    const UINT ids[] = {0, 1};
    bar.SetIndicators(ids, 2);
    bar.MoveWindow(0, 0, 400, 24);
    bar.SetPaneText(0, "Ready");
    ASSERT_EQ(bar.ShowProgressBar(TRUE), FALSE);
    const CRect first = placeOf(bar);
    CRect client;
    bar.GetClientRect(&client);
    EXPECT_GT(first.left, 10);
    EXPECT_EQ(first.Width(), 100);
    EXPECT_EQ(first.top, client.top + 1);
    EXPECT_EQ(first.bottom, client.bottom - 1);
    // A longer text moves nothing, nor does showing it again: it is shown already.
    bar.SetPaneText(0, "Reading the survey file, please wait");
    bar.SetProgressBarWidth(60);
    EXPECT_EQ(bar.ShowProgressBar(TRUE), TRUE);
    EXPECT_EQ(placeOf(bar), first);
    // A new size places it after the new text, with the new width.
    bar.MoveWindow(0, 0, 500, 24);
    const CRect resized = placeOf(bar);
    EXPECT_GT(resized.left, first.left);
    EXPECT_EQ(resized.Width(), 60);
    // Hidden, it is not placed; shown again, it is.
    EXPECT_EQ(bar.ShowProgressBar(FALSE), TRUE);
    bar.SetPaneText(0, "Ready");
    bar.MoveWindow(0, 0, 400, 24);
    EXPECT_EQ(placeOf(bar), resized);
    bar.ShowProgressBar(TRUE);
    EXPECT_EQ(placeOf(bar).left, first.left);
}
