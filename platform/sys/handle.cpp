/*
 * Maps handles to the waitable objects they own, behind one mutex. KVMakeHandle registers an
 * object, the wait and exit-code calls look it up through find, and CloseHandle drops the
 * registry's reference. Lookups share ownership, so an object lives until its handle is closed and
 * the last call using it has returned.
 */
#include "kv/sys/handle.h"

#include <cerrno>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "kv/sys/error.h"

KVWaitable::~KVWaitable() = default;

namespace {
// The handles alive. Never destroyed: a worker thread that ends while the program exits still closes its
// handle here.
struct Registry {
    std::mutex mutex;
    std::unordered_map<HANDLE, std::shared_ptr<KVWaitable>> handles;
};
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

std::shared_ptr<KVWaitable> find(HANDLE h)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.handles.find(h);
    if (it == r.handles.end()) return nullptr;
    return it->second;
}
}  // namespace

HANDLE KVMakeHandle(KVWaitable* object)
{
    if (!object) return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The object's own address serves as the handle, so an object must be registered only once: a
    // second shared_ptr would delete it again.
    HANDLE h = object;
    r.handles[h] = std::shared_ptr<KVWaitable>(object);
    return h;
}

KVWaitable* KVHandleObject(HANDLE handle)
{
    // The pointer is borrowed: the temporary reference ends here, and only the open handle keeps
    // the object alive.
    return find(handle).get();
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    // A wait keeps its object alive even when another thread closes the handle meanwhile.
    const auto object = find(handle);
    if (!object) {
        SetLastError(EBADF);
        return WAIT_FAILED;
    }
    return object->Wait(milliseconds);
}

namespace {
BOOL exitCode(HANDLE handle, DWORD* code, bool thread)
{
    const auto object = find(handle);
    // A thread handle passed to the process call, or the reverse, fails like an unknown handle,
    // and code is not written.
    if (!object || !code || object->IsThread() != thread) {
        SetLastError(EBADF);
        return FALSE;
    }
    *code = object->ExitCode();
    return TRUE;
}
}  // namespace

BOOL GetExitCodeProcess(HANDLE process, DWORD* code)
{
    return exitCode(process, code, false);
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* code)
{
    return exitCode(thread, code, true);
}

BOOL CloseHandle(HANDLE handle)
{
    // Declared outside the locked block so that the object, if this is its last reference, is
    // destroyed after unlocking. A destructor that closes another handle would otherwise deadlock
    // on the mutex.
    std::shared_ptr<KVWaitable> object;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.handles.find(handle);
        if (it == r.handles.end()) {
            SetLastError(EBADF);
            return FALSE;
        }
        object = std::move(it->second);
        r.handles.erase(it);
    }
    return TRUE;
}
