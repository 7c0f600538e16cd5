#pragma once
// The view libraries' initialisers, each registering its document template with the running application. They
// take no arguments and are found by their plain names (C linkage); the views reach the program through the view
// host the application object registered before. The program links every view library the tree builds; one whose
// initialiser is not there counts as absent.
void KVInitViewLibraries();
// Whether the initialiser of that name is linked into the program.
bool KVHasViewInitializer(const char* name);
