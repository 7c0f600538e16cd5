// The commands of the main toolbar and the Tools menu that work on the lines and locations of the active session
// whatever view is active: moving between lines, cutting a line, deleting lines and points with their undo,
// inserting records (the file is rewritten and opened again), breaking and merging lines into a new survey file,
// and the spreadsheet's Transverse Mercator calculator. The frame undoes its own kinds of edit; every other undo
// record is executed by the spreadsheet view.
#include "LineCommands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "BreakLinesDlg.h"
#include "InsertRecordsDlg.h"
#include "LineInfoDlg.h"
#include "MainFrm.h"
#include "MergeProfilesDlg.h"
#include "kv/app/KavrelApp.h"
#include "kv/core/FileSession.h"
#include "kv/core/SessionChannels.h"
#include "kv/core/UAC.h"

namespace {

// Yields null both when there is no application object and when no session is active, so callers
// test this one result before touching the session.
CFileSession* activeSession()
{
    CKavrelApp* app = KavrelApp();
    return app ? app->GetActiveSession() : nullptr;
}

// The push of the undo stack: the position moves on, then the record is appended.
void pushUndo(CFileSession& session, const KVUndoInfo& record)
{
    // The index counts the records on the stack, so the newest one sits at index minus one; OnUndo
    // and OnDeletePoints both rely on that when they address it.
    session.SetUndoInfoIndex(session.GetUndoInfoIndex() + 1);
    session.SetUndoInfoData(record);
}

// Whether some location of some line (deleted lines included) is not marked deleted.
bool anyPointLeft(const CFileSession& session)
{
    // The second argument 1 asks for the locations that are not marked deleted, so a line whose
    // points are all marked counts as 0 here. The loop runs over real line indices and stops at
    // the first line with a point left.
    for (int line = 0; line < session.GetRealProfileNumber(); ++line)
        if (session.GetProfileLocationNum(line, 1) > 0) return true;
    return false;
}

}  // namespace

// ------------------------------------------------------------------------------------------------ navigation

void CMainFrame::SelectLineItem(int item)
{
    // The shared end of the four navigation commands. An item's position in the selector is not
    // taken as a line index: the index is stored as the item's data. CB_SETCURSEL sends no
    // selection-change notification, so the session has to be switched and its views refreshed
    // here. An item out of range is ignored.
    CFileSession* session = activeSession();
    if (!session || item < 0 || item >= m_lineCombo.GetCount()) return;
    m_lineCombo.SetCurSel(item);
    session->SetCurrentProfile(static_cast<int>(m_lineCombo.GetItemData(item)));
    session->RefreshViews();
}

void CMainFrame::OnPreviousLine()
{
    // GetCurSel gives -1 when nothing is selected, so the test for a positive item covers that
    // case as well as the first line.
    const int item = m_lineCombo.GetCurSel();
    if (item > 0) SelectLineItem(item - 1);
}

void CMainFrame::OnNextLine()
{
    // Without the lower bound, an empty selection (-1) would pass as item 0 and jump to the first
    // line.
    const int item = m_lineCombo.GetCurSel();
    if (item >= 0 && item + 1 < m_lineCombo.GetCount()) SelectLineItem(item + 1);
}

void CMainFrame::OnFirstLine()
{
    if (m_lineCombo.GetCount() > 0) SelectLineItem(0);
}

void CMainFrame::OnLastLine()
{
    if (m_lineCombo.GetCount() > 0) SelectLineItem(m_lineCombo.GetCount() - 1);
}

// ------------------------------------------------------------------------------------------------ line edits

void CMainFrame::OnLineInfo()
{
    CFileSession* session = activeSession();
    if (!session) return;
    if (!anyPointLeft(*session)) {
        AfxMessageBox("All points are deleted!\nPlease restore a few points.");
        return;
    }
    CLineInfoDlg dialog(session, this);
    const INT_PTR result = dialog.DoModal();
    // The dialog's renames and marks reach the session however it ends; the selector shows them.
    FillLineCombo();
    // Accepting the dialog on the line that is already current needs no switch. Otherwise the
    // selector is adjusted once more, because it was filled while the old line was still current.
    if (result != IDOK || dialog.m_currentLine == session->currentProfile) return;
    session->SetCurrentProfile(dialog.m_currentLine);
    SelectCurrentLineInCombo();
    session->RefreshViews();
}

