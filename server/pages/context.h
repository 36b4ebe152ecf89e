#pragma once
// What every page runs with: the store, the settings the pages read, the
// clock, the sessions and the paces of logins and feedback, and who asks.

#include "domain/text.h"
#include "http/query.h"
#include "http/reply.h"
#include "protocol/markers.h"
#include "store/db.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace velmora {

class Sessions;
class LoginGuard;
class PerMinute;
class ImageDrawer;

// The options the pages read (the server's options hold them too).
struct PageSettings {
    std::string downloads_dir;           // holds kssetup.exe / tavix.exe; empty = downloads answer 404
    int batch_size = 20;                 // answers handed out per batch
    int lease_seconds = 600;             // how long a handed-out answer stays reserved
    std::string client_version = "8.5";  // announced in the school lookup reply
};

// What pages keep between requests: a value under a key, good while the
// store version it was made at stays (pages compare and make it again).
// Holds a few values; the oldest goes first.
class PageMemo {
public:
    std::shared_ptr<const void> find(const std::string& key, std::int64_t version) const;
    void keep(const std::string& key, std::int64_t version, std::shared_ptr<const void> value);

private:
    static constexpr size_t kValues = 8;
    struct Entry {
        std::string key;
        std::int64_t version = 0;
        std::shared_ptr<const void> value;
    };
    mutable std::mutex mu_;
    std::deque<Entry> entries_;  // the newest last
};

struct Context {
    Store& store;
    const PageSettings& settings;
    std::string images_dir;
    std::atomic<std::int64_t>& clock_offset;
    Sessions& sessions;
    LoginGuard& logins;
    PerMinute& feedback_pace;   // reports on answers per teacher
    const ImageDrawer* drawer;  // draws what the image store lacks (the demo's); may be null
    // The request's session: its teacher and school, 0 on the open pages.
    // A page whose request does not name its teacher takes this one.
    std::int64_t session_teacher = 0;
    std::int64_t session_school = 0;

    std::shared_ptr<PageMemo> memo = std::make_shared<PageMemo>();

    std::int64_t now() const;  // seconds since the epoch, test offset included
};

}  // namespace velmora
