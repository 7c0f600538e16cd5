#pragma once
// The Import Progress window of every reader and writer: a file bar and a channel bar with their texts, fed by
// UM_IMPORT_PROGRESS texts made of a key, a blank and a value. A text that repeats what is shown changes nothing
// and repaints nothing.
#include <string>

#include "kv/ui/dialog.h"

constexpr UINT IDD_IMPORT_PROGRESS = 4053;

class CImportProgressDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CImportProgressDlg(CWnd* parent = nullptr);
    // Creates the window modeless and visible.
    BOOL CreateProgress();
    void ResetBars();
    // Shows the part of the path after its last folder separator (the whole text when it has none).
    void SetFileText(const std::string& path);
    void SetChannelText(const std::string& text);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    LRESULT OnImportProgress(WPARAM, LPARAM text);

    const std::string& FileText() const { return m_fileText; }
    const std::string& ChannelText() const { return m_channelText; }
    int FilePos() const { return m_fileBar.GetSafeHwnd() ? m_fileBar.GetPos() : 0; }
    int ChannelPos() const { return m_channelBar.GetSafeHwnd() ? m_channelBar.GetPos() : 0; }
    // How often the window was repainted for a change (for tests of the repeat rule).
    int Repaints() const { return m_repaints; }

    CProgressCtrl m_fileBar;
    CProgressCtrl m_channelBar;

private:
    void refresh(bool repaintNow);
    std::string m_channelText;
    std::string m_fileText;
    int m_filePos = 0, m_channelPos = 0;
    int m_repaints = 0;
};

// A progress window for one step of a reader, made visible with its caption and destroyed on every path.
struct CImportProgressStep {
    CImportProgressDlg dlg;
    explicit CImportProgressStep(const char* caption, const char* fileText = "Please wait a second")
    {
        dlg.CreateProgress();
        dlg.SetWindowText(caption);
        dlg.SetFileText(fileText);
    }
    ~CImportProgressStep()
    {
        if (dlg.GetSafeHwnd()) dlg.DestroyWindow();
    }
    CImportProgressStep(const CImportProgressStep&) = delete;
    CImportProgressStep& operator=(const CImportProgressStep&) = delete;
};

// Sends one progress text ("FilePercent 45") to a progress window.
void KVSendImportProgress(CWnd* window, const char* key, int value);
void KVSendImportProgress(CWnd* window, const char* key, const std::string& value);
