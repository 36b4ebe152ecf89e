#pragma once
// A fixed set of threads running tasks first come first served. The front
// hands pages to pools: a task never reads from or writes to a client, so
// a slow client never holds a thread here.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {

class Pool {
public:
    explicit Pool(int threads);
    ~Pool();  // lets the running tasks end and drops the queued ones
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void post(std::function<void()> task);
    int queued();

private:
    void run();

    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace velmora
