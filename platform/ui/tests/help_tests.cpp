// Help pages: the calls that name a page of the compiled help open that page of the shipped folder in the
// browser, at its topic; a missing page is said, never opened.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTextBrowser>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"
#include "kv/ui/app.h"
#include "kv/ui/help.h"

namespace {
// Takes the place of the real browser for as long as the object lives: each address handed to the
// opener is recorded in order, and the answer given back is the current value of works. The
// destructor puts an empty opener in its place.
struct Browser {
    std::vector<std::string> urls;
    // Read at each call, so a test can set it to false after construction and have the browser
    // appear to fail.
    bool works = true;
    Browser()
    {
        // The lambda holds this, so the object must not be copied or moved while its opener is
        // installed, and the opener has to be replaced before the object is gone.
        KVSetUrlOpener([this](const std::string& url) {
            urls.push_back(url);
            return works;
        });
    }
    ~Browser() { KVSetUrlOpener({}); }
};

// weakly_canonical resolves links and ".." without requiring the page to exist, so the expected
// text does not depend on how the help folder's path is spelled.
std::string pageUrl(const std::string& page)
{
    return "file://" + std::filesystem::weakly_canonical(KVHelpFolder() + "/" + page).string();
}
}  // namespace

TEST(Help, TopicsOpenTheirPagesInTheBrowser)
{
    Browser browser;
    const std::string chm = "/opt/kavrel/bin/kavrel.chm";
    // Only the part after "::/html/" picks the page: another .chm name leads to the same folder.
    // An anchor after '#' is kept in the address, while a window name after '>' is dropped.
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
        // Cleared for each case, so a count of one proves that this very call opened one page.
        browser.urls.clear();
        EXPECT_NE(HtmlHelp(nullptr, file.c_str(), HH_DISPLAY_TOPIC, 0), nullptr);
        ASSERT_EQ(browser.urls.size(), 1u);
        EXPECT_EQ(browser.urls[0], url);
    }
    browser.urls.clear();
    // A contents request names no page and falls back to the start page.
    EXPECT_NE(HtmlHelp(nullptr, chm.c_str(), HH_DISPLAY_TOC, 0), nullptr);
    EXPECT_EQ(browser.urls, std::vector<std::string>{pageUrl("what_is_kavrel.htm")});
    // Here the page and its anchor come apart and are joined with '#'. The list still holds the
    // start page, hence back().
    EXPECT_TRUE(KVShowHelp("binary_import.htm", "fields"));
    EXPECT_EQ(browser.urls.back(), pageUrl("binary_import.htm") + "#fields");

    // Nothing to close: no browser, no message.
    browser.urls.clear();
    EXPECT_EQ(HtmlHelp(nullptr, nullptr, HH_CLOSE_ALL, 0), nullptr);
    EXPECT_TRUE(browser.urls.empty());
}

TEST(Help, EveryPageIsShippedWithItsTitle)
{
    // With no .htm files in the folder the loop checks nothing; the list of required names in the
    // next test covers that case.
    for (const auto& entry : std::filesystem::directory_iterator(KVHelpFolder())) {
        if (entry.path().extension() != ".htm") continue;
        const std::string page = entry.path().filename().string();
        const std::string text = kvtest::ReadBytes(entry.path().string());
        EXPECT_NE(text.find("<title>"), std::string::npos) << page;
        // The bracket is left open so that a heading with attributes counts too.
        EXPECT_NE(text.find("<h1"), std::string::npos) << page;
        EXPECT_NE(text.find("<meta charset=\"utf-8\">"), std::string::npos) << page;
    }
}

TEST(Help, TheStartPageLeadsToEveryPageAndEveryLinkHolds)
{
    // Every page of the folder, with the anchors it defines and the links it holds.
    struct Page {
        std::set<std::string> ids;
        // Links are kept as written, with any "#anchor" still attached.
        std::vector<std::string> links;
    };
    std::map<std::string, Page> pages;
    // The \b keeps words that merely end in "id", such as valid="x", from counting as anchors. The
    // patterns contain )", which would end a plain raw string, hence the "re" delimiter.
    const std::regex id(R"re(\bid="([^"]+)")re"), href(R"re(\bhref="([^"]+)")re");
    for (const auto& entry : std::filesystem::directory_iterator(KVHelpFolder())) {
        if (entry.path().extension() != ".htm") continue;
        const std::string text = kvtest::ReadBytes(entry.path().string());
        // The entry is made even when a page has neither anchors nor links, so it still counts as
        // an existing target.
        Page& page = pages[entry.path().filename().string()];
        for (std::sregex_iterator m(text.begin(), text.end(), id), end; m != end; ++m) page.ids.insert((*m)[1]);
        for (std::sregex_iterator m(text.begin(), text.end(), href), end; m != end; ++m) page.links.push_back((*m)[1]);
    }
    // A page for the main window, each view, each family of dialogs and each tool, beside the topics' own.
    for (const char* name : {"what_is_kavrel.htm",   "main_window.htm",    "spreadsheet.htm",
                             "plotter.htm",          "grid_view.htm",      "colour_scale.htm",
                             "saving_pictures.htm",  "line_tools.htm",     "file_tools.htm",
                             "filters.htm",          "gravity_tools.htm",  "magnetic_tools.htm",
                             "processing_tools.htm", "updates.htm",        "ascii_import.htm",
                             "binary_import.htm",    "cg3_import.htm",     "save_other_formats.htm",
                             "calibrate_map.htm",    "generate_a_map.htm", "xyzconvert.htm"})
        EXPECT_TRUE(pages.count(name)) << name << " is missing";

    // Every link leads to a page of the folder (and to an anchor it has), or out of it by a web address.
    for (const auto& [name, page] : pages)
        for (const std::string& link : page.links) {
            // Web addresses are accepted by their prefix alone; nothing is fetched.
            if (link.rfind("http://", 0) == 0 || link.rfind("https://", 0) == 0) continue;
            const auto hash = link.find('#');
            // "#fields" stays on the page that holds it, "a.htm#b" leads to "a.htm", and without a
            // '#' substr takes the whole link.
            const std::string target = hash == 0 ? name : link.substr(0, hash);
            const auto found = pages.find(target);
            // Fatal, because found is dereferenced just below.
            ASSERT_NE(found, pages.end()) << name << " links to " << link;
            if (hash != std::string::npos)
                EXPECT_TRUE(found->second.ids.count(link.substr(hash + 1))) << name << " links to " << link;
        }
    // From the start page the links reach every page.
    std::set<std::string> reached{"what_is_kavrel.htm"};
    // Each name in pending is already in reached. insert().second is true only the first time, so
    // a page is queued once and pages that link to each other do not loop for ever.
    std::vector<std::string> pending{"what_is_kavrel.htm"};
    while (!pending.empty()) {
        // The reference points into the map, not into pending, so the pops and pushes below leave
        // it valid.
        const Page& page = pages[pending.back()];
        pending.pop_back();
        for (const std::string& link : page.links) {
            // A link within the same page leaves an empty target here, and a web address is not a
            // key of pages; both are skipped.
            const std::string target = link.substr(0, link.find('#'));
            if (!target.empty() && pages.count(target) && reached.insert(target).second) pending.push_back(target);
        }
    }
    for (const auto& [name, page] : pages) EXPECT_TRUE(reached.count(name)) << name << " cannot be reached";
}

