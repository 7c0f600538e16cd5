#pragma once
// The help pages of the import and export dialogs, shown only when the program's help is the folder of the pages.
#include <string>

class CWnd;

void KVShowExchangeHelp(CWnd* owner, const std::string& page);
