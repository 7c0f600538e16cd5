// The binding of the tool libraries by the tool commands. The program is built three times, into program
// folders that hold stand-ins of the four libraries (KV_TOOLS_PRESENT), the same libraries without their entries
// (KV_TOOLS_NO_ENTRIES), or none at all: each command then calls its own library's entry, shows the message of
// the missing entry, or the message of the missing library, and nothing else happens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app_test_util.h"

#if defined(KV_TOOLS_PRESENT)
// Each of the three builds registers the same tests under a suite name of its own, so a result
// tells which program folder it belongs to.
#define BINDING_SUITE ToolBinding
#elif defined(KV_TOOLS_NO_ENTRIES)
#define BINDING_SUITE ToolEntriesMissing
#else
#define BINDING_SUITE ToolLibrariesMissing
#endif

namespace {
namespace fs = std::filesystem;

// One tool command with the names the log uses for its library and entry. libraryMissing lists the
// messages in the order they are shown, since one command shows two of them; entryMissing is a
// single message.
struct Binding {
    UINT command;
    std::string library, entry;
    std::vector<std::string> libraryMissing;
    std::string entryMissing;
};

const std::vector<std::string> kLineOps = {"Unable to load module with functions"};
const std::vector<std::string> kGravity = {"Unable to load gravity correction module"};
const std::vector<std::string> kMagnetics = {"Unable to load magnetic library module"};

// The order of the rows is the order in which the commands are sent, and so the order of the
// expected log. The texts are the program's messages as they stand: a message changed there needs
// its row changed here.
const Binding kBindings[] = {
    {2798, "LineOps", "MergeFiles", {"Unable to load dll with functions"}, "Function MergeFiles not found"},
    {2819, "LineOps", "AppendFiles", kLineOps, "Function to append files was not found"},
    {2825, "LineOps", "CreateNewFile", kLineOps, "New file could not be created"},
    {2800, "LineOps", "StackData", kLineOps, "Function to stack the data not found"},
    {2801, "LineOps", "ChannelInterpolation", kLineOps, "Function to interpolate channel data was not found"},
    {2806, "LineOps", "HalfSineFlip", kLineOps, "Function HalfSineFlip not found"},
    {2811, "LineOps", "BinData", kLineOps, "Function ti bin the data was not found"},
    {2816, "LineOps", "CoordShift", kLineOps, "Function to shift the coordinates was not found"},
    {2820, "LineOps", "SortAllByChannel", kLineOps, "Sorfing function was not found"},
    {2822, "LineOps", "DriftCorrection", kLineOps, "Drift correction function was not found"},
    {2799, "FilterTool", "DoFilterTool", {"Unable to load filters"}, "Function to do filter operations not found"},
    {2817, "GravTools", "GravCorrection", kGravity, "Function to correct the gravity was not found"},
    {2823, "GravTools", "AbsGravityCalculation", kGravity, "Function to calculate the absolute gravity was not found"},
    {2826, "GravTools", "GravityTerrainCorrection", kGravity, "Function was not found"},
    {2828, "GravTools", "LocalGravityTerrainCorrection", kGravity, "Function was not found"},
    // The error code is the layer's for a library file that is not there.
    {2827,
     "GravTools",
     "RegionalTopoGrid",
     {"Error code 2", "Unable to load gravity correction module"},
     "Function was not found"},
    {2830, "MagTools", "IGRFCalculator", kMagnetics, "Function to calculate IGRF was not found"},
    {2831, "MagTools", "MagCompensation", kMagnetics, "Function to MagCompensation was not found"},
    {2832, "MagTools", "DerivativesFFT", kMagnetics, "Function to Derivatives by FFT was not found"},
};

// The first two words of each line of the stand-ins' log: the library and the event or entry.
std::vector<std::string> events(const fs::path& log)
{
    // A log that does not exist gives an empty list, which is what the build without libraries
    // expects. Words after the second are dropped because they hold arguments such as addresses:
    // "LineOps StackData" is left of a line that goes on with a path and a pointer.
    std::vector<std::string> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string library, event;
        words >> library >> event;
        out.push_back(library + " " + event);
    }
    return out;
}

}  // namespace

