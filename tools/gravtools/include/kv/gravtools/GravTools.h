#pragma once
// GravTools: the gravity correction tools of the Processing menu, a plug-in that the main program loads by name
// at its first gravity command and keeps. Each entry runs its tool's dialog modally over the session, with the
// main frame as parent, and says whether anything was written.
#include "kv/export.h"

class CWnd;
class CFileSession;

extern "C" {
// The latitude, free-air, tidal and Bouguer corrections; 0 when the dialog ends with "Exit", 1 after "Apply".
KV_EXPORT int GravCorrection(CFileSession* session, CWnd* parent);
// Absolute gravity from a base station; 0 when the dialog ends with "Cancel", 1 after "Process".
KV_EXPORT int AbsGravityCalculation(CFileSession* session, CWnd* parent);
}
