/*
 * Lets the user choose which channels serve as X, Y and data. OnInitDialog fills three lists with
 * the non-text channels, turns the file indices given to the constructor into display positions
 * and selects the matching items. OnOK checks the three choices, writes display positions over the
 * same members and sets the document's coordinate mode; GetChannels then hands the members out. So
 * m_nX, m_nY and m_nData change their meaning on OK.
 */
#include "SetChannelsDlg.h"

#include <cctype>

#include "GridIds.h"
#include "kv/core/FileSession.h"
#include "kv/core/types.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/prompt.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// Tab order: X, Y, Data, the check box, Set, Cancel.
const KVDialogResource setChannelsDialog(
    {IDD_SET_CHANNELS,
     "Set Channels",
     186,
     104,
     "MS Sans Serif",
     8,
     WS_CAPTION | WS_SYSMENU,
     {
         {IDC_SC_X_LABEL, KVCtl::Static, "X:", 7, 9, 24, 8},
         {IDC_SC_X, KVCtl::ComboBox, "", 34, 7, 145, 120, kList},
         {IDC_SC_Y_LABEL, KVCtl::Static, "Y:", 7, 27, 24, 8},
         {IDC_SC_Y, KVCtl::ComboBox, "", 34, 25, 145, 120, kList},
         {IDC_SC_DATA_LABEL, KVCtl::Static, "Data:", 7, 45, 24, 8},
         {IDC_SC_DATA, KVCtl::ComboBox, "", 34, 43, 145, 120, kList},
         {IDC_SC_UTM, KVCtl::CheckBox, "X and Y - UTM coordinates", 34, 63, 145, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDOK, KVCtl::PushButton, "Set", 34, 83, 60, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 119, 83, 60, 14, WS_TABSTOP},
     }});

}  // namespace

BEGIN_MESSAGE_MAP(CSetChannelsDlg, CDialog)
ON_CBN_SELCHANGE(IDC_SC_X, &CSetChannelsDlg::OnCoordinateChannelChange)
ON_CBN_SELCHANGE(IDC_SC_Y, &CSetChannelsDlg::OnCoordinateChannelChange)
ON_BN_CLICKED(IDC_SC_UTM, &CSetChannelsDlg::OnUTMClicked)
END_MESSAGE_MAP()

CSetChannelsDlg::CSetChannelsDlg(int x, int y, int data, CKVGridDoc* doc, CWnd* parent)
    : CDialog(IDD_SET_CHANNELS, parent), m_pDoc(doc), m_nX(x), m_nY(y), m_nData(data)
{
}

void CSetChannelsDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SC_Y, m_cbY);
    DDX_Control(dx, IDC_SC_X, m_cbX);
    DDX_Control(dx, IDC_SC_DATA, m_cbData);
    DDX_Check(dx, IDC_SC_UTM, m_bUTM);
}

// Each item carries its display position as item data, because skipping text channels makes item
// numbers and positions differ: if position 0 is text, item 0 holds position 1.
void CSetChannelsDlg::fill()
{
    m_cbX.ResetContent();
    m_cbY.ResetContent();
    m_cbData.ResetContent();
    for (int p = 0; p < m_pDoc->GetChannelCount(); ++p) {
        if (m_pDoc->GetDisplayChannelType(p) == DT_TEXT) continue;
        const std::string name = m_pDoc->GetDisplayChannelName(p);
        for (CComboBox* box : {&m_cbX, &m_cbY, &m_cbData}) {
            const int item = box->InsertString(box->GetCount(), name);
            box->SetItemData(item, static_cast<DWORD_PTR>(p));
        }
    }
}

