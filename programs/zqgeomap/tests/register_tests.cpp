// Registering picked pixels: the Register Point dialog (its lists, the zone and meridian kept together, the
// Irish grid, the checks and Add Point), its conversions against PROJ's cs2cs, Shift Coordinates, and a
// whole registration through the program frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "AnnotationDlg.h"
#include "DrawStyleDlg.h"
#include "EditPointsDlg.h"
#include "RegisterPointDlg.h"
#include "ShiftCoordDlg.h"
#include "ZQGeoMapApp.h"
#include "kv/projection/map_proj.h"
#include "kv/testing/responder.h"
#include "kv/testing/run_program.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/text_fit.h"
#include "kv/testing/ui_driver.h"
#include "map_run.h"

namespace {

// A text put into an edit of the dialog whole (its change handler runs once).
void typeInto(CDialog* d, UINT id, const std::string& text)
{
    CWnd* edit = d->GetDlgItem(int(id));
    ASSERT_NE(edit, nullptr);
    edit->SetWindowText(text);
    KVPumpMessages();
}

void choose(CRegisterPointDlg* d, CComboBox& box, UINT id, int index)
{
    box.SetCurSel(index);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(box.GetSafeHwnd()));
    KVPumpMessages();
}

// A radio button or check box clicked as the user does.
void press(CDialog* d, UINT id)
{
    kvtest::Click(d->GetDlgItem(int(id)));
    KVPumpMessages();
}

void click(CDialog* d, UINT id)
{
    d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    KVPumpMessages();
}

bool enabled(CDialog* d, UINT id)
{
    return d->GetDlgItem(int(id))->IsWindowEnabled() != FALSE;
}

// The map window with the Register Point dialog open over a double-clicked pixel.
struct Picked : Opened {
    Picked(int w = 200, int h = 150, CPoint at = CPoint(30, 40)) : Opened(w, h)
    {
        if (!view) return;
        view->SendMessage(WM_COMMAND, ID_ACTUAL_SIZE, 0);
        kvtest::ClickAt(view, at, kvtest::None, false, true);
        KVPumpMessages();
        dlg = view->RegisterPointDialog();
    }
    CRegisterPointDlg* dlg = nullptr;
};

}  // namespace

