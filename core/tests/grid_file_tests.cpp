// The grid file: layout, round trip, and refusal of files that are not grid files.
#include <gtest/gtest.h>

#include <cstring>

#include "kv/core/KVGridFile.h"
#include "kv/prompt.h"
#include "kv/testing/responder.h"
#include "survey_test_util.h"

namespace {

// Input for one save. x, y and z hold one entry per node, nU * nV in all, with u running fastest,
// so node (u, v) sits at index v * nU + u.
struct Grid {
    int nU = 0, nV = 0;
    double uMin = 0, uMax = 0, vMin = 0, vMax = 0, xCenter = 0, yCenter = 0;
    float angle = 0;
    double radius = 0;
    std::vector<double> x, y, z;

    // The vectors go in as bare pointers, which carry no length, so a save that is to succeed
    // needs nU * nV values in each of them.
    int Save(const std::string& path)
    {
        return SaveTGFFile(path, nU, nV, uMin, uMax, vMin, vMax, xCenter, yCenter, angle, radius, x.data(), y.data(),
                           z.data());
    }
};

Grid threeByTwo()
{
    Grid g;
    g.nU = 3;
    g.nV = 2;
    g.uMin = -10;
    g.uMax = 10;
    g.vMin = -5;
    g.vMax = 5;
    g.xCenter = 500000.5;
    g.yCenter = 6100000.25;
    g.angle = 12.5f;
    g.radius = 250;
    for (int v = 0; v < 2; ++v)
        for (int u = 0; u < 3; ++u) {
            g.x.push_back(u);
            g.y.push_back(v);
            // The node at u = 1, v = 1 is blank and lands at index 4. z becomes 0, 1, 2, 10, 1e30,
            // 12: all values differ, so nodes written in another order would show.
            g.z.push_back(u == 1 && v == 1 ? 1e30 : 10 * v + u);
        }
    return g;
}

// Reads a grid; the outputs start from a recognisable state, so that a refusal can be seen to leave them alone.
struct Read {
    int result = -1;
    int nU = -7, nV = -7;
    double uMin = -7, uMax = -7, vMin = -7, vMax = -7, xCenter = -7, yCenter = -7;
    float angle = -7;
    double radius = -7;
    double *x = nullptr, *y = nullptr, *z = nullptr;

