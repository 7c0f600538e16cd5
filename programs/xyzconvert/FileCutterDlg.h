#pragma once
// The File Cutter: the survey lines of the loaded file counted and listed as available, moved to the selected
// list, columns ticked on the preview's headings, and the chosen part of the file written to a new one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FileCutter.h"
#include "LoadingDlg.h"
#include "XyzConvertIds.h"
#include "XyzToolDlg.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"
#include "kv/ui/gdi.h"
#include "kv/ui/listctrl.h"

class CXyzConvertDlg;

class CFileCutterDlg : public CXyzToolDlg {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = IDD_FILE_CUTTER };
    explicit CFileCutterDlg(CXyzConvertDlg* main);
    ~CFileCutterDlg() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    const std::vector<xyz::CutterLine>& Lines() const { return m_lines; }
    const std::vector<bool>& ColumnSelected() const { return m_columnSelected; }
    bool SplitWarningShown() const { return m_splitWarningShown; }
    const std::string& OutputName() const { return m_outputName; }

    CButton m_backAll, m_backOne, m_moveAll, m_moveOne;
    CListCtrl m_selectedList, m_availableList, m_columnsList;

    void OnMoveOne();
    void OnMoveAll();
    void OnBackOne();
    void OnBackAll();
    void OnBrowseAndSave();
    void OnColumnClick(NMHDR* header, LRESULT* result);

private:
    void scanLines();
    void refillLists();
    void setHeadingImages();
    void enableSave();
    bool writeCut();

    CXyzTextReader* m_reader;
    std::vector<bool> m_columnSelected;
    std::vector<xyz::CutterLine> m_lines;
    int m_availableFocus = -1, m_selectedFocus = -1;
    bool m_splitWarningShown = false;
    std::string m_outputName;
    CImageList m_headingImages;
};
