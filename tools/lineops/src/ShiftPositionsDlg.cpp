/*
 * Asks for an X and a Y position channel, a distance and a direction, and writes a displaced copy
 * of each line's track into two new channels. CoordShift opens the dialog; OnOK hands over to
 * shift(), which checks the input, inserts the channels and then reads, moves and writes one line
 * at a time. ShiftTrack does the geometry on plain vectors and takes its headings from
 * StepDirection, so neither of them touches the session. The dialog closes with IDOK only once
 * shift() has succeeded.
 */
#include "ShiftPositionsDlg.h"

#include <cmath>

#include "SessionChannels.h"
#include "ValueConvert.h"
#include "kv/lineops/LineOps.h"
#include "kv/prompt.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

// WS_GROUP stands on Behind and not on Ahead, so the two buttons form one radio group and their
// order gives m_direction its values, 0 and 1.
const KVDialogResource shiftDialog(
    {IDD_SHIFT_POSITIONS,
     "Shift Positions",
     186,
     118,
     "MS Sans Serif",
     8,
     DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CENTER,
     {
         {-1, KVCtl::Static, "X coord.", 7, 9, 40, 8},
         {IDC_SP_X, KVCtl::ComboBox, "", 50, 7, 129, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {-1, KVCtl::Static, "Y coord.", 7, 27, 40, 8},
         {IDC_SP_Y, KVCtl::ComboBox, "", 50, 25, 129, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {-1, KVCtl::Static, "In-Line Distance", 7, 47, 60, 8},
         {IDC_SP_DISTANCE, KVCtl::Edit, "", 70, 45, 60, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
         {-1, KVCtl::GroupBox, "Direction", 7, 62, 172, 26},
         {IDC_SP_BEHIND, KVCtl::RadioButton, "Behind", 15, 73, 50, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
         {IDC_SP_AHEAD, KVCtl::RadioButton, "Ahead", 90, 73, 50, 10, BS_AUTORADIOBUTTON},
         {IDOK, KVCtl::PushButton, "Shift", 35, 97, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 101, 97, 50, 14, WS_TABSTOP},
     }});

// A point counts only when both coordinates do. A NaN fails the comparison too, so it is treated
// like a missing value.
bool present(double x, double y)
{
    return std::fabs(x - kvlineops::kMissing) > 0.0001 && std::fabs(y - kvlineops::kMissing) > 0.0001;
}

}  // namespace

namespace kvlineops {

// atan sees only the size of the slope; the signs of dx and dy then pick the quadrant. For dx =
// -1, dy = 1 the slope angle is pi/4 and the result 3pi/4. Results run from 0 up to 2pi, except
// straight down, which gives -pi/2: the same heading for the sine and cosine taken later.
double StepDirection(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1, dy = y2 - y1;
    // A near-vertical step is settled first, which keeps dx = 0 out of the division below.
    if (std::fabs(dx) <= 1e-5) return dy < 0 ? -kShiftPi / 2 : kShiftPi / 2;
    const double a = std::fabs(std::atan(dy / dx));
    if (dy > 0 && dx < 0) return kShiftPi - a;
    if (dy < 0 && dx < 0) return kShiftPi + a;
    if (dy < 0 && dx > 0) return 2 * kShiftPi - a;
    if (dy == 0 && dx < 0) return kShiftPi;
    return a;
}

// Cuts the track into steps and moves each step's points along the heading from its start to its
// end. With X = 0, 1, 2, 3, 4, Y = 0, distance 1.8 and shift -1.8, the steps run 0 to 2 and 2 to
// 4, and X becomes -1.8, -0.8, 0.2, 1.2, 2.2.
void ShiftTrack(std::vector<double>& x, std::vector<double>& y, double distance, double shift)
{
    const long n = static_cast<long>(std::min(x.size(), y.size()));
    auto move = [&](long from, long to, double theta) {
        for (long k = from; k < to; ++k) {
            if (!present(x[k], y[k])) continue;
            x[k] += shift * std::cos(theta);
            y[k] += shift * std::sin(theta);
        }
    };
    // The walk starts at the first present point: a missing one has no place to measure from.
    long i = 0;
    while (i < n && !present(x[i], y[i])) ++i;
    bool haveDirection = false;
    double last = 0.0;
    while (i < n) {
        double sum = 0.0;
        long q = i, j = -1;
        for (long k = i + 1; k < n; ++k) {
            if (!present(x[k], y[k])) continue;
            // The length is summed from one present point to the next, so a gap is bridged by a
            // straight line.
            sum += std::sqrt((x[k] - x[q]) * (x[k] - x[q]) + (y[k] - y[q]) * (y[k] - y[q]));
            q = k;
            if (sum >= distance) {
                j = k;
                break;
            }
        }
        // What is left is shorter than distance and takes the heading of the last full step. A
        // track that never reaches distance has no heading and stays unmoved.
        if (j < 0) {
            if (haveDirection) move(i, n, last);
            return;
        }
        const double theta = StepDirection(x[i], y[i], x[j], y[j]);
        // Point j is left out because it starts the next step: it must still hold its original
        // position when that step is measured, and it must be moved only once.
        move(i, j, theta);
        last = theta;
        haveDirection = true;
        i = j;
    }
}

}  // namespace kvlineops

BEGIN_MESSAGE_MAP(CShiftPositionsDlg, CDialog)
END_MESSAGE_MAP()

CShiftPositionsDlg::CShiftPositionsDlg(CWnd* parent) : CDialog(IDD_SHIFT_POSITIONS, parent), m_parent(parent)
{
}

void CShiftPositionsDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SP_X, m_xCombo);
    DDX_Control(dx, IDC_SP_Y, m_yCombo);
    DDX_Radio(dx, IDC_SP_BEHIND, m_direction);
    DDX_Text(dx, IDC_SP_DISTANCE, m_distance);
}

BOOL CShiftPositionsDlg::OnInitDialog()
{
    // The base call comes first because it runs the data exchange that attaches the combo boxes
    // filled below.
    CDialog::OnInitDialog();
    if (m_session) {
        const auto channels = kvlineops::ChannelsInDisplayOrder(*m_session, [this](int c) {
            return m_session->GetColumnDataType(c) != DT_TEXT;
        });
        kvlineops::FillCombo(m_xCombo, channels);
        kvlineops::FillCombo(m_yCombo, channels);
        // The first two listed channels are proposed as X and Y. With a single channel there is no
        // item 1, so Y starts without a selection.
        m_xCombo.SetCurSel(0);
        m_yCombo.SetCurSel(1);
    }
    return TRUE;
}

// A failed exchange or a refused shift leaves the dialog open, so the user can correct the input.
void CShiftPositionsDlg::OnOK()
{
    if (!UpdateData(TRUE)) return;
    if (shift()) EndDialog(IDOK);
}

// The checks come before InsertChannels, so rejected input leaves the session unaltered.
bool CShiftPositionsDlg::shift()
{
    if (!m_session) return false;
    const int x = kvlineops::SelectedChannel(m_xCombo), y = kvlineops::SelectedChannel(m_yCombo);
    if (x < 0 || y < 0) {
        AfxMessageBox("Select X and Y Channels");
        return false;
    }
    // The sign is reserved for the direction buttons, hence no negative distance. A NaN or
    // infinite distance could never be reached by the summed length in ShiftTrack.
    if (!std::isfinite(m_distance) || m_distance < 0) {
        AfxMessageBox("Set the In-Line Distance (0 or more)");
        return false;
    }
    if (kvlineops::RefuseReadOnly(m_session)) return false;
    // The new channels follow the later of the two position channels on screen.
    const int p = std::max(m_session->GetDisplayChanIndex(x), m_session->GetDisplayChanIndex(y));
    // With X displayed at 3 and Y at 5, p is 5 and the new channels go in from 6. The indices in
    // added are taken in the order of this list, X first.
    const std::vector<int> added =
        kvlineops::InsertChannels(*m_session, p + 1,
                                  {{m_session->GetChannelName(x) + "_shift", m_session->GetChannelUnits(x)},
                                   {m_session->GetChannelName(y) + "_shift", m_session->GetChannelUnits(y)}});
    if (added.empty()) return false;
    m_xShift = added[0];
    m_yShift = added[1];

    const double distance = m_distance;
    // Ahead keeps the distance positive, 1.8, and Behind makes it -1.8; ShiftTrack needs the
    // unsigned value as well, for its step length.
    const double s = m_direction == 1 ? distance : -distance;
    for (int line = 0; line < m_session->GetRealProfileNumber(); ++line) {
        std::vector<double> xs = kvlineops::ReadChannel(*m_session, x, line);
        std::vector<double> ys = kvlineops::ReadChannel(*m_session, y, line);
        // X and Y are paired by index, so a line with no values or with unequal counts is passed
        // over and nothing is written to its new channels.
        if (xs.empty() || xs.size() != ys.size()) continue;
        kvlineops::ShiftTrack(xs, ys, distance, s);
        const long n = static_cast<long>(xs.size());
        m_session->WriteProfChanDataToFile(xs.data(), n, m_xShift, line, 0);
        m_session->WriteProfChanDataToFile(ys.data(), n, m_yShift, line, 0);
    }
    m_session->changed = TRUE;
    return true;
}

// Returns 1 when the shifted channels were written, 0 on cancel or refusal. The read-only test
// comes before the dialog, so nobody fills it in for nothing.
int CoordShift(CFileSession* session, CWnd* parent)
{
    if (!session || kvlineops::RefuseReadOnly(session)) return 0;
    CShiftPositionsDlg dlg(parent);
    dlg.m_session = session;
    return dlg.DoModal() == IDOK ? 1 : 0;
}
