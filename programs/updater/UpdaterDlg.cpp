/*
 * Drives an update from the dialog's opening to its close. OnInitDialog picks the role; the HELPER
 * does all its work there, while the WORKER starts a check thread and, once the user agrees, a
 * download thread. The threads reach the dialog's objects through raw pointers in m_params, and
 * messages handled by OnUpdaterCommand choose the next title, text or step. m_thread holds one
 * thread at a time: awaitThread has to finish it before another starts or the objects it uses are
 * destroyed. m_abort is the flag shared with the threads to ask for an early end.
 */
#include "UpdaterDlg.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "CmdLineSwitches.h"
#include "RunningApps.h"
#include "UpdateLog.h"
#include "UpdaterMessages.h"
#include "kv/prompt.h"
#include "kv/sys/access.h"
#include "kv/sys/clock.h"
#include "kv/sys/error.h"
#include "kv/sys/folders.h"
#include "kv/sys/shell.h"
#include "kv/ui/app.h"
#include "kv/ui/menu.h"
#include "kv/ui/messages.h"
#include "kv/ui/system.h"

#include <sys/mman.h>

namespace {
constexpr int kIconId = 128;

// The progress bar and the list box share the place at 7, 44. A download shows the bar, a blocked
// start shows the list, and finish hides both. The list reaches down to 84, across the buttons at
// 64, which is why showBlocked moves them.
const KVDialogResource updaterDialog(KVDialogTemplate{
    CUpdaterDlg::IDD,
    "Updater",
    250,
    86,
    "MS Sans Serif",
    8,
    DS_MODALFRAME | DS_CENTER | WS_SYSMENU,
    {
        {CUpdaterDlg::IDC_MESSAGE, KVCtl::Static, "Please wait...", 7, 7, 236, 32, SS_LEFT | SS_CENTERIMAGE},
        {CUpdaterDlg::IDC_PROGRESS, KVCtl::Progress, "", 7, 44, 236, 10, 0, true},
        {CUpdaterDlg::IDC_RUNNING_LIST, KVCtl::ListBox, "", 7, 44, 236, 40, WS_BORDER | WS_VSCROLL, true},
        {CUpdaterDlg::IDC_RUN_BUTTON, KVCtl::PushButton, "Run Kavrel", 137, 64, 50, 14, WS_TABSTOP | WS_DISABLED, true},
        {CUpdaterDlg::IDC_CANCEL_BUTTON, KVCtl::PushButton, "Cancel", 193, 64, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
    }});

const KVDialogResource aboutDialog(
    KVDialogTemplate{CUpdaterAboutDlg::IDD,
                     "About Updater",
                     200,
                     62,
                     "MS Sans Serif",
                     8,
                     DS_MODALFRAME | DS_CENTER | WS_SYSMENU,
                     {
                         {1000, KVCtl::Static, "", 7, 7, 21, 20, SS_BITMAP},
                         {-1, KVCtl::Static, "Updater Version 1.0", 36, 8, 150, 8, SS_LEFT},
                         {-1, KVCtl::Static, "Brings the installation of Kavrel up to date from the update server.", 36,
                          20, 157, 16, SS_LEFT},
                         {IDOK, KVCtl::PushButton, "OK", 143, 41, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
                     }});

// The program's pictures lie in the "resources" folder of the program folder.
void registerPictures()
{
    // Both dialogs call this, so the check keeps the picture from being registered twice.
    if (!KVHasBitmap(kIconId))
        KVRegisterBitmapFile(kIconId, KVJoinPath(KVJoinPath(KVProgramFolder(), "resources"), "icon-128.svg"));
}

// Adapts the worker function to the thread signature. The parameter is the dialog's m_params,
// which must outlive the thread. The result 0 also differs from STILL_ACTIVE, which awaitThread
// takes to mean that the thread is still running.
UINT checkThread(void* parameters)
{
    UpdateCheckThread(*static_cast<CUpdaterThreadParams*>(parameters));
    return 0;
}

UINT downloadThread(void* parameters)
{
    DownloadInstallThread(*static_cast<CUpdaterThreadParams*>(parameters));
    return 0;
}

// Matches a part of the command, so a name contained in another one matches too; the order of the
// tests in OnUpdaterCommand depends on this.
bool contains(const char* command, const char* name)
{
    return std::strstr(command, name) != nullptr;
}
}  // namespace

BEGIN_MESSAGE_MAP(CUpdaterDlg, CDialog)
ON_MESSAGE(UM_UPDATER_COMMAND, &CUpdaterDlg::OnUpdaterCommand)
ON_MESSAGE(UM_UPDATER_TEXT, &CUpdaterDlg::OnUpdaterText)
ON_BN_CLICKED(IDC_CANCEL_BUTTON, &CUpdaterDlg::OnCancel)
ON_BN_CLICKED(IDC_RUN_BUTTON, &CUpdaterDlg::OnRun)
ON_WM_SYSCOMMAND()
ON_WM_MOUSEMOVE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CUpdaterDlg::CUpdaterDlg(CUpdaterOptions options, CWnd* parent)
    : CDialog(IDD, parent), m_options(std::move(options)), m_cursor(IDC_ARROW)
{
}

CUpdaterDlg::~CUpdaterDlg()
{
    // Normally close or OnDestroy has already finished the thread and set m_thread to null.
    // Otherwise it must end here, before the members it points to are destroyed. This wait answers
    // no messages, unlike awaitThread.
    if (m_thread) {
        m_abort = true;
        WaitForSingleObject(m_thread->m_hThread, INFINITE);
        delete m_thread;
    }
    if (m_hIcon) DestroyIcon(m_hIcon);
}

void CUpdaterDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_RUNNING_LIST, m_runningList);
    DDX_Control(dx, IDC_CANCEL_BUTTON, m_cancelButton);
    DDX_Control(dx, IDC_RUN_BUTTON, m_runButton);
    DDX_Control(dx, IDC_PROGRESS, m_progress);
    DDX_Control(dx, IDC_MESSAGE, m_messageStatic);
}

