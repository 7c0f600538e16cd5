// Updater: the program's entry and its one application object.
#include "UpdaterApp.h"
#include "kv/ui/entry.h"

CUpdaterApp theApp;

KV_PROGRAM_MAIN()
