// The first grid a user meets: the geometry the Grid Settings dialog opens on after a change of data, a zoom and a
// grid made, the dialog's own fields equal to what its Default button gives, and what the window shows while the
// grid is computed.
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "GridSettingsDlg.h"
#include "grid_test_util.h"
#include "kv/core/FileSession.h"
#include "kv/gridding/grid_layout.h"
#include "kv/ui/app.h"

using namespace kvgridtest;

namespace {

struct Shown {
    double dU = 0, dV = 0;
    int nU = 0, nV = 0;
    bool operator==(const Shown&) const = default;
};

Shown shown(const CGridSettingsDlg& d)
{
    return {d.m_dU, d.m_dV, d.m_nU, d.m_nV};
}

Shown fieldsOf(CGridSettingsDlg& d)
{
    Shown s;
    s.dU = std::stod(d.GetDlgItemText(IDC_GS_DU));
    s.dV = std::stod(d.GetDlgItemText(IDC_GS_DV));
    s.nU = std::stoi(d.GetDlgItemText(IDC_GS_NU));
    s.nV = std::stoi(d.GetDlgItemText(IDC_GS_NV));
    return s;
}

}  // namespace

// The 2 km by 400 m survey: 25 m between locations and 100 m between lines give cells of 12.5 by 50 m, 161 by 9
// nodes, in the fields the dialog opens with and again after Default; a grid made with counts the user typed is
// what the dialog opens on next time.
TEST(FirstGrid, TheDialogOpensOnTheAutomaticCellsAndNextTimeOnTheGridMade)
{
    MapRun run(surveyFile("first.kvt", gravityLayout()));
    ASSERT_NE(run.view, nullptr);
    CKVGridding& g = *run.doc->m_pGridding;
    const Shown automatic{12.5, 50, 161, 9};
    run.responder.ExpectDialog<CGridSettingsDlg>(IDD_GRID_SETTINGS, [&](CGridSettingsDlg& d) {
        EXPECT_EQ(shown(d), automatic);
        EXPECT_EQ(fieldsOf(d), automatic);
        d.OnDefault();
        EXPECT_EQ(fieldsOf(d), automatic);
        typeInto(d, IDC_GS_NU, "401");
        return IDOK;
    });
    run.view->OnInterpolate();
    ASSERT_TRUE(g.m_bHasGrid);
    EXPECT_EQ(g.GetNU(), 401);
    EXPECT_EQ(g.GetNV(), 9);
    EXPECT_FLOAT_EQ(g.GetDeltaU(), 5.0f);
    run.responder.ExpectDialog<CGridSettingsDlg>(IDD_GRID_SETTINGS, [&](CGridSettingsDlg& d) {
        EXPECT_EQ(fieldsOf(d), (Shown{5, 50, 401, 9}));
        return IDCANCEL;
    });
    run.view->OnInterpolate();
    EXPECT_EQ(g.m_pGeometry->GetNU(), 401);
}

// What UpdateDefaults leaves for the dialog after each thing that can happen between two grids.
TEST(FirstGrid, UpdateDefaultsAfterADataChangeAZoomAndAGridMade)
{
    struct Case {
        const char* name;
        std::function<void(CKVGridDoc&)> happen;
        Shown want;  // counts 0: not compared (the zoom's extent decides them)
    };
    const std::vector<Case> cases = {
        {"nothing after the grid was made", [](CKVGridDoc&) {}, {5, 25, 401, 17}},
        {"the data changed", [](CKVGridDoc& d) { d.m_pGridding->m_bDataChanged = TRUE; }, {12.5, 50, 161, 9}},
        {"a zoom to the west half",
         [](CKVGridDoc& d) {
             d.m_dAxisX0 = 451990;
             d.m_dAxisX1 = 453010;
             d.m_dAxisY0 = 5411990;
             d.m_dAxisY1 = 5412410;
             d.SetClipToFrame(TRUE);
         },
         {5, 25, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapRun run(surveyFile("defaults.kvt", gravityLayout()));
        ASSERT_NE(run.view, nullptr);
        CKVGridDoc& doc = *run.doc;
        CKVGridding& g = *doc.m_pGridding;
        run.responder.ExpectDialog<CGridSettingsDlg>(IDD_GRID_SETTINGS, [&](CGridSettingsDlg& d) {
            d.SetDlgItemText(IDC_GS_DU, "5");
            d.OnKillFocusDU();
            d.SetDlgItemText(IDC_GS_DV, "25");
            d.OnKillFocusDV();
            return IDOK;
        });
        run.view->OnInterpolate();
        ASSERT_EQ(g.GetNU(), 401);
        ASSERT_EQ(g.GetNV(), 17);
        c.happen(doc);
        ASSERT_TRUE(doc.UpdateGriddingDefaults());
        const Shown now{g.m_pGeometry->GetDeltaX(), g.m_pGeometry->GetDeltaY(), g.m_pGeometry->GetNU(),
                        g.m_pGeometry->GetNV()};
        EXPECT_DOUBLE_EQ(now.dU, c.want.dU);
        EXPECT_DOUBLE_EQ(now.dV, c.want.dV);
        if (c.want.nU) EXPECT_EQ(now.nU, c.want.nU);
        if (c.want.nV) EXPECT_EQ(now.nV, c.want.nV);
        if (!c.want.nU) EXPECT_LT(now.nU, 401);
    }
}

namespace {
// What was painted while the grid was computed: the progress bar's positions and the pane texts; and a click
// given (posted as the display would queue it) at the first position painted.
class PaintLog : public QObject {
public:
    std::vector<int> positions;
    std::vector<std::string> texts;
    std::function<void()> atFirstPosition;
    std::function<bool()> running;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Paint || !running()) return false;
        if (auto* bar = qobject_cast<QProgressBar*>(o); bar && bar->isVisible()) {
            // The interpolation's bar: the one painted while the pane says so.
            if (texts.empty() || texts.back() != "Interpolating...") return false;
            if (positions.empty() || positions.back() != bar->value()) positions.push_back(bar->value());
            if (positions.size() == 1 && atFirstPosition) atFirstPosition();
        } else if (auto* label = qobject_cast<QLabel*>(o); label && label->text().endsWith("...")) {
            const std::string t = label->text().toStdString();
            if (texts.empty() || texts.back() != t) texts.push_back(t);
        }
        return false;
    }
};
}  // namespace