TEST(RegisterPoint, OpensWithTheKeptSettingsAndKeepsZoneAndMeridianTogether)
{
    Picked run;
    ASSERT_NE(run.dlg, nullptr);
    CRegisterPointDlg* d = run.dlg;
    EXPECT_EQ(run.view->PickPoint(), CPoint(30, 40));
    // The first opening: zone 17, CM 279, NORTH, WEST, WGS-84 and UTM, the zone box disabled.
    EXPECT_EQ(d->GetDlgItemText(int(IDC_ZONE)), "17");
    EXPECT_EQ(d->GetDlgItemText(int(IDC_CM)), "279");
    EXPECT_EQ(d->m_southNorth.GetCurSel(), 1);
    EXPECT_EQ(d->m_eastWest.GetCurSel(), 1);
    EXPECT_EQ(d->m_ellipsoid.GetCurSel(), 27);
    EXPECT_EQ(d->m_ellipsoid.GetCount(), 28);
    EXPECT_EQ(d->m_nKind, 0);
    EXPECT_FALSE(enabled(d, IDC_ZONE));
    EXPECT_TRUE(enabled(d, IDC_CM));
    EXPECT_TRUE(enabled(d, IDC_X));
    EXPECT_FALSE(enabled(d, IDC_LATITUDE));
    // The list and its codes, where they are not in table order.
    std::string name;
    d->m_ellipsoid.GetLBText(19, name);
    EXPECT_EQ(name, "KRASSOVSKY ");
    EXPECT_EQ(kMapProjEllipsoidChoices[19].code, 17);
    EXPECT_EQ(kMapProjEllipsoidChoices[20].code, 5);  // NAD-27 on Clarke 1866
    EXPECT_EQ(kMapProjEllipsoidChoices[17].code, 27);
    EXPECT_EQ(kMapProjEllipsoidChoices[6].code, 25);

    // Zone and meridian follow each other.
    press(d, IDC_USE_ZONE);
    EXPECT_TRUE(enabled(d, IDC_ZONE));
    EXPECT_FALSE(enabled(d, IDC_CM));
    struct Case {
        UINT typed;
        std::string text;
        std::string zone, cm;
    };
    for (const Case& c : {Case{IDC_ZONE, "33", "33", "15"}, Case{IDC_CM, "3", "31", "3"},
                          Case{IDC_ZONE, "17", "17", "279"}, Case{IDC_CM, "279", "17", "279"}}) {
        typeInto(d, c.typed, c.text);
        EXPECT_EQ(d->GetDlgItemText(int(IDC_ZONE)), c.zone) << c.text;
        EXPECT_EQ(d->GetDlgItemText(int(IDC_CM)), c.cm) << c.text;
    }
    // A longitude gives its zone and that zone's meridian, on the side the list says.
    press(d, IDC_KIND_LONLAT);
    EXPECT_TRUE(enabled(d, IDC_LONGITUDE));
    EXPECT_FALSE(enabled(d, IDC_X));
    typeInto(d, IDC_LONGITUDE, "9.5");
    EXPECT_EQ(d->GetDlgItemText(int(IDC_ZONE)), "29");
    EXPECT_EQ(d->GetDlgItemText(int(IDC_CM)), "351");
    choose(d, d->m_eastWest, IDC_EAST_WEST, 0);
    EXPECT_EQ(d->GetDlgItemText(int(IDC_ZONE)), "32");
    EXPECT_EQ(d->GetDlgItemText(int(IDC_CM)), "9");

    // The Irish grid: zone 29 and CM 352, its controls off; leaving it brings the earlier values back.
    choose(d, d->m_ellipsoid, IDC_ELLIPSOID, 17);
    EXPECT_EQ(d->GetDlgItemText(int(IDC_ZONE)), "29");
    EXPECT_EQ(d->GetDlgItemText(int(IDC_CM)), "352");
    for (UINT id : {IDC_ZONE, IDC_CM, IDC_POLAR, IDC_USE_CM, IDC_USE_ZONE}) EXPECT_FALSE(enabled(d, id)) << id;
    choose(d, d->m_ellipsoid, IDC_ELLIPSOID, 27);
    EXPECT_EQ(d->GetDlgItemText(int(IDC_ZONE)), "32");
    EXPECT_EQ(d->GetDlgItemText(int(IDC_CM)), "9");
    EXPECT_TRUE(enabled(d, IDC_POLAR));
    EXPECT_TRUE(enabled(d, IDC_ZONE));
    EXPECT_FALSE(enabled(d, IDC_CM));
    // A zone out of range is the framework's refusal while typing.
    {
        kvtest::Responder responder;
        responder.Expect("Please enter an integer between 0 and 60.", IDOK);
        typeInto(d, IDC_ZONE, "61");
        EXPECT_TRUE(responder.Done());
    }
}