void CMainFrame::OnCutLine()
{
    CFileSession* session = activeSession();
    if (!session) return;
    // Both values are copied before the split, since the session is moved to the new line below
    // while the undo record still needs the old position.
    const int line = session->currentProfile;
    const long location = session->currentLocation;
    // Result 0 means the line was split and 1 that the cut was at the first point. Any other
    // result ends the command without a message and without an undo record.
    const int result = session->SplitProfileAtLocation(line, location);
    if (result == 1) AfxMessageBox("You can not split a line at the very first point");
    if (result != 0) return;
    session->SetCurrentProfile(line + 1);
    session->currentLocation = 0;
    session->prevLocation = 0;
    session->RefreshViews();
    FillLineCombo();
    // This is a reference to the session's own record, not a fresh one, so a field that is not
    // assigned here keeps what an earlier command left in it.
    KVUndoInfo& record = session->undoInfo;
    record.undoType = UNDO_CUT_LINE;
    record.profile = line;
    record.prevLocation = session->GetProfileLocationNum(line + 1, 0);
    record.curLocation = location;
    pushUndo(*session, record);
}

void CMainFrame::OnDeleteLine()
{
    CFileSession* session = activeSession();
    // At least one visible line has to remain, so the last one cannot be deleted.
    if (!session || session->GetVisibleProfilesNumber() <= 1) return;
    const int line = session->currentProfile;
    session->MarkProfileRealIndex(line, 1);
    KVUndoInfo& record = session->undoInfo;
    record.undoType = UNDO_DELETE_LINE;
    record.profile = line;
    // The whole line is concerned, so there are no locations to record; undoing needs only the
    // profile, whose mark is cleared again.
    record.prevLocation = -1;
    record.curLocation = -1;
    pushUndo(*session, record);
    // The line is marked before the search for its successor, and -1 means that none was found.
    // The selector is refilled last, so that it reflects both the mark and the new current line.
    const int next = session->GetNextVisProf(line);
    if (next != -1) {
        session->SetCurrentProfile(next);
        session->RefreshViews();
    }
    FillLineCombo();
}

void CMainFrame::OnDeletePoints()
{
    CFileSession* session = activeSession();
    if (!session) return;
    const int line = session->currentProfile;
    // The two locations may have been set in either order; sorted, they are the inclusive ends of
    // the block.
    const long low = std::min(session->prevLocation, session->currentLocation);
    const long high = std::max(session->prevLocation, session->currentLocation);
    // A copy, so that the marking loop does not depend on the session's own list while the session
    // is being changed.
    const std::vector<long> chosen = session->selectedRows;
    KVUndoInfo& record = session->undoInfo;
    record.profile = line;
    // Two or more selected rows are deleted one by one and need their own list in the undo record.
    // With one row or none, the block between the previous and the current location is deleted
    // instead, which is a single point when the two are equal.
    if (chosen.size() >= 2) {
        record.undoType = UNDO_DELETE_SELECTED;
        record.prevLocation = -1;
        record.curLocation = -1;
        record.totalChanRow = static_cast<long>(chosen.size());
        record.chanRowIndex = chosen;
        pushUndo(*session, record);
        session->prevLocation = chosen.front();
        session->currentLocation = chosen.back();
        for (long location : chosen) session->MarkLocation(line, location, 1);
    } else {
        record.undoType = UNDO_DELETE_BLOCK;
        record.prevLocation = low;
        record.curLocation = high;
        record.totalChanRow = 10;
        // A deletion that starts where the last one (a block of this line) started extends that step, so one
        // undo brings back both blocks; any other last record keeps its own step.
        const int position = session->GetUndoInfoIndex();
        // The stack is checked for being empty before its newest record is asked about. If block 5
        // to 9 was deleted and now 5 to 14 is, the record at position - 1 is overwritten with 5 to
        // 14 and the stack does not grow. Taking the larger end keeps the earlier reach when the
        // new block is the shorter one.
        if (position >= 1 && session->GetUndoType() == UNDO_DELETE_BLOCK && session->GetUndoProfile() == line &&
            session->GetUndoPrevLocation() == low) {
            record.curLocation = std::max(high, session->GetUndoCurLocation());
            session->SetUndoInfoDataAt(position - 1, record);
        } else {
            pushUndo(*session, record);
        }
        for (long location = low; location <= high; ++location) session->MarkLocation(line, location, 1);
        // Runs after the marks are set, so the search can take them into account. It starts from
        // the high end; the low end is tried, with the other mode, only if the first call reports
        // failure.
        if (!session->SetNearestCurrentLocation(high, 0)) session->SetNearestCurrentLocation(low, 1);
    }
    session->RefreshViews();
}

