#pragma once
// Sessions over real survey files for the filter tool's tests, the settings of a run made through the dialog's
// model, the temporary files read back, and the numpy and scipy references (filter_oracle.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FilterModel.h"
#include "FilterRun.h"
#include "kv/core/FileSession.h"
#include "kv/testing/opened_session.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"

namespace fttest {

constexpr double M = kvtest::kMissing;
inline constexpr double kPi = 3.14159265358979323846;

inline kvtest::FixtureChannel Numeric(std::string name, std::vector<double> values, int type = 1)
{
    kvtest::FixtureChannel c;
    c.name = std::move(name);
    c.dataType = type;
    c.values = std::move(values);
    return c;
}

using Opened = kvtest::OpenedSession;

// One survey of the given lines, each channel's values over all lines in file order.
inline kvtest::SurveyFixture Survey(std::vector<kvtest::FixtureLine> lines,
                                    std::vector<kvtest::FixtureChannel> channels)
{
    kvtest::SurveyFixture f;
    f.lines = std::move(lines);
    f.channels = std::move(channels);
    return f;
}

// The settings of a run as the dialog would make them from its model.
inline kvfilter::FilterSettings SettingsOf(const kvfilter::CFilterModel& m, kvfilter::FilterParameters p, int channel,
                                           bool transformOnly = false)
{
    kvfilter::FilterSettings s;
    s.channel = channel;
    s.interval = m.interval;
    s.transformOnly = transformOnly;
    s.filter = p;
    s.lines = m.selections;
    s.listed = m.listed;
    return s;
}

// A channel of one line of an open temporary file.
inline std::vector<double> FileValues(CKVFileUtil* f, int channel, int line)
{
    std::vector<double> out;
    if (!f) return out;
    long count = 0;
    double* raw = nullptr;
    f->FillDblArrTotalChanData(channel, count, raw, 0, line);
    std::unique_ptr<double[]> owned(raw);
    if (raw) out.assign(raw, raw + count);
    return out;
}

// The oracle's answer for a mode, its parameters (JSON) and input.
inline std::vector<double> Oracle(const std::string& mode, const std::string& params, const std::vector<double>& in)
{
    const std::string src = kvtest::TestPath("oracle-in.bin"), dst = kvtest::TestPath("oracle-out.bin");
    std::ofstream(src, std::ios::binary)
        .write(reinterpret_cast<const char*>(in.data()), static_cast<std::streamsize>(in.size() * sizeof(double)));
    std::remove(dst.c_str());
    const std::string command = std::string(KV_PYTHON " '") + KV_FILTER_ORACLE + "' " + mode + " '" + params + "' '" +
                                src + "' '" + dst + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream back(dst, std::ios::binary | std::ios::ate);
    std::vector<double> out(static_cast<std::size_t>(back.tellg()) / sizeof(double));
    back.seekg(0);
    back.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size() * sizeof(double)));
    return out;
}

}  // namespace fttest
