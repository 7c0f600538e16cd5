// The conventions every gravity tool keeps: channel lists in display order with the keyword pre-selection,
// and the output channels resolved, named, placed and typed as each tool says.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "AbsGravity.h"
#include "GravChannels.h"
#include "GravCorrection.h"
#include "grav_fixture.h"
#include "kv/testing/file_limit.h"

using gravtest::M;
using gravtest::Numeric;

namespace {

// File order Station, Lat_B, Long, Elev, Gravity, Date, Time, then LATITUDE_A shown first and AbsGravity shown
// second: display order LATITUDE_A, AbsGravity, Station, Lat_B, Long, Elev, Gravity, Date, Time.
kvtest::SurveyFixture conventionsSurvey()
{
    // The three locations lie on two lines, two on L1 and one on L2, and the seven channels take
    // file indices 0 to 6 in the order listed. The tests below address channels by these numbers,
    // so 3 means Elev, 4 Gravity, 5 Date and 6 Time; adding or reordering a channel here shifts
    // them.
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 2}, {"L2", 1}};
    f.channels = {gravtest::Text("Station", 6, {"BASE1", "ST02", "BASE1"}),
                  Numeric("Lat_B", {45, 46, 47}),
                  Numeric("Long", {8, 9, 10}),
                  Numeric("Elev", {100, 200, 300}),
                  Numeric("Gravity", {5010.2, 5012.7, 5011}),
                  Numeric("Date", {2021.5, 2021.5, 2021.5}),
                  Numeric("Time", {10, 11, 12})};
    return f;
}

// Puts file order and display order at odds: the new channels are shown in places 0 and 1 but get
// the next free file indices, so indices 0 to 6 still mean the fixture's channels. The second
// insert counts on the first having been made.
void showOthersFirst(CFileSession& s)
{
    s.InsertColumn(0, DT_DOUBLE, "LATITUDE_A", "");  // file index 7
    s.InsertColumn(1, DT_DOUBLE, "AbsGravity", "");  // file index 8
}

}  // namespace

