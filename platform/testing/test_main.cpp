#include <gtest/gtest.h>

#include <cstdlib>

#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"

namespace {
class FreshHome : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { kvtest::MakeFreshTestDir(); }
    void OnTestEnd(const testing::TestInfo&) override { kvtest::RemoveTestDir(); }
};
}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    // Nothing modal may wait for a person: a prompt no responder expects fails the test.
    kvtest::InstallStrictPrompts();
    testing::UnitTest::GetInstance()->listeners().Append(new FreshHome);
    return RUN_ALL_TESTS();
}
