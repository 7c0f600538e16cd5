#pragma once
// The start of a program: the one application object (a global of the program, as in the framework)
// is run by AfxWinMain, which main calls.
#include "kv/ui/app.h"

// Makes Qt's application object from the real command line, reads numbers in the C locale, installs the
// prompt service that shows real message boxes, hands the arguments to the application object, runs
// InitInstance and then the message loop, and returns the exit code. Without a display to show windows
// on it says so on stderr and returns 1; it never falls back to drawing nowhere.
KV_EXPORT int AfxWinMain(int argc, char** argv);

// The main function of a program whose application object is a global.
#define KV_PROGRAM_MAIN()                                                                                              \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        return AfxWinMain(argc, argv);                                                                                 \
    }