// ------------------------------------------------------------------------------------------------ undo

void CMainFrame::OnUndo()
{
    CFileSession* session = activeSession();
    if (!session) return;
    // Index of the newest record, whose fields the getters below deliver. OnUpdateUndo disables
    // the command while the stack is empty, a state in which this would be -1.
    const int top = session->GetUndoInfoIndex() - 1;
    const int type = session->GetUndoType();
    const int line = session->GetUndoProfile();
    if (type == UNDO_DELETE_LINE || type == UNDO_CUT_LINE || type == UNDO_LINE_NAMES_AND_MARKS) {
        const long location = session->GetUndoCurLocation();
        if (type == UNDO_DELETE_LINE) {
            session->MarkProfileRealIndex(line, 0);
        } else if (type == UNDO_CUT_LINE) {
            session->JoinProfileAtLocation(line, location);
        } else {
            // In this kind of record the row number is the line index: row k holds the former name
            // of line k and its former mark. A stored 1 marks the line deleted again, and any
            // other value clears the mark.
            const long n = session->GetUndoTotalChanRow();
            for (long k = 0; k < n; ++k) {
                const int l = static_cast<int>(k);
                session->RenameProfile(l, session->GetUndoChanRowData(k));
                session->MarkProfileRealIndex(l, session->GetUndoChanRowIndex(k) == 1 ? 1 : 0);
            }
        }
        session->SetCurrentProfile(line);
        // Only a cut stores a location to go back to; a deleted line has -1 there.
        if (type == UNDO_CUT_LINE) session->currentLocation = location;
        session->RefreshViews();
        FillLineCombo();
        // The record goes last, because the steps above still read from it. The return then keeps
        // the same step from being handed to the spreadsheet view too.
        session->RemoveUndoInfo(top);
        return;
    }
    // For these kinds the line of the edit is made current before the undo is passed on, so the
    // change appears on the line being shown. The record is not removed here, unlike in the branch
    // above.
    switch (type) {
    case UNDO_DELETE_BLOCK:
    case UNDO_DELETE_SELECTED:
    case UNDO_DELETE_CHANNEL:
    case UNDO_CHANNEL_MARKS:
    case UNDO_CHANNEL_VALUES:
    case UNDO_AVERAGE_SELECTED:
    case UNDO_AVERAGE_BLOCK:
    case UNDO_INSERT_CHANNEL:
    case UNDO_CHANNEL_RANGES:
        session->SetCurrentProfile(line);
        FillLineCombo();
        session->RefreshViews();
        break;
    default: break;
    }
    session->DoUndoFrmApp();
}

// ------------------------------------------------------------------------------------------------ records

