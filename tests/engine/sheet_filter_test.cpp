// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "engine/sheet_filter.h"

namespace quillset {
namespace {

TEST(SheetFilter, NamesAndGlobsMatchWholeNamesInAnyCase)
{
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"Floor Plan", "floor plan", true},
        {"floor", "Floor Plan", false},
        {"*plan", "Floor Plan", true},
        {"*plan", "Plans", false},
        {"plan*", "Plans", true},
        {"*", "", true},
        {"", "Cover", false},
        {"s?te*", "Site Plan", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"**plan**", "Site Plan", true},
        {"?", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        // Matching covers the whole name and ignores case. "*" matches any run of characters,
        // including none, and "?" matches exactly one. So "*" matches an empty name, while "" and
        // "?" need a name of length zero and one respectively.
        EXPECT_EQ(globMatches(c.pattern, c.name), c.matches);
    }
    // A filter built without patterns takes every name. One with patterns takes a name that any of
    // its patterns matches, so "Notes" is turned away.
    EXPECT_TRUE(SheetFilter().takes("anything"));
    const SheetFilter some({"cover", "*plan"});
    EXPECT_TRUE(some.takes("Cover"));
    EXPECT_TRUE(some.takes("Site Plan"));
    EXPECT_FALSE(some.takes("Notes"));
}

}  // namespace
}  // namespace quillset
