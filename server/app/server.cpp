#include "app/velmora_server.h"

#include "demo/answer_images.h"
#include "demo/demo_data.h"
#include "demo/demo_drawer.h"
#include "demo/demo_grow.h"
#include "http/query.h"
#include "http/front.h"
#include "http/turns.h"
#include "pages/pages.h"
#include "protocol/pages.h"
#include "auth/sessions.h"
#include "store/copy.h"
#include "store/db.h"
#include "store/marking.h"
#include "store/seed.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

namespace velmora {

struct Server::Impl {
    explicit Impl(ServerOptions o) : options(std::move(o)) {}

    ServerOptions options;
    PageSettings settings;
    std::unique_ptr<ImageDrawer> drawer;  // the demo's, when the store holds the demo
    std::unique_ptr<Store> store;
    std::unique_ptr<Sessions> sessions;
    LoginGuard logins;
    PerMinute feedback_pace{60};
    std::unique_ptr<Context> ctx;
    std::unique_ptr<Turns> turns;
    // The report pages take turns of their own: a few large reports (a
    // second each at 100,000 answers) never keep the marking waiting.
    std::unique_ptr<Turns> report_turns;
    // Logins take turns of their own too: a flood of wrong passwords spends
    // its digests there, never the turns a teacher's save waits for.
    std::unique_ptr<Turns> login_turns;
    std::atomic<std::int64_t> clock_offset{0};
    std::unique_ptr<FrontServer> front;
    std::thread worker;
    int port = 0;
    bool started = false;
    std::atomic<bool> ended{false};

    void send(httplib::Response& res, const Reply& r) const
    {
        res.status = r.status;
        for (const auto& [name, value] : r.headers) res.set_header(name.c_str(), value);
        if (r.raw) res.set_content(r.body, r.content_type.c_str());
        else res.set_content(utf8_to_gbk(r.body), r.content_type.c_str());
    }

    // The teacher's address: behind the load balancer named by --proxy, the
    // last address it put into X-Forwarded-For (what the client sent
    // before it may be forged); anyone else is who connected.
    std::string caller(const httplib::Request& req) const
    {
        if (options.proxy.empty() || req.remote_addr != options.proxy) return req.remote_addr;
        const std::string chain = req.get_header_value("X-Forwarded-For");
        const std::string last = trim(chain.substr(chain.rfind(',') == std::string::npos ? 0 : chain.rfind(',') + 1));
        return last.empty() ? req.remote_addr : last;
    }

    void route(const httplib::Request& req, httplib::Response& res)
    {
        const std::string name = req.matches.size() > 1 ? std::string(req.matches[1]) : std::string();
        static const std::string login = protocol::page_name(protocol::Page::Login).toStdString(),
                                 logout = protocol::page_name(protocol::Page::Logout).toStdString();
        static const std::string save = protocol::page_name(protocol::Page::SaveFs).toStdString(),
                                 objective_save = protocol::page_name(protocol::Page::SaveKgtFs).toStdString();
        static const std::set<std::string> reports = [] {
            std::set<std::string> names;
            for (int p = int(protocol::Page::CjAnswer); p <= int(protocol::Page::CjDtk); ++p)
                names.insert(protocol::page_name(protocol::Page(p)).toStdString());
            return names;
        }();
        // Released before the reply is written out: a slow reader of a
        // reply holds a worker thread, never a turn.
        Turns& queue = name == login ? *login_turns : reports.count(name) ? *report_turns : *turns;
        Turns::Turn turn(queue,
                         name == save || name == objective_save ? Turns::Turn::Urgent : Turns::Turn::Plain);
        const auto& table = pages();
        const auto it = table.find(name);
        const Query query = Query::from_target(req.target);
        Reply reply = Reply::not_found();
        if (name == login) {
            reply = page_login(*ctx, query, caller(req));
        } else if (name == logout) {
            reply = page_logout(*ctx, req.get_header_value("Cookie"));
        } else if (it != table.end()) {
            // The one place a page's session is checked: before it runs,
            // so a refused request changes nothing.
            if (auto refusal = check_session(*store, *sessions, name, query, req.get_header_value("Cookie"), ctx->now()))
                reply = std::move(*refusal);
            else
                reply = it->second(*ctx, query);
        }
        if (options.log_requests) std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.path.c_str(), reply.status);
        send(res, reply);
    }
};

