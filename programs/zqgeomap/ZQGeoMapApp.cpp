/*
 * Starts the map program and decides which file it opens first. InitInstance prepares image
 * limits, pictures, settings, the document template and the frame in that order, then takes the
 * command-line file, else offers the most recent one, else asks for a raster. Command-line and
 * recent paths go through OpenByExtension, which picks the georeference or raster loader by name.
 * The recent-file list is shared by start-up, its menu handler and ExitInstance, and is saved
 * whenever an entry is dropped.
 */
#include "ZQGeoMapApp.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "MainFrm.h"
#include "ZQGeoMapDoc.h"
#include "ZQGeoMapIds.h"
#include "ZQGeoMapView.h"
#include "kv/prompt.h"
#include "kv/ui/dialog.h"
#include "kv/ui/doc.h"
#include "kv/ui/help.h"
#include "kv/ui/image.h"

BEGIN_MESSAGE_MAP(CZQGeoMapApp, CWinApp)
ON_COMMAND_RANGE(ID_RECENT_FIRST, ID_RECENT_LAST, &CZQGeoMapApp::OnRecentFile)
ON_COMMAND(ID_HELP_TOPICS, &CZQGeoMapApp::OnHelpTopics)
ON_COMMAND(ID_ABOUT, &CZQGeoMapApp::OnAbout)
END_MESSAGE_MAP()

