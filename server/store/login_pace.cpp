/*
 * Keeps one login_pace row per key: it is read, upserted whole or deleted. Pruning drops only rows
 * whose wait has ended and whose last update is over a day old.
 */
#include "store/login_pace.h"

namespace velmora::store {

std::optional<PaceRow> pace_row(Db& db, const std::string& key)
{
    Stmt s = db.prepare("SELECT wrong, until, last FROM login_pace WHERE key = ?");
    s.args(key);
    if (!s.step())
        return std::nullopt;
    return PaceRow {s.real(0), s.i64(1), s.i64(2)};
}

void keep_pace_row(Db& db, const std::string& key, const PaceRow& row)
{
    db.run("INSERT INTO login_pace(key, wrong, until, last) VALUES(?1, ?2, ?3, ?4) ON CONFLICT(key) DO UPDATE SET "
           "wrong = excluded.wrong, until = excluded.until, last = excluded.last",
        key, row.wrong, row.until, row.last);
}

void forget_pace_row(Db& db, const std::string& key) { db.run("DELETE FROM login_pace WHERE key = ?", key); }

void prune_pace_rows(Db& db, std::int64_t now)
{
    // With now = 100000, a row goes only if until <= 100000 and last < 13600.
    db.run("DELETE FROM login_pace WHERE until <= ?1 AND last < ?2", now, now - 24 * 3600);
}

}  // namespace velmora::store
