#pragma once
// Where a session's channels go when its file is written again.
#include "kv/export.h"
#include "kv/ui/view_host.h"

class CFileSession;

// The index (and display position) a channel will have in the session's file once the file is written again
// without what is marked deleted, its channels in display order; -1 for a channel that will not be there.
KV_EXPORT int RewrittenChannelIndex(const CFileSession& session, int fileIndex);
// What the session's views show again once its file is written again and reopened: its current line, its
// plotter's channels in curve order and its grid's channels as the rewritten file numbers them (a session
// without a grid gives the grid's defaults).
KV_EXPORT KVReopenState ReopenStateOf(const CFileSession& session);
