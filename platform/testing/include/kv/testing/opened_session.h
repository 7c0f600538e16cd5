#pragma once
// A survey written from a fixture and opened in a session of its own (read-only when asked), a channel's values
// read back through the session, and its channels found by name: what the tests of the tools that work on an
// open session start from.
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

// The file index of the channel shown as name; -1 when none is.
inline int SessionChannel(CFileSession& s, const std::string& name)
{
    for (int p = 0; p < s.GetChannelNumber(); ++p)
        if (s.GetChannelName(s.GetFileChanIndex(p)) == name) return s.GetFileChanIndex(p);
    return -1;
}

// The channel names in display order.
inline std::vector<std::string> SessionChannelNames(CFileSession& s)
{
    std::vector<std::string> out;
    for (int p = 0; p < s.GetChannelNumber(); ++p) out.push_back(s.GetChannelName(s.GetFileChanIndex(p)));
    return out;
}

}  // namespace kvtest
