#include "store/postgres/pg_store.h"

#include "store/schema.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace velmora {

namespace {

// Type oids of the values we bind (pg_type.h).
constexpr Oid kInt8 = 20, kFloat8 = 701, kText = 25;

// One lock for every writer of every server process: a writer holds it
// from its first statement to its commit, as SQLite's write lock is held.
// Sent with the BEGIN, in one round trip.
constexpr char kBeginWriter[] = "BEGIN; SELECT pg_advisory_xact_lock(4711)";

// libpq's messages run over lines ("...refused\n\tIs the server running
// ..."): one line for the log and the console.
std::string one_line(std::string msg)
{
    std::string out;
    bool blank = false;
    for (char c : msg) {
        const bool space = c == '\n' || c == '\t' || c == '\r' || c == ' ';
        if (space) {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// A connection that is gone, or a server shutting down, is the database
// being unavailable; anything else is an error of the statement.
[[noreturn]] void fail(PGconn* conn, const PGresult* res, const std::string& what)
{
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const std::string msg = one_line(what + ": " + (res ? PQresultErrorMessage(res) : PQerrorMessage(conn)));
    const bool gone = PQstatus(conn) != CONNECTION_OK
        || (state && (std::strncmp(state, "08", 2) == 0 || std::strncmp(state, "57P", 3) == 0));
    if (gone)
        throw StoreUnavailable(msg);
    throw StoreError(msg);
}

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

class PgDb;

class PgStmt final : public StmtImpl {
public:
    PgStmt(PgDb& db, std::string sql) : db_(db), sql_(std::move(sql)) {}

    void bind_int(int i, std::int64_t v) override { set(i, std::to_string(v), kInt8); }
    void bind_real(int i, double v) override
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.17g", v);
        set(i, buf, kFloat8);
    }
    void bind_text(int i, std::string_view v) override { set(i, std::string(v), kText); }
    void bind_null(int i) override
    {
        grow(i);
        nulls_[size_t(i - 1)] = true;
        types_[size_t(i - 1)] = 0;
    }
    void bind_literal(int i, std::string_view v) override { set(i, std::string(v), 0); }  // the column's type
    bool step() override;
    std::int64_t i64(int col) const override
    {
        const char* v = PQgetvalue(res_.get(), row_, col);
        if (v[0] == 't' && v[1] == 0)
            return 1;  // a truth
        if (v[0] == 'f' && v[1] == 0)
            return 0;
        if (std::strchr(v, '.') || std::strchr(v, 'e'))
            return std::int64_t(std::strtod(v, nullptr));
        return std::strtoll(v, nullptr, 10);
    }
    double real(int col) const override
    {
        const char* v = PQgetvalue(res_.get(), row_, col);
        if (v[0] == 't' && v[1] == 0)
            return 1;
        if (v[0] == 'f' && v[1] == 0)
            return 0;
        return std::strtod(v, nullptr);
    }
    std::string text(int col) const override
    {
        return std::string(PQgetvalue(res_.get(), row_, col), size_t(PQgetlength(res_.get(), row_, col)));
    }
    bool is_null(int col) const override { return PQgetisnull(res_.get(), row_, col) != 0; }
    void reset() override
    {
        res_.reset();
        row_ = -1;
        values_.clear();
        nulls_.clear();
        types_.clear();
    }

private:
    void grow(int i)
    {
        if (size_t(i) > values_.size()) {
            values_.resize(size_t(i));
            nulls_.resize(size_t(i), false);
            types_.resize(size_t(i), 0);
        }
    }
    void set(int i, std::string v, Oid type)
    {
        grow(i);
        values_[size_t(i - 1)] = std::move(v);
        nulls_[size_t(i - 1)] = false;
        types_[size_t(i - 1)] = type;
    }

    PgDb& db_;
    std::string sql_;
    std::vector<std::string> values_;
    std::vector<bool> nulls_;
    std::vector<Oid> types_;
    Result res_;
    int row_ = -1;
};

class PgDb final : public Db {
public:
    explicit PgDb(const std::string& address)
    {
        conn_ = PQconnectdb(address.c_str());
        if (PQstatus(conn_) != CONNECTION_OK) {
            const std::string msg = one_line(PQerrorMessage(conn_));
            PQfinish(conn_);
            conn_ = nullptr;
            throw StoreUnavailable("cannot connect to " + address + ": " + msg);
        }
        exec("SET client_min_messages = warning");
    }
    ~PgDb() override
    {
        cache_.clear();
        PQfinish(conn_);
    }

    Engine engine() const override { return Engine::Postgres; }
    bool healthy() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

    void exec(const std::string& sql) override
    {
        Result r(PQexec(conn_, sql.c_str()));
        const auto st = PQresultStatus(r.get());
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            fail(conn_, r.get(), "exec");
        changes_ = std::atoi(PQcmdTuples(r.get()));
    }

    Stmt prepare(const std::string& sql) override
    {
        auto it = cache_.find(sql);
        if (it == cache_.end())
            it = cache_.emplace(sql, std::make_unique<PgStmt>(*this, postgres_sql(sql))).first;
        return Stmt(it->second.get());
    }

    int changes() const override { return changes_; }

    // Runs a statement, prepared on this connection once for each set of
    // bound types (the types are what PostgreSQL plans the statement for).
    Result run(const std::string& sql, const std::vector<std::string>& values, const std::vector<bool>& nulls,
        const std::vector<Oid>& types)
    {
        std::string key = sql;
        key += '\0';
        for (Oid t : types)
            key += std::to_string(t) + ",";
        auto it = prepared_.find(key);
        if (it == prepared_.end()) {
            const std::string name = "s" + std::to_string(prepared_.size() + 1);
            Result p(PQprepare(conn_, name.c_str(), sql.c_str(), int(types.size()), types.data()));
            if (PQresultStatus(p.get()) != PGRES_COMMAND_OK)
                fail(conn_, p.get(), "prepare");
            it = prepared_.emplace(key, name).first;
        }
        std::vector<const char*> ptrs(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            ptrs[i] = nulls[i] ? nullptr : values[i].c_str();
        Result r(PQexecPrepared(conn_, it->second.c_str(), int(ptrs.size()), ptrs.data(), nullptr, nullptr, 0));
        const auto st = PQresultStatus(r.get());
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            fail(conn_, r.get(), "statement");
        changes_ = std::atoi(PQcmdTuples(r.get()));
        return r;
    }

private:
    void begin(bool write) override
    {
        // A reader sees one moment, as in SQLite; a writer waits for the
        // writers' lock first.
        writing_ = write;
        try {
            exec(write ? kBeginWriter : "BEGIN ISOLATION LEVEL REPEATABLE READ");
        } catch (...) {
            rollback();
            throw;
        }
    }

    void commit(bool synced) override
    {
        try {
            // The writers' lock is held until the commit ends: a commit that
            // waited for the disk would keep every other writer waiting for
            // it too. So the commit does not wait, and a synced one then
            // waits for the log outside the lock, where the waits of several
            // writers share one flush (group commit): a transaction that
            // takes an id writes a commit record and, with synchronous_commit
            // on, returns once the log up to it, and so our commit before it,
            // is on disk. One round trip: the server runs the statements in
            // order, and the lock goes with the first COMMIT.
            if (!writing_)
                exec("COMMIT");
            else if (!synced)
                exec("SET LOCAL synchronous_commit = off; COMMIT");
            else
                exec("SET LOCAL synchronous_commit = off; COMMIT; BEGIN; SELECT txid_current(); COMMIT");
        } catch (...) {
            rollback();
            throw;
        }
    }

    void rollback() noexcept override
    {
        if (!healthy())
            return;
        if (PQtransactionStatus(conn_) == PQTRANS_IDLE)
            return;
        PQclear(PQexec(conn_, "ROLLBACK"));
    }

    PGconn* conn_ = nullptr;
    int changes_ = 0;
    bool writing_ = false;
    std::unordered_map<std::string, std::unique_ptr<PgStmt>> cache_;
    std::unordered_map<std::string, std::string> prepared_;
};

bool PgStmt::step()
{
    if (!res_) {
        res_ = db_.run(sql_, values_, nulls_, types_);
        row_ = -1;
    }
    if (PQresultStatus(res_.get()) != PGRES_TUPLES_OK)
        return false;
    ++row_;
    return row_ < PQntuples(res_.get());
}

}  // namespace

std::string postgres_sql(const std::string& sql)
{
    std::string out;
    out.reserve(sql.size() + 16);
    int highest = 0;
    bool quoted = false;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'')
            quoted = !quoted;
        if (quoted || c != '?') {
            if (!quoted && (c == 'i' || c == 'I') && sql.compare(i, 6, "instr(") == 0
                && (i == 0 || !(std::isalnum((unsigned char)sql[i - 1]) || sql[i - 1] == '_'))) {
                out += "strpos(";
                i += 5;
                continue;
            }
            out += c;
            continue;
        }
        size_t j = i + 1;
        int n = 0;
        while (j < sql.size() && std::isdigit((unsigned char)sql[j]))
            n = n * 10 + (sql[j++] - '0');
        if (j == i + 1)
            n = highest + 1;  // a bare "?" takes the next number
        highest = std::max(highest, n);
        out += "$" + std::to_string(n);
        i = j - 1;
    }
    return out;
}

PgStore::PgStore(std::string address, int max_connections) : Store(max_connections), address_(std::move(address))
{
    acquire();  // reached at once, or a clear failure now
}

PgStore::~PgStore() = default;

std::unique_ptr<Db> PgStore::connect() { return std::make_unique<PgDb>(address_); }

bool PgStore::reusable(Db& db) { return static_cast<PgDb&>(db).healthy(); }

std::string PgStore::schema_sql() { return velmora::schema_sql(Engine::Postgres) + tally_triggers(Engine::Postgres); }

void PgStore::build_schema()
{
    auto db = acquire();
    Tx tx(*db, Tx::Write);
    db->exec(velmora::schema_sql(Engine::Postgres));
    for (const std::string& sql : upgrades(Engine::Postgres))
        db->exec(sql);
    db->exec(tally_triggers(Engine::Postgres));
    db->exec(recount_sql());
    tx.commit();
}

}  // namespace velmora
