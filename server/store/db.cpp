#include "store/db.h"

#include "store/sqlite/sqlite_store.h"

#ifdef VELMORA_WITH_POSTGRES
#include "store/postgres/pg_store.h"
#endif

namespace velmora {

Store::Handle Store::acquire()
{
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return !free_.empty() || open_ < max_; });
    if (!free_.empty()) {
        auto db = std::move(free_.back());
        free_.pop_back();
        return Handle(*this, std::move(db));
    }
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

bool Store::empty()
{
    auto db = acquire();
    return db->count("SELECT COUNT(*) FROM schools") == 0;
}

bool is_postgres_address(const std::string& where)
{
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
