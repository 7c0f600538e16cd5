// Reading side files into a georeference, and writing them for a saved or an existing raster.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "georef_files.h"
#include "image_exporter.h"
#include "kv/core/UAC.h"
#include "kv/ui/commdlg.h"
#include "replace_file.h"

using namespace kvimaging;

namespace {

const char* const kOpenFilter =
    "DEZiz Files (*.map)|*.map|ArcView World Files(*.jgw;*.bpw;*.pgw;*.tfw)|*.jgw;*.bpw;*.pgw;*.tfw|"
    "MapInfo TAB Files(*.TAB)|*.TAB||";

// Finds the raster as named or, failing that, under its file name beside the side file.
bool LocateRaster(std::string& raster, const std::string& sideFolder)
{
    if (IsRegularFile(raster)) return true;
    // The path may come from a Windows program, so a backslash also ends the folder part:
    // "C:\maps\r.jpg" beside "/data/a.map" is looked for as "/data/r.jpg". raster is changed just
    // when that file exists; otherwise it keeps the name to report as missing.
    const std::string there = sideFolder + FileNameOf(raster, true);
    if (!FileNameOf(raster, true).empty() && IsRegularFile(there)) {
        raster = there;
        return true;
    }
    return false;
}

// The folder as shown in a report, without its final slash: "/maps/a.map" gives "/maps". The root
// stays "/", and a bare file name gives ".".
std::string FolderForReport(const std::string& path)
{
    std::string folder = SplitPath(path).folder;
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder.empty() ? std::string(".") : folder;
}

void ShowDamaged(const std::string& file, const std::string& why)
{
    AfxMessageBox("The georeferencing file " + file + " is damaged: " + why + ".", MB_OK | MB_ICONEXCLAMATION);
}

// The whole side file, when it is a readable regular file of at most kSideFileLimit bytes; tooLarge tells a larger
// one, of which nothing is read.
bool ReadSideFile(const std::string& path, std::string& text, bool& tooLarge)
{
    tooLarge = false;
    // The size and type are asked of the open descriptor, so they belong to the same file that is
    // read, even if the path is replaced meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st { };
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && st.st_size > static_cast<off_t>(kSideFileLimit)) {
        tooLarge = true;
        ok = false;
    }
    std::string read;
    if (ok) {
        // One byte past the limit shows a file that grew since it was looked at.
        read.resize(kSideFileLimit + 1);
        std::size_t got = 0;
        // read may return less than asked for, so it is called until 0 marks the end, the buffer
        // is full or an error occurs. A call interrupted by a signal is repeated.
        while (got < read.size()) {
            const ssize_t n = ::read(fd, &read[got], read.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (got > kSideFileLimit) tooLarge = true, ok = false;
        read.resize(got);
    }
    ::close(fd);
    if (ok) text = std::move(read);
    return ok;
}

void ShowUnableToOpen(const std::string& path)
{
    AfxMessageBox("Unable to open file\n" + path, MB_OK | MB_ICONSTOP);
}

}  // namespace

// Picks a reader by extension and replaces *info once the text has been parsed and its extent
// accepted; a refusal leaves the record alone. The result tells apart a cancelled dialog, a
// failure, a complete read and a good side file whose raster is missing.
int ReadMapFile(std::string& file, MapInfo* info)
{
    if (file.empty()) {
        CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kOpenFilter, nullptr);
        dlg.m_ofn.lpstrTitle = "Open Georeferenced File";
        if (dlg.DoModal() != IDOK) return kMapFileCancelled;
        file = dlg.GetPathName();
    }
    if (!info) return kMapFileFailed;
    const PathParts parts = SplitPath(file);
    const std::string ext = Lower(parts.ext);
    const bool world = !ext.empty() && ext.back() == 'w';
    if (ext != "map" && ext != "tab" && !world) return kMapFileFailed;

    std::string text;
    bool tooLarge = false;
    if (!ReadSideFile(file, text, tooLarge)) {
        if (tooLarge)
            ShowDamaged(file, "it is larger than 1 MB, far more than the few lines of a georeference");
        else
            AfxMessageBox("Could not open file!");
        return kMapFileFailed;
    }
    // An extent that is no area of a map is refused with the reason.
    const auto refused = [&](const MapInfo& read) {
        const char* why = ExtentProblem(read);
        if (why) ShowDamaged(file, why);
        return why != nullptr;
    };

