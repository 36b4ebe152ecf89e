/*
 * Read-only queries over the directory tables. Each one prepares a statement on the given Db,
 * binds its arguments and turns the rows into plain structs. Text search matches a term against
 * names as written and against lowered initials, and an empty term matches every row. Lookups that
 * may find nothing return an optional or a zero, and counts become booleans by comparing with
 * zero. No state is kept between calls.
 */
#include "store/directory.h"

#include "store/db.h"

#include <algorithm>
#include <cctype>

namespace velmora::store {

namespace {

// Initials are matched in any case; the name as written.
std::string lower_ascii(std::string s)
{
    // Letters are lowered byte by byte, ASCII only; the unsigned char cast keeps bytes above 127,
    // as in multibyte names, from reaching tolower as negative values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Drains the statement, taking column 0 as id and column 1 as name; it serves each query here that
// selects exactly those two columns.
std::vector<Named> named_rows(Stmt& s)
{
    std::vector<Named> out;
    while (s.step())
        out.push_back({s.i64(0), s.text(1)});
    return out;
}

}  // namespace

std::vector<Named> schools_matching(Db& db, const std::string& term, int limit)
{
    // ?1 is the term as given, found case-sensitively inside the name; ?2 is its lowered copy,
    // found in the lowered initials. For the term "ab", a school with initials "ABZ" matches even
    // if its name holds no "ab".
    Stmt s = db.prepare("SELECT id, name FROM schools WHERE ?1 = '' OR instr(name, ?1) > 0 "
                        "OR instr(lower(initials), ?2) > 0 ORDER BY id LIMIT ?3");
    s.args(term, lower_ascii(term), limit);
    return named_rows(s);
}

std::vector<Named> teachers_matching(Db& db, std::int64_t school, const std::string& term)
{
    // The school test sits outside the parentheses, so an empty term lists this school's teachers
    // and never another school's.
    Stmt s = db.prepare("SELECT id, name FROM teachers WHERE school_id = ?1 AND "
                        "(?2 = '' OR instr(name, ?2) > 0 OR instr(lower(initials), ?3) > 0) ORDER BY id");
    s.args(school, term, lower_ascii(term));
    return named_rows(s);
}

std::vector<TeacherLogin> login_candidates(Db& db, std::int64_t school, const std::string& name)
{
    // ORDER BY name <> ?2 sorts the false value 0 before 1, so teachers with exactly the given
    // name lead; ties, including several of that name, fall back to id.
    Stmt s = db.prepare("SELECT id, password, name FROM teachers WHERE school_id = ?1 ORDER BY name <> ?2, id");
    s.args(school, name);
    std::vector<TeacherLogin> out;
    while (s.step())
        out.push_back({s.i64(0), s.text(1), s.text(2)});
    return out;
}

bool teacher_exists(Db& db, std::int64_t teacher)
{
    return db.count("SELECT COUNT(*) FROM teachers WHERE id = ?", teacher) > 0;
}

std::optional<std::string> teacher_name(Db& db, std::int64_t teacher)
{
    Stmt s = db.prepare("SELECT name FROM teachers WHERE id = ?");
    s.args(teacher);
    if (!s.step())
        return std::nullopt;
    return s.text(0);
}

std::optional<std::int64_t> teacher_school(Db& db, std::int64_t teacher)
{
    return db.one_int("SELECT school_id FROM teachers WHERE id = ?", teacher);
}

std::vector<ExamRow> exams_of_teacher(Db& db, std::int64_t teacher)
{
    // The exams are reached through the teacher's school in exam_schools; the correlated subquery
    // counts each exam's subjects, so an exam with none still appears with 0.
    Stmt s = db.prepare("SELECT e.id, e.name, (SELECT COUNT(*) FROM subjects WHERE exam_id = e.id), e.state "
                        "FROM exams e JOIN exam_schools es ON es.exam_id = e.id "
                        "JOIN teachers t ON t.school_id = es.school_id WHERE t.id = ? ORDER BY e.id DESC");
    s.args(teacher);
    std::vector<ExamRow> out;
    while (s.step())
        out.push_back({s.i64(0), s.text(1), s.i64(2), s.i64(3)});
    return out;
}

bool school_sits(Db& db, std::int64_t exam, std::int64_t school)
{
    return db.count("SELECT COUNT(*) FROM exam_schools WHERE exam_id = ? AND school_id = ?", exam, school) > 0;
}

std::vector<Named> subjects_for_teacher(Db& db, std::int64_t exam, std::int64_t teacher)
{
    // The OR of the two EXISTS tests yields 1 for a subject the teacher is assigned to or leads
    // and 0 otherwise; DESC puts the 1s first, then the subjects' own sort and id.
    Stmt s = db.prepare(
        "SELECT sub.id, sub.name FROM subjects sub WHERE sub.exam_id = ?1 ORDER BY "
        "(EXISTS(SELECT 1 FROM assignments a WHERE a.subject_id = sub.id AND a.teacher_id = ?2) "
        " OR EXISTS(SELECT 1 FROM subject_leaders l WHERE l.subject_id = sub.id AND l.teacher_id = ?2)) DESC, "
        "sub.sort, sub.id");
    s.args(exam, teacher);
    return named_rows(s);
}

std::int64_t students_sitting(Db& db, std::int64_t exam, std::optional<std::int64_t> school)
{
    // DISTINCT counts a student once however many subjects they have results in; a nullopt school
    // makes ?2 IS NULL true, so every school counts.
    return db.count("SELECT COUNT(DISTINCT r.student_id) FROM results r JOIN subjects sub ON sub.id = r.subject_id "
                    "JOIN students st ON st.id = r.student_id JOIN classes c ON c.id = st.class_id "
                    "WHERE sub.exam_id = ?1 AND (?2 IS NULL OR c.school_id = ?2)",
        exam, school);
}

std::optional<SubjectOfExam> subject_in_exam(Db& db, std::int64_t exam, std::int64_t subject, std::int64_t teacher)
{
    // Both ids must match, so a subject of another exam gives nullopt; the two EXISTS columns come
    // back as 0 or 1 and become the teacher flags.
    Stmt s = db.prepare("SELECT e.name, sub.name, e.state, e.hide_name, "
                        "EXISTS(SELECT 1 FROM teachers WHERE id = ?3), "
                        "EXISTS(SELECT 1 FROM subject_leaders l WHERE l.subject_id = sub.id AND l.teacher_id = ?3) "
                        "FROM subjects sub JOIN exams e ON e.id = sub.exam_id WHERE sub.id = ?1 AND e.id = ?2");
    s.args(subject, exam, teacher);
    if (!s.step())
        return std::nullopt;
    return SubjectOfExam {s.text(0), s.text(1), int(s.i64(2)), int(s.i64(3)), s.i64(4) != 0, s.i64(5) != 0};
}

std::vector<QuestionRow> subject_questions(Db& db, std::int64_t subject)
{
    Stmt s
        = db.prepare("SELECT id, number, full_mark, objective, kind, options, answer_key, partial_mark FROM questions "
                     "WHERE subject_id = ? ORDER BY sort, id");
    s.args(subject);
    std::vector<QuestionRow> out;
    while (s.step())
        out.push_back({s.i64(0), s.text(1), s.real(2), s.i64(3) != 0, s.text(4), s.text(5), s.text(6), s.real(7)});
    return out;
}

std::vector<std::string> subjective_numbers(Db& db, std::int64_t subject)
{
    Stmt s = db.prepare("SELECT number FROM questions WHERE subject_id = ? AND objective = 0 ORDER BY sort, id");
    s.args(subject);
    std::vector<std::string> out;
    while (s.step())
        out.push_back(s.text(0));
    return out;
}

bool has_objective_questions(Db& db, std::int64_t subject)
{
    return db.count("SELECT COUNT(*) FROM questions WHERE subject_id = ? AND objective = 1", subject) > 0;
}

std::int64_t subjective_count(Db& db, std::int64_t subject)
{
    return db.count("SELECT COUNT(*) FROM questions WHERE subject_id = ? AND objective = 0", subject);
}

double question_full_mark(Db& db, std::int64_t question)
{
    Stmt s = db.prepare("SELECT full_mark FROM questions WHERE id = ?");
    s.args(question);
    return s.step() ? s.real(0) : 0;
}

double subjective_full_total(Db& db, std::int64_t subject)
{
    // COALESCE turns the NULL sum of a subject with no subjective questions into 0.
    Stmt s = db.prepare("SELECT COALESCE(SUM(full_mark), 0) FROM questions WHERE subject_id = ? AND objective = 0");
    s.args(subject);
    return s.step() ? s.real(0) : 0;
}

}  // namespace velmora::store