TEST(RegisterPoint, TheTextChecksAndTheirMessages)
{
    struct Case {
        std::string text;
        bool number;
    };
    for (const Case& c : {Case{"", false}, Case{"-", false}, Case{"7", true}, Case{".", false}, Case{"-7", true},
                          Case{".5", true}, Case{"1.2.3", true}, Case{"1e5", false}, Case{"+5", false},
                          Case{"12 ", false}, Case{"5-", false}, Case{std::string(1000, '9'), true}})
        EXPECT_EQ(CRegisterPointDlg::IsNumberText(c.text), c.number) << "'" << c.text << "'";

    Picked run;
    ASSERT_NE(run.dlg, nullptr);
    CRegisterPointDlg* d = run.dlg;
    const std::string format = "Input data format is wrong. \nPlease input it again";
    const std::string lonLat = "Data input is error!Please check it again";
    // The framework's own refusal, once while typing and once more on Add Point.
    const std::vector<std::string> exchange(2, "Please enter a number.");
    struct Refusal {
        int kind;
        std::vector<std::pair<UINT, std::string>> edits;
        std::vector<std::string> prompts;
    };
    const std::vector<Refusal> refusals = {
        {0, {{IDC_X, "0"}, {IDC_Y, "0"}}, {"Please input the data of coordinate"}},
        {0, {{IDC_Y, "0"}}, {"UTM coordinates should be entered or calculated"}},
        {0, {{IDC_X, ""}}, exchange},
        {0, {{IDC_X, "-"}}, exchange},
        {0, {{IDC_X, "1e400"}}, exchange},
        {0, {{IDC_X, "nan"}}, exchange},
        {0, {{IDC_X, "1.2.3"}}, exchange},  // not read as 1.2: the exchange refuses it
        {0, {{IDC_X, std::string(1000, '9')}}, exchange},
        {0, {{IDC_X, "1e5"}}, {format}},
        {0, {{IDC_Y, "4e6"}}, {format}},
        {1, {{IDC_LATITUDE, "1e1"}}, {lonLat}},
        {1, {{IDC_LONGITUDE, "1e-20"}}, {lonLat}},  // the handler writes it back as "1e-20"
        {1, {{IDC_LONGITUDE, "180.5"}}, {"Please input the correct data of longitude coordinate (0-180)"}},
        {1, {{IDC_LATITUDE, "90.1"}}, {"Please input the correct data of latitude coordinate (0-90)"}},
        {1, {{IDC_LATITUDE, "-43.7"}}, {"Please input the correct data of latitude coordinate (0-90)"}},
    };
    const std::vector<std::pair<UINT, std::string>> base = {{IDC_X, "512000"},
                                                            {IDC_Y, "4000000"},
                                                            {IDC_LATITUDE, "43.7"},
                                                            {IDC_LONGITUDE, "79.5"}};
    UINT lastBad = IDC_X;
    for (const Refusal& r : refusals) {
        {
            kvtest::Responder quiet;
            // The field left bad by the last case first, so that no handler reads a bad text.
            for (const auto& [id, text] : base)
                if (id == lastBad) d->GetDlgItem(int(id))->SetWindowText(text);
            for (const auto& [id, text] : base) d->GetDlgItem(int(id))->SetWindowText(text);
            press(d, r.kind ? IDC_KIND_LONLAT : IDC_KIND_UTM);
            KVPumpMessages();
        }
        kvtest::Responder responder;
        for (const std::string& m : r.prompts) responder.Expect(m, IDOK);
        for (const auto& [id, text] : r.edits) {
            d->GetDlgItem(int(id))->SetWindowText(text);
            lastBad = id;
        }
        KVPumpMessages();
        click(d, IDOK);
        EXPECT_TRUE(responder.Done()) << r.edits.back().second;
        ASSERT_EQ(run.view->RegisterPointDialog(), d) << "a refusal keeps the dialog";
        EXPECT_TRUE(run.Doc()->m_points.empty());
    }
}

TEST(RegisterPoint, AddPointRegistersThePickAndKeepsTheSettings)
{
    Picked run(200, 150, CPoint(30, 40));
    ASSERT_NE(run.dlg, nullptr);
    CRegisterPointDlg* d = run.dlg;
    CZQGeoMapView* v = run.view;
    // A second double click only moves the pick.
    kvtest::ClickAt(v, CPoint(60, 70), kvtest::None, false, true);
    KVPumpMessages();
    EXPECT_EQ(v->RegisterPointDialog(), d);
    EXPECT_EQ(v->PickPoint(), CPoint(60, 70));
    // 79.5 west, 43.7 north in zone 17 on WGS-84.
    press(d, IDC_KIND_LONLAT);
    {
        kvtest::Responder quiet;
        d->GetDlgItem(int(IDC_LATITUDE))->SetWindowText("43.7");
        d->GetDlgItem(int(IDC_LONGITUDE))->SetWindowText("79.5");
        KVPumpMessages();
        click(d, IDOK);
    }
    EXPECT_EQ(v->RegisterPointDialog(), nullptr);
    ASSERT_EQ(run.Doc()->m_points.size(), 1u);
    const RegisteredPoint p = run.Doc()->m_points[0];
    EXPECT_EQ(p.column, 60);
    EXPECT_EQ(p.row, 70);
    double e = 0, n = 0;
    Export_DefenseFromLatLonToMercSpecifiedZone(17, 0, 0, -1, 79.5, 43.7, 22, &e, &n);
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", e);
    EXPECT_EQ(p.X, std::strtod(text, nullptr));
    std::snprintf(text, sizeof text, "%.3f", n);
    EXPECT_EQ(p.Y, std::strtod(text, nullptr));
    EXPECT_EQ(v->PickPoint(), CPoint(0, 0));
    // The settings and the last values wait for the next dialog.
    EXPECT_EQ(v->m_register.kind, 1);
    EXPECT_EQ(v->m_register.zone, 17);
    EXPECT_EQ(v->m_register.eastWest, -1);
    EXPECT_EQ(v->m_register.latitude, 43.7);
    EXPECT_EQ(v->m_register.x, p.X);

    // A conversion the library cannot make (the polar kind on the Irish grid, whose box is checked before the
    // grid is chosen) gives 1e30, which is no place on the map: refused.
    kvtest::ClickAt(v, CPoint(80, 90), kvtest::None, false, true);
    KVPumpMessages();
    CRegisterPointDlg* again = v->RegisterPointDialog();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_nKind, 1);
    EXPECT_EQ(again->GetDlgItemText(int(IDC_LATITUDE)), "43.7");
    kvtest::Click(again->GetDlgItem(int(IDC_POLAR)));
    KVPumpMessages();
    choose(again, again->m_ellipsoid, IDC_ELLIPSOID, 17);
    {
        kvtest::Responder responder;
        responder.Expect("UTM coordinates should be entered or calculated", IDOK);
        click(again, IDOK);
        EXPECT_TRUE(responder.Done());
    }
    EXPECT_GE(std::fabs(again->m_dX), 1e29);
    EXPECT_EQ(run.Doc()->m_points.size(), 1u);
    EXPECT_EQ(v->RegisterPointDialog(), again);
    // Cancel drops the pick and keeps nothing.
    click(again, IDCANCEL);
    EXPECT_EQ(v->RegisterPointDialog(), nullptr);
    EXPECT_EQ(v->PickPoint(), CPoint(0, 0));
    EXPECT_EQ(v->m_register.ellipsoid, 27);
}

