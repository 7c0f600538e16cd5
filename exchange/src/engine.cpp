/*
 * Serves the import and export entries of the library, working on a file access object that the
 * host hands in. An import asks for a type, a source and an output name, then lets the reader for
 * that type fill a staged file, which takes the chosen name at Commit after a nonzero result. GPX
 * and IPR sources first become a temporary XYZ text that goes through the ASCII import. RunImport
 * has to set m_scratch and m_cg5 before it calls runner, because the readers are configured from
 * them. An export selects its writer by the file extension, and exceptions from either entry end
 * in a message box and a return of 0.
 */
#include "kv/exchange/engine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>

#include "kv/core/KVFileUtil.h"
#include "kv/core/UAC.h"
#include "kv/exchange/ascii_reader.h"
#include "kv/exchange/binary_import.h"
#include "kv/exchange/cg3_reader.h"
#include "kv/exchange/excel_export.h"
#include "kv/exchange/gbn_export.h"
#include "kv/exchange/gbn_import.h"
#include "kv/exchange/gpx_converter.h"
#include "kv/exchange/import_output.h"
#include "kv/exchange/ipr_reader.h"
#include "kv/exchange/kvt_export.h"
#include "kv/exchange/staged_file.h"
#include "kv/exchange/xyz_export.h"
#include "kv/exchange/zqf_reader.h"
#include "kv/prompt.h"
#include "kv/sys/file_dialog.h"
#include "kv/sys/folders.h"

using namespace kvx;

namespace {
// The list's id 4084 appears again in the message map and in DoDataExchange, so the three must
// change together. CBS_SIMPLE matters too: a combo box sends CBN_DBLCLK only in that style, and
// OnListDblClk depends on it.
const KVDialogResource
    formatsDialog({IDD_IMPORT_FORMATS,
                   "Import Formats",
                   186,
                   126,
                   "MS Sans Serif",
                   8,
                   DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                   {
                       {4084, KVCtl::ComboBox, "", 7, 7, 118, 112, CBS_SIMPLE | WS_VSCROLL | WS_TABSTOP},
                       {IDOK, KVCtl::PushButton, "OK", 129, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
                       {IDCANCEL, KVCtl::PushButton, "Cancel", 129, 24, 50, 14, WS_TABSTOP},
                   }});

// The id travels as item data of the list row and comes back as the format that runner switches
// on. The filter is a run of "text|pattern|" pairs closed by one more bar, so a row with two
// choices holds four parts.
struct FormatRow {
    int id;
    const char* label;
    const char* filter;
};
// The listed types, in the order of the list.
const FormatRow kFormats[] = {
    {IF_ASCII_XYZ, "ASCII XYZ",
     "ASCII Files (*.asc; *.xyz; *.dat; *.txt)|*.asc;*.xyz;*.dat;*.txt|All Files (*.*)|*.*||"},
    {IF_ASCII_CSV, "ASCII CSV", "CSV files (*.csv)|*.csv|All Files (*.*)|*.*||"},
    {IF_ASCII_OXM, "ASCII OXM", "ASCII Files (*.txt; *stn)|*.txt; *.stn|All Files (*.*)|*.*||"},
    {IF_BINARY_XYZ, "Binary XYZ", "Binary XYZ Files (*.*)|*.*||"},
    {IF_GBN, "Geosoft GBN", "Geosoft GBN files (*.gbn)|*.gbn*||"},
    {IF_CG3, "Scintrex CG3", "Scintrex CG3 dump (*.dmp; *.raw)|*.dmp;*.raw||"},
    {IF_CG5, "Scintrex CG5", "Scintrex CG5 dump (*.dmp; *.raw)|*.dmp;*.raw||"},
    {IF_IPR12, "Scintrex IPR_12", "Scintrex IPR dump (*.dmp; *.raw; *.IGS)|*.dmp;*.raw;*.IGS||"},
    {IF_SEASPY, "SeaSPY(Marine Magnetics)", "SeaSPY Files (*.mag)|*.mag|All Files (*.*)|*.*||"},
    {IF_LUMO, "Lumo", "ZQF files (*.p*)|*.p*|All Files (*.*)|*.*||"},
    {IF_GPX, "GPS Exchange Format(GPX)", "GPX file(*.gpx)|*.gpx||"},
};
// IF_EXCEL has no row in kFormats, so the list does not offer it and SourceFilter answers for it
// from here.
constexpr const char* kExcelFilter = "ASCII Files (Microsoft Excel Files (*.xls)|*.xls||";
// Each extension offered here needs a case in ExportKind; one that is missing there ends
// ExportFile with 0 and no file.
constexpr const char* kExportFilter =
    "KVT files (*.kvt)|*.kvt|XYZ ASCII File (*.xyz)|*.xyz|ASCII File (*.txt)|*.txt|Microsoft Excel Files "
    "(*.xls)|*.xls|Geosoft GBN files (*.gbn)|*.gbn*||";

// Whether the file name (not the folders) holds a dot.
bool nameHasDot(const std::string& path)
{
    return KVFileNameOf(path).find('.') != std::string::npos;
}

// Changes only a to z and does not consult the locale, so bytes of accented or multi-byte
// characters pass through as they are.
std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Every failure inside an entry ends in a box with its text: the caller unloads the library right after.
template <class Body>
int guarded(Body body)
{
    // std::bad_alloc derives from std::exception, so its handler has to stand first to be reached.
    // After any of the boxes control falls out of the try block to the common return of 0, which
    // callers also get for a cancelled dialog.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        AfxMessageBox("Not enough memory.", MB_OK | MB_ICONSTOP);
    } catch (const std::exception& e) {
        AfxMessageBox(e.what(), MB_OK | MB_ICONSTOP);
    } catch (...) {
        AfxMessageBox("The operation failed for an unknown reason.", MB_OK | MB_ICONSTOP);
    }
    return 0;
}
}  // namespace

