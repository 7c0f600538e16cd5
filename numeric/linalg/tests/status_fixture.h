#pragma once
// A recording window registered with EqSolve's status channel for every test, with the texts it received.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kv/linalg/eqsolve.h"
#include "kv/testing/recording_target.h"
#include "kv/user_messages.h"

namespace linalgtest {

class StatusTest : public testing::Test {
protected:
    static kvtest::RecordingTarget& Window()
    {
        static kvtest::RecordingTarget target;  // stays registered for the whole test program
        return target;
    }
    void SetUp() override
    {
        Window().TextParams(UM_TEXT, false, true);
        char empty[] = "";
        displayMessage(empty, &Window());
        Window().Clear();
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const auto& m : Window().Messages(UM_TEXT)) out.push_back(m.lText);
        return out;
    }
    // The one text received since the last call, which must start with prefix.
    void ExpectOneText(const std::string& prefix)
    {
        const auto texts = Texts();
        ASSERT_EQ(texts.size(), 1u) << (texts.empty() ? std::string("no text") : texts.back());
        EXPECT_EQ(texts[0].rfind(prefix, 0), 0u) << texts[0];
        Window().Clear();
    }
};

}  // namespace linalgtest
