#pragma once
// The common dialogs (file, font, colour, print, page setup) and the Qt prompt service. Each asks the
// prompt service: a test's responder answers it; a real program shows Qt's dialogs.
#include <string>
#include <vector>

#include "kv/sys/file_dialog.h"
#include "kv/ui/dc.h"
#include "kv/ui/dialog.h"

// Installs the prompt service of a desktop program: message boxes and file dialogs shown with Qt (on
// stderr with the default answer when there is no display). appName is the caption of message boxes.
KV_EXPORT void KVInstallQtPromptService(const std::string& appName);
// Shows Qt's file dialog for a request and waits for it, display or not (the prompt service's file
// dialog): the read-only box (open dialogs without OFN_HIDEREADONLY, ticked with OFN_READONLY; its state
// comes back in readOnly), the Help button (OFN_SHOWHELP), the OK button's label, and filters naming
// "*.exe" listing the executable files. True when the user chose.
KV_EXPORT bool KVShowQtFileDialog(KVFileDialogRequest& request);

struct OPENFILENAME {
    DWORD Flags = 0;
    std::string lpstrTitle;
    std::string lpstrInitialDir;
    DWORD nFilterIndex = 1;
};

class KV_EXPORT CFileDialog {
public:
    using KVModalBase = CFileDialog;
    CFileDialog(BOOL open, const char* defaultExt = nullptr, const char* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                CWnd* parent = nullptr);
    virtual ~CFileDialog();
    // IDOK with the choice, IDCANCEL otherwise. An open dialog that must find its file, and a save dialog
    // about to replace one, ask first (and let the user choose again).
    virtual INT_PTR DoModal();
    std::string GetPathName() const;
    std::string GetFileName() const;
    std::string GetFileExt() const;
    std::string GetFileTitle() const;
    std::string GetFolderPath() const;
    BOOL GetReadOnlyPref() const { return m_readOnly; }
    const std::vector<std::string>& GetPathNames() const { return m_paths; }
    POSITION GetStartPosition() const;
    std::string GetNextPathName(POSITION& pos) const;
    // Relabels a button of the dialog before it runs; only OK (IDOK) can be. FALSE for another id.
    BOOL SetControlText(int id, const std::string& text);
    OPENFILENAME m_ofn;

private:
    bool m_open;
    std::string m_defaultExt, m_fileName, m_filter, m_okLabel;
    CWnd* m_parent;
    std::vector<std::string> m_paths;
    bool m_readOnly = false;
};

constexpr DWORD CF_SCREENFONTS = 0x1, CF_PRINTERFONTS = 0x2, CF_EFFECTS = 0x100, CF_INITTOLOGFONTSTRUCT = 0x40;
struct CHOOSEFONT {
    DWORD Flags = 0;
    COLORREF rgbColors = 0;
    int iPointSize = 0;  // tenths of a point
};

class KV_EXPORT CFontDialog {
public:
    using KVModalBase = CFontDialog;
    explicit CFontDialog(const LOGFONT* initial = nullptr, DWORD flags = CF_EFFECTS | CF_SCREENFONTS,
                         CDC* printer = nullptr, CWnd* parent = nullptr);
    virtual ~CFontDialog();
    virtual INT_PTR DoModal();
    void GetCurrentFont(LOGFONT* font) const;
    std::string GetFaceName() const { return m_lf.lfFaceName; }
    int GetSize() const;
    COLORREF GetColor() const { return m_cf.rgbColors; }
    BOOL IsBold() const { return m_lf.lfWeight >= FW_BOLD; }
    BOOL IsItalic() const { return m_lf.lfItalic; }
    CHOOSEFONT m_cf;
    LOGFONT m_lf;

private:
    CWnd* m_parent;
};

constexpr DWORD CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2, CC_ANYCOLOR = 0x100;
struct CHOOSECOLOR {
    DWORD Flags = 0;
    COLORREF rgbResult = 0;
};

class KV_EXPORT CColorDialog {
public:
    using KVModalBase = CColorDialog;
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);
    virtual ~CColorDialog();
    virtual INT_PTR DoModal();
    COLORREF GetColor() const { return m_cc.rgbResult; }
    void SetCurrentColor(COLORREF c) { m_cc.rgbResult = c; }
    CHOOSECOLOR m_cc;