// ------------------------------------------------------------------------------------------------ formats dialog

BEGIN_MESSAGE_MAP(CImportFormatsDlg, CDialog)
ON_CONTROL(CBN_DBLCLK, 4084, &CImportFormatsDlg::OnListDblClk)
END_MESSAGE_MAP()

CImportFormatsDlg::CImportFormatsDlg() : CDialog(IDD_IMPORT_FORMATS, nullptr)
{
}

// m_list is usable only once this has run, which happens inside the base class's OnInitDialog.
void CImportFormatsDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, 4084, m_list);
}

BOOL CImportFormatsDlg::OnInitDialog()
{
    // Must come before the list is filled, since it is the step that attaches m_list to its
    // control.
    CDialog::OnInitDialog();
    int at = 0;
    for (const auto& f : kFormats) {
        // The id is attached to the index that InsertString reports, so label and id stay together
        // wherever the row lands.
        const int index = m_list.InsertString(at++, f.label);
        m_list.SetItemData(index, static_cast<DWORD_PTR>(f.id));
    }
    // With the first row selected, pressing OK straight away means ASCII XYZ.
    m_list.SetCurSel(0);
    return TRUE;
}

void CImportFormatsDlg::OnOK()
{
    const int selected = m_list.GetCurSel();
    // Without a selection the dialog simply stays open. Otherwise the format is read from the list
    // before EndDialog, while the control still exists.
    if (selected < 0) return;
    m_format = static_cast<int>(m_list.GetItemData(selected));
    EndDialog(IDOK);
}

void CImportFormatsDlg::OnListDblClk()
{
    OnOK();
}

// ------------------------------------------------------------------------------------------------ engine

CRazIdiEngine::~CRazIdiEngine() = default;

// An id that is in neither kFormats nor the Excel case yields an empty filter, not an error.
std::string CRazIdiEngine::SourceFilter(int format)
{
    if (format == IF_EXCEL) return kExcelFilter;
    for (const auto& f : kFormats)
        if (f.id == format) return f.filter;
    return {};
}

// Swaps the source's extension for .kvt, so "line7.xyz" gives "line7.kvt"; a source without a dot
// just gets .kvt added. For IF_LUMO the old extension is kept in the name: "day.p01" gives
// "dayp01.kvt" and "day.p02" gives "dayp02.kvt", so sources that differ only in extension do not
// propose the same output.
std::string CRazIdiEngine::ProposeOutputName(const std::string& source, int format)
{
    const auto dot = source.rfind('.');
    if (dot == std::string::npos) return source + ".kvt";
    const std::string stem = source.substr(0, dot);
    if (format == IF_LUMO) return stem + source.substr(dot + 1) + ".kvt";
    return stem + ".kvt";
}

// Maps an extension, in either case and without its dot, to the number ExportFile switches on:
// "xyz" gives 1, "Xls" gives 3. An unknown or empty extension gives -1, which ExportFile turns
// into a plain 0.
int CRazIdiEngine::ExportKind(const std::string& extension)
{
    const std::string e = upper(extension);
    if (e == "SVY" || e == "KVT") return 0;
    if (e == "ASC" || e == "XYZ" || e == "DAT" || e == "DMP" || e == "TXT") return 1;
    if (e == "XLS") return 3;
    if (e == "GBN") return 4;
    return -1;
}

