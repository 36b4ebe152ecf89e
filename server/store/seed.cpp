/*
 * Writes seed data into the store's tables: schools, teachers, exams, subjects, questions,
 * classes, students, results, answers, assignments, scores and meta. Single-row helpers insert one
 * row and hand back its new id through RETURNING. Batch helpers pack up to 200 rows into one
 * multi-row INSERT and then read ids back by scanning the whole table. bulk wraps a loading
 * callback: it drops every trigger, runs the load, then recounts the tallies and recreates the
 * triggers. The readers students, results and answers return rows in a fixed order, so callers can
 * build later seeds from them.
 */
#include "store/seed.h"

#include "store/db.h"
#include "store/schema.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmora::store::seed {

void bulk(Db& db, const std::function<void()>& fill)
{
    // Row by row, the triggers update the same few tally rows once per row
    // inside one transaction; PostgreSQL keeps every version of such a row
    // until the commit and walks them all at each update, so a large load
    // slows down as it grows. So every trigger of the store goes (each is
    // one tally_triggers makes, and the recount restores what they keep)
    // and one recount at the end does their work in one pass.
    std::vector<std::string> drops;
    {
        // Each engine's query yields one ready-made DROP statement per trigger. On PostgreSQL,
        // internal triggers are skipped and only the current schema is searched. quote_ident keeps
        // names with odd characters valid.
        Stmt s = db.engine() == Engine::Sqlite
            ? db.prepare("SELECT 'DROP TRIGGER ' || name FROM sqlite_master WHERE type = 'trigger'")
            : db.prepare("SELECT 'DROP TRIGGER ' || quote_ident(t.tgname) || ' ON ' || quote_ident(c.relname) "
                         "FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                         "JOIN pg_namespace n ON n.oid = c.relnamespace "
                         "WHERE NOT t.tgisinternal AND n.nspname = current_schema()");
        while (s.step())
            drops.push_back(s.text(0));
    }
    // The drops run only after the reading statement's block has closed, so the schema never
    // changes while that statement is still stepping.
    for (const std::string& sql : drops)
        db.exec(sql);
    // fill runs with no triggers in place, so none of its inserts touch the tallies or the open
    // answers.
    fill();
    // The planner's figures still describe the tables before the load: the
    // recount's joins, and the first pages after it, would plan for a few rows.
    if (db.engine() == Engine::Postgres)
        db.exec("ANALYZE");
    // The recount rebuilds everything the triggers keep, from the rows as they now stand. Only
    // then are the triggers recreated, so writes after the load keep the tallies current.
    db.exec(recount_sql());
    db.exec(tally_triggers(db.engine()));
}

// True as soon as at least one school row exists.
bool any_school(Db& db) { return db.count("SELECT COUNT(*) FROM schools") > 0; }

std::int64_t add_school(Db& db, const std::string& name, const std::string& initials)
{
    // one_int yields an optional. An INSERT with RETURNING gives one row whenever it succeeds, so
    // the value is dereferenced without a check.
    return *db.one_int("INSERT INTO schools(name, initials) VALUES(?, ?) RETURNING id", name, initials);
}

std::int64_t add_teacher(Db& db, std::int64_t school, const std::string& name, const std::string& initials,
    const std::string& password_digest)
{
    return *db.one_int("INSERT INTO teachers(school_id, name, initials, password) VALUES(?, ?, ?, ?) RETURNING id",
        school, name, initials, password_digest);
}

std::int64_t add_exam(Db& db, const std::string& name, int state, bool hide_name, std::int64_t created_at)
{
    // hide_name is stored as 0 or 1, so both engines receive an integer.
    return *db.one_int("INSERT INTO exams(name, state, hide_name, created_at) VALUES(?, ?, ?, ?) RETURNING id", name,
        state, hide_name ? 1 : 0, created_at);
}

void add_exam_school(Db& db, std::int64_t exam, std::int64_t school)
{
    db.run("INSERT INTO exam_schools(exam_id, school_id) VALUES(?, ?)", exam, school);
}

std::int64_t add_subject(Db& db, std::int64_t exam, const std::string& name, int sort)
{
    return *db.one_int("INSERT INTO subjects(exam_id, name, sort) VALUES(?, ?, ?) RETURNING id", exam, name, sort);
}

void add_leader(Db& db, std::int64_t subject, std::int64_t teacher)
{
    db.run("INSERT INTO subject_leaders(subject_id, teacher_id) VALUES(?, ?)", subject, teacher);
}

void add_sheet_region(Db& db, const SheetRegionRow& r)
{
    db.run(
        "INSERT INTO sheet_regions(subject_id, x1, y1, x2, y2, layout, numbers, sort) VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
        r.subject, r.x1, r.y1, r.x2, r.y2, r.layout, r.numbers, r.sort);
}

std::int64_t add_question(Db& db, const QuestionSeed& q)
{
    return *db.one_int("INSERT INTO questions(subject_id, number, full_mark, objective, kind, options, answer_key, "
                       "partial_mark, sort, score_step) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
        q.subject, q.number, q.full, q.objective ? 1 : 0, q.kind, q.options, q.key, q.partial, q.sort, q.step);
}

