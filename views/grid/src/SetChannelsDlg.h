#pragma once
// The "Set Channels" dialog: the channels that give X, Y and the mapped value of a grid document, and whether X
// and Y are UTM coordinates. Takes file channel indices (-1: none) and gives display positions after OK.
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

class CKVGridDoc;

class CSetChannelsDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CSetChannelsDlg(int x, int y, int data, CKVGridDoc* doc, CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    // The chosen display positions, valid after OK.
    void GetChannels(int& x, int& y, int& data) const;

    void OnCoordinateChannelChange();
    void OnUTMClicked();

    CKVGridDoc* m_pDoc;
    CComboBox m_cbY;
    CComboBox m_cbX;
    CComboBox m_cbData;
    BOOL m_bUTM = FALSE;
    int m_nX, m_nY, m_nData;

private:
    void fill();
    // The file index of the first listed channel whose upper-cased name holds the letter; 0 when none does.
    int propose(char letter) const;
    static int positionOf(const CComboBox& box);
};
