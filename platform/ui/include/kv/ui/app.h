#pragma once
// The application object (one per program), the message pump helpers and the worker threads whose waits
// keep the UI answering.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kv/sys/process.h"
#include "kv/sys/profile.h"
#include "kv/ui/library_mark.h"
#include "kv/ui/wnd.h"

class CDocTemplate;
class CDocument;

// The command line as the framework parses it: the first plain argument is the file to open, and
// switches ("-copy", "/p") are kept in order.
class KV_EXPORT CCommandLineInfo {
public:
    enum { FileNew, FileOpen, FilePrint, FileNothing };
    virtual ~CCommandLineInfo();
    // Called per argument, without its leading "-" or "/" when isFlag.
    virtual void ParseParam(const std::string& param, BOOL isFlag, BOOL isLast);
    int m_nShellCommand = FileNew;
    std::string m_strFileName;
    std::vector<std::string> m_switches;
    // The switches "Embedding" and "Automation" (any case) start the program for automation: they set
    // these and clear the splash.
    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
};

class KV_EXPORT CWinApp : public CCmdTarget {
    DECLARE_MESSAGE_MAP()
public:
    // appName defaults to the program's file name.
    explicit CWinApp(const std::string& appName = {});
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    // Runs the message loop until the main window goes (or Quit); returns ExitInstance's result.
    virtual int Run();
    // Idle processing: update-UI of the main window's bars; true while more idle work is wanted.
    virtual BOOL OnIdle(long count);
    void Quit(int code = 0);

    // The command line of the program (argv[1..]); set by the host before InitInstance.
    void SetCommandLine(const std::vector<std::string>& arguments) { m_arguments = arguments; }
    const std::vector<std::string>& Arguments() const { return m_arguments; }
    void ParseCommandLine(CCommandLineInfo& info);

    // Profile: the per-user store of company/program ($XDG_CONFIG_HOME/<company>/<program>.ini).
    void SetRegistryKey(const std::string& company);
    // Reads the recent-file list of n entries (section "Recent File List", entries "File1".."FileN").
    void LoadStdProfileSettings(UINT maxMru = 4);
    CProfileStore& Profile() { return m_profile; }
    std::string GetProfileString(const std::string& section, const std::string& entry, const std::string& def = {});
    BOOL WriteProfileString(const std::string& section, const std::string& entry, const std::string& value);
    UINT GetProfileInt(const std::string& section, const std::string& entry, int def);
    BOOL WriteProfileInt(const std::string& section, const std::string& entry, int value);
    BOOL GetProfileBinary(const std::string& section, const std::string& entry, std::vector<std::uint8_t>& bytes);
    BOOL WriteProfileBinary(const std::string& section, const std::string& entry, const void* data, UINT size);
    // Puts a path first in the recent-file list and stores the list.
    virtual void AddToRecentFileList(const std::string& path);
    CRecentFileList* m_pRecentFileList = nullptr;

    // Documents.
    void AddDocTemplate(CDocTemplate* docTemplate);
    const std::vector<CDocTemplate*>& DocTemplates() const { return m_templates; }
    virtual CDocument* OpenDocumentFile(const std::string& path);
    void CloseAllDocuments(BOOL endSession);
    BOOL SaveAllModified();

    // The framework's commands; the main frame runs them for ID_FILE_NEW, ID_FILE_OPEN, the recent files,
    // ID_FILE_PRINT_SETUP and ID_APP_EXIT when no handler of the program takes them.
    // A new document: of the one template, or of the kind the user picks when several have a name to offer.
    void OnFileNew();
    void OnFileOpen();
    // Opens recent file id - ID_FILE_MRU_FILE1; one that cannot be opened leaves the list.
    BOOL OnOpenRecentFile(UINT id);
    void OnFilePrintSetup();
    // Asks the main window to close (WM_CLOSE), as its close box does.
    void OnAppExit();

    // The wait cursor while > 0.
    void DoWaitCursor(int code);

    CWnd* m_pMainWnd = nullptr;
    std::string m_pszAppName;
    std::string m_pszRegistryKey;
    std::string m_pszProfileName;
    std::string m_pszExeName;
    // The program's own path with the help extension (".hlp") in place of its own.
    std::string m_pszHelpFilePath;

private:
    std::vector<std::string> m_arguments;
    std::vector<CDocTemplate*> m_templates;
    CProfileStore m_profile;
    std::unique_ptr<CRecentFileList> m_recent;
    int m_wait = 0;
    bool m_quit = false;
    int m_exitCode = 0;
};

KV_EXPORT CWinApp* AfxGetApp();

// Runs the queued events of Qt and the layer once.
KV_EXPORT void KVPumpMessages();
// Pumps until done() holds or the time is up; true when done() held.
KV_EXPORT bool KVPumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);
// The number of posted messages not yet delivered.
KV_EXPORT std::size_t KVPendingPosts();

// A worker thread. Its Wait on the UI thread keeps running the messages that other threads send to the
// UI's windows (and only those), so a worker blocked in a send to a window never deadlocks the wait.
class KV_EXPORT CWorkerThread {
public:
    CWorkerThread();
    // Waits for a thread still running.
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;
    bool Start(std::function<void()> body);
    bool IsRunning() const { return m_running.load(); }
    // WAIT_OBJECT_0 when the thread ended (and was joined), WAIT_TIMEOUT otherwise.
    DWORD Wait(DWORD milliseconds = INFINITE);

private:
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};

// Key state: GetAsyncKeyState reports the high bit for a key held down. The layer follows the modifier
// keys of the input it translates; tests set keys themselves.
KV_EXPORT short GetAsyncKeyState(int virtualKey);
KV_EXPORT short GetKeyState(int virtualKey);
KV_EXPORT void KVSetKeyState(int virtualKey, bool down);
KV_EXPORT void KVClearKeyState();

// Cursors.
using HCURSOR = void*;
constexpr int IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515, IDC_SIZEALL = 32646,
              IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644, IDC_SIZENS = 32645, IDC_HAND = 32649,
              IDC_NO = 32648;
KV_EXPORT HCURSOR LoadCursor(void* instance, int cursorId);
KV_EXPORT HCURSOR SetCursor(HCURSOR cursor);
// The hot spot of a cursor of the image resources ((0, 0) for the system's).
KV_EXPORT POINT KVCursorHotSpot(HCURSOR cursor);
// An icon of the image resources (the calling library's first), kept while the program runs (not to be
// destroyed); null for none.
KV_EXPORT HICON LoadIcon(void* instance, UINT id, const void* library = KV_THIS_LIBRARY);
// The cursor set last (for tests).
KV_EXPORT int KVCurrentCursor();

// The wait cursor for a scope.
class KV_EXPORT CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    void Restore();
};

// Clipboard text.
KV_EXPORT bool KVSetClipboardText(const std::string& text);
KV_EXPORT std::string KVGetClipboardText();