    explicit Read(const std::string& path)
    {
        result = ReadTGFFile(path, nU, nV, uMin, uMax, vMin, vMax, xCenter, yCenter, angle, radius, x, y, z);
    }
    ~Read()
    {
        // A successful read hands over arrays that the caller frees with delete[]. After a refusal
        // the pointers are still null, and delete[] on null does nothing.
        delete[] x;
        delete[] y;
        delete[] z;
    }
    bool Untouched() const
    {
        return nU == -7 && nV == -7 && uMin == -7 && radius == -7 && angle == -7 && !x && !y && !z;
    }
};

template <class T>
T at(const std::string& bytes, std::size_t offset)
{
    // Copying avoids a misaligned access: the first double in the file starts at byte 13. The
    // caller makes sure that offset + sizeof v lies within bytes.
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

// Overwrites a field in place, so the length stays the same and only the changed value can cause a
// refusal. Callers name T explicitly because it decides how many bytes are written.
template <class T>
void put(std::string& bytes, std::size_t offset, T v)
{
    std::memcpy(bytes.data() + offset, &v, sizeof v);
}

const char kUnknown[] = "The grid file format is unknown. File could not be read.";

}  // namespace

TEST(GridFile, LayoutOfAThreeByTwoGrid)
{
    Grid g = threeByTwo();
    const std::string path = kvtest::TestPath("g.tgq");
    ASSERT_EQ(g.Save(path), 1);
    const std::string b = kvtest::ReadBytes(path);
    // The header takes 5 magic bytes, two 4-byte sizes, six doubles, a 4-byte angle and three more
    // doubles: 5 + 8 + 48 + 4 + 24 = 89. Six nodes of 24 bytes add 144, which gives 233. The test
    // stops here on a mismatch, before any offset is read.
    ASSERT_EQ(b.size(), 233u);
    EXPECT_EQ(b.substr(0, 5), "G2.1\n");
    EXPECT_EQ(at<std::int32_t>(b, 5), 3);
    EXPECT_EQ(at<std::int32_t>(b, 9), 2);
    EXPECT_EQ(at<double>(b, 13), -10);
    EXPECT_EQ(at<double>(b, 37), 5);
    EXPECT_EQ(at<double>(b, 45), 500000.5);
    EXPECT_EQ(at<double>(b, 53), 6100000.25);
    EXPECT_EQ(at<float>(b, 61), 12.5f);
    EXPECT_EQ(at<double>(b, 65), 250);
    EXPECT_EQ(at<double>(b, 73), 0);  // zMin
    EXPECT_EQ(at<double>(b, 81), 1e30);  // zMax counts the blank node
    // Nodes with u running fastest: (0,0), (1,0), (2,0), (0,1), (1,1), (2,1).
    for (int k = 0; k < 6; ++k) {
        // For k = 4 the node starts at 89 + 96 = 185 and holds x = 1, y = 1 and the blank z.
        EXPECT_EQ(at<double>(b, 89 + 24 * k), k % 3) << k;
        EXPECT_EQ(at<double>(b, 89 + 24 * k + 8), k / 3) << k;
        EXPECT_EQ(at<double>(b, 89 + 24 * k + 16), g.z[k]) << k;
    }
}

TEST(GridFile, RoundTrip)
{
    Grid g = threeByTwo();
    const std::string path = kvtest::TestPath("g.tgq");
    ASSERT_EQ(g.Save(path), 1);
    Read r(path);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.nU, 3);
    EXPECT_EQ(r.nV, 2);
    EXPECT_EQ(r.uMin, -10);
    EXPECT_EQ(r.uMax, 10);
    EXPECT_EQ(r.vMin, -5);
    EXPECT_EQ(r.vMax, 5);
    EXPECT_EQ(r.xCenter, 500000.5);
    EXPECT_EQ(r.yCenter, 6100000.25);
    EXPECT_EQ(r.angle, 12.5f);
    EXPECT_EQ(r.radius, 250);
    // The ranges assume six nodes behind each pointer; the ASSERT on the result above keeps a
    // failed read, with its null pointers, from getting here.
    EXPECT_EQ(std::vector<double>(r.x, r.x + 6), g.x);
    EXPECT_EQ(std::vector<double>(r.y, r.y + 6), g.y);
    EXPECT_EQ(std::vector<double>(r.z, r.z + 6), g.z);

    // A grid of blank nodes stores the blank value as both extremes; a grid without nodes reads back empty.
    Grid blank = threeByTwo();
    blank.z.assign(6, 1e30);
    ASSERT_EQ(blank.Save(path), 1);
    const std::string b = kvtest::ReadBytes(path);
    EXPECT_EQ(at<double>(b, 73), 1e30);
    EXPECT_EQ(at<double>(b, 81), 1e30);
    Grid none;
    // nV stays 0, so no node is written and the file is just the 89-byte header.
    none.nU = 4;
    ASSERT_EQ(none.Save(path), 1);
    EXPECT_EQ(kvtest::ReadBytes(path).size(), 89u);
    Read empty(path);
    EXPECT_EQ(empty.result, 1);
    EXPECT_EQ(empty.nU, 4);
    EXPECT_EQ(empty.nV, 0);
    EXPECT_EQ(empty.z, nullptr);
}

