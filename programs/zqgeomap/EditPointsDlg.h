#pragma once
// The modeless table of the registered points: their pixel and map coordinates edited in place, a point
// deleted, the edits shown on the map or taken on OK.
#include <string>
#include <vector>

#include "GeoReference.h"
#include "kv/ui/dialog.h"
#include "kv/ui/listctrl.h"

class CZQGeoMapView;

class CEditPointsDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CEditPointsDlg(CZQGeoMapView* view);
    // The table again from the document's points (pending cell edits are dropped).
    void Refresh();
    void FillList();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    LRESULT OnCellEdited(WPARAM row, LPARAM column);
    void OnDeletePoint();
    void OnShowPoint();
    void OnRightClick(NMHDR* header, LRESULT* result);

    // The cell's text for a point's column (1 column, 2 row, 3 X, 4 Y).
    static std::string CellText(const RegisteredPoint& point, int column);
    // Reads a cell's text into the point; false (the point unchanged) when the text is not one number.
    static bool ReadCell(const std::string& text, int column, RegisteredPoint& point);

    CListCtrl& List() { return m_list; }
    const std::vector<RegisteredPoint>& WorkingCopy() const { return m_points; }
    int CurrentRow() const { return m_currentRow; }

private:
    CZQGeoMapView* m_pView;
    int m_currentRow = -1;
    std::vector<RegisteredPoint> m_points;
    CListCtrl m_list;
};
