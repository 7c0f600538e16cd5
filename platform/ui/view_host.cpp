#include "kv/ui/view_host.h"

namespace {
CViewHost* g_host = nullptr;
}  // namespace

CViewHost::~CViewHost()
{
    if (g_host == this) g_host = nullptr;
}

CFileSession* CViewHost::GetActiveSession() const
{
    const std::vector<CFileSession*>& sessions = GetSessionList();
    const int index = GetActiveIndex();
    return index >= 0 && index < static_cast<int>(sessions.size()) ? sessions[static_cast<std::size_t>(index)]
                                                                   : nullptr;
}

void KVSetViewHost(CViewHost* host)
{
    g_host = host;
}

CViewHost* KVGetViewHost()
{
    return g_host;
}
