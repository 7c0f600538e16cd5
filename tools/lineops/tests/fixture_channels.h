#pragma once
// What every fixture of the tool tests builds its surveys from: the missing value and a text channel.
#include <string>
#include <utility>
#include <vector>

#include "kv/testing/survey_fixture.h"

namespace lotest {

constexpr double M = kvtest::kMissing;

inline kvtest::FixtureChannel Text(std::string name, int width, std::vector<std::string> texts)
{
    kvtest::FixtureChannel c;
    c.name = std::move(name);
    c.dataType = 4;
    c.width = width;
    c.texts = std::move(texts);
    return c;
}

}  // namespace lotest
