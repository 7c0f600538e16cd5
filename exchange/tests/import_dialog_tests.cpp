/*
 * Drives the import's windows without a user: the progress window, the format list, the text
 * import settings and the dialogs they open. A test queues its answers in a Responder and then
 * calls DoModal; the queued function receives the live dialog, operates its controls, checks its
 * state and returns the code to end with. What the dialog hands to its caller is checked after
 * DoModal returns. SettingsDialog prepares the text import dialog from a few preview lines, and
 * one test instead reads a large file and limits the memory used.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "kv/exchange/ascii_dlg.h"
#include "kv/exchange/ascii_reader.h"
#include "kv/exchange/engine.h"
#include "kv/exchange/progress_dlg.h"
#include "kv/testing/peak_memory.h"
#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/help.h"
#include "kv/user_messages.h"

using namespace kvx;

namespace {
// Progress arrives as one text, a keyword and its value, with the pointer in the LPARAM.
// SendMessage returns after the window has handled it, so the text needs to live just for the
// duration of the call.
void send(CWnd& w, const char* text)
{
    ::SendMessage(w.GetSafeHwnd(), UM_IMPORT_PROGRESS, 0, reinterpret_cast<LPARAM>(text));
}
}  // namespace

TEST(ImportProgress, TextsMoveTheBarsAndRepeatsChangeNothing)
{
    CImportProgressDlg dlg;
    ASSERT_TRUE(dlg.CreateProgress());
    EXPECT_TRUE(dlg.IsWindowVisible());
    send(dlg, "FilePercent 45");
    EXPECT_EQ(dlg.FilePos(), 45);
    send(dlg, "ChannelPercent 100");
    EXPECT_EQ(dlg.ChannelPos(), 100);
    send(dlg, "ChannelName Gravity");
    EXPECT_EQ(dlg.ChannelText(), "Gravity");
    // Only the last part of the path is shown, with either kind of slash as separator; a name
    // without one is shown as it is.
    send(dlg, "FileName /data/survey/line7.xyz");
    EXPECT_EQ(dlg.FileText(), "line7.xyz");
    send(dlg, "FileName C:\\data\\line8.xyz");
    EXPECT_EQ(dlg.FileText(), "line8.xyz");
    send(dlg, "FileName plain");
    EXPECT_EQ(dlg.FileText(), "plain");

    // The count is taken before the loop so that any repaint caused by it shows. The texts repeat
    // the current values, lack a value, use an unknown keyword or are empty, and a null pointer
    // follows; none may repaint or move a bar.
    const int repaints = dlg.Repaints();
    for (const char* same :
         {"FilePercent 45", "ChannelPercent 100", "ChannelName Gravity", "FileName plain", "NoBlank", "Other 5", ""})
        send(dlg, same);
    ::SendMessage(dlg.GetSafeHwnd(), UM_IMPORT_PROGRESS, 0, 0);
    EXPECT_EQ(dlg.Repaints(), repaints);
    EXPECT_EQ(dlg.FilePos(), 45);

    dlg.ResetBars();
    EXPECT_EQ(dlg.FilePos(), 0);
    EXPECT_EQ(dlg.ChannelPos(), 0);
    // Starting at -1 shows that GetRange really filled in both ends. With a range of 0 to 100 a
    // percentage is used as the bar position directly.
    int lo = -1, hi = -1;
    dlg.m_fileBar.GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    dlg.DestroyWindow();
}

TEST(ImportEngine, OutputNamesTypesAndFilters)
{
    struct Case {
        const char* source;
        int format;
        const char* proposal;
    } cases[] = {
        {"/data/run.p12", IF_LUMO, "/data/runp12.kvt"},
        {"/data/survey.xyz", IF_ASCII_XYZ, "/data/survey.kvt"},
        {"/data/survey", IF_ASCII_XYZ, "/data/survey.kvt"},
        {"/data/a.b.csv", IF_ASCII_CSV, "/data/a.b.kvt"},
    };
    for (const auto& c : cases) EXPECT_EQ(CRazIdiEngine::ProposeOutputName(c.source, c.format), c.proposal);
    EXPECT_EQ(CRazIdiEngine::ExportKind("kvt"), 0);
    EXPECT_EQ(CRazIdiEngine::ExportKind("Svy"), 0);
    EXPECT_EQ(CRazIdiEngine::ExportKind("txt"), 1);
    EXPECT_EQ(CRazIdiEngine::ExportKind("dmp"), 1);
    EXPECT_EQ(CRazIdiEngine::ExportKind("xls"), 3);
    EXPECT_EQ(CRazIdiEngine::ExportKind("gbn"), 4);
    EXPECT_EQ(CRazIdiEngine::ExportKind("pdf"), -1);
    EXPECT_EQ(CRazIdiEngine::SourceFilter(IF_GPX), "GPX file(*.gpx)|*.gpx||");
    EXPECT_EQ(CRazIdiEngine::SourceFilter(42), "");
}

TEST(ImportEngine, FormatListOrderDoubleClickAndNoSelection)
{
    // The answer has to be in place before DoModal, which does not return until the dialog ends.
    kvtest::Responder r;
    r.ExpectDialog<CImportFormatsDlg>(IDD_IMPORT_FORMATS, [](CImportFormatsDlg& dlg) -> std::intptr_t {
        const char* labels[] = {"ASCII XYZ",
                                "ASCII CSV",
                                "ASCII OXM",
                                "Binary XYZ",
                                "Geosoft GBN",
                                "Scintrex CG3",
                                "Scintrex CG5",
                                "Scintrex IPR_12",
                                "SeaSPY(Marine Magnetics)",
                                "Lumo",
                                "GPS Exchange Format(GPX)"};
        EXPECT_EQ(dlg.m_list.GetCount(), 11);
        // The order matters as well as the wording, since the choice is made by row.
        for (int i = 0; i < 11; ++i) EXPECT_EQ(dlg.m_list.GetLBText(i), labels[i]);
        EXPECT_EQ(dlg.m_list.GetCurSel(), 0);
        // Without a selection OK does nothing.
        dlg.m_list.SetCurSel(-1);
        dlg.OnOK();
        EXPECT_FALSE(dlg.KVEnded());
        // Row 9, counted from 0, is Lumo. The double click ends the dialog by itself, which
        // KVEnded shows.
        dlg.m_list.SetCurSel(9);
        dlg.OnListDblClk();
        EXPECT_TRUE(dlg.KVEnded());
        return IDOK;
    });
    CImportFormatsDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The format is read after the window has closed, so the dialog must have stored the choice
    // when it ended.
    EXPECT_EQ(dlg.GetFormat(), IF_LUMO);
}

namespace {
// Owns everything the dialog points to. The lines and the channel table are handed over by
// address, so they are declared before dlg and therefore outlive it on destruction.
struct SettingsDialog {
    std::vector<std::string> lines;
    std::vector<ImportChannel> table;
    CAsciiImportDlg dlg;
    explicit SettingsDialog(std::vector<std::string> preview, int csv = 0) : lines(std::move(preview))
    {
        // The csv flag, the table and the lines must be set before AnalysePreview, which works
        // from them; in a CSV source it decides that the name line is skipped.
        dlg.settings.csv = csv;
        dlg.SetChannelTable(&table);
        dlg.SetPreviewLines(&lines);
        dlg.AnalysePreview();
    }
};
}  // namespace

TEST(AsciiImportDialog, PreviewShowsLabelsAndRowsAndColumnsFollowTheFocus)
{
    // The title and the LINE row come before the data and are skipped, which is why rowsToSkip is
    // 2 at the end and the grid has three rows: the labels and two rows of data.
    SettingsDialog s({"/ title", "LINE 1", "1.5 A 2003/05/12", "2.5 BB 2003/05/13"});
    kvtest::Responder r;
    r.ExpectDialog<CAsciiImportDlg>(IDD_ASCII_IMPORT, [](CAsciiImportDlg& dlg) -> std::intptr_t {
        CGridCtrl& grid = dlg.Preview().Grid();
        EXPECT_EQ(grid.GetRowCount(), 3);
        EXPECT_EQ(grid.GetColumnCount(), 3);
        GV_ITEM item;
        // Row 0 of the grid holds the labels, so the second column shows Ch2 there, and the second
        // data row is grid row 2.
        grid.GetCell(0, 1, item);
        EXPECT_EQ(item.strText, "Ch2");
        grid.GetCell(2, 1, item);
        EXPECT_EQ(item.strText, "BB");
        EXPECT_EQ(dlg.CurrentColumn(), 0);
        EXPECT_EQ(dlg.m_format, FC_SINGLE);
        // A click on the third column shows its settings.
        CRect cell;
        grid.GetCellRect(1, 2, &cell);
        kvtest::ClickAt(&grid, cell.CenterPoint());
        EXPECT_EQ(dlg.CurrentColumn(), 2);
        EXPECT_EQ(dlg.m_format, FC_DATE);
        EXPECT_TRUE(dlg.GetDlgItem(4063)->IsWindowEnabled());
        EXPECT_TRUE(kvtest::RenderToPng(&dlg, kvtest::ArtefactPath("ascii_import.png")));
        // Skip the column, then use column 1 as the line label.
        kvtest::ClickItem(&dlg, 4024);
        EXPECT_EQ(dlg.settings.ChoiceOf(2), FC_SKIP);
        // The cell rectangle is fetched anew for column 1; this click moves the focus, and the
        // line label choice then applies to that column.
        grid.GetCellRect(1, 1, &cell);
        kvtest::ClickAt(&grid, cell.CenterPoint());
        kvtest::ClickItem(&dlg, 4025);
        EXPECT_EQ(dlg.settings.lineLabelColumn, 1);
        return IDOK;
    });
    EXPECT_EQ(s.dlg.DoModal(), IDOK);
    // The caller's table is read after OK, to see that the choices made in the dialog have reached
    // it.
    EXPECT_EQ(s.table[2].dataType, kSkip);
    EXPECT_EQ(s.dlg.settings.rowsToSkip, 2);
}

TEST(AsciiImportDialog, HeaderLinesSetTheLabels)
{
    SettingsDialog s({"X Y Gravity(mGal)", "1 2 3", "4 5 6"});
    kvtest::Responder r;
    // The responder is captured by reference because further answers are queued from inside the
    // running dialog, just before the step that asks each question.
    r.ExpectDialog<CAsciiImportDlg>(IDD_ASCII_IMPORT, [&r](CAsciiImportDlg& dlg) -> std::intptr_t {
        // One row more to skip makes the name line a header line.
        auto* rows = static_cast<CComboBox*>(dlg.GetDlgItem(4073));
        EXPECT_EQ(rows->GetLBText(0), "0");
        // Setting a combo box selection from code sends no change notification, so the handler is
        // called directly afterwards.
        rows->SetCurSel(1);
        dlg.OnRowsToSkip();
        auto* header = static_cast<CListBox*>(dlg.GetDlgItem(4018));
        EXPECT_EQ(header->GetCount(), 1);
        header->SetCurSel(0);
        // Answered with No, the double click must leave the label at Ch3; the same click answered
        // with Yes then takes the name from the header line.
        r.Expect("Do you want to change the column labels?", IDNO);
        dlg.OnHeaderDblClk();
        EXPECT_EQ(dlg.settings.labels[2], "Ch3");
        r.Expect("Do you want to change the column labels?", IDYES);
        dlg.OnHeaderDblClk();
        EXPECT_EQ(dlg.settings.labels[2], "Gravity(mGal)");
        // With only the tab as delimiter the line no longer fits.
        r.ExpectDialog<CDelimitersDlg>(IDD_DELIMITERS, [](CDelimitersDlg& d) -> std::intptr_t {
            // All three delimiters are on at the start. Clearing the two check boxes leaves the
            // tab, and the name line, which has spaces but no tab, can no longer be split into
            // three labels.
            EXPECT_EQ(d.m_comma, 1);
            EXPECT_EQ(d.m_space, 1);
            EXPECT_EQ(d.m_tab, 1);
            EXPECT_FALSE(d.GetDlgItem(4054)->IsWindowEnabled());
            d.CheckDlgButton(4049, 0);
            d.CheckDlgButton(4052, 0);
            return IDOK;
        });
        dlg.OnSetDelimiters();
        // The question is asked first and the refusal comes after the Yes, so the two answers are
        // queued in that order.
        r.Expect("Do you want to change the column labels?", IDYES);
        r.Expect("Selected Header line is not appropriate.\nCheck Header Delimeters!", IDOK);
        dlg.OnHeaderDblClk();
        return IDOK;
    });
    EXPECT_EQ(s.dlg.DoModal(), IDOK);
    // In the dialog the label stays whole as Gravity(mGal); once it is accepted, the table has the
    // part in brackets as the units and the rest as the name.
    EXPECT_EQ(s.table[2].name, "Gravity");
    EXPECT_EQ(s.table[2].units, "mGal");
    EXPECT_EQ(s.dlg.settings.rowsToSkip, 1);
}

TEST(AsciiImportDialog, CsvSourcesOpenWithTheNameLineSkipped)
{
    // The 1 marks the source as CSV, so the name line is skipped from the start, without the
    // choice made by hand in the test above.
    SettingsDialog s({"X,Y,Z", "1,2,3", "4,5,6"}, 1);
    kvtest::Responder r;
    r.ExpectDialog<CAsciiImportDlg>(IDD_ASCII_IMPORT, [](CAsciiImportDlg& dlg) -> std::intptr_t {
        EXPECT_EQ(dlg.settings.rowsToSkip, 1);
        // Entry 0 of the list is the count 0, so index 1 stands for one skipped row.
        EXPECT_EQ(static_cast<CComboBox*>(dlg.GetDlgItem(4073))->GetCurSel(), 1);
        return IDCANCEL;
    });
    EXPECT_EQ(s.dlg.DoModal(), IDCANCEL);
}

TEST(AsciiImportDialog, FieldRefusals)
{
    SettingsDialog s({"abc 1 2", "de 3 4"});
    kvtest::Responder r;
    r.ExpectDialog<CAsciiImportDlg>(IDD_ASCII_IMPORT, [&r](CAsciiImportDlg& dlg) -> std::intptr_t {
        EXPECT_EQ(dlg.m_format, FC_TEXT);
        EXPECT_TRUE(dlg.GetDlgItem(4061)->IsWindowEnabled());
        // The width offered for a text column is that of its longest value in the preview: 3 for
        // abc, not 2 for de.
        EXPECT_EQ(dlg.GetDlgItemInt(4061), 3u);
        // A character count that is not a whole number keeps the dialog open.
        dlg.SetDlgItemText(4061, "x2");
        // The message box opens inside OnOK, so its answer must be queued before the call.
        r.ExpectContaining("integer", IDOK);
        dlg.OnOK();
        EXPECT_FALSE(dlg.KVEnded());
        dlg.SetDlgItemText(4061, "12");
        // Setting the text from code does not move the focus, so the handler that stores the width
        // is called directly.
        dlg.OnCharCountKillFocus();
        EXPECT_EQ(dlg.settings.channels->at(0).width, 12);
        return IDOK;
    });
    EXPECT_EQ(s.dlg.DoModal(), IDOK);

    // Without a channel table the dialog cancels itself.
    CAsciiImportDlg bare;
    EXPECT_EQ(bare.DoModal(), IDCANCEL);
}

TEST(AsciiImportDialog, HelpOpensTheTextImportPage)
{
    std::vector<std::string> opened;
    // The opener is replaced by one that records the address, so no browser starts. It captures a
    // local vector by reference and must be taken out again before the test ends.
    KVSetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // The application object must exist before AfxGetApp is asked for it, and the help path is set
    // through that pointer.
    CWinApp program("Kavrel");
    CWinApp* app = AfxGetApp();
    SettingsDialog s({"1 2 3"});
    kvtest::Responder r;
    r.ExpectDialog<CAsciiImportDlg>(IDD_ASCII_IMPORT, [&](CAsciiImportDlg& dlg) -> std::intptr_t {
        // A program without the help pages shows none.
        app->m_pszHelpFilePath = "/nowhere/kavrel.hlp";
        kvtest::ClickItem(&dlg, 4068);
        EXPECT_TRUE(opened.empty());
        app->m_pszHelpFilePath = KVHelpFolder();
        kvtest::ClickItem(&dlg, 4068);
        return IDCANCEL;
    });
    s.dlg.DoModal();
    // The opener is reset before the first ASSERT below, because a failing ASSERT returns at once
    // and would leave a function that refers to a dead vector.
    KVSetUrlOpener({});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/ascii_import.htm"), std::string::npos) << opened[0];
    EXPECT_EQ(opened[0].rfind("file://", 0), 0u) << opened[0];
}

TEST(AsciiImportDialog, AFileOfOneLineWithoutABreakShowsCutInThePreview)
{
    // 64 MB of zero bytes without a line feed: one line, one token as long as the file.
    const std::string path = kvtest::TestPath("one-line.txt");
    // resize_file needs a file that exists, so an empty one is created first. Growing it fills it
    // with zero bytes without holding 64 MB in the test's own memory.
    std::ofstream(path, std::ios::binary).close();
    const std::uintmax_t size = std::uintmax_t(64) << 20;
    std::filesystem::resize_file(path, size);
    // Reader, analysis and dialog all run inside the measured function, so the peak covers the
    // whole way from file to preview. An ASSERT that fails in here leaves just this function.
    const long grown = kvtest::PeakGrowthKb([&] {
        CAsciiFileReader reader;
        ASSERT_EQ(reader.OpenAsciiFile(path), 1);
        ASSERT_EQ(reader.PreviewLines().size(), 1u);
        EXPECT_EQ(reader.PreviewLines()[0].size(), size);  // the analysis reads the line whole
        CAsciiImportDlg dlg;
        dlg.SetChannelTable(&reader.Channels());
        dlg.SetPreviewLines(&reader.PreviewLines());
        dlg.AnalysePreview();
        kvtest::Responder r;
        r.ExpectDialog<CAsciiImportDlg>(IDD_ASCII_IMPORT, [](CAsciiImportDlg& d) -> std::intptr_t {
            GV_ITEM item;
            d.Preview().Grid().GetCell(1, 0, item);
            // The cell holds at most kShownChars characters and the three dots that mark the cut,
            // however long the token is.
            EXPECT_LE(item.strText.size(), CGridView::kShownChars + 3);
            EXPECT_EQ(item.strText.substr(item.strText.size() - 3), "...");
            return IDCANCEL;
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    });
    // The preview holds the line and the analysis splits it in place; the reader's buffer while it copies the line
    // and the classification's upper-case copy of the one token are the only others.
#if defined(__SANITIZE_ADDRESS__)
    // The address checker keeps freed blocks (the grown buffers) resident in its quarantine and adds its shadow.
    constexpr long times = 6;
#elif defined(__SANITIZE_THREAD__)
    // The thread checker's shadow keeps about four more bytes resident for each byte the program touches: the peak
    // is some five times the plain build's (about 10.4 times the file here, 2.2 times in the plain build).
    constexpr long times = 12;
#else
    // The bound leaves room above the 2.2 times noted for the plain build, yet a few more whole
    // copies of the line would exceed it.
    constexpr long times = 4;
#endif
    // Both sides are in kB: the file is 65536 kB, so a factor of 4 allows 262144 kB.
    EXPECT_LT(grown, times * long(size >> 10)) << "kB at the peak";
    std::filesystem::remove(path);
}
