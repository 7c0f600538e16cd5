/*
 * Gives the correction pages their shared behaviour: the output choice, list filling and enabling.
 * Lists are filled from the owner's channels once both the owner and the window exist, whichever
 * comes first. The enabled state is pulled from the owner by row, so the owner must call
 * EnableByCheck after a tick changes.
 */
#include "GravityPageDlg.h"

#include "GravityCorrectionDlg.h"
#include "kv/ui/controls.h"

CGravityPageDlg::CGravityPageDlg(UINT templateId, int row, kvgrav::OutputControls output, std::string keyword,
                                 std::vector<int> enabledControls)
    : CDialog(templateId),
      m_row(row),
      m_output(output),
      m_keyword(std::move(keyword)),
      m_enabled(std::move(enabledControls))
{
}

void CGravityPageDlg::SetOwner(CGravityCorrectionDlg* owner)
{
    m_owner = owner;
    if (m_owner && m_hWnd) FillLists(m_owner->Channels());
}

void CGravityPageDlg::FillLists(const std::vector<kvgrav::ListedChannel>& channels)
{
    if (auto* list = dynamic_cast<CComboBox*>(GetDlgItem(m_output.list)))
        kvgrav::FillChannelList(*list, channels, kvgrav::Keyword(m_keyword));
}

BOOL CGravityPageDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_output.Set(*this, true);
    if (m_owner) FillLists(m_owner->Channels());
    return TRUE;
}

BOOL CGravityPageDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = static_cast<int>(LOWORD(wParam));
    if (HIWORD(wParam) == BN_CLICKED && (id == m_output.overwrite || id == m_output.create)) {
        const BOOL handled = CDialog::OnCommand(wParam, lParam);
        // Show runs after the base handling, so the output controls follow the choice the click
        // has just made.
        m_output.Show(*this);
        return handled;
    }
    return CDialog::OnCommand(wParam, lParam);
}

int CGravityPageDlg::GetOutputChannel()
{
    const kvgrav::OutputChoice c = GetOutput();
    return c.create ? -1 : c.overwrite;
}

std::string CGravityPageDlg::GetNewChannelName()
{
    const kvgrav::OutputChoice c = GetOutput();
    return c.create ? c.newName : c.selectedText + "_";
}

kvgrav::OutputChoice CGravityPageDlg::GetOutput()
{
    return m_output.Read(*this);
}

void CGravityPageDlg::EnableByCheck()
{
    // A page without an owner counts as unchecked, and ids with no control are passed over.
    const bool on = m_owner && m_owner->IsAlgorithmChecked(m_row);
    for (int id : m_enabled)
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
}
