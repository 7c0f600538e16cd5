// Absolute gravity from a base station over real survey files: the station list of each channel type, the
// reference at the base's own location, missing readings, and the refusals that leave the file unchanged.
#include <gtest/gtest.h>

#include <string>

#include "AbsGravity.h"
#include "grav_fixture.h"
#include "kv/core/KVDateTime.h"

using gravtest::M;
using gravtest::Numeric;

namespace {

// Reduces the entries to their texts so that a whole list, order included, is compared in one
// assertion.
std::vector<std::string> texts(const std::vector<kvgrav::StationEntry>& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.text);
    return out;
}

}  // namespace

// The base reading 5010.2 is set to 979812.34, a shift of 974802.14, and the same shift takes
// 5012.7 to 979814.84. The missing reading has to come out as missing, not shifted.
TEST(AbsGravity, TheBaseReadingTiesEveryLocation)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 3}};
    f.channels = {gravtest::Text("Station", 6, {"BASE1", "ST02", "ST02"}), Numeric("Gravity", {5010.2, 5012.7, M})};
    gravtest::Opened o(f);
    const auto stations = kvgrav::StationEntries(o.s, 0);
    // Texts keep the channel's width of 6, padded with blanks, and the repeated ST02 is listed
    // once.
    ASSERT_EQ(texts(stations), (std::vector<std::string>{"BASE1 ", "ST02  "}));
    kvgrav::AbsGravitySettings s;
    s.stationChannel = 0, s.readingChannel = 1, s.referenceLocation = stations[0].location;
    s.absoluteGravity = 979812.34;
    const auto result = kvgrav::RunAbsGravity(o.s, s);
    ASSERT_EQ(result.status, KVToolStatus::Done);
    const auto out = gravtest::Values(o.s, result.output);
    EXPECT_NEAR(out[0], 979812.34, 1e-9);
    EXPECT_NEAR(out[1], 979814.84, 1e-9);
    EXPECT_EQ(out[2], M);
    o.s.changed = FALSE;
}

// The list of each kind of station channel, the first occurrence among undeleted locations as the reference.
TEST(AbsGravity, StationListsByChannelType)
{
    const CKVDateTime dt;
    double d1 = 0, d2 = 0;
    ASSERT_TRUE(dt.GetDoubleDate("2021/03/04", 0, d1));
    ASSERT_TRUE(dt.GetDoubleDate("2020/12/31", 0, d2));
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 3}, {"L2", 3}};
    // 12345.678 is a value that the list shows as a plain number with six decimals, although the
    // channel has the date format.
    kvtest::FixtureChannel dates = Numeric("Dates", {d1, d2, 12345.678, d1, d2, d1});
    dates.displayFormat = DF_DATE;
    dates.templateFormat = 0;
    // Locations count on across lines, so L2 holds 3 to 5. "base1" differs from "BASE1" only in
    // case and must stay a station of its own.
    f.channels = {gravtest::Text("Name", 6, {"ST02", "BASE1", "ST02", "BASE1", "ST02", "base1"}),
                  Numeric("Ints", {7, -3, 7, 12, 7, -3}, 2), Numeric("Doubles", {1.5, 2, 1.5, 2, 1.5, 2}), dates,
                  Numeric("Reading", {10, 20, 30, 40, 50, 60})};
    gravtest::Opened o(f);
    // Deleted locations are not listed and never the reference: BASE1 first shows at location 1, which is deleted.
    o.s.MarkLocation(0, 1, 1);
    // Entries are ordered by text, not by value, which puts "12" before "7". Each location is the
    // first undeleted one: -3 stands at 1 and 5, and as 1 is deleted the list gives 5.
    const struct {
        int channel;
        std::vector<std::string> texts;
        std::vector<long> locations;
    } cases[] = {
        {0, {"BASE1 ", "ST02  ", "base1 "}, {3, 0, 5}},
        {1, {"-3", "12", "7"}, {5, 3, 0}},
        {2, {"1.500000", "2.000000"}, {0, 3}},
        {3, {"12345.678000", "2020/12/31", "2021/03/04"}, {2, 4, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        const auto entries = kvgrav::StationEntries(o.s, c.channel);
        EXPECT_EQ(texts(entries), c.texts);
        std::vector<long> locations;
        for (const auto& e : entries) locations.push_back(e.location);
        EXPECT_EQ(locations, c.locations);
    }
    // The reference of BASE1 is its reading at location 3, the deleted location 1 before it notwithstanding.
    kvgrav::AbsGravitySettings s;
    // Entry 0 is BASE1 at location 3 with the reading 40, so the shift is 1000 - 40 = 960 and 10
    // becomes 970. Taking the deleted location 1 with its reading 20 would give 990 instead.
    s.stationChannel = 0, s.readingChannel = 4, s.referenceLocation = kvgrav::StationEntries(o.s, 0)[0].location;
    s.absoluteGravity = 1000;
    // Writes over channel 4, the reading channel itself, so the readings have to be used before
    // they are replaced.
    s.output = {false, 4, "Reading", ""};
    ASSERT_EQ(kvgrav::RunAbsGravity(o.s, s).status, KVToolStatus::Done);
    // The deleted location is left out of the station list but still converted: its 20 becomes
    // 980.
    EXPECT_EQ(gravtest::Values(o.s, 4), (std::vector<double>{970, 980, 990, 1000, 1010, 1020}));
    o.s.changed = FALSE;
}

// A missing reading stays missing whatever the sums around it; a missing base reading is refused.
TEST(AbsGravity, MissingReadingsAndRefusals)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 3}};
    f.channels = {Numeric("Station", {1, 2, 3}), Numeric("Gravity", {M, 5000, M})};
    {
        gravtest::Opened o(f);
        kvgrav::AbsGravitySettings s;
        // A shift this large would show at once if it were added to a missing value. Whole numbers
        // of this size are exact in a double, so the base can be compared for equality.
        s.stationChannel = 0, s.readingChannel = 1, s.referenceLocation = 1, s.absoluteGravity = 1e15;
        const auto result = kvgrav::RunAbsGravity(o.s, s);
        ASSERT_EQ(result.status, KVToolStatus::Done);
        EXPECT_EQ(gravtest::Values(o.s, result.output), (std::vector<double>{M, 1e15, M}));
        o.s.changed = FALSE;
    }
    // Each row departs from a working setup (station channel 0, reading channel 1, reference 1) in
    // one respect, so the message can only come from that. The last row points the reference at
    // location 0, whose reading is missing.
    const struct {
        const char* what;
        int stationChannel, readingChannel;
        long reference;
        kvgrav::OutputChoice output;
        const char* message;
    } refused[] = {
        {"no station channel", -1, 1, 1, {}, "Set Reference Station Channel"},
        {"no reading channel", 0, -1, 1, {}, "Set Gravity Reading Channel"},
        {"an empty station list", 0, 1, -1, {}, "Set Reference Station"},
        {"overwrite with no target", 0, 1, 1, {false, -1, "", ""}, "Set Output Channel"},
        {"a name with a comma", 0, 1, 1, {true, -1, "", "Abs,G"}, "\"Abs,G\" cannot be used as a channel name"},
        {"the base reading is missing", 0, 1, 0, {}, "The gravity reading at the reference station is missing"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        // Opened afresh for each row, so the checks on channel count and change flag don't depend
        // on the rows before.
        gravtest::Opened o(f);
        kvgrav::AbsGravitySettings s;
        s.stationChannel = c.stationChannel, s.readingChannel = c.readingChannel, s.referenceLocation = c.reference;
        s.output = c.output;
        kvtest::Responder r;
        // Set up before the run, because the message comes up inside RunAbsGravity and needs its
        // answer there.
        r.ExpectContaining(c.message, IDOK);
        EXPECT_EQ(kvgrav::RunAbsGravity(o.s, s).status, KVToolStatus::Refused);
        EXPECT_TRUE(r.Done());
        // The fixture starts with two channels; a third would mean an output channel was created
        // before the refusal.
        EXPECT_EQ(o.s.GetChannelNumber(), 2);
        EXPECT_FALSE(o.s.IsFileChanged());
    }
}

