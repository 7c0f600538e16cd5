// Every product library in one process, loaded as the main program and its plug-ins load them: the libraries
// the program and its views link are in the global scope from the start; each plug-in is opened with local scope
// and brings its own libraries with it. Names that several libraries export on purpose then still answer as the
// library they are called through, and so do the library's own routines that use them.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "kv/gravity/grav_reduce.h"
#include "kv/interp/scatter_fit.h"
#include "kv/testing/recording_target.h"
#include "product_libraries.h"

namespace {

// Blocks served from their own mappings since the process started: the allocator's count of them.
std::size_t MappedBlocks()
{
    return mallinfo2().hblks;
}

// The handles, loaded once for the whole program; the allocator's mapped-block count is read around a large
// block allocated before and after the loading.
struct Loaded {
    std::map<std::string, void*> handles;
    std::string error;
    bool largeBlockMappedBefore = false, largeBlockMappedAfter = false;

    Loaded()
    {
        largeBlockMappedBefore = LargeBlockIsMapped();
        for (const Library& lib : kLibraries) {
            void* h = dlopen(lib.path, RTLD_NOW | (lib.global ? RTLD_GLOBAL : RTLD_LOCAL));
            if (!h) {
                const char* why = dlerror();
                error += std::string(lib.name) + ": " + (why ? why : "not loaded") + "\n";
                continue;
            }
            handles[lib.name] = h;
        }
        largeBlockMappedAfter = LargeBlockIsMapped();
    }
    static bool LargeBlockIsMapped()
    {
        const std::size_t before = MappedBlocks();
        void* volatile p = std::malloc(std::size_t(64) << 20);
        const bool mapped = MappedBlocks() > before;
        std::free(p);
        return mapped;
    }
    template <class F>
    F Find(const std::string& library, const char* symbol)
    {
        auto it = handles.find(library);
        if (it == handles.end()) return nullptr;
        return reinterpret_cast<F>(dlsym(it->second, symbol));
    }
};

Loaded& All()
{
    static Loaded loaded;
    return loaded;
}

using Window = kvtest::TextRecorder;
using DisplayMessage = long (*)(char*, HWND);

TEST(ProductLibraries, AllLoadTogether)
{
    EXPECT_EQ(All().error, "");
    EXPECT_EQ(All().handles.size(), std::size(kLibraries));
}

TEST(ProductLibraries, LoadingChangesNoAllocatorSetting)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator stands in for the C library's";
#endif
    ASSERT_TRUE(All().largeBlockMappedBefore) << "a 64 MB block is served from a mapping of its own at start";
    EXPECT_TRUE(All().largeBlockMappedAfter) << "after the libraries were loaded it comes from the heap";
}

// The straight-line trend under one name: Zuduzuvado answers slope and intercept, MagCorrect the end points of
// the line, each through its own handle.
TEST(ProductLibraries, EachTrendAnswersAsItsLibrary)
{
    using FilterTrend = void (*)(const double*, const double*, int, double*, double*);
    using MagTrend = void (*)(double*, double*, int, double*, double*, double*, double*);
    auto filters = All().Find<FilterTrend>("Zuduzuvado", "Export_Remove_Linear_Trend");
    auto magnetics = All().Find<MagTrend>("MagCorrect", "Export_Remove_Linear_Trend");
    ASSERT_NE(filters, nullptr);
    ASSERT_NE(magnetics, nullptr);
    ASSERT_NE(reinterpret_cast<void*>(filters), reinterpret_cast<void*>(magnetics));

    double x[] = {0, 1, 2, 3}, y[] = {1, 3, 5, 7};  // y = 2x + 1
    double slope = 0, intercept = 0;
    filters(x, y, 4, &slope, &intercept);
    EXPECT_NEAR(slope, 2.0, 1e-12);
    EXPECT_NEAR(intercept, 1.0, 1e-12);

    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    magnetics(x, y, 4, &x0, &y0, &x1, &y1);
    EXPECT_EQ(x0, 0.0);
    EXPECT_EQ(x1, 3.0);
    EXPECT_NEAR(y0, 1.0, 1e-12);
    EXPECT_NEAR(y1, 7.0, 1e-12);
}

