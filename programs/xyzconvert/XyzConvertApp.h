#pragma once
// The XyzConvert program: its main dialog, run modally; the program ends when the dialog closes.
#include "kv/ui/app.h"

class CXyzConvertApp : public CWinApp {
public:
    CXyzConvertApp();
    BOOL InitInstance() override;
    int ExitInstance() override { return 0; }
};

// Opens the program's help page.
void XyzConvertHelp();