TEST(ShiftCoordinates, RoundedShiftAndTheDialog)
{
    struct Case {
        double c;
        int shift;
    };
    for (const Case c : {Case{534567.8, -530000}, Case{4123456, -4100000}, Case{55, -55}, Case{9.5, 0}, Case{10, -10},
                         Case{30000, -30000}, Case{-534567.8, 530000}, Case{0, 0}, Case{2147483647.0, -2100000000},
                         Case{1e12, 0}, Case{-1e300, 0}})
        EXPECT_EQ(CShiftCoordDlg::RoundedShift(c.c), c.shift) << c.c;

    Opened run(100, 80);
    ASSERT_NE(run.view, nullptr);
    CZQGeoMapDoc* doc = run.Doc();
    auto runDialog = [&](std::function<void(CShiftCoordDlg&)> body, int answer) {
        kvtest::Responder responder;
        responder.ExpectDialog<CShiftCoordDlg>(int(IDD_SHIFT_COORDINATES), [&](CShiftCoordDlg& d) -> std::intptr_t {
            body(d);
            return answer;
        });
        command(run.view, ID_SHIFT_COORDINATES);
        EXPECT_TRUE(responder.Done());
    };
    doc->m_fMinX = 534000.5f;
    doc->m_fMaxX = 535135.2f;
    doc->m_fMinY = 4100000.25f;
    doc->m_fMaxY = 4100900.75f;
    doc->m_points = {{10, 20, 534100.5, 4100500.25}, {50, 60, 535000.125, 4100100.5}};
    runDialog(
        [](CShiftCoordDlg& d) {
            EXPECT_EQ(d.GetDlgItemText(int(IDC_MIN_X)), "534000");
            EXPECT_EQ(d.GetDlgItemText(int(IDC_MAX_X)), "535135");
            EXPECT_EQ(d.GetDlgItemText(int(IDC_SHIFT_X)), "-530000");
            EXPECT_EQ(d.GetDlgItemText(int(IDC_MIN_Y)), "4100000");
            EXPECT_EQ(d.GetDlgItemText(int(IDC_SHIFT_Y)), "-4100000");
        },
        IDOK);
    // The shifts go onto the stored extent, fractions kept; the points move exactly.
    EXPECT_FLOAT_EQ(doc->m_fMinX, 4000.5f);
    EXPECT_NEAR(doc->m_fMaxX, 5135.2, 0.02);
    EXPECT_FLOAT_EQ(doc->m_fMinY, 0.25f);
    EXPECT_FLOAT_EQ(doc->m_fMaxY, 900.75f);
    EXPECT_EQ(doc->m_points[0].X, 4100.5);
    EXPECT_EQ(doc->m_points[1].Y, 100.5);
    // A map in degrees with shifts of 0 keeps its fractions.
    doc->m_fMinX = 7.25f;
    doc->m_fMaxX = 7.75f;
    doc->m_fMinY = 5.5f;
    doc->m_fMaxY = 5.875f;
    runDialog(
        [](CShiftCoordDlg& d) {
            EXPECT_EQ(d.GetDlgItemText(int(IDC_SHIFT_X)), "0");
            EXPECT_EQ(d.GetDlgItemText(int(IDC_SHIFT_Y)), "0");
            EXPECT_EQ(d.GetDlgItemText(int(IDC_MIN_Y)), "5");
        },
        IDOK);
    EXPECT_EQ(doc->m_fMinX, 7.25f);
    EXPECT_EQ(doc->m_fMaxY, 5.875f);
    // A typed shift, and one that is no integer (refused by the framework, the dialog stays).
    runDialog(
        [](CShiftCoordDlg& d) {
            d.GetDlgItem(int(IDC_SHIFT_X))->SetWindowText("2147483647");
            d.GetDlgItem(int(IDC_SHIFT_Y))->SetWindowText("-1000");
        },
        IDOK);
    EXPECT_FLOAT_EQ(doc->m_fMinX, float(7.25 + 2147483647.0));
    EXPECT_FLOAT_EQ(doc->m_fMinY, -994.5f);
    // A side file's extent of 1e12: the integers are held, the shift is 0, Cancel changes nothing.
    doc->m_fMinX = 1e12f;
    doc->m_fMaxX = 1e12f;
    runDialog(
        [](CShiftCoordDlg& d) {
            EXPECT_EQ(d.GetDlgItemText(int(IDC_MIN_X)), "2147483647");
            EXPECT_EQ(d.GetDlgItemText(int(IDC_SHIFT_X)), "-2100000000");
        },
        IDCANCEL);
    EXPECT_EQ(doc->m_fMinX, 1e12f);
}

