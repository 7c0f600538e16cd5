#pragma once
// The grid library under a stand-in of the program (kv/testing/view_host.h): an application with a main window
// that makes the grid document as the program's main frame does, on the session's request, with the grid toolbar
// and a status bar of the program's panes; a survey file opened into a session the stand-in host holds as the
// active one. Nothing of the program is linked.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <algorithm>

#include "ContourMap.h"
#include "GridIds.h"
#include "GridToolsDlg.h"
#include "KVGridView.h"
#include "SetChannelsDlg.h"
#include "kv/core/FileSession.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/grid/KVGridding.h"
#include "kv/testing/responder.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/view_host.h"
#include "kv/ui/app.h"
#include "kv/ui/bars.h"
#include "kv/ui/frame.h"
#include "kv/ui/msgmap.h"

namespace kvgridtest {

// LINE, EASTING, NORTHING, MAGX, MAGY (doubles) and NOTE (text) over three lines of 3, 2 and 4 locations.
kvtest::SurveyFixture MagFixture();
// Its channels by file index.
constexpr int kEasting = 1, kNorthing = 2, kMagX = 3, kMagY = 4;

// The main window of the stand-in: asked by a session for a grid ("StartGrid"), it opens the grid document on the
// host's active session with the host's channel preset, or shows the one made, shows the grid toolbar (made the
// first time) and activates the grid view, as the program's main frame does. The other view commands it hears
// are written down.
class GridMainWindow : public CMDIFrameWnd {
    DECLARE_MESSAGE_MAP()
public:
    kvtest::StandInViewHost* host = nullptr;
    CToolBar toolbar;
    CStatusBar statusBar;
    std::vector<std::string> heard;

    // The status bar with the program's six panes.
    bool MakeStatusBar();
    LRESULT OnViewCommand(WPARAM, LPARAM text);

private:
    void StartGrid();
    bool m_toolbarMade = false;
};

class GridRun {
public:
    // Opens the file into the host's first session with the data channel current (a file index).
    GridRun(const std::string& file, int dataChannel);
    ~GridRun();
    GridRun(const GridRun&) = delete;
    GridRun& operator=(const GridRun&) = delete;

    // The road of a first grid: the session asks the main window, which opens the document through the library.
    // The Set Channels dialog, when it comes, is answered by answer (nothing set: Cancel).
    CKVGridDoc* StartGrid(std::function<std::intptr_t(CSetChannelsDlg&)> answer = {});
    // The same with the channel preset (display positions): no dialog.
    CKVGridDoc* StartGridWithPreset(int data, int x, int y);
    // The program closes the file of the session: the host lets it go and the session ends.
    void CloseSession(int index);
    void Pump();

    kvtest::Responder responder;
    CWinApp app{"KVGrid test"};
    kvtest::StandInViewHost host;
    GridMainWindow* main = nullptr;
    CFileSession* session = nullptr;
    CKVGridDoc* doc = nullptr;
};

// Picks the item of a box whose text is name (as the user does: the selection changes and the box says so).
void Choose(CDialog& dialog, int box, const std::string& name);
std::string Selected(CDialog& dialog, int box);
// Empties a field of a dialog and types the text into it, key by key.
void typeInto(CDialog& dialog, int id, const std::string& text);

// A grid handed to a document as a reader would: nodes and their description.
struct NodeGrid {
    int nU = 0, nV = 0;
    double uMin = 0, uMax = 0, vMin = 0, vMax = 0, xc = 0, yc = 0;
    float angle = 0;
    double radius = 0;
    std::vector<double> x, y, z;
};
// nU x nV nodes at spacing du, dv from (x0, y0), rotated by angle degrees about node 0, values from value(i, j).
NodeGrid MakeGrid(int nU, int nV, double x0, double y0, double du, double dv, float angle,
                  const std::function<double(int, int)>& value);
void Install(CKVGridDoc& doc, const NodeGrid& g);

// A context that records what is drawn into it: a screen's of 800 x 600 at 96 dpi, or an A4 printer's at 600 dpi.
struct RecordingContext {
    explicit RecordingContext(bool printer);
    CDC dc;
    std::vector<KVDrawOp> list;
};

// The operations of a recording context of this kind.
std::vector<const KVDrawOp*> opsOf(const std::vector<KVDrawOp>& ops, const std::string& kind);
// The extent of a recorded text unturned, measured in its own font (face, height, weight) on dc.
CSize recordedTextExtent(CDC& dc, const KVDrawOp& text);

// A survey of lines given as (x, y, value) per location; the channels are X, Y and V, file indices 0, 1, 2.
struct Location {
    double x, y, v;
};
std::string surveyFile(const std::string& name, const std::vector<std::vector<Location>>& lines);

// Three lines of three locations across 0..200 x 0..100.
std::vector<std::vector<Location>> threeLines();
// Five lines along X, 100 m apart, of 81 locations 25 m apart (2 km by 400 m), at UTM coordinates of zone 32
// north (as the gravity example lies).
std::vector<std::vector<Location>> gravityLayout();

// A program with the grid view open on a survey (X, Y, V by preset), its view sized w x h.
struct MapRun : GridRun {
    explicit MapRun(const std::string& file, int w = 400, int h = 300);
    // The whole view painted into an image of the client size.
    COLORREF Paint();
    COLORREF At(int x, int y) const { return canvas->dc.GetPixel(x, y); }
    POINT Device(double x, double y) const { return {view->WorldToDeviceX(x), view->WorldToDeviceY(y)}; }

    struct Canvas {
        Canvas(int w, int h)
        {
            dc.CreateCompatibleDC(nullptr);
            bitmap.CreateCompatibleBitmap(&dc, std::max(w, 1), std::max(h, 1));
            dc.SelectObject(&bitmap);
        }
        CDC dc;
        CBitmap bitmap;
    };
    CKVGridView* view = nullptr;
    RECT client{};
    std::unique_ptr<Canvas> canvas;
};

// The program with the grid view open on three lines and its Tools dialog shown by the view's Tools command.
struct ToolsRun : MapRun {
    // before runs on the program's view and document before the Tools command opens the dialog; the survey is
    // three lines unless given.
    explicit ToolsRun(const std::function<void(ToolsRun&)>& before = {},
                      const std::vector<std::vector<Location>>& lines = threeLines());
    // Shows the dialog again (the Tools command).
    void Open();
    // A 3 x 2 grid of values 10 i + j in the document.
    void WithGrid();
    // Paints; the layers then clean are those whose marks Marked and MarkedLayers report (a layer with nothing
    // to draw yet stays marked through a paint).
    void Clean();
    bool Marked(int slot) const;
    std::vector<int> MarkedLayers() const;
    // The layers of want that Clean left clean: what an action that marks want shows as marked.
    std::vector<int> Expected(const std::vector<int>& want) const;
    // A user's click on a check box or radio button; a button's command; whether a control is enabled.
    static void Click(CWnd& page, int id);
    static void Press(CWnd& page, int id);
    static bool Enabled(CWnd& page, int id);
    CGridToolsDlg* tools = nullptr;
    std::vector<int> clean;
};

constexpr int kData = CKVGridView::LayerData, kAxes = CKVGridView::LayerAxes, kGrid = CKVGridView::LayerGrid,
              kMesh = CKVGridView::LayerMesh, kLegend = CKVGridView::LayerLegend,
              kFilled = CKVGridView::LayerFilledContours, kRaster = CKVGridView::kRasterSlot;

// A small green PNG in the test's folder.
std::string writePng(const std::string& name);

}  // namespace kvgridtest
