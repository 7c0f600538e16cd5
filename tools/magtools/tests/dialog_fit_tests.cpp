// The magnetics tools' dialogs as a user opens them on a survey of real size (UTM metres, names as surveys give
// them), with their first values: every text, number, list entry and header shows whole.
#include <gtest/gtest.h>

#include <filesystem>

#include "CalendarDlg.h"
#include "DerivativesFFTDlg.h"
#include "IGRFCalculatorDlg.h"
#include "MagCompensationDlg.h"
#include "MagToolsIds.h"
#include "kv/magtools/MagTools.h"
#include "kv/testing/text_fit.h"
#include "kv/testing/ui_driver.h"
#include "mag_fixture.h"

using magtest::Numeric;

namespace {

// Locations along six lines, as the magnetic example lays them out, with coordinates in both forms and the
// channel names of a survey system.
kvtest::SurveyFixture fieldSurvey()
{
    kvtest::SurveyFixture f;
    f.lines = {{"M1", 4}, {"M2", 4}};
    std::vector<double> x, y, lat, lon, alt, mag;
    for (int i = 0; i < 8; ++i) {
        x.push_back(452000.0 + 25.0 * (i % 4));
        y.push_back(5412000.0 + 100.0 * (i / 4));
        lat.push_back(48.8583452 + 0.0009 * (i / 4));
        lon.push_back(16.3457182 + 0.00034 * (i % 4));
        alt.push_back(412.35 + i);
        mag.push_back(48123.456 + i);
    }
    f.channels = {Numeric("UTM_Easting", x),       Numeric("UTM_Northing", y),   Numeric("Latitude_WGS84", lat),
                  Numeric("Longitude_WGS84", lon), Numeric("GPS_Altitude", alt), Numeric("Mag_Corrected", mag)};
    return f;
}

}  // namespace

TEST(MagToolsDialogs, TextsFitWithTheirFirstValues)
{
    kvtest::OpenedSession o(fieldSurvey());
    std::string report;
    kvtest::Responder r;
    r.ExpectDialog<CIGRFCalculatorDlg>(IDD_IGRF_CALCULATOR, [&](CIGRFCalculatorDlg& d) -> std::intptr_t {
        report += kvtest::TextMisfitReport(&d, "IGRF Calculator");
        kvtest::ClickItem(&d, IDC_IGRF_OVERWRITE);  // the lists of channels to overwrite
        report += kvtest::TextMisfitReport(&d, "IGRF Calculator, Overwrite");
        kvtest::Responder calendar;
        calendar.ExpectDialog<CCalendarDlg>(IDD_MAG_CALENDAR, [&](CCalendarDlg& c) -> std::intptr_t {
            report += kvtest::TextMisfitReport(&c, "Calendar");
            return IDCANCEL;
        });
        kvtest::ClickItem(&d, IDC_IGRF_CALENDAR);
        return IDCANCEL;
    });
    EXPECT_EQ(IGRFCalculator(&o.s, -1, nullptr), 0);

    r.ExpectDialog<CDerivativesFFTDlg>(IDD_FFT_DERIVATIVES, [&](CDerivativesFFTDlg& d) -> std::intptr_t {
        report += kvtest::TextMisfitReport(&d, "Derivatives by FFT");
        kvtest::ClickItem(&d, IDC_FD_ADV);
        kvtest::ClickItem(&d, IDC_FD_OVERWRITE);
        report += kvtest::TextMisfitReport(&d, "Derivatives by FFT, ADV and Overwrite");
        return IDCANCEL;
    });
    int nodesU = 0, nodesV = 0;
    EXPECT_EQ(DerivativesFFT(&o.s, nullptr, &nodesU, &nodesV), 0);

    r.ExpectDialog<CMagCompensationDlg>(IDD_MAG_COMPENSATION, [&](CMagCompensationDlg& d) -> std::intptr_t {
        report += kvtest::TextMisfitReport(&d, "Magnetic Compensation");
        return IDCANCEL;
    });
    MagCompensation(&o.s, nullptr);
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(report, "");
}
