/*
 * Shows a two-column table that links each line of file 1 to a line of file 2 and keeps the
 * choices in the caller's link table. The caller sets the lists, the links and the form before the
 * dialog opens; OnInitDialog then fills in default links and the combo cells, and OnComboSelection
 * stores each later choice at once. In the update form, line i has slot i and the entry number is
 * the link. In the union form both are shifted by one: line i has slot i + 1, and entry 0 is "*",
 * stored as -1.
 */
#include "LinesLinkTableDlg.h"

#include "ToolFiles.h"
#include "kv/ui/msgmap.h"

namespace {
const KVDialogResource linesLinkDialog(
    {IDD_LINES_LINK_TABLE,
     "Lines Link Table",
     240,
     190,
     "MS Sans Serif",
     8,
     WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
     {
         {-1, KVCtl::Static, "Set a link to the line of FILE 2  to search for updates", 7, 7, 226, 10},
         {IDC_LL_LIST, KVCtl::ListView, "", 7, 21, 226, 140, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
         {IDOK, KVCtl::PushButton, "OK", 58, 169, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 132, 169, 50, 14, WS_TABSTOP},
     }});
}  // namespace

BEGIN_MESSAGE_MAP(CLinesLinkTableDlg, CDialog)
ON_REGISTERED_MESSAGE(WM_XLISTCTRL_COMBO_SELECTION, &CLinesLinkTableDlg::OnComboSelection)
END_MESSAGE_MAP()

CLinesLinkTableDlg::CLinesLinkTableDlg(CWnd* parent) : CDialog(IDD_LINES_LINK_TABLE, parent)
{
}

void CLinesLinkTableDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LL_LIST, m_list);
}

BOOL CLinesLinkTableDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    kvlineops::SetupTwoColumnList(m_list, "Lines: FILE 1", "Lines: FILE 2");
    // Without its three inputs the dialog shows an empty table.
    if (!m_file1Lines || !m_file2Entries || !m_links) return TRUE;
    const std::vector<std::string>& lines1 = *m_file1Lines;
    const std::vector<std::string>& entries = *m_file2Entries;
    const int n1 = static_cast<int>(lines1.size());
    LineLinkTable& links = *m_links;
    // File-2 lines: in the union form the entries after "*".
    const int lines2 = m_union ? static_cast<int>(entries.size()) - 1 : static_cast<int>(entries.size());
    if (links.empty()) {
        if (m_union) {
            links.assign(static_cast<std::size_t>(n1 + 1), -1);
        } else if (lines2 > 0) {
            // Lines are paired in turn, starting over when file 2 has fewer: five lines against
            // two give 0, 1, 0, 1, 0.
            for (int i = 0; i < n1; ++i) links.push_back(i % lines2);
        }
    }
    if (m_union) {
        // Union links are worked out from equal names each time the dialog opens. With entries
        // "*", A, B, a first line named B gets links[1] = 1.
        links.resize(static_cast<std::size_t>(n1 + 1), -1);
        for (int i = 0; i < n1; ++i) {
            links[i + 1] = -1;
            for (int l = 0; l < lines2; ++l)
                if (entries[l + 1] == lines1[i]) {
                    links[i + 1] = l;
                    break;
                }
        }
    }
    for (int i = 0; i < n1; ++i) {
        const int row = m_list.InsertItem(i, lines1[i]);
        if (m_union) {
            // Adding 1 turns a link into its entry, so -1 selects "*".
            m_list.SetComboList(row, 1, entries, links[i + 1] + 1);
        } else if (lines2 > 0 && static_cast<std::size_t>(i) < links.size()) {
            m_list.SetComboList(row, 1, entries, links[i]);
        } else {
            // No line of file 2 to link: nothing is offered.
            m_list.SetCellEnabled(row, 1, false);
        }
    }
    return TRUE;
}

LRESULT CLinesLinkTableDlg::OnComboSelection(WPARAM wRow, LPARAM column)
{
    const int row = static_cast<int>(wRow);
    if (column != 1 || !m_links || !m_file2Entries || row < 0) return 0;
    const std::string chosen = m_list.GetItemText(row, 1);
    int entry = -1;
    for (int k = 0; k < static_cast<int>(m_file2Entries->size()); ++k)
        if ((*m_file2Entries)[k] == chosen) entry = k;
    // A text that matches no entry leaves the link as it was.
    if (entry < 0) return 0;
    LineLinkTable& links = *m_links;
    if (m_union) {
        if (static_cast<std::size_t>(row + 1) < links.size()) links[row + 1] = entry - 1;
    } else if (static_cast<std::size_t>(row) < links.size()) {
        links[row] = entry;
    }
    return 0;
}