BOOL CUpdaterDlg::OnInitDialog()
{
    // The base class comes first: it runs DoDataExchange, which binds the control members used
    // below.
    CDialog::OnInitDialog();
    // 1. The controls, the About item and the icon.
    m_progress.SetRange(0, 100);
    m_progress.SetStep(1);
    setCentred(true);
    m_runButton.SetWindowText("Run Kavrel");
    if (CMenu* menu = GetSystemMenu(FALSE)) {
        menu->AppendMenu(MF_SEPARATOR);
        menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, "&About Updater...");
    }
    registerPictures();
    CBitmap picture;
    if (picture.LoadBitmap(kIconId)) {
        ICONINFO info;
        info.hbmColor = &picture;
        m_hIcon = CreateIconIndirect(&info);
        SetIcon(m_hIcon, TRUE);
        SetIcon(m_hIcon, FALSE);
    }
    setMessage("");
    // Without a role the registry, installer and FTP objects stay null, which is why later code
    // tests some of them before use.
    if (!m_options.startRole) return TRUE;

    // 2. The settings and the installer.
    m_registry = std::make_unique<CUpdaterRegistry>(m_options.settingsPath.empty() ? CUpdaterRegistry::DefaultPath()
                                                                                   : m_options.settingsPath);
    m_installer = std::make_unique<CUpdateInstaller>(this);

    // 3. The program folder.
    if (!m_registry->GetProgramFolder(m_programFolder)) {
        AfxMessageBox(kIncorrectInstallText);
        EndDialog(IDCANCEL);
        return TRUE;
    }

    // 4. The role.
    std::vector<const char*> argv = {"Updater"};
    // The options hold only what follows the program name, so "Updater" fills the first place: the
    // argument "-perform" gives the list "Updater", "-perform". The pointers refer to strings in
    // m_options, which outlive the parsing.
    for (const auto& a : m_options.arguments) argv.push_back(a.c_str());
    CCmdLineSwitches switches;
    m_worker = switches.Parse(static_cast<int>(argv.size()), argv.data()) >= 1 && switches.HasSwitch("-perform");
    if (m_worker)
        runWorker();
    else
        runHelper();
    return TRUE;
}

// ------------------------------------------------------------------------------------------------ HELPER

