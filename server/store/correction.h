#pragma once
// The subject leader's corrections: one student's answers and scores, the
// corrections made to them and who made them, and the student's scanned
// objective sheet.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace velmora {
class Db;
}

namespace velmora::store {

// A student with a result in the subject, of the school.
struct StudentResult {
    std::string name;
    std::int64_t class_id = 0, school = 0, result = 0;
    std::string objective_answers;
};
std::optional<StudentResult> student_result(Db& db, const std::string& kh, std::int64_t school, std::int64_t subject);

// Candidate `kh`'s answer to the subject's subjective question `th`.
struct SubjectiveAnswer {
    std::int64_t answer = 0;
    std::string number;
};
std::optional<SubjectiveAnswer> subjective_answer(
    Db& db, const std::string& kh, std::int64_t subject, const std::string& th);

// An answer's score, its marker and, once corrected, the last to correct it.
struct ScoreOfAnswer {
    double score = 0;
    std::string marker;
    std::optional<std::string> corrector;
};
std::optional<ScoreOfAnswer> score_of_answer(Db& db, std::int64_t answer);

// Who gave each marked written answer of the result its score, by question
// number, as the answer sheet names them: the markers in the order they
// marked ("张明、李华"), then the leader who corrected the final
// (" 修改:陈静") or arbitrated it (" 仲裁:陈静"); the leader alone when
// the leader settled an answer nobody marked.
std::map<std::string, std::string> marker_lines(Db& db, std::int64_t result);

// Logs a correction of an answer's score (`before` nullopt: it had none).
void add_correction(
    Db& db, std::int64_t answer, std::int64_t teacher, std::optional<double> before, double after, std::int64_t now);

// ---- the objective answers ---------------------------------------------------

// The result's objective answers, when it is one of the subject's.
std::optional<std::string> objective_answers(Db& db, std::int64_t result, std::int64_t subject);
void set_objective_answers(Db& db, std::int64_t result, const std::string& answers);

struct ObjectiveCorrection {
    std::int64_t result = 0, teacher = 0;
    std::string old_answers, new_answers;
    double old_score = 0, new_score = 0;
    std::int64_t at = 0;
};
void add_objective_correction(Db& db, const ObjectiveCorrection& c);
// The name of the last teacher to correct the result's objective answers.
std::optional<std::string> last_objective_corrector(Db& db, std::int64_t result);
// The answers as they were scanned: before the first correction, if any.
std::string scanned_answers(Db& db, std::int64_t result, const std::string& current);

// A student's scanned objective sheet, as recorded with their result.
struct SheetOfRecord {
    std::int64_t result = 0;
    std::string image;  // relative to the image store; may be empty
    std::string objective_answers;
};
std::optional<SheetOfRecord> sheet_of_record(
    Db& db, std::int64_t exam, std::int64_t subject, std::int64_t class_id, const std::string& kh);

}  // namespace velmora::store