// The status channel under one name in three libraries: a window registered through one library's
// displayMessage gets that library's texts only, whether sent through the name or by the library's own routines.
TEST(ProductLibraries, EachStatusChannelKeepsItsOwnWindow)
{
    const char* owners[] = {"ScatterFit", "EqSolve", "GravReduce"};
    std::map<std::string, Window> windows;
    for (const char* owner : owners) {
        auto show = All().Find<DisplayMessage>(owner, "displayMessage");
        ASSERT_NE(show, nullptr) << owner;
        char empty[] = "";
        show(empty, &windows[owner]);
        std::string text = std::string("through ") + owner;
        show(text.data(), nullptr);
        auto showText = All().Find<long (*)(char*)>(owner, "displayMessageText");
        ASSERT_NE(showText, nullptr) << owner;
        text = std::string("text of ") + owner;
        showText(text.data());
    }
    for (const char* owner : owners)
        EXPECT_EQ(windows[owner].Texts(),
                  (std::vector<std::string>{std::string("through ") + owner, std::string("text of ") + owner}))
            << owner;
    for (auto& [owner, w] : windows) w.Clear();

    // ScatterFit's gridding, with no window of its own, reports to ScatterFit's.
    auto grid = All().Find<decltype(&Interp_2D_3D_no_grad_remove)>("ScatterFit", "Interp_2D_3D_no_grad_remove");
    ASSERT_NE(grid, nullptr);
    std::vector<float> x, y, z, v;
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 5; ++i) {
            x.push_back(10.0f * i);
            y.push_back(10.0f * j);
            z.push_back(0.0f);
            v.push_back(float(i + 10 * j));
        }
    OutputGrid g{-20, 20, -20, 20, 30, 30, 0, 5, 5};
    std::vector<float> out(25);
    float level = 0;
    int status = -1;
    grid(int(x.size()), x.data(), y.data(), z.data(), v.data(), 1, &g, &level, out.data(), &status, nullptr);
    EXPECT_EQ(status, 0);

    // EqSolve's inverse warns of an ill-conditioned matrix on EqSolve's window.
    auto inverse = All().Find<void (*)(int&, double*, double*)>("EqSolve", "_Z24Export_InverseRealMatrixRiPdS0_");
    ASSERT_NE(inverse, nullptr);
    int n = 3;
    double a[] = {1, 4, 7, 2, 5, 8, 3, 6, 9}, inv[9];
    inverse(n, a, inv);

    // GravReduce's terrain correction announces itself on GravReduce's window.
    auto terrain = All().Find<decltype(&Export_TOPOCORRECTION)>("GravReduce", "Export_TOPOCORRECTION");
    ASSERT_NE(terrain, nullptr);
    double correction = 0;
    std::vector<double> elevations(9, 0.0), densities(9, 2.67);
    terrain(1, 0, 10, 0, 20, 0, 20, 3, 3, elevations.data(), densities.data(), 10, 10, 0, correction, nullptr);

    const auto scatter = windows["ScatterFit"].Texts(), eq = windows["EqSolve"].Texts(),
               grav = windows["GravReduce"].Texts();
    ASSERT_GE(scatter.size(), 2u);
    EXPECT_EQ(scatter[1], " Initializing...");
    ASSERT_EQ(eq.size(), 1u);
    EXPECT_EQ(eq[0].rfind("DLINRG: the matrix is too ill-conditioned", 0), 0u) << eq[0];
    EXPECT_EQ(grav, (std::vector<std::string>{"", "Starting Terrain Correction."}));
    for (const auto& t : scatter) EXPECT_NE(t, "Starting Terrain Correction.");
}

// ScatterFit's typed displayMessage is a C++ name of its own beside the plain one, with a window of its own.
TEST(ProductLibraries, TypedStatusNameKeepsItsOwnWindow)
{
    auto plain = All().Find<DisplayMessage>("ScatterFit", "displayMessage");
    auto typed = All().Find<DisplayMessage>("ScatterFit", "_Z14displayMessagePcP15KVMessageTarget");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(typed, nullptr);
    ASSERT_NE(reinterpret_cast<void*>(plain), reinterpret_cast<void*>(typed));
    Window plainWindow, typedWindow;
    char empty[] = "", one[] = "plain", two[] = "typed";
    plain(empty, &plainWindow);
    typed(empty, &typedWindow);
    plain(one, nullptr);
    typed(two, nullptr);
    EXPECT_EQ(plainWindow.Texts(), std::vector<std::string>{"plain"});
    EXPECT_EQ(typedWindow.Texts(), std::vector<std::string>{"typed"});
}

}  // namespace

namespace {

// The colour scale and image libraries of the grid view answer by every published name; the one typed export
// by its C++ name.
TEST(ProductLibraries, ImagingNamesAreFound)
{
    const std::pair<const char*, std::vector<const char*>> names[] = {
        {"ColorScale",
         {"GetDefaultColorScale", "GetDefaultGrayDistribution", "GetColorScale", "GetGrayDistribution",
          "GetColorOrGrayDistribution", "ColorInRange", "GrayInRange", "IsColorGray", "GetColorOrderType",
          "GetTotalNumberOfColors", "GetTotalNumberOfGrays", "GetDarkColor", "GetLightColor", "GetColorScaleDlgModal"}},
        {"zqimage",
         {"ImageExporter", "OpenImage", "ReadMapFile", "SaveMapFile",
          "_Z19SaveRasterToMapFileRNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEER7MapInfo"}},
    };
    for (const auto& [library, symbols] : names)
        for (const char* symbol : symbols)
            EXPECT_NE(All().Find<void*>(library, symbol), nullptr) << library << " " << symbol;
    auto inRange = All().Find<int (*)(std::uint32_t)>("ColorScale", "ColorInRange");
    ASSERT_NE(inRange, nullptr);
    EXPECT_EQ(inRange(121), 1);
    EXPECT_EQ(inRange(120), 0);
}

}  // namespace
