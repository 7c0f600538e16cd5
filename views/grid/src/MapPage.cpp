/*
 * Puts a georeferenced raster map under the data. OnLoad asks for a georeference file, reads it
 * into the page's copies (m_strGeoref, m_strRaster, m_info) and, when the raster is found, hands
 * the result to the document at once. When the raster is missing, the document stays as it is, and
 * OnApply can take the page's copies later through takeRaster. The two check boxes write straight
 * to the view or the document. A change of the shown map ends in MapRepaint, which redraws the
 * view.
 */
#include "MapPage.h"

#include <algorithm>
#include <cctype>

#include "GridIds.h"
#include "GridToolsDlg.h"
#include "KVGridView.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/image.h"
#include "kv/ui/msgmap.h"

using namespace kvtools;

namespace {

const KVDialogResource
    kResource(PageTemplate(IDD_MAP_PAGE, "Map",
                           {
                               {IDC_MAP_RASTER, KVCtl::Edit, "", 8, 120, 200, 12, ES_AUTOHSCROLL, true},
                               Check(IDC_MAP_DRAW, "Draw Map", 8, 8),
                               Label("GeoMap:", 8, 26),
                               {IDC_MAP_GEOREF, KVCtl::Static, "", 48, 28, 214, 24, SS_LEFT},
                               Button(IDC_MAP_LOAD, "Load", 8, 60, 56),
                               Button(IDC_MAP_SAVE, "Save", 70, 60, 56),
                               {IDC_MAP_SAVE_RASTER, KVCtl::CheckBox, "Save view in a raster file", 8, 80, 120, 10,
                                BS_AUTOCHECKBOX | WS_DISABLED, true},
                               {IDC_MAP_RASTER_MODE, KVCtl::CheckBox,
                                "RASTER  (testing purposes) : View switched between Raster and Vector formats", 8, 96,
                                282, 10, BS_AUTOCHECKBOX, true},
                               Button(IDC_PAGE_APPLY, "Apply", 222, 170, 60),
                           }));

// The cast to unsigned char is needed because toupper is undefined for a negative char, which a
// path with accented letters can contain.
std::string upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Returns the text after the last dot, without the dot. A dot before the last slash belongs to a
// folder name: in "/maps.v2/area" the dot is at 5 and the slash at 8, so the result is empty.
std::string extensionOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot + 1);
}

// Used for georeference paths, so the same path spelt in another case counts as the same file.
bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    return upper(a) == upper(b);
}

}  // namespace

// Pairs of description and pattern split by "|" and closed by "||". FirstFilterIndex returns
// positions in this list counted from 1, so a new or moved entry must be changed there too.
const char* const CMapPage::kFilter = "DEZiz Files (*.map)|*.map|ArcView World "
                                      "Files(*.jgw;*.bpw;*.pgw;*.tfw)|*.jgw;*.bpw;*.pgw;*.tfw|MapInfo TAB "
                                      "Files(*.TAB)|*.TAB||";

BEGIN_MESSAGE_MAP(CMapPage, CToolsPage)
ON_BN_CLICKED(IDC_MAP_LOAD, &CMapPage::OnLoad)
ON_BN_CLICKED(IDC_MAP_DRAW, &CMapPage::OnDrawMap)
ON_BN_CLICKED(IDC_PAGE_APPLY, &CMapPage::OnApply)
ON_BN_CLICKED(IDC_MAP_SAVE, &CMapPage::OnSave)
ON_BN_CLICKED(IDC_MAP_RASTER_MODE, &CMapPage::OnRasterMode)
END_MESSAGE_MAP()

CMapPage::CMapPage() : CToolsPage(IDD_MAP_PAGE, 6)
{
}

// The extension is compared in upper case: "/data/area.tab" gives "TAB" and so 3, while
// "/data/area.tfw" matches neither name and gives 2.
int CMapPage::FirstFilterIndex(const std::string& lastPath)
{
    const std::string ext = upper(extensionOf(lastPath));
    if (ext.empty() || ext == "MAP") return 1;
    if (ext == "TAB") return 3;
    return 2;
}