namespace {
// cs2cs from geographic degrees to the plane of a definition: "X Y" at full precision.
std::pair<double, double> cs2cs(const std::string& figure, const std::string& plane, double lon, double lat)
{
    char line[128];
    std::snprintf(line, sizeof line, "%.12f %.12f", lon, lat);
    const std::string command = "echo '" + std::string(line) + "' | cs2cs -f %.6f +proj=longlat " + figure + " +to " +
                                plane + " " + figure;
    const kvtest::ProgramResult r = kvtest::RunProgram({"sh", "-c", command});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::istringstream in(r.output);
    double x = 0, y = 0;
    in >> x >> y;
    return {x, y};
}
}  // namespace

TEST(RegisterPointPeer, CalculateAgreesWithCs2cs)
{
    const std::string wgs84 = "+a=6378137 +rf=298.257223563";
    char irishFigure[96];
    std::snprintf(irishFigure, sizeof irishFigure, "+a=6377340.189 +rf=%.17g", 1.0 / (1.0 - std::sqrt(0.99332945985)));
    struct Case {
        const char* name;
        int ellipsoid;  // list index
        bool polar, south, east;
        double lon, lat;  // magnitudes
        std::string figure, plane;
    };
    const std::vector<Case> cases = {
        {"zone 17 west", 27, false, false, false, 79.5, 43.7, wgs84,
         "+proj=tmerc +lat_0=0 +lon_0=-81 +k=0.9996 +x_0=500000 +y_0=0"},
        {"southern, zone 34", 27, false, true, true, 18.4, 33.9, wgs84,
         "+proj=tmerc +lat_0=0 +lon_0=21 +k=0.9996 +x_0=500000 +y_0=10000000"},
        {"polar north", 27, true, false, true, 45.0, 85.0, wgs84, "+proj=ups"},
        {"polar south", 27, true, true, false, 120.0, 82.5, wgs84, "+proj=ups +south"},
        {"Irish grid", 17, false, false, false, 7.5, 53.3, irishFigure,
         "+proj=tmerc +lat_0=53.5 +lon_0=-8 +k=1.000035 +x_0=200000 +y_0=250000"},
    };
    Picked run;
    ASSERT_NE(run.dlg, nullptr);
    CRegisterPointDlg* d = run.dlg;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The polar box while it can be used (the Irish grid disables it), then the ellipsoid.
        if (bool(d->m_bPolar) != c.polar) press(d, IDC_POLAR);
        choose(d, d->m_ellipsoid, IDC_ELLIPSOID, c.ellipsoid);
        press(d, IDC_KIND_LONLAT);
        choose(d, d->m_southNorth, IDC_SOUTH_NORTH, c.south ? 0 : 1);
        typeInto(d, IDC_LATITUDE, std::to_string(c.lat));
        typeInto(d, IDC_LONGITUDE, std::to_string(c.lon));
        choose(d, d->m_eastWest, IDC_EAST_WEST, c.east ? 0 : 1);
        click(d, IDC_CALCULATE);
        const auto [px, py] = cs2cs(c.figure, c.plane, c.east ? c.lon : -c.lon, c.south ? -c.lat : c.lat);
        // Shown with 3 decimals: within a millimetre.
        EXPECT_NEAR(d->m_dX, px, 1e-3);
        EXPECT_NEAR(d->m_dY, py, 1e-3);
        EXPECT_EQ(d->GetDlgItemText(int(IDC_X)), [&] {
            char t[64];
            std::snprintf(t, sizeof t, "%.15g", d->m_dX);
            return std::string(t);
        }());
        // Back from the peer's plane coordinates: the magnitudes of the degrees typed.
        press(d, IDC_KIND_UTM);
        char text[64];
        std::snprintf(text, sizeof text, "%.6f", px);
        typeInto(d, IDC_X, text);
        std::snprintf(text, sizeof text, "%.6f", py);
        typeInto(d, IDC_Y, text);
        click(d, IDC_CALCULATE);
        EXPECT_NEAR(d->m_dLatitude, c.lat, 1e-8);
        EXPECT_NEAR(d->m_dLongitude, c.lon, 1e-8);
    }
}

