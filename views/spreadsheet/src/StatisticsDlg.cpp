/*
 * Lays out a read-only table of statistics, one column for the selected cells and one for the
 * whole file, and copies prepared strings into its boxes. No statistic is computed here: the text
 * members have to be filled first, with Format turning a number into text by channel type, and the
 * data exchange then moves them to the controls. The dialog template is a constant built at
 * start-up, while the icons are registered each time a dialog is constructed.
 */
#include "StatisticsDlg.h"

#include <cmath>
#include <cstdio>

#include "kv/core/helpers.h"
#include "kv/missing.h"
#include "kv/ui/resource.h"
#include "pictures.h"

namespace {

KVControlTemplate box(int id, int x, int y)
{
    return {id, KVCtl::Edit, "", x, y, 70, 12, ES_READONLY | WS_BORDER};
}
// The text sits two units below the row's y, so that it lines up with the taller, bordered box
// beside it when both are given the same y.
KVControlTemplate label(const char* text, int y)
{
    return {-1, KVCtl::Static, text, 7, y + 2, 70, 10};
}

// The rows are 16 units apart, from y 40 to y 120, with selection boxes at x 85 and file boxes at
// x 165. A new row needs a label and two boxes with one shared y, and there is room for one more
// at 136 above the button at 162.
const KVDialogResource
    statisticsDialog({IDD_STATISTICS,
                      "Statistics",
                      251,
                      186,
                      "MS Sans Serif",
                      8,
                      WS_CAPTION | WS_SYSMENU | DS_CENTER | WS_VISIBLE,
                      {
                          {-1, KVCtl::Static, "#7015", 224, 4, 20, 20, SS_ICON},
                          {-1, KVCtl::Static, "Statistics for:", 7, 9, 60, 10},
                          {IDC_ST_TITLE, KVCtl::Static, "", 70, 9, 150, 10},
                          {-1, KVCtl::Static, "Selected Items:", 85, 26, 70, 10},
                          {-1, KVCtl::Static, "TOTAL in File:", 165, 26, 70, 10},
                          label("Num of points:", 40),
                          box(IDC_ST_SEL_POINTS, 85, 40),
                          box(IDC_ST_TOTAL_POINTS, 165, 40),
                          label("Num of dummies:", 56),
                          box(IDC_ST_SEL_DUMMIES, 85, 56),
                          box(IDC_ST_TOTAL_DUMMIES, 165, 56),
                          label("Minimum:", 72),
                          box(IDC_ST_SEL_MINIMUM, 85, 72),
                          box(IDC_ST_TOTAL_MINIMUM, 165, 72),
                          label("Maximum:", 88),
                          box(IDC_ST_SEL_MAXIMUM, 85, 88),
                          box(IDC_ST_TOTAL_MAXIMUM, 165, 88),
                          label("Mean:", 104),
                          box(IDC_ST_SEL_MEAN, 85, 104),
                          box(IDC_ST_TOTAL_MEAN, 165, 104),
                          label("Standard deviation:", 120),
                          box(IDC_ST_SEL_DEVIATION, 85, 120),
                          box(IDC_ST_TOTAL_DEVIATION, 165, 120),
                          {IDOK, KVCtl::PushButton, "OK", 100, 162, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
                      }});

std::string printed(const char* pattern, double value)
{
    // The longest "%f" text of a double is about 317 characters (sign, 309 digits, point, six
    // decimals), so 512 holds it without truncation.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

}  // namespace

namespace {
// The icons are read when the base is made, so they are registered before it.
UINT registered(UINT id)
{
    KVRegisterSpreadSheetPictures();
    return id;
}
}  // namespace

CStatisticsDlg::CStatisticsDlg(CWnd* owner)
    : CToolDialog(IDD_STATISTICS, registered(IDI_STATISTICS_PINNED), IDI_STATISTICS_UNPINNED, owner)
{
}

// Each field is exchanged as text, counts included, so "*" or an empty string can stand where a
// number would.
void CStatisticsDlg::DoDataExchange(CDataExchange* dx)
{
    CToolDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_ST_SEL_MAXIMUM, m_selMaximum);
    DDX_Text(dx, IDC_ST_SEL_MEAN, m_selMean);
    DDX_Text(dx, IDC_ST_SEL_MINIMUM, m_selMinimum);
    DDX_Text(dx, IDC_ST_SEL_POINTS, m_selPoints);
    DDX_Text(dx, IDC_ST_SEL_DEVIATION, m_selDeviation);
    DDX_Text(dx, IDC_ST_TITLE, m_title);
    DDX_Text(dx, IDC_ST_TOTAL_POINTS, m_totalPoints);
    DDX_Text(dx, IDC_ST_TOTAL_MAXIMUM, m_totalMaximum);
    DDX_Text(dx, IDC_ST_TOTAL_MINIMUM, m_totalMinimum);
    DDX_Text(dx, IDC_ST_TOTAL_DEVIATION, m_totalDeviation);
    DDX_Text(dx, IDC_ST_TOTAL_MEAN, m_totalMean);
    DDX_Text(dx, IDC_ST_SEL_DUMMIES, m_selDummies);
    DDX_Text(dx, IDC_ST_TOTAL_DUMMIES, m_totalDummies);
}

std::string CStatisticsDlg::Format(double value, DataType type)
{
    // Tested before the type, so a missing value shows as "*" even for a type that would otherwise
    // give an empty string.
    if (std::fabs(value - kv::kMissing) < kv::kMissingTolerance) return "*";
    switch (type) {
    case DT_FLOAT:
    // Six decimals would lose a tiny value: 0.0000002 would print as 0.000000, so at or below 1e-6
    // it becomes 2.000000e-07.
    case DT_DOUBLE: return printed(std::fabs(value) > 1e-6 ? "%f" : "%e", value);
    case DT_INT:
    case DT_LONG: return std::to_string(GetRoundLong(value));
    case DT_SHORT: return std::to_string(GetRoundInt(value));
    default: return "";
    }
}
