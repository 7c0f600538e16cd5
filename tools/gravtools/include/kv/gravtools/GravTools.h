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
// The regional terrain correction from an elevation grid and the local one from correctional points: 1 when a
// run finished (its output channel in *newChannel), else 0 with *newChannel -1.
KV_EXPORT int GravityTerrainCorrection(CFileSession* session, CWnd* parent, int* newChannel);
KV_EXPORT int LocalGravityTerrainCorrection(CFileSession* session, CWnd* parent, int* newChannel);
// The regional topography grid wizard: the wizard's finish or cancel code.
KV_EXPORT int RegionalTopoGrid(CFileSession* session, CWnd* parent);
}
