#pragma once
// The regional topography grid wizard ("Wizard"): step 1 sets a geographic region, step 2 cuts it out of an
// elevation model into a survey file of points, step 3 projects and grids those points into a grid file. The
// sheet hands the region and the points file from step to step; the session is only read.
#include <string>

#include "DemRegion.h"
#include "TopoGridWizardPage1.h"
#include "TopoGridWizardPage2.h"
#include "TopoGridWizardPage3.h"
#include "kv/core/FileSession.h"
#include "kv/ui/dialog.h"

class CTopogGridWizardSheet : public CPropertySheet {
public:
    CTopogGridWizardSheet(CFileSession* session, CWnd* parent);

    CFileSession* Session() const { return m_session; }
    // The region of step 1 as last taken.
    kvgrav::GeoRegion m_region;
    // The points file of step 2 and its Longitude, Latitude and Elevation channels (-1 unknown).
    std::string m_pointsFile;
    int m_lonChannel = -1, m_latChannel = -1, m_elevChannel = -1;

    CTopogGridWizardPage1 m_page1;
    CTopogGridWizardPage2 m_page2;
    CTopogGridWizardPage3 m_page3;

private:
    CFileSession* m_session;
};
