#pragma once
// The tables of the store, the triggers that keep the tallies and the open
// answers up to date whoever writes (pages, demo seeding, a test's SQL),
// and their recount from the tables, in either engine's dialect.

#include "store/db.h"

#include <string>
#include <vector>

namespace velmora {

std::string schema_sql(Engine engine);
std::string tally_triggers(Engine engine);
// Portable: counted afresh at every start, so a store written before the
// tallies existed, or changed by hand, starts right.
std::string recount_sql();
// Statements that bring a store made by an earlier version up to date; run
// after schema_sql, each on its own (a failure means it was done already).
std::vector<std::string> upgrades(Engine engine);

}  // namespace velmora
