#pragma once
// What the marking-quality page reads, and the exam's anonymity setting.

#include <cstdint>
#include <map>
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

struct QualityQuestion {
    std::int64_t id = 0;
    std::string number;
    double full = 0, step = 1, tolerance = 0;
    bool double_marked = false;
};
// The subject's written questions in their order.
std::vector<QualityQuestion> quality_questions(Db& db, std::int64_t subject);

// Per question of the subject and teacher, how many marks gave `value`: a
// score (mark_counts) or a save's time (save_counts), as the store keeps
// them; rows in no particular order.
struct MarkCount {
    std::int64_t question = 0, teacher = 0;
    double value = 0;
    std::int64_t n = 0;
};
std::vector<MarkCount> score_counts(Db& db, std::int64_t subject);
std::vector<MarkCount> save_counts(Db& db, std::int64_t subject);

struct MarkRow {
    std::int64_t question = 0, answer = 0, teacher = 0;
    double score = 0;
    std::int64_t at = 0;
};
// Every mark teachers gave the answers of the question, in no particular
// order.
std::vector<MarkRow> question_marks(Db& db, std::int64_t question);

struct ControlFigure {
    std::int64_t question = 0, teacher = 0;
    std::int64_t marked = 0, agreed = 0;
};
// Per question and teacher: control answers scored, of them agreeing with
// the definitive score.
std::vector<ControlFigure> control_figures(Db& db, std::int64_t subject);

// Marks of the subject per clock hour (seconds since the epoch / 3600)
// from `from_hour` on, of one school's answers or of all.
std::map<std::int64_t, std::int64_t> marks_per_hour(
    Db& db, std::int64_t subject, std::optional<std::int64_t> school, std::int64_t from_hour);

// Every teacher's name by id.
std::map<std::int64_t, std::string> teacher_names(Db& db);

}  // namespace velmora::store
