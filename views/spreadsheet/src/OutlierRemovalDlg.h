#pragma once
// Outlier Removal: values of the current channel below a minimum or above a maximum, over the current line or
// every line, are marked deleted or replaced by the missing value; locations whose value is missing can be
// marked deleted too. Modeless; the spreadsheet view makes it hidden and shows it.
#include <string>

#include "kv/core/FileSession.h"
#include "kv/ui/dialog.h"

class CKVSpreadSheetView;

constexpr UINT IDD_OUTLIER_REMOVAL = 7021;
constexpr int IDC_OR_CHANNEL = 7108, IDC_OR_MINIMUM_ON = 7109, IDC_OR_MAXIMUM_ON = 7110, IDC_OR_MINIMUM = 6751,
              IDC_OR_MAXIMUM = 6752, IDC_OR_DEVIATION = 6753, IDC_OR_CURRENT_LINE = 7111, IDC_OR_ALL_LINES = 7112,
              IDC_OR_DELETE = 7113, IDC_OR_SET_DUMMY = 7114, IDC_OR_DELETE_DUMMIES = 7117, IDC_OR_PROGRESS = 7159;

class KV_EXPORT COutlierRemovalDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit COutlierRemovalDlg(CWnd* owner);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void SetSession(CFileSession* session) { m_session = session; }
    CFileSession* GetSession() const { return m_session; }
    // The view shows the dialog: a new session, nothing edited, the statistics of the current channel.
    void ClearEdited() { m_minimumEdited = m_maximumEdited = FALSE; }
    void Refresh();
    void UpdateStatistics();
    // Applies the limits to the session with the choices the controls show.
    void RemoveOutliers(double minimum, double maximum);
    // Whether the last Apply was refused (a limit that is no number, a read-only file).
    bool Refused() const { return m_refused; }

    // A statistic value as the limit boxes show it for a channel type.
    static std::string FormatStatistic(double value, DataType type);

    void OnMinimumClicked() { onLimitClicked(IDC_OR_MINIMUM_ON); }
    void OnMaximumClicked() { onLimitClicked(IDC_OR_MAXIMUM_ON); }
    void OnScopeClicked();
    void OnDeleteDummiesClicked();
    void OnMinimumChanged();
    void OnMaximumChanged();

private:
    void onLimitClicked(int id);
    void readControls();
    void writeControls();
    void enableBoxes();
    CFileSession* m_session = nullptr;
    BOOL m_minimumOn = FALSE, m_maximumOn = FALSE;
    std::string m_channelName, m_maximumText, m_minimumText, m_deviationText;
    int m_scope = 0, m_action = 1;
    BOOL m_deleteDummies = FALSE;
    KVStatistics m_statistics;
    BOOL m_minimumEdited = FALSE, m_maximumEdited = FALSE;
    BOOL m_writing = FALSE;
    bool m_refused = false;
};
