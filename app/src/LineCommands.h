/*
 * Ties the commands on survey lines to member functions of CMainFrame through one macro, which
 * MainFrm.cpp expands inside its own message map. Each id below has an ON_COMMAND entry that runs
 * it and an update entry that sets the state of its menu item or button. Commands that depend on
 * the same condition share an update handler: the previous and first line use OnUpdateEarlierLine,
 * the next and last line OnUpdateLaterLine. ID_EDIT_UNDO, the framework's own undo id, runs the
 * same OnUndo as ID_UNDO_EDIT. UM_INSERT_POINTS is a window message, not a command, so it has no
 * update entry.
 */
#pragma once
// The main frame's commands on the lines and locations of the active session (LineCommands.cpp): their ids and
// the entries they add to the frame's message map.
#include "kv/ui/view.h"
#include "kv/user_messages.h"

// ID_INSERT_POINT to ID_MERGE_LINES must stay consecutive, because the macro gives them their
// update rule with one ON_UPDATE_COMMAND_UI_RANGE entry: 2843, 2844, 2845 and 2846 all reach
// OnUpdateSessionCommand. An id moved out of that range loses the rule, and another command given
// a number inside it gains the rule. ID_LINE_INFO uses the same handler but lies outside the
// range, hence its entry of its own. The ids must also differ from the numbers MainFrm.cpp uses in
// the same map: 2771, 2773, 2774 and ID_LINE_COMBO, which is 2775.
constexpr UINT ID_LINE_INFO = 2776, ID_CUT_LINE = 2780, ID_DELETE_LINE = 2781, ID_DELETE_POINTS = 2782,
               ID_TM_CALCULATOR = 2807, ID_UNDO_EDIT = 2834, ID_PREVIOUS_LINE = 2836, ID_NEXT_LINE = 2837,
               ID_FIRST_LINE = 2838, ID_LAST_LINE = 2839, ID_INSERT_POINT = 2843, ID_INSERT_POINTS = 2844,
               ID_BREAK_LINES = 2845, ID_MERGE_LINES = 2846;

// Placed between BEGIN_MESSAGE_MAP(CMainFrame, ...) and END_MESSAGE_MAP().
#define KV_MAINFRAME_LINE_COMMANDS                                                                                     \
    ON_COMMAND(ID_PREVIOUS_LINE, &CMainFrame::OnPreviousLine)                                                          \
    ON_COMMAND(ID_NEXT_LINE, &CMainFrame::OnNextLine)                                                                  \
    ON_COMMAND(ID_FIRST_LINE, &CMainFrame::OnFirstLine)                                                                \
    ON_COMMAND(ID_LAST_LINE, &CMainFrame::OnLastLine)                                                                  \
    ON_COMMAND(ID_LINE_INFO, &CMainFrame::OnLineInfo)                                                                  \
    ON_COMMAND(ID_CUT_LINE, &CMainFrame::OnCutLine)                                                                    \
    ON_COMMAND(ID_DELETE_LINE, &CMainFrame::OnDeleteLine)                                                              \
    ON_COMMAND(ID_DELETE_POINTS, &CMainFrame::OnDeletePoints)                                                          \
    ON_COMMAND(ID_UNDO_EDIT, &CMainFrame::OnUndo)                                                                      \
    ON_COMMAND(ID_EDIT_UNDO, &CMainFrame::OnUndo)                                                                      \
    ON_COMMAND(ID_INSERT_POINT, &CMainFrame::OnInsertPoint)                                                            \
    ON_COMMAND(ID_INSERT_POINTS, &CMainFrame::OnInsertPoints)                                                          \
    ON_MESSAGE(UM_INSERT_POINTS, &CMainFrame::OnInsertPointsMessage)                                                   \
    ON_COMMAND(ID_BREAK_LINES, &CMainFrame::OnBreakLines)                                                              \
    ON_COMMAND(ID_MERGE_LINES, &CMainFrame::OnMergeLines)                                                              \
    ON_COMMAND(ID_TM_CALCULATOR, &CMainFrame::OnTMCalculator)                                                          \
    ON_UPDATE_COMMAND_UI(ID_LINE_INFO, &CMainFrame::OnUpdateSessionCommand)                                            \
    ON_UPDATE_COMMAND_UI_RANGE(ID_INSERT_POINT, ID_MERGE_LINES, &CMainFrame::OnUpdateSessionCommand)                   \
    ON_UPDATE_COMMAND_UI(ID_CUT_LINE, &CMainFrame::OnUpdateCutLine)                                                    \
    ON_UPDATE_COMMAND_UI(ID_DELETE_LINE, &CMainFrame::OnUpdateDeleteLine)                                              \
    ON_UPDATE_COMMAND_UI(ID_DELETE_POINTS, &CMainFrame::OnUpdateDeletePoints)                                          \
    ON_UPDATE_COMMAND_UI(ID_UNDO_EDIT, &CMainFrame::OnUpdateUndo)                                                      \
    ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, &CMainFrame::OnUpdateUndo)                                                      \
    ON_UPDATE_COMMAND_UI(ID_PREVIOUS_LINE, &CMainFrame::OnUpdateEarlierLine)                                           \
    ON_UPDATE_COMMAND_UI(ID_FIRST_LINE, &CMainFrame::OnUpdateEarlierLine)                                              \
    ON_UPDATE_COMMAND_UI(ID_NEXT_LINE, &CMainFrame::OnUpdateLaterLine)                                                 \
    ON_UPDATE_COMMAND_UI(ID_LAST_LINE, &CMainFrame::OnUpdateLaterLine)                                                 \
    ON_UPDATE_COMMAND_UI(ID_TM_CALCULATOR, &CMainFrame::OnUpdateTMCalculator)
