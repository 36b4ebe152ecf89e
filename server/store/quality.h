#pragma once
// What the marking-quality page reads, and the exam's anonymity setting.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {
class Db;
}

namespace velmora::store {

struct ExamRef {
    std::int64_t id = 0;
    std::string name;
};
// An exam by its id (all digits) or its exact name; none when no exam or
// several share the name.
std::optional<ExamRef> find_exam(Db& db, const std::string& id_or_name);
// Whether markers of the exam see no student names (the leaders always do).
void set_names_hidden(Db& db, std::int64_t exam, bool hidden);

}  // namespace velmora::store
