#pragma once
// The program's application object as the library reaches it. The library is loaded by the program and does not
// link it, so it knows the object by the name of its type rather than through the type's own records.
#include <cstring>
#include <typeinfo>

#include "kv/app/KavrelApp.h"

inline CKavrelApp* KVProgram()
{
    CWinApp* app = AfxGetApp();
    return app && std::strcmp(typeid(*app).name(), "10CKavrelApp") == 0 ? static_cast<CKavrelApp*>(app) : nullptr;
}
