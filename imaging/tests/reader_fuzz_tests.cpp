// A fixed-seed fuzz run of the readers of outside files: side files and colour files mutated from good ones
// (bytes changed, inserted and dropped, lines repeated, cut short, huge numbers and words). The readers must
// refuse or accept without a crash, and leave the record untouched when they refuse.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "color_scale_dlg.h"
#include "georef_files.h"
#include "kv/prompt.h"
#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"

namespace {

using namespace kvimaging;

// Each call applies one to four random edits to a copy of a good text. The generator's state
// carries over from call to call, so adding or removing a call shifts all later inputs; the same
// seed repeats a run as long as the standard library's distribution is the same.
class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : m_rng(seed) { }
    std::string operator()(std::string s)
    {
        const int steps = 1 + pick(4);
        for (int i = 0; i < steps; ++i) {
            // An index of an existing character, or 0 for an empty text. pick needs at least 1,
            // and the range keeps the insert, resize and substr below within bounds.
            const std::size_t at = s.empty() ? 0 : static_cast<std::size_t>(pick(static_cast<int>(s.size())));
            switch (pick(9)) {
            case 0:
                if (!s.empty()) s[at] = static_cast<char>(pick(256));
                break;
            case 1: s.insert(at, 1, static_cast<char>(pick(256))); break;
            case 2:
                if (!s.empty()) s.erase(at, 1 + pick(8));
                break;
            case 3: s.resize(at); break;
            case 4: s.insert(at, kSpecial[pick(static_cast<int>(std::size(kSpecial)))]); break;
            // One character repeated up to 50000 times makes a very long number or word, or
            // thousands of empty fields, quotes or lines.
            case 5: s.insert(at, std::string(1 + pick(50000), "9w;(,\"\n"[pick(7)])); break;
            case 6: s += s.substr(at, 64); break;
            case 7: s.insert(at, "\r\n"); break;
            default:
                // Draws from characters that the formats themselves use, so the change is likelier
                // to pass the first checks and reach deeper code.
                if (!s.empty()) s[at] = "0123456789.-;,()\"\n e"[pick(20)];
                break;
            }
        }
        return s;
    }

private:
    // Values at the edges of number parsing: not finite, outside the range of double, and one past
    // either end of a 32-bit integer. Pieces of syntax and words of the file formats stand among
    // them.
    static constexpr const char* kSpecial[] = {"nan",         "inf",        "-inf",
                                               "1e400",       "-1e400",     "99999999999999999999",
                                               "-2147483649", "2147483648", "0x1F",
                                               "1e-400",      "\"",         "(",
                                               ")",           ";",          "F",
                                               "File \"",     "nColors",    "-",
                                               "+",           "\t",         std::string_view("\0", 1).data()};
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    std::mt19937 m_rng;
};

// A record filled with values that the seed texts do not contain, so a reader that writes one of
// these fields and then refuses is found by IsMarked.
MapInfo Marked()
{
    MapInfo i;
    i.kind = -9;
    i.x0 = i.y0 = i.x1 = i.y1 = -9;
    i.scale = -9;
    i.rasterFile = "marked";
    return i;
}

bool IsMarked(const MapInfo& i)
{
    return i.kind == -9 && i.x0 == -9 && i.y0 == -9 && i.x1 == -9 && i.y1 == -9 && i.scale == -9 &&
           i.rasterFile == "marked";
}

