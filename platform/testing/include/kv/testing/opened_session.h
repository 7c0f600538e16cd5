#pragma once
// A survey written from a fixture and opened in a session of its own (read-only when asked), and a channel's
// values read back through the session: what the tests of the tools that work on an open session start from.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kv/core/FileSession.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"

namespace kvtest {

struct OpenedSession {
    explicit OpenedSession(const SurveyFixture& f, bool readOnly = false, const std::string& name = "tool.kvt")
    {
        path = f.Write(TestPath(name));
        std::string opened = path;
        ok = s.Open(OSM_OPEN, nullptr, opened, readOnly ? 1 : 0) == 1;
        EXPECT_TRUE(ok) << path;
    }
    std::string path;
    bool ok = false;
    CFileSession s;
};

// A channel's values as doubles over one line (-1: all lines), missing as 1e30.
inline std::vector<double> SessionValues(CFileSession& s, int channel, int line = -1)
{
    long count = 0;
    double* raw = nullptr;
    s.FillDblArrTotalChanData(channel, count, raw, 0, line);
    std::unique_ptr<double[]> owned(raw);
    return raw ? std::vector<double>(raw, raw + count) : std::vector<double>();
}

}  // namespace kvtest
