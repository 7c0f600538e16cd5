/*
 * Carries a file tool from the choice of its paths to its finished result. An input survey counts
 * as open only once its length has been checked against its header. A result is written between
 * StartResultData and EndResultData, its computed doubles passing through convertedBlock into the
 * channel's element type, and MoveResultFile can bring it to its final name once it is closed. The
 * functions keep no state of their own: the open file lives in the caller's CKVFileUtil, and
 * failure comes back as false.
 */
#include "ToolFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ValueConvert.h"
#include "kv/sys/atomic_file.h"

#include "kv/core/UAC.h"
#include "kv/sys/folders.h"
#include "kv/ui/app.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/controls.h"
#include "kv/ui/listctrl.h"
#include "kv/ui/resource.h"

namespace kvlineops {

void ShowBrowsePicture(CWnd& dialog, std::initializer_list<int> buttons)
{
    KVRegisterImageResources(KVJoinPath(KVJoinPath(KVProgramFolder(), "resources"), "LineOps"),
                             {{IDI_BROWSE, KVResourceKind::Icon, "icon-1001.svg", 16, 16}});
    HICON icon = LoadIcon(nullptr, IDI_BROWSE);
    // Without the picture the buttons keep their text; below, an id the dialog does not have is
    // skipped.
    if (!icon) return;
    for (int id : buttons)
        if (CWnd* button = dialog.GetDlgItem(id))
            button->SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
}

bool ChooseSurveyFile(CWnd* parent, std::string& path)
{
    CFileDialog dlg(TRUE, "kvt", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, "KVT files (*.kvt;*.svy)|*.kvt;*.svy||",
                    parent);
    // On cancel the caller's path stays as it was, whereas ChooseResultFile empties it.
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
    // "/a/out.txt" becomes "/a/out.kvt"; in "/a.b/out" the last dot lies before the last slash, so
    // the name becomes "/a.b/out.kvt".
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
    // Asking for record number "records", one past the last when counted from 0, gives the place
    // where a channel's values stop. The largest of these is the least length the file may have;
    // without channels it stays 0.
    for (int c = 0; c < file.GetChannelNumber(); ++c) end = std::max<std::int64_t>(end, file.GetOffset(c, 0, records));
    try {
        // A length that cannot be read ends like a file that is too short: the exception is
        // swallowed and the code below closes the file.
        if (file.file.GetLength() >= end) return true;
    } catch (const CFileException&) {
    }
    file.CloseCurFile();
    return false;
}

bool StartResultData(CKVFileUtil& out)
{
    try {
        // The sections go out in this order and the first failure stops the rest. Only an
        // exception is shown here; a step that returns false adds no message.
        return out.SaveProfileStructure() && out.SaveChannelStructure() && out.StartWriteData();
    } catch (const CFileException& e) {
        AfxMessageBox(e.GetErrorMessage(), MB_OK | MB_ICONERROR);
        return false;
    }
}

bool EndResultData(CKVFileUtil& out)
{
    bool ok = false;
    try {
        ok = out.EndWriteData() != 0;
    } catch (const CFileException& e) {
        AfxMessageBox(e.GetErrorMessage(), MB_OK | MB_ICONERROR);
    }
    // CloseCurFile stands first so that the file is closed even when ending the data failed; with
    // ok in front, && would skip the close.
    return out.CloseCurFile() && ok;
}

bool SameFile(const std::string& a, const std::string& b)
{
    if (a == b) return true;
    struct stat sa {
    }, sb{};
    // A path that cannot be looked up, such as a result not yet written, counts as a different
    // file.
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool MoveResultFile(const std::string& from, const std::string& to)
{
    struct stat st { };
    // A missing source or one that is no regular file, such as a folder, is turned down before the
    // target is touched.
    if (from.empty() || to.empty() || ::stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (SameFile(from, to)) return true;
    return kvsys::MoveFileOver(from, to);
}

bool MakeScratchFile(std::string& path)
{
    path.clear();
    std::string folder;
    if (!CUAC::GetUserKavrelTempDirectory(folder) || folder.empty()) return false;
    if (folder.back() != '/') folder += '/';
    std::string pattern = folder + "scratch-XXXXXX";
    // mkstemp writes the unique name over the six X's in place, so it needs a writable buffer that
    // ends in a null. It also creates the file, which reserves the name after the descriptor is
    // closed.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    ::close(fd);
    path = name.data();
    return true;
}

namespace {

// The values as the bytes of the element type; false for a text channel, which takes nothing.
bool convertedBlock(int dataType, const double* values, std::size_t count, std::vector<unsigned char>& bytes)
{
    // T is whatever store returns, so one body serves every numeric type: three values take 6
    // bytes as short and 24 as double. memcpy spares the byte buffer any alignment demands.
    auto fill = [&](auto store) {
        using T = decltype(store(0.0));
        bytes.resize(count * sizeof(T));
        for (std::size_t i = 0; i < count; ++i) {
            const T v = store(values[i]);
            std::memcpy(bytes.data() + i * sizeof(T), &v, sizeof(T));
        }
        return true;
    };
    switch (dataType) {
    case DT_FLOAT: return fill([](double v) { return StoreFloat(v); });
    case DT_DOUBLE: return fill([](double v) { return v; });
    case DT_INT:
    case DT_LONG: return fill([](double v) { return StoreInt32(v); });
    case DT_SHORT: return fill([](double v) { return StoreShort(v); });
    // Both callers answer this false with true and write nothing, so passing over a text channel
    // is no failure.
    default: return false;
    }
}

}  // namespace

bool AppendConverted(CKVFileUtil& out, int dataType, const double* values, std::size_t count)
{
    if (count == 0) return true;
    std::vector<unsigned char> bytes;
    if (!convertedBlock(dataType, values, count, bytes)) return true;
    return out.WriteHuge(bytes.data(), bytes.size()) != 0;
}

bool WriteConverted(CKVFileUtil& out, int chan, int line, const double* values, std::size_t count)
{
    if (count == 0) return true;
    std::vector<unsigned char> bytes;
    // The type comes from the file's own channel here, while AppendConverted relies on the caller
    // to pass the right one.
    if (!convertedBlock(out.GetChannelDataType(chan), values, count, bytes)) return true;
    return out.WriteProfChanDataToFile(bytes.data(), bytes.size(), chan, line, 0) != 0;
}

std::string WithNewTail(const std::string& path, const std::string& tail, bool orEmpty)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    // With the tail "_bin.kvt", "a.b/survey.kvt" gives "a.b/survey_bin.kvt". In "a.b/bare" the dot
    // at 1 lies before the name's start at 4, so the tail is added to the whole path or "" comes
    // back.
    if (dot != std::string::npos && dot >= start) return path.substr(0, dot) + tail;
    return orEmpty ? std::string() : path + tail;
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
