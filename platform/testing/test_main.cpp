#include <gtest/gtest.h>

#include <cstdlib>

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
    testing::UnitTest::GetInstance()->listeners().Append(new FreshHome);
    return RUN_ALL_TESTS();
}
