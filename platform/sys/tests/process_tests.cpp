// Programs started by verb, handles waited on, the list of running processes, suspended worker threads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "kv/sys/error.h"
#include "kv/sys/process_list.h"
#include "kv/sys/shell.h"
#include "kv/sys/thread.h"
#include "kv/testing/temp_dir.h"

namespace {

// The helper program's first argument picks what it does: "exit N" ends with code N, "wait FILE N"
// ends once FILE exists, and "args FILE ..." writes its folder and its other arguments to FILE.
const std::string kChild = KV_TEST_CHILD;

// Starts a program through ShellExecuteEx and returns its process handle, or null when the start
// is refused. The mask asks for that handle to be kept, so the caller has to close it.
HANDLE start(const char* verb, const std::string& file, const std::string& parameters, const char* directory = nullptr)
{
    SHELLEXECUTEINFO info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = verb;
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = directory;
    if (!ShellExecuteEx(&info)) return nullptr;
    EXPECT_GT(info.hInstApp, 32);
    return info.hProcess;
}

// Compares pid and name together, so another program that was given the same pid later does not
// count as a match.
bool listedAs(DWORD pid, const std::string& name)
{
    for (const KVProcessEntry& p : KVListProcesses())
        if (p.pid == pid && p.name == name) return true;
    return false;
}

}  // namespace

TEST(StartedPrograms, OpenAndRunasStartAChildWithAHandleAndItsExitCode)
{
    // The cast gives the null verb the same type as the two strings; without it the element type
    // of the list could not be deduced.
    for (const char* verb : {"open", "runas", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(verb ? verb : "no verb");
        HANDLE h = start(verb, kChild, "exit 7");
        ASSERT_NE(h, nullptr) << KVLastErrorText();
        EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
        // The exit code stays readable after the wait, until the handle is closed.
        DWORD code = 0;
        ASSERT_TRUE(GetExitCodeProcess(h, &code));
        EXPECT_EQ(code, 7u);
        EXPECT_FALSE(GetExitCodeThread(h, &code)) << "a process is not a thread";
        EXPECT_TRUE(CloseHandle(h));
        // h still holds the old value here. The layer has to recognise it as stale, both for this
        // wait and for the second close.
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED) << "a closed handle";
        EXPECT_FALSE(CloseHandle(h));
    }
}

TEST(StartedPrograms, ReportStillActiveUntilTheyEnd)
{
    // The child runs until this file appears, so the test decides when it ends and needs no guess
    // about timing.
    const std::string flag = kvtest::TestPath("go");
    HANDLE h = start("open", kChild, "wait " + flag + " 4");
    ASSERT_NE(h, nullptr);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(h, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(h, 20), WAIT_TIMEOUT);
    kvtest::WriteBytes(flag, "");
    // The limit of ten seconds turns a stuck child into a failed check instead of a suite that
    // hangs.
    EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(h, &code));
    EXPECT_EQ(code, 4u);
    CloseHandle(h);
}

TEST(StartedPrograms, ParametersAreArgumentsNotAShellLine)
{
    // The program named as the suite names its programs ("Child.exe"), relative to the folder given.
    const std::string folder = kvtest::TestPath("bin");
    std::filesystem::create_directories(folder);
    // The copy is called "Child", without an extension, so starting "Child.exe" works only if the
    // layer drops ".exe" and looks in the folder given.
    std::filesystem::copy_file(kChild, folder + "/Child");
    const std::string out = kvtest::TestPath("args.txt");
    // Blanks outside quotes separate the words, and \" stands for a plain quote. A shell would run
    // the $(touch ...) part and the command after the semicolon; here they have to arrive as text.
    HANDLE h = start("open", "Child.exe",
                     "args " + out + " \"two words\" plain \\\"q\\\" $(touch " + kvtest::TestPath("pwned") + ") ;ls",
                     folder.c_str());
    ASSERT_NE(h, nullptr) << KVLastErrorText();
    ASSERT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
    CloseHandle(h);
    // The first line is the child's working folder. The blank inside $(touch ...) splits it into
    // two arguments, and ";ls" stays one word.
    EXPECT_EQ(kvtest::ReadBytes(out),
              folder + "\ntwo words\nplain\n\"q\"\n$(touch\n" + kvtest::TestPath("pwned") + ")\n;ls\n");
    EXPECT_FALSE(std::filesystem::exists(kvtest::TestPath("pwned")));

    // Runs of blanks count as one separator, an empty pair of quotes still makes an argument, and
    // quotes inside a word join its parts: x"y z"w becomes "xy zw".
    const std::pair<std::string, std::vector<std::string>> lines[] = {
        {"", {}}, {"  a  b ", {"a", "b"}}, {"\"\"", {""}}, {"x\"y z\"w", {"xy zw"}}, {"-copy", {"-copy"}}};
    for (const auto& [line, words] : lines) EXPECT_EQ(KVSplitCommandLine(line), words) << line;
}

