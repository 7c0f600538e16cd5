#pragma once
// The Updater's dialog and its two roles. Started without switches the process is the HELPER: it starts a
// second copy of the same program file with "-perform" (the WORKER), waits for it and then starts the main
// program when the WORKER asked for it through the shared memory "Global\Updater". The WORKER shows the
// dialog, checks the server, asks, downloads and installs.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Ftp.h"
#include "UpdateInstaller.h"
#include "UpdaterRegistry.h"
#include "UpdaterThreads.h"
#include "kv/sys/shared_memory.h"
#include "kv/sys/thread.h"
#include "kv/ui/dialog.h"
#include "kv/ui/gdi.h"

// How the dialog is started.
struct CUpdaterOptions {
    std::vector<std::string> arguments;  // the command line after the program name
    std::string settingsPath;  // the machine-wide settings (empty: beside the program)
    std::string curlLibrary = CFtp::kLibrary;
    bool startRole = true;  // false: the dialog alone, with no role run at its opening
    // The executable names of the running processes (the system's list when empty).
    std::function<std::vector<std::string>()> runningPrograms;
};

inline constexpr const char* kUpdaterMemoryName = "Global\\Updater";
inline constexpr std::size_t kUpdaterMemorySize = 256;

class CUpdaterDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 102 };
    static constexpr UINT IDM_ABOUTBOX = 16;
    static constexpr int IDC_MESSAGE = 1001, IDC_CANCEL_BUTTON = 1003, IDC_RUNNING_LIST = 1004, IDC_PROGRESS = 1005,
                         IDC_RUN_BUTTON = 1006;

    explicit CUpdaterDlg(CUpdaterOptions options, CWnd* parent = nullptr);
    ~CUpdaterDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Cancel, Close, Esc and the close box; Enter takes the same path.
    void OnCancel() override;
    void OnOK() override { OnCancel(); }

    bool IsWorker() const { return m_worker; }
    // The end state: Close and "Run Kavrel" offered.
    bool IsFinished() const { return m_finished; }
    const std::string& Message() const { return m_message; }
    int Cursor() const { return m_cursor; }

    CListBox m_runningList;
    CButton m_cancelButton;
    CButton m_runButton;
    CProgressCtrl m_progress;
    CStatic m_messageStatic;

protected:
    LRESULT OnUpdaterCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnUpdaterText(WPARAM wParam, LPARAM lParam);
    void OnRun();
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnMouseMove(UINT flags, CPoint point);
    void OnDestroy();

private:
    void runHelper();
    void runWorker();
    void confirmAndDownload();
    void finish();
    void setMessage(const std::string& text);
    void setCentred(bool centred);
    void setCursor(int cursor);
    // Starts a worker function on a thread of its own (created suspended, kept after it ends).
    bool startThread(AFX_THREADPROC proc);
    // Waits for the worker thread while the dialog goes on answering, then deletes it.
    void awaitThread();
    void close();
    void showBlocked(const std::vector<std::string>& running);
    bool launchProduct();

    CUpdaterOptions m_options;
    std::string m_message;
    HICON m_hIcon = nullptr;
    int m_cursor;
    std::string m_programFolder;
    std::unique_ptr<CSharedMemory> m_sharedMemory;
    bool m_closing = false;
    std::atomic<bool> m_abort{false};
    CWinThread* m_thread = nullptr;
    std::unique_ptr<CFtp> m_ftp;
    std::unique_ptr<CUpdaterRegistry> m_registry;
    std::unique_ptr<CUpdateInstaller> m_installer;
    CUpdaterThreadParams m_params;
    bool m_worker = false;
    bool m_finished = false;
};

class CUpdaterAboutDlg : public CDialog {
public:
    enum { IDD = 100 };
    CUpdaterAboutDlg() : CDialog(IDD) { }
    BOOL OnInitDialog() override;

private:
    CBitmap m_picture;
};
