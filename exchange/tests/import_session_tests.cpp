// Imports through a session, with the library loaded from the program folder as the program loads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "kv/core/FileSession.h"
#include "kv/core/KVFileUtil.h"
#include "kv/sys/folders.h"
#include "kv/testing/file_limit.h"
#include "kv/testing/responder.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/survey_readback.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

namespace {
namespace fs = std::filesystem;

std::string write(const std::string& name, const std::string& text)
{
    const std::string path = kvtest::TestPath(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name != ".config" && name != ".local") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The list entry of each import type, in the list's order.
int entryOf(int format)
{
    const int order[] = {1, 8, 12, 5, 4, 6, 9, 10, 7, 2, 11};
    for (int i = 0; i < 11; ++i)
        if (order[i] == format) return i;
    return -1;
}

struct Import {
    kvtest::Responder responder;
    std::string source, target;
    // What the import dialogs answer: a type, the source, the target, and the settings dialog's button.
    void expect(int format, std::function<std::intptr_t(CDialog&)> settings = {})
    {
        responder.ExpectModal("dialog", 4063, [format](void* object) -> std::intptr_t {
            auto* dlg = static_cast<CDialog*>(object);
            auto* list = static_cast<CComboBox*>(dlg->GetDlgItem(4084));
            EXPECT_EQ(list->GetCount(), 11);
            EXPECT_EQ(list->GetLBText(0), "ASCII XYZ");
            list->SetCurSel(entryOf(format));
            return IDOK;
        });
        responder.ExpectOpenFile({source}, [](const KVFileDialogRequest& r) { EXPECT_EQ(r.title, "Import file"); });
        responder.ExpectSaveFile(target);
        responder.ExpectModal("dialog", 4003, [settings](void* object) -> std::intptr_t {
            return settings ? settings(*static_cast<CDialog*>(object)) : IDOK;
        });
    }
    int run(std::string* out = nullptr)
    {
        CFileSession session;
        std::string path;
        const int result = session.Open(OSM_IMPORT, nullptr, path, 0);
        if (out) *out = path;
        return result;
    }
};

std::string tmpFolder()
{
    return KVUserKavrelTempFolder(true);
}
}  // namespace

TEST(ImportSession, AsciiXyzBecomesASurveyFileWithItsLines)
{
    Import im;
    im.source = write("survey.xyz", "/ a survey\r\nLINE 10\r\n1 2 3.5\r\n4 5 6.5\r\nLine:20\r\n7 * 9.5\r\n");
    im.target = kvtest::TestPath("out.kvt");
    im.expect(1);
    std::string path;
    ASSERT_EQ(im.run(&path), 1);
    EXPECT_EQ(path, im.target);
    kvtest::SurveyReadBack o(im.target);
    ASSERT_EQ(o.f.GetProfileNumber(), 2);
    EXPECT_EQ(o.LineCount(0), "10:2");
    EXPECT_EQ(o.LineCount(1), "20:1");
    EXPECT_EQ(o.f.GetChannelName(2), "Ch3");
    EXPECT_EQ(o.Numbers(0), (std::vector<double>{1, 4, 7}));
    EXPECT_EQ(o.Numbers(1), (std::vector<double>{2, 5, 1e30}));
    EXPECT_EQ(o.Numbers(2), (std::vector<double>{3.5, 6.5, 9.5}));
    // Nothing of the import is left behind.
    EXPECT_TRUE(entries(tmpFolder()).empty());
    EXPECT_EQ(entries(kvtest::TestDir()), (std::vector<std::string>{"out.kvt", "survey.xyz"}));
}

TEST(ImportSession, LfAndCrLfSourcesGiveIdenticalFiles)
{
    std::string made[2];
    for (int crlf = 0; crlf < 2; ++crlf) {
        Import im;
        std::string text = "LINE 1\n1.25 2 abc\n3.5 4 de\n";
        if (crlf) {
            std::string t;
            for (char c : text) t += c == '\n' ? std::string("\r\n") : std::string(1, c);
            text = t;
        }
        im.source = write("src" + std::to_string(crlf) + ".xyz", text);
        im.target = kvtest::TestPath("out" + std::to_string(crlf) + ".kvt");
        im.expect(1);
        ASSERT_EQ(im.run(), 1);
        made[crlf] = bytesOf(im.target);
    }
    EXPECT_EQ(made[0], made[1]);
}

TEST(ImportSession, CsvOxmAndCg5SourcesGoThroughTheColumnReader)
{
    struct Case {
        int format;
        const char* name;
        const char* text;
        std::vector<double> first;
    } cases[] = {
        // The CSV flag follows the name: the name line becomes a header line, the empty token is missing.
        {8, "a.csv", "X,Y,Z\n1,,3\n4, 5,6\n", {1, 4}},
        {12, "b.stn", "LINE 3\n10 20 30\n11 21 31\n", {10, 11}},
        {9, "c.dmp", "/ CG5 dump\nLINE 1\n2003/05/12 10:30:15 980.1\n2003/05/12 10:31:15 980.2\n", {}},
        // A comma-separated source named otherwise is read with blanks and commas, whatever the type.
        {8, "d.txt", "1,2,3\n4,5,6\n", {1, 4}},
    };
    for (const auto& c : cases) {
        Import im;
        im.source = write(c.name, c.text);
        im.target = kvtest::TestPath(std::string(c.name) + ".kvt");
        im.expect(c.format);
        ASSERT_EQ(im.run(), 1) << c.name;
        kvtest::SurveyReadBack o(im.target);
        EXPECT_EQ(o.f.GetChannelNumber(), 3) << c.name;
        if (!c.first.empty()) {
            EXPECT_EQ(o.Numbers(0), c.first) << c.name;
        }
        if (c.format == 8 && std::string(c.name) == "a.csv") {
            EXPECT_EQ(o.Numbers(1), (std::vector<double>{1e30, 5}));
        }
        if (c.format == 9) {
            EXPECT_EQ(o.f.GetChannelDisplayFormat(0), DF_DATE);
            EXPECT_EQ(o.f.GetChannelDisplayFormat(1), DF_TIME);
        }
    }
}

TEST(ImportSession, CancelAtEveryDialogLeavesTheDiskAsItWas)
{
    const std::string source = write("survey.xyz", "LINE 1\n1 2 3\n");
    for (int step = 0; step < 4; ++step) {
        kvtest::Responder r;
        r.ExpectModal("dialog", 4063, [step](void*) -> std::intptr_t { return step == 0 ? IDCANCEL : IDOK; });
        if (step >= 1) {
            if (step == 1)
                r.ExpectFileDialogCancel(true);
            else
                r.ExpectOpenFile({source});
        }
        if (step >= 2) {
            if (step == 2)
                r.ExpectFileDialogCancel(false);
            else
                r.ExpectSaveFile(kvtest::TestPath("out.kvt"));
        }
        if (step == 3) r.ExpectModal("dialog", 4003, [](void*) -> std::intptr_t { return IDCANCEL; });
        CFileSession session;
        std::string path;
        EXPECT_EQ(session.Open(OSM_IMPORT, nullptr, path, 0), 0) << step;
        EXPECT_EQ(entries(kvtest::TestDir()), (std::vector<std::string>{"survey.xyz"})) << step;
        EXPECT_TRUE(entries(tmpFolder()).empty()) << step;
    }
}

TEST(ImportSession, AnExistingTargetIsAskedAboutAndKeptWhenTheImportFails)
{
    std::string rows = "LINE 1\n";
    for (int i = 0; i < 200; ++i) rows += std::to_string(i) + " 2.5 3\n";
    // The disk fills while the header is written, while the temporary channel files are (each holds at most
    // 800 bytes), and while the data section is.
    for (rlim_t limit : {20, 500, 1000}) {
        Import im;
        im.source = write("survey.xyz", rows);
        im.target = kvtest::TestPath("out.kvt");
        const std::string old = "an older survey file";
        write("out.kvt", old);
        im.responder.ExpectModal("dialog", 4063, [](void*) -> std::intptr_t { return IDOK; });
        im.responder.ExpectOpenFile({im.source});
        im.responder.ExpectSaveFile(im.target);
        im.responder.Expect("out.kvt already exists.\nDo you want to replace it?", IDYES);
        im.responder.ExpectModal("dialog", 4003, [](void*) -> std::intptr_t { return IDOK; });
        {
            kvtest::FileSizeLimit full(limit);
            im.responder.ExpectContaining("", IDOK);
            EXPECT_EQ(im.run(), 0) << limit;
        }
        EXPECT_EQ(bytesOf(im.target), old) << limit;
        EXPECT_EQ(entries(kvtest::TestDir()), (std::vector<std::string>{"out.kvt", "survey.xyz"})) << limit;
        EXPECT_TRUE(entries(tmpFolder()).empty()) << limit;
    }
}

TEST(ImportSession, SourcesWithNothingToImportAreRefusedBeforeTheSettings)
{
    for (const char* text : {"", "\n\n  \r\n\t\n"}) {
        kvtest::Responder r;
        const std::string source = write("empty.xyz", text);
        r.ExpectModal("dialog", 4063, [](void*) -> std::intptr_t { return IDOK; });
        r.ExpectOpenFile({source});
        r.ExpectSaveFile(kvtest::TestPath("out.kvt"));
        r.Expect("The file holds no data to import.", IDOK);
        CFileSession session;
        std::string path;
        EXPECT_EQ(session.Open(OSM_IMPORT, nullptr, path, 0), 0);
        EXPECT_FALSE(fs::exists(kvtest::TestPath("out.kvt")));
        EXPECT_TRUE(entries(tmpFolder()).empty());
    }
}

TEST(ImportSession, ADamagedSourceEndsInAMessageAndLeavesNoFile)
{
    Import im;
    im.source = write("survey.gpx", "<gpx><trk><trkseg><trkpt lat=");
    im.responder.ExpectModal("dialog", 4063, [](void* object) -> std::intptr_t {
        static_cast<CComboBox*>(static_cast<CDialog*>(object)->GetDlgItem(4084))->SetCurSel(entryOf(11));
        return IDOK;
    });
    im.responder.ExpectOpenFile({im.source});
    im.responder.ExpectSaveFile(kvtest::TestPath("survey.kvt"));
    im.responder.ExpectContaining("", IDOK);
    EXPECT_EQ(im.run(), 0);
    EXPECT_FALSE(fs::exists(kvtest::TestPath("survey.kvt")));
    EXPECT_TRUE(entries(tmpFolder()).empty());
}

TEST(ExportSession, SaveAsWritesTheChosenFormat)
{
    struct Case {
        int filter;  // the Save As filter entry: 1 KVT, 2 XYZ, 3 TXT, 4 XLS, 5 GBN
        const char* typed;
        const char* written;
        bool surveyName;  // the session keeps the name as its last Save As name
    } cases[] = {
        {3, "plain", "plain.txt", false},
        {2, "out.xls", "out.xls", false},  // the name's own extension stays; the
                                           // filter picks the writer
        {4, "sheet.xls", "sheet.xls", false},
        {1, "again.kvt", "again.kvt", true},
        {5, "track.gbn", "track.gbn", false},
    };
    kvtest::SurveyFixture f = kvtest::AllTypesFixture();
    const std::string survey = f.Write(kvtest::TestPath("survey.kvt"));
    for (const auto& c : cases) {
        CFileSession session;
        std::string path = survey;
        ASSERT_EQ(session.Open(OSM_OPEN, nullptr, path, 0), 1);
        kvtest::Responder r;
        // The file dialog's answer says which filter entry was chosen.
        r.ExpectFileDialog(false, [&c](KVFileDialogRequest& q) {
            EXPECT_EQ(q.filter, "KVT files (*.kvt)|*.kvt|XYZ ASCII File (*.xyz)|*.xyz|ASCII File (*.txt)|*.txt|"
                                "Microsoft Excel Files (*.xls)|*.xls|Geosoft GBN files (*.gbn)|*.gbn*||");
            EXPECT_EQ(q.fileName, kvtest::TestPath("survey"));
            q.paths = {kvtest::TestPath(c.typed)};
            q.filterIndex = c.filter;
            return true;
        });
        r.ExpectModal("dialog", 4000, [](void* object) -> std::intptr_t {
            auto* dlg = static_cast<CDialog*>(object);
            kvtest::ClickItem(dlg, 4007);
            kvtest::ClickItem(dlg, 4011);
            return IDOK;
        });
        r.Expect("Output file is written!", IDOK);
        EXPECT_EQ(session.SaveFileAs(nullptr), 1) << c.written;
        EXPECT_TRUE(fs::exists(kvtest::TestPath(c.written))) << c.written;
        EXPECT_EQ(session.lastSaveAsName.empty(), !c.surveyName) << c.written;
    }
}

TEST(ImportSession, ANameTypedWithoutExtensionGetsKvtAndItsOwnQuestion)
{
    Import im;
    im.source = write("survey.xyz", "1 2 3\n");
    im.target = kvtest::TestPath("typed");
    write("typed.kvt", "older");
    im.responder.ExpectModal("dialog", 4063, [](void*) -> std::intptr_t { return IDOK; });
    im.responder.ExpectOpenFile({im.source});
    // The proposal is the source's stem with ".kvt".
    im.responder.ExpectSaveFile(im.target, [](const KVFileDialogRequest& q) {
        EXPECT_EQ(q.fileName, kvtest::TestPath("survey.kvt"));
    });
    im.responder.Expect("typed.kvt already exists.\nDo you want to replace it?", IDNO);
    im.responder.ExpectSaveFile(kvtest::TestPath("other.dat"));
    im.responder.ExpectModal("dialog", 4003, [](void*) -> std::intptr_t { return IDOK; });
    std::string path;
    ASSERT_EQ(im.run(&path), 1);
    // A name with an extension of its own keeps it.
    EXPECT_EQ(path, kvtest::TestPath("other.dat"));
    EXPECT_EQ(bytesOf(kvtest::TestPath("typed.kvt")), "older");
}

// A survey of a million records imported with the settings dialog's own proposals: northings and gravity values
// that single precision would round keep every written digit, and the elevations, which it holds, stay single.
// numpy reads the saved survey back and compares it with the source.
TEST(ImportSession, AMillionRecordsKeepTheirWrittenDigits)
{
    constexpr int records = 1000000;
    const std::string source = kvtest::TestPath("survey.xyz");
    {
        std::FILE* out = std::fopen(source.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        for (int i = 0; i < records; ++i) {
            const long north = static_cast<long>(i) * 37 % 2000000, gravity = static_cast<long>(i) * 7919 % 100000;
            std::fprintf(out, "%.2f %ld.%02ld %ld.%03ld %.2f\n", 612000.0 + (i % 4000) * 0.25, 5400000 + north / 100,
                         north % 100, 980800 + gravity / 1000, gravity % 1000, (i * 13 % 50000) / 100.0);
        }
        ASSERT_EQ(std::fclose(out), 0);
    }
    Import im;
    im.source = source;
    im.target = kvtest::TestPath("survey.kvt");
    im.expect(1);
    ASSERT_EQ(im.run(), 1);
    const std::string command = std::string(KV_PYTHON) + " " + KV_PEERS_DIR + "/survey_against_source.py " + im.target +
                                " " + source + " 2 2 3 2 2>&1";
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    EXPECT_EQ(out, "Ch1 float32 1000000 0\n"
                   "Ch2 float64 1000000 0\n"
                   "Ch3 float64 1000000 0\n"
                   "Ch4 float32 1000000 0\n");
}
