#pragma once
// Files of the importer tests: fixtures written into the test folder and outputs read back whole (surveys through
// kvtest::ReadSurvey).
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kv/testing/survey_readback.h"
#include "kv/testing/temp_dir.h"

namespace kvtest {

inline std::string WriteTestFile(const std::string& name, const std::string& bytes)
{
    const std::string path = TestPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

inline std::string BytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kvtest
