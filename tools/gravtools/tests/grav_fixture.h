#pragma once
// Sessions over real survey files for the gravity tools: written from a fixture, opened the way the program
// opens them, read back channel by channel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kv/core/FileSession.h"
#include "kv/testing/opened_session.h"
#include "kv/testing/responder.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"

namespace gravtest {

constexpr double M = kvtest::kMissing;

using kvtest::Numeric;
using kvtest::Text;

struct Opened : kvtest::OpenedSession {
    explicit Opened(const kvtest::SurveyFixture& f, bool readOnly = false, const std::string& name = "grav.kvt")
        : kvtest::OpenedSession(f, readOnly, name)
    {
    }
};

inline std::vector<double> Values(CFileSession& s, int channel)
{
    return kvtest::SessionValues(s, channel, -1);
}

inline int ChannelNamed(CFileSession& s, const std::string& name)
{
    for (int c = 0; c < s.GetChannelNumber(); ++c)
        if (s.GetChannelName(c) == name) return c;
    return -1;
}

inline std::vector<std::string> DisplayNames(CFileSession& s)
{
    std::vector<std::string> out;
    for (int p = 0; p < s.GetChannelNumber(); ++p) out.push_back(s.GetChannelName(s.GetFileChanIndex(p)));
    return out;
}

}  // namespace gravtest
