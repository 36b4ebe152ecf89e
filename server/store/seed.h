#pragma once
// Filling a database with an exam: what the demo school is made of, and
// what tests start from. Runs inside the caller's write transaction.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora {
class Db;
}

namespace velmora::store::seed {

// Runs `fill`, which writes many rows, with the tallies' triggers off, then
// counts the tallies afresh and puts the triggers back, all inside the
// caller's write transaction (a failure leaves the triggers as they were).
// Other writers wait until it commits.
void bulk(Db& db, const std::function<void()>& fill);

bool any_school(Db& db);
std::int64_t add_school(Db& db, const std::string& name, const std::string& initials);
std::int64_t add_teacher(Db& db, std::int64_t school, const std::string& name, const std::string& initials,
    const std::string& password_digest);
std::int64_t add_exam(Db& db, const std::string& name, int state, bool hide_name, std::int64_t created_at);
void add_exam_school(Db& db, std::int64_t exam, std::int64_t school);
std::int64_t add_subject(Db& db, std::int64_t exam, const std::string& name, int sort);
void add_leader(Db& db, std::int64_t subject, std::int64_t teacher);

struct SheetRegionRow {
    std::int64_t subject = 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, layout = 0;
    std::string numbers;  // question numbers joined by "|"
    int sort = 0;
};
void add_sheet_region(Db& db, const SheetRegionRow& r);

struct QuestionSeed {
    std::int64_t subject = 0;
    std::string number;
    double full = 0;
    bool objective = false;
    std::string kind, options, key;
    double partial = 0;
    int sort = 0;
    double step = 1;  // the scores a marker may give: multiples of it
};
std::int64_t add_question(Db& db, const QuestionSeed& q);
std::optional<std::int64_t> question_id(Db& db, std::int64_t subject, const std::string& number);

std::int64_t add_class(Db& db, std::int64_t school, const std::string& name);
std::int64_t add_student(Db& db, std::int64_t class_id, const std::string& kh, const std::string& name);
struct StudentRow {
    std::int64_t id = 0, class_id = 0;
    std::string kh;
};
// Every student, by class and candidate number.
std::vector<StudentRow> students(Db& db);

std::int64_t add_result(Db& db, std::int64_t subject, std::int64_t student, const std::string& objective_answers,
    const std::string& sheet_image = {});
struct ResultRow {
    std::string kh;
    std::int64_t subject = 0;
    std::string objective_answers;
    std::int64_t result = 0;
};
// Every result with its student's candidate number, by subject.
std::vector<ResultRow> results(Db& db);
void add_answer(Db& db, std::int64_t result, std::int64_t question, const std::string& image);
// Gives `result` the answers (question and image) of `twin`.
void copy_answers(Db& db, std::int64_t result, std::int64_t twin);

void assign_question(Db& db, std::int64_t subject, std::int64_t teacher, std::int64_t question);
void assign_class(Db& db, std::int64_t subject, std::int64_t teacher, std::int64_t class_id);

struct AnswerRow {
    std::int64_t answer = 0;
    double full = 0;
    std::int64_t result = 0, subject = 0, class_id = 0;
    std::string kh, number;
    // The teacher assigned it first, by its question or by its class: of a
    // double-marked question the one who marks first (its class's teacher,
    // when helpers were added to the question later).
    std::optional<std::int64_t> marker;
};
// Every answer, by id.
std::vector<AnswerRow> answers(Db& db);

// A score as a marker's save leaves it, with its line in the score log.
void add_score(Db& db, std::int64_t answer, std::int64_t teacher, double score, std::int64_t at);
// A score without a log line, unless the answer has one already.
void add_score_unless_scored(Db& db, std::int64_t answer, std::int64_t teacher, double score, std::int64_t at);

// Many rows in few statements, for loads of a whole exam: each statement
// carries a few hundred rows, so a load is not one round trip per row.
struct StudentSeed {
    std::int64_t class_id = 0;
    std::string kh, name;
};
// Adds the students; the ids of every student by candidate number.
std::map<std::string, std::int64_t> add_students(Db& db, const std::vector<StudentSeed>& students);
struct ResultSeed {
    std::int64_t subject = 0, student = 0;
    std::string objective_answers;
    std::int64_t twin = 0;  // the result whose answers (questions and images) it is given
};
void add_results_like(Db& db, const std::vector<ResultSeed>& results);
struct ScoreSeed {
    std::int64_t answer = 0, teacher = 0;
    double score = 0;
    std::int64_t at = 0;
};
// Scores without a log line, each unless its answer has one already.
void add_scores_unless_scored(Db& db, const std::vector<ScoreSeed>& scores);

void set_meta(Db& db, const std::string& key, const std::string& value);
bool has_meta(Db& db, const std::string& key);
bool meta_is(Db& db, const std::string& key, const std::string& value);

}  // namespace velmora::store::seed
