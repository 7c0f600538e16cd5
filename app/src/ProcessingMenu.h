#pragma once
// The Processing menu's entries and the frame's tool commands, which bind the tool libraries (line and file
// operations, filters, gravity and magnetics tools) by file name when a command runs.
#include <span>

#include "kv/ui/msgmap.h"

// The command of each tool.
constexpr UINT ID_TOOL_MERGE_FILES = 2798, ID_TOOL_FILTERS = 2799, ID_TOOL_STACK_DATA = 2800,
               ID_TOOL_INTERPOLATE_CHANNELS = 2801, ID_TOOL_CONVERT_WAVEFORM = 2806, ID_TOOL_BIN_DATA = 2811,
               ID_TOOL_SHIFT_COORDINATES = 2816, ID_TOOL_GRAVITY_CORRECTION = 2817, ID_TOOL_APPEND_FILES = 2819,
               ID_TOOL_SORT_ALL = 2820, ID_TOOL_DRIFT_CORRECTION = 2822, ID_TOOL_ABSOLUTE_GRAVITY = 2823,
               ID_TOOL_NEW_FILE = 2825, ID_TOOL_REGIONAL_TERRAIN = 2826, ID_TOOL_REGIONAL_TOPO_GRID = 2827,
               ID_TOOL_LOCAL_TERRAIN = 2828, ID_TOOL_IGRF = 2830, ID_TOOL_MAG_COMPENSATION = 2831,
               ID_TOOL_DERIVATIVES_FFT = 2832;

// The entry an item code of the group table stands for: its text and command (a separator has neither).
struct KVProcessingItem {
    const char* text;
    UINT command;
};
// The entry of a code; null for a code without one.
const KVProcessingItem* KVProcessingItemOf(int code);

// When a tool's menu item is enabled.
enum class KVToolEnabled { Always, Never, WritableSession };
// How the frame calls a tool's entry, and what it does with the answer (the runners of ProcessingMenu.cpp).
enum class KVToolCall {
    MergeFiles,  // (result, read-only flag, parent): the result opened
    AppendFiles,  // (result, parent): an open session of the result closed, the result opened on request
    NewFile,  // (result, parent): the result opened
    StackData,  // (input picked here, result, parent): the result opened read-only
    LineTool,  // (session, line, channel, parent)
    SessionTool,  // (session, parent): the spreadsheet refreshed after success
    TopoGrid,  // as SessionTool; a library that does not load also tells its error code
    Sort,  // (session, line, channel, parent): every view refreshed, a failure told
    Drift,  // (session, line, channel, parent): every view refreshed after success
    Filter,  // (session)
    Terrain,  // (session, parent, new channel): the plotter told of the new channel
    Igrf,  // (session, current channel, parent): the spreadsheet refreshed after success
    FftDerivatives,  // (session, parent, node counts): the counts kept for the next run
};

