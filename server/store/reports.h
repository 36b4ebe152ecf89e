#pragma once
// What the report pages are computed from, within a scope: a subject
// leader sees every school, any other teacher one school.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {
class Db;
}

namespace velmora::store {

struct ReportScope {
    std::int64_t subject = 0;
    bool all_schools = false;
    std::int64_t school = 0;  // when not all
};

struct ReportStudent {
    std::int64_t result = 0, student = 0;
    std::string kh, name, class_name;
    std::int64_t class_id = 0;
    std::string objective_answers;
    // The written answers: how many, how many marked, the sum of the marks.
    std::int64_t answers = 0, marked = 0;
    double written = 0;
};
// The students with a result in the subject, by class and candidate number,
// each with the sums of their written answers as the store keeps them, so
// a page of totals reads no answer or score of its own.
std::vector<ReportStudent> report_students(Db& db, const ReportScope& scope);

// Moves whenever the students a report lists, their classes, objective
// answers or the subject's questions may have changed: a list made at one
// version is good while the version stays.
std::int64_t roster_version(Db& db);

// The kept sums of the written answers of results `first` to `last` (ids),
// of whatever subject: a page that has its students reads only these.
struct WrittenTotal {
    std::int64_t result = 0, answers = 0, marked = 0;
    double written = 0;
};
std::vector<WrittenTotal> written_totals(Db& db, std::int64_t first, std::int64_t last);

struct ScoreCell {
    std::int64_t result = 0, question = 0;
    double score = 0;
};
// Every marked score of the subject's written questions, of any school.
std::vector<ScoreCell> subject_scores(Db& db, std::int64_t subject);

struct QuestionProgress {
    std::string number;
    double full = 0;
    std::int64_t answers = 0, marked = 0;
    std::optional<std::int64_t> first_marked, last_marked;  // none before the first score
};
// Per question in their order.
std::vector<QuestionProgress> progress_by_question(Db& db, const ReportScope& scope);

struct MarkerProgress {
    std::string name;
    std::int64_t marked = 0, recent = 0;  // recent: marked at or after `since`
    double average = 0;
};
// Per marker, the busiest first.
std::vector<MarkerProgress> progress_by_marker(Db& db, const ReportScope& scope, std::int64_t since);

struct ExcellentAnswer {
    std::int64_t student = 0;
    std::string kh, name, class_name, teacher_name;
    std::int64_t at = 0;
};
// Answers reported excellent, the latest first.
std::vector<ExcellentAnswer> excellent_answers(Db& db, const ReportScope& scope);

struct SheetScore {
    std::string number;
    double score = 0;
    std::string marker;
};
// The marked answers of a result in question order.
std::vector<SheetScore> sheet_scores(Db& db, std::int64_t result);

}  // namespace velmora::store
