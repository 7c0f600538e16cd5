// Primitives and primitive files: comparisons, small matrix operations, cell centres of an interval, volumes,
// the zero-volume test, tolerances from a file, the cleaning rewrite, and files that cannot be read.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "kv/gravity/grav_reduce.h"
#include "primitives.h"
#include "test_support.h"
#include "toolkit_support.h"

using namespace toolkit;
namespace fs = std::filesystem;

namespace {

const Tri kUnitBase = {V3{0, 0, 0}, V3{1, 0, 0}, V3{0, 1, 0}};
const Tri kUnitTop = {V3{0, 0, 1}, V3{1, 0, 1}, V3{0, 1, 1}};
const Tri kApex = {V3{0, 0, 1}, V3{0, 0, 1}, V3{0, 0, 1}};

// The files of a folder (its sub-folders, such as the test's own XDG folders, are left out).
std::vector<std::string> FolderNames(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (!e.is_directory()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Toolkit, ComparisonsAndMatrixOperations)
{
    struct Case {
        double a, b, tol;
        int equal;
    };
    const Case cases[] = {
        {0, 0, 1e-6, 1},     {0, 1e-12, 1e-6, 1},   {1, 1.0000001, 1e-6, 1}, {1e-11, 2e-11, 1e-12, 0},
        {1e-12, 0, 1e-6, 1}, {1, 1.00001, 1e-6, 0}, {-3, 3, 1e-6, 0},
    };
    for (const Case& c : cases) {
        double a = c.a, b = c.b, tol = c.tol;
        EXPECT_EQ(EQUAL_NEW(a, b, tol), c.equal) << c.a << " " << c.b;
    }

    // Column-by-column storage: R(i, j) at i + 3j.
    double R[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};  // rows (1 2 3), (4 5 6), (7 8 9)
    double v[3] = {1, 0, -1}, w[3];
    ROT_VEC(v, R, w);
    EXPECT_EQ(w[0], -2);
    EXPECT_EQ(w[1], -2);
    EXPECT_EQ(w[2], -2);
    ROT_VEC(v, R, v);  // the result may overwrite the vector
    EXPECT_EQ(v[0], -2);
    double Rt[9];
    TRANP(R, Rt);
    EXPECT_EQ(Rt[1], 2);  // element (2, 1) of the transpose is R(1, 2)
    EXPECT_EQ(Rt[3], 4);
    TRANP(R, R);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(R[i], Rt[i]);
}

TEST(Toolkit, CellCentresOfAnInterval)
{
    struct Case {
        double a, b;
        int n;
        std::vector<double> x;
        int err;
    };
    const Case cases[] = {
        {0, 10, 4, {1.25, 3.75, 6.25, 8.75}, 0},
        {-1, 1, 2, {-0.5, 0.5}, 0},
        {-1, 1, 3, {-2.0 / 3, 0, 2.0 / 3}, 0},  // a centre within tol of 0 is exactly 0
        {2, 2, 3, {}, 1},
        {3, 2, 3, {}, 1},
        {0, 1, 0, {}, 0},
    };
    for (const Case& c : cases) {
        double a = c.a, b = c.b, tol = 1e-12;
        int n = c.n, err = 7;
        std::vector<double> x(4, 99);
        POINT_FIXNUM(a, b, x.data(), n, err, tol);
        EXPECT_EQ(err, c.err) << c.a << " " << c.b;
        for (std::size_t i = 0; i < c.x.size(); ++i) EXPECT_NEAR(x[i], c.x[i], 1e-15) << i;
        for (std::size_t i = c.x.size(); i < x.size(); ++i) EXPECT_EQ(x[i], 99) << "written past n";
    }
    double a = -1, b = 1, tol = 1e-12, x[3];
    int n = 3, err = 0;
    POINT_FIXNUM(a, b, x, n, err, tol);
    EXPECT_EQ(x[1], 0.0);
}

TEST(Toolkit, VolumesCentresAndEdges)
{
    const double tol = 1e-10;
    EXPECT_NEAR(kvgrav::PrismVolume(kUnitBase, kUnitTop, tol), 0.5, 1e-15);
    EXPECT_NEAR(kvgrav::PrismVolume(kApex, kUnitBase, tol), 1.0 / 6, 1e-15);
    EXPECT_NEAR(kvgrav::PrismVolume(kUnitBase, kApex, tol), 1.0 / 6, 1e-15);
    // B stored in another cyclic order is paired again first.
    EXPECT_NEAR(kvgrav::PrismVolume(kUnitTop, {kUnitBase[1], kUnitBase[2], kUnitBase[0]}, tol), 0.5, 1e-15);

    // Skewed and tapered primitives against the volume and centroid from their faces.
    std::mt19937 rng(11);
    for (int i = 0; i < 40; ++i) {
        const Prim p = RandomPrimitive(rng, i % 2 == 0, i % 3 != 0);
        const Mass m = SolidOf(p.t, p.b);
        EXPECT_NEAR(kvgrav::PrismVolume(p.t, p.b, tol), m.volume, 1e-9 * m.volume) << i;
        const auto c = kvgrav::PrismMassCentre(p.t, p.b, tol);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(c[a], m.centroid[a], 1e-9 * 20) << i;
    }

    // Corner mean of the distinct corners.
    const auto tc = kvgrav::PrimCentroid(kApex, kUnitBase, tol);
    EXPECT_NEAR(tc[0], 0.25, 1e-15);
    EXPECT_NEAR(tc[2], 0.25, 1e-15);
    EXPECT_EQ(kvgrav::TetraVolume({0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, tol), 0);

    const auto s = kvgrav::EdgeStatsOf(kApex, kUnitBase);
    // Top edges have no length; the side edges are 1, sqrt(2), sqrt(2) long.
    EXPECT_NEAR(s.emin, 1, 1e-15);
    EXPECT_NEAR(s.emax, std::sqrt(2.0), 1e-15);
    EXPECT_EQ(s.cmax, 1);
}

TEST(Toolkit, ZeroVolumeCheck)
{
    struct Case {
        const char* what;
        Tri t, b;
        char flag;
    };
    const Case cases[] = {
        {"unit prism", kUnitTop, kUnitBase, 'N'},
        {"tetrahedron", kApex, kUnitBase, 'N'},
        {"six corners in one plane",
         {V3{0, 0, 0}, V3{2, 0, 0}, V3{0, 2, 0}},
         {V3{1, 1, 0}, V3{3, 1, 0}, V3{1, 3, 0}},
         'Y'},
        {"both ends straight segments",
         {V3{0, 0, 1}, V3{1, 0, 1}, V3{2, 0, 1}},
         {V3{0, 1, 0}, V3{1, 1, 0}, V3{3, 1, 0}},
         'Y'},
        {"apex in the base plane", {V3{0.2, 0.2, 0}, V3{0.2, 0.2, 0}, V3{0.2, 0.2, 0}}, kUnitBase, 'Y'},
        {"both ends slivers",
         {V3{0, 0, 1}, V3{1, 0, 1}, V3{0.5, 1e-4, 1}},
         {V3{0, 0, 0}, V3{1, 0, 0}, V3{0.5, 1e-4, 0}},
         'Y'},
        {"one end a sliver",
         {V3{0, 0, 1}, V3{1, 0, 1}, V3{0.5, 1e-4, 1}},
         {V3{0, 0, 0}, V3{1, 0, 0}, V3{0.5, 1, 0}},
         'N'},
    };
    for (const Case& c : cases) {
        auto T = Columns(c.t), B = Columns(c.b);
        char flag = '?';
        int len = 1;
        double tol = 1e-10;
        TRIPRISMZEROCHECK(T.data(), B.data(), &flag, len, tol);
        EXPECT_EQ(flag, c.flag) << c.what;
    }
}

TEST(PrimitiveFile, FreeFormatVolumeAndTolerances)
{
    // Commas, runs of blanks, tabs, exponents, a text after the count, CR LF line ends and a record split over
    // two lines.
    const std::string path = kvtest::TestPath("model.pol");
    kvtest::WriteBytes(path, "2   primitives of a test model\r\n"
                             "0,0,1\r\n1.0 0 1e0\r\n0\t1\t1\r\n"
                             "0 0 0\r\n+1 0 0\r\n0 1 0\r\n"
                             "0.0, 0.0, 3.0e+0\n0.0 0.0 3\n0 0\n 3\n"
                             "0 0 2\n2 0 2\n0 2 2   trailing words\n");
    Field f(path);
    double tol = 1e-10;
    EXPECT_NEAR(VOL_FILEPOLY(f.data(), f.length, tol), 0.5 + 4.0 / 6, 1e-14);

    // zeroTol from the file: min(EMIN / CMAX, (EMIN / EMAX)^2) is min(1, 1/2) for the prism; the tetrahedron's
    // top edges have no length, its shortest edge is 1, its longest 2 sqrt(2) and its largest coordinate 3:
    // min(1/3, 1/8).
    int n = 1000000;
    double volumeTol = 0, zeroTol = 0;
    ZERO_CHECK(f.data(), f.length, n, volumeTol, zeroTol);
    EXPECT_EQ(volumeTol, static_cast<double>(0.01f));
    EXPECT_NEAR(zeroTol, 0.125 / 1000000 / 10, 1e-22);
    struct Clamp {
        int n;
        double in, out;
    };
    const Clamp clamps[] = {{0, 1e-3, static_cast<double>(1e-6f)},
                            {0, 1e-20, static_cast<double>(1e-12f)},
                            {0, 5e-9, 5e-9},
                            {10, 0, static_cast<double>(1e-6f)}};
    for (const Clamp& c : clamps) {
        int cn = c.n;
        double vt = 0, zt = c.in;
        ZERO_CHECK(f.data(), f.length, cn, vt, zt);
        EXPECT_EQ(zt, c.out) << c.n << " " << c.in;
        EXPECT_EQ(vt, static_cast<double>(0.01f));
    }

    // No primitives: volume 0.
    Field empty(WritePrimitives("none.pol", {}));
    EXPECT_EQ(VOL_FILEPOLY(empty.data(), empty.length, tol), 0);

    DELETEFILE(f.data(), f.length);
    EXPECT_FALSE(fs::exists(path));
    DELETEFILE(f.data(), f.length);  // already gone: no error
    // A folder is never removed.
    const std::string dir = kvtest::TestPath("folder");
    fs::create_directory(dir);
    Field d(dir);
    DELETEFILE(d.data(), d.length);
    EXPECT_TRUE(fs::is_directory(dir));
}

TEST(PrimitiveFile, NameFieldsEndAtBlanksOrNul)
{
    const std::string path = WritePrimitives("name with blanks.pol", {{kUnitTop, kUnitBase}});
    Field f(path);
    double tol = 1e-10;
    EXPECT_NEAR(VOL_FILEPOLY(f.data(), f.length, tol), 0.5, 1e-15);
    // A short C string is read up to its NUL, never past it.
    std::string shortName = path;
    int len = static_cast<int>(shortName.size());
    EXPECT_NEAR(VOL_FILEPOLY(shortName.data(), len, tol), 0.5, 1e-15);
}

// Files that cannot be read: every file-reading routine returns its failure value, sends a text, and leaves the
// named file as it was.
TEST(PrimitiveFile, BadFilesEndInAStatus)
{
    const std::string good = "1\n0 0 1\n1 0 1\n0 1 1\n0 0 0\n1 0 0\n0 1 0\n";
    struct Case {
        const char* what;
        std::string bytes;
        bool folder = false;
        bool missing = false;
    };
    std::string longLine = "1\n" + std::string(200000, '1') + " 0 0\n";
    std::string binary;
    for (int i = 0; i < 300; ++i) binary.push_back(static_cast<char>((i * 7919) & 0xff));
    const Case cases[] = {
        {"missing file", "", false, true},
        {"a folder", "", true},
        {"empty file", ""},
        {"no count", "primitives\n0 0 0\n"},
        {"negative count", "-2\n"},
        {"count beyond any int", "99999999999\n"},
        {"oversized count", "1000000000\n" + good.substr(2)},
        {"truncated in a primitive", good.substr(0, good.size() - 6)},
        {"truncated in a record", "1\n0 0 1\n1 0 1\n0 1 1\n0 0 0\n1 0 0\n0 1"},
        {"garbage number", "1\n0 0 1\n1 0 1\n0 1 one\n0 0 0\n1 0 0\n0 1 0\n"},
        {"not a number", "1\n0 0 1\n1 0 1\n0 1 nan\n0 0 0\n1 0 0\n0 1 0\n"},
        {"infinite", "1\n0 0 1\n1 0 1\n0 1 inf\n0 0 0\n1 0 0\n0 1 0\n"},
        {"out of range", "1\n0 0 1\n1 0 1\n0 1 1e999\n0 0 0\n1 0 0\n0 1 0\n"},
        {"count with a fraction", "1.5\n" + good.substr(2)},
        {"binary garbage", binary},
        {"a line without end", longLine},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string path = kvtest::TestPath("bad" + std::to_string(index++) + ".pol");
        if (c.folder)
            fs::create_directory(path);
        else if (!c.missing)
            kvtest::WriteBytes(path, c.bytes);
        const std::string outPath = kvtest::TestPath("out.pol");
        Field f(path), out(outPath);
        gravtest::ChannelWindow window;
        double tol = 1e-10, vt = 5, zt = 1e-8, d3[3] = {1, 1, 1}, pts[30], d = 0.5;
        int n = 1, count = 7, nIn = 7, nOut = 7, npts = 7, fits = 7, err = 0, nmax = 10, target = 10;
        float o = 0;

        EXPECT_EQ(VOL_FILEPOLY(f.data(), f.length, tol), -1) << c.what;
        ZERO_CHECK(f.data(), f.length, n, vt, zt);
        EXPECT_EQ(vt, -1) << c.what;
        EXPECT_EQ(zt, 1e-8) << c.what;
        FILEPOLYZEROFORMAT_BACK(f.data(), f.length, count, tol);
        EXPECT_EQ(count, -1) << c.what;
        FILETETRATOPOLY(f.data(), f.length, nIn, out.data(), out.length, nOut, vt, tol);
        EXPECT_EQ(nOut, -1) << c.what;
        EXPECT_EQ(nIn, -1) << c.what;
        EXPECT_FALSE(fs::exists(outPath)) << c.what;
        POLYFILE_POINT_XX(f.data(), f.length, o, o, o, d3, nmax, npts, pts, fits, err, nullptr, tol);
        EXPECT_EQ(err, 1) << c.what;
        EXPECT_EQ(npts, 0) << c.what;
        err = 0;
        ITERGRID_DIM(f.data(), f.length, o, o, o, d, n, err, nullptr, tol);
        EXPECT_EQ(err, 1) << c.what;
        EXPECT_EQ(d, 0.5) << c.what;
        err = 0;
        EXPECT_EQ(DIM_GRID(f.data(), f.length, o, o, o, target, err, nullptr, tol), -1) << c.what;
        EXPECT_EQ(err, 1) << c.what;

        // One text for each of the seven calls, and the file as it was.
        EXPECT_EQ(window.Texts().size(), 7u) << c.what;
        if (!c.missing && !c.folder) {
            EXPECT_EQ(kvtest::ReadBytes(path), c.bytes) << c.what;
        }
        EXPECT_EQ(fs::exists(path), !c.missing) << c.what;
    }
    // The texts say what is wrong and where.
    gravtest::ChannelWindow window;
    Field garbage(kvtest::TestPath("bad9.pol")), truncated(kvtest::TestPath("bad7.pol"));
    double tol = 1e-10;
    VOL_FILEPOLY(garbage.data(), garbage.length, tol);
    VOL_FILEPOLY(truncated.data(), truncated.length, tol);
    EXPECT_EQ(window.Texts(), (std::vector<std::string>{"Primitive file " + kvtest::TestPath("bad9.pol") +
                                                            ": line 4 is not a corner of three numbers",
                                                        "Primitive file " + kvtest::TestPath("bad7.pol") +
                                                            " is cut short: 1 primitives expected, 0 complete"}));
    // Nothing but the fixtures was left in the folder.
    for (const std::string& name : FolderNames(kvtest::TestDir())) EXPECT_EQ(name.rfind("bad", 0), 0u) << name;
}

// Every cut of a good file and every byte of it replaced by one of a few telling characters: each file-reading
// routine gives its failure value or a sound result, and they agree on which; a cut before the last record
// always fails; a refused rewrite leaves the file as it was.
TEST(PrimitiveFile, EveryCutAndChangedByteEndsInAStatus)
{
    const std::string good = "2 # number of primitives\n0.5 0.5 1\n0.5 0.5 1\n0.5 0.5 1\n0 0 0\n1 0 0\n1 1 0\n"
                             "0.5 0.5 1\n0.5 0.5 1\n0.5 0.5 1\n0 0 0\n1 1 0\n0 1 0\n";
    std::vector<std::pair<std::string, bool>> variants;  // bytes, must fail
    const std::size_t lastRecord = good.rfind('\n', good.size() - 2) + 1;
    for (std::size_t cut = 0; cut < good.size(); ++cut) variants.emplace_back(good.substr(0, cut), cut < lastRecord);
    for (std::size_t i = 0; i < good.size(); ++i)
        for (char c : {'\0', '-', 'e', ',', '\n', ' ', '9', '.', '\xff'}) {
            std::string bytes = good;
            bytes[i] = c;
            variants.emplace_back(bytes, false);
        }
    gravtest::ChannelWindow window;  // keeps the texts of the refusals
    const std::string path = kvtest::TestPath("variant.pol"), outPath = kvtest::TestPath("variant-out.pol");
    for (const auto& [bytes, mustFail] : variants) {
        kvtest::WriteBytes(path, bytes);
        const std::string what = testing::PrintToString(bytes);
        Field f(path), out(outPath);
        double tol = 1e-10, vt = 0, zt = 1e-8, d = 0.3, D[3] = {0.3, 0.3, 0.3};
        std::vector<double> pts(3 * 2000);
        int n = 1, nIn = 7, nOut = 7, npts = -1, fits = -1, err = -1, nmax = 2000, count = 7;
        float o = 0;
        const double volume = VOL_FILEPOLY(f.data(), f.length, tol);
        const bool failed = volume == -1;
        if (mustFail) {
            EXPECT_TRUE(failed) << what;
        }
        if (!failed) {
            EXPECT_TRUE(std::isfinite(volume) && volume >= 0) << what;
        }
        ZERO_CHECK(f.data(), f.length, n, vt, zt);
        EXPECT_EQ(vt == -1, failed) << what;
        FILETETRATOPOLY(f.data(), f.length, nIn, out.data(), out.length, nOut, vt, tol);
        EXPECT_EQ(nIn == -1, failed) << what;
        if (!failed) {
            EXPECT_GE(nOut, 0) << what;
            EXPECT_LE(nOut, nIn) << what;
        }
        POLYFILE_POINT_XX(f.data(), f.length, o, o, o, D, nmax, npts, pts.data(), fits, err, nullptr, tol);
        EXPECT_TRUE(npts >= 0 && npts <= nmax) << what;
        if (failed) {
            EXPECT_EQ(err, 1) << what;
        }
        ITERGRID_DIM(f.data(), f.length, o, o, o, d, n, err, nullptr, tol);
        if (failed) {
            EXPECT_EQ(err, 1) << what;
        }
        FILEPOLYZEROFORMAT_BACK(f.data(), f.length, count, tol);
        EXPECT_EQ(count == -1, failed) << what;
        if (failed) {
            EXPECT_EQ(kvtest::ReadBytes(path), bytes) << what;
        }
        window.Clear();
    }
}

TEST(PrimitiveFile, CleaningKeepsPrimitivesWithAVolume)
{
    const Tri flatTop = {V3{0, 0, 0}, V3{1, 0, 0}, V3{1, 1, 0}};
    const Tri odd = {V3{0.1, 0.2, 1.3}, V3{1.7, 0.2, 1.3}, V3{0.1, 1.9, 1.3}};
    const Tri oddBase = {V3{0.1, 0.2, 0.3}, V3{1.7, 0.2, 0.3}, V3{0.1, 1.9, 0.3}};
    const std::string path = WritePrimitives("clean.pol",
                                             {{kUnitTop, kUnitBase}, {flatTop, kUnitBase}, {odd, oddBase}});
    // A file of the old scratch name in the current folder is nobody's business.
    const std::string scratch = kvtest::TestPath("~vzpol02.pol");
    kvtest::WriteBytes(scratch, "someone else's\n");
    const fs::path before = fs::current_path();
    fs::current_path(kvtest::TestDir());
    Field f(path);
    int count = 0;
    double tol = 1e-10;
    FILEPOLYZEROFORMAT_BACK(f.data(), f.length, count, tol);
    fs::current_path(before);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(kvtest::ReadBytes(path),
              "2 # number of primitives\n0 0 1\n1 0 1\n0 1 1\n0 0 0\n1 0 0\n0 1 0\n"
              "0.1 0.2 1.3\n1.7 0.2 1.3\n0.1 1.9 1.3\n0.1 0.2 0.3\n1.7 0.2 0.3\n0.1 1.9 0.3\n");
    EXPECT_EQ(kvtest::ReadBytes(scratch), "someone else's\n");
    EXPECT_EQ(FolderNames(kvtest::TestDir()), (std::vector<std::string>{"clean.pol", "~vzpol02.pol"}));

    // Coordinates are rounded to single precision; the file keeps its permissions.
    const Prim fine = {{V3{0.1234567891234, 0, 1}, V3{1, 0, 1}, V3{0, 1, 1}}, kUnitBase};
    const std::string finePath = WritePrimitives("fine.pol", {fine});
    ::chmod(finePath.c_str(), 0640);
    Field ff(finePath);
    FILEPOLYZEROFORMAT_BACK(ff.data(), ff.length, count, tol);
    EXPECT_EQ(count, 1);
    std::ifstream in(finePath);
    std::string line;
    std::getline(in, line);
    double x = 0;
    in >> x;
    EXPECT_EQ(static_cast<float>(x), static_cast<float>(0.1234567891234));
    struct stat st { };
    ::stat(finePath.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // No primitives.
    const std::string nonePath = WritePrimitives("none.pol", {});
    Field none(nonePath);
    FILEPOLYZEROFORMAT_BACK(none.data(), none.length, count, tol);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(kvtest::ReadBytes(nonePath), "0 # number of primitives\n");
}

// A rewrite that cannot be completed (here the file-size limit of a child process stops the write, as a full
// disk would) leaves the named file whole and no temporary file behind.
TEST(PrimitiveFile, FailedRewriteLeavesTheFileIntact)
{
    std::vector<Prim> many;
    for (int i = 0; i < 400; ++i) {
        Prim p = {kUnitTop, kUnitBase};
        for (auto* tri : {&p.t, &p.b})
            for (auto& v : *tri) v[0] += 1.000001 * i;
        many.push_back(p);
    }
    const std::string path = WritePrimitives("big.pol", many);
    const std::string original = kvtest::ReadBytes(path);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        Field f(path);
        int count = 0;
        double tol = 1e-10;
        FILEPOLYZEROFORMAT_BACK(f.data(), f.length, count, tol);
        Field out(kvtest::TestPath("merged.pol"));
        int n = 0, nOut = 0;
        FILETETRATOPOLY(f.data(), f.length, n, out.data(), out.length, nOut, tol, tol);
        _exit(count == -1 && n == 400 && nOut == -1 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(kvtest::ReadBytes(path), original);
    EXPECT_EQ(FolderNames(kvtest::TestDir()), (std::vector<std::string>{"big.pol"}));

    // An output that cannot be made (its folder does not exist) is reported the same way.
    Field f(path), out(kvtest::TestPath("no/such/folder/out.pol"));
    int n = 0, nOut = 0;
    double tol = 1e-10;
    gravtest::ChannelWindow window;
    FILETETRATOPOLY(f.data(), f.length, n, out.data(), out.length, nOut, tol, tol);
    EXPECT_EQ(nOut, -1);
    EXPECT_EQ(window.Texts().size(), 1u);
}

}  // namespace
