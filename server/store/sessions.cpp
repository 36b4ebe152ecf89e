/*
 * Sessions are stored by token digest, and each teacher's sessions get a rising counter `n` so the
 * newest can be told apart. A lookup joins in the teacher's school, a touch moves `last_used`, and
 * the deletes end sessions by age, by rank, by token or by teacher.
 */
#include "store/sessions.h"

#include "store/db.h"

namespace velmora::store {

void end_stale_sessions(Db& db, std::int64_t idle_before, std::int64_t started_before)
{
    db.run("DELETE FROM sessions WHERE last_used < ? OR created_at < ?", idle_before, started_before);
}

void keep_newest_sessions(Db& db, std::int64_t teacher, int keep)
{
    // Keeps the `keep` rows of highest `n`: with n from 1 to 5 and keep 3, sessions 1 and 2 go.
    db.run("DELETE FROM sessions WHERE teacher_id = ?1 AND token_hash NOT IN (SELECT token_hash FROM sessions "
           "WHERE teacher_id = ?1 ORDER BY n DESC LIMIT ?2)",
        teacher, keep);
}

void add_session(Db& db, const std::string& token_hash, std::int64_t teacher, std::int64_t now)
{
    // `n` is one past the teacher's highest, or 1 when the teacher has none.
    db.run("INSERT INTO sessions(token_hash, teacher_id, created_at, last_used, n) "
           "VALUES(?1, ?2, ?3, ?3, (SELECT COALESCE(MAX(n), 0) + 1 FROM sessions WHERE teacher_id = ?2))",
        token_hash, teacher, now);
}

std::optional<SessionRow> find_session(Db& db, const std::string& token_hash)
{
    Stmt s = db.prepare("SELECT s.teacher_id, t.school_id, s.last_used, s.created_at FROM sessions s "
                        "JOIN teachers t ON t.id = s.teacher_id WHERE s.token_hash = ?");
    s.args(token_hash);
    // A token with no row finds nothing, and so does one whose teacher row is gone, since the join
    // is an inner join.
    if (!s.step())
        return std::nullopt;
    return SessionRow {s.i64(0), s.i64(1), s.i64(2), s.i64(3)};
}

void touch_session(Db& db, const std::string& token_hash, std::int64_t now)
{
    db.run("UPDATE sessions SET last_used = ? WHERE token_hash = ?", now, token_hash);
}

void end_session(Db& db, const std::string& token_hash)
{
    db.run("DELETE FROM sessions WHERE token_hash = ?", token_hash);
}

int end_sessions_of(Db& db, std::int64_t teacher)
{
    db.run("DELETE FROM sessions WHERE teacher_id = ?", teacher);
    return db.changes();
}

}  // namespace velmora::store
