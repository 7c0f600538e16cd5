#pragma once
// The plotter library under a stand-in of the program: an application with a main window, a survey file opened
// into a session the stand-in host holds as the active one, and the plotter made the way the main frame makes it
// on the session's request, its views offscreen, driven by the layer's input helpers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kv/testing/responder.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/view_host.h"
#include "kv/ui/app.h"
#include "kv/ui/dialog.h"
#include "kv/ui/frame.h"
#include "kv/ui/msgmap.h"
#include "plotter_parts.h"

namespace kvplottest {

// A survey of one line: X, and the given Y channels (double), n points each.
struct Channel {
    std::string name;
    std::vector<double> values;
    int displayFormat = -1, decimals = -1, templateFormat = -1, dataType = 1;
};
std::string WriteLine(const std::string& name, const std::vector<double>& x, const std::vector<Channel>& ys);
std::vector<double> Ramp(long n, double first = 0, double step = 1);

// The main window of the stand-in: asked by a session for a plotter ("StartPlotter"), it opens the plotter's
// document for the host's active session, plots the current channel, shows the plotter with its toolbar (made the
// first time, with the segment list) and activates it.
class PlotterMainWindow : public CMDIFrameWnd {
    DECLARE_MESSAGE_MAP()
public:
    kvtest::StandInViewHost* host = nullptr;
    CKVPlotterToolBar toolbar;

    LRESULT OnViewCommand(WPARAM, LPARAM text);

private:
    void StartPlotter();
    bool m_toolbarMade = false;
};

class PlotterRun : public PlotterParts {
public:
    // Opens the file into the host's first session and, with plot set, plots channel 1 (the first Y channel).
    explicit PlotterRun(const std::string& file, bool plot = true, int width = 640, int height = 400);
    ~PlotterRun();
    PlotterRun(const PlotterRun&) = delete;
    PlotterRun& operator=(const PlotterRun&) = delete;

    // The road of a first plot: the session sends "StartPlotter" to the main window, which makes the document,
    // plots the current channel, gives the document its toolbar and shows the plotter.
    void StartPlotter();
    // Adds a channel as the spreadsheet does: current channel, then the core asks the plotter.
    void Plot(int channel);
    // Opens another file (read-only when asked) into a session of its own, the host's active one; null when it
    // does not open.
    CFileSession* OpenSession(const std::string& file, bool readOnly);
    // The program closes the file of the session: the host lets it go and the session ends.
    void CloseSession(int index);
    // A frame of its own in the main window, as the spreadsheet's frame stands when the program opens a file.
    CMDIChildWnd* OpenSheetFrame();
    // Paints the plot view into a recording and returns its primitives.
    std::vector<KVDrawOp> RecordPlot();
    std::vector<KVDrawOp> RecordPane();
    void Pump();

    kvtest::Responder responder;
    CWinApp app{"KVPlotter test"};
    kvtest::StandInViewHost host;
    PlotterMainWindow* main = nullptr;
};

int Count(const std::vector<KVDrawOp>& ops, const std::string& op);
// Replaces the text of a dialog's edit as the user types it (focus, select all, keys).
void TypeInto(CWnd* dialog, int id, const std::string& text);
// A message box with this text is shown for the press of a dialog's button, and the dialog stays.
void ExpectRefusal(CDialog& dialog, int button, const std::string& message);

}  // namespace kvplottest
