// A stand-in of one tool library for the tool commands' tests (KV_STANDIN_NAME says which: LineOps, FilterTool,
// GravTools or MagTools; or SampleTool, a library of no built-in tool, for a row a test adds to the frame's table). It
// writes one line per event to the file named by KV_TOOLS_LOG: "<library> load" and
// "<library> unload" when it is loaded and freed, and "<library> <entry> <arguments>" per call, pointers as %p.
// Its answers come from the environment:
//   KV_TOOL_RESULT     what every entry returns (1 when unset)
//   KV_TOOL_PATH       the result path the file tools hand back
//   KV_TOOL_COPY_FROM  a file the file tools copy to KV_TOOL_PATH first, as a tool writes its result
//   KV_TOOL_READONLY   the read-only flag the merge hands back (0 when unset)
//   KV_TOOL_CHANNEL    the new channel of the terrain corrections (7 when unset)
//   KV_TOOL_NODES      "u v": the grid node counts the FFT derivatives hand back on success
//   KV_TOOL_LINE       the line an entry that gets a session leaves current, as a tool going through the lines does
// Built with KV_STANDIN_NO_ENTRIES it has none of its library's entries.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "kv/core/FileSession.h"

class CWnd;

#define STANDIN_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

void record(const std::string& line)
{
    if (const char* path = std::getenv("KV_TOOLS_LOG"))
        if (FILE* log = std::fopen(path, "a")) {
            std::fprintf(log, "%s %s\n", KV_STANDIN_NAME, line.c_str());
            std::fclose(log);
        }
}

[[maybe_unused]] std::string pointer(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

[[maybe_unused]] int number(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : fallback;
}

[[maybe_unused]] int result()
{
    return number("KV_TOOL_RESULT", 1);
}

// The file tools' result: the path, with the file written there first when asked.
[[maybe_unused]] int fileResult(std::string* resultPath)
{
    const int answer = result();
    if (!answer) return 0;
    const char* path = std::getenv("KV_TOOL_PATH");
    if (const char* from = std::getenv("KV_TOOL_COPY_FROM"); from && path) {
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
    }
    if (path) *resultPath = path;
    return answer;
}

// Leaves the session on the line KV_TOOL_LINE names, when it names one.
[[maybe_unused]] void leaveLine(CFileSession* session)
{
    if (session && std::getenv("KV_TOOL_LINE")) session->currentProfile = number("KV_TOOL_LINE", 0);
}

// The record of an entry that works on a session (which it leaves on the line asked for).
[[maybe_unused]] std::string sessionCall(const char* entry, CFileSession* session, CWnd* parent)
{
    leaveLine(session);
    return std::string(entry) + " " + pointer(session) + " " + pointer(parent);
}

__attribute__((constructor)) void loaded()
{
    record("load");
}

__attribute__((destructor)) void freed()
{
    record("unload");
}

}  // namespace

#ifndef KV_STANDIN_NO_ENTRIES

#ifdef KV_STANDIN_LINEOPS
STANDIN_ENTRY int MergeFiles(std::string* resultPath, int* readOnly, CWnd* parent)
{
    record("MergeFiles " + pointer(parent));
    *readOnly = number("KV_TOOL_READONLY", 0);
    return fileResult(resultPath);
}

STANDIN_ENTRY int AppendFiles(std::string* resultPath, CWnd* parent)
{
    record("AppendFiles " + pointer(parent));
    return fileResult(resultPath);
}

STANDIN_ENTRY int CreateNewFile(std::string* resultPath, CWnd* parent)
{
    record("CreateNewFile " + pointer(parent));
    return fileResult(resultPath);
}

STANDIN_ENTRY int StackData(std::string inputPath, std::string* resultPath, CWnd* parent)
{
    record("StackData " + inputPath + " " + pointer(parent));
    return fileResult(resultPath);
}

#define STANDIN_LINE_TOOL(entry)                                                                                       \
    STANDIN_ENTRY int entry(CFileSession* session, int line, int channel, CWnd* parent)                                \
    {                                                                                                                  \
        record(sessionCall(#entry, session, parent) + " " + std::to_string(line) + " " + std::to_string(channel));     \
        return result();                                                                                               \
    }
STANDIN_LINE_TOOL(ChannelInterpolation)
STANDIN_LINE_TOOL(HalfSineFlip)
STANDIN_LINE_TOOL(BinData)
STANDIN_LINE_TOOL(SortAllByChannel)
STANDIN_LINE_TOOL(DriftCorrection)

STANDIN_ENTRY int CoordShift(CFileSession* session, CWnd* parent)
{
    record(sessionCall("CoordShift", session, parent));
    return result();
}
#endif

#ifdef KV_STANDIN_FILTERTOOL
STANDIN_ENTRY int DoFilterTool(CFileSession* session)
{
    record("DoFilterTool " + pointer(session));
    leaveLine(session);
    return result();
}
#endif

#ifdef KV_STANDIN_GRAVTOOLS
#define STANDIN_GRAVITY_TOOL(entry)                                                                                    \
    STANDIN_ENTRY int entry(CFileSession* session, CWnd* parent)                                                       \
    {                                                                                                                  \
        record(sessionCall(#entry, session, parent));                                                                  \
        return result();                                                                                               \
    }
STANDIN_GRAVITY_TOOL(GravCorrection)
STANDIN_GRAVITY_TOOL(AbsGravityCalculation)
STANDIN_GRAVITY_TOOL(RegionalTopoGrid)

#define STANDIN_TERRAIN_TOOL(entry)                                                                                    \
    STANDIN_ENTRY int entry(CFileSession* session, CWnd* parent, int* newChannel)                                      \
    {                                                                                                                  \
        record(sessionCall(#entry, session, parent) + " " + std::to_string(*newChannel));                              \
        const int answer = result();                                                                                   \
        if (answer) *newChannel = number("KV_TOOL_CHANNEL", 7);                                                        \
        return answer;                                                                                                 \
    }
STANDIN_TERRAIN_TOOL(GravityTerrainCorrection)
STANDIN_TERRAIN_TOOL(LocalGravityTerrainCorrection)
#endif

#ifdef KV_STANDIN_MAGTOOLS
STANDIN_ENTRY int IGRFCalculator(CFileSession* session, int channel, CWnd* parent)
{
    record(sessionCall("IGRFCalculator", session, parent) + " " + std::to_string(channel));
    return result();
}

STANDIN_ENTRY int MagCompensation(CFileSession* session, CWnd* parent)
{
    record(sessionCall("MagCompensation", session, parent));
    return result();
}

STANDIN_ENTRY int DerivativesFFT(CFileSession* session, CWnd* parent, int* nodesU, int* nodesV)
{
    record(sessionCall("DerivativesFFT", session, parent) + " " + std::to_string(*nodesU) + " " +
           std::to_string(*nodesV));
    const int answer = result();
    if (const char* nodes = std::getenv("KV_TOOL_NODES"); nodes && answer) std::sscanf(nodes, "%d %d", nodesU, nodesV);
    return answer;
}
#endif

#ifdef KV_STANDIN_SAMPLETOOL
STANDIN_ENTRY int SampleSessionTool(CFileSession* session, CWnd* parent)
{
    record(sessionCall("SampleSessionTool", session, parent));
    return result();
}
#endif

#endif
