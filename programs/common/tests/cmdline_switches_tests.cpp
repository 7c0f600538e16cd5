/*
 * Checks the switch parser through small argument lists: what counts as a switch, which values
 * land under it, and how lookups react to missing entries. Most cases build a Parsed, which runs
 * the parser at once, and then compare counts and value lists. The switch test itself is static
 * and is checked from a table without an object.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "CmdLineSwitches.h"

namespace {
struct Parsed {
    CCmdLineSwitches switches;
    int count = 0;
    explicit Parsed(std::vector<const char*> args)
    {
        // Parse starts at index 1, so a stand-alone first entry takes the place of the program
        // name.
        args.insert(args.begin(), "program");
        count = switches.Parse(static_cast<int>(args.size()), args.data());
    }
    std::vector<std::string> values(const std::string& name) const
    {
        std::vector<std::string> out;
        // An absent switch has the count -1, so the loop does not run and the list comes back
        // empty.
        for (int i = 0; i < switches.GetArgumentCount(name); ++i) out.push_back(switches.GetArgument(name, i));
        return out;
    }
};
using Values = std::vector<std::string>;
}  // namespace

TEST(CmdLineSwitches, WhatCountsAsASwitch)
{
    struct Case {
        const char* text;
        bool isSwitch;
    } cases[] = {{"-copy", true}, {"-a", true},    {"--long", true}, {"-", false},    {"-5", false},
                 {"-0.5", false}, {"copy", false}, {"", false},      {nullptr, false}};
    for (const auto& c : cases)
        EXPECT_EQ(CCmdLineSwitches::IsSwitch(c.text), c.isSwitch) << (c.text ? c.text : "(null)");
}

TEST(CmdLineSwitches, ValuesFollowTheirSwitch)
{
    Parsed p({"-a", "one", "two", "-b"});
    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(p.values("-a"), (Values{"one", "two"}));
    EXPECT_EQ(p.switches.GetArgumentCount("-b"), 0);
    EXPECT_EQ(p.switches.GetArgumentCount("-c"), -1);

    // "x" comes before the first switch and belongs to none, so it is neither counted nor stored.
    Parsed leading({"x", "-a"});
    EXPECT_EQ(leading.count, 1);
    EXPECT_EQ(leading.switches.GetArgumentCount("-a"), 0);

    // Both values look like switches at first sight, but a dash with a digit and a lone dash are
    // values.
    Parsed negative({"-a", "-5", "-"});
    EXPECT_EQ(negative.values("-a"), (Values{"-5", "-"}));
}

TEST(CmdLineSwitches, RepeatedSwitchKeepsItsFirstEntryAndDropsItsOwnValue)
{
    // "w" is taken together with the repeated -a and dropped with it; "x" comes later and is
    // appended to the first entry.
    Parsed p({"-a", "v", "-a", "w", "x"});
    EXPECT_EQ(p.count, 1);
    EXPECT_EQ(p.values("-a"), (Values{"v", "x"}));
}

TEST(CmdLineSwitches, AnEmptyFirstValueIsNotStored)
{
    // The empty text is skipped, so "next" moves up to index 0.
    Parsed p({"-path", "", "next"});
    EXPECT_EQ(p.values("-path"), (Values{"next"}));
}

TEST(CmdLineSwitches, NamesCompareWithCase)
{
    Parsed p({"-Perform"});
    EXPECT_FALSE(p.switches.HasSwitch("-perform"));
    EXPECT_TRUE(p.switches.HasSwitch("-Perform"));
}

TEST(CmdLineSwitches, MissingValuesRaiseOrFallBack)
{
    Parsed p({"-copy", "-path", "/opt/kavrel"});
    EXPECT_THROW(p.switches.GetArgument("-copy", 0), std::out_of_range);
    EXPECT_THROW(p.switches.GetArgument("-none", 0), std::out_of_range);
    EXPECT_THROW(p.switches.GetArgument("-path", -1), std::out_of_range);
    EXPECT_EQ(p.switches.GetArgumentOrDefault("-path", 0), "/opt/kavrel");
    EXPECT_EQ(p.switches.GetArgumentOrDefault("-path", 1, "fallback"), "fallback");
    EXPECT_EQ(p.switches.GetArgumentOrDefault("-none", 0), "");
}
