/*
 * Reads what the marking-quality page shows, and writes the exam's name-hiding flag. Each function
 * prepares one statement on the given Db, binds its arguments, steps through every row and returns
 * them gathered in a vector or map. The tallies come from the stored count tables (mark_scores,
 * mark_saves, mark_hours), so the page does not recount marks itself. Nothing is kept between
 * calls.
 */
#include "store/quality.h"

#include "store/db.h"

#include <algorithm>
#include <cctype>

namespace velmora::store {

std::optional<ExamRef> find_exam(Db& db, const std::string& id_or_name)
{
    // Only an all-digit string shorter than 18 characters is taken as an id, which keeps
    // std::stoll within int64; "42" is looked up by id, while "42a" or an empty string is looked
    // up by name.
    const bool number = !id_or_name.empty() && id_or_name.size() < 18
        && std::all_of(id_or_name.begin(), id_or_name.end(), [](char c) { return std::isdigit((unsigned char)c); });
    Stmt s
        = db.prepare(number ? "SELECT id, name FROM exams WHERE id = ?" : "SELECT id, name FROM exams WHERE name = ?");
    if (number)
        s.args(std::int64_t(std::stoll(id_or_name)));
    else
        s.args(id_or_name);
    std::vector<ExamRef> found;
    while (s.step())
        found.push_back({s.i64(0), s.text(1)});
    // No match and several exams sharing one name both give nullopt, so a duplicate name never
    // resolves to one of them.
    if (found.size() != 1)
        return std::nullopt;
    return found.front();
}

void set_names_hidden(Db& db, std::int64_t exam, bool hidden)
{
    db.run("UPDATE exams SET hide_name = ? WHERE id = ?", hidden ? 1 : 0, exam);
}

std::vector<QualityQuestion> quality_questions(Db& db, std::int64_t subject)
{
    Stmt s = db.prepare("SELECT id, number, full_mark, score_step, tolerance, marking_mode FROM questions "
                        "WHERE subject_id = ? AND objective = 0 ORDER BY sort, id");
    s.args(subject);
    std::vector<QualityQuestion> out;
    // Only marking_mode 2 counts as double-marked; any other mode reads as single-marked.
    while (s.step())
        out.push_back({s.i64(0), s.text(1), s.real(2), s.real(3), s.real(4), s.i64(5) == 2});
    return out;
}

std::vector<MarkCount> score_counts(Db& db, std::int64_t subject)
{
    // Rows whose count n has dropped to zero are skipped.
    Stmt s = db.prepare("SELECT ms.question_id, ms.teacher_id, ms.score, ms.n FROM mark_scores ms "
                        "JOIN questions qu ON qu.id = ms.question_id WHERE qu.subject_id = ? AND ms.n > 0");
    s.args(subject);
    std::vector<MarkCount> out;
    while (s.step())
        out.push_back({s.i64(0), s.i64(1), s.real(2), s.i64(3)});
    return out;
}

std::vector<MarkCount> save_counts(Db& db, std::int64_t subject)
{
    Stmt s = db.prepare("SELECT ms.question_id, ms.teacher_id, ms.at, ms.n FROM mark_saves ms "
                        "JOIN questions qu ON qu.id = ms.question_id WHERE qu.subject_id = ? AND ms.n > 0");
    s.args(subject);
    std::vector<MarkCount> out;
    // The save time is an integer column, carried in MarkCount's double value.
    while (s.step())
        out.push_back({s.i64(0), s.i64(1), double(s.i64(2)), s.i64(3)});
    return out;
}

std::vector<MarkRow> question_marks(Db& db, std::int64_t question)
{
    Stmt s = db.prepare("SELECT a.question_id, m.answer_id, m.teacher_id, m.score, m.marked_at FROM answers a "
                        "JOIN marks m ON m.answer_id = a.id WHERE a.question_id = ?");
    s.args(question);
    std::vector<MarkRow> out;
    while (s.step())
        out.push_back({s.i64(0), s.i64(1), s.i64(2), s.real(3), s.i64(4)});
    return out;
}

std::vector<ControlFigure> control_figures(Db& db, std::int64_t subject)
{
    Stmt s
        = db.prepare("SELECT cm.question_id, cm.teacher_id, COUNT(*), SUM(CASE WHEN cm.agree <> 0 THEN 1 ELSE 0 END) "
                     "FROM control_marks cm JOIN questions qu ON qu.id = cm.question_id "
                     "WHERE qu.subject_id = ? AND cm.score IS NOT NULL GROUP BY cm.question_id, cm.teacher_id");
    s.args(subject);
    std::vector<ControlFigure> out;
    while (s.step())
        out.push_back({s.i64(0), s.i64(1), s.i64(2), s.i64(3)});
    return out;
}

std::map<std::int64_t, std::int64_t> marks_per_hour(
    Db& db, std::int64_t subject, std::optional<std::int64_t> school, std::int64_t from_hour)
{
    // The third parameter acts as an all-schools switch.
    Stmt s = db.prepare("SELECT hour, SUM(marked) FROM mark_hours WHERE subject_id = ? AND hour >= ? "
                        "AND (? = 1 OR school_id = ?) GROUP BY hour");
    // With no school this binds 1 and 0, so the OR is true for every row; with school 7 it binds 0
    // and 7, keeping only school 7's answers.
    s.args(subject, from_hour, school ? 0 : 1, school.value_or(0));
    std::map<std::int64_t, std::int64_t> out;
    while (s.step())
        out.emplace(s.i64(0), s.i64(1));
    return out;
}

std::map<std::int64_t, std::string> teacher_names(Db& db)
{
    Stmt s = db.prepare("SELECT id, name FROM teachers");
    std::map<std::int64_t, std::string> out;
    while (s.step())
        out.emplace(s.i64(0), s.text(1));
    return out;
}

}  // namespace velmora::store
