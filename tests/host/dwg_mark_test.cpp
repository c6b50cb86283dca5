// SPDX-License-Identifier: Apache-2.0
// A DWG is told by the version mark it begins with, whatever the file is called.
#include <gtest/gtest.h>

#include <QByteArray>

#include "convert/dwg_mark.h"

namespace orvanta {
namespace {

TEST(DwgMark, TheReleasesMarksAreDwgAndNothingElseIs)
{
    const struct {
        const char* head;
        bool dwg;
    } cases[] = {
        {"AC1015\0\0", true},  {"AC1032", true},  {"AC1.50", true},  {"AC2.10", true},
        {"AC1009", true},      {"AC10", false},   {"AC1O15", false}, {"AC3.10", false},
        {"0\nSECTION", false}, {"%PDF-1", false}, {"AC1.5x", false}, {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            hasDwgVersionMark(QByteArrayView(c.head, qstrlen(c.head) < 6 ? qstrlen(c.head) : 6)),
            c.dwg)
            << c.head;
    }
}

}  // namespace
}  // namespace orvanta