void CUpdaterDlg::runHelper()
{
    CUpdateLog& log = CUpdateLog::Instance();
    log.Open(m_programFolder, "HELPER");
    log.Write("APPLICATION LAUNCH");
    // "open" for an administrator before Vista, else "runas"; neither elevates: the copy has this process's rights.
    constexpr bool vistaOrLater = true;
    // With vistaOrLater true the first operand is false for administrators too, so the verb is
    // "runas" in each case.
    const char* verb = KVIsAdmin() && !vistaOrLater ? "open" : "runas";
    // A segment left by a WORKER that did not end properly would be read as this run's answer.
    ::shm_unlink(CSharedMemory::SystemName(kUpdaterMemoryName).c_str());

    log.Write("Launching worker");
    // The same program file, by its full path: never one found in the current folder or on PATH.
    const std::string self = KVProgramPath();
    SHELLEXECUTEINFO start;
    // Asks for the process handle, without which there would be nothing to wait on below.
    start.fMask = SEE_MASK_NOCLOSEPROCESS;
    start.lpVerb = verb;
    start.lpFile = self.c_str();
    start.lpParameters = "-perform";
    start.lpDirectory = m_programFolder.c_str();
    start.nShow = SW_SHOWNORMAL_PROGRAM;
    const bool started = ShellExecuteEx(&start) != FALSE && start.hProcess;

    CSharedMemory memory;
    if (started) {
        // The WORKER creates the segment some time after its start, so attempts to open it
        // alternate with waits of 20 ms on the process. Once it is open, only the end of the
        // process matters, since the answer is complete by then. If the process ends first, the
        // loop stops instead of trying forever.
        for (;;) {
            if (!memory.IsOpen() && memory.Open(kUpdaterMemoryName, kUpdaterMemorySize, true)) {
                WaitForSingleObject(start.hProcess, INFINITE);
                break;
            }
            if (WaitForSingleObject(start.hProcess, 20) != WAIT_TIMEOUT) break;
        }
        CloseHandle(start.hProcess);
    }
    // A WORKER that ended within one wait leaves its answer for this process to read.
    if (!memory.IsOpen() && started) memory.Open(kUpdaterMemoryName, kUpdaterMemorySize, true);
    if (!memory.IsOpen()) log.Write("Unable to open a file mapping. Error: " + KVLastErrorText());
    log.Write("Worker finished. Reading command");
    std::string command;
    if (memory.IsOpen()) {
        const char* data = static_cast<const char*>(memory.Data());
        // The WORKER writes the text without a terminating zero, so the search for the end is
        // bounded by the size of the segment.
        command.assign(data, strnlen(data, kUpdaterMemorySize));
        memory.Close();
        ::shm_unlink(CSharedMemory::SystemName(kUpdaterMemoryName).c_str());
    }
    if (command == "runproduct") {
        log.Write("Launching product");
        launchProduct();
    }
    EndDialog(IDOK);
}

bool CUpdaterDlg::launchProduct()
{
    // By its full path in the program folder.
    const std::string product = KVJoinPath(m_programFolder, "Kavrel");
    // ShellExecute reports success by a value above 32; smaller values are error codes.
    return ShellExecute(nullptr, "open", product.c_str(), nullptr, m_programFolder.c_str(), SW_SHOWNORMAL_PROGRAM) > 32;
}

// ------------------------------------------------------------------------------------------------ WORKER

void CUpdaterDlg::runWorker()
{
    CUpdateLog& log = CUpdateLog::Instance();
    log.Open(m_programFolder, "WORKER");
    log.Write("APPLICATION LAUNCH");
    // Owner-only shared memory: both roles run as the same user.
    m_sharedMemory = std::make_unique<CSharedMemory>();
    if (!m_sharedMemory->Create(kUpdaterMemoryName, kUpdaterMemorySize)) {
        log.Write("Unable to create a file mapping. Error: " + KVLastErrorText());
        // The update goes on without the segment: OnRun finds the pointer null and starts the main
        // program from this process.
        m_sharedMemory.reset();
    }
    BringWindowToTop();
    SetForegroundWindow();
    setMessage("Checking for update. Please wait...");

    try {
        m_ftp = std::make_unique<CFtp>(this, m_options.curlLibrary);
    } catch (const CFtpException& e) {
        log.Write(std::string("Exception in CFtp: ") + e.what());
        AfxMessageBox(e.what());
        EndDialog(IDCANCEL);
        return;
    }
    m_ftp->SetLocalFolder(m_programFolder);
    m_installer->SetFolder(m_programFolder);

    // The flag and m_params must be ready before the thread starts, as it reads both. m_params is
    // a member because the thread goes on using it after this method has returned; the download
    // thread gets the same one.
    m_abort = false;
    m_params = CUpdaterThreadParams{this, m_ftp.get(), m_registry.get(), m_installer.get(), &m_abort, m_programFolder};
    log.Write("Starting update checker...");
    startThread(&checkThread);
    setCursor(IDC_WAIT);
    SetWindowText("Update: Searching for an update. Please wait...");
}