// Empty when the subject has no question with that number.
std::optional<std::int64_t> question_id(Db& db, std::int64_t subject, const std::string& number)
{
    return db.one_int("SELECT id FROM questions WHERE subject_id = ? AND number = ?", subject, number);
}

std::int64_t add_class(Db& db, std::int64_t school, const std::string& name)
{
    return *db.one_int("INSERT INTO classes(school_id, name) VALUES(?, ?) RETURNING id", school, name);
}

std::int64_t add_student(Db& db, std::int64_t class_id, const std::string& kh, const std::string& name)
{
    return *db.one_int("INSERT INTO students(class_id, kh, name) VALUES(?, ?, ?) RETURNING id", class_id, kh, name);
}

std::vector<StudentRow> students(Db& db)
{
    // Sorted by class and then kh, so repeated calls list students in the same order.
    Stmt s = db.prepare("SELECT id, class_id, kh FROM students ORDER BY class_id, kh");
    std::vector<StudentRow> out;
    while (s.step())
        out.push_back({s.i64(0), s.i64(1), s.text(2)});
    return out;
}

std::int64_t add_result(Db& db, std::int64_t subject, std::int64_t student, const std::string& objective_answers,
    const std::string& sheet_image)
{
    return *db.one_int(
        "INSERT INTO results(subject_id, student_id, objective_answers, sheet_image) VALUES(?, ?, ?, ?) RETURNING id",
        subject, student, objective_answers, sheet_image);
}

std::vector<ResultRow> results(Db& db)
{
    // Sorted by subject only, so the order of results within one subject is left to the engine.
    Stmt s = db.prepare("SELECT st.kh, r.subject_id, r.objective_answers, r.id FROM results r "
                        "JOIN students st ON st.id = r.student_id ORDER BY r.subject_id");
    std::vector<ResultRow> out;
    while (s.step())
        out.push_back({s.text(0), s.i64(1), s.text(2), s.i64(3)});
    return out;
}

void add_answer(Db& db, std::int64_t result, std::int64_t question, const std::string& image)
{
    db.run("INSERT INTO answers(result_id, question_id, image) VALUES(?, ?, ?)", result, question, image);
}

// Duplicates every answer of the twin result under result, keeping each question and image. For
// example, if twin 7 has answers for questions 3 and 5, result 9 gets two new rows (9, 3) and (9,
// 5).
void copy_answers(Db& db, std::int64_t result, std::int64_t twin)
{
    db.run("INSERT INTO answers(result_id, question_id, image) "
           "SELECT ?, question_id, image FROM answers WHERE result_id = ? ORDER BY question_id",
        result, twin);
}

void assign_question(Db& db, std::int64_t subject, std::int64_t teacher, std::int64_t question)
{
    db.run("INSERT INTO assignments(subject_id, teacher_id, question_id) VALUES(?, ?, ?)", subject, teacher, question);
}

void assign_class(Db& db, std::int64_t subject, std::int64_t teacher, std::int64_t class_id)
{
    db.run("INSERT INTO assignments(subject_id, teacher_id, class_id) VALUES(?, ?, ?)", subject, teacher, class_id);
}

std::vector<AnswerRow> answers(Db& db)
{
    // The last column picks a marker. It takes the lowest-id assignment in the subject that names
    // either this question or the student's class. If no assignment matches, it is NULL and the
    // row's marker stays nullopt.
    Stmt s
        = db.prepare("SELECT a.id, qu.full_mark, r.id, qu.subject_id, c.id, st.kh, qu.number, "
                     "  (SELECT teacher_id FROM assignments WHERE subject_id = qu.subject_id "
                     "   AND (question_id = qu.id OR class_id = c.id) ORDER BY id LIMIT 1) "
                     "FROM answers a JOIN questions qu ON qu.id = a.question_id JOIN results r ON r.id = a.result_id "
                     "JOIN students st ON st.id = r.student_id JOIN classes c ON c.id = st.class_id ORDER BY a.id");
    std::vector<AnswerRow> out;
    while (s.step()) {
        AnswerRow a {s.i64(0), s.real(1), s.i64(2), s.i64(3), s.i64(4), s.text(5), s.text(6), std::nullopt};
        if (!s.is_null(7))
            a.marker = s.i64(7);
        out.push_back(std::move(a));
    }
    return out;
}

void add_score(Db& db, std::int64_t answer, std::int64_t teacher, double score, std::int64_t at)
{
    db.run(
        "INSERT INTO scores(answer_id, teacher_id, score, marked_at) VALUES(?, ?, ?, ?)", answer, teacher, score, at);
    // Every score written here also gets a matching score_log entry with source 'mark'.
    db.run("INSERT INTO score_log(answer_id, teacher_id, score, at, source) VALUES(?, ?, ?, ?, 'mark')", answer,
        teacher, score, at);
}

