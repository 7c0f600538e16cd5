#pragma once
// What every fixture of the tool tests builds its surveys from: the missing value and a text channel.
#include <string>
#include <utility>
#include <vector>

#include "kv/testing/survey_fixture.h"

namespace lotest {

constexpr double M = kvtest::kMissing;

using kvtest::Text;

}  // namespace lotest
