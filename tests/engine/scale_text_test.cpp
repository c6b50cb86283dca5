// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "engine/scale_text.h"

namespace quillset {
namespace {

TEST(ParseScaleText, AcceptsOnlyAWholeDecimalNumber)
{
    const struct {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"0.0", 0.0},        {"1.0", 1.0},          {"1.5", 1.5},          {" 2.25\t", 2.25},
        {"-0.1", -0.1},      {"+3", 3.0},           {".5", 0.5},           {"1e2", 100.0},
        {"", std::nullopt},  {"abc", std::nullopt}, {"2x", std::nullopt},  {"1,5", std::nullopt},
        {"-", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"1 2", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseScaleText(c.text), c.expected);
    }
}

TEST(LeadingNumber, ReadsTheLeadingNumberAndNeverFails)
{
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"1.0", 1.0},   {"2x", 2.0},    {"", 0.0},     {"abc", 0.0},   {" 1 2 ", 12.0},
        {"1.2.3", 1.2}, {"-0.5", -0.5}, {"+4", 4.0},   {"1e1x", 10.0}, {"1ex", 1.0},
        {"\t7\n", 7.0}, {"1,5", 1.0},   {".25", 0.25}, {"-", 0.0},     {"- 3", -3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.expected);
    }
}

// Numbers beyond a double's range: too small reads as zero, too large as infinity, with the
// sign, however the digits stand.
TEST(LeadingNumber, ReadsUnderflowAsZeroAndOverflowAsInfinity)
{
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"1e-400", 0.0},       {"-1e-400", -0.0},       {"1e400", HUGE_VAL},
        {"-1e400", -HUGE_VAL}, {"0.0000001e-399", 0.0}, {"100000e-330", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const double value = leadingNumber(c.text);
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(std::signbit(value), std::signbit(c.expected));
    }
    // Four hundred digits before the point outweigh a small negative exponent.
    EXPECT_EQ(leadingNumber("1" + std::string(400, '0') + "e-5"), HUGE_VAL);
    // The arrow on an underflow steps from zero.
    EXPECT_EQ(formatScale(leadingNumber("1e-400") + 0.1), "0.1");
}

// The arrows read the text, add or subtract 0.1 and write the general form back.
TEST(FormatScale, StepsLikeTheArrows)
{
    const struct {
        const char* text;
        double step;
        const char* expected;
    } cases[] = {
        {"1.0", 0.1, "1.1"}, {"1.1", 0.1, "1.2"},   {"0.9", 0.1, "1"},  {"0.3", -0.1, "0.2"},
        {"0.1", -0.1, "0"},  {"0.0", -0.1, "-0.1"}, {"2x", 0.1, "2.1"}, {"", 0.1, "0.1"},
        {"-0.1", 0.1, "0"},  {"99.9", 0.1, "100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatScale(leadingNumber(c.text) + c.step), c.expected);
    }
}

TEST(FormatScale, KeepsFifteenSignificantDigits)
{
    EXPECT_EQ(formatScale(1.2000000000000002), "1.2");
    EXPECT_EQ(formatScale(123456789.123456789), "123456789.123457");
    EXPECT_EQ(formatScale(-0.0), "0");
    EXPECT_EQ(formatScale(2.5), "2.5");
}

}  // namespace
}  // namespace quillset
