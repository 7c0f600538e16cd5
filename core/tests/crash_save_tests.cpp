// A save killed at any moment leaves the survey file as it was or as saved, never a mix: a child process saves a
// survey file of 100 MB (20 MB in the sanitizer builds) over an existing one and is killed with SIGKILL at 50
// moments spread over the save. After each kill the file is byte for byte the old one or the new one and opens,
// and a save made next beside whatever the kill left succeeds.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kv/core/KVFileUtil.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Four double channels over `lines` lines of `perLine` locations; `shift` tells one file's values from another's.
kvtest::SurveyFixture Survey(int lines, long perLine, double shift)
{
    kvtest::SurveyFixture s;
    for (int l = 0; l < lines; ++l) s.lines.push_back({"L" + std::to_string(l + 1), perLine});
    for (int c = 0; c < 4; ++c) {
        kvtest::FixtureChannel ch;
        ch.name = "C" + std::to_string(c);
        ch.values.resize(static_cast<std::size_t>(lines * perLine));
        for (std::size_t k = 0; k < ch.values.size(); ++k) ch.values[k] = shift + c * 1e7 + double(k) * 0.25;
        s.channels.push_back(std::move(ch));
    }
    return s;
}

// The files of the folder that a save leaves beside its target (its copy in the making).
std::vector<fs::path> Leftovers(const std::string& target)
{
    const std::string prefix = "." + fs::path(target).filename().string() + ".save";
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(fs::path(target).parent_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    return out;
}

bool Opens(const std::string& path)
{
    CKVFileUtil f;
    const bool ok = f.SetFileName(path, SVY_READ_ONLY, nullptr) == 1 && f.GetChannelNumber() == 4;
    f.CloseCurFile();
    return ok;
}

int SaveOver(const std::string& source, const std::string& target)
{
    CKVFileUtil f;
    if (f.SetFileName(source, SVY_READ_ONLY, nullptr) != 1) return 0;
    return f.SaveFile(target, nullptr);
}

// Saves source over target in a child process and kills it with SIGKILL `killAfter` seconds after it began the
// save (never when killAfter is negative). Answers 0 when the save ended by itself and succeeded, 1 when the kill
// ended it, -1 when the child could not begin; `seconds` is how long the save ran.
int SaveInChild(const std::string& source, const std::string& target, double killAfter, double& seconds)
{
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        close(ready[0]);
        CKVFileUtil f;
        if (f.SetFileName(source, SVY_READ_ONLY, nullptr) != 1) _exit(2);
        const char go = 1;
        if (write(ready[1], &go, 1) != 1) _exit(3);
        _exit(f.SaveFile(target, nullptr) == 1 ? 0 : 1);
    }
    close(ready[1]);
    char go = 0;
    const bool started = read(ready[0], &go, 1) == 1;
    close(ready[0]);
    const auto begun = Clock::now();
    if (started && killAfter >= 0) {
        std::this_thread::sleep_until(
            begun + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(killAfter)));
        kill(child, SIGKILL);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    seconds = std::chrono::duration<double>(Clock::now() - begun).count();
    if (!started) return -1;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return 1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

// What one kill left.
struct Round {
    double fraction = 0;  // moment of the kill, as a fraction of an uninterrupted save
    bool finished = false;  // the save was done before the signal came
    bool keptOld = false, tookNew = false;
    std::uintmax_t copyBytes = 0;  // size of the copy in the making left beside the target
};

TEST(CrashSafeSave, KilledSavesLeaveTheOldFileOrTheNew)
{
    const std::string source = kvtest::TestPath("new.kvt"), target = kvtest::TestPath("survey.kvt"),
                      old = kvtest::TestPath("old.kvt"), reference = kvtest::TestPath("reference.kvt"),
                      small = kvtest::TestPath("small.kvt");
    // 100 MB of data over 80 MB; a fifth of that under the sanitizers, whose forks and writes are slower.
    const long perLine = kSanitized ? 25000 : 125000;
    Survey(25, perLine, 0.5).Write(source);
    Survey(20, perLine, 7.0).Write(old);
    Survey(2, 3, 1.0).Write(small);
    const std::string oldBytes = kvtest::ReadBytes(old);

    // The new file as an uninterrupted save writes it, and how long that save takes in a child process like the
    // ones to be killed: the shortest of three, as the time of the flush to disk varies with the machine's load.
    double saveSeconds = 1e9;
    for (int k = 0; k < 3; ++k) {
        double seconds = 0;
        ASSERT_EQ(SaveInChild(source, reference, -1, seconds), 0);
        saveSeconds = std::min(saveSeconds, seconds);
    }
    const std::string newBytes = kvtest::ReadBytes(reference);
    ASSERT_GT(newBytes.size(), 25u * perLine * 32);
    ASSERT_NE(newBytes, oldBytes);
    ASSERT_TRUE(Opens(reference));

    constexpr int kMoments = 50;
    std::vector<Round> rounds;
    for (int k = 0; k < kMoments; ++k) {
        SCOPED_TRACE(k);
        // The old file back in place without copying it: the save replaces the name, never the old file's data.
        fs::remove(target);
        fs::create_hard_link(old, target);

        Round r;
        r.fraction = (k + 0.5) / kMoments;
        double seconds = 0;  // how long the save ran before the kill
        const int status = SaveInChild(source, target, r.fraction * saveSeconds, seconds);
        ASSERT_GE(status, 0) << "the child could not open the file to save";
        r.finished = status == 0;

        const std::string now = kvtest::ReadBytes(target);
        r.keptOld = now.size() == oldBytes.size() && now == oldBytes;
        r.tookNew = !r.keptOld && now.size() == newBytes.size() && now == newBytes;
        EXPECT_TRUE(r.keptOld || r.tookNew)
            << "the file is neither the old one nor the new one (" << now.size() << " bytes)";
        EXPECT_TRUE(Opens(target));
        const auto left = Leftovers(target);
        for (const auto& p : left) r.copyBytes += fs::file_size(p);
        EXPECT_LE(left.size(), 1u);

        // The next save beside whatever is left succeeds; then the leftovers go, before the next round.
        EXPECT_EQ(SaveOver(small, target), 1);
        EXPECT_TRUE(Opens(target));
        for (const auto& p : Leftovers(target)) fs::remove(p);
        rounds.push_back(r);
    }

    // Which moments the kills met: while the copy was written, once it was written in full but before it took the
    // file's place, after it replaced the file, or past the end of the save.
    int writing = 0, written = 0, replaced = 0, done = 0;
    std::uintmax_t leastCopy = ~std::uintmax_t(0), mostCopy = 0;
    for (const Round& r : rounds) {
        if (r.finished) {
            ++done;
        } else if (r.tookNew) {
            ++replaced;
        } else if (r.copyBytes == newBytes.size()) {
            ++written;
        } else {
            ++writing;
            leastCopy = std::min(leastCopy, r.copyBytes);
            mostCopy = std::max(mostCopy, r.copyBytes);
        }
    }
    std::printf("save of %.0f MB in %.3f s, killed at %d moments from %.0f%% to %.0f%% of it: %d while the copy was "
                "written (old file kept, copies of %.1f to %.1f MB beside it), %d with the copy written in full but "
                "not yet in place, %d after it replaced the file, %d past the end\n",
                newBytes.size() / 1e6, saveSeconds, kMoments, rounds.front().fraction * 100,
                rounds.back().fraction * 100, writing, writing ? leastCopy / 1e6 : 0.0, mostCopy / 1e6, written,
                replaced, done);
    EXPECT_GT(writing, 0);
    EXPECT_GE(writing + written + replaced, kMoments / 5) << "most kills came after the save had ended";
}

}  // namespace
