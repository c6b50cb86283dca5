// SPDX-License-Identifier: Apache-2.0
#include "run_merge.h"

#include <numeric>

namespace quillset {

// One Entry per list entry; each run starts at -1, no entry taken, and at progress 0.
RunMerge::RunMerge(ProgressSink& progress, RunObserver* observer, MessageSink& messages,
                   std::int16_t entries, int runs)
    : progress_(progress),
      observer_(observer),
      messages_(messages),
      entries_(static_cast<std::size_t>(entries)),
      current_(static_cast<std::size_t>(runs), -1),
      progressOf_(static_cast<std::size_t>(runs), 0.0f)
{}

void RunMerge::taken(int run, std::int16_t index)
{
    const std::lock_guard lock(mutex_);
    current_.at(static_cast<std::size_t>(run)) = index;
}

// Says the entry's path only once and only after a run has given it, then replays any status
// stored while it waited to be next.
void RunMerge::open(Entry& entry)
{
    if (!entry.itemSaid && !entry.path.empty()) {
        entry.itemSaid = true;
        progress_.setItemText(entry.path);
        if (!entry.status.empty()) {
            progress_.setStatusText(entry.status);
        }
    }
}

RunMerge::Entry* RunMerge::entryOf(int run)
{
    const std::int16_t index = current_.at(static_cast<std::size_t>(run));
    // The index -1 a run starts with gives null, so what it says before taking an entry is
    // dropped.
    return index < 0 ? nullptr : &entries_[static_cast<std::size_t>(index)];
}

bool RunMerge::isNext(const Entry& entry) const
{
    return next_ < entries_.size() && &entry == &entries_[next_];
}

void RunMerge::status(int run, const std::string& text)
{
    const std::lock_guard lock(mutex_);
    Entry* entry = entryOf(run);
    if (entry == nullptr || text.empty()) {
        return;
    }
    entry->status = text;
    // The status is always stored; it is shown only for the first unreported entry whose item is
    // already said, otherwise open replays it later.
    if (isNext(*entry) && entry->itemSaid) {
        progress_.setStatusText(text);
    }
}

void RunMerge::item(int run, const std::string& path)
{
    const std::lock_guard lock(mutex_);
    Entry* entry = entryOf(run);
    if (entry == nullptr || path.empty()) {
        return;
    }
    entry->path = path;
    if (isNext(*entry)) {
        open(*entry);
    }
}

void RunMerge::progress(int run, float value)
{
    const std::lock_guard lock(mutex_);
    progressOf_.at(static_cast<std::size_t>(run)) = value;
    // The bar shows the sum of every run's latest value: runs at 0.25 and 0.5 show 0.75.
    progress_.setProgressValue(std::accumulate(progressOf_.begin(), progressOf_.end(), 0.0f));
}

void RunMerge::finished(const FileResult& result)
{
    const std::lock_guard lock(mutex_);
    Entry& entry = entries_.at(static_cast<std::size_t>(result.index));
    if (result.revised) {
        // A revision waits for finish and releases nothing: the file was already reported once.
        entry.revised = result;
        return;
    }
    entry.result = result;
    release();
}

void RunMerge::closed(std::int16_t index, const std::vector<std::string>& written)
{
    const std::lock_guard lock(mutex_);
    entries_.at(static_cast<std::size_t>(index)).closed = written;
}

void RunMerge::message(int run, const std::string& text)
{
    const std::lock_guard lock(mutex_);
    // Text already said by any run is dropped.
    if (!said_.insert(text).second) {
        return;
    }
    const std::int16_t index = current_.at(static_cast<std::size_t>(run));
    // The message waits before the later of the run's entry and the first unreported one: with
    // next_ at 2, a run on entry 5 queues it before entry 5, one on entry 1 before entry 2; past
    // the last entry it is shown at once.
    const std::size_t at = index < 0 ? next_ : std::max(next_, static_cast<std::size_t>(index));
    if (at >= entries_.size()) {
        messages_.showMessage(text);
        return;
    }
    entries_[at].messagesBefore.push_back(text);
}

void RunMerge::release()
{
    // Stops at the first entry without a result, so a finished later entry waits for the ones
    // before it.
    while (next_ < entries_.size() && entries_[next_].result) {
        Entry& entry = entries_[next_];
        for (const std::string& text : entry.messagesBefore) {
            messages_.showMessage(text);
        }
        entry.messagesBefore.clear();
        open(entry);  // a file no run reached has no path here: it was never in progress
        if (observer_) {
            observer_->fileFinished(*entry.result);
        }
        ++next_;
    }
    if (next_ < entries_.size()) {
        open(entries_[next_]);
    }
    // Wakes every waitTurn so each can check whether its entries before it are all reported now.
    reported_.notify_all();
}

void RunMerge::waitTurn(std::int16_t index)
{
    std::unique_lock lock(mutex_);
    // waitTurn(3) returns once entries 0 to 2 are reported, that is next_ is 3 or more.
    reported_.wait(lock, [&] { return abandoned_ || next_ >= static_cast<std::size_t>(index); });
}

void RunMerge::abandon()
{
    {
        const std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    reported_.notify_all();
}

void RunMerge::finish()
{
    const std::lock_guard lock(mutex_);
    // In list order, the messages still queued come out first, then the entry's revision before
    // its closing; without an observer only the messages are shown.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& entry = entries_[i];
        for (const std::string& text : entry.messagesBefore) {
            messages_.showMessage(text);
        }
        entry.messagesBefore.clear();
        if (!observer_) {
            continue;
        }
        if (entry.revised) {
            observer_->fileFinished(*entry.revised);
        }
        if (entry.closed) {
            observer_->documentClosed(static_cast<std::int16_t>(i), *entry.closed);
        }
    }
}

}  // namespace quillset
