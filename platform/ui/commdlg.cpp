// The common dialogs through the prompt service, and the service of a desktop program over Qt.
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <cmath>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "kv/prompt.h"
#include "kv/sys/folders.h"
#include "kv/sys/modal.h"
#include "kv/ui/commdlg.h"
#include "ui_private.h"

using kvui::FromQ;
using kvui::ToQ;

namespace {
// Whether a person can see a dialog. The application object must exist before the platform name is
// asked for.
bool interactive()
{
    kvui::EnsureApp();
    const QString p = QGuiApplication::platformName();
    return p != "offscreen" && p != "minimal";
}

QWidget* ownerWidget(CWnd* parent)
{
    return kvui::DialogOwner(parent);
}

// Asks the modal hook; without one, runs real (shown only with a display).
template <class Real>
INT_PTR runModal(const char* kind, void* object, const std::string& caption, Real real)
{
    // The hook gets the dialog as an untyped pointer, and the kind string tells it which class
    // stands behind it.
    KVModalRequest r;
    r.kind = kind;
    r.object = object;
    r.caption = caption;
    std::intptr_t answer = IDCANCEL;
    // Any answer but IDOK counts as a cancel, so callers of runModal see only two results. A hook
    // that answers also bypasses the display check and the real dialog.
    if (KVAskModalHook(r, answer)) return answer == IDOK ? IDOK : IDCANCEL;
    if (!interactive()) {
        std::fprintf(stderr, "%s dialog cancelled: no display to show it on\n", kind);
        return IDCANCEL;
    }
    return real() ? IDOK : IDCANCEL;
}

bool exists(const std::string& path)
{
    // The overload with an error code does not throw; a path that can't be examined counts as
    // absent.
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}
}  // namespace

// ---------------------------------------------------------------------------------------- file dialog

CFileDialog::CFileDialog(BOOL open, const char* defaultExt, const char* fileName, DWORD flags, const char* filter,
                         CWnd* parent)
    : m_open(open),
      m_defaultExt(defaultExt ? defaultExt : ""),
      m_fileName(fileName ? fileName : ""),
      m_filter(filter ? filter : ""),
      m_parent(parent)
{
    m_ofn.Flags = flags;
}

CFileDialog::~CFileDialog() = default;

// Runs the dialog again until the chosen paths pass the checks or the user cancels. Each round
// builds a new request from the members, so a retry starts with an empty path list and the name
// and filter of the last round. On a cancel m_paths keeps what an earlier run put there.
INT_PTR CFileDialog::DoModal()
{
    for (;;) {
        KVFileDialogRequest r;
        r.open = m_open;
        r.owner = m_parent ? m_parent->GetSafeHwnd() : nullptr;
        r.title = m_ofn.lpstrTitle.empty() ? (m_open ? "Open" : "Save As") : m_ofn.lpstrTitle;
        r.filter = m_filter;
        r.defaultExt = m_defaultExt;
        r.initialFolder = m_ofn.lpstrInitialDir;
        r.fileName = m_fileName;
        r.flags = m_ofn.Flags;
        r.filterIndex = static_cast<int>(m_ofn.nFilterIndex);
        r.okLabel = m_okLabel;
        if (m_ofn.Flags & OFN_SHOWHELP) {
            // The framework's Help command, to the owner (or the main window).
            CWnd* owner = m_parent ? m_parent : AfxGetMainWnd();
            // The owner may be destroyed while the dialog is up. The shared flag outlives it and
            // is tested before the pointer is used; without an owner the help call does nothing.
            auto alive = owner ? owner->KVAdoptedAlive() : nullptr;
            r.help = [owner, alive] {
                constexpr UINT helpCommand = 0xE146;
                if (owner && *alive) owner->SendMessage(WM_COMMAND, helpCommand, 0);
            };
        }
        if (!KVRunFileDialog(r)) return IDCANCEL;
        // Taken over before the checks, so that a retry opens with the filter the user last chose.
        m_ofn.nFilterIndex = static_cast<DWORD>(r.filterIndex);
        m_readOnly = r.readOnly;
        bool again = false;
        for (const std::string& p : r.paths) {
            // When several files were chosen, the first missing one stops the check and the whole
            // choice is asked for again.
            if (m_open && (m_ofn.Flags & OFN_FILEMUSTEXIST) && !exists(p)) {
                MessageBox(r.owner, p + "\nFile not found.\nCheck the file name and try again.", r.title,
                           MB_OK | MB_ICONWARNING);
                again = true;
                break;
            }
            // Any answer but Yes, including a closed box, sends the user back to the dialog
            // instead of replacing the file.
            if (!m_open && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && exists(p) &&
                MessageBox(r.owner, KVFileNameOf(p) + " already exists.\nDo you want to replace it?", "Confirm Save As",
                           MB_YESNO | MB_ICONWARNING) != IDYES) {
                again = true;
                break;
            }
        }
        if (again) {
            // The first chosen path is proposed again. It exists, because only the loop over the
            // paths sets the flag.
            m_fileName = r.paths.front();
            continue;
        }
        m_paths = r.paths;
        return IDOK;
    }
}

