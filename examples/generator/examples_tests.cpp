// The shipped example surveys are what the generator writes: the headers byte for byte, every value within
// 1e-12 of it (relative), and each file stays small.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kv/testing/temp_dir.h"

namespace {

struct Parts {
    std::string header;  // up to and including "DATA START\n"
    std::vector<double> values;  // every channel is stored as doubles
    std::string tail;
};

Parts split(const std::string& bytes)
{
    Parts p;
    const std::string marker = "DATA START\n";
    const auto at = bytes.find(marker);
    if (at == std::string::npos) return p;
    p.header = bytes.substr(0, at + marker.size());
    const std::string end = "DATA END\n";
    const std::size_t first = at + marker.size();
    const std::size_t last = bytes.size() >= end.size() ? bytes.size() - end.size() : first;
    p.tail = bytes.substr(last);
    for (std::size_t k = first; k + 8 <= last; k += 8) {
        double v;
        std::memcpy(&v, bytes.data() + k, 8);
        p.values.push_back(v);
    }
    return p;
}

TEST(Examples, RegeneratedSurveysMatchTheShippedFiles)
{
    const std::string out = kvtest::TestPath("examples");
    ASSERT_EQ(std::system(("mkdir -p '" + out + "' && '" KV_MAKE_EXAMPLES "' '" + out + "'").c_str()), 0);
    struct Case {
        const char* name;
        std::size_t values;  // locations times channels
        const char* firstChannels;
    };
    for (const Case& c :
         {Case{"gravity-lines.kvt", 5 * 81 * 6, "X,m,"}, Case{"magnetic-lines.kvt", 6 * 201 * 5, "X,m,"}}) {
        SCOPED_TRACE(c.name);
        const std::string shipped = kvtest::ReadBytes(std::string(KV_EXAMPLES_DIR) + "/" + c.name);
        const std::string fresh = kvtest::ReadBytes(out + "/" + c.name);
        ASSERT_FALSE(shipped.empty());
        EXPECT_LT(shipped.size(), 100u * 1024u);
        const Parts a = split(shipped), b = split(fresh);
        EXPECT_EQ(a.header, b.header);
        EXPECT_NE(a.header.find(std::string("CHANNELS START\n") + c.firstChannels), std::string::npos);
        EXPECT_EQ(a.tail, "DATA END\n");
        ASSERT_EQ(a.values.size(), c.values);
        ASSERT_EQ(b.values.size(), c.values);
        int missing = 0;
        for (std::size_t k = 0; k < a.values.size(); ++k) {
            if (a.values[k] == 1e30) ++missing;
            ASSERT_LE(std::fabs(a.values[k] - b.values[k]), 1e-12 * std::fabs(a.values[k])) << "value " << k;
        }
        // Only the magnetic survey has a drop-out.
        EXPECT_EQ(missing, std::string(c.name) == "magnetic-lines.kvt" ? 1 : 0);
    }
    // The map of the gravity area and its world file, and the gravity survey as XYZ text, byte for byte.
    for (const char* name : {"gravity-area.bmp", "gravity-area.bpw", "gravity-lines.xyz"}) {
        SCOPED_TRACE(name);
        const std::string shipped = kvtest::ReadBytes(std::string(KV_EXAMPLES_DIR) + "/" + name);
        ASSERT_FALSE(shipped.empty());
        EXPECT_TRUE(shipped == kvtest::ReadBytes(out + "/" + name));
    }
}

}  // namespace
