// SPDX-License-Identifier: Apache-2.0
#include "parallel_print_run.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <optional>
#include <thread>
#include <utility>

#include "engine/entry_claims.h"
#include "engine/print_run_share.h"
#include "engine/print_run_texts.h"
#include "engine/run_merge.h"

namespace quillset {
namespace {

// What one of the runs says, handed to the merge with the run's number.
class ShareSinks : public ProgressSink, public RunObserver, public MessageSink {
public:
    // Holds the merge by reference, so the merge must outlive every run's sinks; run is sent with
    // each report so the merge knows which run it came from.
    ShareSinks(RunMerge& merge, int run) : merge_(merge), run_(run) {}

    void setStatusText(const std::string& text) override { merge_.status(run_, text); }
    void setItemText(const std::string& text) override { merge_.item(run_, text); }
    void setProgressValue(float value) override { merge_.progress(run_, value); }
    // No run number is sent here: the result carries its own list index, as does the index given
    // to closed.
    void fileFinished(const FileResult& result) override { merge_.finished(result); }
    void documentClosed(std::int16_t index, const std::vector<std::string>& written) override
    {
        merge_.closed(index, written);
    }
    void showMessage(const std::string& text) override { merge_.message(run_, text); }

private:
    RunMerge& merge_;
    int run_;
};

// Whether the first run has a host the others may join: told once, waited for by the others.
class FirstHost {
public:
    // Only the first call keeps its value; later calls still notify. The tell(false) calls on the
    // failure paths therefore cannot overturn an earlier true.
    void tell(bool obtained)
    {
        {
            const std::lock_guard lock(mutex_);
            if (!obtained_) {
                obtained_ = obtained;
            }
        }
        // Notifies after the lock is released; a waiter checks the predicate under the lock, so a
        // tell that came before it waited is not missed.
        told_.notify_all();
    }
    bool wait()
    {
        std::unique_lock lock(mutex_);
        told_.wait(lock, [this] { return obtained_.has_value(); });
        return *obtained_;
    }

private:
    std::mutex mutex_;
    std::condition_variable told_;
    std::optional<bool> obtained_;
};

// Each file's place first, then the files whose closing revised them, as a single run met them.
std::vector<FileResult> inListOrder(std::vector<FileResult> results)
{
    // Sorts by (revised, index): unrevised results come first in list order, then revised ones in
    // list order. For example (false,4),(true,1),(false,2) becomes (false,2),(false,4),(true,1).
    std::stable_sort(results.begin(), results.end(), [](const FileResult& a, const FileResult& b) {
        return std::pair(a.revised, a.index) < std::pair(b.revised, b.index);
    });
    return results;
}

}  // namespace

RunEnd RunPrintJobs(const PrintRunServices& services, int jobs, const HostObtainer& joinHost)
{
    const std::int16_t n = services.printList.count();
    // Keeps jobs between 1 and the entry count: 8 jobs over 3 entries gives 3, and an empty list
    // gives 1, whose single-run path reports the empty list.
    jobs = std::clamp(jobs, 1, std::max<int>(1, n));
    if (jobs == 1) {
        return RunPrintJob(services);
    }

    std::vector<std::string> paths;
    for (std::int16_t i = 0; i < n; ++i) {
        paths.push_back(services.printList.entry(i));
    }
    EntryClaims claims(paths);
    RunMerge merge(services.progress, services.observer, services.messages, n, jobs);
    services.progress.setStatusText(std::string(texts::kStarting));

    // One slot per run, written only by that run's thread and read only after every thread is
    // joined.
    std::vector<ShareEnd> ends(static_cast<std::size_t>(jobs));
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(jobs));
    FirstHost first;
    // Each run gets its own services, with its own sinks and host obtainer, while the list,
    // settings and stop request are shared. claim reports each entry it takes to the merge, and
    // waitTurn holds page delivery until the merge allows that index.
    const auto runShare = [&](int run, HostObtainer obtain) {
        ShareSinks sinks(merge, run);
        PrintRunServices share(services.printList, sinks, services.settings, sinks,
                               std::move(obtain), &sinks, services.stopRequested);
        share.stopBetweenSheets = services.stopBetweenSheets;
        share.copies = services.copies;
        share.dryRun = services.dryRun;
        share.sheets = services.sheets;
        RunShare part;
        part.claim = [&claims, &merge, run](std::int16_t index) {
            const bool taken = claims.claim(run, index);
            if (taken) {
                merge.taken(run, index);
            }
            return taken;
        };
        part.waitTurn = [&merge](std::int16_t index) { merge.waitTurn(index); };
        ends[static_cast<std::size_t>(run)] = RunPrintShare(share, part);
    };

    std::vector<std::thread> others;
    for (int run = 1; run < jobs; ++run) {
        others.emplace_back([&, run] {
            try {
                // Each other run first waits for the first run's answer; if no host was obtained,
                // it ends without touching the list.
                if (!first.wait()) {
                    return;
                }
                std::shared_ptr<HostApplication> host;
                // A HostFailure while joining counts as no host: this run ends and leaves its
                // entries to the runs that joined.
                try {
                    host = joinHost ? joinHost() : nullptr;
                } catch (const HostFailure&) {
                    host = nullptr;
                }
                if (host) {
                    // The obtainer hands over the joined host once and returns null afterwards, so
                    // a second call within that run gets none.
                    runShare(run, [host]() mutable { return std::exchange(host, nullptr); });
                }
            } catch (...) {
                // Any other exception is kept and rethrown only after every thread is joined.
                failures[static_cast<std::size_t>(run)] = std::current_exception();
                merge.abandon();
            }
        });
    }
    try {
        // Run 0 obtains the host on the calling thread and tells the others whether it got one,
        // both when it succeeds and when obtaining throws.
        runShare(0, [&] {
            try {
                std::shared_ptr<HostApplication> host =
                    services.obtainHost ? services.obtainHost() : nullptr;
                first.tell(host != nullptr);
                return host;
            } catch (...) {
                first.tell(false);
                throw;
            }
        });
    } catch (...) {
        // Telling again here releases the waiting runs if the run failed before it obtained a
        // host; if it has already told, this changes nothing.
        first.tell(false);
        failures[0] = std::current_exception();
        merge.abandon();
    }
    for (std::thread& other : others) {
        other.join();
    }
    // The first stored failure, in run order, is rethrown; this happens only after all threads are
    // joined, so no thread outlives the locals it captured.
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    merge.finish();

    RunEnd end = RunEnd::Finished;
    std::vector<FileResult> failed;
    std::vector<FileResult> warned;
    // HostNotRunning from any run outranks Stopped, which outranks Finished: runs that end
    // Finished, Stopped and HostNotRunning give HostNotRunning.
    for (ShareEnd& share : ends) {
        if (share.end == RunEnd::HostNotRunning ||
            (share.end == RunEnd::Stopped && end != RunEnd::HostNotRunning)) {
            end = share.end;
        }
        std::move(share.failures.begin(), share.failures.end(), std::back_inserter(failed));
        std::move(share.warned.begin(), share.warned.end(), std::back_inserter(warned));
    }
    // Shared runs send neither runEnded nor a summary themselves, so both are sent here once for
    // the whole list, unless the host was gone.
    if (end == RunEnd::HostNotRunning) {
        return end;
    }
    if (services.observer) {
        services.observer->runEnded();
    }
    if (end == RunEnd::Finished) {
        showRunSummary(services, inListOrder(std::move(failed)), inListOrder(std::move(warned)));
    }
    return end;
}

}  // namespace quillset
