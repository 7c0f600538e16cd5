/*
 * Loads rasters and map files into one current document, m_pCurrentDoc, and keeps the toolbar's
 * size boxes in step with it. Both ways of opening go through OpenRasterFile, which makes the
 * document from the application's first template when there is none and otherwise loads into the
 * one already open. A map file then adds its extent and cell size to that document. A closing
 * child window sends UM_MAP_WINDOW_CLOSED to the main window, which drops the pointer; the
 * handlers therefore test it for null before they use it.
 */
#include "MainFrm.h"

#include <cstdlib>

#include "ZQGeoMapApp.h"
#include "ZQGeoMapDoc.h"
#include "ZQGeoMapIds.h"
#include "ZQGeoMapView.h"
#include "kv/core/UAC.h"
#include "kv/imaging/zqimage.h"
#include "kv/prompt.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/doc.h"

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_OPEN_RASTER, &CMainFrame::OnOpenRaster)
ON_COMMAND(ID_OPEN_GEOMAP, &CMainFrame::OnOpenGeoMap)
ON_COMMAND(ID_SAVE_AS_RASTER, &CMainFrame::OnSaveAsRaster)
ON_COMMAND(ID_SAVE_AS_GEOMAP, &CMainFrame::OnSaveAsGeoMap)
ON_UPDATE_COMMAND_UI(ID_SAVE_AS_RASTER, &CMainFrame::OnUpdateSaveCommands)
ON_UPDATE_COMMAND_UI(ID_SAVE_AS_GEOMAP, &CMainFrame::OnUpdateSaveCommands)
ON_MESSAGE(UM_MAP_WINDOW_CLOSED, &CMainFrame::OnChildClosed)
END_MESSAGE_MAP()

IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)
IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CChildFrame, CMDIChildWnd)
ON_WM_CLOSE()
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {
// The count of 4 passed to SetIndicators in OnCreate must follow this array when a pane is added
// or removed.
const UINT kIndicators[] = {ID_SEPARATOR, ID_PANE_X, ID_PANE_Y, ID_PANE_Z};

std::string lowerExtension(const std::string& path)
{
    std::string e = CZQGeoMapDoc::GetFileExtension(path);
    // The cast matters for letters outside ASCII: a negative char passed to tolower is undefined
    // behaviour.
    for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}
}  // namespace

CMainFrame::CMainFrame()
{
    m_bAutoDelete = true;
}

CMainFrame::~CMainFrame() = default;

// A return of -1 makes the window creation fail. The toolbar resource has to be loaded before
// CreateToolbarEdits runs, because the boxes are placed by looking up its buttons by command id.
int CMainFrame::OnCreate(void* createStruct)
{
    if (CMDIFrameWnd::OnCreate(createStruct) == -1) return -1;
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT,
                               WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                                   CBRS_SIZE_DYNAMIC) ||
        !m_wndToolBar.LoadToolBar(IDR_IMAGE_TOOLBAR))
        return -1;
    AddBar(&m_wndToolBar, CBRS_TOP);
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, 4)) return -1;
    if (!CreateToolbarEdits()) return -1;
    m_pCurrentDoc = nullptr;
    return 0;
}

// Turns five placeholder buttons into hosted edit boxes. It fails as soon as one placeholder is
// missing from the toolbar resource or one box cannot be created, and OnCreate then gives up the
// window.
BOOL CMainFrame::CreateToolbarEdits()
{
    struct Box {
        UINT id;
        int width;
        const char* text;
        bool editable;
        CEdit* edit;
    };
    CImageToolBar& t = m_wndToolBar;
    const Box boxes[] = {{ID_ZOOM_VALUE, 100, "100 %", false, &t.m_zoomEdit},
                         {ID_WIDTH_LABEL, 70, "Width", false, &t.m_widthLabel},
                         {ID_WIDTH_VALUE, 70, "", true, &t.m_widthEdit},
                         {ID_HEIGHT_LABEL, 70, "Height", false, &t.m_heightLabel},
                         {ID_HEIGHT_VALUE, 70, "", true, &t.m_heightEdit}};
    for (const Box& b : boxes) {
        const int index = m_wndToolBar.CommandToIndex(b.id);
        if (index < 0) return FALSE;
        // The width is set before the rectangle is read, since widening a placeholder can move the
        // items after it. A placeholder starting at 200 with width 70 gives a box from 200 to 270,
        // made 2 units taller at the top and at the bottom.
        m_wndToolBar.SetButtonInfo(index, b.id, TBBS_SEPARATOR, b.width);
        CRect rect;
        m_wndToolBar.GetItemRect(index, &rect);
        rect.right = rect.left + b.width;
        rect.top -= 2;
        rect.bottom += 2;
        const DWORD style = WS_CHILD | WS_VISIBLE | ES_CENTER | (b.editable ? WS_TABSTOP : ES_READONLY);
        if (!b.edit->Create(style, rect, &m_wndToolBar, b.id)) return FALSE;
        b.edit->SetWindowText(b.text);
        m_wndToolBar.HostControl(index, *b.edit, b.width);
        b.edit->ShowWindow(SW_SHOW);
        // The boxes start disabled; the toolbar's text setters enable them once there is something
        // to show.
        b.edit->EnableWindow(FALSE);
    }
    return TRUE;
}

