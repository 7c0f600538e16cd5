/*
 * Passes file-dialog requests and modal runs to handlers that the host installs. A service and a
 * hook sit in globals under one mutex; the setters swap them, and each run copies its handler
 * under the lock and calls it after unlocking. A handler may therefore block or install another
 * without deadlock.
 */
#include "kv/sys/file_dialog.h"

#include <cstdio>
#include <mutex>

#include "kv/sys/folders.h"
#include "kv/sys/modal.h"

namespace {
std::mutex g_mutex;
std::shared_ptr<KVFileDialogService> g_service;
KVModalHook g_modal;

std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}
}  // namespace

KVFileDialogService::~KVFileDialogService() = default;

std::vector<KVFileFilter> KVFileDialogRequest::Filters() const
{
    std::vector<KVFileFilter> out;
    // "Text|*.txt||" splits into "Text", "*.txt", "" and "": the first pair becomes a filter, and
    // the empty description at index 2 ends the loop. A last description without a pattern part is
    // dropped.
    const auto parts = split(filter, '|');
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break;  // the "||" that ends the list
        KVFileFilter f;
        f.description = parts[i];
        for (auto& p : split(parts[i + 1], ';'))
            if (!p.empty()) f.patterns.push_back(p);
        out.push_back(std::move(f));
    }
    return out;
}

std::shared_ptr<KVFileDialogService> KVSetFileDialogService(std::shared_ptr<KVFileDialogService> service)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::swap(g_service, service);
    // The replaced service goes out to the caller, so its destructor does not run under the lock.
    return service;
}

bool KVRunFileDialog(KVFileDialogRequest& request)
{
    std::shared_ptr<KVFileDialogService> service;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // This copy keeps the service alive if another thread replaces it during Run.
        service = g_service;
    }
    request.paths.clear();
    if (!service) {
        std::fprintf(stderr, "%s dialog \"%s\" cancelled: no file dialog service\n", request.open ? "Open" : "Save",
                     request.title.c_str());
        return false;
    }
    if (!service->Run(request) || request.paths.empty()) {
        request.paths.clear();
        return false;
    }
    if (!request.open && !request.defaultExt.empty()) {
        for (auto& p : request.paths)
            if (KVFileNameOf(p).find('.') == std::string::npos) p += "." + request.defaultExt;
    }
    return true;
}

KVModalHook KVSetModalHook(KVModalHook hook)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::swap(g_modal, hook);
    return hook;
}

bool KVAskModalHook(const KVModalRequest& request, std::intptr_t& result)
{
    KVModalHook hook;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        hook = g_modal;
    }
    // An empty hook short-circuits to false and leaves result untouched.
    return hook && hook(request, result);
}