BOOL CMapPage::OnInitDialog()
{
    CToolsPage::OnInitDialog();
    SetButtonIcon(IDC_MAP_LOAD, IDI_MAP_LOAD);
    SetButtonIcon(IDC_MAP_SAVE, IDI_MAP_SAVE);
    if (!m_pView || !m_pDoc) return TRUE;
    // From here on the page works on its own copies, so a raster that fails to load leaves the
    // document's paths alone.
    m_strRaster = m_pDoc->m_strMapRaster;
    m_strGeoref = m_pDoc->m_strMapGeoref;
    m_bDrawMap = m_pView->m_map.drawImage;
    m_bRasterMode = m_pDoc->m_bRasterMode;
    ShowData();
    EnableControls();
    return TRUE;
}

// The handlers here call UpdateData with FALSE, from members to controls. OnApply reads the raster
// check directly and takes both paths from the members.
void CMapPage::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_MAP_RASTER, m_strRaster);
    DDX_Check(dx, IDC_MAP_DRAW, m_bDrawMap);
    DDX_Text(dx, IDC_MAP_GEOREF, m_strGeoref);
    DDX_Check(dx, IDC_MAP_RASTER_MODE, m_bRasterMode);
}

void CMapPage::EnableControls()
{
    // Apply and Draw Map need a georeference path on the page; a missing raster does not disable
    // them.
    const BOOL any = m_strGeoref.empty() ? FALSE : TRUE;
    Enable(IDC_PAGE_APPLY, any);
    Enable(IDC_MAP_DRAW, any);
    Enable(IDC_MAP_SAVE, IsDlgButtonChecked(IDC_MAP_SAVE_RASTER) ? TRUE : FALSE);
}

// The raster is marked dirty before the repaint is asked for. Invalidate needs a window, which the
// view may not have yet.
void CMapPage::MapRepaint()
{
    if (!m_pView) return;
    m_pView->SetRasterDirty();
    if (m_pView->GetSafeHwnd()) m_pView->Invalidate(FALSE);
}

void CMapPage::OnLoad()
{
    if (!m_pView || !m_pDoc) return;
    // The object lives to the end of the function, so it covers the file dialog and the message
    // boxes alike.
    CModelessDlg::SubDialog pin(m_pToolsDlg);
    m_strGeoref = CKVGridView::GetLastMapPath();
    CFileDialog dialog(TRUE, nullptr, m_strGeoref.c_str(), OFN_READONLY | OFN_EXPLORER, kFilter, this);
    dialog.m_ofn.lpstrTitle = "Open Georeferenced File";
    dialog.m_ofn.nFilterIndex = static_cast<DWORD>(FirstFilterIndex(m_strGeoref));
    if (dialog.DoModal() != IDOK) {
        UpdateData(FALSE);
        return;
    }
    m_strGeoref = dialog.GetPathName();
    MapInfo info;
    // ReadMapFile works on a local copy that is taken back afterwards, so the path it leaves there
    // is the one shown and remembered, whatever the result.
    std::string path = m_strGeoref;
    const int result = ReadMapFile(path, &info);
    m_strGeoref = path;
    CKVGridView::SetLastMapPath(m_strGeoref);
    switch (result) {
    case kMapFileCancelled:
        // Nothing was read: Apply has no extent to take a raster at.
        m_bHaveExtent = false;
        AfxMessageBox("Cancel the action of opening file\n");
        break;
    case kMapFileFailed: m_bHaveExtent = false; break;
    // The document gets extent, scale, image and paths here. An Apply straight after finds nothing
    // changed and only repaints.
    case kMapFileRead:
        m_strRaster = info.rasterFile;
        m_info = info;
        m_bHaveExtent = true;
        m_pDoc->m_fMapLeft = static_cast<float>(info.x0);
        m_pDoc->m_fMapBottom = static_cast<float>(info.y0);
        m_pDoc->m_fMapRight = static_cast<float>(info.x1);
        m_pDoc->m_fMapTop = static_cast<float>(info.y1);
        m_pDoc->m_dMapScale = info.scale;
        m_pDoc->LoadMapImage(m_strRaster);
        m_bDrawMap = m_pView->m_map.drawImage = TRUE;
        m_pDoc->m_strMapRaster = m_strRaster;
        m_pDoc->m_strMapGeoref = m_strGeoref;
        MapRepaint();
        break;
    // The raster is missing. Its name and the extent are kept on the page only, so Apply can
    // succeed once the file is there.
    default: {
        m_strRaster = info.rasterFile;
        // A ".map" or TAB file gives its extent even when the raster is missing; a world file needs the raster.
        const std::string ext = upper(extensionOf(m_strGeoref));
        m_info = info;
        m_bHaveExtent = ext == "MAP" || ext == "TAB";
        AfxMessageBox("Couldn't find the image file : \n" + m_strRaster);
        break;
    }
    }
    ShowData();
    EnableControls();
}