TEST(BINDING_SUITE, EveryToolCommandBindsItsOwnLibraryAndEntry)
{
    const fs::path log = kvtest::TestPath("tools.log");
    setenv("KV_TOOLS_LOG", log.c_str(), 1);
    setenv("KV_TOOL_RESULT", "0", 1);  // every tool is cancelled
    const std::string survey = kvapptest::WriteSurvey("survey.kvt");
    const std::string input = kvapptest::WriteSurvey("input.kvt");

    // Must exist before AppRun is constructed, because the open dialog of the first start comes up
    // while the program starts.
    kvtest::Responder startup;
    startup.ExpectFileDialogCancel(true);
    kvapptest::AppRun run;
    ASSERT_TRUE(run.started);
    run.app->m_firstRunFolder.clear();
    // Opened for writing, as the session tools refuse to run without such a session.
    ASSERT_EQ(run.app->OpenSurveyFile(OSM_OPEN, nullptr, survey, 0), 1);
    CMainFrame* frame = run.Frame();

    std::vector<std::string> expectedEvents;
    // Follows what the frame should hold in m_gravityLibrary, so the loop knows whether the next
    // gravity command has to load the library again.
    bool gravityLoaded = false;
    for (const Binding& b : kBindings) {
        SCOPED_TRACE(b.entry);
        kvtest::Responder r;
#if defined(KV_TOOLS_PRESENT) || defined(KV_TOOLS_NO_ENTRIES)
        const bool kept = b.library == "GravTools";
#endif
#if defined(KV_TOOLS_PRESENT)
        // Stacking asks for its input file before it calls the tool, so the dialog needs an answer
        // for the entry to be reached.
        if (b.command == 2800) r.ExpectOpenFile({input});
        // With the result 0, sorting is the one tool here that shows a message; the others end
        // silently.
        if (b.command == 2820) r.Expect("Sorting procedure failed", IDOK);
        // A LineOps row adds load, entry and unload. The first GravTools row adds load and entry,
        // and the later ones just their entry, since the library is kept.
        if (!kept || !gravityLoaded) expectedEvents.push_back(b.library + " load");
        expectedEvents.push_back(b.library + " " + b.entry);
        if (!kept) expectedEvents.push_back(b.library + " unload");
        gravityLoaded = gravityLoaded || kept;
#elif defined(KV_TOOLS_NO_ENTRIES)
        // The missing entry is noticed only after the library was loaded, so load and unload are
        // still logged around the message.
        r.Expect(b.entryMissing, IDOK);
        if (!kept || !gravityLoaded) expectedEvents.push_back(b.library + " load");
        if (!kept) expectedEvents.push_back(b.library + " unload");
        gravityLoaded = gravityLoaded || kept;
#else
        // Nothing gets loaded, so expectedEvents stays empty and the messages are all there is to
        // check.
        for (const std::string& text : b.libraryMissing) r.Expect(text, IDOK);
#endif
        frame->SendMessage(WM_COMMAND, b.command, 0);
        EXPECT_TRUE(r.Done());
        // A cancelled or failed tool neither opens a second session nor changes which one is
        // active.
        EXPECT_EQ(run.Sessions().size(), 1u);
        EXPECT_EQ(run.app->GetActiveIndex(), 0);
    }
    EXPECT_EQ(events(log), expectedEvents);
    // The gravity library stays with the frame once it loaded; a load that failed is tried again next time.
    EXPECT_EQ(frame->m_gravityLibrary != nullptr, gravityLoaded);
    EXPECT_FALSE(run.Sessions()[0]->IsFileChanged());

    kvtest::Responder closing;
    run.Close();
    // Closing the program destroys the frame, and the library it kept is freed with it. This is
    // the one event that closing may add to the log.
    if (gravityLoaded) expectedEvents.push_back("GravTools unload");
    EXPECT_EQ(events(log), expectedEvents);
}

TEST(BINDING_SUITE, ToolCommandsWithoutASessionNeverReachTheirTool)
{
    const fs::path log = kvtest::TestPath("tools.log");
    setenv("KV_TOOLS_LOG", log.c_str(), 1);
    kvtest::Responder startup;
    startup.ExpectFileDialogCancel(true);
    kvapptest::AppRun run;
    ASSERT_TRUE(run.started);
    for (const Binding& b : kBindings) {
        // These four work on files and not on the active session; they run without one, so they
        // have no refusal to check here.
        if (b.command == 2798 || b.command == 2819 || b.command == 2825 || b.command == 2800) continue;
        SCOPED_TRACE(b.entry);
        kvtest::Responder r;
#if defined(KV_TOOLS_PRESENT)
        r.Expect("There is no active file opened in Read-Write Mode", IDOK);
#elif defined(KV_TOOLS_NO_ENTRIES)
        // The entry's message comes instead of the one about the missing session: the library and
        // its entry are looked up before the session is checked.
        r.Expect(b.entryMissing, IDOK);
#else
        for (const std::string& text : b.libraryMissing) r.Expect(text, IDOK);
#endif
        run.Frame()->SendMessage(WM_COMMAND, b.command, 0);
        EXPECT_TRUE(r.Done());
    }
    // Loading and freeing a library is allowed, but a line naming an entry would mean that a tool
    // was called without a session. An empty log passes too.
    for (const std::string& e : events(log)) EXPECT_TRUE(e.ends_with(" load") || e.ends_with(" unload")) << e;
}
