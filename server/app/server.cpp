#include "app/velmora_server.h"

#include "auth/sessions.h"
#include "demo/answer_images.h"
#include "demo/demo_data.h"
#include "demo/demo_drawer.h"
#include "demo/demo_grow.h"
#include "http/front.h"
#include "http/pool.h"
#include "http/query.h"
#include "http/report_queue.h"
#include "http/turns.h"
#include "pages/pages.h"
#include "protocol/pages.h"
#include "store/copy.h"
#include "store/db.h"
#include "store/marking.h"
#include "store/seed.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

namespace velmora {

namespace {

// The file name of a page address "/cj/NAME" or "/cj/down/NAME", empty for
// any other.
std::string page_name_of(const std::string& path, bool& download)
{
    static const std::string pages = "/cj/", downloads = "/cj/down/";
    download = path.rfind(downloads, 0) == 0;
    const std::string name = path.substr(download ? downloads.size()
            : path.rfind(pages, 0) == 0           ? pages.size()
                                                  : path.size());
    const bool plain = std::all_of(name.begin(), name.end(),
        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; });
    return plain ? name : std::string();
}

std::string query_of(const std::string& target)
{
    const size_t q = target.find('?');
    return q == std::string::npos ? std::string() : target.substr(q + 1);
}

}  // namespace

struct Server::Impl {
    explicit Impl(ServerOptions o) : options(std::move(o)) {}

    ServerOptions options;
    PageSettings settings;
    std::unique_ptr<ImageDrawer> drawer;  // the demo's, when the store holds the demo
    std::unique_ptr<Store> store;
    std::unique_ptr<Sessions> sessions;
    std::unique_ptr<LoginGuard> logins;  // its counts in the store: every process paces alike
    PerMinute feedback_pace {60};
    std::unique_ptr<Context> ctx;
    std::unique_ptr<Turns> turns;
    // Pages compute on pools, never the front's thread. Reports and logins
    // have pools of their own: a flood of either waits in its own queue,
    // never in front of a teacher's batch or save.
    std::unique_ptr<Pool> pages_pool, reports_pool, logins_pool;
    std::shared_ptr<ReportQueue> reports;
    std::atomic<std::int64_t> clock_offset {0};
    std::unique_ptr<Front> front;
    int port = 0;
    bool started = false;

    // A teacher's report pages in flight at once; more are refused.
    static constexpr int kReportsPerTeacher = 3;

    static Answer answer_of(const Reply& r)
    {
        Answer a;
        a.status = r.status;
        a.content_type = r.content_type;
        a.headers = r.headers;
        a.file = r.file;
        if (r.file.empty())
            a.body = std::make_shared<const std::string>(r.raw ? r.body : utf8_to_gbk(r.body));
        return a;
    }

    // The teacher's address: behind the load balancer named by --proxy, the
    // last address it put into X-Forwarded-For (what the client sent
    // before it may be forged); anyone else is who connected.
    std::string caller(const Request& req) const
    {
        if (options.proxy.empty() || req.peer != options.proxy)
            return req.peer;
        const std::string& chain = req.forwarded_for;
        const std::string last = trim(chain.substr(chain.rfind(',') == std::string::npos ? 0 : chain.rfind(',') + 1));
        return last.empty() ? req.peer : last;
    }

    // A page's work; a failure becomes its reply.
    Answer attempt(const Request& req, const std::function<Answer()>& work) const
    {
        std::string what = "unknown";
        try {
            return work();
        } catch (const StoreUnavailable& e) {
            // The database is gone for a while (a restart, the network): the
            // page stored nothing, and the next request tries it again.
            std::fprintf(stderr, "velmora-server: %s: %s\n", req.path.c_str(), e.what());
            return answer_of(Reply {503, "数据库暂时不可用，请稍后再试。"});
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        std::fprintf(stderr, "velmora-server: %s failed: %s\n", req.path.c_str(), what.c_str());
        return answer_of(Reply {500, "服务器内部错误（运行时错误），请稍后再试。"});
    }

    void finish(const Request& req, const Respond& respond, Answer a) const
    {
        if (options.log_requests)
            std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.path.c_str(), a.status);
        respond(std::move(a));
    }

