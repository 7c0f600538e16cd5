// User folders, access checks and the Save As browser.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "kv/core/UAC.h"
#include "kv/prompt.h"
#include "kv/sys/folders.h"
#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"
#include "session_test_util.h"

namespace {

// The tests expect the whole text of this prompt, line breaks included, so a change of its wording
// has to be made here too.
const char kNoPermission[] =
    "You don't have permission to save in this location.\nContact the administrator to obtain permission\n\n"
    "Would you like to save in your Personal folder instead?";

void touch(const std::string& path, mode_t mode = 0644)
{
    // The mode is set after the file is written, so the umask has no say in it and 0666 really
    // means 0666.
    kvtest::WriteBytes(path, "x");
    ::chmod(path.c_str(), mode);
}

// Makes the test's folder and its data home usable by the unprivileged child.
std::string openTestDirToOthers()
{
    ::chmod(kvtest::TestDir().c_str(), 0755);
    // Mode 0755 lets the child enter the test's folder but not create anything in it, so it gets
    // this folder of its own to write in.
    const std::string data = kvtest::TestPath("child-data");
    std::filesystem::create_directories(data);
    GiveToUnprivileged(data);
    return data;
}

}  // namespace

// The code depends on what exists: the path itself is examined if it is there, otherwise its
// folder. A path without a folder part gives UAC_NOT_FOUND and does not fall back on the current
// folder.
TEST(UserAccess, CodesForTheAdministrator)
{
    const std::string dir = kvtest::TestDir();
    touch(dir + "/file.kvt");
    std::filesystem::create_directories(dir + "/sub");
    struct Case {
        std::string path;
        int code;
    };
    const std::vector<Case> cases = {
        {dir + "/file.kvt", UAC_FILE_WRITABLE},
        {dir + "/sub", UAC_FILE_WRITABLE},  // an existing folder is examined itself
        {dir + "/new.kvt", UAC_FOLDER_WRITABLE},
        {dir + "/missing/new.kvt", UAC_NOT_FOUND},
        {"no-folder-part-here.kvt", UAC_NOT_FOUND},
        {"", UAC_NOT_FOUND},
    };
    for (const auto& c : cases) EXPECT_EQ(CUAC::GetUserAccess(c.path), c.code) << c.path;
    EXPECT_EQ(CUAC::IsVistaOrLater(), 1);
    // Compared with the effective user, so this line holds whether or not the tests run as root.
    EXPECT_EQ(CUAC::IsAdmin(), ::geteuid() == 0 ? 1 : 0);
}

TEST(UserAccess, CodesForAnOrdinaryUser)
{
    // Files and folders of the administrator, and one folder of the user's own.
    openTestDirToOthers();
    const std::string dir = kvtest::TestDir();
    // With mode 0755 other users can enter the folder and reach its files, but cannot create new
    // ones.
    std::filesystem::create_directories(dir + "/locked");
    ::chmod((dir + "/locked").c_str(), 0755);
    touch(dir + "/locked/theirs.kvt", 0644);
    // The mode of the file itself decides: it is writable for others although its folder is not.
    touch(dir + "/locked/shared.kvt", 0666);
    const std::string own = dir + "/own";
    std::filesystem::create_directories(own);
    // Files and folders are made by the test's own user first and then handed over.
    GiveToUnprivileged(own);
    touch(own + "/mine.kvt", 0644);
    GiveToUnprivileged(own + "/mine.kvt");
    // Without a write bit even the owner is refused, so owning a file is not enough.
    touch(own + "/readonly.kvt", 0444);
    GiveToUnprivileged(own + "/readonly.kvt");

    const std::vector<std::pair<std::string, int>> cases = {
        {dir + "/locked/theirs.kvt", UAC_FILE_NOT_WRITABLE}, {dir + "/locked/shared.kvt", UAC_FILE_WRITABLE},
        {dir + "/locked/new.kvt", UAC_FOLDER_NOT_WRITABLE},  {own + "/mine.kvt", UAC_FILE_WRITABLE},
        {own + "/readonly.kvt", UAC_FILE_NOT_WRITABLE},      {own + "/new.kvt", UAC_FOLDER_WRITABLE},
        {dir + "/locked/gone/new.kvt", UAC_NOT_FOUND},
    };
    // The checks run as the unprivileged user because root may write whatever the permission bits
    // say. The results come back as one line of text, and the comparison is made out here.
    const std::string got = RunAsUnprivileged([&] {
        std::ostringstream out;
        out << CUAC::IsAdmin();
        for (const auto& c : cases) out << " " << CUAC::GetUserAccess(c.first);
        return out.str();
    });
    std::ostringstream want;
    // Built in the same form as the child's text: first the 0 of IsAdmin, then one code for each
    // path in the order of the table.
    want << 0;
    for (const auto& c : cases) want << " " << c.second;
    EXPECT_EQ(got, want.str());
}

