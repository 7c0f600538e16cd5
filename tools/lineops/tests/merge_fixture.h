#pragma once
// Small survey files for the merge and append tests, the engine run on a worker thread against a recording
// window, and reading results back through the core.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "MergeEngine.h"
#include "MergeRead.h"
#include "fixture_channels.h"
#include "kv/core/KVFileUtil.h"
#include "kv/testing/recording_target.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/survey_readback.h"
#include "kv/testing/temp_dir.h"
#include "kv/user_messages.h"

namespace lotest {

inline kvtest::FixtureChannel Num(const std::string& name, int type, std::vector<double> values, int width = 1)
{
    kvtest::FixtureChannel c;
    c.name = name;
    c.dataType = type;
    c.width = width;
    c.values = std::move(values);
    return c;
}

inline std::string Write(const std::string& name, std::vector<kvtest::FixtureLine> lines,
                         std::vector<kvtest::FixtureChannel> channels)
{
    kvtest::SurveyFixture f;
    f.lines = std::move(lines);
    f.channels = std::move(channels);
    return f.Write(kvtest::TestPath(name));
}

// One line holding every record.
inline std::string Write1(const std::string& name, std::vector<kvtest::FixtureChannel> channels)
{
    const long n = channels.empty() ? 0
                   : channels[0].dataType == 4
                       ? static_cast<long>(channels[0].texts.size())
                       : static_cast<long>(channels[0].values.size() / std::max(1, channels[0].width));
    return Write(name, {{"L1", n}}, std::move(channels));
}

// The keywords the worker sent and posted, in order, with the sent texts.
struct Outcome {
    std::vector<std::string> keywords;
    std::vector<std::string> texts;  // wParam texts of the sent keywords
    std::string last;  // the posted keyword that ended the run
};

// A window that records the worker's texts; it may set the cancel flag at the n-th "MESSAGE".
class MergeWindow : public kvtest::RecordingTarget {
public:
    MergeWindow() { TextParams(UM_TEXT, true, true); }
    std::atomic<int>* cancel = nullptr;
    int cancelAtMessage = -1;
    LRESULT Send(UINT message, WPARAM w, LPARAM l) override
    {
        if (message == UM_TEXT && l && std::string(reinterpret_cast<const char*>(l)) == "MESSAGE" && cancel &&
            ++m_messages == cancelAtMessage)
            cancel->store(1);
        return RecordingTarget::Send(message, w, l);
    }
    Outcome Result() const
    {
        Outcome o;
        for (const auto& m : Messages(UM_TEXT)) {
            o.keywords.push_back(m.lText);
            if (!m.posted)
                o.texts.push_back(m.wText);
            else
                o.last = m.lText;
        }
        return o;
    }

private:
    int m_messages = 0;
};

// Runs the engine on its own thread, as the dialog does, and waits for it.
inline Outcome RunOnWorker(CMergeEngine& engine, MergeWindow& window)
{
    engine.m_window = &window;
    std::thread worker([&] { MergeThreadProc(&engine); });
    worker.join();
    return window.Result();
}

}  // namespace lotest
