// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "engine/print_list_file.h"

namespace quillset {
namespace {

using Paths = std::vector<std::string>;

// The expected list shows what is dropped and what is changed. Dropped: the leading byte-order
// mark, the heading, blank lines and lines starting with "#". Changed: spaces and the carriage
// return around a path are trimmed, relative paths are joined under "/lists", and absolute ones
// are kept as they are.
TEST(PrintListFile, ReadsAPathALineBesideTheListAndNothingElse)
{
    const auto read = readPrintList(
        "\xEF\xBB\xBF# a heading\n\n  plan.dxf \r\n/abs/site.dxf\n#/commented.dxf\nsub/Straße.pdf",
        "/lists");
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (Paths{"/lists/plan.dxf", "/abs/site.dxf", "/lists/sub/Straße.pdf"}));
    // Text that is not UTF-8 is no print list: overlong, a lone continuation, a surrogate.
    for (const char* broken : {"\xC0\xAF.dxf", "a\x80.dxf", "\xED\xA0\x80.dxf", "\xE2\x82"}) {
        EXPECT_FALSE(readPrintList(broken, "/lists")) << broken;
    }
}

TEST(PrintListFile, WritesWhatReadsBackAndRefusesWhatCannotStandOnALine)
{
    const Paths paths{"/a/plan.dxf", "/b/Straße #2.pdf"};
    const auto text = writePrintList(paths);
    ASSERT_TRUE(text);
    // Read back under a different folder, the list still gives the same paths, since both are
    // absolute. The "#" inside a name survives because only a line that starts with "#" is a
    // comment.
    EXPECT_EQ(readPrintList(*text, "/elsewhere"), paths);
    for (const char* unwritable : {"/a/two\nlines.dxf", " /a/spaced.dxf", "/a/\xFF.dxf", ""}) {
        EXPECT_FALSE(writePrintList({unwritable})) << unwritable;
    }
}

}  // namespace
}  // namespace quillset
