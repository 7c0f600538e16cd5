#pragma once
// Every dialog table the process holds, each with the library that registered it: for checks over all dialogs
// (their texts fit their controls, say) once the libraries are loaded.
#include <string>
#include <vector>

#include "kv/ui/resource.h"

class QWidget;

struct KVRegisteredDialog {
    std::string library;  // the file name of the library that registered it
    KVDialogTemplate table;
};

// A copy of each library's tables, by library, then by id.
KV_EXPORT std::vector<KVRegisteredDialog> KVRegisteredDialogs();

// The widgets a dialog of the table is made of, built as a dialog builds them (its font, its dialog units), on
// a widget that is never shown: one child per row of the table, in the table's order. The caller deletes it.
KV_EXPORT QWidget* KVBuildDialogControls(const KVDialogTemplate& table);
