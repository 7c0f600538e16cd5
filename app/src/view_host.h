#pragma once
// The program's side of the view libraries' host: the application object's shared state and the main frame.
#include <memory>

#include "kv/ui/view_host.h"

class CKavrelApp;

// The host of the application object (registered by the object itself while it lives).
std::unique_ptr<CViewHost> KVMakeProgramViewHost(CKavrelApp& app);