CEdit* CMainFrame::SizeEdit(UINT id)
{
    switch (id) {
    case ID_ZOOM_VALUE: return &m_wndToolBar.m_zoomEdit;
    case ID_WIDTH_VALUE: return &m_wndToolBar.m_widthEdit;
    case ID_HEIGHT_VALUE: return &m_wndToolBar.m_heightEdit;
    default: return nullptr;
    }
}

// A size of 0 or less becomes an empty text, which also disables the box. Thus 640 by 480 shows
// both numbers, while the -1, -1 of OnChildClosed blanks both boxes.
void CMainFrame::UpdateSizeEdits(int width, int height)
{
    m_wndToolBar.SetWidthText(width > 0 ? std::to_string(width) : std::string());
    m_wndToolBar.SetHeightText(height > 0 ? std::to_string(height) : std::string());
}

// Any id other than ID_HEIGHT_VALUE gives the width, so an unrelated id is not reported as an
// error.
int CMainFrame::SizeEditValue(UINT id) const
{
    return id == ID_HEIGHT_VALUE ? m_wndToolBar.GetHeightValue() : m_wndToolBar.GetWidthValue();
}

BOOL CMainFrame::OpenRasterFile(const std::string& path)
{
    CZQGeoMapApp* app = dynamic_cast<CZQGeoMapApp*>(AfxGetApp());
    if (!m_pCurrentDoc) {
        if (!app || app->DocTemplates().empty()) return FALSE;
        // The template is asked for an empty document first, and the raster is loaded into it in a
        // second step. The child window may already receive size messages during this call, while
        // m_pCurrentDoc is still null; CChildFrame::OnSize returns early in that case.
        CDocument* doc = app->DocTemplates().front()->OpenDocumentFile("");
        m_pCurrentDoc = dynamic_cast<CZQGeoMapDoc*>(doc);
        if (!m_pCurrentDoc) return FALSE;
        if (!m_pCurrentDoc->LoadRaster(path)) {
            AfxMessageBox("Could't load image file.");
            m_pCurrentDoc = nullptr;
            return FALSE;
        }
        // The null sender means that no view is left out of the update.
        m_pCurrentDoc->UpdateAllViews(nullptr);
        if (CMDIChildWnd* child = MDIGetActive()) child->SetWindowText(path);
    } else {
        SetWindowText("ZQGeoMap : [" + m_pCurrentDoc->m_strImageFile + "]");
        if (!m_pCurrentDoc->LoadRaster(path)) {
            AfxMessageBox("Could't load image file.");
            return FALSE;
        }
        m_pCurrentDoc->UpdateAllViews(nullptr);
    }
    UpdateSizeEdits(m_pCurrentDoc->m_nImageWidth, m_pCurrentDoc->m_nImageHeight);
    return TRUE;
}

void CMainFrame::OnOpenRaster()
{
    CFileDialog dialog(TRUE, ".jpg", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "JPG Files (*.jpg)|*.jpg|bmp file (*.bmp) |*.bmp|Tiff file(*.tif)|*.tif|All Files (*.*)|*.*||",
                       this);
    dialog.m_ofn.lpstrTitle = "Open Image File";
    if (dialog.DoModal() == IDOK) {
        const std::string path = dialog.GetPathName();
        if (OpenRasterFile(path)) AfxGetApp()->AddToRecentFileList(path);
    }
    if (m_pCurrentDoc) m_pCurrentDoc->m_bGeoReferenced = FALSE;
}

