#pragma once
// Statistics: the current channel's statistics over the selected cells and over the whole file, in a pinnable
// tool window over the spreadsheet.
#include <string>

#include "ToolDialog.h"
#include "kv/core/types.h"

constexpr UINT IDD_STATISTICS = 5142, IDI_STATISTICS_UNPINNED = 5143, IDI_STATISTICS_PINNED = 5144,
               IDI_STATISTICS_PICTURE = 7015;
constexpr int IDC_ST_SEL_MAXIMUM = 6752, IDC_ST_SEL_MEAN = 6754, IDC_ST_SEL_MINIMUM = 6751, IDC_ST_SEL_POINTS = 6750,
              IDC_ST_SEL_DEVIATION = 6753, IDC_ST_TITLE = 6764, IDC_ST_TOTAL_POINTS = 6755, IDC_ST_TOTAL_MAXIMUM = 6757,
              IDC_ST_TOTAL_MINIMUM = 6756, IDC_ST_TOTAL_DEVIATION = 6759, IDC_ST_TOTAL_MEAN = 6758,
              IDC_ST_SEL_DUMMIES = 6646, IDC_ST_TOTAL_DUMMIES = 6773;

class KV_EXPORT CStatisticsDlg : public CToolDialog {
public:
    explicit CStatisticsDlg(CWnd* owner);
    void DoDataExchange(CDataExchange* dx) override;

    // A statistic as the window shows it for a channel type.
    static std::string Format(double value, DataType type);

    std::string m_selMaximum, m_selMean, m_selMinimum, m_selPoints, m_selDeviation, m_title, m_totalPoints,
        m_totalMaximum, m_totalMinimum, m_totalDeviation, m_totalMean, m_selDummies, m_totalDummies;
};
