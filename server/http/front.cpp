#include "http/front.h"

#include "http/query.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/file_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_map>

#include <sys/resource.h>

namespace velmora {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// What fits in the descriptors this process may open, keeping some for the
// store, the streamed downloads and the rest of the program.
int descriptor_room()
{
    rlimit r {};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0)
        return 512;
    if (r.rlim_cur < r.rlim_max && r.rlim_cur < 8192) {
        r.rlim_cur = std::min<rlim_t>(r.rlim_max, 8192);
        setrlimit(RLIMIT_NOFILE, &r);
        getrlimit(RLIMIT_NOFILE, &r);
    }
    // A connection may also hold the file it streams.
    return std::max(64, (int(std::min<rlim_t>(r.rlim_cur, 1'000'000)) - 300) / 2);
}

int hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The path of a target, %XX decoded (a page name is plain ASCII; a lone
// '%' stays).
std::string path_of(std::string_view target)
{
    target = target.substr(0, target.find('?'));
    std::string out;
    out.reserve(target.size());
    for (size_t i = 0; i < target.size(); ++i) {
        if (target[i] == '%' && i + 2 < target.size() && hex(target[i + 1]) >= 0 && hex(target[i + 2]) >= 0) {
            out += char(hex(target[i + 1]) * 16 + hex(target[i + 2]));
            i += 2;
        } else {
            out += target[i];
        }
    }
    return out;
}

enum class HeaderCheck { Partial, Complete, TooLarge, UriTooLong };

// The limits of a header that may not have fully arrived: checked before
// parsing, so an endless header is cut off once it passes them.
HeaderCheck check_header(std::string_view buf, const FrontLimits& l)
{
    const size_t end = buf.find("\r\n\r\n");
    // Up to the end of the last header line (its "\r\n"), or all there is.
    const std::string_view head = end == std::string_view::npos ? buf : buf.substr(0, end + 2);
    // The request line has room for the method and the version besides
    // the address (whose own length is checked once it is parsed).
    const auto too_long = [&](size_t length, int line) { return length > l.line_bytes + 2 + (line == 0 ? 64 : 0); };
    size_t start = 0;
    int lines = 0;  // complete lines, the request line included
    for (size_t i = head.find('\n'); i != std::string_view::npos; i = head.find('\n', start)) {
        if (too_long(i + 1 - start, lines))
            return lines == 0 ? HeaderCheck::UriTooLong : HeaderCheck::TooLarge;
        ++lines;
        start = i + 1;
    }
    if (too_long(head.size() - start, lines))
        return lines == 0 ? HeaderCheck::UriTooLong : HeaderCheck::TooLarge;
    if (lines - 1 > l.header_lines)
        return HeaderCheck::TooLarge;
    if (end == std::string_view::npos ? buf.size() >= l.header_bytes : end + 4 > l.header_bytes)
        return HeaderCheck::TooLarge;
    return end == std::string_view::npos ? HeaderCheck::Partial : HeaderCheck::Complete;
}

Answer text_answer(int status, const char* utf8)
{
    Answer a;
    a.status = status;
    a.body = std::make_shared<const std::string>(utf8_to_gbk(utf8));
    return a;
}

}  // namespace

struct Conn;

struct Front::Impl : std::enable_shared_from_this<Front::Impl> {
    Impl(FrontLimits l, Handler h) : limits(l), handler(std::move(h))
    {
        limits.total = std::min(limits.total, descriptor_room());
    }

    FrontLimits limits;
    Handler handler;
    asio::io_context ioc {1};
    tcp::acceptor acceptor {ioc};
    std::thread thread;
    // On the front's thread only.
    std::unordered_map<std::string, std::vector<std::shared_ptr<Conn>>> by_address;
    int live = 0;
    bool stopping = false;

    void accept();
    void adopt(tcp::socket socket);
    bool make_room(const std::string& address);
    bool evict_idle(std::vector<std::shared_ptr<Conn>>& conns);
    void forget(Conn& c);
};

struct Conn : std::enable_shared_from_this<Conn> {
    enum State { Idle, Reading, Answering, Closed };

