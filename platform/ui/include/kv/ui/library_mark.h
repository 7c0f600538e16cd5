#pragma once
// Each library keeps its own tables of dialogs, strings, pictures and message maps. Every library and program
// holds its own copy of this mark (hidden, so never shared between libraries); its address says which library
// a registration or a lookup comes from. The functions that take it have it as a default argument, so that a
// call names the library it is written in.
#define KV_HIDDEN __attribute__((visibility("hidden")))
namespace kvres {
KV_HIDDEN inline char libraryMark = 0;
}
#define KV_THIS_LIBRARY (static_cast<const void*>(&kvres::libraryMark))
