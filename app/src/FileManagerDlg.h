#pragma once
// The File Manager: the open survey files, one row each, with a picture for the active file, a file with a view
// shown and a file whose views are all hidden; the selected files can be made active, hidden or closed.
#include "kv/ui/dialog.h"
#include "kv/ui/listctrl.h"

constexpr int IDC_FM_ACTIVATE = 1001, IDC_FM_HIDE = 1002, IDC_FM_CLOSE = 1003, IDC_FM_HIDE_ALL = 1004,
              IDC_FM_LIST = 1005;

class CFileManagerDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 132 };
    // The picture of each row.
    enum { ImageActive = 0, ImageShown = 1, ImageHidden = 2 };
    explicit CFileManagerDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnActivate();
    void OnCloseFiles();
    void OnHide();
    void OnHideAll();
    void FillRows();
    void SetImages();

    CListCtrl m_fileList;
    CImageList m_images;
    CBitmap m_icon;
};
