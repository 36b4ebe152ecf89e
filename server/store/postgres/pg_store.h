#pragma once
// The PostgreSQL engine, for a joint exam served by several server
// processes over one database. Connections come from a pool, statements are
// prepared once per connection with the types they are first bound with,
// and a writer takes a transaction lock shared by every process, so no two
// writers interleave anywhere: no answer is handed to two teachers, and a
// commit is durable (synchronous_commit) before its page answers.

#include "store/db.h"

#include <string>

namespace velmora {

class PgStore final : public Store {
public:
    // `address`: "postgresql://user@host:port/db". Connects once at once,
    // so a database that cannot be reached fails here (StoreUnavailable).
    PgStore(std::string address, int max_connections);
    ~PgStore() override;

    Engine engine() const override { return Engine::Postgres; }
    void wait_durable_reads() override {}  // every commit a reader can see is durable

    // The SQL of the schema and its triggers, for tools and tests.
    static std::string schema_sql();

protected:
    void build_schema() override;
    std::unique_ptr<Db> connect() override;
    bool reusable(Db& db) override;

private:
    std::string address_;
};

// "?", "?N" to "$N"; instr() to strpos(). Quoted text is left as it is.
std::string postgres_sql(const std::string& sql);

}  // namespace velmora