// The tools of the Processing, Tools and File menus, one row each: the command, when its item is enabled, the
// library it is loaded from for the command (GravTools.dll stays loaded with the frame), the entry looked up by
// name, the message when the library does not load, the one when the entry is missing, and how it is called.
// The rows make the built-in table of tools, which a frame binds, lists and runs (CMainFrame::SetProcessingTools).
#define KV_PROCESSING_TOOLS(X)                                                                                         \
    X(ID_TOOL_MERGE_FILES, Always, "LineOps.dll", "MergeFiles", "Unable to load dll with functions",                   \
      "Function MergeFiles not found", MergeFiles)                                                                     \
    X(ID_TOOL_APPEND_FILES, Always, "LineOps.dll", "AppendFiles", "Unable to load module with functions",              \
      "Function to append files was not found", AppendFiles)                                                           \
    X(ID_TOOL_NEW_FILE, Always, "LineOps.dll", "CreateNewFile", "Unable to load module with functions",                \
      "New file could not be created", NewFile)                                                                        \
    X(ID_TOOL_STACK_DATA, Always, "LineOps.dll", "StackData", "Unable to load module with functions",                  \
      "Function to stack the data not found", StackData)                                                               \
    X(ID_TOOL_INTERPOLATE_CHANNELS, WritableSession, "LineOps.dll", "ChannelInterpolation",                            \
      "Unable to load module with functions", "Function to interpolate channel data was not found", LineTool)          \
    X(ID_TOOL_CONVERT_WAVEFORM, WritableSession, "LineOps.dll", "HalfSineFlip",                                        \
      "Unable to load module with functions", "Function HalfSineFlip not found", LineTool)                             \
    X(ID_TOOL_BIN_DATA, Never, "LineOps.dll", "BinData", "Unable to load module with functions",                       \
      "Function ti bin the data was not found", LineTool)                                                              \
    X(ID_TOOL_SHIFT_COORDINATES, WritableSession, "LineOps.dll", "CoordShift", "Unable to load module with functions", \
      "Function to shift the coordinates was not found", SessionTool)                                                  \
    X(ID_TOOL_SORT_ALL, WritableSession, "LineOps.dll", "SortAllByChannel", "Unable to load module with functions",    \
      "Sorfing function was not found", Sort)                                                                          \
    X(ID_TOOL_DRIFT_CORRECTION, WritableSession, "LineOps.dll", "DriftCorrection",                                     \
      "Unable to load module with functions", "Drift correction function was not found", Drift)                        \
    X(ID_TOOL_FILTERS, WritableSession, "FilterTool.dll", "DoFilterTool", "Unable to load filters",                    \
      "Function to do filter operations not found", Filter)                                                            \
    X(ID_TOOL_GRAVITY_CORRECTION, WritableSession, "GravTools.dll", "GravCorrection",                                  \
      "Unable to load gravity correction module", "Function to correct the gravity was not found", SessionTool)        \
    X(ID_TOOL_ABSOLUTE_GRAVITY, WritableSession, "GravTools.dll", "AbsGravityCalculation",                             \
      "Unable to load gravity correction module", "Function to calculate the absolute gravity was not found",          \
      SessionTool)                                                                                                     \
    X(ID_TOOL_REGIONAL_TERRAIN, WritableSession, "GravTools.dll", "GravityTerrainCorrection",                          \
      "Unable to load gravity correction module", "Function was not found", Terrain)                                   \
    X(ID_TOOL_REGIONAL_TOPO_GRID, WritableSession, "GravTools.dll", "RegionalTopoGrid",                                \
      "Unable to load gravity correction module", "Function was not found", TopoGrid)                                  \
    X(ID_TOOL_LOCAL_TERRAIN, WritableSession, "GravTools.dll", "LocalGravityTerrainCorrection",                        \
      "Unable to load gravity correction module", "Function was not found", Terrain)                                   \
    X(ID_TOOL_IGRF, WritableSession, "MagTools.dll", "IGRFCalculator", "Unable to load magnetic library module",       \
      "Function to calculate IGRF was not found", Igrf)                                                                \
    X(ID_TOOL_MAG_COMPENSATION, WritableSession, "MagTools.dll", "MagCompensation",                                    \
      "Unable to load magnetic library module", "Function to MagCompensation was not found", SessionTool)              \
    X(ID_TOOL_DERIVATIVES_FFT, WritableSession, "MagTools.dll", "DerivativesFFT",                                      \
      "Unable to load magnetic library module", "Function to Derivatives by FFT was not found", FftDerivatives)

// A row of the table of tools. The built-in rows have their items in the Processing menu by the item codes of the
// group table (or in the Tools and File menus); a row may instead name a group whose popup lists its text after
// the group's own items.
struct KVProcessingTool {
    UINT command;
    KVToolEnabled enabled;
    const char* library;
    const char* entry;
    const char* libraryMissing;
    const char* entryMissing;
    KVToolCall call;
    const char* text = nullptr;
    int group = -1;
};
// The program's table of tools, the one a frame starts with.
std::span<const KVProcessingTool> KVBuiltInProcessingTools();
