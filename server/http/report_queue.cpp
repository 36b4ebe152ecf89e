/*
 * Counts each teacher's reports in flight and keeps recent pages, all under one mutex. admit hands
 * out a slot whose destruction calls release, so the count falls when the last copy of the slot is
 * dropped. cached and keep share a list ordered by time of keeping plus a key index into it, and
 * both prune it through drop_stale.
 */
#include "http/report_queue.h"

namespace velmora {

std::shared_ptr<ReportQueue> ReportQueue::make(
    int per_teacher, std::chrono::milliseconds fresh, std::size_t cache_bytes)
{
    return std::shared_ptr<ReportQueue>(new ReportQueue(per_teacher, fresh, cache_bytes));
}

std::shared_ptr<void> ReportQueue::admit(const std::string& teacher)
{
    {
        std::lock_guard lock(mu_);
        // operator[] makes a zero count for a new teacher, so a teacher's first report is admitted
        // whenever per_teacher_ is at least one.
        int& n = flying_[teacher];
        if (n >= per_teacher_)
            return nullptr;
        ++n;
    }
    struct Slot {
        Slot(std::shared_ptr<ReportQueue> q, std::string t) : queue(std::move(q)), teacher(std::move(t)) {}
        ~Slot() { queue->release(teacher); }
        std::shared_ptr<ReportQueue> queue;
        std::string teacher;
    };
    // The slot holds the queue by shared_ptr, so release never runs on a destroyed queue however
    // long the reply keeps the slot.
    return std::make_shared<Slot>(shared_from_this(), teacher);
}

int ReportQueue::in_flight(const std::string& teacher)
{
    std::lock_guard lock(mu_);
    const auto it = flying_.find(teacher);
    return it == flying_.end() ? 0 : it->second;
}

void ReportQueue::release(const std::string& teacher)
{
    std::lock_guard lock(mu_);
    const auto it = flying_.find(teacher);
    if (it != flying_.end() && --it->second <= 0)
        flying_.erase(it);
}

void ReportQueue::drop_stale(Clock::time_point now)
{
    // Called with mu_ held. Entries are appended in time order, so pruning from the front stops at
    // the first one that is fresh and within budget: with a 100-byte budget holding 60 then 30,
    // keeping 20 makes 110 and drops the 60, leaving 50.
    while (!kept_.empty() && (now - kept_.front().at >= fresh_ || bytes_ > cache_bytes_)) {
        bytes_ -= kept_.front().page.body ? kept_.front().page.body->size() : 0;
        by_key_.erase(kept_.front().key);
        kept_.pop_front();
    }
}

std::optional<ReportQueue::Page> ReportQueue::cached(const std::string& key, Clock::time_point now)
{
    std::lock_guard lock(mu_);
    drop_stale(now);
    const auto it = by_key_.find(key);
    if (it == by_key_.end())
        return std::nullopt;
    return it->second->page;
}

void ReportQueue::keep(const std::string& key, Page page, Clock::time_point now)
{
    const std::size_t size = page.body ? page.body->size() : 0;
    std::lock_guard lock(mu_);
    if (size > cache_bytes_)
        return;
    // A page kept again under its key leaves its old place and bytes, and goes to the back with
    // the new time.
    if (const auto it = by_key_.find(key); it != by_key_.end()) {
        bytes_ -= it->second->page.body ? it->second->page.body->size() : 0;
        kept_.erase(it->second);
        by_key_.erase(it);
    }
    kept_.push_back(Kept {key, std::move(page), now});
    by_key_[key] = std::prev(kept_.end());
    bytes_ += size;
    drop_stale(now);
}

}  // namespace velmora