bool CUpdaterDlg::startThread(AFX_THREADPROC proc)
{
    // Created suspended so that m_bAutoDelete is cleared before the thread can run. Otherwise a
    // short thread could delete its own object, and awaitThread would use and delete it a second
    // time. The previous thread must be finished by now, as m_thread is overwritten.
    m_thread = AfxBeginThread(proc, &m_params, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!m_thread) return false;
    m_thread->m_bAutoDelete = FALSE;
    m_thread->ResumeThread();
    return true;
}

void CUpdaterDlg::awaitThread()
{
    if (!m_thread) return;
    DWORD code = STILL_ACTIVE;
    GetExitCodeThread(m_thread->m_hThread, &code);
    // Each round waits up to 20 ms for the thread, answers the pending messages and, if it still
    // runs, sleeps another 200 ms. Handlers can therefore run inside this call, which is one
    // reason why close guards against being entered again.
    while (code == STILL_ACTIVE) {
        // The worker may be waiting for the dialog to take a message it sent: keep answering.
        WaitForSingleObject(m_thread->m_hThread, 20);
        KVPumpMessages();
        GetExitCodeThread(m_thread->m_hThread, &code);
        if (code == STILL_ACTIVE) Sleep(200);
    }
    delete m_thread;
    m_thread = nullptr;
}

// ------------------------------------------------------------------------------------------------ commands

LRESULT CUpdaterDlg::OnUpdaterCommand(WPARAM wParam, LPARAM lParam)
{
    // Both parameters carry pointers to text, except for SET-PROGRESS, where lParam is the number
    // itself; text must not be read in that branch.
    const char* command = reinterpret_cast<const char*>(wParam);
    if (!command) return 0;
    const char* text = reinterpret_cast<const char*>(lParam);
    CUpdateLog& log = CUpdateLog::Instance();
    if (contains(command, "NO-UPDATE-FOUND")) {
        SetWindowText("Update: No new updates");
        setMessage("No update was found. Please try again later.");
        log.Write("No update was found");
        finish();
    } else if (contains(command, "NO-ADMIN-PRIVS")) {
        SetWindowText("Update: Need administrator rights");
        setMessage("You need to have administrator rights in order to install updates.");
        log.Write("Need administrator rights.");
        finish();
    } else if (contains(command, "ERROR")) {
        SetWindowText(text ? text : "Update: Error");
        log.Write(text ? text : "Unknown error");
        finish();
    } else if (contains(command, "SET-MESSAGE")) {
        if (!text) {
            setMessage("Unknown error. Please check update.log.");
        } else {
            std::string message = text;
            // Ends the text with a full stop unless it has its own mark: "Installing" becomes
            // "Installing.", while "Done!" stays as it is.
            if (message.empty() || (message.back() != '.' && message.back() != '!')) message += ".";
            setMessage(message);
        }
    } else if (contains(command, "OK-DOWNLOAD")) {
        confirmAndDownload();
    } else if (contains(command, "ABORT")) {
        // There is no finish here: when close posts this command, it waits for the thread and ends
        // the dialog itself.
        SetWindowText("Update: Aborting...");
        setMessage("Aborting...");
        log.Write("Aborting...");
    } else if (contains(command, "DOWNLOAD-FAILED")) {
        SetWindowText("Update: Download failed");
        finish();
        setMessage(text ? text : "");
    } else if (contains(command, "RESET-PROGRESS")) {
        // RESET-PROGRESS contains SET-PROGRESS, so it has to be tested first; in the other order a
        // reset would be taken as a position in lParam.
        m_progress.SetPos(0);
    } else if (contains(command, "SET-PROGRESS")) {
        m_progress.SetPos(static_cast<int>(lParam));
    } else if (contains(command, "FAILED-UNZIP")) {
        SetWindowText("Update: Some updates failed to install");
        finish();
        setMessage(text ? text : "");
    } else if (contains(command, "DONE-INSTALL")) {
        // The update is recorded before the end state is shown, so the user is offered "Run
        // Kavrel" only after the record has been attempted.
        if (m_registry && m_ftp) RecordUpdate(*m_registry, *m_ftp, text ? text : "", m_programFolder);
        SetWindowText("Update: Complete!");
        finish();
        setMessage("Update complete!");
    }
    return 0;
}

