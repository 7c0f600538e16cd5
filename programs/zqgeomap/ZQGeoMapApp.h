#pragma once
// The map viewer's application object: start-up, the recent-file list, Help and About.
#include <memory>
#include <string>

#include "kv/ui/app.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"
#include "kv/ui/doc.h"

// The program's pictures (toolbar strip, symbols, cursors, icon), registered from their folder.
std::string ZQGeoMapPictureFolder();
void RegisterZQGeoMapPictures();

class CMainFrame;

// The About box: the program's icon, its name and version.
class CZQGeoMapAboutDlg : public CDialog {
public:
    static constexpr int kIconControl = 1001;
    CZQGeoMapAboutDlg();
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    CStatic m_picture;
};

class CZQGeoMapApp : public CWinApp {
    DECLARE_MESSAGE_MAP()
public:
    CZQGeoMapApp();
    BOOL InitInstance() override;
    int ExitInstance() override;

    // A georeferencing file (".map", ".TAB", a world file ending in "w" of any case) or a raster, by the name.
    static bool IsGeoMapFileName(const std::string& path);
    // Opens a path by that rule.
    BOOL OpenByExtension(const std::string& path);
    CMainFrame* MainFrame() const;

    void OnRecentFile(UINT id);
    void OnHelpTopics();
    void OnAbout();

    // The start-up instructions, joined.
    static std::string Instructions();
    // The largest raster the program reads, makes or resamples, and its largest side.
    static constexpr long long kPixelLimit = 100000000;
    static constexpr long long kSideLimit = 100000000;

private:
    // The one document template, owned by the application.
    std::unique_ptr<CMultiDocTemplate> m_template;
};
