#include "store/sqlite/sqlite_store.h"

#include "store/schema.h"

#include <sqlite3.h>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <unordered_map>

namespace velmora {

namespace {

[[noreturn]] void fail(sqlite3* db, const std::string& what)
{
    throw StoreError(what + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

}  // namespace

// ---- statements and connections -----------------------------------------

namespace {

class SqliteStmt final : public StmtImpl {
public:
    SqliteStmt(sqlite3* db, sqlite3_stmt* s) : db_(db), s_(s) {}
    ~SqliteStmt() override { sqlite3_finalize(s_); }

    void bind_int(int i, std::int64_t v) override { check(sqlite3_bind_int64(s_, i, v)); }
    void bind_real(int i, double v) override { check(sqlite3_bind_double(s_, i, v)); }
    void bind_text(int i, std::string_view v) override
    {
        check(sqlite3_bind_text(s_, i, v.data(), int(v.size()), SQLITE_TRANSIENT));
    }
    void bind_null(int i) override { check(sqlite3_bind_null(s_, i)); }
    // The column's affinity turns the text into its type.
    void bind_literal(int i, std::string_view v) override { bind_text(i, v); }
    bool step() override
    {
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        fail(db_, "step");
    }
    std::int64_t i64(int col) const override { return sqlite3_column_int64(s_, col); }
    double real(int col) const override { return sqlite3_column_double(s_, col); }
    bool is_null(int col) const override { return sqlite3_column_type(s_, col) == SQLITE_NULL; }
    std::string text(int col) const override
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
        return p ? std::string(p, size_t(sqlite3_column_bytes(s_, col))) : std::string();
    }
    void reset() override
    {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            fail(db_, "bind");
    }
    sqlite3* db_;
    sqlite3_stmt* s_;
};

class SqliteDb final : public Db {
public:
    // `store`: its gate's lock is held by every write transaction of the
    // process, and its commits are made durable through it. Without one
    // (a tool reading a store) every commit syncs.
    SqliteDb(const std::string& path, SqliteStore* store) : store_(store)
    {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            const std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw StoreError("cannot open " + path + ": " + msg);
        }
        sqlite3_busy_timeout(db_, 10000);
        // WAL: readers never wait for the writer. NORMAL: a commit does not
        // sync by itself; commit() waits for the group sync instead, so an
        // answered save is still on disk before the reply leaves.
        exec("PRAGMA journal_mode=WAL");
        exec(store_ ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL");
        // Pages read through a mapping, not a system call each (costly on a
        // virtual machine), and a larger cache per connection.
        exec("PRAGMA mmap_size=1073741824");
        exec("PRAGMA cache_size=-16000");
        if (store_)
            sqlite3_wal_hook(
                db_,
                [](void* gate, sqlite3*, const char*, int frames) {
                    static_cast<WriteGate*>(gate)->durability.log_grew(frames);
                    return SQLITE_OK;
                },
                &store_->gate());
        exec("PRAGMA foreign_keys=ON");
    }
    ~SqliteDb() override
    {
        cache_.clear();
        sqlite3_close(db_);
    }

    Engine engine() const override { return Engine::Sqlite; }

    void exec(const std::string& sql) override
    {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            const std::string msg = err ? err : "error";
            sqlite3_free(err);
            throw StoreError(msg);
        }
    }

    Stmt prepare(const std::string& sql) override
    {
        auto it = cache_.find(sql);
        if (it == cache_.end()) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v3(db_, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr)
                != SQLITE_OK)
                fail(db_, "prepare");
            it = cache_.emplace(sql, std::make_unique<SqliteStmt>(db_, s)).first;
        }
        return Stmt(it->second.get());
    }

    int changes() const override { return sqlite3_changes(db_); }

private:
    // Writers take the write lock at the start (BEGIN IMMEDIATE). Within the
    // process they queue on the fair writers' lock first: SQLite's own busy
    // wait sleeps and retries, which makes the slowest saves much slower
    // under load.
    void begin(bool write) override
    {
        if (write && store_)
            writer_ = std::unique_lock(store_->gate().writers);
        try {
            exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
        } catch (...) {
            if (writer_.owns_lock())
                writer_.unlock();
            throw;
        }
    }

    void commit(bool synced) override
    {
        if (!writer_.owns_lock()) {
            try {
                exec("COMMIT");
            } catch (...) {
                rollback();
                throw;
            }
            return;
        }
        Durability& d = store_->gate().durability;
        d.committing();
        try {
            exec("COMMIT");
        } catch (...) {
            d.committed(false);
            rollback();
            throw;
        }
        const std::uint64_t n = d.committed(true);
        writer_.unlock();  // the next writer goes on while this one waits for the sync
        if (synced) {
            const auto aside = store_->waiting();  // waiting for the disk computes nothing
            d.wait(n);
        }
    }

    void rollback() noexcept override
    {
        if (!sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (writer_.owns_lock())
            writer_.unlock();
    }

    sqlite3* db_ = nullptr;
    SqliteStore* store_ = nullptr;
    std::unique_lock<FairMutex> writer_;
    std::unordered_map<std::string, std::unique_ptr<SqliteStmt>> cache_;
};

}  // namespace

// ---- FairMutex ----------------------------------------------------------

void FairMutex::lock()
{
    std::unique_lock lock(mu_);
    if (!held_) {
        held_ = true;
        return;
    }
    Waiter me;
    queue_.push_back(&me);
    me.cv.wait(lock, [&] { return me.ready; });
}