private:
    CWnd* m_parent;
};

constexpr DWORD PD_ALLPAGES = 0x0, PD_SELECTION = 0x1, PD_PAGENUMS = 0x2, PD_NOSELECTION = 0x4, PD_NOPAGENUMS = 0x8,
                PD_PRINTSETUP = 0x40, PD_RETURNDC = 0x100, PD_USEDEVMODECOPIES = 0x40000;
struct PRINTDLG {
    DWORD Flags = 0;
    WORD nFromPage = 1, nToPage = 1, nMinPage = 1, nMaxPage = 1, nCopies = 1;
};

class KV_EXPORT CPrintDialog {
public:
    using KVModalBase = CPrintDialog;
    explicit CPrintDialog(BOOL printSetupOnly,
                          DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_NOSELECTION,
                          CWnd* parent = nullptr);
    virtual ~CPrintDialog();
    virtual INT_PTR DoModal();
    // A DC on the chosen printer; the caller deletes it.
    CDC* GetPrinterDC() const;
    BOOL CreatePrinterDC(CDC& dc) const { return dc.CreatePrinterDC(m_setup); }
    int GetFromPage() const { return m_pd.nFromPage; }
    int GetToPage() const { return m_pd.nToPage; }
    int GetCopies() const { return m_pd.nCopies; }
    BOOL PrintAll() const { return !(m_pd.Flags & (PD_PAGENUMS | PD_SELECTION)); }
    BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
    PRINTDLG m_pd;
    // The printer chosen (the PDF it writes, its paper and orientation); kept across runs by the program.
    KVPrinterSetup m_setup;
    bool m_setupOnly;

private:
    CWnd* m_parent;
};

// Page setup: sizes and margins in thousandths of an inch or hundredths of a millimetre, as the flags say
// (hundredths of a millimetre when neither is set; the dialog sets the flag of the units it used).
constexpr DWORD PSD_DEFAULTMINMARGINS = 0x0, PSD_MINMARGINS = 0x1, PSD_MARGINS = 0x2, PSD_INTHOUSANDTHSOFINCHES = 0x4,
                PSD_INHUNDREDTHSOFMILLIMETERS = 0x8, PSD_DISABLEMARGINS = 0x10, PSD_DISABLEPRINTER = 0x20,
                PSD_DISABLEORIENTATION = 0x100, PSD_DISABLEPAPER = 0x200;
struct PAGESETUPDLG {
    DWORD Flags = 0;
    POINT ptPaperSize;  // filled in by the dialog
    RECT rtMinMargin{};
    RECT rtMargin{1000, 1000, 1000, 1000};  // the units of Flags
};

// A page as the page setup dialog shows it: the paper (DMPAPER_), its orientation, margins in millimetres.
struct KVPageLayout {
    int paper = DMPAPER_A4;
    bool landscape = false;
    double left = 0, top = 0, right = 0, bottom = 0;
};
// The paper's size in the units of flags (its width and height swapped in landscape).
KV_EXPORT POINT KVPaperSize(int paper, bool landscape, DWORD flags);

class KV_EXPORT CPageSetupDialog {
public:
    using KVModalBase = CPageSetupDialog;
    explicit CPageSetupDialog(DWORD flags = PSD_MARGINS, CWnd* parent = nullptr);
    virtual ~CPageSetupDialog();
    virtual INT_PTR DoModal();
    CSize GetPaperSize() const { return CSize(m_psd.ptPaperSize.x, m_psd.ptPaperSize.y); }
    void GetMargins(RECT* margins, RECT* minMargins) const;
    // What the dialog shows (the printer's paper and orientation, the margins of m_psd) and what it takes
    // back, into the units of m_psd.Flags.
    KVPageLayout KVLayout() const;
    void KVSetLayout(const KVPageLayout& layout);
    PAGESETUPDLG m_psd;
    KVPrinterSetup m_setup;

private:
    CWnd* m_parent;
};

// The printer the program prints on until a print setup changes it.
KV_EXPORT KVPrinterSetup& KVDefaultPrinter();
