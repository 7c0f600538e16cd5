#pragma once
// The "Grid Settings" dialog: the pending grid of a grid object before it is computed. Geometry fields act at
// once on the grid object's geometry and are refilled from it; the options are stored only by "Interpolate".
// "Cancel" puts the current grid back.
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

class CKVGridding;
class CDataGridding_dbl;

class CGridSettingsDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CGridSettingsDlg(CKVGridding* gridding, CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Members from the geometry, then every control from the members.
    void RefillFromGeometry();

    void OnKillFocusU();
    void OnKillFocusV();
    void OnKillFocusDU();
    void OnKillFocusDV();
    void OnKillFocusNU();
    void OnKillFocusNV();
    void OnChangeNU();
    void OnChangeNV();
    void OnKillFocusAngle();
    void OnKillFocusReference();
    void OnBlankClicked();
    void OnMethodChange();
    void OnDefault();

    CComboBox m_cbMethod;
    double m_dU = 0, m_dV = 0;
    double m_dRadius = 0;
    double m_dUMax = 0, m_dUMin = 0, m_dVMax = 0, m_dVMin = 0;
    int m_nBlankSearch = 1;
    double m_dAngle = 0;
    BOOL m_bBlank = TRUE;
    BOOL m_bRemoveDuplicates = TRUE;
    double m_dLineSpacing = 0, m_dLocationSpacing = 0;
    int m_nMaxIterations = 200;
    int m_nU = 2, m_nV = 2;
    double m_dRefX = 0, m_dRefY = 0;
    CKVGridding* m_pGridding;
    CDataGridding_dbl* m_pGeometry;

private:
    // Every control into the members; false (the standard message shown) when a field does not read.
    bool readAll();
    void writeAll();
    // The geometry members from the geometry, no control written.
    void readGeometry();
    void enableBlanking();
    void enableIterations();
    // A node count typed into its own field: applied when it is a whole number of at least 2.
    void applyTypedCount(int id, bool alongU);
    bool m_bWriting = false;
};