// Reduces the outcome to 0 or 1. A cancel in either dialog returns 0 without a message.
int CRazIdiEngine::ImportFile(std::string* path, HWND owner)
{
    CImportFormatsDlg formats;
    if (formats.DoModal() != IDOK) return 0;
    const int format = formats.GetFormat();

    KVFileDialogRequest request;
    request.open = true;
    request.owner = owner;
    request.title = "Import file";
    request.filter = SourceFilter(format);
    request.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!KVRunFileDialog(request) || request.paths.empty()) return 0;
    const std::string source = request.paths.front();

    if (format == IF_UNDEFINED) {
        AfxMessageBox("File type is undefined");
        return 0;
    }
    return RunImport(source, format, path, owner) ? 1 : 0;
}

// The name goes into *path before the outcome is known, and it stays there after a cancel or a
// failure. Callers may take it for a finished survey only when the result is nonzero. A null path
// is allowed and uses a local string instead.
int CRazIdiEngine::RunImport(const std::string& source, int format, std::string* path, HWND owner)
{
    std::string dummy;
    std::string& out = path ? *path : dummy;
    out = ProposeOutputName(source, format);
    std::string chosen, extension;
    for (;;) {
        // A refused replacement comes back here with the completed name as the new proposal, so
        // "line7" is offered again as "line7.kvt". Only cancelling the dialog leaves the loop
        // without a name.
        if (!CUAC::BrowseFileToSaveGetExt(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, "KVT files (*.kvt)|*.kvt|", chosen,
                                          out, extension))
            return 0;
        out = chosen;
        if (nameHasDot(out)) break;
        out += ".kvt";
        // The name the user typed did not show the extension: ask about the file that would be replaced.
        if (CUAC::ConfirmReplace(out)) break;
    }
    // CG5 sources share ImportAscii with the other text types; this flag is how that method can
    // still tell them apart.
    m_cg5 = format == IF_CG5 ? 1 : 0;

    CImportScratch scratch;
    if (!scratch.Create()) return 0;
    m_scratch = scratch.Path();
    // Declared after scratch and before closer, so on every exit the survey file is closed first,
    // then the staged file goes, and the scratch folder last.
    CStagedFile staged(out);
    if (!staged.Create(false)) {
        AfxMessageBox("The survey file " + out + " cannot be created.");
        return 0;
    }
    // The file access object lets the half-written file go on every path, a thrown one included.
    struct Closer {
        CKVFileUtil* file;
        ~Closer() { file->CloseCurFile(); }
    } closer{m_file};
    const int result = runner(format, source, staged.Path(), owner);
    // The survey has to be closed before Commit puts it under its final name. The closer calls
    // CloseCurFile once more on return, so that call must stay harmless when repeated.
    m_file->CloseCurFile();
    if (!result) return 0;
    if (!staged.Commit()) {
        AfxMessageBox("The survey file " + out + " could not be written.");
        return 0;
    }
    return result;
}

// Output is the staged path, not the name the user chose. A result of 0 makes RunImport return
// without Commit, so an unknown format leaves the chosen file as it was.
int CRazIdiEngine::runner(int format, const std::string& source, const std::string& output, HWND owner)
{
    switch (format) {
    case IF_ASCII_XYZ:
    case IF_ASCII_CSV:
    case IF_CG5:
    case IF_ASCII_OXM: return ImportAscii(source, output, owner);
    case IF_GBN: {
        CGbnFileRead reader;
        reader.path = source;
        reader.scratchFolder = m_scratch;
        if (!m_file->SetFileName(output, SVY_CREATE, owner)) return 0;
        return reader.Import(m_file);
    }
    case IF_EXCEL: return 0;
    case IF_SEASPY: return ImportSeaSpy(source, output, owner);
    case IF_BINARY_XYZ: return ImportBinaryXYZ(source, output, owner);
    case IF_CG3: return ImportCG3(source, output, owner);
    case IF_LUMO: return ImportZqf(source, output, owner);
    case IF_GPX: return ImportGpx(source, output, owner);
    case IF_IPR12: return ImportIPR(source, output, owner);
    default: return 0;
    }
}

// The conversion has already run when this is entered, because its result is passed as an
// argument. A result of 0 skips the import, and the temporary text is removed in both cases.
int CRazIdiEngine::importConverted(const std::string& xyz, int converted, const std::string& output, HWND owner)
{
    const int result = converted ? ImportAscii(xyz, output, owner) : 0;
    std::remove(xyz.c_str());
    return result;
}

int CRazIdiEngine::ImportSeaSpy(const std::string& source, const std::string& output, HWND owner)
{
    CAsciiFileReader reader;
    reader.csv = 0;
    reader.scratchFolder = m_scratch;
    // The source is checked before SetFileName, so one in the wrong format is turned down before a
    // survey is created.
    if (!reader.OpenSeaSpyFile(source)) {
        AfxMessageBox("Wrong SeaSPY(Marine magnetics) data format !");
        return 0;
    }
    if (!m_file->SetFileName(output, SVY_CREATE, owner)) return 0;
    return reader.ImportSeaSpy(m_file);
}