LRESULT CUpdaterDlg::OnUpdaterText(WPARAM, LPARAM lParam)
{
    if (lParam) setMessage(reinterpret_cast<const char*>(lParam));
    return 0;
}

void CUpdaterDlg::confirmAndDownload()
{
    setCentred(true);
    SetWindowText("Update: Found updates!");
    setMessage("Waiting for update confirmation...");
    if (AfxMessageBox("There is an update available.\nWould you like to download and install it now?",
                      MB_YESNO | MB_ICONQUESTION) != IDYES) {
        // Refusing the update closes the dialog, just as Cancel does.
        OnCancel();
        return;
    }
    SetWindowText("Update: Downloading and installing");
    if (m_programFolder.empty()) {
        SetWindowText("Update: Failed");
        finish();
        setMessage(kIncorrectInstallText);
        return;
    }
    // The move also proves that the folder can be reached before anything is downloaded. From here
    // on relative paths start in the program folder.
    if (::chdir(m_programFolder.c_str()) != 0) {
        SetWindowText("Update: Failed");
        finish();
        setMessage(m_programFolder + " is not accessible.");
        return;
    }
    setMessage("Checking if Kavrel is running...");
    const std::vector<std::string> running = m_registry ? RunningApplications(*m_registry, m_programFolder,
                                                                              m_options.runningPrograms
                                                                                  ? m_options.runningPrograms()
                                                                                  : RunningExecutableNames())
                                                        : std::vector<std::string>{};
    // Nothing has been downloaded or replaced at this point, so the user can close the programs
    // and start the Updater again.
    if (!running.empty()) {
        showBlocked(running);
        return;
    }
    setMessage("Downloading update...");
    CUpdateLog::Instance().Write("Starting the download process...");
    m_cancelButton.ShowWindow(SW_HIDE);
    m_runButton.ShowWindow(SW_HIDE);
    m_progress.SetPos(0);
    m_progress.ShowWindow(SW_SHOW);
    // The check thread must be gone first: m_thread is about to be reused, and the installer
    // changed below is shared with the threads through m_params.
    awaitThread();
    std::array<std::uint8_t, 32> key{};
    if (m_registry && m_registry->GetUpdateKey(key))
        m_installer->SetKey(key);
    else
        m_installer->SetKey(std::nullopt);
    startThread(&downloadThread);
}

void CUpdaterDlg::showBlocked(const std::vector<std::string>& running)
{
    SetWindowText("Update: Please close all Kavrel applications");
    // Room for the list: the dialog grows by the height of the buttons plus 50, the buttons move down.
    CRect button;
    m_cancelButton.GetWindowRect(&button);
    ScreenToClient(&button);
    // A button 23 high gives 73: a dialog 200 high becomes 273 high, and a button whose top is at
    // 100 moves to 173. Both buttons move by the same amount and stay in line.
    const int grow = button.Height() + 50;
    CRect frame;
    GetWindowRect(&frame);
    MoveWindow(frame.left, frame.top, frame.Width(), frame.Height() + grow);
    for (CButton* b : {&m_cancelButton, &m_runButton}) {
        CRect r;
        b->GetWindowRect(&r);
        // GetWindowRect gives screen coordinates, but a child control is placed in those of its
        // parent. The dialog's own frame above needs no such conversion.
        ScreenToClient(&r);
        b->MoveWindow(r.left, r.top + grow, r.Width(), r.Height());
    }
    m_runningList.ResetContent();
    m_runningList.AddString("Loading...");
    m_runningList.ShowWindow(SW_SHOW);
    m_runningList.ResetContent();
    for (const auto& name : running) m_runningList.AddString(name);
    m_cancelButton.SetWindowText("Close");
    m_cancelButton.ShowWindow(SW_SHOW);
    // "Run Kavrel" is visible but disabled, since this is not the end state: finish is not called
    // and m_finished stays false.
    m_runButton.EnableWindow(FALSE);
    m_runButton.ShowWindow(SW_SHOW);
    setMessage("The following applications must be closed in order to proceed.\nPlease close them and try again.");
}