void CMainFrame::InsertRecords(bool askFirst)
{
    CKavrelApp* app = KavrelApp();
    CFileSession* session = activeSession();
    if (!app || !session) return;
    // A read-only session's file is not rewritten; it is refused before any question.
    if (session->GetFileMode() == SVY_READ_ONLY) {
        AfxMessageBox("Records cannot be inserted into a file opened read-only.");
        return;
    }
    if (CUAC::IsVistaOrLater()) {
        const int access = CUAC::GetUserAccess(session->GetFileName());
        // Either a writable file or a writable folder is enough to go on.
        if (access != UAC_FILE_WRITABLE && access != UAC_FOLDER_WRITABLE) {
            AfxMessageBox("You don't have permission to modify the file.");
            return;
        }
    }
    int line = session->currentProfile;
    // currentLocation counts from 0 and the number handed on is one higher, so location 11 is
    // passed as 12. These defaults insert a single record on the current line when no dialog is
    // shown.
    int location = static_cast<int>(session->currentLocation) + 1;
    int count = 1;
    int after = 1;
    if (askFirst) {
        CInsertRecordsDlg dialog(this);
        dialog.m_session = session;
        // OK alone is not enough: the dialog must also have set its confirmation flag.
        if (dialog.DoModal() != IDOK || !dialog.m_confirmed) return;
        // Choice 0 in the dialog is passed on as -1 in place of a line index; any other choice
        // means the current line.
        line = dialog.m_lines == 0 ? -1 : session->currentProfile;
        location = dialog.m_location;
        count = dialog.m_count;
        after = dialog.m_position;
    }
    if (!session->AddDataRecord(line, location, count, after, m_insertRecordChannels)) return;
    // What the reopened file shows again: the plotted curves, the grid, the line and the location.
    app->RequestReopen(ReopenStateOf(*session));
    // The name and the location are copied out before the session is closed, as nothing may be
    // read through the session pointer after that.
    const std::string name = session->GetFileName();
    const long kept = session->currentLocation;
    // The rewrite took the work copy away; closing the session deletes whatever is left of it.
    app->CloseSession(app->GetActiveIndex());
    app->SelectActiveSession();
    app->ReopenFile(name, kept);
}

void CMainFrame::OnInsertPoint()
{
    InsertRecords(false);
}

void CMainFrame::OnInsertPoints()
{
    InsertRecords(true);
}

// The answer is 1 whether or not any records were inserted, so the sender cannot tell a cancelled
// dialog from a completed insertion.
LRESULT CMainFrame::OnInsertPointsMessage(WPARAM, LPARAM)
{
    InsertRecords(true);
    return 1;
}

// ------------------------------------------------------------------------------------------------ new files

void CMainFrame::OfferNewFile(const std::string& name, int readOnly)
{
    // Declining leaves the new file on disk unopened and the current session as it was.
    if (AfxMessageBox("Load the new file : \n" + name + "?", MB_OKCANCEL) != IDOK) return;
    if (CKavrelApp* app = KavrelApp()) app->OpenSurveyFile(OSM_OPEN, GetSafeHwnd(), name, readOnly);
}

void CMainFrame::OnBreakLines()
{
    CFileSession* session = activeSession();
    if (!session) return;
    // Lines left without a point count as deleted lines from now on.
    bool marked = false;
    for (int line = 0; line < session->GetRealProfileNumber(); ++line)
        if (!session->IsProfileMarkedToDelete(line) && session->GetProfileLocationNum(line, 1) == 0) {
            // The marks are set before the dialog opens and stay if it is cancelled.
            session->MarkProfileRealIndex(line, 1);
            marked = true;
        }
    if (marked) FillLineCombo();
    CBreakLinesDlg dialog(this);
    dialog.m_session = session;
    if (dialog.DoModal() != IDOK) return;
    if (!session->SeparateProfiles(dialog.m_newFile, dialog.m_channel, dialog.m_sort)) return;
    // The new file is opened read-only exactly when its source was.
    OfferNewFile(dialog.m_newFile, session->GetFileMode() == SVY_READ_ONLY ? 1 : 0);
}

