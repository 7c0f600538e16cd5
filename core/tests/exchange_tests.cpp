// Import and Save As through the import and export library, with the stand-in library beside this program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "kv/core/FileSession.h"
#include "kv/prompt.h"
#include "kv/sys/folders.h"
#include "kv/testing/responder.h"
#include "session_test_util.h"
#include "survey_test_util.h"

namespace {

// A session on a fresh survey file (survey.kvt unless given) with unsaved edits.
std::unique_ptr<CFileSession> openEdited(std::string path = {})
{
    if (path.empty()) path = kvtest::TestPath("survey.kvt");
    kvtest::AllTypesFixture().Write(path);
    auto s = std::make_unique<CFileSession>();
    EXPECT_EQ(s->Open(OSM_OPEN, nullptr, path, 0), 1);
    s->changed = TRUE;
    return s;
}

std::vector<std::string> linesOf(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

}  // namespace

TEST(Import, TheImportedFileOutlivesTheLendingSession)
{
    const std::string target = kvtest::TestPath("imported.kvt");
    setenv("KV_STANDIN_IMPORT", target.c_str(), 1);
    {
        CFileSession s;
        std::string path;
        ASSERT_EQ(s.Open(OSM_IMPORT, nullptr, path, 0), 1);
        EXPECT_EQ(path, target);
        // The session itself was not opened: it made no work copy.
        EXPECT_TRUE(EntriesOf(KVUserKavrelTempFolder(false)).empty());
    }
    // Destroying the session that lent its file access object leaves the new file alone.
    CKVFileUtil f;
    ASSERT_EQ(f.SetFileName(target, SVY_READ_ONLY, nullptr), 1);
    EXPECT_EQ(f.GetProfileNumber(), 1);
    EXPECT_EQ(f.GetChannelName(0), "X");
    long n = 0;
    double* values = nullptr;
    f.FillDblArrTotalChanData(0, n, values, 0, -1);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(values[2], 3.5);
    delete[] values;
}

TEST(Import, CancelledImportAndAGivenPath)
{
    unsetenv("KV_STANDIN_IMPORT");
    CFileSession s;
    std::string path;
    EXPECT_EQ(s.Open(OSM_IMPORT, nullptr, path, 0), 0);
    EXPECT_EQ(path, "");

    // With a path the import mode opens that file like an open, without the import library.
    const std::string survey = kvtest::AllTypesFixture().Write(kvtest::TestPath("survey.kvt"));
    const std::string never = kvtest::TestPath("never.kvt");
    setenv("KV_STANDIN_IMPORT", never.c_str(), 1);
    CFileSession t;
    std::string p = survey;
    ASSERT_EQ(t.Open(OSM_IMPORT, nullptr, p, 0), 1);
    EXPECT_EQ(t.GetFileMode(), SVY_READ_WRITE);
    EXPECT_FALSE(std::filesystem::exists(never));
}

TEST(SaveAs, ForeignFormatKeepsTheEditsUnsaved)
{
    auto s = openEdited();
    s->lastSaveAsName = "from before";
    setenv("KV_STANDIN_EXPORT", "xyz", 1);
    kvtest::Responder prompts;
    prompts.Expect("Output file is written!", IDOK);
    EXPECT_EQ(s->SaveFileAs(nullptr), 1);
    // The base name was the file's name without its extension.
    EXPECT_EQ(linesOf(kvtest::TestPath("survey.xyz")).size(), 5u);
    EXPECT_EQ(s->lastSaveAsName, "");
    EXPECT_EQ(s->IsFileChanged(), 1);
}

TEST(SaveAs, SurveyFormatNamesTheWrittenFile)
{
    auto s = openEdited();
    setenv("KV_STANDIN_EXPORT", "kvt", 1);
    kvtest::Responder prompts;
    prompts.Expect("Output file is written!", IDOK);
    EXPECT_EQ(s->SaveFileAs(nullptr), 1);
    EXPECT_EQ(s->lastSaveAsName, kvtest::TestPath("survey_copy.kvt"));
    EXPECT_EQ(s->IsFileChanged(), 0);
    EXPECT_EQ(kvtest::ReadBytes(s->lastSaveAsName), kvtest::AllTypesFixture().Bytes());
}

TEST(SaveAs, CancelledExportChangesNothing)
{
    auto s = openEdited();
    s->lastSaveAsName = "from before";
    setenv("KV_STANDIN_EXPORT", "cancel", 1);
    EXPECT_EQ(s->SaveFileAs(nullptr), 0);
    EXPECT_EQ(s->IsFileChanged(), 1);
    EXPECT_EQ(s->lastSaveAsName, "");
}

TEST(SaveAs, BaseNameOfFilesWithoutExtension)
{
    // Only a dot of the file's own name starts its extension: a dotted folder name stays whole.
    const std::string folder = kvtest::TestPath("v1.2");
    std::filesystem::create_directories(folder);
    auto s = openEdited(folder + "/plain");
    setenv("KV_STANDIN_EXPORT", "xyz", 1);
    kvtest::Responder prompts;
    prompts.Expect("Output file is written!", IDOK);
    EXPECT_EQ(s->SaveFileAs(nullptr), 1);
    EXPECT_TRUE(std::filesystem::exists(folder + "/plain.xyz"));
    EXPECT_FALSE(std::filesystem::exists(kvtest::TestPath("v1.xyz")));
}
