// The tools' entries as their callers reach them: the library loaded by path, each entry looked up by its plain
// name, and the results a cancelled or finished run gives back.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "kv/lineops/LineOps.h"
#include "tool_fixture.h"

namespace {

// Loads the library at run time and checks the return value of each entry it looks up. One small
// session is shared by the whole test: first five dialogs are cancelled and must leave it
// untouched, then interpolation, sorting and averaging run on it in turn. The order matters, since
// the later steps work on what the earlier ones left.
struct Library {
    Library() : handle(dlopen(KV_LIB_LineOps, RTLD_NOW | RTLD_LOCAL)) { }
    ~Library()
    {
        if (handle) dlclose(handle);
    }
    template <class T>
    T entry(const char* name) const
    {
        // The cast is unchecked, so T must match the entry's real signature; an unknown name gives
        // null.
        return reinterpret_cast<T>(dlsym(handle, name));
    }
    void* handle;
};

}  // namespace

TEST(LineOpsToolEntries, ResolveByNameAndGiveTheirResults)
{
    // Declared first and so destroyed last: the library stays loaded until the session is gone.
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    auto interpolate = lib.entry<ChannelInterpolationProc>("ChannelInterpolation");
    auto shift = lib.entry<CoordShiftProc>("CoordShift");
    auto sort = lib.entry<SortAllByChannelProc>("SortAllByChannel");
    auto average = lib.entry<AverageDataOfRowsProc>("AverageDataOfRows");
    auto drift = lib.entry<DriftCorrectionProc>("DriftCorrection");
    auto create = lib.entry<CreateNewFileProc>("CreateNewFile");
    ASSERT_TRUE(interpolate && shift && sort && average && drift && create);

    kvtest::SurveyFixture f;
    f.lines = {{"L1", 3}};
    f.channels = {lotest::Numeric("Fid", 1, {1, 2, 3}), lotest::Numeric("Y", 1, {4, lotest::M, 6})};
    lotest::Opened o(f);
    const struct {
        const char* what;
        int id;
        std::function<int()> run;
        // Sort expects 1 here and again after OK, and interpolation 0 both times, so neither value
        // tells a cancel from a finished run.
        int result;
    } cancelled[] = {
        {"interpolation", 1004, [&] { return interpolate(&o.s, 0, 1, nullptr); }, 0},
        {"shift", 1011, [&] { return shift(&o.s, nullptr); }, 0},
        {"sort", 1013, [&] { return sort(&o.s, 0, 1, nullptr); }, 1},
        {"drift", 1017, [&] { return drift(&o.s, 0, 1, nullptr); }, 0},
        {"new file", 1018,
         [&] {
             std::string p = "kept";
             const int r = create(&p, nullptr);
             EXPECT_EQ(p, "kept");
             return r;
         },
         0},
    };
    for (const auto& c : cancelled) {
        SCOPED_TRACE(c.what);
        kvtest::Responder r;
        r.ExpectModal("dialog", c.id, [](void*) -> std::intptr_t { return IDCANCEL; });
        EXPECT_EQ(c.run(), c.result);
        EXPECT_TRUE(r.Done());
    }
    EXPECT_EQ(o.s.GetChannelNumber(), 2);
    EXPECT_FALSE(o.s.IsFileChanged());

    // Interpolation runs and still answers 0; the sort answers 1 when done.
    {
        kvtest::Responder r;
        // The OK command is sent to the open dialog so that its own handler does the work before
        // the modal loop ends.
        r.ExpectModal("dialog", 1004, [](void* d) -> std::intptr_t {
            static_cast<CDialog*>(d)->SendMessage(WM_COMMAND, IDOK, 0);
            return IDCANCEL;
        });
        EXPECT_EQ(interpolate(&o.s, 0, 1, nullptr), 0);
    }
    // The gap at Fid 2 lies midway between 4 and 6, hence 5.
    EXPECT_EQ(lotest::Values(o.s, 1), (std::vector<double>{4, 5, 6}));
    {
        kvtest::Responder r;
        r.ExpectModal("dialog", 1013, [](void*) -> std::intptr_t { return IDOK; });
        EXPECT_EQ(sort(&o.s, 0, 1, nullptr), 1);
    }
    long rows[] = {0, 1};
    EXPECT_EQ(average(&o.s, 0, 2, rows), 1);
    EXPECT_EQ(average(&o.s, 1, 2, rows), 0);
}