void FairMutex::unlock()
{
    std::lock_guard lock(mu_);
    if (queue_.empty()) {
        held_ = false;
        return;
    }
    // Handed straight to the first in line: nobody can slip in between.
    Waiter* next = queue_.front();
    queue_.pop_front();
    next->ready = true;
    next->cv.notify_one();
}

// ---- Durability ---------------------------------------------------------

namespace {

// A new connection knows nothing of the log until its first read: until
// then a checkpoint through it copies nothing and its log has no file.
sqlite3_file* open_log(sqlite3* db)
{
    sqlite3_file* log = nullptr;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log);
    if (!log || !log->pMethods) {
        if (sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
            return nullptr;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log);
    }
    return log && log->pMethods ? log : nullptr;
}

}  // namespace

Durability::Durability(std::string path, FairMutex& writers) : path_(std::move(path)), writers_(writers) {}

Durability::~Durability()
{
    {
        std::lock_guard lock(mu_);
        stopping_ = true;
    }
    checkpoint_cv_.notify_all();
    if (checkpointer_.joinable())
        checkpointer_.join();
    if (db_)
        sqlite3_close(db_);
}

void Durability::log_grew(int frames)
{
    if (frames < kCopyFrames)
        return;
    std::lock_guard lock(mu_);
    if (checkpoint_due_ || stopping_)
        return;
    checkpoint_due_ = true;
    if (!checkpointer_.joinable())
        checkpointer_ = std::thread([this] { checkpoints(); });
    checkpoint_cv_.notify_one();
}

void Durability::checkpoints()
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK
        || !open_log(db)) {
        sqlite3_close(db);
        db = nullptr;
    }
    // RESTART waits this long for readers still in the log, with the
    // writers stopped: a long report must not hold up every save.
    if (db)
        sqlite3_busy_timeout(db, 100);
    std::unique_lock lock(mu_);
    for (;;) {
        checkpoint_cv_.wait(lock, [&] { return checkpoint_due_ || stopping_; });
        if (stopping_)
            break;
        checkpoint_due_ = false;
        lock.unlock();
        if (db)
            copy_log(db);
        lock.lock();
    }
    lock.unlock();
    sqlite3_close(db);
}

void Durability::copy_log(sqlite3* db)
{
    // PASSIVE: copies what no reader still needs, never waits for writers
    // or readers; what is left goes with the next one.
    int log = 0, copied = 0;
    if (sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &copied) != SQLITE_OK)
        return;
    if (log < kRestartFrames) {
        restart_at_ = kRestartFrames;
        return;
    }
    if (log < restart_at_)
        return;
    // The log has not started over for long (writers that never pause
    // always begin before a copy has caught up): with their lock held no frame
    // is added, RESTART copies the rest and waits for the readers of the
    // log, and the next writer starts it from the beginning.
    std::lock_guard hold(writers_);
    // A reader that stayed longer than the wait (a large report) is not
    // waited for again before the log has grown by another copy's length.
    restart_at_ = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_RESTART, nullptr, nullptr) == SQLITE_OK
        ? kRestartFrames
        : log + kCopyFrames;
}

void Durability::committing()
{
    std::lock_guard lock(mu_);
    in_commit_ = true;
}

std::uint64_t Durability::committed(bool done)
{
    std::lock_guard lock(mu_);
    in_commit_ = false;
    if (done)
        ++committed_;
    return committed_;
}

std::uint64_t Durability::visible()
{
    std::lock_guard lock(mu_);
    return committed_ + (in_commit_ ? 1 : 0);
}

void Durability::wait(std::uint64_t n)
{
    std::unique_lock lock(mu_);
    while (synced_ < n) {
        if (syncing_) {
            cv_.wait(lock);
            continue;
        }
        // Everything committed so far goes to disk with this one sync; a
        // commit under way is not counted, it waits for the next.
        syncing_ = true;
        const std::uint64_t covers = committed_;
        lock.unlock();
        bool ok = true;
        try {
            sync_log();
        } catch (...) {
            ok = false;
        }
        lock.lock();
        syncing_ = false;
        if (ok)
            synced_ = std::max(synced_, covers);
        cv_.notify_all();
        if (!ok)
            throw StoreError("cannot sync the database log to disk");
    }
}

// A sync of the log file through SQLite's own file object: one fsync
// covers the frames every connection has written.
void Durability::sync_log()
{
    if (!db_) {
        if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
            fail(nullptr, "open for syncing");
        }
    }
    sqlite3_file* log = open_log(db_);
    if (!log)
        fail(db_, "no log to sync");
    if (log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) != SQLITE_OK)
        fail(db_, "sync");
}

// ---- the store ------------------------------------------------------------

SqliteStore::SqliteStore(std::string path, int max_connections)
    : Store(max_connections), path_(std::move(path)), gate_(path_)
{
    // A new database is its owner's only; SQLite creates the WAL and the
    // shared-memory file with the mode of the database file.
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

SqliteStore::~SqliteStore() = default;

std::unique_ptr<Db> SqliteStore::connect() { return std::make_unique<SqliteDb>(path_, this); }

void SqliteStore::wait_durable_reads()
{
    const auto aside = waiting();
    gate_.durability.wait(gate_.durability.visible());
}

void SqliteStore::build_schema()
{
    auto db = acquire();
    Tx tx(*db, Tx::Write);
    db->exec(schema_sql(Engine::Sqlite));
    for (const std::string& sql : upgrades(Engine::Sqlite)) {
        try {
            db->exec(sql);
        } catch (const StoreError&) {
        }
    }
    db->exec(tally_triggers(Engine::Sqlite));
    db->exec(recount_sql());
    tx.commit();
}

}  // namespace velmora
