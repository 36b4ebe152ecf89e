#pragma once
// Sessions as the store keeps them: by the digest of their token, never the
// token itself.

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {
class Db;
}

namespace velmora::store {

// Ends every session unused since `idle_before` or started before
// `started_before`.
void end_stale_sessions(Db& db, std::int64_t idle_before, std::int64_t started_before);
// Ends the teacher's sessions but the `keep` newest.
void keep_newest_sessions(Db& db, std::int64_t teacher, int keep);
// A new session, the teacher's newest.
void add_session(Db& db, const std::string& token_hash, std::int64_t teacher, std::int64_t now);

struct SessionRow {
    std::int64_t teacher = 0, school = 0;
    std::int64_t last_used = 0, created_at = 0;
};
std::optional<SessionRow> find_session(Db& db, const std::string& token_hash);
void touch_session(Db& db, const std::string& token_hash, std::int64_t now);
void end_session(Db& db, const std::string& token_hash);
// Ends every session of a teacher: how many there were.
int end_sessions_of(Db& db, std::int64_t teacher);

}  // namespace velmora::store