TEST(Sequence, ARasterFromGdalRegisteredByThreePicksAndResampled)
{
    const std::string folder = kvtest::TestPath("sequence");
    const std::string png = makeRaster(folder + "/scan.png", 120, 90);
    const std::string tif = folder + "/scan.tif";
    const kvtest::ProgramResult made = kvtest::RunProgram({"gdal_translate", "-q", "-of", "GTiff", "-co", "TFW=YES",
                                                           "-a_ullr", "600000", "4840090", "600120", "4840000", png,
                                                           tif});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    MapRun run({folder + "/scan.tfw"});
    ASSERT_TRUE(run.Start());
    ASSERT_NE(run.Doc(), nullptr);
    CZQGeoMapView* v = run.Doc()->m_pView;
    ASSERT_TRUE(run.Doc()->m_bGeoReferenced);
    CMDIChildWnd* child = run.Frame()->MDIGetActive();
    child->MoveWindow(0, 0, 400, 300);
    KVPumpMessages();
    command(v, ID_ACTUAL_SIZE);
    // A drawn line goes with the registration.
    v->m_objects.push_back(std::make_unique<CDrawObject>());
    struct Pick {
        CPoint at;
        double lon, lat;
    };
    const Pick picks[] = {{{10, 10}, 79.5, 43.71}, {{100, 15}, 79.49, 43.71}, {{20, 80}, 79.5, 43.7}};
    for (const Pick& p : picks) {
        const bool first = &p == &picks[0];
        const double mapX = v->ImageToMapX(p.at.x);
        kvtest::ClickAt(v, p.at, kvtest::None, false, true);
        KVPumpMessages();
        CRegisterPointDlg* d = v->RegisterPointDialog();
        ASSERT_NE(d, nullptr);
        // The first dialog opens with the map coordinates of the picked pixel (the world file's); later ones
        // with the last point's, the extent then being the points' own estimate.
        if (first) {
            EXPECT_NEAR(d->m_dX, mapX, 1e-3);
            EXPECT_GT(mapX, 600000);
        }
        press(d, IDC_KIND_LONLAT);
        typeInto(d, IDC_LATITUDE, std::to_string(p.lat));
        typeInto(d, IDC_LONGITUDE, std::to_string(p.lon));
        click(d, IDOK);
        EXPECT_EQ(v->RegisterPointDialog(), nullptr);
    }
    ASSERT_EQ(run.Doc()->m_points.size(), 3u);
    EXPECT_EQ(run.Doc()->m_points[1].column, 100);
    // The table lists them.
    command(v, ID_EDIT_POINTS);
    ASSERT_NE(v->EditPointsDialog(), nullptr);
    EXPECT_EQ(v->EditPointsDialog()->List().GetItemCount(), 3);
    EXPECT_EQ(v->EditPointsDialog()->List().GetItemText(1, 1), "100");
    v->EditPointsDialog()->DestroyWindow();
    KVPumpMessages();
    // Create New Image: a new raster, the view as after a load.
    command(v, ID_CREATE_NEW_IMAGE);
    EXPECT_TRUE(run.Doc()->m_points.empty());
    EXPECT_TRUE(v->m_objects.empty());
    EXPECT_EQ(v->m_tool, ToolNone);
    EXPECT_EQ(v->FitMode(), 14);
    EXPECT_NE(run.Doc()->m_nImageWidth, 120);

    // Saved with its TAB file, which names the projection the points were registered in: GDAL reads from it UTM
    // zone 17 north on WGS 84, which projects as pyproj's does.
    const std::string out = folder + "/north.tif";
    ASSERT_TRUE(run.Doc()->SaveRaster(out, CXIMAGE_FORMAT_TIF));
    {
        kvtest::Responder responder;
        responder.ExpectModal("dialog", 7003, [](void* object) -> std::intptr_t {
            auto* d = static_cast<CDialog*>(object);
            d->CheckDlgButton(7002, FALSE);
            d->CheckDlgButton(7003, FALSE);
            d->CheckDlgButton(7004, TRUE);
            return IDOK;
        });
        responder.ExpectContaining("MapInfo TAB file : ", IDOK);
        EXPECT_TRUE(run.Doc()->SaveGeoMap());
        EXPECT_TRUE(responder.Done());
    }
    const kvtest::ProgramResult gdal = kvtest::RunProgram(
        {KV_PYTHON, std::string(KV_ZQGEOMAP_TEST_DIR) + "/../../../imaging/tests/tab_peer.py", folder + "/north.TAB",
         "utm", "17", "0", "6378137", "298.257223563"});
    EXPECT_EQ(gdal.exitCode, 0) << gdal.output;
}

