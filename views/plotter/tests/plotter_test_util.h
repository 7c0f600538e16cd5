#pragma once
// The program with a survey file open and its plotter made the way the main frame makes it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChildFrame.h"
#include "MainFrm.h"
#include "PlotterDoc.h"
#include "PlotterView.h"
#include "kv/app/KavrelApp.h"
#include "kv/core/FileSession.h"
#include "kv/plotter/KVPlotter.h"
#include "kv/testing/responder.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"
#include "kv/ui/app.h"
#include "kv/ui/dialog.h"

namespace kvplottest {

// A survey of one line: X, and the given Y channels (double), n points each.
struct Channel {
    std::string name;
    std::vector<double> values;
    int displayFormat = -1, decimals = -1, templateFormat = -1, dataType = 1;
};
std::string WriteLine(const std::string& name, const std::vector<double>& x, const std::vector<Channel>& ys);
std::vector<double> Ramp(long n, double first = 0, double step = 1);

class PlotterRun {
public:
    // Opens the file in the program and, with plot set, plots channel 1 (the first Y channel).
    explicit PlotterRun(const std::string& file, bool plot = true, int width = 640, int height = 400);
    ~PlotterRun();
    PlotterRun(const PlotterRun&) = delete;
    PlotterRun& operator=(const PlotterRun&) = delete;

    // The road of a first plot: the session sends "StartPlotter" to the main frame, which makes the document,
    // plots the current channel, gives the document its toolbar and shows the plotter.
    void StartPlotter();
    // Adds a channel as the spreadsheet does: current channel, then the core asks the plotter.
    void Plot(int channel);
    // Paints the plot view into a recording and returns its primitives.
    std::vector<KVDrawOp> RecordPlot();
    std::vector<KVDrawOp> RecordPane();
    void Pump();

    kvtest::Responder responder;
    std::unique_ptr<CKavrelApp> app;
    CFileSession* session = nullptr;
    CKVPlotterDoc* doc = nullptr;
    CChildFrame* frame = nullptr;
    CKVPlotterView* view = nullptr;
    CKVYPaneView* pane = nullptr;
    CKVPlotterToolBar* toolbar = nullptr;  // the main frame's
};

int Count(const std::vector<KVDrawOp>& ops, const std::string& op);
// Replaces the text of a dialog's edit as the user types it (focus, select all, keys).
void TypeInto(CWnd* dialog, int id, const std::string& text);
// A message box with this text is shown for the press of a dialog's button, and the dialog stays.
void ExpectRefusal(CDialog& dialog, int button, const std::string& message);

}  // namespace kvplottest