// The letter may stand anywhere in the name, so "Flux" also matches 'X' and the first match wins.
// The letter must be upper case, since only the name is converted. The search runs over display
// positions, but the result is a file index like those the constructor takes.
int CSetChannelsDlg::propose(char letter) const
{
    CFileSession* session = m_pDoc->GetSession();
    if (!session) return 0;
    for (int p = 0; p < m_pDoc->GetChannelCount(); ++p) {
        if (m_pDoc->GetDisplayChannelType(p) == DT_TEXT) continue;
        std::string name = m_pDoc->GetDisplayChannelName(p);
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name.find(letter) != std::string::npos) return session->GetFileChanIndex(p);
    }
    return 0;
}

BOOL CSetChannelsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    fill();
    // Channels are proposed only when both coordinates are missing; if just one is, its box gets a
    // default item below.
    const bool proposing = m_nX == -1 && m_nY == -1;
    if (proposing) {
        m_nX = propose('X');
        m_nY = propose('Y');
    }
    const auto display = [this](int channel) {
        return channel == -1 ? -1 : m_pDoc->GetDisplayIndex(channel);
    };
    const int x = display(m_nX), y = display(m_nY), data = display(m_nData);
    const auto find = [](const CComboBox& box, int position) {
        for (int i = 0; i < box.GetCount(); ++i)
            if (static_cast<int>(box.GetItemData(i)) == position) return i;
        return -1;
    };
    // With X missing, the first item is taken; with Y missing, the first item that is not X's, so
    // the two start out different. A channel that is not in the list, such as a text channel,
    // leaves the box without a selection, and OnOK then asks for it.
    const int xItem = m_nX == -1 ? (m_cbX.GetCount() > 0 ? 0 : -1) : find(m_cbX, x);
    m_cbX.SetCurSel(xItem);
    int yItem = -1;
    if (m_nY != -1) {
        yItem = find(m_cbY, y);
    } else {
        for (int i = 0; i < m_cbY.GetCount() && yItem < 0; ++i)
            if (i != xItem) yItem = i;
    }
    m_cbY.SetCurSel(yItem);
    // A first proposal does not offer a coordinate as the values to map (a new session's current channel is its
    // first, mostly the X channel): the data box then waits for the user's choice.
    const bool coordinate = proposing && m_nData != -1 && (m_nData == m_nX || m_nData == m_nY);
    m_cbData.SetCurSel(coordinate ? -1 : find(m_cbData, data));
    m_bUTM = m_pDoc->m_nCoordMode == 0;
    CheckDlgButton(IDC_SC_UTM, m_bUTM ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

// The lines leave the document at once, not on OK, and Cancel does not bring them back.
void CSetChannelsDlg::OnCoordinateChannelChange()
{
    m_pDoc->RemoveLatLonLines();
}

void CSetChannelsDlg::OnUTMClicked()
{
    if (!IsDlgButtonChecked(IDC_SC_UTM)) m_pDoc->RemoveLatLonLines();
}

int CSetChannelsDlg::positionOf(const CComboBox& box)
{
    const int item = box.GetCurSel();
    return item < 0 ? -1 : static_cast<int>(box.GetItemData(item));
}

// A failed check returns before CDialog::OnOK, so the dialog stays open and the members keep their
// file indices.
void CSetChannelsDlg::OnOK()
{
    if (m_cbData.GetCurSel() < 0) {
        AfxMessageBox("Please, set Data Channel");
        return;
    }
    if (m_cbX.GetCurSel() < 0) {
        AfxMessageBox("Please, set channel for X coordinate");
        return;
    }
    if (m_cbY.GetCurSel() < 0) {
        AfxMessageBox("Please, set channel for Y coordinate");
        return;
    }
    m_nData = positionOf(m_cbData);
    m_nX = positionOf(m_cbX);
    m_nY = positionOf(m_cbY);
    // Mode 0 is UTM, as OnInitDialog reads it; without the check mark the mode becomes 2, whatever
    // it was before.
    m_pDoc->m_nCoordMode = IsDlgButtonChecked(IDC_SC_UTM) ? 0 : 2;
    CDialog::OnOK();
}

void CSetChannelsDlg::GetChannels(int& x, int& y, int& data) const
{
    x = m_nX;
    y = m_nY;
    data = m_nData;
}
