/*
 * Runs a small document and view program, made of classes derived from the framework's own, and
 * checks how its parts cooperate. Opening or creating a document goes through the template, which
 * supplies the document, its child frame and its view; a command sent to the main frame is then
 * offered from the view outwards to the application. Handlers append to one shared log, so order
 * is checked by comparing that log. Modal dialogs and message boxes run inside the call that
 * raises them, so their answers are queued on a responder beforehand. The fixture registers the
 * toolbar bitmap and the template before it loads the main frame, because creating that frame
 * builds the toolbar.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "kv/sys/folders.h"
#include "kv/sys/process.h"
#include "kv/testing/responder.h"
#include "kv/testing/run_program.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/doc.h"
#include "kv/ui/frame.h"
#include "kv/ui/view.h"

namespace {
constexpr UINT IDR_MAIN = 128, IDR_SURVEY = 129, IDR_TOOLS = 130, IDB_TOOLS = 131;
constexpr UINT ID_A = 900, ID_B = 901, ID_C = 902, ID_D = 903, ID_E = 904;

// Shared by the handlers of every class below. A fixture empties it when it is built, so a test
// starts without the entries of the one before.
std::vector<std::string> g_log;

const KVMenuResource
    mainMenu({IDR_MAIN, {{"&File", 0, {{"&Open File...\tCtrl+O", ID_FILE_OPEN}, {"", 0}, {"E&xit", ID_APP_EXIT}}}}});
// The "Nobody" item carries 999, an id absent from the message maps below, so it must come out
// greyed when the menu is updated.
const KVMenuResource surveyMenu(
    {IDR_SURVEY,
     {
         {"&File", 0, {{"&Print...\tCtrl+P", ID_FILE_PRINT}, {"Print Pre&view", ID_FILE_PRINT_PREVIEW}}},
         {"&Edit",
          0,
          {{"View", ID_A}, {"Document", ID_B}, {"Child", ID_C}, {"Main", ID_D}, {"App", ID_E}, {"Nobody", 999}}},
     }});
// The 0 is a separator and takes a button index but no image. Index 0 is therefore ID_A, 1 the
// separator, 2 ID_B and 3 ID_D, while the bitmap needs three images of 16 pixels, 48 in all.
const KVToolBarResource tools({IDR_TOOLS, IDB_TOOLS, 16, 15, {ID_A, 0, ID_B, ID_D}, {"View", "", "Document", "Main"}});

class SurveyApp : public CWinApp {
    DECLARE_MESSAGE_MAP()
public:
    SurveyApp() : CWinApp("Kavrel") { }
    void OnE() { g_log.push_back("app E"); }
    // ID_A is handled by the view, the document and the application alike, so the log shows which
    // of them was asked first.
    void OnA() { g_log.push_back("app A"); }
};
BEGIN_MESSAGE_MAP(SurveyApp, CWinApp)
ON_COMMAND(ID_E, &SurveyApp::OnE)
ON_COMMAND(ID_A, &SurveyApp::OnA)
END_MESSAGE_MAP()

class SurveyDoc : public CDocument {
    DECLARE_MESSAGE_MAP()
public:
    // Counts the documents that exist. A refused or closed document must bring it down again,
    // which shows that the framework deleted it.
    static int alive;
    SurveyDoc() { ++alive; }
    ~SurveyDoc() override { --alive; }
    BOOL OnOpenDocument(const std::string& path) override
    {
        g_log.push_back("open " + KVFileNameOf(path));
        // Nothing is read from disk, so the paths in the tests need not exist. A path containing
        // "bad" stands for a file that fails to open.
        return path.find("bad") == std::string::npos;
    }
    // A new document started on what its opener handed it (survey), refused without one.
    BOOL OnNewDocument() override
    {
        g_log.push_back("new on " + (survey.empty() ? std::string("nothing") : survey));
        // With an empty survey the base class is not called at all, and FALSE tells the template
        // to give the document up.
        return !survey.empty() && CDocument::OnNewDocument();
    }
    std::string survey;
    void OnB() { g_log.push_back("doc B"); }
    void OnA() { g_log.push_back("doc A"); }
};
int SurveyDoc::alive = 0;
BEGIN_MESSAGE_MAP(SurveyDoc, CDocument)
ON_COMMAND(ID_B, &SurveyDoc::OnB)
ON_COMMAND(ID_A, &SurveyDoc::OnA)
END_MESSAGE_MAP()
IMPLEMENT_DYNCREATE(SurveyDoc, CDocument)

class SurveyView : public CScrollView {
    DECLARE_MESSAGE_MAP()
public:
    std::vector<LPARAM> hints;
    void OnInitialUpdate() override
    {
        // MM_LOMETRIC counts in tenths of a millimetre, so 2100 by 2970 is an A4 page of 210 by
        // 297 mm. Its y axis points up, which is why positions down the page are negative.
        SetScrollSizes(MM_LOMETRIC, CSize(2100, 2970));
        CScrollView::OnInitialUpdate();
    }
    // Keeps the hints so that a test can see what the document passed on. The base version is not
    // called.
    void OnUpdate(CView*, LPARAM hint, CObject*) override { hints.push_back(hint); }
    void OnDraw(CDC* dc) override
    {
        CFont font;
        // The size is in tenths of a point, so 120 is 12 points. The device context is passed so
        // that the height fits its resolution and mapping.
        font.CreatePointFont(120, "Arial", dc);
        CFont* old = dc->SelectObject(&font);
        // 100 and -100 put the text 10 mm from the left and 10 mm down. The preview test looks for
        // ink around that spot.
        dc->TextOut(100, -100, "Survey page " + std::to_string(page));
        // The local font is destroyed on return and must not still be selected then, so the old
        // one goes back first.
        dc->SelectObject(old);
    }
    BOOL OnPreparePrinting(CPrintInfo* info) override
    {
        // The last page is set before DoPreparePrinting, which shows the print dialog, so the
        // dialog already offers pages up to 3.
        info->SetMaxPage(3);
        return DoPreparePrinting(info);
    }
    void OnPrint(CDC* dc, CPrintInfo* info) override
    {
        // OnDraw writes the page number from this member, so it must be set before the call.
        // Without it the three pages would carry the same text.
        page = static_cast<int>(info->m_nCurPage);
        OnDraw(dc);
    }
    void OnA() { g_log.push_back("view A"); }
    void OnUpdateA(CCmdUI* ui) { ui->Enable(enableA); }
    // Governs just the greying in menus and toolbars. A WM_COMMAND sent straight to the frame
    // still reaches OnA while this is false, and the routing test relies on that.
    bool enableA = false;
    int page = 1;
};
BEGIN_MESSAGE_MAP(SurveyView, CScrollView)
ON_COMMAND(ID_A, &SurveyView::OnA)
ON_UPDATE_COMMAND_UI(ID_A, &SurveyView::OnUpdateA)
END_MESSAGE_MAP()
IMPLEMENT_DYNCREATE(SurveyView, CScrollView)

class SurveyChild : public CMDIChildWnd {
    DECLARE_MESSAGE_MAP()
public:
    // The main frame handles ID_C too. With a child active this one must win.
    void OnC() { g_log.push_back("child C"); }
};
BEGIN_MESSAGE_MAP(SurveyChild, CMDIChildWnd)
ON_COMMAND(ID_C, &SurveyChild::OnC)
END_MESSAGE_MAP()
IMPLEMENT_DYNCREATE(SurveyChild, CMDIChildWnd)

class MainFrame : public CMDIFrameWnd {
    DECLARE_MESSAGE_MAP()
public:
    CToolBar toolbar;
    CStatusBar status;
    int OnCreate(void*)
    {
        // Returning -1 makes the creation of the window fail, so a missing toolbar resource shows
        // up as a failed LoadFrame in the fixture.
        if (!toolbar.CreateEx(this) || !toolbar.LoadToolBar(IDR_TOOLS)) return -1;
        // The separator comes first and makes pane 0, the one the test writes "Ready" to. The
        // count passed below must match the length of this array.
        static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};
        if (!status.Create(this) || !status.SetIndicators(indicators, 3)) return -1;
        return 0;
    }
    void OnD() { g_log.push_back("main D"); }
    void OnC() { g_log.push_back("main C"); }
};
BEGIN_MESSAGE_MAP(MainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_D, &MainFrame::OnD)
ON_COMMAND(ID_C, &MainFrame::OnC)
END_MESSAGE_MAP()

struct Program {
    SurveyApp app;
    CMultiDocTemplate* docs;
    MainFrame* main;
    Program()
    {
        g_log.clear();
        // One colour for each pixel of a bitmap of 48 by 15, 720 in all. It is registered here
        // because loading the main frame runs OnCreate, which loads the toolbar.
        KVRegisterBitmap(IDB_TOOLS, 48, 15, std::vector<COLORREF>(48 * 15, RGB(0, 128, 0)));
        // The key and the application's name together form the path of the profile file, so the
        // key is set before the recent files are loaded from it.
        app.SetRegistryKey("Zolvar Quentis");
        app.LoadStdProfileSettings(8);
        docs = new CMultiDocTemplate(IDR_SURVEY, RUNTIME_CLASS(SurveyDoc), RUNTIME_CLASS(SurveyChild),
                                     RUNTIME_CLASS(SurveyView));
        app.AddDocTemplate(docs);
        main = new MainFrame;
        EXPECT_TRUE(main->LoadFrame(IDR_MAIN));
        // The template and the application both have to know the main frame before a document is
        // opened, since new child frames go inside it.
        app.m_pMainWnd = main;
        docs->m_mainFrame = main;
        main->ShowWindow(SW_SHOW);
    }
    ~Program()
    {
        // The window is destroyed while the template and the application still exist. The pointer
        // is tested first in case the window is already gone.
        if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
        // The template was created by the fixture and is deleted here, so adding it to the
        // application does not hand over ownership.
        delete docs;
    }
    // Gives null when no view is active or the active one is of another class.
    SurveyView* view() { return dynamic_cast<SurveyView*>(main->GetActiveView()); }
};

}  // namespace

TEST(Frames, TemplatesMakeDocumentsFramesAndViewsAndCommandsRouteThroughThem)
{
    Program p;
    CDocument* a = p.app.OpenDocumentFile("/surveys/a.kvt");
    CDocument* b = p.app.OpenDocumentFile("/surveys/b.kvt");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(p.app.OpenDocumentFile("/surveys/a.kvt"), a);  // an open file is not opened twice
    // The template made a document before OnOpenDocument refused the path. The counts below show
    // that neither it nor a frame stayed behind.
    EXPECT_EQ(p.app.OpenDocumentFile("/surveys/bad.kvt"), nullptr);
    EXPECT_EQ(SurveyDoc::alive, 2);
    EXPECT_EQ(p.docs->Documents().size(), 2u);
    ASSERT_EQ(p.main->Children().size(), 2u);
    // b was opened after a, but asking for a again brought its frame to the front.
    EXPECT_EQ(p.main->GetActiveDocument(), a);
    EXPECT_EQ(a->GetTitle(), "a.kvt");
    p.main->MDIActivate(p.main->Children()[1]);
    EXPECT_EQ(p.main->GetActiveDocument(), b);
    p.main->MDICascade();
    // With two children the next one after b wraps round to a.
    p.main->MDINext();
    EXPECT_EQ(p.main->GetActiveDocument(), a);

    // The recent files went to the profile, newest first.
    EXPECT_EQ(p.app.GetProfileString("Recent File List", "File1"), "/surveys/b.kvt");
    // Asking for a again did not move it ahead of b, and the refused bad.kvt took neither place.
    EXPECT_EQ(p.app.GetProfileString("Recent File List", "File2"), "/surveys/a.kvt");
    EXPECT_EQ(p.app.Profile().Path(), kvtest::TestDir() + "/.config/Zolvar Quentis/Kavrel.ini");

    // View first, then its document, the child frame, the main frame, the application.
    for (UINT id : {ID_A, ID_B, ID_C, ID_D, ID_E}) p.main->SendMessage(WM_COMMAND, id);
    // There is one "open a.kvt" although the path was asked for twice. ID_A has three handlers and
    // ID_C two, yet each gives one entry, from the handler nearest the view.
    const std::vector<std::string> want = {"open a.kvt", "open b.kvt", "open bad.kvt", "view A",
                                           "doc B",      "child C",    "main D",       "app E"};
    EXPECT_EQ(g_log, want);

    // Update-UI: the view greys its command; commands nobody handles are greyed in menus.
    p.app.OnIdle(0);
    EXPECT_FALSE(p.main->toolbar.IsButtonEnabled(0));
    // Index 2 is ID_B, enabled without an update handler because the active document has a command
    // handler for it.
    EXPECT_TRUE(p.main->toolbar.IsButtonEnabled(2));
    p.view()->enableA = true;
    // Button states are worked out at idle time, so the changed flag shows on the toolbar after
    // this call and not before.
    p.app.OnIdle(0);
    EXPECT_TRUE(p.main->toolbar.IsButtonEnabled(0));
    // Index 3 is ID_D, as the separator counts as index 1.
    p.main->toolbar.PressButton(3);
    EXPECT_EQ(g_log.back(), "main D");
    CMenu menu;
    menu.LoadMenu(IDR_SURVEY);
    menu.KVUpdate(p.main);
    EXPECT_EQ(menu.GetMenuState(999, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(menu.GetMenuState(ID_B, MF_BYCOMMAND) & MF_GRAYED, 0u);
    p.main->status.SetPaneText(0, "Ready");
    EXPECT_EQ(p.main->status.GetPaneText(0), "Ready");

    // A context menu is answered like any modal run; a greyed item cannot be chosen.
    {
        kvtest::Responder responder;
        // The value returned is the id of the item picked. The two answers are used in the order
        // they were queued, one for each TrackPopupMenu call.
        responder.ExpectModal("menu", 0, [](void*) -> std::intptr_t { return ID_B; });
        responder.ExpectModal("menu", 0, [](void*) -> std::intptr_t { return 999; });
        CMenu* popup = menu.GetSubMenu(1);
        EXPECT_EQ(popup->TrackPopupMenu(TPM_RETURNCMD, 10, 10, p.main), BOOL(ID_B));
        // 999 was greyed by the update above, so picking it gives 0, the same result as no choice.
        EXPECT_EQ(popup->TrackPopupMenu(TPM_RETURNCMD, 10, 10, p.main), 0);
    }

    // Documents tell their views; a modified one asks before its frame closes.
    static_cast<SurveyDoc*>(a)->UpdateAllViews(nullptr, 7);
    // a is the active document here, so view() is one of the views it has just told. The null
    // sender means that no view is left out.
    EXPECT_EQ(p.view()->hints.back(), 7);
    a->SetModifiedFlag();
    {
        kvtest::Responder responder;
        // Cancel must stop the close, so both documents are still alive after the message. The
        // later No closes the frame without saving, and a is deleted with it.
        responder.Expect("Save changes to a.kvt?", IDCANCEL);
        p.main->MDIGetActive()->SendMessage(WM_CLOSE);
        EXPECT_EQ(SurveyDoc::alive, 2);
        responder.Expect("Save changes to a.kvt?", IDNO);
        p.main->MDIGetActive()->SendMessage(WM_CLOSE);
    }
    EXPECT_EQ(SurveyDoc::alive, 1);
    EXPECT_EQ(p.main->Children().size(), 1u);
    EXPECT_EQ(p.main->GetActiveDocument(), b);
}

TEST(Frames, ANewDocumentIsHandedWhatItIsOpenedOnBeforeItStartsAndARefusalLeavesNoFrame)
{
    Program p;
    // Both passes share one program, and the accepted document comes first. The refused one must
    // then leave the counts at 1 rather than at 0.
    for (const char* survey : {"a.kvt", ""}) {
        SCOPED_TRACE(survey);
        g_log.clear();
        // Set to 0 so that the later check for 1 also proves the callback ran.
        std::size_t viewsWhenPrepared = 0;
        CDocument* doc = p.docs->OpenNewDocument([&](CDocument& made) {
            viewsWhenPrepared = made.Views().size();
            g_log.push_back("prepared");
            // The cast to a reference throws if the template made another class, so a wrong
            // document cannot pass unnoticed.
            dynamic_cast<SurveyDoc&>(made).survey = survey;
        });
        // Its frame and view are made first, then it is handed what it starts on, then it starts.
        EXPECT_EQ(viewsWhenPrepared, 1u);
        EXPECT_EQ(g_log,
                  (std::vector<std::string>{"prepared", std::string("new on ") + (*survey ? survey : "nothing")}));
        // Handles messages still waiting in the queue before the frames are counted.
        KVPumpMessages();
        if (*survey) {
            ASSERT_NE(doc, nullptr);
            EXPECT_EQ(p.docs->Documents().size(), 1u);
            EXPECT_EQ(p.main->Children().size(), 1u);
        } else {
            EXPECT_EQ(doc, nullptr);
            EXPECT_EQ(p.docs->Documents().size(), 1u) << "the refused one is gone, the first stays";
            EXPECT_EQ(p.main->Children().size(), 1u);
        }
    }
}

TEST(Frames, ClassRegistrationsEndWithTheirObjects)
{
    // Returns a factory, not an object. The title it stamps on a new document tells which
    // registration answered for the class name.
    auto titled = [](const char* title) {
        return [title] {
            auto* d = new CDocument;
            d->SetTitle(title);
            return static_cast<CCmdTarget*>(d);
        };
    };
    auto made = [](const char* name) {
        // The caller owns what KVCreateObject returns, so it is deleted here once its title has
        // been read. An unknown name gives null, which becomes "none".
        std::unique_ptr<CCmdTarget> object(KVCreateObject(name));
        auto* d = dynamic_cast<CDocument*>(object.get());
        return d ? d->GetTitle() : std::string("none");
    };
    KVRegisterClass("RegistrationProbe", titled("lasting"));
    {
        // A library's registration, as a plug-in's statics hold it until the plug-in is unloaded.
        KVClassRegistration plugin("RegistrationProbe", titled("plug-in"));
        // This name has no earlier registration beneath it, unlike the one above. When the scope
        // ends, one name must fall back to "lasting" and the other to nothing.
        KVClassRegistration only("RegistrationProbeOnly", titled("plug-in only"));
        EXPECT_EQ(made("RegistrationProbe"), "plug-in");
        EXPECT_EQ(made("RegistrationProbeOnly"), "plug-in only");
    }
    EXPECT_EQ(made("RegistrationProbe"), "lasting");
    EXPECT_EQ(KVCreateObject("RegistrationProbeOnly"), nullptr);
}

TEST(Frames, ViewsPrintThroughThePrintDialogAndPreview)
{
    Program p;
    ASSERT_NE(p.app.OpenDocumentFile("/surveys/a.kvt"), nullptr);
    const std::string pdf = kvtest::TestPath("survey.pdf");
    kvtest::Responder responder;
    // Queued before the command, because SendMessage does not return until the dialog has been
    // answered and the pages are printed.
    responder.ExpectDialog<CPrintDialog>(
        0,
        [&](CPrintDialog& d) -> std::intptr_t {
            EXPECT_EQ(d.m_pd.nMaxPage, 3);
            // Sends the output to a PDF file, whose text can then be read back.
            d.m_setup.pdfPath = pdf;
            return IDOK;
        },
        "print");
    p.main->SendMessage(WM_COMMAND, ID_FILE_PRINT);
    // The "-" makes pdftotext write to standard output. It ends a page with a form feed, so three
    // of them mean three pages.
    const std::string text = kvtest::RunProgram({"pdftotext", pdf, "-"}).output;
    for (int i = 1; i <= 3; ++i) EXPECT_NE(text.find("Survey page " + std::to_string(i)), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3);

    // The preview lays the pages out for the printer and shows them scaled.
    responder.ExpectModal("preview", 0, [](void* object) -> std::intptr_t {
        auto* preview = static_cast<KVPrintPreview*>(object);
        EXPECT_EQ(preview->pages.size(), 3u);
        // The pages are laid out at 600 dpi but shown at 96, so the sizes below are in screen
        // pixels.
        EXPECT_EQ(preview->dpi, 600);
        const CSize s = preview->pages.front()->GetSize();
        EXPECT_NEAR(s.cx, 794 - 48, 3);  // A4 at 96 dpi less the unprintable edges
        bool ink = false;
        // The text starts 10 mm down, about 38 pixels at 96 dpi, and 12 points are 16 pixels high,
        // so this band covers it. Page index 1 is the second page, and one pixel that is not white
        // is enough.
        for (int y = 30; y < 80 && !ink; ++y)
            for (int x = 0; x < 300 && !ink; ++x) ink = preview->pages[1]->GetPixel(x, y) != RGB(255, 255, 255);
        EXPECT_TRUE(ink);
        return IDOK;
    });
    p.main->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    // Cancelling the print dialog prints nothing.
    responder.ExpectDialog<CPrintDialog>(
        0, [](CPrintDialog&) -> std::intptr_t { return IDCANCEL; }, "print");
    const std::string again = kvtest::TestPath("never.pdf");
    p.main->SendMessage(WM_COMMAND, ID_FILE_PRINT);
    EXPECT_FALSE(std::filesystem::exists(again));
}

TEST(Frames, ScrollViewsOffsetTheirDrawing)
{
    Program p;
    ASSERT_NE(p.app.OpenDocumentFile("/surveys/a.kvt"), nullptr);
    SurveyView* v = p.view();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetTotalSize(), CSize(2100, 2970));
    // 254 units are 25.4 mm, one inch, so at 96 dpi the device position is 96 pixels. The logical
    // y is negative going down, the device y positive.
    v->ScrollToPosition(CPoint(0, -254));
    EXPECT_EQ(v->GetDeviceScrollPosition().y, 96);
    CDC dc;
    dc.CreateRecording();
    // Sets the mapping and moves the origin by the scroll position. The point at 96 pixels then
    // lands on 96 - 96 = 0.
    v->OnPrepareDC(&dc);
    POINT pt{0, -254};
    dc.LPtoDP(&pt);
    EXPECT_EQ(pt.y, 0);  // the point scrolled to is at the top
}

TEST(CommonDialogs, FileDialogsAskBeforeReplacingAndFindTheirFile)
{
    const std::string existing = kvtest::TestPath("old.kvt"), fresh = kvtest::TestPath("new");
    kvtest::WriteBytes(existing, "x");
    kvtest::Responder responder;
    // The answers are queued in the order they will be asked for: the existing file, No to
    // replacing it, then a fresh name when the dialog comes up again.
    responder.ExpectSaveFile(existing, [](const KVFileDialogRequest& r) {
        EXPECT_EQ(r.Filters().size(), 2u);
        EXPECT_EQ(r.defaultExt, "kvt");
    });
    responder.Expect("old.kvt already exists.\nDo you want to replace it?", IDNO);
    responder.ExpectSaveFile(fresh);
    CFileDialog save(FALSE, "kvt", "survey", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     "KVT files (*.kvt)|*.kvt|All Files (*.*)|*.*||");
    ASSERT_EQ(save.DoModal(), IDOK);
    // The name was typed without an extension, so the default "kvt" is added. No file new.kvt
    // exists, so no second question comes.
    EXPECT_EQ(save.GetPathName(), fresh + ".kvt");
    EXPECT_EQ(save.GetFileExt(), "kvt");
    EXPECT_EQ(save.GetFileTitle(), "new");

    const std::string missing = kvtest::TestPath("missing.kvt");
    responder.ExpectOpenFile({missing});
    responder.Expect(missing + "\nFile not found.\nCheck the file name and try again.", IDOK);
    // After the "File not found" message the dialog is shown again, so a second answer is needed.
    // This one cancels it.
    responder.ExpectFileDialogCancel(true);
    CFileDialog open(TRUE, "kvt", nullptr, OFN_FILEMUSTEXIST, "KVT files (*.kvt)|*.kvt||");
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    // new.kvt was named in the save dialog but not written. It is accepted because this dialog
    // does not set OFN_FILEMUSTEXIST.
    responder.ExpectOpenFile({existing, fresh + ".kvt"});
    CFileDialog many(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT, nullptr);
    ASSERT_EQ(many.DoModal(), IDOK);
    POSITION pos = many.GetStartPosition();
    EXPECT_EQ(many.GetNextPathName(pos), existing);
    EXPECT_EQ(many.GetNextPathName(pos), fresh + ".kvt");
    // The position becomes null after the last path, which is how a caller's loop ends.
    EXPECT_EQ(pos, nullptr);
}

TEST(CommonDialogs, FontAndColourDialogsTakeTheResponderAnswers)
{
    kvtest::Responder responder;
    LOGFONT lf;
    lf.lfHeight = -13;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "Arial");
    responder.ExpectDialog<CFontDialog>(
        0,
        [](CFontDialog& d) -> std::intptr_t {
            EXPECT_EQ(d.GetFaceName(), "Arial");
            // The lambda writes into the dialog's own structures, from which GetCurrentFont,
            // IsBold and GetColor take their results after OK.
            std::snprintf(d.m_lf.lfFaceName, LF_FACESIZE, "Courier New");
            d.m_lf.lfWeight = FW_BOLD;
            d.m_cf.rgbColors = RGB(200, 0, 0);
            return IDOK;
        },
        "font");
    CFontDialog font(&lf);
    font.m_cf.rgbColors = RGB(0, 0, 255);
    ASSERT_EQ(font.DoModal(), IDOK);
    LOGFONT chosen;
    font.GetCurrentFont(&chosen);
    EXPECT_STREQ(chosen.lfFaceName, "Courier New");
    EXPECT_TRUE(font.IsBold());
    EXPECT_EQ(font.GetColor(), RGB(200, 0, 0));
    responder.ExpectDialog<CColorDialog>(
        0,
        [](CColorDialog& d) -> std::intptr_t {
            EXPECT_EQ(d.GetColor(), RGB(1, 2, 3));
            return IDCANCEL;
        },
        "color");
    CColorDialog colour(RGB(1, 2, 3));
    EXPECT_EQ(colour.DoModal(), IDCANCEL);
    // After a cancel the dialog still reports the colour it was built with.
    EXPECT_EQ(colour.GetColor(), RGB(1, 2, 3));
}
