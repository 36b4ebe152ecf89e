/*
 * Runs posted tasks on a fixed set of at least one thread: post appends under mu_ and wakes one
 * worker, and each worker in run takes the front task and calls it outside the lock, so a long
 * task never blocks post or the other workers.
 */
#include "http/pool.h"

#include <algorithm>

namespace velmora {

Pool::Pool(int threads)
{
    for (int i = 0; i < std::max(1, threads); ++i)
        threads_.emplace_back([this] { run(); });
}

Pool::~Pool()
{
    {
        std::lock_guard lock(mu_);
        stopping_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_)
        t.join();
}

void Pool::post(std::function<void()> task)
{
    {
        std::lock_guard lock(mu_);
        tasks_.push_back(std::move(task));
    }
    cv_.notify_one();
}

int Pool::queued()
{
    std::lock_guard lock(mu_);
    return int(tasks_.size());
}

void Pool::run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mu_);
            cv_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // Checked before the queue, so once the destructor sets stopping_ every idle worker
            // returns and the tasks still queued never run.
            if (stopping_)
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

}  // namespace velmora
