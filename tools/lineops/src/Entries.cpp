// The entry points of the library: each constructs its tool's dialog on its own stack, hands it the
// arguments, runs it modally and reads the outputs back.
#include "AppendFilesDlg.h"
#include "MergeFilesDlg.h"
#include "kv/lineops/LineOps.h"

int MergeFiles(std::string* resultPath, int* nextStep, CWnd* parent)
{
    CMergeFilesDlg dlg(parent);
    const bool merged = dlg.DoModal() == IDOK;
    if (nextStep) *nextStep = dlg.NextStep;
    if (!merged) return 0;
    if (resultPath) *resultPath = dlg.m_resultPath;
    return 1;
}

int AppendFiles(std::string* resultPath, CWnd* parent)
{
    CAppendFilesDlg dlg(parent);
    if (dlg.DoModal() != IDOK) return 0;
    if (resultPath) *resultPath = dlg.m_resultPath;
    return 1;
}
