#pragma once
// The seam between the server and its database engine. A Store hands out
// connections (Db) from a pool; a Db prepares statements with "?" or "?N"
// placeholders, values only ever bound (never spliced into SQL text), and
// runs transactions (Tx) whose commit is durable before it returns. SQLite
// (store/sqlite/) and PostgreSQL (store/postgres/) implement it; the SQL of
// each area (store/*.cpp) is written once for both, and says so where an
// engine needs its own.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

enum class Engine { Sqlite, Postgres };

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The database cannot be reached (a server gone, a connection lost): the
// page answers 503 and nothing of it was stored.
struct StoreUnavailable : StoreError {
    using StoreError::StoreError;
};

struct Null {};
// A value given as text for the engine to read as the column's type (a copy
// between engines, where the text form is what both agree on).
struct Literal {
    std::string_view text;
};

// One prepared statement of a connection, as the engine keeps it.
class StmtImpl {
public:
    virtual ~StmtImpl() = default;
    virtual void bind_int(int index, std::int64_t v) = 0;
    virtual void bind_real(int index, double v) = 0;
    virtual void bind_text(int index, std::string_view v) = 0;
    virtual void bind_null(int index) = 0;
    virtual void bind_literal(int index, std::string_view v) = 0;
    virtual bool step() = 0;  // true while a row is there
    virtual std::int64_t i64(int col) const = 0;
    virtual double real(int col) const = 0;
    virtual std::string text(int col) const = 0;
    virtual bool is_null(int col) const = 0;
    virtual void reset() = 0;  // bindings and rows gone, ready to run again
};

class Stmt {
public:
    explicit Stmt(StmtImpl* s) : s_(s) {}
    ~Stmt()
    {
        if (s_)
            s_->reset();
    }
    Stmt(Stmt&& o) noexcept : s_(o.s_), next_(o.next_) { o.s_ = nullptr; }
    Stmt(const Stmt&) = delete;

    Stmt& bind(std::int64_t v) { return s_->bind_int(next_++, v), *this; }
    Stmt& bind(int v) { return bind(std::int64_t(v)); }
    Stmt& bind(double v) { return s_->bind_real(next_++, v), *this; }
    Stmt& bind(std::string_view v) { return s_->bind_text(next_++, v), *this; }
    Stmt& bind(const std::string& v) { return bind(std::string_view(v)); }
    Stmt& bind(const char* v) { return bind(std::string_view(v)); }
    Stmt& bind(Null) { return s_->bind_null(next_++), *this; }
    Stmt& bind(Literal v) { return s_->bind_literal(next_++, v.text), *this; }
    Stmt& bind(const std::optional<std::int64_t>& v) { return v ? bind(*v) : bind(Null {}); }
    template <class... A> Stmt& args(A&&... a)
    {
        (bind(std::forward<A>(a)), ...);
        return *this;
    }

    bool step() { return s_->step(); }
    void run()
    {
        while (step()) {}
    }
    std::int64_t i64(int col) const { return s_->i64(col); }
    double real(int col) const { return s_->real(col); }
    std::string text(int col) const { return s_->text(col); }
    bool is_null(int col) const { return s_->is_null(col); }

private:
    StmtImpl* s_;
    int next_ = 1;
};

class Db {
public:
    virtual ~Db() = default;
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    virtual Engine engine() const = 0;
    virtual void exec(const std::string& sql) = 0;  // our own fixed SQL (schema, pragmas)
    virtual Stmt prepare(const std::string& sql) = 0;
    virtual int changes() const = 0;  // rows the last statement changed

    // Shorthands: first column of the first row.
    template <class... A> std::optional<std::int64_t> one_int(const std::string& sql, A&&... a)
    {
        Stmt s = prepare(sql);
        s.args(std::forward<A>(a)...);
        if (!s.step() || s.is_null(0))
            return std::nullopt;
        return s.i64(0);
    }
    template <class... A> std::int64_t count(const std::string& sql, A&&... a)
    {
        return one_int(sql, std::forward<A>(a)...).value_or(0);
    }
    template <class... A> void run(const std::string& sql, A&&... a)
    {
        Stmt s = prepare(sql);
        s.args(std::forward<A>(a)...);
        s.run();
    }

protected:
    Db() = default;

private:
    friend class Tx;
    virtual void begin(bool write) = 0;
    // Returns once the commit is on disk when `synced`; else it reaches the
    // disk with a later synced commit.
    virtual void commit(bool synced) = 0;
    virtual void rollback() noexcept = 0;
};

// A transaction; rolls back unless committed. A writer holds the engine's
// write lock for its whole run (see the engine), so two pages that change
// data never interleave; commit() returns once the commit is on disk. A
// page that only reads takes a Read transaction and never waits for writers.
class Tx {
public:
    enum Kind { Read, Write };
    Tx(Db& db, Kind kind) : db_(db) { db_.begin(kind == Write); }
    ~Tx()
    {
        if (open_)
            db_.rollback();
    }
    Tx(const Tx&) = delete;
    void commit() { finish(true); }
    // Commits without waiting for the sync: for what may be lost with the
    // machine (a lease), never for a score.
    void commit_unsynced() { finish(false); }

private:
    void finish(bool synced)
    {
        open_ = false;  // a failed commit is rolled back by the engine
        db_.commit(synced);
    }
    Db& db_;
    bool open_ = true;
};

class Store {
public:
    virtual ~Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    class Handle {
    public:
        Handle(Store& s, std::unique_ptr<Db> db) : store_(s), db_(std::move(db)) {}
        ~Handle() { store_.give_back(std::move(db_)); }
        Handle(const Handle&) = delete;
        Db& operator*() { return *db_; }
        Db* operator->() { return db_.get(); }

    private:
        Store& store_;
        std::unique_ptr<Db> db_;
    };

    Handle acquire();
    virtual Engine engine() const = 0;
    // Creates what is missing, counts the tallies afresh from the tables and
    // notes which schema the store now has: a server's start.
    void create_schema();
    // create_schema only when the store is new or its schema another
    // version's; else nothing. For a tool run beside a running server: the
    // recount holds the writers' turn, for long on a large store.
    void update_schema();
    bool empty();  // no school at all
    // A page that answers from what it read, without writing, and promises
    // that what it read is stored (a save with nothing new) waits here
    // until that is on disk.
    virtual void wait_durable_reads() = 0;

    // What a thread does while it waits for the disk: the HTTP room gives
    // its turn at computing up for as long as the returned value lives.
    using WaitScope = std::function<std::shared_ptr<void>()>;
    void set_wait_scope(WaitScope scope) { wait_scope_ = std::move(scope); }
    std::shared_ptr<void> waiting() const { return wait_scope_ ? wait_scope_() : nullptr; }

protected:
    explicit Store(int max_connections) : max_(max_connections) {}
    virtual std::unique_ptr<Db> connect() = 0;
    // The tables, upgrades and triggers, and the recount, in one write.
    virtual void build_schema() = 0;
    // Whether a connection that failed may be used again (a lost one is not).
    virtual bool reusable(Db&) { return true; }

private:
    void give_back(std::unique_ptr<Db> db);

    int max_;
    int open_ = 0;
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<Db>> free_;
    WaitScope wait_scope_;
};

// A database by its address: "postgresql://user@host:port/db" (or
// "postgres://…") is PostgreSQL, anything else a SQLite file, created when
// missing. Throws StoreError when it cannot be opened.
std::unique_ptr<Store> open_store(const std::string& where, int max_connections);
bool is_postgres_address(const std::string& where);

}  // namespace velmora
