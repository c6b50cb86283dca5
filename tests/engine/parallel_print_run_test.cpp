// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/entry_claims.h"
#include "engine/parallel_print_run.h"
#include "support/fake_host.h"
#include "support/recording_run_services.h"

namespace quillset {
namespace {

using fakes::FakeDocumentSpec;
using fakes::FakeHost;
using Strings = std::vector<std::string>;

// The printer both runs' pages reach, in the order they reach it.
struct SharedPrinter {
    std::mutex mutex;
    std::condition_variable printed;
    Strings drawn;      // as the runs' pages were drawn
    Strings delivered;  // as they reached the printer

    bool waitUntilDrawn(const std::string& page)
    {
        std::unique_lock lock(mutex);
        return printed.wait_for(lock, std::chrono::seconds(10), [&] {
            return std::find(drawn.begin(), drawn.end(), page) != drawn.end();
        });
    }
};

// A caller's host that holds its pages until asked, as the real one does; its opening of one
// file waits until another run has drawn a page of another file.
class HoldingHost : public FakeHost {
public:
    HoldingHost(SharedPrinter& printer, std::string slowPath, std::string waitFor)
        : printer_(printer), slowPath_(std::move(slowPath)), waitFor_(std::move(waitFor))
    {
        onPrint = [this](const std::string& title, const std::string& sheet) {
            const std::lock_guard lock(printer_.mutex);
            printer_.drawn.push_back(title + ":" + sheet);
            (holding_ ? held_ : printer_.delivered).push_back(title + ":" + sheet);
            printer_.printed.notify_all();
        };
    }

    std::shared_ptr<HostDocument> OpenDocSilent(const std::string& path, std::int32_t mode,
                                                std::int32_t& loadErrors) override
    {
        if (path == slowPath_) {
            EXPECT_TRUE(printer_.waitUntilDrawn(waitFor_));
        }
        return FakeHost::OpenDocSilent(path, mode, loadErrors);
    }
    bool HoldPages(bool hold) override
    {
        holding_ = hold;
        return true;
    }
    HeldPagesOutcome DeliverHeldPages() override
    {
        const std::lock_guard lock(printer_.mutex);
        printer_.delivered.insert(printer_.delivered.end(), held_.begin(), held_.end());
        held_.clear();
        return {};
    }

private:
    SharedPrinter& printer_;
    std::string slowPath_;
    std::string waitFor_;
    bool holding_ = false;
    Strings held_;
};

class ParallelPrintRunTest : public ::testing::Test {
protected:
    SharedPrinter printer;
    fakes::VectorPrintList list;
    fakes::RecordingProgress progress;
    fakes::FixedCategorySettings settings;
    fakes::RecordingMessages messages;
    fakes::RecordingObserver observer;
    std::shared_ptr<HoldingHost> first;
    std::shared_ptr<HoldingHost> second;

    // The first run's first file opens only once the second run has drawn waitFor.
    void makeHosts(const std::string& slowPath, const std::string& waitFor)
    {
        first = std::make_shared<HoldingHost>(printer, slowPath, waitFor);
        second = std::make_shared<HoldingHost>(printer, slowPath, waitFor);
        for (const std::string& path : list.entries) {
            if (path.find("missing") == std::string::npos) {
                first->files[path] = {{{"S", 1}}};
                second->files[path] = first->files[path];
            }
        }
    }

    RunEnd run(int jobs)
    {
        return RunPrintJobs(
            {list, progress, settings, messages, [this] { return first; }, &observer}, jobs,
            [this] { return second; });
    }

    static Strings pathsOf(const std::vector<FileResult>& results)
    {
        Strings paths;
        for (const FileResult& result : results) {
            paths.push_back(result.path);
        }
        return paths;
    }
};

TEST_F(ParallelPrintRunTest, PagesReachThePrinterAndResultsAreToldInListOrder)
{
    // The first file is the first run's; the second run prints the next while it waits.
    list.entries = {"/d/slow/plan.drw", "/d/fast.drw", "/d/missing.drw", "/d/other/PLAN.DRW",
                    "/d/last.drw"};
    makeHosts("/d/slow/plan.drw", "fast.drw:S");
    EXPECT_EQ(run(2), RunEnd::Finished);

    EXPECT_EQ(printer.drawn.front(), "fast.drw:S");
    EXPECT_EQ(printer.delivered, (Strings{"plan.drw:S", "fast.drw:S", "PLAN.DRW:S", "last.drw:S"}));
    EXPECT_EQ(pathsOf(observer.results), list.entries);
    EXPECT_EQ(progress.itemTexts, (Strings{"/d/slow/plan.drw", "/d/fast.drw", "/d/missing.drw",
                                           "/d/other/PLAN.DRW", "/d/last.drw"}));
    // A drawing of the first one's name went to its run, behind it.
    EXPECT_EQ(std::count_if(first->calls.begin(), first->calls.end(),
                            [](const std::string& call) {
                                return call.rfind("OpenDocSilent(/d/other/PLAN.DRW,", 0) == 0;
                            }),
              1);
    // The summary is the whole list's, said once.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].find("/d/missing.drw: could not be loaded"), std::string::npos);
}

TEST_F(ParallelPrintRunTest, OneJobAndTwoSayTheSameOfAList)
{
    list.entries = {"/d/a.drw", "/d/missing-1.drw", "/d/b.drw", "/d/missing-2.drw", "/d/c.drw"};
    makeHosts("/d/a.drw", "b.drw:S");
    run(2);
    const Strings twoMessages = messages.shown;
    const std::vector<FileResult> twoResults = observer.results;

    makeHosts("", "");
    messages = {};
    observer = {};
    run(1);
    EXPECT_EQ(twoMessages, messages.shown);
    ASSERT_EQ(twoResults.size(), observer.results.size());
    for (std::size_t i = 0; i < twoResults.size(); ++i) {
        EXPECT_EQ(twoResults[i].path, observer.results[i].path);
        EXPECT_EQ(twoResults[i].outcome, observer.results[i].outcome);
        EXPECT_EQ(twoResults[i].reason, observer.results[i].reason);
    }
}

TEST(EntryClaims, ARunTakesAnEntryWithEveryEntryOfTheSameDrawingName)
{
    EntryClaims claims({"/a/x.dxf", "/b/y.dxf", "/c/X.DWG", "z", "/d/y"});
    EXPECT_TRUE(claims.claim(0, 0));
    EXPECT_FALSE(claims.claim(1, 2));  // x, taken with the first
    EXPECT_TRUE(claims.claim(0, 2));
    EXPECT_TRUE(claims.claim(1, 1));
    EXPECT_FALSE(claims.claim(0, 4));  // y without a dot is y
    EXPECT_TRUE(claims.claim(0, 3));
}

}  // namespace
}  // namespace quillset
