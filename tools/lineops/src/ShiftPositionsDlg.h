#pragma once
// Shift Positions: moves the positions of every line along the line's own track by an in-line distance, ahead
// or behind, into two new channels "<X>_shift" and "<Y>_shift"; the position channels stay as they are.
#include <vector>

#include "kv/core/FileSession.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

constexpr UINT IDD_SHIFT_POSITIONS = 1011;
constexpr int IDC_SP_X = 1085, IDC_SP_Y = 1086, IDC_SP_DISTANCE = 1087, IDC_SP_BEHIND = 1088, IDC_SP_AHEAD = 1089;

namespace kvlineops {

constexpr double kShiftPi = 3.141592653;

// The direction from (x1, y1) to (x2, y2), counter-clockwise from the positive X axis.
double StepDirection(double x1, double y1, double x2, double y2);

// Moves the present points of one track (a point is present when X and Y both are) by shift (negative:
// behind) along the track, in steps of at least distance; missing points stay as they are.
void ShiftTrack(std::vector<double>& x, std::vector<double>& y, double distance, double shift);

}  // namespace kvlineops

class CShiftPositionsDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CShiftPositionsDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    CComboBox m_xCombo, m_yCombo;
    int m_direction = 0;  // 0 behind, 1 ahead
    float m_distance = 1.8f;  // in the units of the position channels
    CFileSession* m_session = nullptr;
    CWnd* m_parent = nullptr;
    int m_xShift = -1, m_yShift = -1;  // file channel indices of the new channels

private:
    bool shift();
};
