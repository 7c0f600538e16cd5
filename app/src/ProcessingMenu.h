#pragma once
// The Processing menu's entries and the frame's tool commands, which bind the tool libraries (line and file
// operations, filters, gravity and magnetics tools) by file name when a command runs.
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

// The frame's message-map entries of the tool commands and of their update rules.
#define KV_PROCESSING_COMMAND_ENTRIES                                                                                  \
    ON_COMMAND(ID_TOOL_MERGE_FILES, &CMainFrame::OnMergeFiles)                                                         \
    ON_COMMAND(ID_TOOL_APPEND_FILES, &CMainFrame::OnAppendFiles)                                                       \
    ON_COMMAND(ID_TOOL_NEW_FILE, &CMainFrame::OnNewFile)                                                               \
    ON_COMMAND(ID_TOOL_STACK_DATA, &CMainFrame::OnStackData)                                                           \
    ON_COMMAND(ID_TOOL_INTERPOLATE_CHANNELS, &CMainFrame::OnInterpolateChannels)                                       \
    ON_COMMAND(ID_TOOL_CONVERT_WAVEFORM, &CMainFrame::OnConvertWaveform)                                               \
    ON_COMMAND(ID_TOOL_BIN_DATA, &CMainFrame::OnBinData)                                                               \
    ON_COMMAND(ID_TOOL_SHIFT_COORDINATES, &CMainFrame::OnShiftCoordinates)                                             \
    ON_COMMAND(ID_TOOL_SORT_ALL, &CMainFrame::OnSortAllByChannel)                                                      \
    ON_COMMAND(ID_TOOL_DRIFT_CORRECTION, &CMainFrame::OnDriftCorrection)                                               \
    ON_COMMAND(ID_TOOL_FILTERS, &CMainFrame::OnFilters)                                                                \
    ON_COMMAND(ID_TOOL_GRAVITY_CORRECTION, &CMainFrame::OnGravityCorrection)                                           \
    ON_COMMAND(ID_TOOL_ABSOLUTE_GRAVITY, &CMainFrame::OnAbsoluteGravity)                                               \
    ON_COMMAND(ID_TOOL_REGIONAL_TERRAIN, &CMainFrame::OnRegionalTerrainCorrection)                                     \
    ON_COMMAND(ID_TOOL_REGIONAL_TOPO_GRID, &CMainFrame::OnRegionalTopoGrid)                                            \
    ON_COMMAND(ID_TOOL_LOCAL_TERRAIN, &CMainFrame::OnLocalTerrainCorrection)                                           \
    ON_COMMAND(ID_TOOL_IGRF, &CMainFrame::OnIGRFCalculator)                                                            \
    ON_COMMAND(ID_TOOL_MAG_COMPENSATION, &CMainFrame::OnMagCompensation)                                               \
    ON_COMMAND(ID_TOOL_DERIVATIVES_FFT, &CMainFrame::OnDerivativesFFT)                                                 \
    ON_UPDATE_COMMAND_UI(ID_TOOL_MERGE_FILES, &CMainFrame::OnUpdateToolAlways)                                         \
    ON_UPDATE_COMMAND_UI(ID_TOOL_STACK_DATA, &CMainFrame::OnUpdateToolAlways)                                          \
    ON_UPDATE_COMMAND_UI(ID_TOOL_APPEND_FILES, &CMainFrame::OnUpdateToolAlways)                                        \
    ON_UPDATE_COMMAND_UI(ID_TOOL_NEW_FILE, &CMainFrame::OnUpdateToolAlways)                                            \
    ON_UPDATE_COMMAND_UI(ID_TOOL_BIN_DATA, &CMainFrame::OnUpdateToolNever)                                             \
    ON_UPDATE_COMMAND_UI(ID_TOOL_FILTERS, &CMainFrame::OnUpdateSessionTool)                                            \
    ON_UPDATE_COMMAND_UI(ID_TOOL_INTERPOLATE_CHANNELS, &CMainFrame::OnUpdateSessionTool)                               \
    ON_UPDATE_COMMAND_UI(ID_TOOL_CONVERT_WAVEFORM, &CMainFrame::OnUpdateSessionTool)                                   \
    ON_UPDATE_COMMAND_UI(ID_TOOL_SHIFT_COORDINATES, &CMainFrame::OnUpdateSessionTool)                                  \
    ON_UPDATE_COMMAND_UI(ID_TOOL_GRAVITY_CORRECTION, &CMainFrame::OnUpdateSessionTool)                                 \
    ON_UPDATE_COMMAND_UI(ID_TOOL_SORT_ALL, &CMainFrame::OnUpdateSessionTool)                                           \
    ON_UPDATE_COMMAND_UI(ID_TOOL_DRIFT_CORRECTION, &CMainFrame::OnUpdateSessionTool)                                   \
    ON_UPDATE_COMMAND_UI(ID_TOOL_ABSOLUTE_GRAVITY, &CMainFrame::OnUpdateSessionTool)                                   \
    ON_UPDATE_COMMAND_UI(ID_TOOL_REGIONAL_TERRAIN, &CMainFrame::OnUpdateSessionTool)                                   \
    ON_UPDATE_COMMAND_UI(ID_TOOL_REGIONAL_TOPO_GRID, &CMainFrame::OnUpdateSessionTool)                                 \
    ON_UPDATE_COMMAND_UI(ID_TOOL_LOCAL_TERRAIN, &CMainFrame::OnUpdateSessionTool)                                      \
    ON_UPDATE_COMMAND_UI(ID_TOOL_IGRF, &CMainFrame::OnUpdateSessionTool)                                               \
    ON_UPDATE_COMMAND_UI(ID_TOOL_MAG_COMPENSATION, &CMainFrame::OnUpdateSessionTool)                                   \
    ON_UPDATE_COMMAND_UI(ID_TOOL_DERIVATIVES_FFT, &CMainFrame::OnUpdateSessionTool)
