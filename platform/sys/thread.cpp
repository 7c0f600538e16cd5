/*
 * Runs a procedure on a detached std::thread behind the CWinThread interface. The CWinThread, its
 * waitable handle and the running thread share one State, which lives until the last of them lets
 * go. The thread waits until it is resumed, runs the procedure, stores the exit code and wakes the
 * waiters. If m_bAutoDelete is set by then, it also deletes the CWinThread.
 */
#include "kv/sys/thread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "kv/sys/error.h"

struct CWinThread::State {
    std::mutex mutex;
    std::condition_variable cv;
    bool resumed = false, done = false;
    DWORD exitCode = STILL_ACTIVE;
    // Cleared by the destructor under the mutex, so a thread that ends later finds null and
    // deletes nothing.
    CWinThread* owner = nullptr;
};

namespace {
class ThreadHandle : public KVWaitable {
public:
    explicit ThreadHandle(std::shared_ptr<CWinThread::State> s) : m_state(std::move(s)) { }
    DWORD Wait(DWORD ms) override
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        auto ended = [&] {
            return m_state->done;
        };
        // INFINITE needs its own branch, as it would otherwise count as a finite number of
        // milliseconds; 0 only polls.
        if (ms == INFINITE)
            m_state->cv.wait(lock, ended);
        else if (!m_state->cv.wait_for(lock, std::chrono::milliseconds(ms), ended))
            return WAIT_TIMEOUT;
        return WAIT_OBJECT_0;
    }
    DWORD ExitCode() override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->done ? m_state->exitCode : STILL_ACTIVE;
    }
    bool IsThread() const override { return true; }

private:
    std::shared_ptr<CWinThread::State> m_state;
};
}  // namespace

CWinThread* AfxBeginThread(AFX_THREADPROC proc, void* parameter, int priority, UINT, DWORD flags, void*)
{
    if (!proc) {
        SetLastError(EINVAL);
        return nullptr;
    }
    auto* t = new CWinThread;
    t->m_state = std::make_shared<CWinThread::State>();
    t->m_state->owner = t;
    t->m_state->resumed = !(flags & CREATE_SUSPENDED);
    t->m_priority = priority;
    t->m_hThread = KVMakeHandle(new ThreadHandle(t->m_state));
    static std::atomic<DWORD> ids{1};
    t->m_nThreadID = ids++;
    try {
        std::thread([state = t->m_state, proc, parameter] {
            {
                std::unique_lock<std::mutex> lock(state->mutex);
                // The flag is tested before sleeping, so a ResumeThread that came earlier is not
                // lost.
                state->cv.wait(lock, [&] { return state->resumed; });
            }
            const UINT code = proc(parameter);
            CWinThread* selfDelete = nullptr;
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->exitCode = code;
                state->done = true;
                if (state->owner && state->owner->m_bAutoDelete) selfDelete = state->owner;
            }
            state->cv.notify_all();
            // Deleted only after the lock is released, because the destructor locks the same
            // mutex.
            delete selfDelete;
        }).detach();
    } catch (const std::system_error& e) {
        SetLastError(static_cast<DWORD>(e.code().value()));
        // The destructor also closes the handle made above.
        delete t;
        return nullptr;
    }
    return t;
}

CWinThread::~CWinThread()
{
    if (m_state) {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->owner = nullptr;
    }
    if (m_hThread) CloseHandle(m_hThread);
}

DWORD CWinThread::ResumeThread()
{
    if (!m_state) return DWORD(-1);
    DWORD previous;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        // No suspend count is kept: the first call on a suspended thread returns 1, later ones 0.
        previous = m_state->resumed ? 0 : 1;
        m_state->resumed = true;
    }
    m_state->cv.notify_all();
    return previous;
}

BOOL CWinThread::SetThreadPriority(int priority)
{
    // Threads of one process share the scheduling of the process here; the value is kept for the caller.
    m_priority = priority;
    return TRUE;
}