void add_score_unless_scored(Db& db, std::int64_t answer, std::int64_t teacher, double score, std::int64_t at)
{
    // An answer that already has a score keeps it and nothing is logged. The ON CONFLICT clause
    // needs a unique constraint on scores.answer_id.
    db.run("INSERT INTO scores(answer_id, teacher_id, score, marked_at) VALUES(?, ?, ?, ?) "
           "ON CONFLICT(answer_id) DO NOTHING",
        answer, teacher, score, at);
}

namespace {

// Rows per multi-row INSERT. Placeholders per statement are rows times columns, e.g. 200 × 4 = 800
// for scores.
constexpr size_t kRowsPerStatement = 200;

// "(?, ?, ?)" repeated `rows` times, comma-separated.
std::string value_rows(size_t rows, size_t columns)
{
    std::string one = "(";
    for (size_t c = 0; c < columns; ++c)
        one += c ? ", ?" : "?";
    one += ")";
    std::string out;
    // For example, rows 2 and columns 2 give "(?, ?), (?, ?)".
    for (size_t r = 0; r < rows; ++r)
        out += (r ? ", " : "") + one;
    return out;
}

// Runs `head + VALUES rows + tail` over `items` in chunks, `bind` binding one item's columns.
template <class T, class Bind>
void in_chunks(
    Db& db, const std::vector<T>& items, size_t columns, const std::string& head, const std::string& tail, Bind bind)
{
    // For example, 450 items give statements of 200, 200 and 50 rows. The last chunk has a
    // different shape, so each chunk prepares its own statement. An empty vector runs nothing.
    for (size_t at = 0; at < items.size(); at += kRowsPerStatement) {
        const size_t n = std::min(kRowsPerStatement, items.size() - at);
        Stmt s = db.prepare(head + value_rows(n, columns) + tail);
        // bind is called once per item, in order. Each call must supply exactly `columns` values,
        // matching that item's placeholders.
        for (size_t i = at; i < at + n; ++i)
            bind(s, items[i]);
        s.run();
    }
}

}  // namespace

// The returned map covers every student in the table, not only the ones just added. emplace keeps
// the first id read for a kh, so a repeated kh maps to just one student.
std::map<std::string, std::int64_t> add_students(Db& db, const std::vector<StudentSeed>& students)
{
    in_chunks(db, students, 3, "INSERT INTO students(class_id, kh, name) VALUES ", "",
        [](Stmt& s, const StudentSeed& st) { s.args(st.class_id, st.kh, st.name); });
    std::map<std::string, std::int64_t> ids;
    Stmt s = db.prepare("SELECT kh, id FROM students");
    while (s.step())
        ids.emplace(s.text(0), s.i64(1));
    return ids;
}

void add_results_like(Db& db, const std::vector<ResultSeed>& results)
{
    in_chunks(db, results, 3, "INSERT INTO results(subject_id, student_id, objective_answers) VALUES ", "",
        [](Stmt& s, const ResultSeed& r) { s.args(r.subject, r.student, r.objective_answers); });
    // Built from the whole results table. For a (subject, student) pair that appears more than
    // once, the first row read wins.
    std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> ids;  // (subject, student) -> result
    {
        Stmt s = db.prepare("SELECT subject_id, student_id, id FROM results");
        while (s.step())
            ids.emplace(std::make_pair(s.i64(0), s.i64(1)), s.i64(2));
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> pairs;  // (result, twin)
    pairs.reserve(results.size());
    // Each seed's new result is paired with the result whose answers it copies. at throws
    // std::out_of_range if the insert produced no row for that pair.
    for (const ResultSeed& r : results)
        pairs.emplace_back(ids.at({r.subject, r.student}), r.twin);
    // VALUES names its columns column1, column2 in both engines.
    in_chunks(db, pairs, 2,
        "INSERT INTO answers(result_id, question_id, image) SELECT v.column1, a.question_id, a.image FROM (VALUES ",
        ") v JOIN answers a ON a.result_id = v.column2 ORDER BY v.column1, a.question_id",
        [](Stmt& s, const std::pair<std::int64_t, std::int64_t>& p) { s.args(p.first, p.second); });
}

void add_scores_unless_scored(Db& db, const std::vector<ScoreSeed>& scores)
{
    // The batched form of add_score_unless_scored: existing scores stay as they are, and no
    // score_log rows are written.
    in_chunks(db, scores, 4, "INSERT INTO scores(answer_id, teacher_id, score, marked_at) VALUES ",
        " ON CONFLICT(answer_id) DO NOTHING",
        [](Stmt& s, const ScoreSeed& x) { s.args(x.answer, x.teacher, x.score, x.at); });
}

void set_meta(Db& db, const std::string& key, const std::string& value)
{
    // A plain insert with no update path, so it is meant for keys not yet present.
    db.run("INSERT INTO meta(key, value) VALUES(?, ?)", key, value);
}

bool has_meta(Db& db, const std::string& key) { return db.count("SELECT COUNT(*) FROM meta WHERE key = ?", key) > 0; }

// True only when a row has both this key and exactly this value.
bool meta_is(Db& db, const std::string& key, const std::string& value)
{
    return db.count("SELECT COUNT(*) FROM meta WHERE key = ? AND value = ?", key, value) > 0;
}

}  // namespace velmora::store::seed