TEST(StartedPrograms, WhatCannotBeStartedIsRefused)
{
    const std::string text = kvtest::TestPath("notes.txt");
    kvtest::WriteBytes(text, "not a program");
    // inst is the value that ShellExecute returns and ShellExecuteEx stores in hInstApp, where
    // anything up to 32 means failure. error is the errno value that GetLastError must give for
    // the same case.
    struct Case {
        const char* what;
        const char* verb;
        std::string file;
        std::intptr_t inst;
        DWORD error;
    };
    const Case cases[] = {
        {"a verb of no program", "print", kChild, 31, EINVAL},
        {"a missing file", "open", kvtest::TestPath("Nothing.exe"), 2, ENOENT},
        {"a file that is not executable", "open", text, 5, EACCES},
        {"a folder", "runas", kvtest::TestDir(), 5, EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SHELLEXECUTEINFO info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpVerb = c.verb;
        info.lpFile = c.file.c_str();
        EXPECT_FALSE(ShellExecuteEx(&info));
        EXPECT_EQ(info.hInstApp, c.inst);
        EXPECT_EQ(info.hProcess, nullptr);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(ShellExecute(nullptr, c.verb, c.file.c_str(), nullptr, nullptr, 1), c.inst);
    }
    // Without a handle the start still works (the layer reaps the child).
    EXPECT_GT(ShellExecute(nullptr, "open", kChild.c_str(), "exit 0", nullptr, 1), 32);
}

TEST(ProcessList, AProgramNamedKavrelIsListedOnlyWhileItRuns)
{
    // A name of its own (another Kavrel may run on the machine), short enough for the system's process names.
    const std::string own = "Kavrel" + std::to_string(getpid());
    // Linux keeps 15 characters of a process name. "Kavrel" and a pid of up to seven digits make
    // 13, so the name is listed uncut.
    const std::string kavrel = kvtest::TestPath(own);
    std::filesystem::copy_file(kChild, kavrel);
    const std::string flag = kvtest::TestPath("end");
    SHELLEXECUTEINFO info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = kavrel.c_str();
    // A named string is needed because lpParameters only points at the text, which has to live
    // until ShellExecuteEx has run.
    const std::string parameters = "wait " + flag;
    info.lpParameters = parameters.c_str();
    ASSERT_TRUE(ShellExecuteEx(&info));

    // Its pid: the one process of that name.
    DWORD pid = 0;
    int listed = 0;
    for (const KVProcessEntry& p : KVListProcesses())
        if (p.name == own) {
            pid = p.pid;
            ++listed;
        }
    ASSERT_EQ(listed, 1);
    // The match ignores case and a trailing ".exe": for the name Kavrel4321, substr(6) gives
    // "4321" and the question is about "kavrel4321.EXE".
    EXPECT_TRUE(KVIsProgramRunning("kavrel" + own.substr(6) + ".EXE"));
    EXPECT_TRUE(KVIsProgramRunning(own));

    // The same through the process status calls.
    std::vector<DWORD> ids(4096);
    DWORD needed = 0;
    ASSERT_TRUE(EnumProcesses(ids.data(), DWORD(ids.size() * sizeof(DWORD)), &needed));
    // EnumProcesses reports bytes, not entries: with 4-byte ids, 1200 bytes mean 300 processes.
    // The rest of the vector is cut off so that find does not search unused zeros.
    ids.resize(needed / sizeof(DWORD));
    EXPECT_NE(std::find(ids.begin(), ids.end(), pid), ids.end());
    HANDLE q = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    ASSERT_NE(q, nullptr);
    char name[64] = {};
    // The result counts characters without the closing zero.
    EXPECT_EQ(GetModuleBaseName(q, nullptr, name, sizeof name), own.size());
    EXPECT_STREQ(name, own.c_str());
    // Four bytes hold three characters and the closing zero, so the name is cut to "Kav" and stays
    // a valid string.
    char small[4] = {};
    EXPECT_EQ(GetModuleBaseName(q, nullptr, small, sizeof small), 3u) << "cut to the buffer";
    EXPECT_STREQ(small, "Kav");
    EXPECT_EQ(WaitForSingleObject(q, 0), WAIT_FAILED) << "another program is not ours to wait for";
    CloseHandle(q);

    kvtest::WriteBytes(flag, "");
    ASSERT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
    // A child that has ended and been waited for must not linger in the list as a zombie.
    EXPECT_FALSE(listedAs(pid, own));
    EXPECT_FALSE(KVIsProgramRunning(own));
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid), nullptr);
    // Our own process is there under the name of its executable.
    EXPECT_TRUE(listedAs(DWORD(getpid()), "kvsys_process_tests"));
}

