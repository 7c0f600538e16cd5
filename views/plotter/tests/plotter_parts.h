#pragma once
// The plotter of a session as a test reaches it: its document, the frame and the two views, and the toolbar the
// main window gave the document.
#include <gtest/gtest.h>

#include "ChildFrame.h"
#include "PlotterDoc.h"
#include "PlotterView.h"
#include "kv/core/FileSession.h"
#include "kv/plotter/KVPlotter.h"

namespace kvplottest {

struct PlotterParts {
    CFileSession* session = nullptr;
    CKVPlotterDoc* doc = nullptr;
    CChildFrame* frame = nullptr;
    CKVPlotterView* view = nullptr;
    CKVYPaneView* pane = nullptr;
    CKVPlotterToolBar* toolbar = nullptr;  // the main window's

    // Finds the plotter the session has made; a failure of the running test when it has none.
    void FindPlotter(CKVPlotterToolBar* mainToolbar)
    {
        doc = session ? dynamic_cast<CKVPlotterDoc*>(session->GetPlotterDocument()) : nullptr;
        if (!doc) {
            ADD_FAILURE() << "no plotter document";
            return;
        }
        toolbar = mainToolbar;
        // The Y pane is the document's first view, the plot its second.
        POSITION pos = doc->GetFirstViewPosition();
        pane = dynamic_cast<CKVYPaneView*>(doc->GetNextView(pos));
        view = dynamic_cast<CKVPlotterView*>(doc->GetNextView(pos));
        frame = view ? view->m_frame : nullptr;
    }
};

}  // namespace kvplottest
