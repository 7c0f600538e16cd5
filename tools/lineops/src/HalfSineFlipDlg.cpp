/*
 * Collects the settings of the half-sine flip and runs it from the OK button. HalfSineFlip puts
 * the session into the dialog before DoModal, because OnInitDialog fills the lists from it. OnOK
 * moves the fields into the members and calls convert, which checks them, asks for the target and
 * starts the run. OK closes the dialog only when convert succeeds, so after a refusal, a cancelled
 * file choice or a failure the settings are still there to be changed.
 */
#include "HalfSineFlipDlg.h"

#include "SessionChannels.h"
#include "ToolFiles.h"
#include "kv/lineops/LineOps.h"
#include "kv/prompt.h"
#include "kv/ui/app.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

const KVDialogResource flipDialog(
    {IDD_HALF_SINE_FLIP,
     "Convert bipolar waveform to unipolar",
     226,
     178,
     "MS Sans Serif",
     8,
     DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CENTER,
     {
         {-1, KVCtl::Static, "Select Channel(s) to convert", 7, 7, 100, 8},
         {IDC_HS_CHANNELS, KVCtl::ListBox, "", 7, 18, 100, 153,
          LBS_EXTENDEDSEL | LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP},
         {-1, KVCtl::Static, "Fiducial Channel:", 115, 7, 104, 8},
         {IDC_HS_FIDUCIAL, KVCtl::ComboBox, "", 115, 18, 104, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {-1, KVCtl::Static, "Start Point:", 115, 40, 60, 8},
         {IDC_HS_START, KVCtl::Edit, "", 187, 38, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
         {-1, KVCtl::Static, "Base Frequency (Hz):", 115, 58, 72, 8},
         {IDC_HS_FREQUENCY, KVCtl::Edit, "", 187, 56, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
         {IDC_HS_LINES_APART, KVCtl::CheckBox, "Process All Lines Separately", 115, 78, 107, 10,
          BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDOK, KVCtl::PushButton, "OK", 115, 157, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 169, 157, 50, 14, WS_TABSTOP},
     }});

}  // namespace

// The map has no entries: the OK button reaches this class through the virtual OnOK.
BEGIN_MESSAGE_MAP(CHalfSineFlipDlg, CDialog)
END_MESSAGE_MAP()

CHalfSineFlipDlg::CHalfSineFlipDlg(CWnd* parent) : CDialog(IDD_HALF_SINE_FLIP, parent)
{
}

CHalfSineFlipDlg::~CHalfSineFlipDlg() = default;

void CHalfSineFlipDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_HS_CHANNELS, m_channels);
    DDX_Control(dx, IDC_HS_FIDUCIAL, m_fiducial);
    DDX_Text(dx, IDC_HS_START, m_start);
    DDX_Text(dx, IDC_HS_FREQUENCY, m_frequency);
    DDX_Check(dx, IDC_HS_LINES_APART, m_linesApart);
}

BOOL CHalfSineFlipDlg::OnInitDialog()
{
    // Has to come first: it runs DoDataExchange, which ties m_channels and m_fiducial to their
    // controls before they are filled.
    CDialog::OnInitDialog();
    m_channels.SetHorizontalExtent(200);
    if (!m_session) return TRUE;
    m_fileName = m_session->GetFileName();
    // With a single line, separate lines and one run through the file come to the same thing, so
    // the choice is disabled.
    if (m_session->GetRealProfileNumber() == 1)
        if (CWnd* box = GetDlgItem(IDC_HS_LINES_APART)) box->EnableWindow(FALSE);
    // Only channels the copy holds can be converted or give the fiducial: numeric ones not marked deleted.
    kvlineops::FillFiducialLists(*m_session, m_fiducial, nullptr, m_channels);
    // All channels start out selected; the test avoids a range ending at -1 for an empty list.
    if (m_channels.GetCount() > 0) m_channels.SelItemRange(TRUE, 0, m_channels.GetCount() - 1);
    return TRUE;
}

void CHalfSineFlipDlg::OnOK()
{
    if (!UpdateData(TRUE)) return;
    if (convert()) EndDialog(IDOK);
}

bool CHalfSineFlipDlg::convert()
{
    if (!m_session) return false;
    kvlineops::HalfSineFlipSettings settings;
    // The item data carries the channel's file index, which can differ from its place in the list.
    for (int item : m_channels.GetSelItems())
        settings.channels.push_back(static_cast<int>(m_channels.GetItemData(item)));
    settings.fiducial = kvlineops::SelectedChannel(m_fiducial);
    settings.start = m_start;
    settings.frequency = m_frequency;
    settings.linesApart = m_linesApart != 0;
    // Checking here spares the user the file dialog when the settings cannot work; RunHalfSineFlip
    // checks once more.
    if (!kvlineops::CheckHalfSineFlip(*m_session, settings)) return false;

    CFileDialog dlg(FALSE, nullptr, kvlineops::WithNewTail(m_fileName, "_fliped.kvt").c_str(),
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "KVT files (*.kvt)|*.kvt|", this);
    if (dlg.DoModal() != IDOK) return false;
    settings.target = dlg.GetPathName();
    KVToolProgress progress;
    progress.window = GetSafeHwnd();
    CWaitCursor wait;
    if (kvlineops::RunHalfSineFlip(*m_session, settings, progress) != KVToolStatus::Done) return false;
    // Set after a finished run alone, so a failed attempt leaves the path of an earlier result in
    // place.
    m_resultPath = settings.target;
    return true;
}

int HalfSineFlip(CFileSession* session, int currentLine, int currentChannel, CWnd* parent)
{
    if (!session) return 0;
    CHalfSineFlipDlg dlg(parent);
    dlg.m_session = session;
    dlg.m_currentLine = currentLine;
    dlg.m_currentChannel = currentChannel;
    return dlg.DoModal() == IDCANCEL ? 0 : 1;
}