// Minimum curvature on a few thousand points: the bar in the first pane paints its advancing position as the
// library reports it (no event loop runs meanwhile), the pane says "Interpolating..." and "Ready" at the end, the
// wait cursor shows, and a click given during the run is dropped rather than moving the current location after.
TEST(FirstGrid, TheStatusBarShowsTheRunAndInputDuringItIsDropped)
{
    std::vector<std::vector<Location>> lines;
    for (int l = 0; l < 40; ++l) {
        std::vector<Location> line;
        for (int k = 0; k < 100; ++k) line.push_back({452000 + 20.0 * k, 5412000 + 50.0 * l, std::sin(k * 0.1) + l});
        lines.push_back(line);
    }
    MapRun run(surveyFile("progress.kvt", lines));
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    AfxGetMainWnd()->MoveWindow(CRect(0, 0, 900, 600), TRUE);
    AfxGetMainWnd()->ShowWindow(SW_SHOW);
    KVPumpMessages();
    CKVGridding& g = *run.doc->m_pGridding;
    g.m_nMethod = 5;
    const long before = run.session->GetCurrentLocation();
    const int beforeLine = run.session->GetCurrentProfile();
    // The click goes to a station far from the current one.
    const POINT far = {v.WorldToDeviceX(452000 + 20.0 * 90), v.WorldToDeviceY(5412000 + 50.0 * 30)};
    PaintLog log;
    log.running = [&] {
        return v.m_pProgress != nullptr;
    };
    bool waiting = false;
    log.atFirstPosition = [&] {
        waiting = KVCurrentCursor() == IDC_WAIT;
        QWidget* w = v.Widget();
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                w, new QMouseEvent(t, QPointF(far.x, far.y), w->mapToGlobal(QPointF(far.x, far.y)), Qt::LeftButton,
                                   t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
    };
    qApp->installEventFilter(&log);
    run.responder.ExpectDialog<CGridSettingsDlg>(IDD_GRID_SETTINGS, [](CGridSettingsDlg&) { return IDOK; });
    v.OnInterpolate();
    qApp->removeEventFilter(&log);
    KVPumpMessages();
    ASSERT_TRUE(g.m_bHasGrid);
    ASSERT_GE(log.positions.size(), 3u) << "the bar painted too few positions";
    // The library may report more than one pass; within them the bar advances.
    int advances = 0;
    for (std::size_t i = 1; i < log.positions.size(); ++i) advances += log.positions[i] > log.positions[i - 1];
    EXPECT_GE(advances, 50);
    EXPECT_NE(std::find(log.texts.begin(), log.texts.end(), "Interpolating..."), log.texts.end());
    EXPECT_TRUE(waiting) << "the wait cursor";
    CStatusBar* bar = KVGetViewHost()->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetPaneText(0), "Ready");
    EXPECT_EQ(v.m_pProgress, nullptr);
    EXPECT_EQ(run.session->GetCurrentLocation(), before);
    EXPECT_EQ(run.session->GetCurrentProfile(), beforeLine);
    // The same click outside a run does move it (the click itself is sound).
    QWidget* w = v.Widget();
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(w, new QMouseEvent(t, QPointF(far.x, far.y), w->mapToGlobal(QPointF(far.x, far.y)),
                                                       Qt::LeftButton,
                                                       t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                       Qt::NoModifier));
    KVPumpMessages();
    EXPECT_EQ(run.session->GetCurrentProfile(), 30);
    EXPECT_EQ(run.session->GetCurrentLocation(), 90);
}
