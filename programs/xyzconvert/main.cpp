// XyzConvert: the program's entry and its one application object.
#include "XyzConvertApp.h"
#include "kv/ui/entry.h"

CXyzConvertApp theApp;

KV_PROGRAM_MAIN()