    Conn(Front::Impl& f, tcp::socket s, std::string a) : front(f), stream(std::move(s)), address(std::move(a)) {}

    Front::Impl& front;
    beast::tcp_stream stream;
    std::string address;
    beast::flat_buffer buffer {front.limits.header_bytes + 4096};
    std::optional<http::request_parser<http::string_body>> parser;
    State state = Idle;
    bool evicting = false;  // chosen to make room: closed unless a request has begun
    Clock::time_point idle_since = Clock::now();
    Clock::time_point last_byte {};
    Clock::time_point write_until {};
    unsigned version = 11;
    bool keep = true;
    int served = 0;
    std::shared_ptr<void> hold;  // the answer's, while it is written

    const FrontLimits& limits() const { return front.limits; }

    void begin()
    {
        // A new connection is opened to send a request: it has the time of
        // one from the start, not the idle time.
        stream.expires_after(std::chrono::seconds(limits().header_seconds));
        new_parser();
        read();
    }

    void new_parser()
    {
        parser.emplace();
        parser->header_limit(std::uint32_t(limits().header_bytes + 1024));  // ours are checked first
        parser->body_limit(limits().body_bytes);
        parser->eager(true);
    }

    void read()
    {
        const size_t room = buffer.max_size() - buffer.size();
        if (room == 0)
            return refuse(431, "请求头太长（运行时错误 431），服务器不能处理。");
        stream.async_read_some(buffer.prepare(std::min<size_t>(room, 4096)),
            [self = shared_from_this()](beast::error_code ec, size_t n) { self->on_read(ec, n); });
    }

    void on_read(beast::error_code ec, size_t n)
    {
        if (state == Closed)
            return;
        if (evicting) {
            evicting = false;
            if (n == 0)
                return close();
        }
        if (ec && n == 0)
            return close();  // gone, broken, or too slow
        buffer.commit(n);
        last_byte = Clock::now();
        if (state == Idle) {
            state = Reading;
            stream.expires_after(std::chrono::seconds(limits().header_seconds));
        }
        process();
    }

    void process()
    {
        // The header is parsed once it is whole: until then it stays in
        // the buffer, where its limits are checked as it grows.
        if (!parser->is_header_done()) {
            const auto* data = static_cast<const char*>(buffer.data().data());
            switch (check_header(std::string_view(data, buffer.size()), limits())) {
            case HeaderCheck::UriTooLong:
                return refuse(414, "请求地址太长（运行时错误 414），服务器不能处理。");
            case HeaderCheck::TooLarge:
                return refuse(431, "请求头太长（运行时错误 431），服务器不能处理。");
            case HeaderCheck::Partial:
                return read();
            case HeaderCheck::Complete:
                break;
            }
        }
        beast::error_code ec;
        while (!parser->is_done()) {
            const size_t used = parser->put(buffer.data(), ec);
            buffer.consume(used);
            if (ec == http::error::need_more)
                ec = {};
            if (ec || used == 0)
                break;
        }
        if (ec == http::error::body_limit)
            return refuse(413, "请求太大（运行时错误 413），服务器不能处理。");
        if (ec == http::error::header_limit)
            return refuse(431, "请求头太长（运行时错误 431），服务器不能处理。");
        if (ec)
            return refuse(400, "请求无效（运行时错误 400）。");
        if (!parser->is_done())
            return read();
        if (parser->get().target().size() > limits().line_bytes)
            return refuse(414, "请求地址太长（运行时错误 414），服务器不能处理。");
        dispatch();
    }

    void dispatch()
    {
        state = Answering;
        stream.expires_never();
        auto& msg = parser->get();
        Request r;
        r.method = std::string(msg.method_string());
        r.target = std::string(msg.target());
        r.path = path_of(r.target);
        r.query = Query::from_target(r.target);
        r.cookie = std::string(msg[http::field::cookie]);
        r.forwarded_for = std::string(msg["X-Forwarded-For"]);
        r.peer = address;
        version = msg.version();
        keep = msg.keep_alive() && ++served < limits().keep_alive_requests && !front.stopping;
        parser.reset();
        std::weak_ptr<Conn> weak = shared_from_this();
        front.handler(std::move(r), [impl = front.shared_from_this(), weak](Answer a) {
            asio::post(impl->ioc, [weak, a = std::move(a)]() mutable {
                if (auto c = weak.lock())
                    c->send(std::move(a));
            });
        });
    }