TEST(Help, MissingPagesAndBrowsersAreSaid)
{
    Browser browser;
    kvtest::Responder responder;
    // The expected message and its answer are set up before the call that shows it.
    responder.ExpectContaining("\"no_such_topic.htm\" is missing", IDOK);
    EXPECT_EQ(HtmlHelp(nullptr, "/x/kavrel.chm::/html/no_such_topic.htm", HH_DISPLAY_TOPIC, 0), nullptr);
    responder.ExpectContaining("\"..\" is missing", IDOK);
    // ".." does exist, as a folder, yet it must be refused like a page that is not there.
    EXPECT_FALSE(KVShowHelp("..", {}));
    responder.ExpectContaining("\"sub/what_is_kavrel.htm\" is missing", IDOK);
    // The file name is that of a real page, but a folder in front of it is not accepted.
    EXPECT_FALSE(KVShowHelp("sub/what_is_kavrel.htm", {}));
    EXPECT_TRUE(browser.urls.empty()) << "nothing missing is handed to the browser";
    EXPECT_TRUE(responder.Done());
}

TEST(Help, WithoutABrowserThePagesShowInTheProgramsViewer)
{
    Browser browser;
    // The opener still records the address but reports failure, which is what sends the page to
    // the viewer.
    browser.works = false;
    kvtest::Responder responder;  // no message is expected: any would fail the test
    // Top-level widgets include hidden ones, so only visible viewers are counted; a closed viewer
    // drops out even if its object still exists.
    auto viewers = [] {
        std::vector<QTextBrowser*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QTextBrowser*>(w); b && b->isVisible()) found.push_back(b);
        return found;
    };
    // Success is reported although the browser failed, because the viewer showed the page.
    EXPECT_NE(HtmlHelp(nullptr, "/x/kavrel.chm::/html/ascii_import.htm", HH_DISPLAY_TOPIC, 0), nullptr);
    ASSERT_EQ(browser.urls.size(), 1u) << "the browser is tried first";
    auto shown = viewers();
    ASSERT_EQ(shown.size(), 1u);
    QTextBrowser* viewer = shown[0];
    EXPECT_EQ(viewer->source().toLocalFile().toStdString(),
              std::filesystem::weakly_canonical(KVHelpFolder() + "/ascii_import.htm").string());
    const std::string title = viewer->documentTitle().toStdString();
    EXPECT_FALSE(title.empty());
    EXPECT_EQ(viewer->windowTitle().toStdString(), "Kavrel Help - " + title);
    // The title alone could come from the head of the page; this length shows that the body was
    // loaded as well.
    EXPECT_GT(viewer->toPlainText().size(), 200);

    // The next page goes to the same window, at its topic; the start page's links lead on inside it.
    EXPECT_NE(HtmlHelp(nullptr, "/x/kavrel.chm", HH_DISPLAY_TOC, 0), nullptr);
    // The lists hold pointers, so equality means the same window was reused, not a second one
    // opened.
    ASSERT_EQ(viewers(), shown);
    EXPECT_EQ(viewer->source().fileName().toStdString(), "what_is_kavrel.htm");
    // A relative address like those in the pages' links, which must resolve against the page now
    // shown. The title found in the text below proves that the page really loaded.
    viewer->setSource(QUrl("ascii_import.htm"));
    EXPECT_EQ(viewer->source().fileName().toStdString(), "ascii_import.htm");
    EXPECT_NE(viewer->toPlainText().toStdString().find(title), std::string::npos);
    EXPECT_TRUE(responder.Done());
    viewer->close();
    // Events left by the close are run first. The viewer may be gone afterwards, so the check asks
    // viewers() again and leaves the old pointer alone.
    KVPumpMessages();
    EXPECT_TRUE(viewers().empty());
}
