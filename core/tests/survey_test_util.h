#pragma once
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "kv/core/KVFileUtil.h"
#include "kv/testing/file_limit.h"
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

using kvtest::FileSizeLimit;