    void refuse(int status, const char* text)
    {
        state = Answering;
        keep = false;
        send(text_answer(status, text));
    }

    template <class Body> void prepare(http::response<Body>& res, Answer& a)
    {
        res.result(unsigned(a.status));
        res.version(version);
        res.set(http::field::content_type, a.content_type);
        for (const auto& [name, value] : a.headers)
            res.insert(name, value);
        res.keep_alive(keep);
    }

    void send(Answer a)
    {
        if (state != Answering)
            return;
        hold = std::move(a.hold);
        write_until = Clock::now() + std::chrono::seconds(limits().write_seconds);
        if (!a.file.empty()) {
            auto res = std::make_shared<http::response<http::file_body>>();
            beast::error_code ec;
            res->body().open(a.file.c_str(), beast::file_mode::scan, ec);
            if (ec) {
                keep = false;
                return send(text_answer(404, "404 无法找到该页"));
            }
            prepare(*res, a);
            res->prepare_payload();
            return write(res);
        }
        auto res = std::make_shared<http::response<http::span_body<const char>>>();
        static const std::string empty;
        const std::string& body = a.body ? *a.body : empty;
        res->body() = http::span_body<const char>::value_type(body.data(), body.size());
        prepare(*res, a);
        res->prepare_payload();
        // The bytes the span points at live as long as the write.
        write(res, a.body);
    }

    template <class Msg> void write(std::shared_ptr<Msg> res, std::shared_ptr<const std::string> bytes = {})
    {
        using Serializer = http::serializer<false, typename Msg::body_type, typename Msg::fields_type>;
        auto sr = std::make_shared<Serializer>(*res);
        write_some(std::move(res), std::move(sr), std::move(bytes));
    }

    // One chunk at a time: a reader that takes nothing for a while, or
    // takes too long in all, is dropped.
    template <class Msg, class Serializer>
    void write_some(std::shared_ptr<Msg> res, std::shared_ptr<Serializer> sr, std::shared_ptr<const std::string> bytes)
    {
        stream.expires_after(std::chrono::seconds(limits().write_idle_seconds));
        http::async_write_some(
            stream, *sr, [self = shared_from_this(), res, sr, bytes](beast::error_code ec, size_t) mutable {
                if (self->state != Answering)
                    return;
                if (ec || Clock::now() > self->write_until)
                    return self->close();
                if (!sr->is_done())
                    return self->write_some(std::move(res), std::move(sr), std::move(bytes));
                self->written();
            });
    }

    void written()
    {
        hold.reset();
        if (!keep || front.stopping) {
            beast::error_code ec;
            stream.socket().shutdown(tcp::socket::shutdown_send, ec);
            return close();
        }
        new_parser();
        if (buffer.size() > 0) {  // the next request came with this one
            state = Reading;
            stream.expires_after(std::chrono::seconds(limits().header_seconds));
            return process();
        }
        state = Idle;
        idle_since = Clock::now();
        buffer.shrink_to_fit();
        stream.expires_after(std::chrono::seconds(limits().idle_seconds));
        read();
    }

    // Whether it waits on its client with nothing to read: idle (no byte
    // of a request yet), or a request part after which the client fell
    // silent. The rank orders who goes first: the idle, the longest idle
    // first, then the request part silent the longest.
    std::optional<std::pair<int, Clock::time_point>> waiting_on_client()
    {
        if (evicting || (state != Idle && state != Reading))
            return std::nullopt;
        beast::error_code ec;
        const size_t waiting = stream.socket().available(ec);
        if (ec || waiting != 0)
            return std::nullopt;
        return state == Idle ? std::pair {0, idle_since} : std::pair {1, last_byte};
    }

    void close()
    {
        if (state == Closed)
            return;
        state = Closed;
        hold.reset();
        beast::error_code ec;
        stream.socket().close(ec);
        front.forget(*this);
    }
};

