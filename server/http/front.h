#pragma once
// The server's front, event-driven on Boost.Beast over Asio: one thread
// reads every request and writes every reply without blocking, so a client
// that sends or reads slowly costs a socket and a bounded buffer, never a
// thread. A request that has fully arrived goes to the handler, which hands
// it to a pool (pages only compute there) and answers through `Respond`
// from any thread. Downloads are streamed from their file in small chunks.
//
// What a connection may cost is bounded: the time a request may take to
// arrive, the idle time between requests, the header's size, lines and
// line length, the body, the time a reply may take to be read, and the
// connections per address and in all. A full address or server makes room
// by closing a connection that waits on its client with nothing to read:
// an idle one (the longest idle first), else a request part whose client
// fell silent (the longest silent first). A connection with bytes waiting
// to be read, or whose request is being answered, is never closed to make
// room; with none to close, the new connection is refused.

#include "http/request.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

struct FrontLimits {
    int header_seconds = 10;      // from the first byte of a request to its last
    int idle_seconds = 5;         // between two requests of one connection
    int write_idle_seconds = 20;  // a reply whose reader takes nothing for this long is dropped
    int write_seconds = 600;      // the whole reply (an 8 MB download on a slow line)
    std::size_t header_bytes = 32 * 1024;
    std::size_t line_bytes = 8 * 1024;   // the request line (414 beyond) and each header line (431)
    int header_lines = 100;              // header lines besides the request line
    std::size_t body_bytes = 64 * 1024;  // every page is a GET
    int per_address = 64;                // connections of one address
    int total = 2000;                    // connections of all addresses (lowered to the descriptors there are)
    int keep_alive_requests = 1000;
};

// A reply on its way to the wire: the body is bytes already encoded,
// shared (a cached report is written to many readers from one copy), or a
// file streamed from disk.
struct Answer {
    int status = 200;
    std::string content_type = "text/html; charset=GBK";
    std::vector<std::pair<std::string, std::string>> headers {};
    std::shared_ptr<const std::string> body {};
    std::string file {};            // streamed instead of `body` when set
    std::shared_ptr<void> hold {};  // released once the reply is written or the connection ends
};

// Answers the request it was made for, once, from any thread.
using Respond = std::function<void(Answer)>;
// Called on the front's thread: must not block.
using Handler = std::function<void(Request, Respond)>;

class Front {
public:
    Front(FrontLimits limits, Handler handler);
    ~Front();  // stops
    Front(const Front&) = delete;
    Front& operator=(const Front&) = delete;

    // Binds and listens; throws std::runtime_error when it cannot. The
    // bound port.
    int bind(const std::string& address, int port);
    // Serves on a thread of its own.
    void start();
    // Closes the listener and every connection; replies still computing
    // are dropped when they come.
    void stop();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace velmora
