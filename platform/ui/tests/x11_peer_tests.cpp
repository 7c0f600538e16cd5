// The layer and xclip read each other's clipboard text on a real X display (run under
// platform/testing/realwindow/with-display).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>

#include <cstring>

#include "kv/ui/app.h"
#include "kv/ui/clipboard.h"

namespace {

// The application object is made by the layer's first call; then the platform must be a real display.
std::string platform()
{
    IsClipboardFormatAvailable(CF_TEXT);
    return QGuiApplication::platformName().toStdString();
}

std::string clipboardText()
{
    if (!OpenClipboard(nullptr)) return {};
    std::string text;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        text = static_cast<const char*>(GlobalLock(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return text;
}

}  // namespace

TEST(ClipboardOnX11, XclipReadsWhatTheLayerPuts)
{
    ASSERT_EQ(platform(), "xcb") << "needs a real X display";
    const std::string cells = "Easting\tNorthing\n512300.5\t6712000\n-1e+30\t";
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, cells.size() + 1);
    std::memcpy(GlobalLock(block), cells.c_str(), cells.size() + 1);
    GlobalUnlock(block);
    ASSERT_NE(SetClipboardData(CF_TEXT, block), nullptr);
    ASSERT_TRUE(CloseClipboard());

    // The layer answers xclip's request from its event loop, so the loop runs while xclip waits.
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard", "-o"});
    ASSERT_TRUE(xclip.waitForStarted(5000));
    ASSERT_TRUE(KVPumpUntil([&] { return xclip.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(xclip.exitCode(), 0) << xclip.readAllStandardError().toStdString();
    EXPECT_EQ(xclip.readAllStandardOutput().toStdString(), cells);
}

TEST(ClipboardOnX11, TheLayerReadsWhatXclipPuts)
{
    ASSERT_EQ(platform(), "xcb") << "needs a real X display";
    const std::string text = "Line 10\tLine 20\n1.25\t2.5";
    QProcess xclip;
    xclip.start("xclip", {"-quiet", "-selection", "clipboard", "-i"});
    ASSERT_TRUE(xclip.waitForStarted(5000));
    xclip.write(text.c_str());
    xclip.closeWriteChannel();
    // xclip owns the clipboard once it has read its input.
    EXPECT_TRUE(KVPumpUntil([&] { return clipboardText() == text; }, 10000)) << clipboardText();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    // Our own child, ended by us.
    xclip.kill();
    xclip.waitForFinished(5000);
}
