#pragma once
// The survey fixtures of the magnetics tools' tests (opened and read back through kv/testing/opened_session.h).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kv/core/FileSession.h"
#include "kv/testing/opened_session.h"
#include "kv/testing/responder.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"
#include "kv/ui/app.h"

namespace magtest {

constexpr double M = kvtest::kMissing;

using kvtest::Numeric;

}  // namespace magtest
