#pragma once
// The program's automation object: a name claimed on the session bus when there is one.
#include <string>

// Claims the name; false when there is no session bus or the name is taken.
bool KVClaimAutomationName(const std::string& name);
// Makes SIGTERM and SIGINT end the running application's message loop.
void KVQuitOnTermination();
