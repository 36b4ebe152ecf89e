#pragma once
// Teachers' reports on answers: a faulty image, a wrong full mark, an
// excellent answer.

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {
class Db;
}

namespace velmora::store {

// Whether the result is one of the subject's, and the subject the exam's.
bool result_in_subject(Db& db, std::int64_t exam, std::int64_t subject, std::int64_t result);

struct FeedbackRow {
    std::string kind;  // "image", "full_mark" or "excellent"
    std::int64_t exam = 0, subject = 0;
    std::optional<std::int64_t> class_id;
    std::int64_t result = 0, teacher = 0;
    std::string teacher_name;  // as stored when the report was made
    std::string img_str;
    std::int64_t at = 0;
};
void add_feedback(Db& db, const FeedbackRow& row);

}  // namespace velmora::store
