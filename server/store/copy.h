#pragma once
// Copies a whole store into an empty one of another engine (a school that
// started with one SQLite file moves up to PostgreSQL): every table in one
// transaction, ids kept, the tallies counted afresh in the new store.

#include "store/db.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

struct CopiedTable {
    std::string name;
    std::int64_t rows = 0;   // copied
    std::int64_t there = 0;  // counted in the new store afterwards
};

// Throws StoreError when `to` holds data already or a row cannot be copied
// (nothing is then copied).
std::vector<CopiedTable> copy_store(Store& from, Store& to);

}  // namespace velmora
