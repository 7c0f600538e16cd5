#pragma once
// Libraries loaded at run time. A bare name is looked for in the program folder, and a Windows-style name
// stands for our own file name: "LineOps.dll" opens <program folder>/libLineOps.so.
#include <string>

#include "kv/sys/types.h"

using HMODULE = void*;
using HINSTANCE = HMODULE;
using FARPROC = void*;

// The file a library name stands for.
KV_EXPORT std::string KVLibraryPath(const std::string& name);
// Null on failure; KVLastErrorText() then says why.
KV_EXPORT HMODULE LoadLibrary(const std::string& name);
KV_EXPORT FARPROC GetProcAddress(HMODULE module, const char* name);
KV_EXPORT BOOL FreeLibrary(HMODULE module);