void CMainFrame::OnMergeLines()
{
    CFileSession* session = activeSession();
    if (!session) return;
    const int lineCount = session->GetRealProfileNumber();
    std::vector<std::string> names;
    // Deleted lines are included, so that a position in names, and in counts below, equals the
    // real line index; the dialog's entries are looked up by that index.
    for (int line = 0; line < lineCount; ++line) names.push_back(session->GetProfileName(line));
    CMergeProfilesDlg dialog(this);
    dialog.SetLineNames(names);
    dialog.SetSourcePath(session->GetFileName());
    dialog.SetWorkPath(session->fileAccess.GetKVFileName());
    if (dialog.DoModal() != IDOK) return;
    std::vector<long> counts;
    for (int line = 0; line < lineCount; ++line) counts.push_back(session->GetProfileLocationNum(line, 1));
    // The lines of the new file in order, each with its group: 0 for a line of its own, otherwise the running
    // number of the merged lines.
    std::vector<int> sources, groups;
    int merged = 0;
    for (const auto& newLine : dialog.m_newLines) {
        // Suppose lines A, B, C, D have 10, 20, 30 and 40 points, and the dialog orders them as A,
        // then C with D, then B. Then sources is 0, 2, 3, 1 and groups is 0, 1, 1, 0, which gives
        // the new lines A with 10 points, C_D with 70 and B with 20.
        const int group = newLine->members.size() > 1 ? ++merged : 0;
        for (int entry : newLine->members) {
            sources.push_back(dialog.m_entries[static_cast<std::size_t>(entry)].index);
            groups.push_back(group);
        }
    }
    std::vector<KVProfileStruct> lines;
    for (std::size_t k = 0; k < sources.size();) {
        const auto at = [&](std::size_t i) {
            return static_cast<std::size_t>(sources[i]);
        };
        KVProfileStruct line(names[at(k)], counts[at(k)], 0);
        std::size_t next = k + 1;
        // Neighbouring lines of group 0 stay separate, which is why 0 must not be matched against
        // the next entry. The running number likewise keeps two merged lines apart when they
        // follow each other.
        if (groups[k] != 0)
            for (; next < sources.size() && groups[next] == groups[k]; ++next) {
                line.name += "_" + names[at(next)];
                line.locationNum += counts[at(next)];
            }
        lines.push_back(line);
        // The loop header has no increment; this skips all members already absorbed into the line.
        k = next;
    }
    if (!session->MergeProfiles(dialog.m_newFile, lines, sources)) return;
    OfferNewFile(dialog.m_newFile, session->GetFileMode() == SVY_READ_ONLY ? 1 : 0);
}

void CMainFrame::OnTMCalculator()
{
    // The calculator belongs to the spreadsheet, so the request travels through the session;
    // without one, nothing happens.
    if (CFileSession* session = activeSession())
        session->SendMessageToApp(APP_SPREADSHEET, UM_SHOW_TM_CALCULATOR, 1, 0);
}

// ------------------------------------------------------------------------------------------------ update rules

void CMainFrame::OnUpdateSessionCommand(CCmdUI* ui)
{
    ui->Enable(activeSession() != nullptr);
}

void CMainFrame::OnUpdateCutLine(CCmdUI* ui)
{
    CFileSession* session = activeSession();
    // A current location of -1 stands for no location, and then there is no place to cut.
    ui->Enable(session && session->currentLocation != -1);
}

void CMainFrame::OnUpdateDeleteLine(CCmdUI* ui)
{
    CFileSession* session = activeSession();
    // Mirrors the limit in OnDeleteLine, and also requires a current line, which that method does
    // not test itself.
    ui->Enable(session && session->currentProfile != -1 && session->GetVisibleProfilesNumber() > 1);
}

void CMainFrame::OnUpdateDeletePoints(CCmdUI* ui)
{
    CFileSession* session = activeSession();
    ui->Enable(session && session->currentLocation != -1 && session->GetCurProfileLocNumber() > 1);
}

void CMainFrame::OnUpdateUndo(CCmdUI* ui)
{
    CFileSession* session = activeSession();
    // The index doubles as the number of records, so 0 means there is nothing to undo.
    ui->Enable(session && session->GetUndoInfoIndex() != 0);
}

void CMainFrame::OnUpdateEarlierLine(CCmdUI* ui)
{
    // Off at the first item and also when nothing is selected, since both fail the test.
    ui->Enable(activeSession() && m_lineCombo.GetCurSel() > 0);
}

void CMainFrame::OnUpdateLaterLine(CCmdUI* ui)
{
    const int count = m_lineCombo.GetCount();
    // With five lines in the selector the command goes off at item 4, the last one; a single line
    // leaves nowhere to go.
    ui->Enable(activeSession() && count > 1 && m_lineCombo.GetCurSel() < count - 1);
}

void CMainFrame::OnUpdateTMCalculator(CCmdUI* ui)
{
    CFileSession* session = activeSession();
    ui->Enable(session && session->GetFileMode() != SVY_READ_ONLY);
}
