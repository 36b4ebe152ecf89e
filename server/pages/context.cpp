/*
 * Gives pages their clock and their memo: now() adds the shared test offset to wall-clock seconds,
 * and PageMemo guards its entries with a mutex so several requests can find and keep values at
 * once.
 */
#include "pages/context.h"

#include <chrono>

namespace velmora {

std::int64_t Context::now() const
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count() + clock_offset.load();
}

std::shared_ptr<const void> PageMemo::find(const std::string& key, std::int64_t version) const
{
    std::lock_guard lock(mu_);
    for (const Entry& e : entries_)
        if (e.key == key && e.version == version)
            return e.value;
    return nullptr;
}

void PageMemo::keep(const std::string& key, std::int64_t version, std::shared_ptr<const void> value)
{
    std::lock_guard lock(mu_);
    // One entry per key: the old one goes before the size check, so replacing a key evicts nothing
    // else.
    std::erase_if(entries_, [&](const Entry& e) { return e.key == key; });
    if (entries_.size() >= kValues)
        entries_.pop_front();
    entries_.push_back({key, version, std::move(value)});
}

}  // namespace velmora
