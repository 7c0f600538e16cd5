#include "ToolFiles.h"

#include <algorithm>
#include <cstdint>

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

bool OpenWholeSurvey(CKVFileUtil& file, const std::string& path, SVYFileMode mode, HWND owner)
{
    file.CloseCurFile();
    if (!file.SetFileName(path, mode, owner)) {
        file.CloseCurFile();
        return false;
    }
    const long records = file.GetTotalLocationNum(0);
    std::int64_t end = 0;
    for (int c = 0; c < file.GetChannelNumber(); ++c) end = std::max<std::int64_t>(end, file.GetOffset(c, 0, records));
    try {
        if (file.file.GetLength() >= end) return true;
    } catch (const CFileException&) {
    }
    file.CloseCurFile();
    return false;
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
