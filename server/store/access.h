#pragma once
// The rights the access check asks of the store. Each answers false for
// what it cannot place: no such exam, subject or answer.

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {
class Db;
}

namespace velmora::store {

// Whether the teacher leads the subject, a subject of the exam.
bool leads(Db& db, std::int64_t exam, std::int64_t subject, std::int64_t teacher);

// Whether the teacher may see candidate `kh`'s answer to question `th`: it
// is in their work (their question or class), they lead its subject, or it
// was handed to or scored by them.
bool may_see_answer(Db& db, std::int64_t exam, std::int64_t subject, const std::string& kh, const std::string& th,
    std::int64_t teacher);

// Whether the exam is there and the school does not sit it.
bool exam_not_sat_by(Db& db, std::int64_t exam, std::int64_t school);

// Whether a result is within the teacher's reach: one of its answers was
// handed to or scored by them, or they lead its subject.
bool reaches_result(Db& db, std::int64_t result, std::int64_t teacher);

// The school of candidate `kh` with a result in the subject.
std::optional<std::int64_t> candidate_school(Db& db, const std::string& kh, std::int64_t subject);

}  // namespace velmora::store
