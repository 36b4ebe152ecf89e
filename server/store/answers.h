#pragma once
// Where an uploaded answer's image lies in the image store.

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {
class Db;
}

namespace velmora::store {

struct AnswerImage {
    std::string path;  // relative to the image store, as recorded
    double full = 0;   // the question's full mark (a drawn demo answer shows it)
};

// Candidate `kh`'s uploaded answer to question `th` of the exam's subject;
// with `class_id`, only when the candidate is of that class.
std::optional<AnswerImage> answer_image(Db& db, std::int64_t exam, std::int64_t subject,
    std::optional<std::int64_t> class_id, const std::string& kh, const std::string& th);

}  // namespace velmora::store
