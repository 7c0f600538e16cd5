// The clipboard calls in the framework's shape, on the process's own clipboard (offscreen).
#include <gtest/gtest.h>

#include <cstring>

#include "kv/ui/app.h"
#include "kv/ui/clipboard.h"

namespace {

// Puts bytes on the clipboard the way the views do: a moveable block with a zero byte after the text.
bool putText(const std::string& text)
{
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    char* p = static_cast<char*>(GlobalLock(block));
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    const bool ok = SetClipboardData(CF_TEXT, block) != nullptr;
    CloseClipboard();
    return ok;
}

// Reads CF_TEXT back; "<none>" when the clipboard holds no text.
std::string takeText()
{
    if (!OpenClipboard(nullptr)) return "<not opened>";
    HANDLE h = GetClipboardData(CF_TEXT);
    std::string text = "<none>";
    if (h) {
        text = static_cast<const char*>(GlobalLock(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return text;
}

}  // namespace

TEST(Clipboard, TextGoesOnAndComesBackInTheFrameworksShape)
{
    const std::string cells = "1.5\t2.5\t\n\t-3\t4e-07";  // empty cells, no line end after the last row
    ASSERT_TRUE(putText(cells));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(takeText(), cells);
    EXPECT_EQ(KVGetClipboardText(), cells) << "one clipboard for every caller";

    // Text put by the layer's other path reads back through the calls.
    ASSERT_TRUE(KVSetClipboardText("Easting\tNorthing"));
    EXPECT_EQ(takeText(), "Easting\tNorthing");

    // Bytes that are not UTF-8 are Windows-1252 text.
    ASSERT_TRUE(putText("caf\xe9 \x80"));
    EXPECT_EQ(KVGetClipboardText(), "caf\xc3\xa9 \xe2\x82\xac");
    EXPECT_EQ(takeText(), "caf\xc3\xa9 \xe2\x82\xac");

    // Emptied, it holds no text.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(takeText(), "<none>");
}

TEST(Clipboard, CallsOutOfOrderAreRefused)
{
    ASSERT_TRUE(putText("kept"));
    HGLOBAL block = GlobalAlloc(GHND, 8);
    std::strcpy(static_cast<char*>(GlobalLock(block)), "lost");
    GlobalUnlock(block);

    // Closed: nothing goes on, nothing comes off, nothing is emptied.
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr);
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());

    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr)) << "one opening at a time";
    EXPECT_EQ(SetClipboardData(2, block), nullptr) << "a format the layer does not carry";
    int notABlock = 0;
    EXPECT_EQ(SetClipboardData(CF_TEXT, &notABlock), nullptr);
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
    HANDLE h = GetClipboardData(CF_TEXT);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalFree(h), h) << "the clipboard's own block is not freed by the caller";
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(takeText(), "kept");
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalLock(block), nullptr) << "a freed block is gone";
}
