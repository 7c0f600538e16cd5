#pragma once
// Sessions over real survey files for the magnetics tools: written from a fixture, opened the way the program
// opens them, read back channel by channel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kv/core/FileSession.h"
#include "kv/testing/responder.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"
#include "kv/ui/app.h"

namespace magtest {

constexpr double M = kvtest::kMissing;

inline kvtest::FixtureChannel Numeric(std::string name, std::vector<double> values, int type = 1)
{
    kvtest::FixtureChannel c;
    c.name = std::move(name);
    c.dataType = type;
    c.values = std::move(values);
    return c;
}

struct Opened {
    explicit Opened(const kvtest::SurveyFixture& f, bool readOnly = false)
    {
        path = f.Write(kvtest::TestPath("mag.kvt"));
        std::string opened = path;
        ok = s.Open(OSM_OPEN, nullptr, opened, readOnly ? 1 : 0) == 1;
        EXPECT_TRUE(ok) << path;
    }
    std::string path;
    bool ok = false;
    CFileSession s;
};

inline std::vector<double> Values(CFileSession& s, int channel, int line = -1)
{
    long count = 0;
    double* raw = nullptr;
    s.FillDblArrTotalChanData(channel, count, raw, 0, line);
    std::unique_ptr<double[]> owned(raw);
    return raw ? std::vector<double>(raw, raw + count) : std::vector<double>();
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

}  // namespace magtest