// The common end state for success, failure and no update. It leaves the title and the message
// alone, so callers set these before or after it.
void CUpdaterDlg::finish()
{
    setCentred(false);
    setCursor(IDC_ARROW);
    m_progress.ShowWindow(SW_HIDE);
    m_runningList.ShowWindow(SW_HIDE);
    m_cancelButton.SetWindowText("Close");
    m_runButton.EnableWindow(TRUE);
    m_runButton.ShowWindow(SW_SHOW);
    m_cancelButton.ShowWindow(SW_SHOW);
    // Comes after the button is enabled and shown, as a disabled or hidden window is no place for
    // the focus.
    m_runButton.SetFocus();
    m_finished = true;
}

void CUpdaterDlg::setMessage(const std::string& text)
{
    m_message = text;
    m_messageStatic.SetWindowText(text);
}

void CUpdaterDlg::setCentred(bool centred)
{
    // ModifyStyle takes the styles to remove, then those to add, so exactly one of the two
    // arguments carries SS_CENTERIMAGE.
    m_messageStatic.ModifyStyle(centred ? 0 : SS_CENTERIMAGE, centred ? SS_CENTERIMAGE : 0);
}

void CUpdaterDlg::setCursor(int cursor)
{
    m_cursor = cursor;
    SetCursor(LoadCursor(nullptr, cursor));
}

void CUpdaterDlg::OnMouseMove(UINT, CPoint)
{
    // Sets the kept cursor again on each move, so the wait cursor lasts until finish changes it.
    SetCursor(LoadCursor(nullptr, m_cursor));
}

// ------------------------------------------------------------------------------------------------ closing

void CUpdaterDlg::OnCancel()
{
    close();
}

void CUpdaterDlg::close()
{
    // The message pumping here and in awaitThread can deliver a second Cancel; the flag makes that
    // call return at once instead of waiting for and deleting the same thread twice.
    if (m_closing) return;
    m_closing = true;
    KVPumpMessages();
    if (m_thread) {
        DWORD code = STILL_ACTIVE;
        GetExitCodeThread(m_thread->m_hThread, &code);
        if (code == STILL_ACTIVE) {
            m_abort = true;
            // Posted rather than called, so it is shown while awaitThread pumps messages. The
            // command is a literal and stays valid until then.
            PostMessage(UM_UPDATER_COMMAND, reinterpret_cast<WPARAM>("ABORT"), 0);
        }
        // Also needed when the thread has already ended, because its object is deleted there.
        awaitThread();
    }
    EndDialog(IDCANCEL);
}

void CUpdaterDlg::OnRun()
{
    // Disabled first, so that a second click cannot ask for another start while close pumps
    // messages.
    m_runButton.EnableWindow(FALSE);
    m_cancelButton.EnableWindow(FALSE);
    if (m_sharedMemory && m_sharedMemory->IsOpen()) {
        // The HELPER starts the main program once this process has ended.
        std::memcpy(m_sharedMemory->Data(), "runproduct", 10);
        // The answer stays readable after this process has ended (the HELPER may not have opened it yet); the
        // HELPER removes it once read. The pointer is kept where the leak check finds it (volatile: an optimiser
        // would drop a store that nothing reads).
        static CSharedMemory* volatile answer = nullptr;
        answer = m_sharedMemory.release();
    } else {
        CUpdateLog::Instance().Write("File mapping is NULL. Launching from current process.");
        launchProduct();
    }
    close();
}

void CUpdaterDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    // Windows uses the low four bits of a system command itself, so they are masked off: 0x13
    // becomes 0x10, the value of IDM_ABOUTBOX. An identifier compared this way must have those
    // bits clear.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CUpdaterAboutDlg about;
        about.DoModal();
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}

void CUpdaterDlg::OnDestroy()
{
    // The thread uses the three objects reset below through raw pointers, so it has to end before
    // they go.
    if (m_thread) {
        m_abort = true;
        awaitThread();
    }
    m_ftp.reset();
    m_installer.reset();
    m_registry.reset();
    // Only a run with a role opened the log. The closing line is written last, after the thread
    // and the objects that might still log are gone.
    if (m_options.startRole) {
        CUpdateLog::Instance().Write("APPLICATION CLOSE");
        CUpdateLog::Instance().Close();
    }
    CDialog::OnDestroy();
}

BOOL CUpdaterAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    registerPictures();
    if (m_picture.LoadBitmap(kIconId)) {
        // The cast gives null for a missing control or one of another type, and the dialog then
        // opens without its picture. The bitmap is a member because the control refers to it by
        // pointer after this method returns.
        if (auto* icon = dynamic_cast<CStatic*>(GetDlgItem(1000))) icon->SetBitmap(&m_picture);
    }
    return TRUE;
}
