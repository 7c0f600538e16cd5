// A survey file open in the program's session list with a spreadsheet document and view over it, as the
// spreadsheet benchmarks drive them.
#pragma once

#include <string>

#include "kv/app/KavrelApp.h"
#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"

namespace kvbench {

struct OpenSheet {
    CKavrelApp app;
    CFileSession* session = nullptr;
    CKVSpreadSheetDoc doc;
    CKVSpreadSheetView view;

    // Opens the file as the active session and the document over it; false when either cannot be had.
    bool Open(std::string path)
    {
        session = new CFileSession;
        if (!session->Open(OSM_OPEN, nullptr, path, 0)) return false;
        app.GetSessionList().push_back(session);
        app.SetActiveIndex(0);
        doc.m_bAutoDelete = FALSE;
        if (!doc.OnNewDocument()) return false;
        view.m_document = &doc;
        return true;
    }
};

}  // namespace kvbench
