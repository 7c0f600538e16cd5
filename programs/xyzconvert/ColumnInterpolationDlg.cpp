/*
 * Lets the user tick columns on the headings of a copied preview and runs the interpolation over
 * them into a chosen file. m_columnSelected holds the ticks; each click flips one, redraws the
 * headings and decides whether the save button is enabled. Saving first asks for a name, then
 * opens output and input, and runs xyz::Interpolate with callbacks that drive a progress window.
 * The reader belongs to the main dialog and is closed again after each attempt.
 */
#include "ColumnInterpolationDlg.h"

#include <algorithm>

#include "LoadingDlg.h"
#include "SaveFlow.h"
#include "ToolSetup.h"
#include "XyzConvertDlg.h"
#include "XyzConvertIds.h"
#include "kv/prompt.h"
#include "kv/ui/app.h"
#include "kv/ui/messages.h"
#include "kv/ui/resource.h"

namespace {
const KVDialogResource interpolationDialog(KVDialogTemplate{
    int(IDD_COLUMN_INTERPOLATION),
    "Column Interpolation",
    418,
    150,
    "MS Sans Serif",
    8,
    DS_MODALFRAME | DS_CENTER | WS_SYSMENU,
    {
        {-1, KVCtl::Static, "Select the columns which you want to interpolate:", 7, 7, 300, 8, SS_LEFT},
        {IDC_INTERP_COLUMNS, KVCtl::ListView, "", 7, 17, 316, 126, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
        {IDC_INTERP_SAVE, KVCtl::PushButton, "Browse and SAVE", 331, 17, 80, 30, BS_OWNERDRAW | WS_TABSTOP},
        {IDCANCEL, KVCtl::PushButton, "Exit", 331, 53, 80, 30, BS_OWNERDRAW | WS_TABSTOP},
    }});
}  // namespace

BEGIN_MESSAGE_MAP(CColumnInterpolationDlg, CXyzToolDlg)
ON_BN_CLICKED(IDC_INTERP_SAVE, &CColumnInterpolationDlg::OnBrowseAndSave)
ON_NOTIFY(LVN_COLUMNCLICK, IDC_INTERP_COLUMNS, &CColumnInterpolationDlg::OnColumnClick)
END_MESSAGE_MAP()

CColumnInterpolationDlg::CColumnInterpolationDlg(CXyzConvertDlg* main) : CXyzToolDlg(IDD, main, IDC_INTERP_SAVE)
{
    // One flag per column of the main dialog's file; a negative count is taken as none, since the
    // cast would turn it into a huge size.
    m_columnSelected.assign(static_cast<std::size_t>(std::max<std::int64_t>(main->ColumnCount(), 0)), false);
}

void CColumnInterpolationDlg::DoDataExchange(CDataExchange* dx)
{
    CXyzToolDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_INTERP_COLUMNS, m_columnsList);
}

BOOL CColumnInterpolationDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetUpTool(IDI_COLUMN_INTERPOLATION);
    CopyPreview(*m_main, m_columnsList, &m_headingImages, m_columnSelected);
    m_anySelected = std::any_of(m_columnSelected.begin(), m_columnSelected.end(), [](bool s) { return s; });
    m_saveButton.EnableWindow(m_anySelected);
    return TRUE;
}

void CColumnInterpolationDlg::OnColumnClick(NMHDR* header, LRESULT* result)
{
    const auto* nm = reinterpret_cast<NMLISTVIEW*>(header);
    // A click beyond the known columns changes no flag, but the headings and the button are still
    // brought into line with the flags.
    if (nm->iSubItem >= 0 && static_cast<std::size_t>(nm->iSubItem) < m_columnSelected.size()) {
        auto column = static_cast<std::size_t>(nm->iSubItem);
        m_columnSelected[column] = !m_columnSelected[column];
    }
    SetHeadingChecks(m_columnsList, m_columnSelected);
    m_anySelected = std::any_of(m_columnSelected.begin(), m_columnSelected.end(), [](bool s) { return s; });
    m_saveButton.EnableWindow(m_anySelected);
    if (result) *result = 0;
}

void CColumnInterpolationDlg::OnBrowseAndSave()
{
    if (!ChooseOutputFile(this, m_main->InputFileName(), m_main->MakeOutputName("_interp"), m_outputName, false))
        return;
    interpolate();
    // Covers the early return in interpolate() when the output or input could not be opened; on
    // its other paths the reader has been closed already.
    m_main->Reader().Close();
}

bool CColumnInterpolationDlg::interpolate()
{
    xyz::XyzOutput output;
    if (!OpenOutputAndInput(*m_main, m_outputName, output)) return false;
    xyz::InterpolationSettings settings;
    settings.columnCount = m_main->ColumnCount();
    settings.workParent = m_workParent;
    // Going through the flags by index gives the ascending column order that Interpolate relies
    // on, and keeps headings[k] beside columns[k].
    for (std::size_t c = 0; c < m_columnSelected.size(); ++c)
        if (m_columnSelected[c]) {
            settings.columns.push_back(static_cast<std::int64_t>(c));
            settings.headings.push_back(m_columnsList.GetColumnHeading(static_cast<int>(c)));
        }
    CLoadingDlg progress(this);
    progress.Create(this);
    progress.SetRange(0, 100);
    progress.SetPos(short(0));
    xyz::InterpolationProgress tell;
    tell.caption = [&](const std::string& caption) {
        progress.SetTitle(caption);
        // This text must match the caption Interpolate sends before its last pass; it puts the bar
        // back to zero for that pass.
        if (caption == "Save File") progress.SetPos(short(0));
    };
    tell.position = [&](int value) {
        progress.SetPos(short(value));
    };
    const xyz::InterpolationResult result = xyz::Interpolate(m_main->Reader(), output, settings, tell);
    progress.DestroyWindow();
    m_main->Reader().Close();
    // Work file trouble is told first because its text comes with the result; a failed read or
    // write of the user's own files goes to ReportWriteFailure. Either way the dialog stays open
    // with its ticks, so saving can be tried again.
    if (result.workFailed) {
        AfxMessageBox(result.workError + "\nNo output was written.");
        return false;
    }
    if (!result.written) {
        ReportWriteFailure(*m_main, result.readFailed, output);
        return false;
    }
    if (result.leftOut > 0)
        AfxMessageBox("Done!\n" + std::to_string(result.leftOut) + " of " + std::to_string(result.records) +
                      " records were left out: their values could not be filled.");
    else
        AfxMessageBox("Done!");
    EndDialog(IDOK);
    return true;
}
