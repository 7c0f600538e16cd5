// Help pages: the calls that name a page of the compiled help open that page of the shipped folder in the
// browser, at its topic; a missing page is said, never opened.
#include <gtest/gtest.h>

#include <filesystem>

#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"
#include "kv/ui/help.h"

namespace {
struct Browser {
    std::vector<std::string> urls;
    bool works = true;
    Browser()
    {
        KVSetUrlOpener([this](const std::string& url) {
            urls.push_back(url);
            return works;
        });
    }
    ~Browser() { KVSetUrlOpener({}); }
};

std::string pageUrl(const std::string& page)
{
    return "file://" + std::filesystem::weakly_canonical(KVHelpFolder() + "/" + page).string();
}
}  // namespace

TEST(Help, TopicsOpenTheirPagesInTheBrowser)
{
    Browser browser;
    const std::string chm = "/opt/kavrel/bin/kavrel.chm";
    const std::pair<std::string, std::string> cases[] = {
        {chm + "::/html/what_is_kavrel.htm", pageUrl("what_is_kavrel.htm")},
        {chm + "::/html/ascii_import.htm", pageUrl("ascii_import.htm")},
        {chm + "::/html/binary_import.htm", pageUrl("binary_import.htm")},
        {chm + "::/html/save_other_formats.htm", pageUrl("save_other_formats.htm")},
        {"/opt/kavrel/bin/brennic.chm::/html/generate_a_map.htm", pageUrl("generate_a_map.htm")},
        {chm + "::/html/calibrate_map.htm#top", pageUrl("calibrate_map.htm") + "#top"},
        {chm + "::/html/ascii_import.htm>main", pageUrl("ascii_import.htm")},
    };
    for (const auto& [file, url] : cases) {
        SCOPED_TRACE(file);
        browser.urls.clear();
        EXPECT_NE(HtmlHelp(nullptr, file.c_str(), HH_DISPLAY_TOPIC, 0), nullptr);
        ASSERT_EQ(browser.urls.size(), 1u);
        EXPECT_EQ(browser.urls[0], url);
    }
    browser.urls.clear();
    EXPECT_NE(HtmlHelp(nullptr, chm.c_str(), HH_DISPLAY_TOC, 0), nullptr);
    EXPECT_EQ(browser.urls, std::vector<std::string>{pageUrl("what_is_kavrel.htm")});
    EXPECT_TRUE(KVShowHelp("binary_import.htm", "fields"));
    EXPECT_EQ(browser.urls.back(), pageUrl("binary_import.htm") + "#fields");

    // Nothing to close: no browser, no message.
    browser.urls.clear();
    EXPECT_EQ(HtmlHelp(nullptr, nullptr, HH_CLOSE_ALL, 0), nullptr);
    EXPECT_TRUE(browser.urls.empty());
}

TEST(Help, EveryPageIsShippedWithItsTitle)
{
    for (const char* page : {"what_is_kavrel.htm", "ascii_import.htm", "binary_import.htm", "save_other_formats.htm",
                             "calibrate_map.htm", "generate_a_map.htm"}) {
        const std::string text = kvtest::ReadBytes(KVHelpFolder() + "/" + page);
        EXPECT_NE(text.find("<title>"), std::string::npos) << page;
        EXPECT_NE(text.find("<h1"), std::string::npos) << page;
    }
}

TEST(Help, MissingPagesAndBrowsersAreSaid)
{
    Browser browser;
    kvtest::Responder responder;
    responder.ExpectContaining("\"no_such_topic.htm\" is missing", IDOK);
    EXPECT_EQ(HtmlHelp(nullptr, "/x/kavrel.chm::/html/no_such_topic.htm", HH_DISPLAY_TOPIC, 0), nullptr);
    responder.ExpectContaining("\"..\" is missing", IDOK);
    EXPECT_FALSE(KVShowHelp("..", {}));
    responder.ExpectContaining("\"sub/what_is_kavrel.htm\" is missing", IDOK);
    EXPECT_FALSE(KVShowHelp("sub/what_is_kavrel.htm", {}));
    EXPECT_TRUE(browser.urls.empty()) << "nothing missing is handed to the browser";

    browser.works = false;
    responder.ExpectContaining("No browser could be started", IDOK);
    EXPECT_EQ(HtmlHelp(nullptr, "/x/kavrel.chm::/html/ascii_import.htm", HH_DISPLAY_TOPIC, 0), nullptr);
    EXPECT_TRUE(responder.Done());
}