TEST(ReaderFuzz, SideFiles)
{
    MapInfo seed;
    seed.x0 = 100, seed.y0 = 200, seed.x1 = 300, seed.y1 = 400, seed.rasterFile = "/maps/r.jpg";
    const std::string mapText = FormatMapLine(seed);
    const std::string worldText = FormatWorldFile(seed, 400, 300);
    const std::string tabText = FormatTab(seed, "r.jpg", 400, 300);
    Mutator mutate(20261217);
    int accepted[3] = {0, 0, 0};
    for (int i = 0; i < 4000; ++i) {
        MapInfo m = Marked();
        if (ParseMapText(mutate(mapText), m))
            ++accepted[0];
        else
            ASSERT_TRUE(IsMarked(m)) << i;
        double a = 0, e = 0, c = 0, f = 0;
        if (ParseWorldText(mutate(worldText), a, e, c, f)) ++accepted[1];
        MapInfo t = Marked();
        std::string name = "kept";
        if (ParseTabText(mutate(tabText), t, name)) {
            ++accepted[2];
            // A TAB file has no scale, so the reader must replace the marked -9 with 1.
            EXPECT_EQ(t.scale, 1.0);
        } else {
            ASSERT_TRUE(IsMarked(t)) << i;
            ASSERT_EQ(name, "kept");
        }
    }
    // The run reaches both sides of every reader.
    for (int n : accepted) {
        // A run in which nearly all texts were accepted, or nearly all refused, would exercise one
        // path and say little about the other.
        EXPECT_GT(n, 100);
        EXPECT_LT(n, 3900);
    }
}

TEST(ReaderFuzz, SideFilesThroughReadMapFile)
{
    // A reader shows nothing for a file it opened but a damaged one, which it refuses.
    std::vector<std::string> shown;
    // The hook answers at once, so no box waits for a person, and keeps the text for the checks.
    // It refers to shown, which therefore has to outlive its use.
    const KVPromptHook previous = KVSetPromptHook([&](const KVPrompt& p) {
        shown.push_back(p.text);
        return IDOK;
    });
    MapInfo seed;
    seed.x0 = 1, seed.y0 = 2, seed.x1 = 3, seed.y1 = 4, seed.rasterFile = kvtest::TestPath("r.png");
    // The extension picks the reader inside ReadMapFile; the capital TAB also checks that case
    // does not matter there.
    const std::pair<std::string, std::string> kinds[] = {{"a.map", FormatMapLine(seed)},
                                                         {"a.TAB", FormatTab(seed, "r.png", 4, 4)},
                                                         {"a.pgw", FormatWorldFile(seed, 4, 4)}};
    Mutator mutate(7);
    for (int i = 0; i < 120; ++i) {
        for (const auto& [name, text] : kinds) {
            std::string path = kvtest::TestPath(name);
            kvtest::WriteBytes(path, mutate(text));
            MapInfo m = Marked();
            shown.clear();
            const int r = ReadMapFile(path, &m);
            // 0 is a refusal, 2 an accepted side file whose raster was not found.
            ASSERT_TRUE(r == 0 || r == 2) << name << " " << r;  // the raster is never there
            if (r == 0) {
                ASSERT_TRUE(IsMarked(m)) << name;
            }
            ASSERT_LE(shown.size(), 1u);
            for (const std::string& text : shown) {
                ASSERT_EQ(r, 0) << text;
                ASSERT_EQ(text.rfind("The georeferencing file " + path + " is damaged: ", 0), 0u) << text;
            }
        }
    }
    KVSetPromptHook(previous);
}

TEST(ReaderFuzz, ColourFiles)
{
    Mutator mutate(46);
    const std::string seed = FormatColorFile({255, 65280, 16711680, 0, 16777215});
    int accepted = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::string text = mutate(seed);
        std::vector<COLORREF> colors{1, 2};
        if (ParseColorFile(text, colors)) {
            ++accepted;
            ASSERT_FALSE(colors.empty());
            // A colour takes at least one character, and all but the last a separator, so n
            // colours need 2n - 1 bytes. Five need 9, and the check lets them come from a text of
            // 8 or more.
            ASSERT_LE(colors.size() * 2, text.size() + 2) << "every colour came from the file";
            for (COLORREF c : colors) ASSERT_LE(c, 0xFFFFFFu);
        } else {
            ASSERT_EQ(colors, (std::vector<COLORREF>{1, 2}));
        }
        const auto picked = PickColors(colors, 46);
        ASSERT_LE(picked.size(), 46u);
    }
    EXPECT_GT(accepted, 100);
    EXPECT_LT(accepted, 3900);
}

}  // namespace