std::string CFileDialog::GetPathName() const
{
    // With several files chosen this is the first; the name, extension and title below are derived
    // from it. Before a successful DoModal it is empty.
    return m_paths.empty() ? std::string() : m_paths.front();
}

std::string CFileDialog::GetFileName() const
{
    return KVFileNameOf(GetPathName());
}

std::string CFileDialog::GetFileExt() const
{
    const std::string n = GetFileName();
    // The last dot decides: "a.tar.gz" has the extension "gz" and the title "a.tar". A name
    // without a dot has no extension and is its own title.
    const auto dot = n.find_last_of('.');
    return dot == std::string::npos ? std::string() : n.substr(dot + 1);
}

std::string CFileDialog::GetFileTitle() const
{
    const std::string n = GetFileName();
    const auto dot = n.find_last_of('.');
    return dot == std::string::npos ? n : n.substr(0, dot);
}

std::string CFileDialog::GetFolderPath() const
{
    return m_paths.empty() ? std::string() : KVFolderOf(GetPathName());
}

BOOL CFileDialog::SetControlText(int id, const std::string& text)
{
    // Only the label of the accept button can be changed. It is stored here and takes effect with
    // the next request DoModal builds.
    if (id != IDOK) return FALSE;
    m_okLabel = text;
    return TRUE;
}

POSITION CFileDialog::GetStartPosition() const
{
    // A POSITION holds the index plus one, so that null can mean the end. The first path is
    // therefore 1.
    return m_paths.empty() ? nullptr : reinterpret_cast<POSITION>(std::uintptr_t(1));
}

std::string CFileDialog::GetNextPathName(POSITION& pos) const
{
    // A null position wraps round to the largest index, fails the range test and gives an empty
    // string.
    const std::size_t i = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(pos)) - 1;
    if (i >= m_paths.size()) {
        pos = nullptr;
        return {};
    }
    // With two paths, position 1 returns the first and moves to 2; position 2 returns the second
    // and becomes null, which ends the caller's loop.
    pos = i + 1 < m_paths.size() ? reinterpret_cast<POSITION>(std::uintptr_t(i + 2)) : nullptr;
    return m_paths[i];
}

// ---------------------------------------------------------------------------------------- font dialog

CFontDialog::CFontDialog(const LOGFONT* initial, DWORD flags, CDC*, CWnd* parent) : m_parent(parent)
{
    m_cf.Flags = flags;
    // Without an initial font only the face name is filled in; the other fields keep the defaults
    // of the structure.
    if (initial)
        m_lf = *initial;
    else
        std::strcpy(m_lf.lfFaceName, "MS Sans Serif");
}

CFontDialog::~CFontDialog() = default;

INT_PTR CFontDialog::DoModal()
{
    return runModal("font", static_cast<CFontDialog*>(this), "Font", [this] {
        bool ok = false;
        // A cancel leaves ok false, and the lambda returns before it touches m_lf.
        const QFont chosen = QFontDialog::getFont(&ok, kvui::QtFont(m_lf, 1.0), ownerWidget(m_parent));
        if (!ok) return false;
        // A longer family name is cut to fit the fixed array, with its terminating zero.
        std::snprintf(m_lf.lfFaceName, LF_FACESIZE, "%s", FromQ(chosen.family()).c_str());
        // A negative height means the character height in pixels. A font given in points is
        // converted: 12 points at 96 dpi become 12 * 96 / 72 = 16, stored as -16.
        m_lf.lfHeight = chosen.pixelSize() > 0
                            ? -chosen.pixelSize()
                            : -static_cast<LONG>(std::lround(chosen.pointSizeF() * kvui::ScreenDpi() / 72));
        m_lf.lfWeight = chosen.weight();
        m_lf.lfItalic = chosen.italic();
        m_lf.lfUnderline = chosen.underline();
        m_lf.lfStrikeOut = chosen.strikeOut();
        // The colour is asked for in a second dialog. Cancelling that one keeps the old colour,
        // and the font is still accepted.
        if (m_cf.Flags & CF_EFFECTS) {
            const QColor c = QColorDialog::getColor(QColor(GetRValue(m_cf.rgbColors), GetGValue(m_cf.rgbColors),
                                                           GetBValue(m_cf.rgbColors)),
                                                    ownerWidget(m_parent));
            if (c.isValid()) m_cf.rgbColors = RGB(c.red(), c.green(), c.blue());
        }
        return true;
    });
}