int end_teacher_sessions(const std::string& db_path, std::int64_t teacher)
{
    const auto store = open_store(db_path, 2);
    store->create_schema();
    return Sessions(*store).close_all(teacher);
}

void copy_database(const std::string& from, const std::string& to, std::FILE* out)
{
    if (!is_postgres_address(from) && !std::filesystem::exists(from)) throw StoreError("no database file " + from);
    const auto source = open_store(from, 2);
    const auto target = open_store(to, 2);
    std::int64_t rows = 0;
    for (const CopiedTable& t : copy_store(*source, *target)) {
        std::fprintf(out, "%-22s %9lld rows\n", t.name.c_str(), static_cast<long long>(t.there));
        if (t.there != t.rows) throw StoreError("table " + t.name + ": copied " + std::to_string(t.rows) + " rows, "
                                                + std::to_string(t.there) + " there");
        rows += t.rows;
    }
    std::fprintf(out, "copied %lld rows into %s\n", static_cast<long long>(rows), to.c_str());
}

Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Server::~Server() { stop(); }

int Server::start()
{
    Impl& d = *impl_;
    if (d.started) return d.port;
    if (d.options.db_path.empty()) throw std::runtime_error("no database file given");
    namespace fs = std::filesystem;
    std::string images = d.options.images_dir;
    // Beside a database file by default; several servers over one
    // PostgreSQL share a folder they must be told.
    if (images.empty() && is_postgres_address(d.options.db_path))
        throw std::runtime_error("--images FOLDER is needed with a PostgreSQL database (the answer images' folder, "
                                 "shared by every server process)");
    if (images.empty()) images = (fs::absolute(d.options.db_path).parent_path() / "images").string();

    d.store = open_store(d.options.db_path, std::max(4, d.options.threads + 2));
    d.store->set_wait_scope([] { return std::make_shared<Turns::Aside>(); });
    d.store->create_schema();
    d.sessions = std::make_unique<Sessions>(*d.store);
    d.settings = PageSettings{d.options.downloads_dir, d.options.batch_size, d.options.lease_seconds,
                              d.options.client_version};
    d.ctx = std::make_unique<Context>(Context{*d.store, d.settings, images, d.clock_offset, *d.sessions, d.logins,
                                                   d.feedback_pace, nullptr});
    // The image store is its owner's only (made here when it is new).
    std::error_code ec;
    if (!fs::exists(images, ec) && fs::create_directories(images, ec))
        fs::permissions(images, fs::perms::owner_all, fs::perm_options::replace, ec);
    const bool fresh = d.options.demo && seed_demo(*d.store, d.ctx->now());
    if (d.options.demo && !fresh) {
        auto db = d.store->acquire();
        if (!store::seed::has_meta(*db, "demo_seeded"))
            std::fprintf(stderr, "velmora-server: the database already holds data; no demo data added\n");
    }
    // The named scores first: the share marked for the reports leaves them as they are.
    if (d.options.demo && d.options.demo_scores) seed_demo_scores(*d.store, d.ctx->now());
    if (fresh) seed_demo_students(*d.store, d.options.demo_students);
    if (fresh) seed_demo_marking(*d.store, d.options.demo_marked_percent, d.ctx->now());
    // The demo's pictures are drawn on first use; a real exam's never are.
    if (demo_images_enabled(*d.store)) {
        d.drawer = std::make_unique<DemoDrawer>();
        d.ctx->drawer = d.drawer.get();
    }

    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    d.turns = std::make_unique<Turns>(d.options.computing > 0 ? d.options.computing : 2 * cores, 1);
    d.report_turns = std::make_unique<Turns>(cores, 0);
    d.login_turns = std::make_unique<Turns>(std::max(1, cores / 2), 0);
    FrontLimits limits;
    limits.workers = std::max(2, d.options.threads);
    limits.header_seconds = std::max(1, d.options.request_seconds);
    limits.idle_seconds = std::max(1, d.options.idle_seconds);
    limits.per_address = std::max(1, d.options.connections_per_address);
    d.front = std::make_unique<FrontServer>(limits);
    httplib::Server& http = *d.front;
    http.set_tcp_nodelay(true);  // replies go out in two writes: no Nagle delay
    http.set_keep_alive_max_count(size_t(limits.keep_alive_requests));
    http.set_keep_alive_timeout(limits.idle_seconds);
    http.set_read_timeout(10, 0);
    http.set_payload_max_length(64 * 1024);  // every page is a GET
    http.Get(R"(/cj/([A-Za-z0-9_.]+))", [&d](const httplib::Request& req, httplib::Response& res) {
        d.route(req, res);
    });
    http.Get(R"(/cj/down/([A-Za-z0-9_.]+))", [&d](const httplib::Request& req, httplib::Response& res) {
        Turns::Turn turn(*d.turns);
        d.send(res, download(*d.ctx, std::string(req.matches[1])));
    });
    http.set_error_handler([&d](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        if (res.status == 404) d.send(res, Reply::not_found());
        else if (res.status == 414) d.send(res, Reply{414, "请求地址太长（运行时错误 414），服务器不能处理。"});
        else d.send(res, Reply{res.status, "请求无效（运行时错误 " + std::to_string(res.status) + "）。"});
    });
    http.set_exception_handler([&d](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            std::rethrow_exception(ep);
        } catch (const StoreUnavailable& e) {
            // The database is gone for a while (a restart, the network): the
            // page stored nothing, and the next request tries it again.
            std::fprintf(stderr, "velmora-server: %s: %s\n", req.path.c_str(), e.what());
            d.send(res, Reply{503, "数据库暂时不可用，请稍后再试。"});
            return;
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        std::fprintf(stderr, "velmora-server: %s failed: %s\n", req.path.c_str(), what.c_str());
        d.send(res, Reply{500, "服务器内部错误（运行时错误），请稍后再试。"});
    });

    if (d.options.port == 0) {
        d.port = http.bind_to_any_port(d.options.bind);
        if (d.port <= 0) throw std::runtime_error("cannot bind " + d.options.bind);
    } else {
        if (!http.bind_to_port(d.options.bind, d.options.port))
            throw std::runtime_error("cannot bind " + d.options.bind + ":" + std::to_string(d.options.port));
        d.port = d.options.port;
    }
    d.front->widen_listen_queue();
    d.ended = false;
    d.worker = std::thread([&d] {
        d.front->listen_after_bind();
        d.ended = true;
    });
    // stop() only ends an accept loop that runs: wait until it does.
    while (!d.front->is_running() && !d.ended) std::this_thread::yield();
    d.started = true;
    return d.port;
}

