/*
 * Implements the engine-independent parts of Store: a bounded connection pool, schema creation
 * with its version stamp, and choosing an engine from an address. acquire and give_back share
 * free_, open_ and cv_ under mu_, so open connections never exceed max_. create_schema stamps meta
 * with a hash of all the schema SQL, which update_schema compares so it can skip rebuilding a
 * store that is already current.
 */
#include "store/db.h"

#include "store/schema.h"
#include "store/sqlite/sqlite_store.h"

#include <cstdio>

#ifdef VELMORA_WITH_POSTGRES
#include "store/postgres/pg_store.h"
#endif

namespace velmora {

Store::Handle Store::acquire()
{
    std::unique_lock lock(mu_);
    // Waits until an idle connection exists or another may be opened; give_back's notify wakes it.
    cv_.wait(lock, [&] { return !free_.empty() || open_ < max_; });
    if (!free_.empty()) {
        auto db = std::move(free_.back());
        free_.pop_back();
        return Handle(*this, std::move(db));
    }
    // The slot is counted before connecting and the lock is released, so a slow connect does not
    // block others; a failed connect gives the slot back and wakes a waiter.
    ++open_;
    lock.unlock();
    try {
        return Handle(*this, connect());
    } catch (...) {
        std::lock_guard again(mu_);
        --open_;
        cv_.notify_one();
        throw;
    }
}

void Store::give_back(std::unique_ptr<Db> db)
{
    if (!db)
        return;
    // reusable is asked outside the lock; a dropped connection frees its slot so a later acquire
    // can open a fresh one.
    const bool keep = reusable(*db);
    if (!keep)
        db.reset();  // a lost connection is closed; the next acquire opens a new one
    std::lock_guard lock(mu_);
    if (keep)
        free_.push_back(std::move(db));
    else
        --open_;
    cv_.notify_one();
}

namespace {

// Names the schema, its upgrades, triggers and recount as this build has
// them (FNV-1a, the same on every platform): a store noted with another
// name was made by another version.
std::string schema_name(Engine engine)
{
    // Any change to the schema, triggers, recount or an upgrade's text changes the 16-hex-digit
    // name.
    std::string all = schema_sql(engine) + tally_triggers(engine) + recount_sql();
    for (const std::string& sql : upgrades(engine))
        all += sql;
    std::uint64_t h = 14695981039346656037ull;
    for (const unsigned char c : all)
        h = (h ^ c) * 1099511628211ull;
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

}  // namespace

void Store::create_schema()
{
    build_schema();
    auto db = acquire();
    Tx tx(*db, Tx::Write);
    // The upsert keeps a single schema row and overwrites an older name.
    db->run("INSERT INTO meta(key, value) VALUES('schema', ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
        schema_name(engine()));
    tx.commit();
}

void Store::update_schema()
{
    try {
        auto db = acquire();
        Tx tx(*db, Tx::Read);
        Stmt s = db->prepare("SELECT value FROM meta WHERE key = 'schema'");
        // A matching name returns early; a missing row, a different name or a failed read falls
        // through to a full create_schema.
        if (s.step() && s.text(0) == schema_name(engine()))
            return;
    } catch (const StoreError&) {
        // No meta table: a new store.
    }
    create_schema();
}

bool Store::empty()
{
    auto db = acquire();
    return db->count("SELECT COUNT(*) FROM schools") == 0;
}

bool is_postgres_address(const std::string& where)
{
    // rfind at position 0 tests for a prefix only.
    return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Store> open_store(const std::string& where, int max_connections)
{
    if (is_postgres_address(where)) {
#ifdef VELMORA_WITH_POSTGRES
        return std::make_unique<PgStore>(where, max_connections);
#else
        throw StoreError("this server was built without PostgreSQL");
#endif
    }
    return std::make_unique<SqliteStore>(where, max_connections);
}

}  // namespace velmora
