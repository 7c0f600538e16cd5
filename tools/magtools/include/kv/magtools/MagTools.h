#pragma once
// MagTools: the magnetics tools of the Processing menu, a plug-in that the main program loads by name for one
// command: the IGRF calculator, the FFT derivatives of gridded survey lines and the heading compensation of
// magnetometer sensors. Each entry runs its tool's dialog modally over the session.
#include "kv/export.h"

class CWnd;
class CFileSession;

extern "C" {
// The IGRF calculator; position is the display position at which "Create" inserts the three new channels (-1:
// after the last). 0 when the dialog ends with "Exit", else 1 (the caller refreshes the views).
KV_EXPORT int IGRFCalculator(CFileSession* session, int position, CWnd* parent);
// The magnetic compensation; 0 when the dialog ends with "Exit", 1 after a completed run.
KV_EXPORT int MagCompensation(CFileSession* session, CWnd* parent);
// The FFT derivatives; the final node counts go back through nodesU and nodesV (their values on entry are not
// read). 0 when the dialog is cancelled.
KV_EXPORT int DerivativesFFT(CFileSession* session, CWnd* parent, int* nodesU, int* nodesV);
}
