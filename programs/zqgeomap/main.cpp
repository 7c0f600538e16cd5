// ZQGeoMap: the program's entry and its one application object.
#include "ZQGeoMapApp.h"
#include "kv/ui/entry.h"

CZQGeoMapApp theApp;

KV_PROGRAM_MAIN()
