/*
 * Runs message sending and message boxes without real windows. A recording target keeps what it is
 * sent, and a prompt recorder supplies the answers set by Expect and keeps the prompts it saw. The
 * cases cover null handles, sent against posted messages, and the choice of a default button.
 */
#include <gtest/gtest.h>

#include "kv/prompt.h"
#include "kv/testing/recording_target.h"
#include "kv/testing/responder.h"

TEST(Messages, NullHandleAnswersZero)
{
    EXPECT_EQ(SendMessage(nullptr, WM_USER, 1, 2), 0);
    EXPECT_FALSE(PostMessage(nullptr, WM_USER, 1, 2));
    EXPECT_FALSE(PostMessageText(nullptr, WM_USER, 1, "x"));
}

TEST(Messages, RecordingTargetKeepsTextsOfSentAndPostedMessages)
{
    kvtest::RecordingTarget target;
    target.TextParams(WM_USER + 17, true, true);
    {
        // These strings die at the end of the block, before the checks run, so the target must
        // hold copies of the text and not the pointers.
        std::string w = "START", l = "0";
        SendMessageText(&target, WM_USER + 17, w.c_str(), l.c_str());
    }
    PostMessageText(&target, WM_USER + 3, 7, "DONE");
    ASSERT_EQ(target.Messages().size(), 2u);
    EXPECT_EQ(target.Messages()[0].wText, "START");
    EXPECT_EQ(target.Messages()[0].lText, "0");
    EXPECT_FALSE(target.Messages()[0].posted);
    EXPECT_EQ(target.Messages()[1].lText, "DONE");
    EXPECT_EQ(target.Messages()[1].wParam, 7u);
    EXPECT_TRUE(target.Messages()[1].posted);
}

TEST(Prompts, DefaultAnswerFollowsTheDefaultButton)
{
    struct Case {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
    };
    // The default flag picks by position: MB_YESNO with MB_DEFBUTTON2 means the second button,
    // IDNO. The printed type names the failing row.
    for (const auto& c : cases) EXPECT_EQ(KVDefaultAnswer(c.type), c.answer) << c.type;
}

TEST(Prompts, ResponderAnswersInOrderAndRecords)
{
    kvtest::PromptRecorder rec;
    rec.Expect("Do you want to save the changes you made?", IDNO);
    rec.Expect("File could not be saved", IDOK);
    EXPECT_EQ(AfxMessageBox("Do you want to save the changes you made?", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "File could not be saved", "Save File"), IDOK);
    ASSERT_EQ(rec.Seen().size(), 2u);
    EXPECT_EQ(rec.Seen()[1].caption, "Save File");
    EXPECT_TRUE(rec.Done());
}
