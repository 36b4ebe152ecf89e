/*
 * Reads the figures behind the report pages from the store's base tables and the tallies the
 * schema's triggers maintain. Each function prepares one SQL statement, binds the scope's subject
 * and school filter, steps the rows, and copies the columns by position into the structs declared
 * in reports.h. The school filter `(? = 1 OR school = ?)` receives 1 when the scope covers all
 * schools, and then the school argument is ignored. The functions share no state beyond the Db
 * handle.
 */
#include "store/reports.h"

#include "store/db.h"

#include <algorithm>

namespace velmora::store {

// The LEFT JOIN keeps a result that has no result_tally row, and COALESCE gives it 0 answers, 0
// marked and 0 written.
std::vector<ReportStudent> report_students(Db& db, const ReportScope& scope)
{
    Stmt s
        = db.prepare("SELECT r.id, st.id, st.kh, st.name, c.name, c.id, r.objective_answers, COALESCE(w.answers, 0), "
                     "COALESCE(w.marked, 0), COALESCE(w.written, 0) FROM results r "
                     "JOIN students st ON st.id = r.student_id JOIN classes c ON c.id = st.class_id "
                     "LEFT JOIN result_tally w ON w.result_id = r.id "
                     "WHERE r.subject_id = ? AND (? = 1 OR c.school_id = ?) ORDER BY c.id, st.kh");
    // The arguments bind in placeholder order: subject, then the all-schools flag, then the
    // school.
    s.args(scope.subject, scope.all_schools ? 1 : 0, scope.school);
    std::vector<ReportStudent> out;
    // Columns map by position onto ReportStudent's field order, so reordering the SELECT or the
    // struct shifts every later field.
    while (s.step())
        out.push_back(
            {s.i64(0), s.i64(1), s.text(2), s.text(3), s.text(4), s.i64(5), s.text(6), s.i64(7), s.i64(8), s.real(9)});
    return out;
}

// The schema inserts the row with id 1, so this reads an existing row rather than an empty result.
std::int64_t roster_version(Db& db) { return db.count("SELECT n FROM roster_version WHERE id = 1"); }

std::vector<WrittenTotal> written_totals(Db& db, std::int64_t first, std::int64_t last)
{
    // BETWEEN includes both ends. When first is greater than last, the list is empty. A result
    // with no tally row is absent rather than zero.
    Stmt s = db.prepare("SELECT result_id, answers, marked, written FROM result_tally WHERE result_id BETWEEN ? AND ?");
    s.args(first, last);
    std::vector<WrittenTotal> out;
    while (s.step())
        out.push_back({s.i64(0), s.i64(1), s.i64(2), s.real(3)});
    return out;
}

std::vector<ScoreCell> subject_scores(Db& db, std::int64_t subject)
{
    // The inner join on scores keeps only scored answers, and `objective = 0` limits it to written
    // questions. No school filter applies.
    Stmt s
        = db.prepare("SELECT a.result_id, a.question_id, sc.score FROM answers a JOIN scores sc ON sc.answer_id = a.id "
                     "JOIN questions qu ON qu.id = a.question_id WHERE qu.subject_id = ? AND qu.objective = 0");
    s.args(subject);
    std::vector<ScoreCell> out;
    while (s.step())
        out.push_back({s.i64(0), s.i64(1), s.real(2)});
    return out;
}

std::vector<QuestionProgress> progress_by_question(Db& db, const ReportScope& scope)
{
    // Each question's per-school rows are summed within the scope. HAVING drops questions with no
    // answers there, and MIN and MAX skip schools that have no score time yet.
    Stmt s = db.prepare(
        "SELECT qu.number, qu.full_mark, SUM(p.answers), SUM(p.marked), MIN(p.first_marked), MAX(p.last_marked) "
        "FROM progress_tally p JOIN questions qu ON qu.id = p.question_id "
        "WHERE qu.subject_id = ? AND (? = 1 OR p.school_id = ?) "
        "GROUP BY qu.id HAVING SUM(p.answers) > 0 ORDER BY qu.sort, qu.id");
    s.args(scope.subject, scope.all_schools ? 1 : 0, scope.school);
    std::vector<QuestionProgress> out;
    while (s.step()) {
        QuestionProgress p {s.text(0), s.real(1), s.i64(2), s.i64(3), std::nullopt, std::nullopt};
        // A null first time means no score in scope yet. The last time is read only together with
        // the first.
        if (!s.is_null(4))
            p.first_marked = s.i64(4), p.last_marked = s.i64(5);
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<MarkerProgress> progress_by_marker(Db& db, const ReportScope& scope, std::int64_t since)
{
    // The counts and sums are kept per school, the last hour per minute: the
    // minutes after the one `since` falls in are summed, and only that
    // minute's marks are read, by the index of a teacher's marks by time.
    // A marker's figures are what they gave (marks), not the final scores.
    since = std::max<std::int64_t>(since, 0);  // no mark is older; keeps the division exact
    // Example: since = 3725 gives minute 62. The minutes from 63 on come from marker_minutes, and
    // marks with marked_at in [3725, 3780) are counted one by one.
    const std::int64_t minute = since / 60;
    Stmt s = db.prepare(
        "SELECT te.name, m.marked, COALESCE((SELECT SUM(mm.marked) FROM marker_minutes mm WHERE mm.teacher_id = te.id "
        "AND mm.subject_id = ?1 AND mm.minute > ?4 AND (?2 = 1 OR mm.school_id = ?3)), 0) + "
        "(SELECT COUNT(*) FROM marks sc JOIN answers a ON a.id = sc.answer_id "
        "JOIN questions qu ON qu.id = a.question_id JOIN results r ON r.id = a.result_id "
        "JOIN students st ON st.id = r.student_id JOIN classes c ON c.id = st.class_id "
        "WHERE sc.teacher_id = te.id AND sc.marked_at >= ?5 AND sc.marked_at < (?4 + 1) * 60 AND qu.subject_id = ?1 "
        "AND (?2 = 1 OR c.school_id = ?3)), "
        "m.total FROM (SELECT teacher_id, SUM(marked) AS marked, SUM(total) AS total FROM marker_tally "
        "WHERE subject_id = ?1 AND (?2 = 1 OR school_id = ?3) GROUP BY teacher_id) m "
        "JOIN teachers te ON te.id = m.teacher_id WHERE m.marked > 0 ORDER BY m.marked DESC, te.id");
    // Binds ?1 subject, ?2 the flag, ?3 school, ?4 minute and ?5 since, matching the numbered
    // placeholders above.
    s.args(scope.subject, scope.all_schools ? 1 : 0, scope.school, minute, since);
    std::vector<MarkerProgress> out;
    while (s.step()) {
        const std::int64_t marked = s.i64(1);
        // The `m.marked > 0` filter rules out a zero divisor here. Example: total 14 over 4 marks
        // averages 3.5.
        out.push_back({s.text(0), marked, s.i64(2), s.real(3) / double(marked)});
    }
    return out;
}

std::vector<ExcellentAnswer> excellent_answers(Db& db, const ReportScope& scope)
{
    // f.id DESC breaks ties between reports with the same time.
    Stmt s = db.prepare("SELECT st.id, st.kh, st.name, c.name, f.teacher_name, f.at FROM feedback f "
                        "JOIN results r ON r.id = f.result_id JOIN students st ON st.id = r.student_id "
                        "JOIN classes c ON c.id = st.class_id WHERE f.kind = 'excellent' AND f.subject_id = ? "
                        "AND (? = 1 OR c.school_id = ?) ORDER BY f.at DESC, f.id DESC");
    s.args(scope.subject, scope.all_schools ? 1 : 0, scope.school);
    std::vector<ExcellentAnswer> out;
    while (s.step())
        out.push_back({s.i64(0), s.text(1), s.text(2), s.text(3), s.text(4), s.i64(5)});
    return out;
}

std::vector<SheetScore> sheet_scores(Db& db, std::int64_t result)
{
    // Only answers with a final score appear, including objective ones if scored. The inner join
    // on teachers drops a score whose teacher row is missing.
    Stmt s = db.prepare("SELECT qu.number, sc.score, te.name FROM answers a JOIN scores sc ON sc.answer_id = a.id "
                        "JOIN teachers te ON te.id = sc.teacher_id JOIN questions qu ON qu.id = a.question_id "
                        "WHERE a.result_id = ? ORDER BY qu.sort, qu.id");
    s.args(result);
    std::vector<SheetScore> out;
    while (s.step())
        out.push_back({s.text(0), s.real(1), s.text(2)});
    return out;
}

}  // namespace velmora::store