TEST(UserFolders, KavrelFoldersUnderTheDataHome)
{
    const std::string data = KVDataHome();
    // The old text shows that the call replaces the contents of the string.
    std::string folder = "old";
    ASSERT_EQ(CUAC::GetUserKavrelTempDirectory(folder), 1);
    EXPECT_EQ(folder, data + "/Kavrel/tmp");
    // Asking for the path also creates the folder.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    ASSERT_EQ(CUAC::GetUserKavrelDirectory(folder), 1);
    EXPECT_EQ(folder, data + "/Kavrel");
    EXPECT_EQ(CUAC::GetUserDirectory(), kvtest::TestDir());

    // A data home that cannot hold folders gives 0 and an empty folder.
    const std::string blocked = kvtest::TestPath("a-file");
    touch(blocked);
    // The data home is now an ordinary file, and no folder can be created below a file.
    setenv("XDG_DATA_HOME", blocked.c_str(), 1);
    folder = "old";
    EXPECT_EQ(CUAC::GetUserKavrelDirectory(folder), 0);
    EXPECT_EQ(folder, "");
    // Set again because the call before has emptied it, and the next check would otherwise pass
    // without any work being done.
    folder = "old";
    EXPECT_EQ(CUAC::GetUserKavrelTempDirectory(folder), 0);
    EXPECT_EQ(folder, "");
}

// The index counts the pairs of description and pattern from 1. The first pattern of a pair gives
// the extension, cut to three characters: *.kvt;*.svy gives kvt and *.xlsx gives xls. A pattern
// without a dot, or an index outside the list, gives an empty text.
TEST(UserFolders, ExtensionOfAFilter)
{
    const std::string kvt = "KVT files (*.kvt;*.svy)|*.kvt;*.svy|";
    const std::string several = "Excel (*.xlsx)|*.xlsx|C source|*.c|Anything|*|All files (*.*)|*.*||";
    const std::vector<std::tuple<std::string, int, std::string>> cases = {
        {kvt, 1, "kvt"},   {kvt, 0, ""},     {kvt, 2, ""},      {kvt, -3, ""},    {several, 1, "xls"},
        {several, 2, "c"}, {several, 3, ""}, {several, 4, "*"}, {several, 9, ""}, {"", 1, ""},
    };
    for (const auto& [filter, index, ext] : cases)
        EXPECT_EQ(CUAC::GetExtention(filter, index), ext) << filter << " #" << index;
}

TEST(SaveAsBrowser, WritablePlaceIsTakenAtOnce)
{
    ScopedFileDialogs dialogs;
    const std::string chosen = kvtest::TestPath("out.kvt");
    // The steps are the answers the replaced dialog will give, in order, and seen keeps what each
    // dialog was asked to show.
    dialogs->steps = {Choose(chosen)};
    std::string path = "stale";
    EXPECT_EQ(CUAC::BrowseFileToSave(OFN_OVERWRITEPROMPT, "KVT files (*.kvt)|*.kvt|", path), 1);
    EXPECT_EQ(path, chosen);
    ASSERT_EQ(dialogs->seen.size(), 1u);
    const auto& r = dialogs->seen[0];
    EXPECT_EQ(r.title, "Save As");
    EXPECT_FALSE(r.open);
    EXPECT_EQ(r.flags, OFN_OVERWRITEPROMPT);
    EXPECT_EQ(r.filter, "KVT files (*.kvt)|*.kvt|");
    // The path came in as "stale", yet the dialog starts empty: the old contents of path are not
    // proposed.
    EXPECT_EQ(r.fileName, "");

    // Cancel empties the path.
    dialogs->steps = {Cancel()};
    EXPECT_EQ(CUAC::BrowseFileToSave(0, "", path), 0);
    EXPECT_EQ(path, "");
}

TEST(SaveAsBrowser, UnusablePlaceOffersThePersonalFolder)
{
    // A folder that does not exist cannot be written either: the user is offered the personal folder.
    const std::string nowhere = kvtest::TestPath("gone/line.kvt");
    std::string personal;
    // Fetched while the data home still works, to build the path expected in the second case.
    ASSERT_EQ(CUAC::GetUserKavrelDirectory(personal), 1);
    {
        // No: the dialog comes back as it was; then Cancel gives 0 and an empty path.
        kvtest::Responder prompts;
        ScopedFileDialogs dialogs;
        // Two steps, because No leads back to the dialog and only Cancel ends the loop.
        dialogs->steps = {Choose(nowhere), Cancel()};
        prompts.Expect(kNoPermission, IDNO);
        std::string path;
        EXPECT_EQ(CUAC::BrowseFileToSave(0, "", path), 0);
        EXPECT_EQ(path, "");
        ASSERT_EQ(dialogs->seen.size(), 2u);
        // The refused name is not carried over into the second dialog.
        EXPECT_EQ(dialogs->seen[1].fileName, "");
        ASSERT_EQ(prompts.Seen().size(), 1u);
        EXPECT_EQ(prompts.Seen()[0].type, MB_YESNO | MB_ICONQUESTION);
    }
    {
        // Yes: the dialog comes back proposing the same name in the personal folder.
        kvtest::Responder prompts;
        ScopedFileDialogs dialogs;
        // The file name is taken from the refused path and only the folder changes.
        const std::string there = personal + "/line.kvt";
        dialogs->steps = {Choose(nowhere), Choose(there)};
        prompts.Expect(kNoPermission, IDYES);
        std::string path;
        EXPECT_EQ(CUAC::BrowseFileToSave(0, "", path), 1);
        EXPECT_EQ(path, there);
        ASSERT_EQ(dialogs->seen.size(), 2u);
        EXPECT_EQ(dialogs->seen[1].fileName, there);
    }
    {
        // Yes, but without a personal folder: the user is told and chooses again.
        const std::string blocked = kvtest::TestPath("a-file");
        touch(blocked);
        // The variable is not set back within this test, so this case has to come after those that
        // need a personal folder.
        setenv("XDG_DATA_HOME", blocked.c_str(), 1);
        kvtest::Responder prompts;
        ScopedFileDialogs dialogs;
        const std::string fine = kvtest::TestPath("line.kvt");
        dialogs->steps = {Choose(nowhere), Choose(fine)};
        prompts.Expect(kNoPermission, IDYES);
        // This follows the Yes to the first question, so the two prompts are expected in this
        // order.
        prompts.Expect("Your Personal folder could not be found", IDOK);
        std::string path;
        EXPECT_EQ(CUAC::BrowseFileToSave(0, "", path), 1);
        EXPECT_EQ(path, fine);
        EXPECT_EQ(dialogs->seen[1].fileName, "");
    }
}

