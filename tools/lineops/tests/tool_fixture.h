#pragma once
// Sessions over real survey files for the tools of the open file: written from a fixture, opened the way the
// program opens them, read back channel by channel; and three recording views with a main frame, for the
// messages a tool sends to the views.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixture_channels.h"
#include "kv/core/FileSession.h"
#include "kv/testing/opened_session.h"
#include "kv/testing/recording_view.h"
#include "kv/testing/responder.h"
#include "kv/testing/session_views.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/doc.h"
#include "kv/ui/frame.h"
#include "kv/ui/view.h"

namespace lotest {

inline kvtest::FixtureChannel Numeric(std::string name, int type, std::vector<double> values, std::string units = "")
{
    kvtest::FixtureChannel c;
    c.name = std::move(name);
    c.units = std::move(units);
    c.dataType = type;
    c.values = std::move(values);
    return c;
}

struct Opened : kvtest::OpenedSession {
    explicit Opened(const kvtest::SurveyFixture& f, bool readOnly = false, const std::string& name = "tool.kvt")
        : kvtest::OpenedSession(f, readOnly, name)
    {
    }
};

inline std::vector<double> Values(CFileSession& s, int channel, int line = -1)
{
    return kvtest::SessionValues(s, channel, line);
}

inline std::vector<int> Deleted(CFileSession& s, int line)
{
    std::vector<int> out;
    for (long i = 0; i < s.GetProfileLocationNum(line, 0); ++i) out.push_back(s.IsLocMarkedToDelete(line, i) ? 1 : 0);
    return out;
}

inline bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

using Views = kvtest::SessionViews;

}  // namespace lotest