    if (ext == "map") {
        // Starting from the caller's record keeps what the text does not give, such as the
        // projection, or the kind in the five-field form. Working on a copy keeps a refused file
        // from leaving half a record.
        MapInfo read = *info;
        if (!ParseMapText(text, read)) return kMapFileFailed;
        if (refused(read)) return kMapFileFailed;
        // A missing raster is no refusal: the extent and the raster's name are still handed over,
        // and the result tells the caller.
        const bool found = LocateRaster(read.rasterFile, parts.folder);
        *info = std::move(read);
        return found ? kMapFileRead : kMapFileRasterMissing;
    }
    if (ext == "tab") {
        MapInfo read = *info;
        std::string name;
        if (!ParseTabText(text, read, name)) return kMapFileFailed;
        if (refused(read)) return kMapFileFailed;
        read.rasterFile = parts.folder + name;
        const bool found = LocateRaster(read.rasterFile, parts.folder);
        *info = std::move(read);
        return found ? kMapFileRead : kMapFileRasterMissing;
    }

    double a = 0, e = 0, c = 0, f = 0;
    if (!ParseWorldText(text, a, e, c, f)) return kMapFileFailed;
    if (a == 0 || e == 0) {
        ShowDamaged(file, "its pixel size is zero");
        return kMapFileFailed;
    }
    // The extent is built from the left edge rightwards and from the top edge downwards, so the
    // pixel width must be positive and the pixel height negative. Zero was ruled out above with
    // its own message.
    if (a < 0 || e > 0) {
        ShowDamaged(file, a < 0 ? "its pixels run from right to left" : "its pixels run from the bottom up");
        return kMapFileFailed;
    }
    std::string raster = parts.folder + parts.title;
    DWORD format = CXIMAGE_FORMAT_UNKNOWN;
    if (ext == "jgw")
        raster += ".jpg", format = CXIMAGE_FORMAT_JPG;
    else if (ext == "bpw")
        raster += ".bmp", format = CXIMAGE_FORMAT_BMP;
    else if (ext == "pgw")
        raster += ".png", format = CXIMAGE_FORMAT_PNG;
    else if (ext == "tfw")
        raster += ".tif", format = CXIMAGE_FORMAT_TIF;
    if (!IsRegularFile(raster)) {
        // A world file gives the size of a pixel but not the number of pixels. Without the raster
        // no extent can be computed, so only the name is stored.
        info->rasterFile = raster;
        return kMapFileRasterMissing;
    }
    CxImage image(raster, format);
    if (!image.IsValid()) {
        // The raster is there: what keeps it from being read is said, not that it is missing.
        const std::string why = image.GetLastError();
        AfxMessageBox("The image file " + raster + " of the georeferencing file " + file + " cannot be read" +
                          (why.empty() ? std::string(".") : ":\n" + why),
                      MB_OK | MB_ICONEXCLAMATION);
        return kMapFileFailed;
    }
    const double w = image.GetWidth(), h = image.GetHeight();
    MapInfo read = *info;
    read.rasterFile = raster;
    // c and f serve as the left and top edges, as FormatWorldFile writes them. With c = 100, f =
    // 400, a = 0.5, e = -0.5 and 400 by 300 pixels, x1 is 300 and y0 is 250.
    read.x0 = c;
    read.x1 = c + w * a;
    read.y1 = f;
    read.y0 = f + h * e;
    read.scale = 1.0;
    if (refused(read)) return kMapFileFailed;
    *info = std::move(read);
    return kMapFileRead;
}

