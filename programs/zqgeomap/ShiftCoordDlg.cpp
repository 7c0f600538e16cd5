/*
 * Proposes a round shift that brings the map's centre closer to zero and applies it to the
 * document. OnInitDialog reads the extent into int members and derives the shifts with
 * RoundedShift; the data exchange carries them to the edit boxes and back. OnOK then adds the
 * shifts, perhaps edited by the user, to the extent and to every registered point, so the two stay
 * in step. Nothing in the document changes before OK.
 */
#include "ShiftCoordDlg.h"

#include <cmath>
#include <limits>

#include "ZQGeoMapDoc.h"
#include "ZQGeoMapIds.h"
#include "ZQGeoMapView.h"

namespace {
// Only the two Shift boxes take input; Original shows the minimum and External the maximum.
const KVDialogResource shiftDialog({int(IDD_SHIFT_COORDINATES),
                                    "Shift Coordinates",
                                    208,
                                    97,
                                    "MS Sans Serif",
                                    8,
                                    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                    {
                                        {-1, KVCtl::GroupBox, "", 7, 4, 194, 64},
                                        {-1, KVCtl::Static, "Original", 38, 14, 50, 8},
                                        {-1, KVCtl::Static, "External", 92, 14, 50, 8},
                                        {-1, KVCtl::Static, "Shift", 146, 14, 50, 8},
                                        {-1, KVCtl::Static, "X :", 14, 30, 20, 8},
                                        {-1, KVCtl::Static, "Y :", 14, 48, 20, 8},
                                        {int(IDC_MIN_X), KVCtl::Edit, "", 38, 28, 50, 12, ES_READONLY},
                                        {int(IDC_MAX_X), KVCtl::Edit, "", 92, 28, 50, 12, ES_READONLY},
                                        {int(IDC_SHIFT_X), KVCtl::Edit, "", 146, 28, 50, 12, WS_TABSTOP},
                                        {int(IDC_MIN_Y), KVCtl::Edit, "", 38, 46, 50, 12, ES_READONLY},
                                        {int(IDC_MAX_Y), KVCtl::Edit, "", 92, 46, 50, 12, ES_READONLY},
                                        {int(IDC_SHIFT_Y), KVCtl::Edit, "", 146, 46, 50, 12, WS_TABSTOP},
                                        {IDOK, KVCtl::PushButton, "OK", 96, 76, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
                                        {IDCANCEL, KVCtl::PushButton, "Cancel", 151, 76, 50, 14, WS_TABSTOP},
                                    }});

// trunc of an extent value, held inside the int range (an extent of 1e12 shows the nearest int).
int truncated(double v)
{
    // NaN alone differs from itself; casting it to int would be undefined.
    if (!(v == v)) return 0;
    const double t = std::trunc(v);
    // The limits are tested as doubles because the cast of a value outside the int range is
    // undefined.
    if (t >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (t <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(t);
}
}  // namespace

CShiftCoordDlg::CShiftCoordDlg(CZQGeoMapView* view) : CDialog(IDD_SHIFT_COORDINATES, view), m_pView(view)
{
}

int CShiftCoordDlg::RoundedShift(double c)
{
    double v = c * 0.1;
    int n = 0;
    // For 534567.8, v falls from 53456.78 to 0.5345678 in n = 5 rounds. The cap of 400 ends the
    // loop for an infinite value, which no scaling brings below 1.
    while (std::fabs(v) >= 1 && n < 400) {
        v *= 0.1;
        ++n;
    }
    // Here 10^4 times trunc(53.45678) is 530000. With |c| below 10, n is 0 and 10^-1 truncates to
    // 0, so the shift is 0.
    const double r = std::trunc(std::pow(10.0, n - 1)) * std::trunc(100 * v);
    // Centres beyond the int range (the dialog's values are ints) give no shift that fits.
    if (!(std::fabs(r) < 2147483647.0)) return 0;
    return -int(r);
}

void CShiftCoordDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, int(IDC_MAX_X), m_nMaxX);
    DDX_Text(dx, int(IDC_MIN_X), m_nMinX);
    DDX_Text(dx, int(IDC_MAX_Y), m_nMaxY);
    DDX_Text(dx, int(IDC_MIN_Y), m_nMinY);
    DDX_Text(dx, int(IDC_SHIFT_Y), m_nShiftY);
    DDX_Text(dx, int(IDC_SHIFT_X), m_nShiftX);
}

BOOL CShiftCoordDlg::OnInitDialog()
{
    if (CZQGeoMapDoc* doc = m_pView ? m_pView->GetDocument() : nullptr) {
        m_nMinX = truncated(doc->m_fMinX);
        m_nMinY = truncated(doc->m_fMinY);
        m_nMaxX = truncated(doc->m_fMaxX);
        m_nMaxY = truncated(doc->m_fMaxY);
        // The sums as the integers they are (in 64 bits: two extents near the int limits do not overflow).
        m_nShiftX = RoundedShift(double((long long)m_nMaxX + m_nMinX) * 0.5);
        m_nShiftY = RoundedShift(double((long long)m_nMaxY + m_nMinY) * 0.5);
    }
    // The base call comes last because it copies the members into the edit boxes.
    return CDialog::OnInitDialog();
}

void CShiftCoordDlg::OnOK()
{
    // Text that is no integer fails the exchange and leaves the dialog open.
    if (!UpdateData(TRUE)) return;
    if (CZQGeoMapDoc* doc = m_pView ? m_pView->GetDocument() : nullptr) {
        // The shifts go onto the stored extent: its fractions stay, so the points still fit it.
        doc->m_fMaxX = float(double(doc->m_fMaxX) + m_nShiftX);
        // The sum is formed in double and rounded once to float; a large shift turned into a float
        // first could lose its last digits.
        doc->m_fMinX = float(double(doc->m_fMinX) + m_nShiftX);
        doc->m_fMaxY = float(double(doc->m_fMaxY) + m_nShiftY);
        doc->m_fMinY = float(double(doc->m_fMinY) + m_nShiftY);
        // Shifted coordinates are no longer those of the projection's false origin.
        if (m_nShiftX != 0 || m_nShiftY != 0) doc->m_projection = MapProjection{};
        for (RegisteredPoint& p : doc->m_points) {
            p.X += m_nShiftX;
            p.Y += m_nShiftY;
        }
    }
    EndDialog(IDOK);
}
