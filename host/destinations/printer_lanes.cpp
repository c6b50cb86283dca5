// SPDX-License-Identifier: Apache-2.0
#include "printer_lanes.h"

namespace orvanta {
namespace {

// Threads at most: one a lane in progress, up to as many callers as the host takes at once.
constexpr int kMaxThreads = 256;
// A thread left idle this long ends.
constexpr int kIdleThreadMs = 30000;

}  // namespace

PrinterLanes::PrinterLanes()
{
    threads_.setMaxThreadCount(kMaxThreads);
    threads_.setExpiryTimeout(kIdleThreadMs);
}

PrinterLanes::~PrinterLanes()
{
    threads_.waitForDone();
}

void PrinterLanes::run(const QString& lane, std::function<void()> work)
{
    {
        const std::lock_guard lock(mutex_);
        std::deque<std::function<void()>>& queued = lanes_[lane];
        queued.push_back(std::move(work));
        if (queued.size() > 1) {
            // The lane's thread takes it after what is ahead of it.
            return;
        }
    }
    threads_.start([this, lane] { drain(lane); });
}

void PrinterLanes::drain(const QString& lane)
{
    for (;;) {
        std::function<void()> next;
        {
            const std::lock_guard lock(mutex_);
            next = lanes_[lane].front();
        }
        next();
        const std::lock_guard lock(mutex_);
        std::deque<std::function<void()>>& queued = lanes_[lane];
        queued.pop_front();
        if (queued.empty()) {
            lanes_.erase(lane);
            return;
        }
    }
}

bool PrinterLanes::waitForDone(int timeoutMs)
{
    return threads_.waitForDone(timeoutMs);
}

}  // namespace orvanta