namespace {
bool fileExists(const std::string& path)
{
    // The error_code overload does not throw on a file system error: a path that cannot be
    // examined counts as missing, as does a folder.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}
}  // namespace

CZQGeoMapApp::CZQGeoMapApp() : CWinApp("ZQGeoMap")
{
}

std::string CZQGeoMapApp::Instructions()
{
    static const char* const lines[] = {
        "Please start according to follow steps :\n",
        "1. Load an image file  \n",
        "2. Double click the left button on the raster at a point  \n",
        "     Where the co-ordinates are known. Enter the co-ordinates  \n",
        "     Repeat for at least 3 points.   \n",
        "3. Save to Geomap files (DEZiz(*.map), MapInfo(*TAB), ArcGIS World file(*.w). \n",
        "    You will then load these files in other applications. \n",
        "4. Use the draw tool to draw a line, a point or enter text  \n",
        "5. If you change the image, then use Createnewimage and save the new raster. \n",
        "6. Click a draw button or click right mouse button to turn on and off a draw mode  \n",
        "7. Move Mode:  \n",
        "     Move the mouse over the object, when the cursor becomes the shape of a cross   \n",
        "     Click left button to select and then move mouse to the new position  \n",
        "8. Delete Mode:\n",
        "     When the cursor becomes the shape of cross, select the object  \n",
        "     Click right button and delete the selected object  \n\n",
        "Zolvar Quentis INC.  Thank you. \n",
    };
    std::string text;
    for (const char* line : lines) text += line;
    return text;
}

bool CZQGeoMapApp::IsGeoMapFileName(const std::string& path)
{
    if (path.empty()) return false;
    // Shorter names cannot give three characters and go straight to the last-letter test. The
    // comparison is by final letters in either case: site.Tab becomes TAB, and site.pgw passes on
    // its w.
    if (path.size() >= 3) {
        std::string last = path.substr(path.size() - 3);
        for (char& c : last) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (last == "MAP" || last == "TAB") return true;
    }
    // World files (".pgw", ".jgw", ".tfw", ".bpw") in either case.
    return path.back() == 'W' || path.back() == 'w';
}

CMainFrame* CZQGeoMapApp::MainFrame() const
{
    // Null when the main window is unset or of another type; OpenByExtension relies on that.
    return dynamic_cast<CMainFrame*>(m_pMainWnd);
}

BOOL CZQGeoMapApp::OpenByExtension(const std::string& path)
{
    CMainFrame* frame = MainFrame();
    if (!frame) return FALSE;
    return IsGeoMapFileName(path) ? frame->OpenGeoMapFile(path) : frame->OpenRasterFile(path);
}

BOOL CZQGeoMapApp::InitInstance()
{
    // Rasters up to the resampling's largest size open again.
    CxImage::SetPixelLimit(kPixelLimit, kSideLimit);
    RegisterZQGeoMapPictures();
    // The registry key must be set before the profile is read, since it decides where the settings
    // live. Eight recent files are kept.
    SetRegistryKey("Local AppWizard-Generated Applications");
    LoadStdProfileSettings(8);
    m_template = std::make_unique<CMultiDocTemplate>(IDR_ZQGEOMAP, RUNTIME_CLASS(CZQGeoMapDoc),
                                                     RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CZQGeoMapView));
    // The framework gets a bare pointer; m_template keeps the object alive.
    AddDocTemplate(m_template.get());
    auto* frame = new CMainFrame;
    m_pMainWnd = frame;
    if (!frame->LoadFrame(IDR_ZQGEOMAP, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        // Cleared first so that nothing reaches the failed frame through m_pMainWnd. A frame that
        // has a window is disposed of by destroying the window, one without by delete.
        m_pMainWnd = nullptr;
        if (frame->GetSafeHwnd())
            frame->DestroyWindow();
        else
            delete frame;
        return FALSE;
    }
    if (HICON icon = LoadIcon(nullptr, IDR_ZQGEOMAP)) {
        frame->SetIcon(icon, TRUE);
        frame->SetIcon(icon, FALSE);
    }
    for (CDocTemplate* t : DocTemplates()) t->m_mainFrame = frame;
    // The command line opens nothing through the framework.
    CCommandLineInfo info;
    ParseCommandLine(info);
    // The frame is shown before the message boxes and file dialogs below come up.
    frame->ShowWindow(SW_SHOWMAXIMIZED);
    frame->UpdateWindow();

    if (!info.m_strFileName.empty()) {
        OpenByExtension(info.m_strFileName);
        AddToRecentFileList(info.m_strFileName);
        return TRUE;
    }
    // Entry 0 is the most recent file; no list and an empty entry both lead to the instructions.
    const std::string last = m_pRecentFileList ? (*m_pRecentFileList)[0] : std::string();
    if (last.empty()) {
        AfxMessageBox(Instructions());
        frame->OnOpenRaster();
        return TRUE;
    }
    if (AfxMessageBox("The last opened file is " + last + "\n" + "Do you want to open the file ?", MB_YESNO) != IDYES) {
        frame->OnOpenRaster();
        return TRUE;
    }
    if (!fileExists(last)) {
        AfxMessageBox("The file: " + last + " doesn't exist.");
        // Removed and written at once, so the missing file is not offered at the next start.
        m_pRecentFileList->Remove(0);
        m_pRecentFileList->WriteList(Profile());
        frame->OnOpenRaster();
        return TRUE;
    }
    OpenByExtension(last);
    AddToRecentFileList(last);
    return TRUE;
}

int CZQGeoMapApp::ExitInstance()
{
    if (m_pRecentFileList) m_pRecentFileList->WriteList(Profile());
    return 0;
}

void CZQGeoMapApp::OnRecentFile(UINT id)
{
    if (!m_pRecentFileList) return;
    // The menu id carries the entry: ID_RECENT_FIRST + 2 is index 2, the third file.
    const int index = int(id) - int(ID_RECENT_FIRST);
    auto drop = [&] {
        m_pRecentFileList->Remove(index);
        m_pRecentFileList->WriteList(Profile());
    };
    if (index < 0 || index >= m_pRecentFileList->Count() || (*m_pRecentFileList)[index].empty()) {
        drop();
        return;
    }
    // A copy keeps the path valid while the list is changed.
    const std::string path = (*m_pRecentFileList)[index];
    if (!fileExists(path)) {
        AfxMessageBox("The file: " + path + " doesn't exist.");
        drop();
        return;
    }
    // A file that opens goes to the front of the list; one that fails loses its entry.
    if (OpenByExtension(path))
        AddToRecentFileList(path);
    else
        drop();
}

void CZQGeoMapApp::OnHelpTopics()
{
    const std::string folder = KVHelpFolder();
    std::string upper = folder;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // The whole folder path is searched in upper case, so the choice of page depends on where the
    // help folder lies, whatever the case of the name.
    const bool brennic = upper.find("BRENNIC") != std::string::npos;
    const std::string page = brennic ? "generate_a_map.htm" : "calibrate_map.htm";
    const std::string file = folder + "/" + page;
    if (!fileExists(file)) {
        AfxMessageBox("Cannot find Help file " + file);
        return;
    }
    KVShowHelp(page);
}

CZQGeoMapAboutDlg::CZQGeoMapAboutDlg() : CDialog(IDD_ABOUTBOX)
{
}

void CZQGeoMapAboutDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kIconControl, m_picture);
}

BOOL CZQGeoMapAboutDlg::OnInitDialog()
{
    // The base call runs the data exchange that ties m_picture to its control, so it must come
    // before SetIcon.
    CDialog::OnInitDialog();
    // The program's icon beside its name.
    m_picture.SetIcon(LoadIcon(nullptr, IDR_ZQGEOMAP));
    return TRUE;
}

namespace {
// The id here must match the one the dialog's constructor passes to CDialog.
const KVDialogResource
    aboutBox(KVDialogTemplate{IDD_ABOUTBOX,
                              "About ZQGeoMap",
                              217,
                              55,
                              "MS Sans Serif",
                              8,
                              DS_MODALFRAME,
                              {{CZQGeoMapAboutDlg::kIconControl, KVCtl::Static, "", 11, 10, 21, 20, SS_ICON},
                               {-1, KVCtl::Static, "ZQGeoMap Version 1.0", 40, 10, 119, 8, SS_LEFT},
                               {IDOK, KVCtl::PushButton, "OK", 178, 7, 32, 14, BS_DEFPUSHBUTTON | WS_GROUP}}});
}  // namespace

void CZQGeoMapApp::OnAbout()
{
    CZQGeoMapAboutDlg dialog;
    dialog.DoModal();
}
