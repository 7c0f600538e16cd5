// Damaged survey files made from the shipped examples: each is refused with what is wrong with it, or opens with
// a warning and reads what its bytes hold. No read asks for room for more values than the file holds, no case
// takes long, and the file is never changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include "kv/testing/peak_memory.h"
#include "survey_test_util.h"

using kvtest::FixtureChannel;
using kvtest::SurveyFixture;

namespace {

// Binary mode keeps CR LF pairs and every other byte as stored, which the byte-for-byte
// comparisons need. A file that cannot be opened gives an empty string, not an error.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Ends the test program when one case runs longer than its limit, naming the case.
class Watchdog {
public:
    Watchdog(std::string what, std::chrono::seconds limit) : m_what(std::move(what))
    {
        // Started in the body, not the initializer list, so the mutex, condition variable and flag
        // it uses already exist.
        m_thread = std::thread([this, limit] {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The predicate form also covers a case that finishes before this thread starts
            // waiting, and it ignores spurious wakeups. It returns false only if m_finished is
            // still unset when the limit runs out.
            if (!m_done.wait_for(lock, limit, [this] { return m_finished; })) {
                std::fprintf(stderr, "case \"%s\" ran past its time limit\n", m_what.c_str());
                // A read that hangs cannot be stopped from another thread, so the whole program
                // ends here and later tests do not run.
                std::abort();
            }
        });
    }
    ~Watchdog()
    {
        {
            // Setting the flag under the mutex keeps the notification from falling between the
            // waiter's check of m_finished and its going to sleep. The inner block releases the
            // lock before the notify.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        // Destroying a thread that is still joinable would terminate the program, and the thread
        // uses members of this object until it returns.
        m_thread.join();
    }

private:
    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

struct Example {
    std::string name, bytes;
    std::size_t dataStart = 0, dataEnd = 0;  // the data section, without the "DATA END" line
};

Example example(const std::string& file)
{
    Example e;
    e.name = file;
    e.bytes = readAll(std::string(KV_EXAMPLES_DIR) + "/" + file);
    // 11 is the length of "DATA START" and its line feed, so dataStart is the offset of the first
    // data byte.
    e.dataStart = e.bytes.find("DATA START\n") + 11;
    // 9 is the length of "DATA END" and its line feed. This relies on the example ending with
    // exactly that line.
    e.dataEnd = e.bytes.size() - 9;
    return e;
}

// Refused: SetFileName gives 0 and the open problem contains the case's text. Warned: the file
// opens and the open warning contains it. Sound: the file opens with an empty warning, and the
// text is not looked at.
enum class Outcome { Refused, Warned, Sound };

struct Case {
    std::string what;
    std::string bytes;
    Outcome outcome;
    std::string told;  // part of the text the reader gives
    // Set only where the damage leaves each channel's block at its place in the data. A changed
    // count or element size moves the later blocks, so their values rightly differ from the
    // example's.
    bool sameValues = false;  // every value read is the example's own at that location
};

// Listed in header order, which the cut cases rely on to find the first marker lost. "DATA END" is
// left out because damage to it gives a warning, not a refusal.
const char* const kMarkers[] = {"PROFILES START", "PROFILES END", "CHANNELS START", "CHANNELS END", "DATA START"};

// The bytes with the first header text from replaced by to.
std::string changed(const Example& e, const std::string& from, const std::string& to)
{
    std::string b = e.bytes;
    const auto at = b.find(from);
    // Catches both a text that is not there, as npos is larger than any offset, and a match that
    // lies in the data instead of the header.
    EXPECT_LT(at, e.dataStart) << from;
    // A replacement of another length shifts the data, so dataStart and dataEnd of the example do
    // not apply to the result.
    b.replace(at, from.size(), to);
    return b;
}

std::vector<Case> casesOf(const Example& e)
{
    std::vector<Case> cases;
    const std::size_t S = e.dataStart, E = e.dataEnd, data = E - S;
    // Cut inside the header: the first marker not wholly kept is named.
    for (std::size_t cut : {std::size_t(1), std::size_t(15), S / 4, S / 2, 3 * S / 4, S - 12, S - 2}) {
        std::string missing;
        for (const char* m : kMarkers)
            if (missing.empty() && e.bytes.find(m) + std::strlen(m) > cut) missing = m;
        cases.push_back({"cut at " + std::to_string(cut), e.bytes.substr(0, cut), Outcome::Refused,
                         "its header has no line \"" + missing + "\""});
    }
    cases.push_back({"empty", "", Outcome::Refused, "the file is empty."});
    // Cut at the end of the header or inside the data: the values stop there, said where.
    for (std::size_t cut : {S - 1, S, S + 1, S + data / 3, S + data / 2, E - 3})
        cases.push_back(
            {"cut at " + std::to_string(cut), e.bytes.substr(0, cut), Outcome::Warned, "its data stop ", true});
    cases.push_back({"cut before DATA END", e.bytes.substr(0, E), Outcome::Sound, "", true});
    // The four bytes left are "DATA". Text after the values that is not the whole end line is
    // counted as surplus bytes.
    cases.push_back({"cut inside DATA END", e.bytes.substr(0, E + 4), Outcome::Warned, "4 bytes follow", true});
    cases.push_back({"DATA END without its line feed", e.bytes.substr(0, E + 8), Outcome::Sound, "", true});
    cases.push_back({"DATA END with CR LF", e.bytes.substr(0, E + 8) + "\r\n", Outcome::Sound, "", true});
    // The count includes the good end line: 9 bytes of it and 9 of the second one give 18.
    cases.push_back({"bytes after DATA END", e.bytes + "DATA END\n", Outcome::Warned, "18 bytes follow", true});
    // Each marker damaged by one byte.
    for (const char* m : kMarkers) {
        std::string damaged = m;
        // One byte replaced by one byte keeps every offset, so the missing marker is the only
        // damage.
        damaged[3] = '#';
        cases.push_back({std::string("damaged ") + m, changed(e, m, damaged), Outcome::Refused,
                         std::string("its header has no line \"") + m + "\""});
    }
    {
        std::string b = e.bytes;
        b[E + 2] = '#';
        cases.push_back({"damaged DATA END", b, Outcome::Warned, "9 bytes follow", true});
    }
    // The count of the first line changed.
    const std::string firstLine = e.bytes.substr(15, e.bytes.find('\n', 15) - 15);
    const std::string lineName = firstLine.substr(0, firstLine.find(','));
    const long count = std::atol(firstLine.c_str() + lineName.size() + 1);
    auto withCount = [&](const std::string& n) {
        // The line feed is part of the search, so a count that merely begins with the same digits
        // cannot match.
        return changed(e, firstLine + "\n", lineName + "," + n + "\n");
    };
    cases.push_back({"one location more", withCount(std::to_string(count + 1)), Outcome::Warned, "its data stop "});
    // Every channel block becomes one element shorter, so the later blocks are taken to start too
    // early and bytes are left over at the end.
    cases.push_back({"one location less", withCount(std::to_string(count - 1)), Outcome::Warned, "bytes follow"});
    cases.push_back({"no locations", withCount("0"), Outcome::Warned, "bytes follow"});
    cases.push_back({"10^9 locations", withCount("1000000000"), Outcome::Warned, "its data stop "});
    cases.push_back({"10^12 locations", withCount("1000000000000"), Outcome::Warned, "its data stop "});
    // At 8 bytes a value this is 2^65 bytes, beyond a signed 64-bit size. The counts above still
    // fit, so they open with a warning.
    cases.push_back(
        {"2^62 locations", withCount("4611686018427387904"), Outcome::Refused, "more data than a file can hold"});
    cases.push_back({"negative count", withCount("-" + std::to_string(count)), Outcome::Refused,
                     "line \"" + lineName + "\" has a negative number of locations."});
    // The fields of the first channel ("X,m,0,1,1,..." in both examples) changed.
    const std::string x = "X,m,0,1,1,";
    // X then takes 4 bytes per location instead of 8, so half its block is surplus at the end of
    // the data. Shorts and longs shrink it likewise.
    cases.push_back({"doubles read as floats", changed(e, x, "X,m,0,1,0,"), Outcome::Warned, "bytes follow"});
    cases.push_back({"doubles read as shorts", changed(e, x, "X,m,0,1,5,"), Outcome::Warned, "bytes follow"});
    cases.push_back({"doubles read as longs", changed(e, x, "X,m,0,1,3,"), Outcome::Warned, "bytes follow"});
    cases.push_back({"unknown data type", changed(e, x, "X,m,0,1,6,"), Outcome::Refused,
                     "channel \"X\" has the unknown data type 6."});
    cases.push_back({"text with numeric records", changed(e, x, "X,m,0,1,4,"), Outcome::Refused,
                     "text channel \"X\" has the record type of a numeric channel."});
    cases.push_back(
        {"numeric of width 2", changed(e, x, "X,m,0,2,1,"), Outcome::Refused, "channel \"X\" has the width 2."});
    cases.push_back(
        {"text of 2*10^9 characters", changed(e, x, "X,m,1,2000000000,4,"), Outcome::Warned, "its data stop "});
    // A record type other than 0 and 1 holds width elements per location: one for a numeric channel, as 0 does.
    cases.push_back({"record type 7", changed(e, x, "X,m,7,1,1,"), Outcome::Sound, "", true});
    cases.push_back({"record type 1 on a numeric channel", changed(e, x, "X,m,1,1,1,"), Outcome::Sound, "", true});
    // Eight characters fill the same 8 bytes as one double, so the data still ends exactly where
    // the header says.
    cases.push_back({"text of 8 characters with record type 3", changed(e, x, "X,m,3,8,4,"), Outcome::Sound, ""});
    cases.push_back({"display format 99", changed(e, "X,m,0,1,1,0,", "X,m,0,1,1,99,"), Outcome::Sound, "", true});
    return cases;
}

// Reads every channel of the open file every way; no array is larger than what the file holds after the
// channel's block start. With reference set, every value read is the reference's own.
void readEverything(CKVFileUtil& f, const std::string& what, CKVFileUtil* reference)
{
    const long length = static_cast<long>(f.file.GetLength());
    const long total = f.GetTotalLocationNum(0);
    for (int c = 0; c < f.GetChannelNumber(); ++c) {
        const KVChannelStruct ch = f.channels[c];
        // With a huge count, a later channel's block start lies past the end of the file, where
        // nothing is held; the difference would be negative.
        const long held = std::max(0L, length - ch.dataOffset);
        const long bytes = KVElementSize(ch.dataType);
        long n = -1;
        double* d = nullptr;
        f.FillDblArrTotalChanData(c, n, d, 0, -1);
        if (ch.dataType != DT_TEXT) {
            EXPECT_LE(n * bytes, held) << what << " channel " << c;
        }
        if (reference && ch.dataType != DT_TEXT) {
            long rn = 0;
            double* rd = nullptr;
            reference->FillDblArrTotalChanData(c, rn, rd, 0, -1);
            // A damaged copy may give fewer values than the reference but not more, and the values
            // it gives are compared one by one.
            EXPECT_LE(n, rn) << what;
            for (long k = 0; k < std::min(n, rn); ++k)
                if (d[k] != rd[k]) {
                    ADD_FAILURE() << what << ": channel " << c << " location " << k;
                    // One report per channel is enough; a shifted block would otherwise fail at
                    // nearly every location.
                    break;
                }
            delete[] rd;
        }
        delete[] d;
        // All five start as null, so those the call leaves alone can be deleted without harm.
        float* fv = nullptr;
        double* dv = nullptr;
        int* iv = nullptr;
        std::int32_t* lv = nullptr;
        char* sv = nullptr;
        f.FillCorArrTotalChanData(c, n, fv, dv, iv, lv, sv, 1, -1);
        EXPECT_LE(n * bytes, held) << what << " channel " << c;
        delete[] fv;
        delete[] dv;
        delete[] iv;
        delete[] lv;
        delete[] sv;
        char* block = nullptr;
        f.FillCharArrTotalChanData(c, n, block, 0, -1);
        if (ch.dataType == DT_TEXT) {
            EXPECT_LE(n * ch.arraySize, held) << what;
        }
        delete[] block;
        float fl;
        double db;
        int i;
        std::int32_t l;
        std::string s;
        DataType t;
        const int last = f.GetProfileNumber() - 1;
        // The last location of the last line is the channel's farthest cell, the likeliest to lie
        // past the end of the file. Reading it must still succeed.
        EXPECT_EQ(f.GetData(c, last, f.GetProfileLocationNum(last, 0) - 1, fl, db, i, l, s, t), 1) << what;
        // A text cell with a claimed width of 2*10^9 must not produce a string of that size.
        EXPECT_LE(static_cast<long>(s.size()), held) << what;
        float* line = nullptr;
        long m = 0;
        f.ReadChannelDataToArray(0, c, line, m, 0);
        delete[] line;
    }
    EXPECT_GE(total, 0);
}

}  // namespace

TEST(SurveyDamage, DamagedExamplesAreRefusedWithTheReasonOrOpenWithAWarning)
{
    for (const char* file : {"gravity-lines.kvt", "magnetic-lines.kvt"}) {
        const Example e = example(file);
        ASSERT_GT(e.dataEnd, e.dataStart) << file;
        // The reference is a copy in the test directory, so the shipped example itself is not
        // opened by a session. It stays open for all cases of this file.
        const std::string original = kvtest::TestPath(std::string("original-") + file);
        writeBytes(original, e.bytes);
        CKVFileUtil reference;
        ASSERT_EQ(reference.SetFileName(original, SVY_READ_ONLY, nullptr), 1);
        EXPECT_EQ(reference.GetOpenWarning(), "");
        for (const Case& c : casesOf(e)) {
            const std::string what = std::string(file) + ": " + c.what;
            // One limit covers writing the file and reading it in both modes; the thread is joined
            // at the end of each case.
            Watchdog limit(what, std::chrono::seconds(30));
            const std::string path = kvtest::TestPath("damaged.kvt");
            writeBytes(path, c.bytes);
            for (SVYFileMode mode : {SVY_READ_ONLY, SVY_READ_WRITE}) {
                CKVFileUtil f;
                const int opened = f.SetFileName(path, mode, nullptr);
                if (c.outcome == Outcome::Refused) {
                    EXPECT_EQ(opened, 0) << what;
                    // A refused file must leave nothing half open: no open file and no channels
                    // from the part of the header that was read.
                    EXPECT_EQ(f.IsFileOpen(), 0) << what;
                    EXPECT_EQ(f.GetChannelNumber(), 0) << what;
                    EXPECT_NE(f.GetOpenProblem().find(c.told), std::string::npos) << what << ": " << f.GetOpenProblem();
                    continue;
                }
                ASSERT_EQ(opened, 1) << what << ": " << f.GetOpenProblem();
                EXPECT_EQ(f.GetOpenProblem(), "") << what;
                if (c.outcome == Outcome::Sound)
                    EXPECT_EQ(f.GetOpenWarning(), "") << what;
                else
                    EXPECT_NE(f.GetOpenWarning().find(c.told), std::string::npos) << what << ": " << f.GetOpenWarning();
                readEverything(f, what, c.sameValues ? &reference : nullptr);
            }
            // Checked after both sessions have ended, so a change made by the read-write one on
            // closing would show too.
            EXPECT_EQ(readAll(path), c.bytes) << what << ": the file changed";
        }
    }
}

TEST(SurveyDamage, WhereTheValuesStopIsSaid)
{
    const Example e = example("gravity-lines.kvt");
    // Cut 100 bytes into the second channel: its 13th location of the first line is the first not whole.
    const std::size_t block = 5 * 81 * 8;
    writeBytes(kvtest::TestPath("cut.kvt"), e.bytes.substr(0, e.dataStart + block + 100));
    CKVFileUtil f;
    ASSERT_EQ(f.SetFileName(kvtest::TestPath("cut.kvt"), SVY_READ_ONLY, nullptr), 1);
    const long missing = static_cast<long>(e.dataEnd - e.dataStart - block - 100);
    EXPECT_EQ(f.GetOpenWarning(), "its data stop " + std::to_string(missing) +
                                      " bytes before the end its header gives, in channel \"Y\" at location 13 of "
                                      "line \"L100\"; the values from there on read as missing.");
    long n = 0;
    double* d = nullptr;
    f.FillDblArrTotalChanData(1, n, d, 0, -1);
    EXPECT_EQ(n, 12);
    delete[] d;
    // d still holds the address freed above, so the null check below proves that the call sets the
    // pointer even when there is nothing to read.
    f.FillDblArrTotalChanData(2, n, d, 0, -1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(d, nullptr);
}

TEST(SurveyDamage, AHeaderClaimingTenToTheTwelveLocationsReadsInLittleMemory)
{
    const Example e = example("magnetic-lines.kvt");
    writeBytes(kvtest::TestPath("huge.kvt"), changed(e, "M1,201\n", "M1,1000000000000\n"));
    CKVFileUtil f;
    const long grown = kvtest::PeakGrowthKb([&] {
        // ASSERT_EQ returns only from the lambda, so the memory check after it still runs.
        ASSERT_EQ(f.SetFileName(kvtest::TestPath("huge.kvt"), SVY_READ_WRITE, nullptr), 1);
        EXPECT_EQ(f.GetTotalLocationNum(0), 1000000000000L + 5 * 201);
        readEverything(f, "10^12", nullptr);
        long n = 0;
        double* d = nullptr;
        f.FillDblArrTotalChanData(0, n, d, 0, 0);
        // The first channel now claims all bytes up to the end of the file, the "DATA END" line
        // included; the division drops a partial value. The longer header moves start and end
        // alike, so the example's own offsets serve.
        EXPECT_EQ(n, static_cast<long>((e.bytes.size() - e.dataStart) / 8));
        delete[] d;
    });
    // The limit is 204800 kB, while 10^12 doubles would take 8 * 10^12 bytes.
    EXPECT_LT(grown, 200L * 1024) << "kB";
}

TEST(SurveyDamage, SoundFilesOpenWithoutAWarning)
{
    // The examples; each edited (a text and a short channel inserted, a location and a line marked) and saved
    // (the edited file itself is a work copy whose header the session holds);
    // a fixture with CR LF header lines and one with every element type.
    std::vector<std::string> files;
    for (const char* file : {"gravity-lines.kvt", "magnetic-lines.kvt"}) {
        files.push_back(kvtest::TestPath(file));
        writeBytes(files.back(), example(file).bytes);
        const std::string path = kvtest::TestPath(std::string("edited-") + file);
        writeBytes(path, example(file).bytes);
        CKVFileUtil f;
        ASSERT_EQ(f.SetFileName(path, SVY_READ_WRITE, nullptr), 1);
        ASSERT_EQ(f.InsertCharColumn(0, "Station", "", 6), 1);
        ASSERT_EQ(f.InsertColumn(1, DT_SHORT, "Flag", ""), 1);
        f.MarkLocation(0, 3, 1);
        f.MarkProfileRealIndex(1, 1);
        const std::string saved = kvtest::TestPath(std::string("saved-") + file);
        ASSERT_EQ(f.SaveFile(saved, nullptr), 1);
        files.push_back(saved);
    }
    SurveyFixture crlf;
    crlf.crlf = true;
    // The empty line in the middle checks that a count of 0 is no damage. The three values per
    // channel match 2 + 0 + 1 locations.
    crlf.lines = {{"L1", 2}, {"L2", 0}, {"L3", 1}};
    // Type 4 is left out here because it is text, which is added below with its own width.
    for (int type : {0, 1, 2, 3, 5})
        crlf.channels.push_back(NumericChannel("N" + std::to_string(type), type, {1, 2, 3}));
    FixtureChannel text;
    text.name = "T";
    text.dataType = DT_TEXT;
    text.width = 5;
    text.texts = {"a", "bb", "ccc"};
    crlf.channels.push_back(text);
    files.push_back(writeFixture(crlf, "crlf.kvt"));
    for (const std::string& path : files) {
        CKVFileUtil f;
        ASSERT_EQ(f.SetFileName(path, SVY_READ_ONLY, nullptr), 1) << path;
        EXPECT_EQ(f.GetOpenWarning(), "") << path;
    }
}
