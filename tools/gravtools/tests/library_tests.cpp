// The library as the program reaches it: loaded by path, its entries and the core's helpers found by their plain
// names, and its dialog 4000 beside the import and export library's own dialog 4000 in one process, whichever
// library loads first, each built from its own table.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "grav_fixture.h"
#include "kv/core/ImportExport.h"
#include "kv/ui/dialog.h"
#include "kv/ui/resource.h"

namespace {

struct Library {
    explicit Library(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) { }
    ~Library()
    {
        if (handle) dlclose(handle);
    }
    void* handle;
};

using Entry = int (*)(CFileSession*, CWnd*);

// Opens GravTools' dialog 4000 through its entry and the export dialog 4000 through the export entry.
void bothDialogs(void* gravTools, void* exchange)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 2}};
    f.channels = {gravtest::Numeric("Station", {1, 2}), gravtest::Numeric("Gravity", {5, 6})};
    gravtest::Opened o(f);

    auto absolute = reinterpret_cast<Entry>(dlsym(gravTools, "AbsGravityCalculation"));
    auto exportFile = reinterpret_cast<KVExportDataFileProc>(dlsym(exchange, "Export_Data_File"));
    ASSERT_TRUE(absolute && exportFile);
    {
        kvtest::Responder r;
        r.ExpectModal("dialog", 4000, [](void* object) -> std::intptr_t {
            auto* d = static_cast<CDialog*>(object);
            EXPECT_EQ(d->GetWindowText(), "Absolute Gravity Calculation");
            EXPECT_NE(d->GetDlgItem(4034), nullptr);
            EXPECT_NE(d->GetDlgItem(4042), nullptr);
            return IDCANCEL;
        });
        EXPECT_EQ(absolute(&o.s, nullptr), 0);
        EXPECT_TRUE(r.Done());
    }
    {
        kvtest::Responder r;
        const std::string target = kvtest::TestPath("exported.kvt");
        r.ExpectFileDialog(false, [&](KVFileDialogRequest& request) {
            request.paths = {target};
            request.filterIndex = 1;
            return true;
        });
        r.ExpectModal("dialog", 4000, [](void* object) -> std::intptr_t {
            auto* d = static_cast<CDialog*>(object);
            EXPECT_NE(d->GetWindowText(), "Absolute Gravity Calculation");
            EXPECT_EQ(d->GetDlgItem(4034), nullptr);
            return IDCANCEL;
        });
        exportFile(&o.s.fileAccess, "exported", nullptr, nullptr);
        EXPECT_TRUE(r.Done());
    }
}

}  // namespace

TEST(GravToolsLibrary, EntriesAndHelpersAreFoundByName)
{
    Library lib(KV_LIB_GravTools);
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    for (const char* name : {"GravCorrection", "AbsGravityCalculation", "GravityTerrainCorrection",
                             "LocalGravityTerrainCorrection", "RegionalTopoGrid"})
        EXPECT_NE(dlsym(lib.handle, name), nullptr) << name;
    // Only the entries and the helpers: the library's own classes stay inside it.
    EXPECT_EQ(dlsym(lib.handle, "_ZN6kvgrav14CorrectTerrainERKNS_11TerrainGridEdffRKNS_"
                                "15TerrainStationsEjRKSt8functionIFviEERKSt6atomicIbE"),
              nullptr);
    // The core's helpers by their own (C++) names, as the core exports them.
    const std::vector<std::string> helpers = {"GetTokens",
                                              "GetRoundInt",
                                              "GetRoundLong",
                                              "GetBoundsEqualValue",
                                              "quick_sort",
                                              "quick_sort_2",
                                              "quick_sort_char",
                                              "find_index_dbl_array",
                                              "find_index_char_array",
                                              "QuickSort_Double_Ele_Label"};
    const std::string listed = [] {
        std::string out;
        FILE* nm = popen((std::string("nm -D --defined-only -C '") + KV_LIB_GravTools + "'").c_str(), "r");
        char buffer[1024];
        while (nm && std::fgets(buffer, sizeof buffer, nm)) out += buffer;
        if (nm) pclose(nm);
        return out;
    }();
    for (const std::string& h : helpers) EXPECT_NE(listed.find(" " + h + "("), std::string::npos) << h;
    // And they work: the library's own rounding.
    using RoundInt = int (*)(double);
    FILE* nm = popen((std::string("nm -D --defined-only '") + KV_LIB_GravTools + "' | grep GetRoundInt").c_str(), "r");
    char symbol[256] = {};
    ASSERT_TRUE(nm && std::fscanf(nm, "%*s %*s %255s", symbol) == 1);
    pclose(nm);
    auto round = reinterpret_cast<RoundInt>(dlsym(lib.handle, symbol));
    ASSERT_NE(round, nullptr) << symbol;
    EXPECT_EQ(round(-2.5), -3);
    EXPECT_EQ(round(2.4), 2);
}

// Icons 4003 and 4015 are image files of the library, of the sizes its table gives.
TEST(GravToolsLibrary, IconsAreItsOwnImageFiles)
{
    Library lib(KV_LIB_GravTools);
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    std::vector<KVImageResource> rows;
    for (const KVImageResource& row : KVImageResources())
        if ((row.id == 4003 || row.id == 4015) && row.file.find("/resources/GravTools/") != std::string::npos)
            rows.push_back(row);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(KVCheckImageResources(rows), std::vector<std::string>());
}

TEST(GravToolsLibrary, OwnDialogBesideTheExportDialogGravityFirst)
{
    Library grav(KV_LIB_GravTools);
    Library exchange(KV_LIB_kv_razidi);
    ASSERT_TRUE(grav.handle && exchange.handle) << dlerror();
    bothDialogs(grav.handle, exchange.handle);
}

TEST(GravToolsLibrary, OwnDialogBesideTheExportDialogExportFirst)
{
    Library exchange(KV_LIB_kv_razidi);
    Library grav(KV_LIB_GravTools);
    ASSERT_TRUE(grav.handle && exchange.handle) << dlerror();
    bothDialogs(grav.handle, exchange.handle);
}