void CFontDialog::GetCurrentFont(LOGFONT* font) const
{
    if (font) *font = m_lf;
}

int CFontDialog::GetSize() const
{
    // The size is in tenths of a point: a height of -16 at 96 dpi gives 16 * 720 / 96 = 120, which
    // is 12 points.
    return static_cast<int>(std::lround(std::abs(m_lf.lfHeight) * 720.0 / kvui::ScreenDpi()));
}

// --------------------------------------------------------------------------------------- colour dialog

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent) : m_parent(parent)
{
    m_cc.Flags = flags;
    m_cc.rgbResult = initial;
}

CColorDialog::~CColorDialog() = default;

INT_PTR CColorDialog::DoModal()
{
    return runModal("color", static_cast<CColorDialog*>(this), "Color", [this] {
        const QColor c = QColorDialog::getColor(QColor(GetRValue(m_cc.rgbResult), GetGValue(m_cc.rgbResult),
                                                       GetBValue(m_cc.rgbResult)),
                                                ownerWidget(m_parent));
        // An invalid colour is how Qt reports a cancel; the result then stays the initial colour.
        if (!c.isValid()) return false;
        m_cc.rgbResult = RGB(c.red(), c.green(), c.blue());
        return true;
    });
}

// --------------------------------------------------------------------------------------- print dialogs

KVPrinterSetup& KVDefaultPrinter()
{
    // One setup serves the whole process. The print and page setup dialogs copy it when they are
    // constructed and write it back on IDOK, so a choice in one becomes the start of the next.
    static KVPrinterSetup printer;
    return printer;
}

namespace {
void fromQt(const QPrinter& p, KVPrinterSetup& s)
{
    // Either the PDF path or the printer name is filled and the other cleared, so a setup never
    // names both targets.
    s.pdfPath = p.outputFormat() == QPrinter::PdfFormat ? FromQ(p.outputFileName()) : std::string();
    s.printerName = p.outputFormat() == QPrinter::PdfFormat ? std::string() : FromQ(p.printerName());
    s.landscape = p.pageLayout().orientation() == QPageLayout::Landscape;
    const QPageSize::PageSizeId id = p.pageLayout().pageSize().id();
    // Only four paper sizes are told apart; any other size, a custom one included, is recorded as
    // A4.
    s.paper = id == QPageSize::Letter  ? DMPAPER_LETTER
              : id == QPageSize::Legal ? DMPAPER_LEGAL
              : id == QPageSize::A3    ? DMPAPER_A3
                                       : DMPAPER_A4;
    s.copies = p.copyCount();
}
}  // namespace

CPrintDialog::CPrintDialog(BOOL printSetupOnly, DWORD flags, CWnd* parent)
    : m_setup(KVDefaultPrinter()), m_setupOnly(printSetupOnly), m_parent(parent)
{
    m_pd.Flags = flags | (printSetupOnly ? PD_PRINTSETUP : 0);
}

CPrintDialog::~CPrintDialog() = default;

