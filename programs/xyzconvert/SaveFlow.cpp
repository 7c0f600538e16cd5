/*
 * Chooses the output path and checks it before writing; outputName is both the result and the
 * fallback, so a name kept after Cancel passes through the same two checks.
 */
#include "SaveFlow.h"

#include "XyzOutput.h"
#include "kv/prompt.h"
#include "kv/ui/commdlg.h"

bool ChooseOutputFile(CWnd* parent, const std::string& input, const std::string& proposed, std::string& outputName,
                      bool stopOnCancel)
{
    // The save dialog asks nothing itself: the question of replacing comes below.
    CFileDialog dialog(FALSE, "xyz", proposed.c_str(), OFN_HIDEREADONLY,
                       "Data Files (*.xyz)|*.xyz|All Files (*.*)|*.*||", parent);
    dialog.m_ofn.lpstrTitle = "Save As";
    if (dialog.DoModal() == IDOK)
        outputName = dialog.GetPathName();
    else if (stopOnCancel)
        return false;
    // An empty name skips both checks and returns true, leaving it to the caller.
    if (!outputName.empty() && xyz::SameFile(input, outputName)) {
        AfxMessageBox(kSameAsInputText);
        // Cleared so that a later Cancel cannot fall back on the refused name.
        outputName.clear();
        return false;
    }
    if (!outputName.empty() && xyz::OutputExists(outputName) &&
        AfxMessageBox(outputName + " already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    return true;
}
