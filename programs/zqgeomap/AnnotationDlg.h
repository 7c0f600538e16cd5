#pragma once
// The text of an annotation and its font and colour.
#include <string>

#include "kv/ui/dialog.h"
#include "kv/ui/gdi.h"

class CAnnotationDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CAnnotationDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;
    // The font dialog over the font, with its effects and the text colour.
    void OnFont();

    LOGFONT m_logFont{};
    COLORREF m_crText = 0;
    std::string m_strText;
};