TEST(MapViewerDialogs, TextsFitWithTheirFirstValuesAndTheAboutBoxShowsTheIcon)
{
    // A map of UTM coordinates with three points: each dialog as it opens over it shows its texts whole.
    Picked run(400, 300);
    ASSERT_NE(run.dlg, nullptr);
    CZQGeoMapDoc* doc = run.Doc();
    doc->m_fMinX = 452000.5f;
    doc->m_fMaxX = 462000.25f;
    doc->m_fMinY = 5412000.5f;
    doc->m_fMaxY = 5419500.75f;
    doc->m_points = {{10, 20, 452100.125, 5419300.5},
                     {390, 25, 461900.75, 5419250.25},
                     {200, 290, 457000.5, 5412100.125}};
    std::string report = kvtest::TextMisfitReport(run.dlg, "Register Point");
    run.view->SendMessage(WM_COMMAND, ID_EDIT_POINTS, 0);
    KVPumpMessages();
    ASSERT_NE(run.view->EditPointsDialog(), nullptr);
    report += kvtest::TextMisfitReport(run.view->EditPointsDialog(), "Edit registered points");
    kvtest::Responder responder;
    responder.ExpectDialog<CDrawStyleDlg>(IDD_DRAW_STYLE, [&](CDrawStyleDlg& d) -> std::intptr_t {
        report += kvtest::TextMisfitReport(&d, "Draw Style");
        return IDCANCEL;
    });
    run.view->SendMessage(WM_COMMAND, ID_DRAW_OPTION, 0);
    responder.ExpectDialog<CAnnotationDlg>(IDD_ANNOTATION, [&](CAnnotationDlg& d) -> std::intptr_t {
        report += kvtest::TextMisfitReport(&d, "Annotations");
        return IDCANCEL;
    });
    run.view->SendMessage(WM_COMMAND, ID_ANNOTATION, 0);
    responder.ExpectDialog<CShiftCoordDlg>(IDD_SHIFT_COORDINATES, [&](CShiftCoordDlg& d) -> std::intptr_t {
        report += kvtest::TextMisfitReport(&d, "Shift Coordinates");
        return IDCANCEL;
    });
    run.view->SendMessage(WM_COMMAND, ID_SHIFT_COORDINATES, 0);
    bool icon = false;
    responder.ExpectDialog<CZQGeoMapAboutDlg>(IDD_ABOUTBOX, [&](CZQGeoMapAboutDlg& d) -> std::intptr_t {
        report += kvtest::TextMisfitReport(&d, "About ZQGeoMap");
        icon = d.m_picture.GetIcon() != nullptr;
        return IDOK;
    });
    run.Frame()->SendMessage(WM_COMMAND, ID_ABOUT, 0);
    KVPumpMessages();
    EXPECT_TRUE(responder.Done());
    EXPECT_TRUE(icon) << "the About box shows the program's icon";
    EXPECT_EQ(report, "");
}
