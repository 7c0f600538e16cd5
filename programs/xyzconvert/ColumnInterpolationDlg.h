#pragma once
// Column Interpolation: columns ticked on the preview's headings, their missing values filled along each survey
// line, and the result written to a new file.
#include <cstdint>
#include <string>
#include <vector>

#include "ColumnInterpolation.h"
#include "XyzConvertIds.h"
#include "XyzToolDlg.h"
#include "kv/ui/dialog.h"
#include "kv/ui/gdi.h"
#include "kv/ui/listctrl.h"

class CXyzConvertDlg;

class CColumnInterpolationDlg : public CXyzToolDlg {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = IDD_COLUMN_INTERPOLATION };
    explicit CColumnInterpolationDlg(CXyzConvertDlg* main);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    const std::vector<bool>& ColumnSelected() const { return m_columnSelected; }
    const std::string& OutputName() const { return m_outputName; }
    // The folder in which the private work folder is made (empty: the system's temporary folder).
    void SetWorkParent(const std::string& folder) { m_workParent = folder; }

    CListCtrl m_columnsList;

    void OnColumnClick(NMHDR* header, LRESULT* result);
    void OnBrowseAndSave();

private:
    bool interpolate();

    std::vector<bool> m_columnSelected;
    bool m_anySelected = false;
    std::string m_outputName;
    std::string m_workParent;
    CImageList m_headingImages;
};
