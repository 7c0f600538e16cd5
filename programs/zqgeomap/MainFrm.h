#pragma once
// The map viewer's main frame: its toolbar with the zoom and size boxes, the status bar, and the file commands
// over the one current map document.
#include <memory>
#include <string>

#include "ImageToolBar.h"
#include "kv/ui/bars.h"
#include "kv/ui/controls.h"
#include "kv/ui/frame.h"

class CZQGeoMapDoc;

class CMainFrame : public CMDIFrameWnd {
    DECLARE_MESSAGE_MAP()
public:
    CMainFrame();
    ~CMainFrame() override;
    int OnCreate(void* createStruct);

    BOOL OpenRasterFile(const std::string& path);
    BOOL OpenGeoMapFile(const std::string& path);
    // The toolbar's width and height boxes ("%d"; empty for 0 or less).
    void UpdateSizeEdits(int width, int height);
    // The number in a size box (atoi of its text).
    int SizeEditValue(UINT id) const;
    CEdit* SizeEdit(UINT id);
    CStatusBar& StatusBar() { return m_wndStatusBar; }
    CImageToolBar& ToolBar() { return m_wndToolBar; }

    void OnOpenRaster();
    void OnOpenGeoMap();
    BOOL OnSaveAsRaster();
    void OnSaveAsGeoMap();
    void OnUpdateSaveCommands(CCmdUI* ui);
    LRESULT OnChildClosed(WPARAM, LPARAM);

    CZQGeoMapDoc* m_pCurrentDoc = nullptr;

private:
    BOOL CreateToolbarEdits();
    BOOL openGeoMap(std::string path, bool addToRecent);
    CStatusBar m_wndStatusBar;
    CImageToolBar m_wndToolBar;
};

class CChildFrame : public CMDIChildWnd {
    DECLARE_MESSAGE_MAP()
public:
    void OnClose();
    void OnSize(UINT type, int cx, int cy);
};
