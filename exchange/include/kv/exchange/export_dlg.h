#pragma once
// "Export": the lines and columns to write, moved between the lists of what the file holds and what goes out,
// and the options of the formats. The list logic is a model the dialog drives.
#include <string>
#include <vector>

#include "kv/ui/dialog.h"

constexpr UINT IDD_EXPORT = 4000;

namespace kvx {

struct ExportListItem {
    std::string name;
    int inExport = 0;
};

// The four lists: existing and export lines, existing and export columns.
enum ExportList : int { EL_LINES = 0, EL_EXPORT_LINES = 1, EL_COLUMNS = 2, EL_EXPORT_COLUMNS = 3 };

class CExportSelection {
public:
    struct List {
        std::vector<int> items;  // item index of each entry (the entry's item data)
        std::vector<bool> selected;  // per entry
        int focus = -1;
        bool shift = false, ctrl = false;
        int anchor = -1, last = -1;
        std::vector<int> recorded;  // selected positions for the next move out of the list
        std::vector<std::string> Names(const std::vector<ExportListItem>& from) const;
    };

    std::vector<ExportListItem> lineItems, channelItems;
    std::vector<std::string> offeredNames;
    std::vector<int> offeredIndices;
    List lists[4];

    void SetLineNames(const std::vector<std::string>& names);
    void SetLineIndices(const std::vector<int>& indices) { offeredIndices = indices; }
    void SetChannelNames(const std::vector<std::string>& names);
    // The lists as the dialog opens: everything in the existing lists, the first entry of each selected.
    void Open();
    // After a list toggled the clicked entry itself (selected holds the list's state) with focus on it.
    void SelectionChanged(int list, int focus, bool shift, bool ctrl);
    // ">" or "<": the entries chosen in a list to the other list of its kind.
    void MoveOut(int list);
    // ">>" (toExport) or "<<" for lines or columns.
    void MoveAll(bool lines, bool toExport);
    // The choices of "Export": false with the message to show when a list is empty.
    bool Accept(std::vector<int>& lineIndices, std::vector<int>& positions, std::string& message) const;
    const std::vector<ExportListItem>& ItemsOf(int list) const { return list < EL_COLUMNS ? lineItems : channelItems; }

private:
    std::vector<ExportListItem>& itemsOf(int list) { return list < EL_COLUMNS ? lineItems : channelItems; }
    void fill(int list);
    void selectOnly(List& l, int position);
};

}  // namespace kvx

class CExportDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CExportDlg();
    void SetLineNames(const std::vector<std::string>& names) { m_model.SetLineNames(names); }
    void SetLineIndices(const std::vector<int>& indices) { m_model.SetLineIndices(indices); }
    void SetChannelNames(const std::vector<std::string>& names) { m_model.SetChannelNames(names); }
    void EnablePointId(BOOL on) { m_pointIdChoice = on; }
    void GetSelectedLines(int& count, int*& indices) const;
    void GetSelectedChannels(int& count, int*& positions) const;

    int ExportLineLabelMode = 1;
    BOOL m_exportPointId = FALSE;
    BOOL m_exportUnits = FALSE;
    BOOL m_lineLabelChoice = TRUE;
    BOOL m_pointIdChoice = TRUE;
    BOOL m_lineLabelAsChannel = FALSE;
    BOOL m_pointId = FALSE;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    kvx::CExportSelection& Model() { return m_model; }
    CListBox m_lists[4];
    CButton m_units;

    void OnSelChange(UINT id);
    void OnMoveButton(UINT id);
    void OnDblClk(UINT id);
    void OnSelLines() { OnSelChange(4005); }
    void OnSelExportLines() { OnSelChange(4006); }
    void OnSelColumns() { OnSelChange(4001); }
    void OnSelExportColumns() { OnSelChange(4002); }
    void OnDblLines() { OnDblClk(4005); }
    void OnDblExportLines() { OnDblClk(4006); }
    void OnDblColumns() { OnDblClk(4001); }
    void OnDblExportColumns() { OnDblClk(4002); }
    void OnHelp();

private:
    void show(int list);
    kvx::CExportSelection m_model;
    std::vector<int> m_chosenLines, m_chosenPositions;
};