// Asks which side files to write, shows failures at once and reports the successes in one box at
// the end. True means that at least one file was written and none failed; a cancelled format
// dialog gives false.
bool CImageExporter::WriteSideFiles(const std::string& raster)
{
    CGeoFormatDlg formats;
    if (formats.DoModal() != IDOK) return false;
    bool failed = false;
    const PathParts parts = SplitPath(raster);
    MapInfo info;
    info.kind = m_nKind;
    info.x0 = m_x0;
    info.y0 = m_y0;
    info.x1 = m_x1;
    info.y1 = m_y1;
    info.scale = m_scale;
    info.rasterFile = raster;
    info.projection = m_projection;

    bool sized = false;
    if (formats.m_bWorld || formats.m_bTab) {
        // Only the world and TAB files need the pixel size, so the raster is decoded for them
        // alone. The .map line can be written even if the raster cannot be read.
        const CxImage image(raster, FormatOfExtension(Lower(parts.ext)));
        sized = image.IsValid() && image.GetWidth() > 0 && image.GetHeight() > 0;
        m_nWidth = sized ? static_cast<int>(image.GetWidth()) : 0;
        m_nHeight = sized ? static_cast<int>(image.GetHeight()) : 0;
    }

    std::string report;
    if (formats.m_bDeziz) {
        std::string path, ext;
        if (CUAC::BrowseFileToSaveGetExt(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, "DEZiz Files (*.map)|*.map||", path,
                                         parts.title + ".map", ext) &&
            !path.empty()) {
            if (FileNameOf(path).find('.') == std::string::npos && !ext.empty()) path += "." + ext;
            if (ReplaceFile(path, FormatMapLine(info)))
                report += "DEZiz File : " + path + "\nhas been saved in the directory [" + FolderForReport(path) +
                          "]\n\n";
            else {
                failed = true;
                AfxMessageBox("Unable to open file", MB_OK | MB_ICONSTOP);
            }
        }
    }
    if (formats.m_bWorld || formats.m_bTab) {
        const std::string upper = Upper(parts.ext);
        // These formats are refused before the size is looked at, so the user is told about the
        // format and not about an unreadable file.
        if (upper == "ICO" || upper == "MBMP" || upper == "TGA" || upper == "PCX") {
            failed = true;
            AfxMessageBox("The current version of application doesn't support selected \n"
                          "raster format for ArcView world file and MapInfo TAB file.\n"
                          "Please save a raster file as (jpg, bmp, png or tiff format)");
        } else if (!sized) {
            failed = true;
            ShowUnableToOpen(raster);
        } else {
            // Writes one side file beside the raster. On failure it sets failed and returns, so
            // the other file is still tried.
            const auto write = [&](const std::string& path, const std::string& bytes, const char* what) {
                if (!ReplaceFile(path, bytes)) {
                    failed = true;
                    ShowUnableToOpen(path);
                    return;
                }
                report += std::string(what) + FileNameOf(path) + "\nhas been saved in the directory [" +
                          FolderForReport(raster) + "]\n\n";
            };
            if (formats.m_bWorld)
                write(WorldFileName(raster), FormatWorldFile(info, m_nWidth, m_nHeight), "Arcview world File : ");
            if (formats.m_bTab)
                write(TabFileName(raster), FormatTab(info, FileNameOf(raster), m_nWidth, m_nHeight),
                      "MapInfo TAB file : ");
        }
    }
    if (!report.empty()) AfxMessageBox(report);
    return !failed && !report.empty();
}

void SaveMapFile(CWnd* view, std::string& file, MapInfo* info)
{
    CImageExporter exporter(view);
    // Has to be read before file is cleared: an empty name on entry asks for the whole window. The
    // clearing then makes a cancelled dialog hand back an empty name.
    exporter.m_bWholeWindow = file.empty();
    file.clear();
    CRasterTypeDlg type;
    if (type.DoModal() != IDOK) return;
    const int written = exporter.Export();
    if (type.m_nType == 1 && written && info) {
        // WriteSideFiles builds its record from the exporter's members, so they have to be filled
        // first.
        exporter.CopyInfo(*info);
        exporter.WriteSideFiles(exporter.m_strFile);
    }
    file = exporter.m_strFile;
}

bool SaveRasterToMapFile(std::string& rasterFile, MapInfo& info)
{
    // No window is needed, because nothing is drawn: just the side files of an existing raster are
    // written.
    CImageExporter exporter(nullptr);
    exporter.CopyInfo(info);
    return exporter.WriteSideFiles(rasterFile);
}