void Server::stop()
{
    Impl& d = *impl_;
    if (!d.started) return;
    d.front->stop();
    if (d.worker.joinable()) d.worker.join();
    d.started = false;
}

bool Server::running() const { return impl_->started; }
int Server::port() const { return impl_->port; }
std::string Server::base_url() const { return "http://127.0.0.1:" + std::to_string(impl_->port) + "/"; }

void Server::advance_clock(int seconds) { impl_->clock_offset += seconds; }

static Store& store_of(const std::unique_ptr<Store>& store)
{
    if (!store) throw std::logic_error("velmora::Server: start() it first");
    return *store;
}

int Server::score_count(std::int64_t work_id) const
{
    auto db = store_of(impl_->store).acquire();
    return int(store::score_count(*db, work_id));
}

std::optional<double> Server::score_of(std::int64_t work_id) const
{
    auto db = store_of(impl_->store).acquire();
    return store::score_of(*db, work_id);
}

std::int64_t Server::query_int(const std::string& sql) const
{
    auto db = store_of(impl_->store).acquire();
    Stmt s = db->prepare(sql);
    if (!s.step() || s.is_null(0)) return 0;
    return s.i64(0);
}

void Server::exec_sql(const std::string& sql)
{
    auto db = store_of(impl_->store).acquire();
    db->exec(sql);
}

}  // namespace velmora
