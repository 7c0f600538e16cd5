#pragma once
// The spreadsheet's channel dialogs: Rename Channel (the name and units of the current channel) and Insert
// Channel (the place, type, name and units of a new one). Both refuse a name or units the survey file cannot
// hold and stay open.
#include <string>

#include "kv/export.h"
#include "kv/ui/dialog.h"

class KV_EXPORT CRenameChannelDlg : public CDialog {
public:
    enum { IDD = 7012 };
    enum { IDC_CHANNEL = 7009, IDC_NAME = 7010, IDC_UNITS = 7011 };
    explicit CRenameChannelDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    std::string m_channel;
    std::string m_name;
    std::string m_units;
};

class KV_EXPORT CInsertChannelDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 7013 };
    enum {
        IDC_BEFORE = 7010,
        IDC_AFTER = 7011,
        IDC_FLOAT = 7012,
        IDC_DOUBLE = 7013,
        IDC_SHORT = 7014,
        IDC_LONG = 7015,
        IDC_CHARACTERS = 7115,
        IDC_NAME = 7016,
        IDC_UNITS = 7017,
        IDC_LENGTH = 7116
    };
    explicit CInsertChannelDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    // The length box only for characters, the units box only for numbers.
    void OnDataTypeClicked();

    int m_position = 0;
    int m_dataTypeChoice = 0;
    std::string m_name;
    std::string m_units;
    int m_stringLength = 2;
};