INT_PTR CPrintDialog::DoModal()
{
    // The print and the setup variant show the same Qt dialog and differ in the kind and caption
    // given to the hook.
    const INT_PTR r = runModal(m_setupOnly ? "printsetup" : "print", static_cast<CPrintDialog*>(this),
                               m_setupOnly ? "Print Setup" : "Print", [this] {
                                   QPrinter printer(QPrinter::HighResolution);
                                   QPrintDialog d(&printer, ownerWidget(m_parent));
                                   d.setMinMax(m_pd.nMinPage, m_pd.nMaxPage);
                                   if (d.exec() != QDialog::Accepted) return false;
                                   fromQt(printer, m_setup);
                                   // The page numbers are written only when the user chose a
                                   // range; otherwise the from and to fields stay as the caller
                                   // set them.
                                   if (d.printRange() == QAbstractPrintDialog::PageRange) {
                                       m_pd.Flags |= PD_PAGENUMS;
                                       m_pd.nFromPage = static_cast<WORD>(d.fromPage());
                                       m_pd.nToPage = static_cast<WORD>(d.toPage());
                                   }
                                   m_pd.nCopies = static_cast<WORD>(printer.copyCount());
                                   return true;
                               });
    // An IDOK from the hook stores m_setup as well, with whatever the hook changed in it.
    if (r == IDOK) KVDefaultPrinter() = m_setup;
    return r;
}

CDC* CPrintDialog::GetPrinterDC() const
{
    // The caller owns the returned context and must delete it. If the printer can't be opened the
    // result is null and nothing is left to free.
    auto* dc = new CDC;
    if (!dc->CreatePrinterDC(m_setup)) {
        delete dc;
        return nullptr;
    }
    return dc;
}

CPageSetupDialog::CPageSetupDialog(DWORD flags, CWnd* parent) : m_setup(KVDefaultPrinter()), m_parent(parent)
{
    m_psd.Flags = flags;
}

CPageSetupDialog::~CPageSetupDialog() = default;

namespace {
// Units of a page setup per millimetre.
double unitsPerMm(DWORD flags)
{
    // Hundredths of a millimetre are the fallback when the flag for inches is missing, so flags
    // with no unit are usable too. The factor for thousandths of an inch is about 39.37.
    return flags & PSD_INTHOUSANDTHSOFINCHES ? 1000.0 / 25.4 : 100.0;
}
QSizeF paperMm(int paper)
{
    // Sizes are width by height in portrait. An unknown paper is treated as A4, as in qtPaper and
    // fromQt, so the three must be extended together.
    switch (paper) {
    case DMPAPER_LETTER: return {215.9, 279.4};
    case DMPAPER_LEGAL: return {215.9, 355.6};
    case DMPAPER_A3: return {297.0, 420.0};
    default: return {210.0, 297.0};
    }
}
QPageSize::PageSizeId qtPaper(int paper)
{
    return paper == DMPAPER_LETTER  ? QPageSize::Letter
           : paper == DMPAPER_LEGAL ? QPageSize::Legal
           : paper == DMPAPER_A3    ? QPageSize::A3
                                    : QPageSize::A4;
}
}  // namespace

POINT KVPaperSize(int paper, bool landscape, DWORD flags)
{
    const QSizeF mm = paperMm(paper);
    const double k = unitsPerMm(flags);
    // Letter paper is 215.9 by 279.4 mm, which gives 8500 by 11000 in thousandths of an inch and
    // 21590 by 27940 in hundredths of a millimetre. Landscape swaps the two.
    const LONG w = static_cast<LONG>(std::lround(mm.width() * k)), h = static_cast<LONG>(std::lround(mm.height() * k));
    return landscape ? POINT{h, w} : POINT{w, h};
}

KVPageLayout CPageSetupDialog::KVLayout() const
{
    // The margins leave in millimetres whatever unit the flags name; KVSetLayout is the inverse.
    KVPageLayout l;
    l.paper = m_setup.paper;
    l.landscape = m_setup.landscape;
    const double k = unitsPerMm(m_psd.Flags);
    l.left = m_psd.rtMargin.left / k;
    l.top = m_psd.rtMargin.top / k;
    l.right = m_psd.rtMargin.right / k;
    l.bottom = m_psd.rtMargin.bottom / k;
    return l;
}

void CPageSetupDialog::KVSetLayout(const KVPageLayout& l)
{
    m_setup.paper = l.paper;
    m_setup.landscape = l.landscape;
    // If the caller named no unit, one is fixed in the flags here. It is the unit that unitsPerMm
    // already assumed, so existing margins keep their meaning.
    if (!(m_psd.Flags & (PSD_INTHOUSANDTHSOFINCHES | PSD_INHUNDREDTHSOFMILLIMETERS)))
        m_psd.Flags |= PSD_INHUNDREDTHSOFMILLIMETERS;
    const double k = unitsPerMm(m_psd.Flags);
    // A margin of 25.4 mm becomes 1000 in thousandths of an inch or 2540 in hundredths of a
    // millimetre.
    const auto scaled = [k](double v) {
        return static_cast<LONG>(std::lround(v * k));
    };
    m_psd.rtMargin = RECT{scaled(l.left), scaled(l.top), scaled(l.right), scaled(l.bottom)};
    // The paper size is always derived from the paper and orientation, and never kept separately,
    // so a value written to it directly is lost at the next call.
    m_psd.ptPaperSize = KVPaperSize(l.paper, l.landscape, m_psd.Flags);
}

