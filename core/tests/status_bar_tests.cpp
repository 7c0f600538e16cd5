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
