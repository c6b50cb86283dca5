// SPDX-License-Identifier: Apache-2.0
// Work done in a copy of the host: its result comes back, and its crash or hang is a reason.
#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

#include "isolated_call.h"

namespace {

using namespace std::chrono_literals;

TEST(IsolatedCallTest, ResultsComeBackAndCrashesAndHangsBecomeReasons)
{
    const QByteArray large(3 * 1024 * 1024, 'x');  // more than a pipe holds at once
    const struct {
        std::function<QByteArray()> work;
        std::optional<QByteArray> result;
        QString why;
    } cases[] = {
        {[&] { return large; }, large, {}},
        {[] { return QByteArray(); }, QByteArray(), {}},
        {[]() -> QByteArray {
             std::raise(SIGSEGV);
             return {};
         },
         std::nullopt, "drawing failed (Segmentation fault)"},
        {[]() -> QByteArray { ::_exit(3); }, std::nullopt, "drawing failed"},
        {[]() -> QByteArray {
             ::pause();
             return {};
         },
         std::nullopt, "drawing took longer than 1 s"},
    };
    for (const auto& c : cases) {
        QString why;
        EXPECT_EQ(orvanta::runIsolated(c.work, 1s, &why), c.result);
        EXPECT_EQ(why, c.why);
    }
}

}  // namespace