    // A page that needs nothing but its turn: the session check, then the page.
    Answer run_page(const std::string& name, const Request& req)
    {
        static const std::string save = protocol::page_name(protocol::Page::SaveFs).toStdString(),
                                 objective_save = protocol::page_name(protocol::Page::SaveKgtFs).toStdString(),
                                 logout = protocol::page_name(protocol::Page::Logout).toStdString();
        Turns::Turn turn(*turns, name == save || name == objective_save ? Turns::Turn::Urgent : Turns::Turn::Plain);
        if (name == logout)
            return answer_of(page_logout(*ctx, req.cookie));
        const auto& table = pages();
        const auto it = table.find(name);
        if (it == table.end())
            return answer_of(Reply::not_found());
        // The one place a page's session is checked: before it runs, so a
        // refused request changes nothing.
        SessionUser who;
        if (auto refusal = check_session(*store, *sessions, name, req.query, req.cookie, ctx->now(), &who))
            return answer_of(*refusal);
        // The shared context with this request's session.
        Context mine = *ctx;
        mine.session_teacher = who.teacher;
        mine.session_school = who.school;
        return answer_of(it->second(mine, req.query));
    }

    // A report waits in the reports' own queue, a few per teacher: the
    // slot is taken on arrival, so a flood is refused at once and never
    // reaches a pool. The session is checked in the queue like any page's,
    // then the page comes from the cache or is computed.
    void report(const std::string& name, Request req, Respond respond)
    {
        // The teacher the query names, with the session: a teacher's own
        // slots cannot be taken by someone naming them without it.
        auto slot = reports->admit(req.query.text("u_id") + "|" + session_token(req.cookie));
        if (!slot)
            return finish(req, respond,
                answer_of(Reply::text(std::string("查询过于频繁，请稍候再试。（") + marker::runtime_error
                        + " 429：每位教师同时最多查询 " + std::to_string(kReportsPerTeacher) + " 个报表）",
                    429)));
        reports_pool->post([this, name, req = std::move(req), respond = std::move(respond), slot] {
            Answer a = attempt(req, [&] {
                if (auto refusal = check_session(*store, *sessions, name, req.query, req.cookie, ctx->now()))
                    return answer_of(*refusal);
                // The check made the query's teacher the session's: with the
                // query it fixes the scope of what the page shows.
                const std::string key = name + "?" + query_of(req.target);
                if (auto page = reports->cached(key, ReportQueue::Clock::now())) {
                    Answer kept;
                    kept.status = page->status;
                    kept.content_type = page->content_type;
                    kept.headers = page->headers;
                    kept.body = page->body;
                    return kept;
                }
                Answer page = answer_of(pages().at(name)(*ctx, req.query));
                if (page.status == 200)
                    reports->keep(
                        key, {page.status, page.content_type, page.headers, page.body}, ReportQueue::Clock::now());
                return page;
            });
            a.hold = slot;  // the teacher's slot is free once the page is written out
            finish(req, respond, std::move(a));
        });
    }

    // On the front's thread: where the request is answered.
    void route(Request req, Respond respond)
    {
        static const std::string login = protocol::page_name(protocol::Page::Login).toStdString();
        static const std::set<std::string> report_pages = [] {
            std::set<std::string> names;
            for (int p = int(protocol::Page::CjAnswer); p <= int(protocol::Page::CjDtk); ++p)
                names.insert(protocol::page_name(protocol::Page(p)).toStdString());
            names.insert(protocol::page_name(protocol::Page::CjPjzl).toStdString());
            return names;
        }();
        bool is_download = false;
        const std::string name = page_name_of(req.path, is_download);
        if (req.method != "GET" || name.empty())
            return finish(req, respond, answer_of(Reply::not_found()));
        if (is_download)
            return pages_pool->post([this, name, req = std::move(req), respond = std::move(respond)] {
                finish(req, respond, attempt(req, [&] { return answer_of(download(*ctx, name)); }));
            });
        if (name == login)
            return logins_pool->post([this, req = std::move(req), respond = std::move(respond)] {
                finish(req, respond, attempt(req, [&] { return answer_of(page_login(*ctx, req.query, caller(req))); }));
            });
        if (report_pages.count(name))
            return report(name, std::move(req), std::move(respond));
        pages_pool->post([this, name, req = std::move(req), respond = std::move(respond)] {
            finish(req, respond, attempt(req, [&] { return run_page(name, req); }));
        });
    }
};

int end_teacher_sessions(const std::string& db_path, std::int64_t teacher)
{
    const auto store = open_store(db_path, 2);
    store->update_schema();  // beside a running server: no recount under its writers
    return Sessions(*store).close_all(teacher);
}

