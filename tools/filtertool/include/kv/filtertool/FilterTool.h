#pragma once
// FilterTool: the filter plug-in, which the main program and the spreadsheet view load by name for one command.
// Its one entry runs the "Filter" dialog modally over the session: a channel filtered along the survey lines by
// a Butterworth filter in the frequency domain or by a running mean, median or Gaussian filter.
#include "kv/export.h"

class CFileSession;

extern "C" {
// The modal result of the dialog: IDCANCEL (2) once it is closed, -1 when it cannot be made.
KV_EXPORT int DoFilterTool(CFileSession* session);
}
