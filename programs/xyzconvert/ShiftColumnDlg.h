#pragma once
// Shift Column Data: columns ticked on the preview's headings each get a row with a proposed shift, an accuracy
// and the first value as it would be written; the shifted file is written to a new one.
#include <cstdint>
#include <string>
#include <vector>

#include "ShiftColumn.h"
#include "XyzConvertIds.h"
#include "XyzToolDlg.h"
#include "kv/ui/dialog.h"
#include "kv/ui/gdi.h"
#include "kv/ui/listctrl.h"

class CXyzConvertDlg;

class CShiftColumnDlg : public CXyzToolDlg {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = IDD_SHIFT_COLUMN };
    static constexpr COLORREF kExampleBackground = RGB(0, 255, 255);
    explicit CShiftColumnDlg(CXyzConvertDlg* main);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    const std::vector<xyz::ShiftSetting>& Settings() const { return m_settings; }
    const std::vector<bool>& ColumnSelected() const { return m_columnSelected; }
    // The proposed shift of a column from its first value in the preview.
    double DefaultShift(int column, int accuracy) const;

    CListCtrl m_settingsList, m_columnsList;

    void OnColumnClick(NMHDR* header, LRESULT* result);
    void OnBrowseAndSave();

protected:
    LRESULT OnEditChanged(WPARAM row, LPARAM column);
    LRESULT OnComboSelection(WPARAM row, LPARAM column);
    LRESULT OnCheckboxClicked(WPARAM row, LPARAM column);

private:
    void addSettingsRow(int column);
    void removeSettingsRow(int column);
    void refreshExample(int row);
    std::string firstValue(int column) const;
    bool writeShift();

    std::vector<bool> m_columnSelected;
    std::vector<xyz::ShiftSetting> m_settings;
    bool m_anySelected = false;
    std::string m_outputName;
    CImageList m_headingImages;
};