void CPageSetupDialog::GetMargins(RECT* margins, RECT* minMargins) const
{
    // Either pointer may be null when the caller wants only the other rectangle.
    if (margins) *margins = m_psd.rtMargin;
    if (minMargins) *minMargins = m_psd.rtMinMargin;
}

INT_PTR CPageSetupDialog::DoModal()
{
    // The paper and margins shown are the program's; the units are settled before anyone looks.
    KVSetLayout(KVLayout());
    const INT_PTR r = runModal("pagesetup", static_cast<CPageSetupDialog*>(this), "Page Setup", [this] {
        const KVPageLayout shown = KVLayout();
        QPrinter printer(QPrinter::HighResolution);
        // Qt gets the layout in millimetres, the unit KVLayout returns, so the caller's choice of
        // units does not matter here.
        printer.setPageLayout(QPageLayout(QPageSize(qtPaper(shown.paper)),
                                          shown.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                          QMarginsF(shown.left, shown.top, shown.right, shown.bottom),
                                          QPageLayout::Millimeter));
        QPageSetupDialog d(&printer, ownerWidget(m_parent));
        if (d.exec() != QDialog::Accepted) return false;
        // This settles the paper and orientation in m_setup first, because the layout built below
        // reads them from there.
        fromQt(printer, m_setup);
        const QMarginsF m = printer.pageLayout().margins(QPageLayout::Millimeter);
        KVPageLayout chosen;
        chosen.paper = m_setup.paper;
        chosen.landscape = m_setup.landscape;
        chosen.left = m.left();
        chosen.top = m.top();
        chosen.right = m.right();
        chosen.bottom = m.bottom();
        // Converts the millimetres back to the caller's units and recomputes the paper size for
        // the chosen paper.
        KVSetLayout(chosen);
        return true;
    });
    // What a responder changed is brought to the units too (the paper size follows the paper).
    KVSetLayout(KVLayout());
    // Only the paper and printer setup becomes the default for later dialogs; the margins stay
    // with this object.
    if (r == IDOK) KVDefaultPrinter() = m_setup;
    return r;
}

// ------------------------------------------------------------------------------------- prompt service

namespace {
bool wildcard(const std::string& name)
{
    return name.find_first_of("*?") != std::string::npos;
}

// Lists folders and executable files only while the executables' filter is chosen.
class ExecutableFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // Set through setActive, because the rows must be filtered again whenever it changes.
    bool active = false;
    void setActive(bool on)
    {
        // Filtering the listing again is work for every row, so an unchanged state returns early.
        if (on == active) return;
        active = on;
        invalidateFilter();
    }
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        if (!active) return true;
        auto* fs = qobject_cast<QFileSystemModel*>(sourceModel());
        // With a source that is no file system model nothing can be judged, and every row is kept.
        if (!fs) return true;
        const QModelIndex i = fs->index(row, 0, parent);
        // Folders stay visible, or the user could not navigate to the executables below them.
        if (fs->isDir(i)) return true;
        const QFileInfo info = fs->fileInfo(i);
        // A file counts if it has the execute permission or ends in "exe" in any letter case, so
        // Windows programs lying in a folder are listed too.
        return info.isExecutable() || info.suffix().compare("exe", Qt::CaseInsensitive) == 0;
    }
};

class QtFileService : public KVFileDialogService {
public:
    bool Run(KVFileDialogRequest& r) override
    {
        // Checked here because the dialog function itself would wait for a user even where nothing
        // is visible. The notice on stderr leaves a trace of the cancelled dialog.
        if (!interactive()) {
            std::fprintf(stderr, "%s dialog \"%s\" cancelled: no display to show it on\n", r.open ? "Open" : "Save",
                         r.title.c_str());
            return false;
        }
        return KVShowQtFileDialog(r);
    }
};
}  // namespace