// Both lists are built from one session, and each entry carries a channel's file index beside its
// name, so an entry's position tells the display order and its channel number the file order.
TEST(GravConventions, ListsPreselectByKeywordInDisplayOrder)
{
    gravtest::Opened o(conventionsSurvey());
    showOthersFirst(o.s);
    const auto numeric = kvgrav::ListChannels(o.s, false);
    const auto all = kvgrav::ListChannels(o.s, true);
    // Six numeric fixture channels plus the two inserted ones make 8; the list with text channels
    // adds Station and has 9.
    ASSERT_EQ(numeric.size(), 8u);
    ASSERT_EQ(all.size(), 9u);
    // Station has file index 0 but stands third, behind the two inserted channels, which shows
    // that the list follows the display.
    EXPECT_EQ(all[2].channel, 0);
    EXPECT_EQ(all[2].name, "Station");
    for (const auto& c : numeric) EXPECT_NE(c.name, "Station") << "text channels stay out of value lists";

    // The expected value is a file index, not a list position. GRAVITY gives 8 because AbsGravity,
    // upper-cased, contains it and is shown before Gravity; excluding ABSGRAVITY moves the choice
    // on to Gravity, index 4. SITE matches nothing, so the fallback takes the first entry,
    // LATITUDE_A with index 7.
    const struct {
        const char* list;
        bool withText;
        kvgrav::NameTest test;
        bool firstWhenNone;
        int channel;  // file index pre-selected, -1 for none
    } cases[] = {
        {"latitude: the earlier in display order, not in file order", false, kvgrav::Keyword("LAT"), false, 7},
        {"longitude", false, kvgrav::Keyword("LONG"), false, 2},
        {"elevation", false, kvgrav::Keyword("ELEV"), false, 3},
        {"no channel holds THEOR", false, kvgrav::Keyword("THEOR"), false, -1},
        {"date", false, kvgrav::Keyword("DATE"), false, 5},
        {"time", false, kvgrav::Keyword("TIME"), false, 6},
        {"station: text channels offered", true, kvgrav::Keyword("STATION"), true, 0},
        {"station without a match falls back to the first entry", true, kvgrav::Keyword("SITE"), true, 7},
        {"GRAV but not ABSGRAVITY", false, kvgrav::KeywordWithout("GRAV", "ABSGRAVITY"), false, 4},
        {"ABSGRAVITY", false, kvgrav::Keyword("ABSGRAVITY"), false, 8},
        {"a keyword is matched on the upper-cased name", false, kvgrav::Keyword("GRAVITY"), false, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        const auto& channels = c.withText ? all : numeric;
        // The result is a position in the list passed in, so it has to be looked up in that same
        // list; a negative entry stands for no match and must not be used as a subscript.
        const int entry = kvgrav::PreselectedEntry(channels, c.test, c.firstWhenNone);
        EXPECT_EQ(entry < 0 ? -1 : channels[static_cast<std::size_t>(entry)].channel, c.channel);
    }
    // An empty list has no first entry to fall back to, so the answer stays -1 even with the
    // fallback asked for.
    EXPECT_EQ(kvgrav::PreselectedEntry({}, kvgrav::Keyword("X"), true), -1);
}

TEST(GravConventions, OutputsAreResolvedNamedAndPlaced)
{
    // A choice holds the create flag, the channel to overwrite, that channel's name and the typed
    // name. The typed name "Mine" is also given in the overwrite rows, where it must be ignored:
    // the channel made for a missing target is called "_".
    const struct {
        const char* what;
        kvgrav::OutputChoice choice;
        kvgrav::MissingTarget missing;
        std::string name;  // of the new channel, empty when none is made
        bool refused;
    } cases[] = {
        {"create takes the typed name",
         {true, 3, "Elev", "Mine"},
         kvgrav::MissingTarget::CreateUnderscored,
         "Mine",
         false},
        {"overwrite takes the channel",
         {false, 3, "Elev", "Mine"},
         kvgrav::MissingTarget::CreateUnderscored,
         "",
         false},
        {"overwrite without a channel makes \"_\"",
         {false, -1, "", "Mine"},
         kvgrav::MissingTarget::CreateUnderscored,
         "_",
         false},
        {"overwrite without a channel is refused where the tool says so",
         {false, -1, "", "Mine"},
         kvgrav::MissingTarget::Refuse,
         "",
         true},
        {"a comma is refused", {true, -1, "", "a,b"}, kvgrav::MissingTarget::CreateUnderscored, "", true},
        {"a line break is refused", {true, -1, "", "a\nb"}, kvgrav::MissingTarget::Refuse, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh session for each row keeps the count at seven channels beforehand, so a new
        // channel gets index 7 whichever rows ran earlier.
        gravtest::Opened o(conventionsSurvey());
        kvtest::Responder r;
        // The create flag decides which message is due: a typed name with a comma or line break is
        // rejected as a name, while overwriting with no channel asks for the output channel.
        if (c.refused)
            r.ExpectContaining(c.choice.create ? "cannot be used as a channel name" : "Set Output Channel", IDOK);
        // The refusal is settled before the output is resolved, and the refused rows leave the
        // loop without reaching ResolveOutput.
        EXPECT_EQ(kvgrav::RefuseOutput(c.choice, c.missing), c.refused);
        EXPECT_TRUE(r.Done());
        if (c.refused) continue;
        const int out = kvgrav::ResolveOutput(o.s, c.choice, c.missing, {0, "mG", -1});
        // An empty expected name marks the overwrite row: the chosen channel 3 comes back and the
        // count stays at 7.
        if (c.name.empty()) {
            EXPECT_EQ(out, 3);
            EXPECT_EQ(o.s.GetChannelNumber(), 7);
            continue;
        }
        EXPECT_EQ(out, 7) << "a new channel's file index is the count before the insert";
        EXPECT_EQ(o.s.GetChannelName(out), c.name);
        // The placement passed in names channel 0, Station, as the one to follow; it is shown in
        // place 0, so the new channel lands in place 1.
        EXPECT_EQ(o.s.GetDisplayChanIndex(out), 1) << "right after the channel it follows";
        EXPECT_EQ(o.s.GetColumnDataType(out), DT_DOUBLE);
        EXPECT_EQ(o.s.GetChannelUnits(out), "mG");
        o.s.changed = FALSE;
    }
}

// Four "Create" follow the channel last in file order in algorithm order; an overwritten output moves the
// chain; "Create" twice with one name gives two channels of that name.
TEST(GravConventions, CorrectionOutputsChainAfterTheLastChannelInFileOrder)
{
    {
        // AbsGravity is last in file order with index 8 but is shown second, so the four outputs
        // start in display place 2, ahead of Station, instead of at the end of the display.
        gravtest::Opened o(conventionsSurvey());
        showOthersFirst(o.s);
        kvgrav::GravCorrectionSettings s;
        s.latitude = 1, s.longitude = 2, s.elevation = 3, s.date = 5, s.time = 6;
        s.checked = {true, true, true, true};
        const auto result = kvgrav::RunGravCorrection(o.s, s);
        ASSERT_EQ(result.status, KVToolStatus::Done);
        EXPECT_EQ(gravtest::DisplayNames(o.s),
                  (std::vector<std::string>{"LATITUDE_A", "AbsGravity", "Gravity_Theor", "FreeAir_Corr", "Tidal_Corr",
                                            "Bouguer_Corr", "Station", "Lat_B", "Long", "Elev", "Gravity", "Date",
                                            "Time"}));
        EXPECT_EQ(result.outputs, (std::array<int, 4>{9, 10, 11, 12}));
        // The nine channels present before the run make the new indices 9 to 12, handed out in
        // algorithm order.
        for (int c = 9; c <= 12; ++c) {
            EXPECT_EQ(o.s.GetColumnDataType(c), DT_DOUBLE);
            EXPECT_EQ(o.s.GetChannelUnits(c), "mG");
        }
        o.s.changed = FALSE;
    }
    {
        // Here Time is last in both orders, so the theoretical gravity goes after it. Free air
        // overwrites Gravity, which becomes the channel to follow: the tidal output goes right
        // after Gravity and the Bouguer output after the tidal one, ahead of Date.
        gravtest::Opened o(conventionsSurvey());
        kvgrav::GravCorrectionSettings s;
        s.latitude = 1, s.longitude = 2, s.elevation = 3, s.date = 5, s.time = 6;
        s.checked = {true, true, true, true};
        s.outputs[kvgrav::kFreeAir] = {false, 4, "Gravity", ""};
        // Only the name is replaced, so the Bouguer output is still created, now under the tidal
        // output's default name.
        s.outputs[kvgrav::kBouguer].newName = "Tidal_Corr";
        const auto result = kvgrav::RunGravCorrection(o.s, s);
        ASSERT_EQ(result.status, KVToolStatus::Done);
        EXPECT_EQ(gravtest::DisplayNames(o.s),
                  (std::vector<std::string>{"Station", "Lat_B", "Long", "Elev", "Gravity", "Tidal_Corr", "Tidal_Corr",
                                            "Date", "Time", "Gravity_Theor"}));
        EXPECT_EQ(result.outputs[kvgrav::kFreeAir], 4);
        EXPECT_EQ(gravtest::Values(o.s, 4), (std::vector<double>{-0.308596 * 100, -0.308596 * 200, -0.308596 * 300}));
        o.s.changed = FALSE;
    }
}

TEST(GravConventions, AbsoluteGravityGoesRightAfterTheReadingWithThreeDecimals)
{
    gravtest::Opened o(conventionsSurvey());
    showOthersFirst(o.s);
    kvgrav::AbsGravitySettings s;
    s.stationChannel = 0;
    s.readingChannel = 4;
    s.referenceLocation = 0;
    const auto result = kvgrav::RunAbsGravity(o.s, s);
    ASSERT_EQ(result.status, KVToolStatus::Done);
    EXPECT_EQ(result.output, 9);
    // The place depends on the reading channel, not on the last channel in file order: that is
    // AbsGravity with index 8, shown second.
    EXPECT_EQ(o.s.GetDisplayChanIndex(9), o.s.GetDisplayChanIndex(4) + 1);
    // Channel 8 already has this name; the new channel gets it too, without a suffix.
    EXPECT_EQ(o.s.GetChannelName(9), "AbsGravity");
    EXPECT_EQ(o.s.GetChannelNumDecPlaces(9), 3);
    EXPECT_EQ(o.s.GetChannelUnits(9), "");
    EXPECT_EQ(o.s.GetColumnDataType(9), DT_DOUBLE);
    o.s.changed = FALSE;
}

// A new output channel the file cannot take (it may not grow): the session says the disk is full, the tool stops
// there, shows no "Done!" and writes nothing, and the file keeps its channels and values.
TEST(GravConventions, ANewChannelTheFileCannotTakeStopsTheTool)
{
    // Each tool is wrapped in a function that returns its status, so both go through the same
    // checks. The settings name the channels their checked steps need, which leaves the full disk
    // as the reason for stopping.
    const struct {
        const char* tool;
        std::function<KVToolStatus(CFileSession&)> run;
    } cases[] = {
        {"gravity correction",
         [](CFileSession& s) {
             kvgrav::GravCorrectionSettings g;
             g.latitude = 1, g.longitude = 2, g.elevation = 3;
             g.checked = {true, true, false, false};
             return kvgrav::RunGravCorrection(s, g).status;
         }},
        {"absolute gravity",
         [](CFileSession& s) {
             kvgrav::AbsGravitySettings a;
             a.stationChannel = 0, a.readingChannel = 4, a.referenceLocation = 0, a.absoluteGravity = 979812.34;
             return kvgrav::RunAbsGravity(s, a).status;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        gravtest::Opened o(conventionsSurvey());
        // Values and file size are taken before the limit is set, as the state the failed run has
        // to leave behind.
        const std::vector<double> gravity = gravtest::Values(o.s, 4);
        const auto size = std::filesystem::file_size(o.path);
        KVToolStatus status;
        {
            // The block ends the life of the size limit and the responder before the checks below
            // read the file again. With the limit at the present size, the first growth of the
            // file fails.
            kvtest::Responder r;
            r.ExpectContaining("The disk is full", IDOK);
            const kvtest::FileSizeLimit full(size);
            status = c.run(o.s);
            EXPECT_TRUE(r.Done());
        }
        // A run that started and could not write reports Failed, as opposed to the Refused status
        // of inputs turned down beforehand.
        EXPECT_EQ(status, KVToolStatus::Failed);
        EXPECT_EQ(o.s.GetChannelNumber(), 7);
        EXPECT_EQ(gravtest::Values(o.s, 4), gravity);
        EXPECT_EQ(std::filesystem::file_size(o.path), size);
        o.s.changed = FALSE;
    }
}
