// Import and Save As when the import and export library is missing from the program folder, or has no entry
// points. The program is built twice, into folders that hold no library or a library without the entries.
#include <gtest/gtest.h>

#include "kv/core/FileSession.h"
#include "kv/prompt.h"
#include "kv/testing/responder.h"
#include "survey_test_util.h"

#if defined(KV_LIBRARY_MISSING)
#define BINDING_SUITE ImportLibraryMissing
const char kMessage[] = "Unable to load import module";
#else
#define BINDING_SUITE ImportEntryMissing
const char kMessage[] = "Function to import data file was not found";
#endif

TEST(BINDING_SUITE, ImportTellsTheUserAndGivesZero)
{
    kvtest::Responder prompts;
    prompts.Expect(kMessage, IDOK);
    CFileSession s;
    std::string path;
    EXPECT_EQ(s.Open(OSM_IMPORT, nullptr, path, 0), 0);
    EXPECT_EQ(path, "");
    EXPECT_EQ(s.GetFileMode(), SVY_CLOSED);
}

TEST(BINDING_SUITE, SaveAsTellsTheUserAndChangesNothing)
{
    const std::string survey = kvtest::AllTypesFixture().Write(kvtest::TestPath("survey.kvt"));
    CFileSession s;
    std::string p = survey;
    ASSERT_EQ(s.Open(OSM_OPEN, nullptr, p, 0), 1);
    s.changed = TRUE;
    kvtest::Responder prompts;
    prompts.Expect(kMessage, IDOK);
    EXPECT_EQ(s.SaveFileAs(nullptr), 0);
    EXPECT_EQ(s.IsFileChanged(), 1);
    EXPECT_EQ(s.lastSaveAsName, "");
    EXPECT_EQ(filesInTestDir(), (std::vector<std::string>{"survey.kvt"}));
}
