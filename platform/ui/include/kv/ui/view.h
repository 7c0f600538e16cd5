#pragma once
// Views: windows that show a document and draw it through OnDraw on screen, in print preview and on paper.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kv/ui/dc.h"
#include "kv/ui/doc.h"
#include "kv/ui/frame.h"

constexpr UINT WM_INITIALUPDATE = 0x0364;
constexpr UINT ID_FILE_PRINT = 0xE107, ID_FILE_PRINT_DIRECT = 0xE108, ID_FILE_PRINT_PREVIEW = 0xE109,
               ID_FILE_PRINT_SETUP = 0xE106, ID_FILE_NEW = 0xE100, ID_FILE_OPEN = 0xE101, ID_FILE_CLOSE = 0xE102,
               ID_FILE_SAVE = 0xE103, ID_FILE_SAVE_AS = 0xE104, ID_FILE_MRU_FILE1 = 0xE110, ID_APP_EXIT = 0xE141,
               ID_APP_ABOUT = 0xE140, ID_EDIT_COPY = 0xE122, ID_EDIT_CUT = 0xE123, ID_EDIT_PASTE = 0xE125,
               ID_EDIT_UNDO = 0xE12B, ID_WINDOW_CASCADE = 0xE132, ID_WINDOW_TILE_HORZ = 0xE133, ID_WINDOW_NEW = 0xE130,
               ID_WINDOW_ARRANGE = 0xE131, ID_WINDOW_TILE_VERT = 0xE134, ID_VIEW_TOOLBAR = 0xE800,
               ID_VIEW_STATUS_BAR = 0xE801, ID_NEXT_PANE = 0xE150, ID_PREV_PANE = 0xE151, ID_FILE_MRU_LAST = 0xE11F,
               // The Window menu's list of open children: one id each for the first nine, then "More Windows...".
    AFX_IDM_FIRST_MDICHILD = 0xFF00, ID_WINDOW_MORE = 0xFF09;

// What a print run knows: the page range, the current page, the printer, and whether it is a preview.
struct KV_EXPORT CPrintInfo {
    CPrintInfo();
    void SetMinPage(UINT page) { m_nMinPage = page; }
    void SetMaxPage(UINT page) { m_nMaxPage = page; }
    UINT GetMinPage() const { return m_nMinPage; }
    UINT GetMaxPage() const { return m_nMaxPage; }
    UINT GetFromPage() const { return m_nFromPage; }
    UINT GetToPage() const { return m_nToPage; }
    UINT m_nMinPage = 1, m_nMaxPage = 0xFFFF;
    UINT m_nFromPage = 1, m_nToPage = 0xFFFF;
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 1;
    BOOL m_bContinuePrinting = TRUE;
    BOOL m_bPreview = FALSE;
    BOOL m_bDirect = FALSE;
    RECT m_rectDraw{};
    void* m_lpUserData = nullptr;
    KVPrinterSetup m_printer;
};

// The pages of a print preview as images (what a test's responder sees for "preview").
struct KVPrintPreview {
    std::vector<std::unique_ptr<CBitmap>> pages;
    int dpi = 0;  // the printer's resolution the pages were laid out with
    // The preview's Print... command: the view's print command, run once the preview has ended.
    std::function<void()> print;
};

class KV_EXPORT CView : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    CView();
    ~CView() override;
    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const;
    BOOL Create(const char* className, const std::string& name, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr);

    virtual void OnDraw(CDC* dc) = 0;
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    virtual void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView);
    virtual void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr);
    virtual BOOL OnPreparePrinting(CPrintInfo* info);
    virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info);
    virtual void OnPrint(CDC* dc, CPrintInfo* info);
    virtual void OnEndPrinting(CDC* dc, CPrintInfo* info);
    // Shows the print dialog (through the prompt service); false when cancelled.
    BOOL DoPreparePrinting(CPrintInfo* info);
    bool OnCmdMsg(UINT id, int code, void* extra) override;
    void PostNcDestroy() override;

    void OnPaint();
    void OnFilePrint();
    void OnFilePrintPreview();
    LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);
    // Prints to the printer of info (a PDF file); the protocol of the framework's print loop.
    bool PrintTo(CPrintInfo& info);
    // Lays the pages out for the printer of info and draws them into images, as the preview shows them.
    bool Preview(CPrintInfo& info, KVPrintPreview& out, int previewDpi = 96);

    CDocument* m_pDocument = nullptr;
    // Views delete themselves when their window goes (make them with new), unless this is cleared.
    bool m_bAutoDelete = true;
};

class KV_EXPORT CScrollView : public CView {
    DECLARE_MESSAGE_MAP()
public:
    CScrollView();
    void SetScrollSizes(int mapMode, SIZE total, const SIZE& page = SIZE{}, const SIZE& line = SIZE{});
    CPoint GetScrollPosition() const;  // logical units
    CPoint GetDeviceScrollPosition() const;
    void ScrollToPosition(POINT logical);
    CSize GetTotalSize() const { return m_total; }
    void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
    void OnSize(UINT type, int cx, int cy);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);

protected:
    void KVWidgetReady() override;
    QWidget* KVMakeWidget(QWidget* parent) override;

private:
    void updateBars();
    int m_mapMode = MM_TEXT;
    CSize m_total, m_page, m_line;
    CSize m_totalDev;
};

// The paint of a view drawn double-buffered: a memory DC with a bitmap of the paint rectangle, the paint DC's
// mapping taken over, filled with its background colour, the view's OnDraw into it, and one copy to the window.
// The background is not erased separately (the view's erase-background answers 0).
KV_EXPORT void KVPaintDoubleBuffered(CView* view);
// A font height for a printer DC: LOGPIXELSY times height / 80 (truncated), in the DC's logical units.
KV_EXPORT int GetPrinterFontHeight(CDC* dc, int height);
