#pragma once
// Line Info: every line of the open survey file with its number of points; a line is renamed, and lines are
// marked deleted or restored. The changes reach the session as they are made; OK records one undo step that
// gives every line its name and mark of the opening back.
#include <string>
#include <vector>

#include "kv/core/KVFileUtil.h"
#include "kv/ui/dialog.h"
#include "kv/ui/listctrl.h"

class CFileSession;

constexpr int IDC_LI_LIST = 1002, IDC_LI_NAME = 1005, IDC_LI_SET_NAME = 1006, IDC_LI_TOTAL_LINES = 1007,
              IDC_LI_TOTAL_POINTS = 1008, IDC_LI_DELETE = 1014;

class CLineInfoDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 133 };
    // The pictures of a row: a shown line, a line marked deleted.
    enum { ImageShown = 0, ImageDeleted = 1 };
    CLineInfoDlg(CFileSession* session, CWnd* parent = nullptr);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    // Escape and the close box end the dialog as the close box does.
    void OnCancel() override;
    void OnClose();
    void OnTimer(UINT_PTR id);
    void OnClickList(NMHDR* hdr, LRESULT* result);
    void OnDblClickList(NMHDR* hdr, LRESULT* result);
    void OnSetName();
    void OnDeleteRestore();

    // Takes the session's line records and counts the points of each line not marked deleted.
    void RefreshLines();
    // Marks the line deleted (deleteIt set) or shown; the last shown line is not deleted.
    void ToggleLine(int line, int deleteIt);
    void ShowTotals();

    CListCtrl m_lineList;
    std::string m_name;
    int m_totalLines = 0;
    long m_totalPoints = 0;
    CFileSession* m_session;
    int m_currentLine;  // the line made current after OK
    CImageList m_images;
    int m_firstSelected, m_lastSelected;
    BOOL m_ctrlPressed = FALSE, m_shiftPressed = FALSE;
    std::vector<KVProfileStruct> m_lines;
    std::vector<int> m_pointsShown;

private:
    bool m_inRange = false;  // toggling the lines of a choice one after the other
    int firstSelectedRow() const;
    void enableName(bool on);
    void selectOnly(int first, int last);
    void selectRows(const std::vector<int>& rows);
    // Ends without recording an undo step, the arrays of the prepared record freed.
    void endWithoutUndo();
};