TEST(GridFile, FilesThatAreNotGridFilesAreRefused)
{
    Grid g = threeByTwo();
    const std::string good = kvtest::TestPath("good.tgq");
    ASSERT_EQ(g.Save(good), 1);
    const std::string bytes = kvtest::ReadBytes(good);
    // Each change works on its own copy of the good file, so one case cannot affect the next.
    auto with = [&](auto change) {
        std::string b = bytes;
        change(b);
        return b;
    };
    // Most cases break the match between sizes and file length. Both sizes negative does not: -3 *
    // -2 is still 6 nodes, so only a check of the signs refuses it. 65536 * 65536 is 2^32, which
    // becomes 0 in 32-bit arithmetic.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"magic only", "G2.1\n"},
        {"magic without its line feed", "G2.1"},
        {"carriage return", with([](std::string& b) { b.replace(4, 1, "\r\n"); })},
        {"other magic", with([](std::string& b) { b[3] = '2'; })},
        {"garbage", std::string(300, '\xff')},
        {"header cut short", bytes.substr(0, 60)},
        {"last node cut short", bytes.substr(0, bytes.size() - 1)},
        {"a node missing", bytes.substr(0, bytes.size() - 24)},
        {"bytes after the nodes", bytes + "x"},
        {"a node too many", bytes + std::string(24, '\0')},
        {"negative size", with([](std::string& b) { put<std::int32_t>(b, 5, -3); })},
        {"both sizes negative", with([](std::string& b) {
             put<std::int32_t>(b, 5, -3);
             put<std::int32_t>(b, 9, -2);
         })},
        {"huge sizes", with([](std::string& b) {
             put<std::int32_t>(b, 5, 2147483647);
             put<std::int32_t>(b, 9, 2147483647);
         })},
        {"sizes that wrap around", with([](std::string& b) {
             put<std::int32_t>(b, 5, 65536);
             put<std::int32_t>(b, 9, 65536);
         })},
    };
    for (const auto& c : cases) {
        const std::string path = kvtest::TestPath("bad.tgq");
        writeBytes(path, c.bytes);
        kvtest::PromptRecorder prompts;
        // The message appears inside the constructor of Read, so it has to be expected before r is
        // created.
        prompts.Expect(kUnknown, IDOK);
        Read r(path);
        EXPECT_EQ(r.result, 0) << c.what;
        EXPECT_TRUE(r.Untouched()) << c.what;
    }
    // A file that cannot be opened is refused without a message.
    Read missing(kvtest::TestPath("none.tgq"));
    EXPECT_EQ(missing.result, 0);
    EXPECT_TRUE(missing.Untouched());
}

TEST(GridFile, SavesThatCannotBeDone)
{
    Grid g = threeByTwo();
    EXPECT_EQ(g.Save(kvtest::TestPath("no/folder/g.tgq")), 0);  // nothing shown
    Grid bad = g;
    bad.nU = -1;
    EXPECT_EQ(bad.Save(kvtest::TestPath("n.tgq")), 0);
    // Sizes of 3 by 2 promise six nodes, so null arrays are refused.
    EXPECT_EQ(SaveTGFFile(kvtest::TestPath("n.tgq"), 3, 2, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr), 0);

    // A write that fails part way leaves the old grid file as it was.
    const std::string path = kvtest::TestPath("old.tgq");
    ASSERT_EQ(g.Save(path), 1);
    const std::string old = kvtest::ReadBytes(path);
    Grid big = g;
    // 10000 nodes need 89 + 240000 bytes, far beyond the limit of 50000 set below, so the write
    // starts and then fails.
    big.nU = 100;
    big.nV = 100;
    big.x.assign(10000, 1);
    big.y.assign(10000, 2);
    big.z.assign(10000, 3);
    {
        kvtest::PromptRecorder prompts;
        prompts.ExpectContaining("disk is full", IDOK);
        FileSizeLimit limit(50000);
        EXPECT_EQ(big.Save(path), 0);
    }
    EXPECT_EQ(kvtest::ReadBytes(path), old);
    // Neither a partly written file from the failed save nor an n.tgq from the refused saves above
    // may remain.
    EXPECT_EQ(filesInTestDir(), std::vector<std::string>{"old.tgq"});
}