void CMapPage::OnDrawMap()
{
    if (m_bLoading || !m_pView) return;
    m_bDrawMap = m_pView->m_map.drawImage = IsDlgButtonChecked(IDC_MAP_DRAW) ? TRUE : FALSE;
    MapRepaint();
}

// The page's raster replaces the document's only when it loads, at the extent its georeference gave.
bool CMapPage::takeRaster()
{
    // With the document's own georeference the stored extent still holds. A different one needs an
    // extent from the last Load, or the raster would be placed by the wrong coordinates.
    const bool same = sameIgnoringCase(m_strGeoref, m_pDoc->m_strMapGeoref);
    if (!same && !m_bHaveExtent) return false;
    // The file is opened once as a test, so LoadMapImage is reached only for a raster that can be
    // read. Extent, paths and draw flag are written after both steps succeed.
    if (m_strRaster.empty() || !CxImage(m_strRaster, CXIMAGE_FORMAT_UNKNOWN).IsValid()) return false;
    if (!m_pDoc->LoadMapImage(m_strRaster)) return false;
    if (!same) {
        m_pDoc->m_fMapLeft = static_cast<float>(m_info.x0);
        m_pDoc->m_fMapBottom = static_cast<float>(m_info.y0);
        m_pDoc->m_fMapRight = static_cast<float>(m_info.x1);
        m_pDoc->m_fMapTop = static_cast<float>(m_info.y1);
        m_pDoc->m_dMapScale = m_info.scale;
    }
    m_bDrawMap = m_pView->m_map.drawImage = TRUE;
    m_pDoc->m_strMapRaster = m_strRaster;
    m_pDoc->m_strMapGeoref = m_strGeoref;
    return true;
}

void CMapPage::OnApply()
{
    if (!m_pView || !m_pDoc) return;
    m_bRasterMode = IsDlgButtonChecked(IDC_MAP_RASTER_MODE) ? TRUE : FALSE;
    // Nothing new to take, so the raster is not read again. The georeference is compared without
    // case but the raster name exactly, so a raster name in another case goes through takeRaster.
    if (sameIgnoringCase(m_strGeoref, m_pDoc->m_strMapGeoref) && m_strRaster == m_pDoc->m_strMapRaster) {
        MapRepaint();
        return;
    }
    if (!takeRaster()) {
        Message("Couldn't find the image file : \n" + m_strRaster);
        return;
    }
    ShowData();
    MapRepaint();
}

void CMapPage::OnSave()
{
    if (!m_pView) return;
    CModelessDlg::SubDialog pin(m_pToolsDlg);
    m_pView->OnSaveViewAs();
}

void CMapPage::OnRasterMode()
{
    if (m_bLoading || !m_pDoc) return;
    m_pDoc->m_bRasterMode = IsDlgButtonChecked(IDC_MAP_RASTER_MODE) ? TRUE : FALSE;
    MapRepaint();
}
