#pragma once
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "kv/core/KVFileUtil.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"

inline std::string writeFixture(const kvtest::SurveyFixture& s, const std::string& name = "survey.kvt")
{
    return s.Write(kvtest::TestPath(name));
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The regular files in the test's folder, sorted by name.
inline std::vector<std::string> filesInTestDir()
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(kvtest::TestDir()))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A numeric channel of the fixture writer with the given values (type as stored in the header).
inline kvtest::FixtureChannel NumericChannel(const std::string& name, int type, std::vector<double> values,
                                             const std::string& units = "")
{
    kvtest::FixtureChannel c;
    c.name = name;
    c.units = units;
    c.dataType = type;
    c.values = std::move(values);
    return c;
}

// While it lives, no file of this process can grow beyond the given size: a write past it fails with EFBIG (root
// included), which the file layer reports as a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_signal)(int) = nullptr;
};
