#pragma once
// The sheet layout as the store keeps it.

#include "domain/sheet_layout.h"

#include <cstdint>
#include <vector>

namespace velmora {

class Db;

// The subject's blocks in their order, each with its questions' kind,
// options and marks. Empty when the subject has none.
std::vector<SheetRegion> load_sheet_regions(Db& db, std::int64_t subject);

}  // namespace velmora
