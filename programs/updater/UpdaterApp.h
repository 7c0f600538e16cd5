#pragma once
// The Updater program: its one dialog, run modally; the program ends when the dialog closes.
#include "kv/ui/app.h"

class CUpdaterApp : public CWinApp {
public:
    CUpdaterApp();
    BOOL InitInstance() override;
    int ExitInstance() override { return 0; }
};
