#include "ToolFiles.h"

#include "kv/core/UAC.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/listctrl.h"

namespace kvlineops {

bool ChooseSurveyFile(CWnd* parent, std::string& path)
{
    CFileDialog dlg(TRUE, "kvt", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, "KVT files (*.kvt;*.svy)|*.kvt;*.svy||",
                    parent);
    if (dlg.DoModal() != IDOK) return false;
    path = dlg.GetPathName();
    return true;
}

bool ChooseResultFile(std::string& path)
{
    path.clear();
    if (!CUAC::BrowseFileToSave(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, "KVT File (*.kvt)|*.kvt||", path)) {
        path.clear();
        return false;
    }
    // A dot in a folder's name is no extension.
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path = path.substr(0, dot) + ".kvt";
    else
        path += ".kvt";
    return true;
}

void SetupTwoColumnList(CListCtrl& list, const char* first, const char* second)
{
    list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    RECT r;
    list.GetClientRect(&r);
    const int width = (r.right - r.left) / 2 - 2;
    list.InsertColumn(0, first, LVCFMT_CENTER, width);
    list.InsertColumn(1, second, LVCFMT_CENTER, width);
}

}  // namespace kvlineops
