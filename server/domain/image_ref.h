#pragma once
// The names an answer's image goes by. The batch and the lookups hand out
// "<class>\<candidate>_<question>.txt"; the answer-sheet view names a piece
// "D:\web\cj\ks_img\<exam>_<subject>\<candidate>_<question>.txt". One reader
// and one writer for both, used by the access check and by every page, so
// the two can never place one reference differently.
//
// A candidate number may hold "_" (some schools number "2026_0101"); a
// question number never does, so the question is what follows the last "_".

#include "protocol/markers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::domain {

// The question number of a student's scanned objective sheet.
inline constexpr const char* kSheetQuestion = protocol::marker::objective_questions;

struct AnswerFile {
    std::string kh;  // candidate number
    std::string th;  // question number ("00": the objective sheet)
    bool sheet() const { return th == kSheetQuestion; }
};

struct ImageRef {
    std::int64_t class_id = 0;
    AnswerFile file;
};

struct PieceRef {
    std::int64_t exam = 0;
    std::int64_t subject = 0;
    AnswerFile file;
};

// "<candidate>_<question>.txt"; nullopt for anything else (a path, "..",
// a character outside letters, digits, "-", "_" and ".").
std::optional<AnswerFile> parse_answer_file(std::string_view name);
// "<class>\<candidate>_<question>.txt" with a positive class id.
std::optional<ImageRef> parse_image_ref(std::string_view ref);
// The answer-sheet view's record: its path up to the first ",".
std::optional<PieceRef> parse_piece_ref(std::string_view record);

std::string answer_file_name(const std::string& kh, const std::string& th);
std::string image_ref(std::int64_t class_id, const std::string& kh, const std::string& th);
std::string piece_ref(std::int64_t exam, std::int64_t subject, const std::string& kh, const std::string& th);

}  // namespace velmora::domain
