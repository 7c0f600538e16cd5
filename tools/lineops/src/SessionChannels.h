#pragma once
// What the tools over the open session share: the fiducial lists of the waveform tools, and the refusals of a
// session that may not be written and of a result that would replace the session's file; with the channel
// helpers of all the processing plug-ins (channel reads, the channel lists in display order, the upper-cased
// names) under this namespace's names.
#include <string>

#include "kv/tools/ToolChannels.h"

namespace kvlineops {

// The channel helpers of all the processing plug-ins, under this namespace's names.
using namespace kvtools;

// Whether the upper-cased name contains key.
bool NameHas(const std::string& name, const std::string& key);

// The lists of the waveform tools: the numeric channels not marked deleted, in display order, go to the fiducial
// combo (and to other, when given); the last whose name holds "FID" is selected there and left out of the list,
// which gets the others.
void FillFiducialLists(CFileSession& session, CComboBox& fiducial, CComboBox* other, CListBox& list);
// A session opened read-only is not written: true (after the message) when it is one; no session is not refused
// here (the tools' entries return before).
inline bool RefuseReadOnly(CFileSession* session)
{
    return session && kvtools::RefuseReadOnly(session);
}
// A result a tool writes never replaces the session's survey file or its work copy: true (after the message) when
// path names one of them, by any spelling.
bool RefuseSessionFileAsTarget(const std::string& path, CFileSession* session);

}  // namespace kvlineops
