#pragma once
// Where a session's channels go when its file is written again.
#include "kv/export.h"

class CFileSession;

// The index (and display position) a channel will have in the session's file once the file is written again
// without what is marked deleted, its channels in display order; -1 for a channel that will not be there.
KV_EXPORT int RewrittenChannelIndex(const CFileSession& session, int fileIndex);
