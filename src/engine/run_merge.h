// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/run_interfaces.h"

namespace quillset {

// Hands what several runs going through one list say on to one progress, observer and message
// sink in list order, as a single run over the list would have said it: a file's progress is
// shown while it is the first not yet finished, its result once every file before it is
// reported, and each closing after the last file. Safe to call from every run's thread; the
// sinks are called under its lock, one call at a time.
class RunMerge {
public:
    RunMerge(ProgressSink& progress, RunObserver* observer, MessageSink& messages,
             std::int16_t entries, int runs);

    // The run now handles the entry: what it says next is about that entry.
    void taken(int run, std::int16_t index);
    void status(int run, const std::string& text);
    void item(int run, const std::string& path);
    void progress(int run, float value);
    void finished(const FileResult& result);
    void closed(std::int16_t index, const std::vector<std::string>& written);
    // A message is said once, where the run's entry comes in the list.
    void message(int run, const std::string& text);
    // Returns once every entry before this one is reported, or the merge is abandoned.
    void waitTurn(std::int16_t index);
    // A run failed without reporting its entries: nobody waits for them any more.
    void abandon();
    // Every run has ended: the closings and revisions, in list order, and what is still unsaid.
    void finish();

private:
    struct Entry {
        std::string path;  // known once a run handles it
        bool itemSaid = false;
        std::string status;
        std::vector<std::string> messagesBefore;
        std::optional<FileResult> result;
        std::optional<FileResult> revised;
        std::optional<std::vector<std::string>> closed;
    };

    // The entry the run handles now; null before it takes one.
    Entry* entryOf(int run);
    // Whether the entry is the first not yet reported.
    bool isNext(const Entry& entry) const;
    // Reports the finished entries from the first not yet reported on, and opens the next.
    void release();
    void open(Entry& entry);

    std::mutex mutex_;
    std::condition_variable reported_;
    bool abandoned_ = false;
    ProgressSink& progress_;
    RunObserver* observer_;
    MessageSink& messages_;
    std::vector<Entry> entries_;
    std::size_t next_ = 0;  // the first entry not yet reported
    std::vector<std::int16_t> current_;
    std::vector<float> progressOf_;
    std::set<std::string> said_;
};

}  // namespace quillset
