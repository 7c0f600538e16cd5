#pragma once
// Step 3 of the regional topography grid wizard: the points file of step 2 with its extents and UTM zone, the
// ellipsoid, the cell size and the grid file; "Finish" projects the points, grids them and saves the grid. The
// projection library is loaded by its file name when the step is first entered and held until the wizard goes.
#include <memory>
#include <string>
#include <vector>

#include "RegionalGrid.h"
#include "kv/core/KVFileUtil.h"
#include "kv/sys/library.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

class CTopogGridWizardSheet;

class CTopogGridWizardPage3 : public CPropertyPage {
    DECLARE_MESSAGE_MAP()
public:
    explicit CTopogGridWizardPage3(CTopogGridWizardSheet* sheet);
    ~CTopogGridWizardPage3() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardBack() override;
    BOOL OnWizardFinish() override;
    void DoDataExchange(CDataExchange* dx) override;

    // Takes a grid file name as the browse button does.
    void ChooseGrid(const std::string& path);
    const kvgrav::ElevationPoints& Points() const { return m_points; }
    const kvgrav::RegionalGridResult& LastGrid() const { return m_last; }

    // The projection library's file name, and the status texts shown by the last Finish in order.
    std::string m_libraryFile = "MapProj.dll";
    std::vector<std::string> m_stages;
    double m_cell = 1000;
    int m_polar = 0;
    int m_zone = 0;
    CComboBox m_ellipsoid;
    CProgressCtrl m_progress;

private:
    void OnGridBrowse();
    LRESULT OnUserText(WPARAM wParam, LPARAM lParam);
    bool openPoints();
    bool bindProjection();

    CTopogGridWizardSheet* m_owner;
    std::unique_ptr<CKVFileUtil> m_file;
    kvgrav::ElevationPoints m_points;
    std::string m_grid;
    kvgrav::RegionalGridResult m_last;
    HMODULE m_library = nullptr;
    kvgrav::ProjectionEntries m_projection{};
};