// Station channels far from the usual: 10^5 distinct texts, and texts of width 200 holding NUL bytes.
TEST(AbsGravity, LargeAndOddStationChannels)
{
    const long n = 100000;
    kvtest::SurveyFixture f;
    f.lines = {{"L1", n}};
    std::vector<std::string> names;
    std::vector<double> readings;
    // Names run down from S100000 to S1 while the readings run up, so the file order is far from
    // the sorted order the list must have.
    for (long k = 0; k < n; ++k)
        names.push_back("S" + std::to_string(n - k)), readings.push_back(static_cast<double>(k));
    f.channels = {gravtest::Text("Station", 8, names), Numeric("Gravity", readings)};
    gravtest::Opened o(f);
    const auto entries = kvgrav::StationEntries(o.s, 0);
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(n));
    // A blank sorts before any digit, so the padded S1 comes ahead of S10 and S100000; it stands
    // at the last location.
    EXPECT_EQ(entries.front().text, "S1      ");
    EXPECT_EQ(entries.front().location, n - 1);
    EXPECT_TRUE(
        std::is_sorted(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.text < b.text; }));

    kvtest::SurveyFixture g;
    g.lines = {{"L1", 3}};
    // The lengths are given because a plain literal would end at the NUL. The names differ only
    // after that byte, so a comparison that stopped there would merge them into one station.
    g.channels = {gravtest::Text("Station", 200,
                                 {std::string("A\0B", 3), std::string("A\0C", 3), std::string("A\0B", 3)}),
                  Numeric("Gravity", {1, 2, 3})};
    gravtest::Opened p(g, false, "nul.kvt");
    const auto odd = kvgrav::StationEntries(p.s, 0);
    ASSERT_EQ(odd.size(), 2u);
    // The entry keeps the full channel width, with the bytes after the NUL still in place.
    EXPECT_EQ(odd[0].text.size(), 200u);
    EXPECT_EQ(odd[0].text.substr(0, 3), std::string("A\0B", 3));
    EXPECT_EQ(odd[1].location, 1);
}