void copy_database(const std::string& from, const std::string& to, std::FILE* out)
{
    if (!is_postgres_address(from) && !std::filesystem::exists(from))
        throw StoreError("no database file " + from);
    const auto source = open_store(from, 2);
    const auto target = open_store(to, 2);
    std::int64_t rows = 0;
    for (const CopiedTable& t : copy_store(*source, *target)) {
        std::fprintf(out, "%-22s %9lld rows\n", t.name.c_str(), static_cast<long long>(t.there));
        if (t.there != t.rows)
            throw StoreError("table " + t.name + ": copied " + std::to_string(t.rows) + " rows, "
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
    if (d.started)
        return d.port;
    if (d.options.db_path.empty())
        throw std::runtime_error("no database file given");
    namespace fs = std::filesystem;
    std::string images = d.options.images_dir;
    // Beside a database file by default; several servers over one
    // PostgreSQL share a folder they must be told.
    if (images.empty() && is_postgres_address(d.options.db_path))
        throw std::runtime_error("--images FOLDER is needed with a PostgreSQL database (the answer images' folder, "
                                 "shared by every server process)");
    if (images.empty())
        images = (fs::absolute(d.options.db_path).parent_path() / "images").string();

    d.store = open_store(d.options.db_path, std::max(4, d.options.threads + 2));
    d.store->set_wait_scope([] { return std::make_shared<Turns::Aside>(); });
    d.store->create_schema();
    d.sessions = std::make_unique<Sessions>(*d.store);
    d.logins = std::make_unique<LoginGuard>(d.store.get());
    d.settings = PageSettings {
        d.options.downloads_dir, d.options.batch_size, d.options.lease_seconds, d.options.client_version};
    d.ctx = std::make_unique<Context>(
        Context {*d.store, d.settings, images, d.clock_offset, *d.sessions, *d.logins, d.feedback_pace, nullptr});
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
    if (d.options.demo && d.options.demo_scores)
        seed_demo_scores(*d.store, d.ctx->now());
    if (fresh)
        seed_demo_students(*d.store, d.options.demo_students);
    if (fresh)
        seed_demo_marking(*d.store, d.options.demo_marked_percent, d.ctx->now());
    // The demo's pictures are drawn on first use; a real exam's never are.
    if (demo_images_enabled(*d.store)) {
        d.drawer = std::make_unique<DemoDrawer>();
        d.ctx->drawer = d.drawer.get();
    }

    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    d.turns = std::make_unique<Turns>(d.options.computing > 0 ? d.options.computing : 2 * cores, 1);
    d.pages_pool = std::make_unique<Pool>(std::max(2, d.options.threads));
    d.reports_pool = std::make_unique<Pool>(cores);
    d.logins_pool = std::make_unique<Pool>(std::max(1, cores / 2));
    // A report page may be a few seconds old: a teacher who asks again, or
    // many readers of one page, cost one computation.
    d.reports = ReportQueue::make(Impl::kReportsPerTeacher, std::chrono::seconds(5), 64u << 20);
    FrontLimits limits;
    limits.header_seconds = std::max(1, d.options.request_seconds);
    limits.idle_seconds = std::max(1, d.options.idle_seconds);
    limits.per_address = std::max(1, d.options.connections_per_address);
    d.front = std::make_unique<Front>(
        limits, [&d](Request req, Respond respond) { d.route(std::move(req), std::move(respond)); });
    d.port = d.front->bind(d.options.bind, d.options.port);
    d.front->start();
    d.started = true;
    return d.port;
}

void Server::stop()
{
    Impl& d = *impl_;
    if (!d.started)
        return;
    d.front->stop();
    // The pages computing finish; those queued are dropped.
    d.pages_pool.reset();
    d.reports_pool.reset();
    d.logins_pool.reset();
    d.front.reset();
    d.started = false;
}

bool Server::running() const { return impl_->started; }
int Server::port() const { return impl_->port; }
std::string Server::base_url() const { return "http://127.0.0.1:" + std::to_string(impl_->port) + "/"; }

void Server::advance_clock(int seconds) { impl_->clock_offset += seconds; }

static Store& store_of(const std::unique_ptr<Store>& store)
{
    if (!store)
        throw std::logic_error("velmora::Server: start() it first");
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
    if (!s.step() || s.is_null(0))
        return 0;
    return s.i64(0);
}

void Server::exec_sql(const std::string& sql)
{
    auto db = store_of(impl_->store).acquire();
    db->exec(sql);
}

}  // namespace velmora
