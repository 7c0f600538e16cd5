#pragma once
#include <fstream>
#include <string>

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
