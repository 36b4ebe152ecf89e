/*
 * Reads and writes what a subject leader's correction pages need: a student's result and answers,
 * who scored, marked and corrected each answer, and the logs of score and objective-answer
 * corrections. Each function runs one or two statements on the caller's connection and opens no
 * transaction, so a correction that reads, updates and logs is wrapped by the caller. Lookups give
 * nullopt when no row matches and otherwise take the first row.
 */
#include "store/correction.h"

#include "store/db.h"

namespace velmora::store {

std::optional<StudentResult> student_result(Db& db, const std::string& kh, std::int64_t school, std::int64_t subject)
{
    // The school filter runs through the student's class, so a kh of another school is not found.
    Stmt s
        = db.prepare("SELECT st.name, c.id, c.school_id, r.id, r.objective_answers FROM students st "
                     "JOIN classes c ON c.id = st.class_id "
                     "JOIN results r ON r.student_id = st.id WHERE st.kh = ? AND c.school_id = ? AND r.subject_id = ?");
    s.args(kh, school, subject);
    if (!s.step())
        return std::nullopt;
    return StudentResult {s.text(0), s.i64(1), s.i64(2), s.i64(3), s.text(4)};
}

std::optional<SubjectiveAnswer> subjective_answer(
    Db& db, const std::string& kh, std::int64_t subject, const std::string& th)
{
    // qu.objective = 0 keeps to written questions, so an objective question's number gives nullopt
    // even when its answer row exists.
    Stmt s = db.prepare("SELECT a.id, qu.number FROM answers a JOIN results r ON r.id = a.result_id "
                        "JOIN students st ON st.id = r.student_id JOIN questions qu ON qu.id = a.question_id "
                        "WHERE st.kh = ? AND r.subject_id = ? AND qu.number = ? AND qu.objective = 0");
    s.args(kh, subject, th);
    if (!s.step())
        return std::nullopt;
    return SubjectiveAnswer {s.i64(0), s.text(1)};
}

std::optional<ScoreOfAnswer> score_of_answer(Db& db, std::int64_t answer)
{
    // The subquery takes the correction with the highest id, the last logged; it is NULL for an
    // answer never corrected, which leaves corrector empty.
    Stmt s = db.prepare(
        "SELECT sc.score, t.name, (SELECT t2.name FROM corrections c JOIN teachers t2 ON t2.id = c.teacher_id "
        "WHERE c.answer_id = sc.answer_id ORDER BY c.id DESC LIMIT 1) "
        "FROM scores sc JOIN teachers t ON t.id = sc.teacher_id WHERE sc.answer_id = ?");
    s.args(answer);
    if (!s.step())
        return std::nullopt;
    // marker starts as the teacher on the score row and is replaced below only when marks rows
    // exist.
    ScoreOfAnswer out {s.real(0), s.text(1), std::nullopt};
    if (!s.is_null(2))
        out.corrector = s.text(2);
    // The teachers who marked it, in order (two or three when double-marked);
    // the final's teacher when nobody did (the leader settled it).
    Stmt m = db.prepare("SELECT t.name FROM marks m JOIN teachers t ON t.id = m.teacher_id WHERE m.answer_id = ? "
                        "ORDER BY m.marked_at, m.teacher_id");
    m.args(answer);
    std::string markers;
    // Names are joined with 、: markers A then B give "A、B".
    while (m.step())
        markers += (markers.empty() ? "" : "、") + m.text(0);
    if (!markers.empty())
        out.marker = markers;
    return out;
}

std::map<std::string, std::string> marker_lines(Db& db, std::int64_t result)
{
    std::map<std::string, std::string> out;
    std::map<std::string, std::string> settled;  // number -> the leader's part
    {
        // Every scored answer gets an entry that first holds the scoring teacher.
        Stmt s
            = db.prepare("SELECT qu.number, sc.source, t.name, (SELECT t2.name FROM corrections c JOIN teachers t2 "
                         "ON t2.id = c.teacher_id WHERE c.answer_id = a.id ORDER BY c.id DESC LIMIT 1) FROM answers a "
                         "JOIN questions qu ON qu.id = a.question_id JOIN scores sc ON sc.answer_id = a.id "
                         "JOIN teachers t ON t.id = sc.teacher_id WHERE a.result_id = ?");
        s.args(result);
        while (s.step()) {
            const std::string number = s.text(0), source = s.text(1), teacher = s.text(2);
            // modi names the last corrector, falling back to the scorer when no correction row is
            // found; arbit names the scorer; any other source adds nothing.
            if (source == "modi")
                settled[number] = " 修改:" + (s.is_null(3) ? teacher : s.text(3));
            else if (source == "arbit")
                settled[number] = " 仲裁:" + teacher;
            else
                settled[number] = "";
            out[number] = teacher;  // replaced by the markers, when any
        }
    }
    std::map<std::string, std::string> markers;
    // Ordering by number and then marking time builds each question's names in the order they
    // marked.
    Stmt s = db.prepare("SELECT qu.number, t.name FROM answers a JOIN questions qu ON qu.id = a.question_id "
                        "JOIN marks m ON m.answer_id = a.id JOIN teachers t ON t.id = m.teacher_id "
                        "WHERE a.result_id = ? ORDER BY qu.number, m.marked_at, m.teacher_id");
    s.args(result);
    while (s.step()) {
        std::string& names = markers[s.text(0)];
        names += (names.empty() ? "" : "、") + s.text(1);
    }
    // Only numbers with a score row keep a line. Example: markers 张明 and 李华 with a modi by 陈静 give
    // "张明、李华 修改:陈静"; with no markers the line stays the scorer's name alone.
    for (auto& [number, line] : out) {
        const auto it = markers.find(number);
        if (it != markers.end())
            line = it->second + settled[number];
    }
    return out;
}

void add_correction(
    Db& db, std::int64_t answer, std::int64_t teacher, std::optional<double> before, double after, std::int64_t now)
{
    Stmt log
        = db.prepare("INSERT INTO corrections(answer_id, teacher_id, old_score, new_score, at) VALUES(?, ?, ?, ?, ?)");
    log.bind(answer).bind(teacher);
    // A null old_score records that the answer had no score before.
    if (before)
        log.bind(*before);
    else
        log.bind(Null {});
    log.bind(after).bind(now);
    log.run();
}

std::optional<std::string> objective_answers(Db& db, std::int64_t result, std::int64_t subject)
{
    // A result id of another subject gives nullopt.
    Stmt s = db.prepare("SELECT objective_answers FROM results WHERE id = ? AND subject_id = ?");
    s.args(result, subject);
    if (!s.step())
        return std::nullopt;
    return s.text(0);
}

void set_objective_answers(Db& db, std::int64_t result, const std::string& answers)
{
    db.run("UPDATE results SET objective_answers = ? WHERE id = ?", answers, result);
}

void add_objective_correction(Db& db, const ObjectiveCorrection& c)
{
    db.run(
        "INSERT INTO objective_corrections(result_id, teacher_id, old_answers, new_answers, old_score, new_score, at) "
        "VALUES(?, ?, ?, ?, ?, ?, ?)",
        c.result, c.teacher, c.old_answers, c.new_answers, c.old_score, c.new_score, c.at);
}

std::optional<std::string> last_objective_corrector(Db& db, std::int64_t result)
{
    // The highest id is the last correction logged.
    Stmt s = db.prepare("SELECT t.name FROM objective_corrections oc JOIN teachers t ON t.id = oc.teacher_id "
                        "WHERE oc.result_id = ? ORDER BY oc.id DESC LIMIT 1");
    s.args(result);
    if (!s.step())
        return std::nullopt;
    return s.text(0);
}

std::string scanned_answers(Db& db, std::int64_t result, const std::string& current)
{
    // The oldest correction's old_answers are what the scan gave; with no correction, current is
    // returned unchanged.
    Stmt s = db.prepare("SELECT old_answers FROM objective_corrections WHERE result_id = ? ORDER BY id LIMIT 1");
    s.args(result);
    return s.step() ? s.text(0) : current;
}

std::optional<SheetOfRecord> sheet_of_record(
    Db& db, std::int64_t exam, std::int64_t subject, std::int64_t class_id, const std::string& kh)
{
    // Here the class must match, where answer_image makes it optional.
    Stmt s = db.prepare(
        "SELECT r.id, r.sheet_image, r.objective_answers FROM results r JOIN students st ON st.id = r.student_id "
        "JOIN subjects sub ON sub.id = r.subject_id WHERE sub.exam_id = ? AND sub.id = ? AND st.class_id = ? "
        "AND st.kh = ?");
    s.args(exam, subject, class_id, kh);
    if (!s.step())
        return std::nullopt;
    return SheetOfRecord {s.i64(0), s.text(1), s.text(2)};
}

}  // namespace velmora::store