// A cancelled read ends without a message, a failed one reports the map file, and every other
// result except kMapFileRead reports the raster named in the map file.
BOOL CMainFrame::openGeoMap(std::string path, bool addToRecent)
{
    MapInfo info;
    const int result = ReadMapFile(path, &info);
    if (result == kMapFileCancelled) return FALSE;
    if (result == kMapFileFailed) {
        AfxMessageBox("Couldn't find the map file : \n");
        return FALSE;
    }
    if (result != kMapFileRead) {
        AfxMessageBox("Couldn't find the image file : \n" + info.rasterFile);
        return FALSE;
    }
    // The raster comes first because this call may create the document that receives the extent
    // below.
    const BOOL opened = OpenRasterFile(info.rasterFile);
    if (opened && addToRecent) AfxGetApp()->AddToRecentFileList(path);
    if (m_pCurrentDoc && opened) {
        m_pCurrentDoc->m_fMinX = float(info.x0);
        m_pCurrentDoc->m_fMinY = float(info.y0);
        m_pCurrentDoc->m_fMaxX = float(info.x1);
        m_pCurrentDoc->m_fMaxY = float(info.y1);
        m_pCurrentDoc->m_dCellSize = info.scale;
        m_pCurrentDoc->m_bGeoReferenced = TRUE;
    }
    return TRUE;
}

BOOL CMainFrame::OpenGeoMapFile(const std::string& path)
{
    return openGeoMap(path, false);
}

void CMainFrame::OnOpenGeoMap()
{
    openGeoMap(std::string(), true);
}

BOOL CMainFrame::OnSaveAsRaster()
{
    if (!m_pCurrentDoc) return FALSE;
    std::string name = m_pCurrentDoc->m_strImageTitle;
    std::string extension;
    const std::string filter = std::string("JPEG Bitmap (*.jpg)|*.jpg|") + "Windows Bitmap (*.bmp)|*.bmp|" +
                               "CompuServe Bitmap (*.gif)|*.gif|" + "Portable Network Graphic (*.png)|*.png|" +
                               "Tagged Image File (*.tif)|*.tif|" + "Truevision Targa Bitmap (*.tga)|*.tga|" +
                               "PC Paintbrush (*.pcx)|*.pcx|" + "Windows Metafile (*.wmf)|*.wmf|" +
                               "Enhanced Windows Metafile (*.emf)|*.emf|" + "|";
    std::string path;
    if (!CUAC::BrowseFileToSaveGetExt(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, path, name, extension))
        return FALSE;
    // Only the part after the last slash or backslash is searched for a dot, so a dotted folder
    // does not count as an extension. With "png" chosen, "C:/maps.v2/town" becomes
    // "C:/maps.v2/town.png", while "town.bmp" stays as typed.
    const std::size_t slash = path.find_last_of("/\\");
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    if (leaf.find('.') == std::string::npos && !extension.empty()) path += "." + extension;
    // The format follows the final name and not the chosen filter, in lower case so that
    // "TOWN.JPG" and "town.jpg" are treated alike.
    const std::string e = lowerExtension(path);
    if (e == "wmf" || e == "emf") {
        AfxMessageBox("The map cannot be saved as a metafile.\nPlease choose a raster format.");
        return FALSE;
    }
    const DWORD type = CZQGeoMapDoc::ImageTypeOf(e);
    if (type == CXIMAGE_FORMAT_UNKNOWN) return FALSE;
    return m_pCurrentDoc->SaveRaster(path, type);
}

void CMainFrame::OnSaveAsGeoMap()
{
    if (m_pCurrentDoc) m_pCurrentDoc->SaveGeoMap();
}

void CMainFrame::OnUpdateSaveCommands(CCmdUI* ui)
{
    ui->Enable(FALSE);
}

// Only the pointer is dropped here; the document itself is not deleted.
LRESULT CMainFrame::OnChildClosed(WPARAM, LPARAM)
{
    m_pCurrentDoc = nullptr;
    UpdateSizeEdits(-1, -1);
    return 0;
}

void CChildFrame::OnClose()
{
    // SendMessage returns after OnChildClosed has run, so the main frame has let go of the
    // document before the base class closes the window. A posted message would arrive later and
    // could leave the pointer dangling in between.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd) app->m_pMainWnd->SendMessage(UM_MAP_WINDOW_CLOSED);
    CMDIChildWnd::OnClose();
}

void CChildFrame::OnSize(UINT type, int cx, int cy)
{
    // Default handles the current message with its original parameters, which is why the arguments
    // are not used. It runs first so that the view has its new size before RefitZoom.
    CMDIChildWnd::Default();
    (void)type;
    (void)cx;
    (void)cy;
    CWinApp* app = AfxGetApp();
    CMainFrame* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !frame->m_pCurrentDoc) return;
    BOOL maximised = FALSE;
    frame->MDIGetActive(&maximised);
    // The main title is written only while the child is not maximised.
    if (!maximised) frame->SetWindowText("ZQGeoMap :" + frame->m_pCurrentDoc->m_strImageFile);
    if (frame->m_pCurrentDoc->m_bLoaded)
        if (auto* view = dynamic_cast<CZQGeoMapView*>(GetActiveView())) view->RefitZoom();
}
