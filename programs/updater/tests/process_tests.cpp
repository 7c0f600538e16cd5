// The two roles as real processes in a program folder of their own: the HELPER starts the WORKER by its full
// path and then the main program when the WORKER asks for it; programs of the same names in the current
// folder never run.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "UpdateLog.h"
#include "UpdaterDlg.h"
#include "kv/sys/clock.h"
#include "kv/sys/folders.h"
#include "kv/sys/process.h"
#include "kv/sys/shared_memory.h"
#include "kv/testing/temp_dir.h"

namespace fs = std::filesystem;

namespace {
void writeProgram(const std::string& path, const std::string& script)
{
    kvtest::WriteBytes(path, "#!/bin/sh\n" + script);
    ::chmod(path.c_str(), 0755);
}

class Roles : public testing::Test {
protected:
    void SetUp() override
    {
        ::shm_unlink(CSharedMemory::SystemName(kUpdaterMemoryName).c_str());
        fs::create_directories(program);
        fs::create_directories(current);
        const std::string built = KVProgramFolder();
        fs::copy_file(KV_SCRIPTED_UPDATER, program + "/Updater");
        for (const char* library : {"libkvui.so", "libkvsys.so", "libkvmsg.so"})
            fs::copy_file(built + "/" + library, program + "/" + library);
        // The main program records each start, and whether the WORKER had closed by then.
        writeProgram(program + "/Kavrel", "{ echo started; grep -c 'WORKER: APPLICATION CLOSE' '" + program +
                                              "/kavrel_update.log'; } >> '" + program + "/kavrel-started'\n");
        kvtest::WriteBytes(program + "/Kavrel.ini", "[Kavrel]\nPath=" + program + "\nBuilt Date=20240101\n");
        for (const char* rogue : {"Updater", "Kavrel"})
            writeProgram(current + "/" + rogue, "echo ran >> '" + current + "/rogue-ran'\n");
    }
    void TearDown() override
    {
        unsetenv("KV_SCRIPT_PRESS");
        ::shm_unlink(CSharedMemory::SystemName(kUpdaterMemoryName).c_str());
    }
    int run(const std::vector<std::string>& arguments, const char* press)
    {
        setenv("KV_SCRIPT_PRESS", press, 1);
        CProcess updater;
        EXPECT_TRUE(updater.Start(program + "/Updater", arguments, current));
        EXPECT_EQ(updater.Wait(40000), WAIT_OBJECT_0);
        return updater.ExitCode();
    }
    // The starts of the main program: waits a little for one that may still be on its way.
    std::string starts(bool expectOne)
    {
        const std::string record = program + "/kavrel-started";
        // A start writes two lines, the second after a grep: wait for both, then a little for a second start.
        const auto end = GetTickCount64() + (expectOne ? 5000 : 300);
        auto whole = [&] {
            const std::string text = fs::exists(record) ? kvtest::ReadBytes(record) : std::string();
            return std::count(text.begin(), text.end(), '\n') >= 2;
        };
        while (GetTickCount64() < end && !whole()) Sleep(10);
        Sleep(50);
        return kvtest::ReadBytes(record);
    }
    std::string workerLog() const { return kvtest::ReadBytes(program + "/" + CUpdateLog::kFileName); }

    std::string program = kvtest::TestPath("program");
    std::string current = kvtest::TestPath("current");
};
}  // namespace

TEST_F(Roles, HelperStartsTheProgramOnceAfterTheWorkerEnded)
{
    EXPECT_EQ(run({}, "run"), 0);
    EXPECT_EQ(starts(true), "started\n1\n");
    EXPECT_FALSE(fs::exists(current + "/rogue-ran"));
    const std::string helperLog = kvtest::ReadBytes(KVDataHome() + "/" + CUpdateLog::kFileName);
    for (const char* line : {"HELPER: APPLICATION LAUNCH", "HELPER: Launching worker",
                             "HELPER: Worker finished. Reading command", "HELPER: Launching product"})
        EXPECT_NE(helperLog.find(line), std::string::npos) << line << "\n" << helperLog;
    EXPECT_NE(workerLog().find("WORKER: APPLICATION LAUNCH"), std::string::npos);
}

TEST_F(Roles, CloseStartsNothing)
{
    EXPECT_EQ(run({}, "close"), 0);
    EXPECT_EQ(starts(false), "");
    EXPECT_FALSE(fs::exists(current + "/rogue-ran"));
    EXPECT_NE(workerLog().find("WORKER: APPLICATION CLOSE"), std::string::npos);
}

TEST_F(Roles, WorkerAloneWritesItsAnswerForNobody)
{
    EXPECT_EQ(run({"-perform"}, "run"), 0);
    EXPECT_EQ(starts(false), "");
    EXPECT_EQ(workerLog().find("File mapping is NULL"), std::string::npos);
    // The answer waits in the shared memory, zero-filled after it, for a HELPER that is not there.
    CSharedMemory answer;
    ASSERT_TRUE(answer.Open(kUpdaterMemoryName, kUpdaterMemorySize, true));
    const std::string bytes(static_cast<const char*>(answer.Data()), kUpdaterMemorySize);
    EXPECT_EQ(bytes, "runproduct" + std::string(kUpdaterMemorySize - 10, '\0'));
    EXPECT_FALSE(fs::exists(current + "/rogue-ran"));
}

TEST_F(Roles, WorkerStartsTheProgramItselfWhenTheMemoryNameIsTaken)
{
    CSharedMemory taken;
    ASSERT_TRUE(taken.Create(kUpdaterMemoryName, kUpdaterMemorySize));
    EXPECT_EQ(run({"-perform"}, "run"), 0);
    const std::string started = starts(true);
    EXPECT_EQ(started.rfind("started\n", 0), 0u) << started;
    EXPECT_EQ(started.find("started", 1), std::string::npos) << "started once";
    const std::string log = workerLog();
    EXPECT_NE(log.find("Unable to create a file mapping. Error: "), std::string::npos);
    EXPECT_NE(log.find("File mapping is NULL. Launching from current process."), std::string::npos);
    EXPECT_EQ(static_cast<const char*>(taken.Data())[0], '\0') << "another's memory is left alone";
    EXPECT_FALSE(fs::exists(current + "/rogue-ran"));
}