// The initial name goes to the dialog, and the extension comes back through ext. The choice is
// made with filter 2, whose pattern *.xls agrees with the chosen name.
TEST(SaveAsBrowser, InitialNameAndChosenExtension)
{
    ScopedFileDialogs dialogs;
    const std::string filter = "Text (*.txt)|*.txt|Excel (*.xls)|*.xls|";
    const std::string chosen = kvtest::TestPath("table.xls");
    dialogs->steps = {Choose(chosen, false, 2)};
    std::string path, ext = "old";
    EXPECT_EQ(CUAC::BrowseFileToSaveGetExt(0, filter, path, "survey", ext), 1);
    EXPECT_EQ(path, chosen);
    EXPECT_EQ(ext, "xls");
    EXPECT_EQ(dialogs->seen.at(0).fileName, "survey");
}

TEST(SaveAsBrowser, OrdinaryUserIsSentToThePersonalFolder)
{
    // The user may not write the administrator's folder: Yes moves the proposal into the user's own Kavrel folder,
    // which is then accepted.
    const std::string data = openTestDirToOthers();
    const std::string locked = kvtest::TestPath("locked");
    std::filesystem::create_directories(locked);
    ::chmod(locked.c_str(), 0755);
    const std::string got = RunAsUnprivileged([&] {
        // Set inside the child, so its personal folder lies in the data folder that was given to
        // it.
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        kvtest::Responder prompts;
        ScopedFileDialogs dialogs;
        const std::string personal = data + "/Kavrel/line.kvt";
        dialogs->steps = {Choose(locked + "/line.kvt"), Choose(personal)};
        prompts.Expect(kNoPermission, IDYES);
        std::string path;
        const int result = CUAC::BrowseFileToSave(0, "", path);
        std::ostringstream out;
        // The question mark stands in when there were not exactly two dialogs, so the test fails
        // on the comparison and does not read past the end.
        const std::string proposed = dialogs->seen.size() == 2 ? dialogs->seen[1].fileName : "?";
        out << result << " " << (path == personal) << " " << proposed << " " << prompts.Done();
        return out.str();
    });
    // In order: the result 1, the path being the personal one, the name proposed by the second
    // dialog, and all expected prompts used.
    EXPECT_EQ(got, "1 1 " + data + "/Kavrel/line.kvt 1");
}

TEST(SaveAsBrowser, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    const std::string there = kvtest::TestPath("there.kvt");
    const std::string fresh = kvtest::TestPath("fresh.kvt");
    touch(there);
    kvtest::Responder r;
    // No brings the dialog back; Yes takes the file.
    r.ExpectSaveFile(there);
    r.Expect("there.kvt already exists.\nDo you want to replace it?", IDNO);
    r.ExpectSaveFile(there);
    r.Expect("there.kvt already exists.\nDo you want to replace it?", IDYES);
    std::string path, ext;
    EXPECT_EQ(CUAC::BrowseFileToSaveGetExt(OFN_OVERWRITEPROMPT, "KVT files (*.kvt)|*.kvt|", path, "", ext), 1);
    EXPECT_EQ(path, there);
    EXPECT_EQ(r.SeenPrompts().at(1).caption, "Confirm Save As");

    // A new name, or no overwrite flag, asks nothing.
    r.ExpectSaveFile(fresh);
    r.ExpectSaveFile(there);
    EXPECT_EQ(CUAC::BrowseFileToSave(OFN_OVERWRITEPROMPT, "", path), 1);
    EXPECT_EQ(CUAC::BrowseFileToSave(0, "", path), 1);
    EXPECT_EQ(path, there);
}
