/*
 * Shows the progress of an import in a modeless dialog, with a text and a bar each for the file
 * and the channel. KVSendImportProgress joins a key and a value into one string and sends it to
 * the window, where OnImportProgress splits it and updates the matching control. The texts and
 * positions last set are kept, so that a repeated report is dropped without repainting.
 */
#include "kv/exchange/progress_dlg.h"

#include <cstdlib>
#include <cstring>

#include "kv/user_messages.h"

namespace {
// The ids 4055 to 4058 must agree with those in DoDataExchange, which ties them to the members.
const KVDialogResource progressDialog({IDD_IMPORT_PROGRESS,
                                       "Import Progress",
                                       187,
                                       53,
                                       "MS Sans Serif",
                                       8,
                                       WS_POPUP | WS_CAPTION,
                                       {
                                           {-1, KVCtl::Static, "File:", 7, 7, 24, 8},
                                           {4058, KVCtl::Static, "", 34, 7, 146, 8, SS_LEFTNOWORDWRAP},
                                           {4055, KVCtl::Progress, "", 7, 17, 173, 8, PBS_SMOOTH},
                                           {-1, KVCtl::Static, "Channel:", 7, 29, 30, 8},
                                           {4056, KVCtl::Static, "", 40, 29, 140, 8, SS_LEFTNOWORDWRAP},
                                           {4057, KVCtl::Progress, "", 7, 39, 173, 8, PBS_SMOOTH},
                                       }});
}  // namespace

BEGIN_MESSAGE_MAP(CImportProgressDlg, CDialog)
ON_MESSAGE(UM_IMPORT_PROGRESS, &CImportProgressDlg::OnImportProgress)
END_MESSAGE_MAP()

CImportProgressDlg::CImportProgressDlg(CWnd* parent) : CDialog(IDD_IMPORT_PROGRESS, parent)
{
}

BOOL CImportProgressDlg::CreateProgress()
{
    if (!Create(IDD_IMPORT_PROGRESS, m_pParentWnd)) return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CImportProgressDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, 4055, m_fileBar);
    DDX_Control(dx, 4057, m_channelBar);
    DDX_Text(dx, 4056, m_channelText);
    DDX_Text(dx, 4058, m_fileText);
}

BOOL CImportProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Must follow the base call, which runs DoDataExchange and so attaches the bars; before that
    // ResetBars finds no window and sets no range.
    ResetBars();
    return TRUE;
}

void CImportProgressDlg::ResetBars()
{
    m_filePos = m_channelPos = 0;
    if (!m_fileBar.GetSafeHwnd()) return;
    m_fileBar.SetRange32(0, 100);
    m_fileBar.SetPos(0);
    m_channelBar.SetRange32(0, 100);
    m_channelBar.SetPos(0);
}

// Without a window nothing is shown and m_repaints stays as it is, so a text set too early is not
// taken for one already displayed.
void CImportProgressDlg::refresh(bool repaintNow)
{
    if (!GetSafeHwnd()) return;
    UpdateData(FALSE);
    if (repaintNow) {
        // The sender runs no message loop: the text shows at once.
        Invalidate(TRUE);
        UpdateWindow();
    }
    ++m_repaints;
}

void CImportProgressDlg::SetFileText(const std::string& path)
{
    // "/data/a.xyz" shows as "a.xyz"; a text without a separator, such as a percent message, shows
    // whole.
    const auto cut = path.find_last_of("/\\");
    std::string text = cut == std::string::npos ? path : path.substr(cut + 1);
    if (text == m_fileText && m_repaints > 0) return;
    m_fileText = std::move(text);
    refresh(true);
}

void CImportProgressDlg::SetChannelText(const std::string& text)
{
    if (text == m_channelText && m_repaints > 0) return;
    m_channelText = text;
    // The new text is put into the control, but no immediate repaint is forced as it is for the
    // file text.
    refresh(false);
}

// Only the first blank separates, so "FileName my log.txt" gives the key "FileName" and the value
// "my log.txt". A message without a blank or with another key changes nothing.
LRESULT CImportProgressDlg::OnImportProgress(WPARAM, LPARAM lParam)
{
    const char* text = reinterpret_cast<const char*>(lParam);
    if (!text) return 0;
    const char* blank = std::strchr(text, ' ');
    if (!blank) return 0;
    const std::string_view key(text, static_cast<std::size_t>(blank - text));
    const char* value = blank + 1;
    if (key == "FileName") {
        if (!IsWindowVisible()) ShowWindow(SW_SHOW);
        SetFileText(value);
    } else if (key == "ChannelName") {
        SetChannelText(value);
    } else if (key == "FilePercent") {
        const int pos = std::atoi(value);
        if (pos != m_filePos) {
            m_filePos = pos;
            if (m_fileBar.GetSafeHwnd()) m_fileBar.SetPos(pos);
            ++m_repaints;
        }
    } else if (key == "ChannelPercent") {
        const int pos = std::atoi(value);
        if (pos != m_channelPos) {
            m_channelPos = pos;
            if (m_channelBar.GetSafeHwnd()) m_channelBar.SetPos(pos);
            ++m_repaints;
        }
    }
    return 0;
}

void KVSendImportProgress(CWnd* window, const char* key, int value)
{
    KVSendImportProgress(window, key, std::to_string(value));
}

// SendMessage returns only after the handler has run, which is why a pointer into the local string
// may be passed; a posted message would find it destroyed. A null window is ignored, so callers
// may report without a dialog.
void KVSendImportProgress(CWnd* window, const char* key, const std::string& value)
{
    if (!window || !window->GetSafeHwnd()) return;
    const std::string text = std::string(key) + " " + value;
    ::SendMessage(window->GetSafeHwnd(), UM_IMPORT_PROGRESS, 0, reinterpret_cast<LPARAM>(text.c_str()));
}