int CRazIdiEngine::ImportBinaryXYZ(const std::string& source, const std::string& output, HWND owner)
{
    CBinaryFileRead reader;
    reader.source = source;
    reader.scratchFolder = m_scratch;
    if (!m_file->SetFileName(output, SVY_CREATE, owner)) return 0;
    return reader.Import(m_file, owner);
}

int CRazIdiEngine::ImportCG3(const std::string& source, const std::string& output, HWND owner)
{
    CCG3DumpReader reader;
    reader.SetFileName(source);
    reader.scratchFolder = m_scratch;
    if (!m_file->SetFileName(output, SVY_CREATE, owner)) return 0;
    return reader.Import(m_file);
}

int CRazIdiEngine::ImportZqf(const std::string& source, const std::string& output, HWND owner)
{
    if (!m_file->SetFileName(output, SVY_CREATE, owner)) return 0;
    CZqfFileRead reader(source, output);
    return reader.LoadFile(m_file, owner);
}

int CRazIdiEngine::ImportGpx(const std::string& source, const std::string& output, HWND owner)
{
    const std::string xyz = m_scratch + "/GPX_temp.xyz";
    // The temporary name ends in "xyz", which makes ImportAscii read it with csv set to 0.
    return importConverted(xyz, CGpxConverter().ConvertToXyz(source, xyz), output, owner);
}

int CRazIdiEngine::ImportIPR(const std::string& source, const std::string& output, HWND owner)
{
    const std::string xyz = m_scratch + "/IPR_temp.xyz";
    return importConverted(xyz, CIpr12DumpReader().ConvertToXYZ(source, xyz), output, owner);
}

int CRazIdiEngine::ImportAscii(const std::string& source, const std::string& output, HWND owner)
{
    CAsciiFileReader reader;
    // The last three characters of the name decide this, not the type picked in the list: "a.CSV"
    // and "a.csv" give 1, "a.txt" gives 0. The size test comes first because size() - 3 would wrap
    // round for a shorter name and substr would throw.
    reader.csv = source.size() >= 3 && upper(source.substr(source.size() - 3)) == "CSV" ? 1 : 0;
    reader.cg5 = m_cg5;
    reader.scratchFolder = m_scratch;
    if (!reader.OpenAsciiFile(source)) return 0;
    if (!m_file->SetFileName(output, SVY_CREATE, owner)) return 0;
    return reader.ImportColumns(m_file);
}

// The existing-file question is asked by the dialog for a name typed with a dot, and by
// ConfirmReplace for one completed here, such as "line7" becoming "line7.kvt".
int CRazIdiEngine::ExportFile(const std::string& baseName, std::string* outputPath, HWND owner)
{
    std::string chosen, extension;
    for (;;) {
        if (!CUAC::BrowseFileToSaveGetExt(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, kExportFilter, chosen, baseName,
                                          extension))
            return 0;
        if (nameHasDot(chosen)) break;
        chosen += "." + extension;
        if (CUAC::ConfirmReplace(chosen)) break;
    }
    const int kind = ExportKind(extension);
    // Only the KVT case fills the string again, so after any other kind of export the caller finds
    // it empty.
    if (outputPath) outputPath->clear();
    switch (kind) {
    case 0: {
        const int result = CExportToKVTFile(m_file, chosen, owner).Export();
        if (outputPath) *outputPath = chosen;
        return result;
    }
    case 1: return CExportToXYZFile(m_file, chosen, owner).ExportToXYZFile();
    case 3: return CExportToExcel(m_file, chosen, owner).Export();
    case 4: return CExportToGbnFile(m_file, chosen, owner).Export();
    default: return 0;
    }
}

// ------------------------------------------------------------------------------------------------ entries

static_assert(std::is_same_v<decltype(&Import_Data_File), KVImportDataFileProc>);
// A changed parameter list in an entry stops the build here, before a caller using the pointer
// type could pass the wrong arguments.
static_assert(std::is_same_v<decltype(&Export_Data_File), KVExportDataFileProc>);

// The "C" linkage fixes only the exported name. The std::string parameters still require host and
// library to be built with the same string layout.
extern "C" int Import_Data_File(CKVFileUtil* fileAccess, std::string* path, HWND owner)
{
    if (!fileAccess) return 0;
    return guarded([&] {
        CRazIdiEngine engine(fileAccess);
        return engine.ImportFile(path, owner);
    });
}

extern "C" int Export_Data_File(CKVFileUtil* fileAccess, std::string baseName, std::string* lastSaveAsName, HWND owner)
{
    // Checked outside guarded, so a null object gives 0 without a box.
    if (!fileAccess) return 0;
    return guarded([&] {
        CRazIdiEngine engine(fileAccess);
        return engine.ExportFile(baseName, lastSaveAsName, owner);
    });
}
