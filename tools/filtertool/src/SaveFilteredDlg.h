#pragma once
// "Save filtered data": where the filter's result goes, a new channel (its name and units) or an existing
// channel picked from the list.
#include <string>
#include <vector>

#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

class CSaveFilteredDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CSaveFilteredDlg(CWnd* parent = nullptr);

    int m_selection = -1;  // file channel index of the channel chosen (-1 none)
    std::vector<std::string> m_channelNames;  // "" first, then every channel's full name
    CEdit m_unitsEdit, m_nameEdit;
    CListBox m_channels;
    std::string m_name;
    std::string m_units;
    int m_mode = -1;  // 0: a new channel; 1: replace the selected channel

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnNewChannel();
    void OnReplaceChannel();

private:
    void enableFor(int mode);
};
