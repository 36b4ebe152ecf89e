#pragma once
// The report pages' admission and their short-lived cache. A report takes a
// second at a large exam; a teacher may have only a few in flight (queued,
// computing or being written out), so a flood of them waits in the reports'
// own queue and never in front of the marking. The same page asked again
// within a few seconds is answered from the cache, one copy shared by
// every reader.

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora {

class ReportQueue : public std::enable_shared_from_this<ReportQueue> {
public:
    using Clock = std::chrono::steady_clock;

    struct Page {
        int status = 200;
        std::string content_type;
        std::vector<std::pair<std::string, std::string>> headers;
        std::shared_ptr<const std::string> body;  // the bytes on the wire
    };

    // Made shared: the slots it hands out point back at it.
    static std::shared_ptr<ReportQueue> make(int per_teacher, std::chrono::milliseconds fresh, std::size_t cache_bytes);

    // A slot for one more report of `teacher`, held until the report is
    // written out (drop it then); null when the teacher has `per_teacher`
    // in flight already.
    std::shared_ptr<void> admit(const std::string& teacher);
    int in_flight(const std::string& teacher);

    // The page kept under `key` (the page, its query and the teacher's
    // scope) if it is younger than `fresh`.
    std::optional<Page> cached(const std::string& key, Clock::time_point now);
    // Keeps a page; the oldest go first beyond `cache_bytes`.
    void keep(const std::string& key, Page page, Clock::time_point now);

private:
    ReportQueue(int per_teacher, std::chrono::milliseconds fresh, std::size_t cache_bytes)
        : per_teacher_(per_teacher), fresh_(fresh), cache_bytes_(cache_bytes)
    {
    }
    void release(const std::string& teacher);
    void drop_stale(Clock::time_point now);

    struct Kept {
        std::string key;
        Page page;
        Clock::time_point at;
    };

    const int per_teacher_;
    const std::chrono::milliseconds fresh_;
    const std::size_t cache_bytes_;
    std::mutex mu_;
    std::unordered_map<std::string, int> flying_;
    std::list<Kept> kept_;  // oldest first
    std::unordered_map<std::string, std::list<Kept>::iterator> by_key_;
    std::size_t bytes_ = 0;
};

}  // namespace velmora
