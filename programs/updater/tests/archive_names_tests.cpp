// Update archive names, the folder listing, the choice of new archives and the date of the newest one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <random>

#include "ArchiveNames.h"

// Letter case is free but the shape is strict: eight digits for the day, three for the number, and
// a number other than 000. Text before or after the pattern must fail too, be it a folder part, a
// second extension or a single space.
TEST(ArchiveNames, PatternTable)
{
    const struct {
        const char* name;
        bool ok;
    } cases[] = {
        {"kavrel-20240101-001.zip", true},
        {"kavrel-20240101-999.zip", true},
        {"KAVREL-20240101-001.ZIP", true},
        {"Kavrel-20240101-042.Zip", true},
        {"kavrel-20240101-000.zip", false},
        {"kavrel-2024011-001.zip", false},
        {"kavrel-202401011-001.zip", false},
        {"kavrel-20240101-0001.zip", false},
        {"kavrel-2024o101-001.zip", false},
        {"kavrel-20240101_001.zip", false},
        {"kavrel-20240101-001.zip.exe", false},
        {"kavrel-20240101-001.zipx", false},
        {"xkavrel-20240101-001.zip", false},
        {"../kavrel-20240101-001.zip", false},
        {"a/kavrel-20240101-001.zip", false},
        {"/kavrel-20240101-001.zip", false},
        {"kavrel-20240101-001.zip ", false},
        {"kavrel-20240101-001.zi\n", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsUpdateArchiveName(c.name), c.ok) << c.name;
}

TEST(ArchiveNames, ListingKeepsArchiveLinesSortedWithoutCase)
{
    const std::string listing = "kavrel-20240301-001.zip\r\n"
                                "readme.txt\r\n"
                                "KAVREL-20240201-001.ZIP\r\n"
                                "kavrel-20240101-002.zip\r\n"
                                "kavrel-20240101-001.zip\n"  // no carriage return: libcurl delivers every line so
                                "../kavrel-20240101-003.zip\r\n"  // never a path
                                "a/kavrel-20240101-004.zip\r\n"
                                "\r\n"
                                "kavrel-20240401-001.zip";  // after the last line feed
    // "readme.txt" appears in neither list, while the two names with a folder part are reported as
    // refused. The last name is dropped because no line feed ends it.
    const ListingResult result = ParseListing(listing);
    // The capital name sits between January and March with its spelling kept; a plain byte
    // comparison would put it first, as 'K' sorts before 'k'.
    const std::vector<std::string> expected = {"kavrel-20240101-001.zip", "kavrel-20240101-002.zip",
                                               "KAVREL-20240201-001.ZIP", "kavrel-20240301-001.zip"};
    EXPECT_EQ(result.names, expected);
    const std::vector<std::string> refused = {"../kavrel-20240101-003.zip", "a/kavrel-20240101-004.zip"};
    EXPECT_EQ(result.refused, refused);
}

TEST(ArchiveNames, BadListings)
{
    // Binary bytes, a 1 MB line and 100 000 names: the names that are archive names, nothing else.
    std::string binary;
    // The fixed seed yields the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 100000; ++i) binary += static_cast<char>(random());
    // The leading line break ends whatever line the random bytes left open, so the name stands on
    // a line of its own.
    binary += "\r\nkavrel-20240101-001.zip\r\n";
    EXPECT_EQ(ParseListing(binary).names, std::vector<std::string>{"kavrel-20240101-001.zip"});

    const std::string longLine = "kavrel-" + std::string(1 << 20, '1') + ".zip\r\n";
    const ListingResult one = ParseListing(longLine);
    EXPECT_TRUE(one.names.empty());
    // The overlong name is not dropped silently: it comes back as one refused entry.
    ASSERT_EQ(one.refused.size(), 1u);

    std::string many;
    // The numbers run downwards, so the order checked below has to come from ParseListing.
    for (int i = 999; i >= 1; --i)
        for (int day = 1; day <= 100; ++day) {
            char name[32];
            std::snprintf(name, sizeof name, "kavrel-2024%04d-%03d.zip\r\n", day, i);
            many += name;
        }
    const ListingResult all = ParseListing(many);
    // 999 numbers for each of 100 days. The days run from "20240001" to "20240100", which are not
    // calendar dates: a name is judged by its digits, not by whether the day exists.
    ASSERT_EQ(all.names.size(), 99900u);
    EXPECT_EQ(all.names.front(), "kavrel-20240001-001.zip");
    EXPECT_EQ(all.names.back(), "kavrel-20240100-999.zip");
    EXPECT_TRUE(std::is_sorted(all.names.begin(), all.names.end(), LessNoCase));
}

// Strings together up to 39 random fragments of names, paths and line ends. As the right result is
// not known beforehand, the test checks rules that hold for any input: each name kept matches the
// pattern, has no slash and is in order.
TEST(ArchiveNames, FuzzedListingsGiveOnlyArchiveNames)
{
    std::mt19937 random(20240101);
    // The zero byte is built with a length because the literal "\0" would convert to an empty
    // string.
    const std::string pieces[] = {"kavrel-", "KAVREL-", "2024", "0101", "-",  "001", ".zip",
                                  ".ZIP",    "/",       "..",   "\r\n", "\n", "\r",  std::string(1, '\0'),
                                  "\xff",    " ",       "9"};
    for (int round = 0; round < 2000; ++round) {
        std::string listing;
        const int n = static_cast<int>(random() % 40);
        for (int k = 0; k < n; ++k) listing += pieces[random() % std::size(pieces)];
        const ListingResult result = ParseListing(listing);
        for (const auto& name : result.names) {
            ASSERT_TRUE(IsUpdateArchiveName(name)) << name;
            ASSERT_EQ(name.find('/'), std::string::npos);
        }
        ASSERT_TRUE(std::is_sorted(result.names.begin(), result.names.end(), LessNoCase));
    }
}

TEST(ArchiveNames, SelectionByBuildDayLastDayAndLastFile)
{
    // Built on D1, last updated on D2 with D2's first archive.
    const std::vector<std::string> listed = {
        "kavrel-20230101-001.zip",  // before the build
        "kavrel-20230615-001.zip",  // D1 itself
        "kavrel-20230615-999.zip",  // D1 itself, whatever its number
        "kavrel-20231001-005.zip",  // between D1 and D2
        "kavrel-20240110-001.zip",  // the last file
        "KAVREL-20240110-002.ZIP",  // after it, capitals
        "kavrel-20240201-001.zip",
    };
    // Only archives after the last file remain. "kavrel-20231001-005.zip" is newer than the build
    // but older than the last update day, so it goes; number 002 of that same day stays, although
    // its capitals would sort before the last file's name in a byte comparison.
    const auto kept = SelectUpdates(listed, "20230615", "20240110", "kavrel-20240110-001.zip");
    const std::vector<std::string> expected = {"KAVREL-20240110-002.ZIP", "kavrel-20240201-001.zip"};
    EXPECT_EQ(kept, expected);

    // Without a last update: the default day and no last file.
    const auto fresh = SelectUpdates(listed, "20230615", "19940101", "");
    // The build day is now the only bound that matters: the three archives up to and including
    // 20230615 go, and the other four stay.
    EXPECT_EQ(fresh.size(), 4u);
    EXPECT_EQ(fresh.front(), "kavrel-20231001-005.zip");
}

TEST(ArchiveNames, TimeOfTheNewestArchive)
{
    const std::int64_t now = 1700000000;
    std::tm midnight{};
    midnight.tm_year = 2040 - 1900;
    midnight.tm_mon = 6;
    midnight.tm_mday = 15;
    // -1 lets mktime work out whether daylight saving applies, so the expected value is local
    // midnight in the time zone of the machine running the test.
    midnight.tm_isdst = -1;
    const std::int64_t expected2040 = static_cast<std::int64_t>(std::mktime(&midnight));
    EXPECT_EQ(UpdateTimeFromName("kavrel-20400715-001.zip", now), expected2040);
    EXPECT_GT(expected2040, std::int64_t{1} << 31);  // past 2038
    // Converting the name to a time and back must return the same day, which holds only if both
    // directions use local time.
    EXPECT_EQ(LocalDay(UpdateTimeFromName("kavrel-20400715-001.zip", now)), "20400715");
    EXPECT_EQ(LocalDay(UpdateTimeFromName("kavrel-19991231-001.zip", now)), "19991231");

    // Names without a readable "-yyyymmdd" part, such as one with an underscore, a bare date, a
    // date of four digits or an empty name, give back the time passed in.
    const struct {
        const char* name;
    } now_cases[] = {{"kavrel_20240101-001.zip"}, {"20240101"}, {"kavrel-x"}, {"kavrel-2024"}, {""}};
    for (const auto& c : now_cases) EXPECT_EQ(UpdateTimeFromName(c.name, now), now) << c.name;
}
