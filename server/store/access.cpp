/*
 * Answers the access check's yes/no questions about a teacher's rights, each with one
 * parameterized query that yields one row. A teacher's reach comes from leading the subject, from
 * assignments by question or class, or from answers handed to, scored or marked by them, and any
 * one of these is enough. Nothing is written and no transaction is opened here, so a caller that
 * needs one consistent view wraps these calls in its own Tx.
 */
#include "store/access.h"

#include "store/db.h"

namespace velmora::store {

bool leads(Db& db, std::int64_t exam, std::int64_t subject, std::int64_t teacher)
{
    // The join to subjects ties the subject to the exam: a leader of subject 5 asked about under
    // exam 2 gets false when subject 5 belongs to exam 3.
    return db.count("SELECT COUNT(*) FROM subject_leaders l JOIN subjects sub ON sub.id = l.subject_id "
                    "WHERE sub.exam_id = ? AND l.subject_id = ? AND l.teacher_id = ?",
               exam, subject, teacher)
        > 0;
}

bool may_see_answer(
    Db& db, std::int64_t exam, std::int64_t subject, const std::string& kh, const std::string& th, std::int64_t teacher)
{
    // ?5 is reused in every branch, so the teacher is bound once and the five args fill ?1 to ?5
    // in order. An assignment grants either the exact question or the candidate's whole class.
    Stmt s = db.prepare(
        "SELECT EXISTS(SELECT 1 FROM answers a JOIN results r ON r.id = a.result_id "
        "JOIN students st ON st.id = r.student_id JOIN questions qu ON qu.id = a.question_id "
        "JOIN subjects sub ON sub.id = qu.subject_id "
        "WHERE sub.exam_id = ?1 AND sub.id = ?2 AND r.subject_id = sub.id AND st.kh = ?3 AND qu.number = ?4 "
        "AND (EXISTS(SELECT 1 FROM assignments x WHERE x.subject_id = sub.id AND x.teacher_id = ?5 "
        "            AND (x.question_id = qu.id OR x.class_id = st.class_id)) "
        "  OR EXISTS(SELECT 1 FROM subject_leaders l WHERE l.subject_id = sub.id AND l.teacher_id = ?5) "
        "  OR EXISTS(SELECT 1 FROM handouts h WHERE h.answer_id = a.id AND h.teacher_id = ?5) "
        "  OR EXISTS(SELECT 1 FROM scores sc WHERE sc.answer_id = a.id AND sc.teacher_id = ?5) "
        "  OR EXISTS(SELECT 1 FROM marks m WHERE m.answer_id = a.id AND m.teacher_id = ?5)))");
    s.args(exam, subject, kh, th, teacher);
    // EXISTS gives one row of 0 or 1; the step and null checks make any other outcome count as no
    // right.
    return s.step() && !s.is_null(0) && s.i64(0) != 0;
}

bool exam_not_sat_by(Db& db, std::int64_t exam, std::int64_t school)
{
    // The count is 1 only when the exam id exists and no exam_schools row links it to the school,
    // so an unknown exam gives false, as does an exam the school sits.
    return db.count("SELECT COUNT(*) FROM exams e WHERE e.id = ?1 AND NOT EXISTS(SELECT 1 FROM exam_schools "
                    "WHERE exam_id = e.id AND school_id = ?2)",
               exam, school)
        > 0;
}

bool reaches_result(Db& db, std::int64_t result, std::int64_t teacher)
{
    // Unlike may_see_answer, assignments do not count here while control marks do; the whole OR is
    // a single 0 or 1 read through count.
    return db.count("SELECT EXISTS(SELECT 1 FROM answers a JOIN handouts h ON h.answer_id = a.id "
                    "              WHERE a.result_id = ?1 AND h.teacher_id = ?2) "
                    "    OR EXISTS(SELECT 1 FROM answers a JOIN scores sc ON sc.answer_id = a.id "
                    "              WHERE a.result_id = ?1 AND sc.teacher_id = ?2) "
                    "    OR EXISTS(SELECT 1 FROM answers a JOIN marks m ON m.answer_id = a.id "
                    "              WHERE a.result_id = ?1 AND m.teacher_id = ?2) "
                    "    OR EXISTS(SELECT 1 FROM answers a JOIN control_marks cm ON cm.answer_id = a.id "
                    "              WHERE a.result_id = ?1 AND cm.teacher_id = ?2) "
                    "    OR EXISTS(SELECT 1 FROM results r JOIN subject_leaders l ON l.subject_id = r.subject_id "
                    "              WHERE r.id = ?1 AND l.teacher_id = ?2)",
               result, teacher)
        > 0;
}

std::optional<std::int64_t> candidate_school(Db& db, const std::string& kh, std::int64_t subject)
{
    // The school comes through the student's class. one_int takes the first row, and gives nullopt
    // when no student with that kh has a result in the subject.
    return db.one_int("SELECT c.school_id FROM students st JOIN classes c ON c.id = st.class_id "
                      "JOIN results r ON r.student_id = st.id WHERE st.kh = ? AND r.subject_id = ?",
        kh, subject);
}

}  // namespace velmora::store
