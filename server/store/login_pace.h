#pragma once
// The counts of password guessing, kept in the database so that every
// server process over it paces the same guesser alike.

#include "store/db.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velmora::store {

struct PaceRow {
    double wrong = 0;        // wrong tries, less those forgiven
    std::int64_t until = 0;  // no try before
    std::int64_t last = 0;   // when `wrong` was last brought up to date
};

std::optional<PaceRow> pace_row(Db& db, const std::string& key);
void keep_pace_row(Db& db, const std::string& key, const PaceRow& row);
void forget_pace_row(Db& db, const std::string& key);
// Rows nobody waits on and quiet for a day.
void prune_pace_rows(Db& db, std::int64_t now);

}  // namespace velmora::store