// Builds a Qt file dialog from the request, runs it and writes the answer back into the same
// request. On a cancel it returns false with the request unchanged. It doesn't test for a display
// itself.
bool KVShowQtFileDialog(KVFileDialogRequest& r)
{
    kvui::EnsureApp();
    QStringList filters;
    // Runs parallel to filters: entry i tells whether filter i is one for executables, so both
    // lists must grow together.
    std::vector<bool> executables;
    for (const KVFileFilter& f : r.Filters()) {
        QString patterns;
        bool exe = false;
        for (const std::string& p : f.patterns) {
            // One "*.exe" among the patterns, in any letter case, marks the whole filter.
            exe = exe || QString::fromStdString(p).compare("*.exe", Qt::CaseInsensitive) == 0;
            patterns += (patterns.isEmpty() ? "" : " ") + ToQ(p);
        }
        // The description carries its patterns already in most tables; Qt reads those in brackets.
        QString d = ToQ(f.description);
        // A description "Text (*.txt)" is cut to "Text" and gets its brackets back from the
        // pattern list, so the patterns are not shown twice. One without a bracket is kept whole.
        d = d.left(d.indexOf('(') < 0 ? d.size() : d.indexOf('(')).trimmed();
        // Programs here have no ".exe": that filter lists every file and keeps the executable ones.
        filters << d + " (" + (exe ? QString("*") : patterns) + ")";
        executables.push_back(exe);
    }
    QFileDialog d(ownerWidget(CWnd::FromHandle(r.owner)), ToQ(r.title), ToQ(r.initialFolder), QString());
    // The proxy model, the search for child widgets and the extra grid row below need Qt's own
    // widgets, which a native dialog does not offer.
    d.setOption(QFileDialog::DontUseNativeDialog);
    auto* exeFilter = new ExecutableFilter(&d);
    d.setProxyModel(exeFilter);
    d.setNameFilters(filters);
    // Switches the proxy according to the chosen filter text; a text that isn't in the list turns
    // it off. The references stay valid because the dialog runs and ends within this function.
    auto follow = [&d, &filters, &executables, exeFilter](const QString& chosen) {
        const qsizetype i = filters.indexOf(chosen);
        exeFilter->setActive(i >= 0 && executables[static_cast<std::size_t>(i)]);
    };
    QObject::connect(&d, &QFileDialog::filterSelected, &d, follow);
    // The request counts filters from 1, so 2 selects filters[1]. Zero or a number past the end
    // leaves Qt's own first choice.
    if (r.filterIndex >= 1 && r.filterIndex <= filters.size()) d.selectNameFilter(filters[r.filterIndex - 1]);
    // Called by hand for the filter the dialog opens with, since the signal stands for a choice
    // made by the user.
    follow(d.selectedNameFilter());
    d.setAcceptMode(r.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // An open dialog takes names of files that do not exist unless they must.
    d.setFileMode(r.open ? (r.flags & OFN_ALLOWMULTISELECT ? QFileDialog::ExistingFiles
                            : r.flags & OFN_FILEMUSTEXIST  ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile)
                         : QFileDialog::AnyFile);
    // The layer asks about replacing a file itself.
    d.setOption(QFileDialog::DontConfirmOverwrite);
    // Qt appends this suffix to a typed name that has none.
    if (!r.defaultExt.empty()) d.setDefaultSuffix(ToQ(r.defaultExt));
    // A name with wildcards is a pattern, not a file to propose.
    if (!r.fileName.empty() && !wildcard(kvui::FromQ(QFileInfo(ToQ(r.fileName)).fileName()))) {
        d.selectFile(ToQ(r.fileName));
        // The proposed name shows selected in the name field, which has the focus, so that typing replaces it;
        // once more when the folder's listing has come in (the dialog then fills the field again).
        if (auto* name = d.findChild<QLineEdit*>("fileNameEdit")) {
            auto select = [name] {
                // The field counts as modified once the user has typed in it; selecting the text
                // then would let the next key wipe out the input.
                if (name->isModified()) return;
                name->setFocus(Qt::OtherFocusReason);
                name->selectAll();
            };
            // The timer fires once the dialog's event loop runs. With the field as its context,
            // the call is dropped if the field is gone by then.
            QTimer::singleShot(0, name, select);
            // Later only while the user has neither typed nor gone to another control. The listing may come in
            // before the window is active (a busy machine): the field is then the window's focus still to come.
            auto again = [name, select](const QString&) {
                if (name->window()->focusWidget() == name) select();
            };
            if (auto* fs = d.findChild<QFileSystemModel*>())
                QObject::connect(fs, &QFileSystemModel::directoryLoaded, name, again);
        }
    }
    if (!r.okLabel.empty()) d.setLabelText(QFileDialog::Accept, kvui::PlainLabel(ToQ(r.okLabel)));
    QCheckBox* readOnly = nullptr;
    // The box appears only in an open dialog whose flags do not hide it. Otherwise the pointer
    // stays null and the answer below is false.
    if (r.open && !(r.flags & OFN_HIDEREADONLY)) {
        readOnly = new QCheckBox("Open as &read-only", &d);
        readOnly->setObjectName("kvreadonly");
        readOnly->setChecked(r.flags & OFN_READONLY);
        // The row count is the index of the first free row, so the box goes below everything else
        // and spans all columns.
        if (auto* grid = qobject_cast<QGridLayout*>(d.layout())) grid->addWidget(readOnly, grid->rowCount(), 0, 1, -1);
    }
    if ((r.flags & OFN_SHOWHELP) && r.help)
        if (auto* box = d.findChild<QDialogButtonBox*>()) {
            QPushButton* help = box->addButton(QDialogButtonBox::Help);
            // The callback is copied into the connection, so the button does not depend on the
            // request.
            auto call = r.help;
            QObject::connect(help, &QPushButton::clicked, &d, [call] { call(); });
        }
    if (d.exec() != QDialog::Accepted) return false;
    // Paths are appended, so the caller must pass a request with an empty list.
    for (const QString& f : d.selectedFiles()) r.paths.push_back(FromQ(f));
    // Back to counting from 1. A filter that isn't found gives -1 + 1 = 0, which means no choice.
    r.filterIndex = static_cast<int>(filters.indexOf(d.selectedNameFilter())) + 1;
    r.readOnly = readOnly && readOnly->isChecked();
    return !r.paths.empty();
}

// Routes message prompts and file dialogs to Qt for the whole program. Before this call neither
// the prompt hook nor the file dialog service set below is in place.
void KVInstallQtPromptService(const std::string& appName)
{
    kvui::EnsureApp();
    // The hook outlives this call, so it holds its own copy of the name, used as the caption of
    // prompts that have none.
    KVSetPromptHook([appName](const KVPrompt& p) -> int {
        const std::string caption = p.caption.empty() ? appName : p.caption;
        // With no display the text goes to stderr and the default answer is given at once, so a
        // run without a user does not hang.
        if (!interactive()) {
            std::fprintf(stderr, "%s: %s\n", caption.c_str(), p.text.c_str());
            return KVDefaultAnswer(p.type);
        }
        QMessageBox box(ownerWidget(CWnd::FromHandle(p.owner)));
        box.setWindowTitle(ToQ(caption));
        box.setText(ToQ(p.text));
        switch (p.type & MB_ICONMASK) {
        case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        // Pairs a Qt button with the id the caller expects. The same table creates the buttons,
        // picks the default and translates the answer.
        struct B {
            QMessageBox::StandardButton q;
            int id;
        };
        std::vector<B> buttons;
        switch (p.type & MB_TYPEMASK) {
        case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
        case MB_ABORTRETRYIGNORE:
            buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
            break;
        case MB_YESNOCANCEL:
            buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
        case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
        // An unknown type falls back to a single OK button, so the box can always be closed.
        default: buttons = {{QMessageBox::Ok, IDOK}}; break;
        }
        QMessageBox::StandardButtons set;
        for (const B& b : buttons) set |= b.q;
        box.setStandardButtons(set);
        // The default button is the same answer a run without a display would give.
        const int def = KVDefaultAnswer(p.type);
        for (const B& b : buttons)
            if (b.id == def) box.setDefaultButton(b.q);
        const int pressed = box.exec();
        // exec returns the value of the pressed standard button: Yes comes back as
        // QMessageBox::Yes and leaves here as IDYES.
        for (const B& b : buttons)
            if (b.q == pressed) return b.id;
        // Reached only if the result matches none of the buttons; the caller still gets an id that
        // fits the prompt.
        return KVDefaultAnswer(p.type);
    });
    // The shared pointer hands the service over, so it lives as long as someone holds it.
    KVSetFileDialogService(std::make_shared<QtFileService>());
}