namespace {
// Lets a test hold a worker in place. open is guarded by m and announced through cv; entered is
// atomic because the worker sets it before taking the lock and the test reads it without one.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::atomic<bool> entered{false};
};
// Records that it ran, then blocks until the gate opens. The 5 it returns becomes the thread's
// exit code.
UINT gatedWorker(void* p)
{
    auto* g = static_cast<Gate*>(p);
    g->entered = true;
    std::unique_lock<std::mutex> lock(g->m);
    g->cv.wait(lock, [&] { return g->open; });
    return 5;
}
UINT quickWorker(void* p)
{
    static_cast<std::atomic<int>*>(p)->fetch_add(1);
    return 0;
}
}  // namespace

TEST(WorkerThreads, StartSuspendedAndReportStillActiveWhileRunning)
{
    Gate gate;
    // gate lives on the test's stack and the worker keeps a pointer to it, so the test has to wait
    // for the thread before it returns.
    CWinThread* t = AfxBeginThread(gatedWorker, &gate, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    // Must be set while the thread is still suspended. Otherwise the object could delete itself
    // when the worker ends, and the later uses of t and its handle would touch freed memory.
    t->m_bAutoDelete = FALSE;
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(t->m_hThread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 30), WAIT_TIMEOUT);
    EXPECT_FALSE(gate.entered) << "a suspended thread does not run";
    EXPECT_FALSE(GetExitCodeProcess(t->m_hThread, &code)) << "a thread is not a process";

    // ResumeThread returns the suspend count from before the call: 1 for the thread created
    // suspended, then 0 because it already runs.
    EXPECT_EQ(t->ResumeThread(), 1u);
    EXPECT_EQ(t->ResumeThread(), 0u);
    ASSERT_TRUE(GetExitCodeThread(t->m_hThread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    {
        // open changes under the lock so that the worker cannot test it, find it false, and miss
        // the notification before it starts to sleep.
        std::lock_guard<std::mutex> lock(gate.m);
        gate.open = true;
    }
    gate.cv.notify_all();
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(gate.entered);
    ASSERT_TRUE(GetExitCodeThread(t->m_hThread, &code));
    EXPECT_EQ(code, 5u);
    // With auto-delete switched off, the test owns the object.
    delete t;

    // Started at once, deleting itself when done.
    std::atomic<int> runs{0};
    // These objects delete themselves, so the returned pointers are compared with null and then
    // dropped; using one later could reach a deleted object.
    for (int i = 0; i < 8; ++i) ASSERT_NE(AfxBeginThread(quickWorker, &runs), nullptr);
    // No handle is left to wait on, so the counter is polled with a deadline.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (runs < 8 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    EXPECT_EQ(runs, 8);
    EXPECT_EQ(AfxBeginThread(nullptr, nullptr), nullptr);
}
