#pragma once
// XyzConvert's About box: the program's icon, its name and version, OK.
#include "XyzConvertIds.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

class CAboutDlg : public CDialog {
public:
    enum { IDD = IDD_XYZ_ABOUTBOX };
    CAboutDlg() : CDialog(IDD) { }
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    CStatic m_picture;
};