void Front::Impl::accept()
{
    acceptor.async_accept([self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
        if (self->stopping || !self->acceptor.is_open())
            return;
        if (!ec)
            self->adopt(std::move(socket));
        self->accept();
    });
}

void Front::Impl::adopt(tcp::socket socket)
{
    beast::error_code ec;
    const auto peer = socket.remote_endpoint(ec);
    if (ec)
        return;
    socket.set_option(tcp::no_delay(true), ec);
    const std::string address = peer.address().to_string();
    if (!make_room(address)) {
        socket.close(ec);
        return;
    }
    auto c = std::make_shared<Conn>(*this, std::move(socket), address);
    by_address[address].push_back(c);
    ++live;
    c->begin();
}

// The connection of `conns` that has waited on its client the longest is
// asked to go: closed when its read ends without a byte, kept when bytes
// came meanwhile. One being answered, or with bytes to read, never goes.
bool Front::Impl::evict_idle(std::vector<std::shared_ptr<Conn>>& conns)
{
    Conn* pick = nullptr;
    std::pair<int, Clock::time_point> best {};
    for (const auto& c : conns) {
        const auto rank = c->waiting_on_client();
        if (rank && (!pick || *rank < best))
            pick = c.get(), best = *rank;
    }
    if (!pick)
        return false;
    pick->evicting = true;
    beast::error_code ec;
    pick->stream.socket().cancel(ec);
    return true;
}

bool Front::Impl::make_room(const std::string& address)
{
    const auto it = by_address.find(address);
    if (it != by_address.end() && int(it->second.size()) >= limits.per_address && !evict_idle(it->second))
        return false;
    if (live < limits.total)
        return true;
    auto largest = by_address.end();
    for (auto a = by_address.begin(); a != by_address.end(); ++a)
        if (largest == by_address.end() || a->second.size() > largest->second.size())
            largest = a;
    if (largest != by_address.end() && evict_idle(largest->second))
        return true;
    for (auto& [a, conns] : by_address)
        if (evict_idle(conns))
            return true;
    return false;
}

void Front::Impl::forget(Conn& c)
{
    const auto it = by_address.find(c.address);
    if (it == by_address.end())
        return;
    auto& conns = it->second;
    const auto at = std::find_if(conns.begin(), conns.end(), [&](const auto& p) { return p.get() == &c; });
    if (at == conns.end())
        return;
    conns.erase(at);
    --live;
    if (conns.empty())
        by_address.erase(it);
}

Front::Front(FrontLimits limits, Handler handler) : impl_(std::make_shared<Impl>(limits, std::move(handler))) {}

Front::~Front() { stop(); }

int Front::bind(const std::string& address, int port)
{
    beast::error_code ec;
    tcp::resolver resolver(impl_->ioc);
    const auto found = resolver.resolve(address, std::to_string(port), tcp::resolver::passive, ec);
    if (ec || found.empty())
        throw std::runtime_error("cannot bind " + address + ": " + ec.message());
    const tcp::endpoint at = found.begin()->endpoint();
    tcp::acceptor& a = impl_->acceptor;
    a.open(at.protocol(), ec);
    if (!ec)
        a.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        a.bind(at, ec);
    // A burst of connections (a school starting at once) must not wait
    // for the kernel to retry their SYNs.
    if (!ec)
        a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        a.close(ec);
        throw std::runtime_error("cannot bind " + address + ":" + std::to_string(port));
    }
    return a.local_endpoint().port();
}

void Front::start()
{
    Impl& d = *impl_;
    d.accept();
    d.thread = std::thread([&d] { d.ioc.run(); });
}

void Front::stop()
{
    Impl& d = *impl_;
    if (!d.thread.joinable())
        return;
    asio::post(d.ioc, [&d] {
        d.stopping = true;
        beast::error_code ec;
        d.acceptor.close(ec);
        std::vector<std::shared_ptr<Conn>> all;
        for (auto& [a, conns] : d.by_address)
            all.insert(all.end(), conns.begin(), conns.end());
        for (auto& c : all)
            c->close();
        d.ioc.stop();
    });
    d.thread.join();
    // What is left of the closed connections' handlers runs and lets go.
    d.ioc.restart();
    d.ioc.poll();
}

}  // namespace velmora
