/*
 * Loads intake rows of students, teachers, questions and marking assignments into the store, and
 * reads one subject's results back as a grid. Each loader walks its rows in order and resolves
 * names to ids through the helpers in the unnamed namespace. It reports problems as CellErrors
 * naming the row and column, inside a LoadOutcome that also counts rows added, changed, unchanged
 * or removed. Students and questions create missing schools, classes, exams and subjects as they
 * go. Teachers and assignments require these to exist already, so the student list and question
 * file must be loaded before the rows that name them.
 */
#include "store/intake.h"

#include "intake/people.h"
#include "store/db.h"
#include "store/schema.h"

#include <cstdio>
#include <map>
#include <tuple>

namespace velmora::store {

namespace col = intake::col;
using intake::CellError;

namespace {

// Wraps a name in the curly quotation marks used by the messages.
std::string quoted(const std::string& s) { return "“" + s + "”"; }

std::string number_text(double v)
{
    // %g drops trailing zeros, so 8.0 prints as 8 and 2.5 as 2.5; any double printed with %g fits
    // in 32 bytes.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::optional<std::int64_t> school_named(Db& db, const std::string& name)
{
    return db.one_int("SELECT id FROM schools WHERE name = ?", name);
}

// The exams of that name (an exam is found by its name; two of one name
// are a mistake the admin must see).
std::vector<std::int64_t> exams_named(Db& db, const std::string& name)
{
    Stmt s = db.prepare("SELECT id FROM exams WHERE name = ? ORDER BY id");
    s.args(name);
    std::vector<std::int64_t> out;
    while (s.step())
        out.push_back(s.i64(0));
    return out;
}

std::optional<std::int64_t> subject_named(Db& db, std::int64_t exam, const std::string& name)
{
    return db.one_int("SELECT id FROM subjects WHERE exam_id = ? AND name = ? ORDER BY id", exam, name);
}

// The exam of a row that must name a known one; an error otherwise.
std::optional<std::int64_t> known_exam(Db& db, const std::string& name, int row, std::vector<CellError>& errors)
{
    // Exactly one exam may carry the name. Zero sends the admin to the question file, and two or
    // more report the ambiguity; either way the error lands on the row's exam cell.
    const auto ids = exams_named(db, name);
    if (ids.size() == 1)
        return ids[0];
    errors.push_back({row, col::exam,
        ids.empty() ? "没有考试" + quoted(name) + "（考试和科目来自试题文件，先载入它）"
                    : "有 " + std::to_string(ids.size()) + " 次考试都叫" + quoted(name) + "，无法区分"});
    return std::nullopt;
}

std::optional<std::int64_t> known_subject(Db& db, std::int64_t exam, const std::string& exam_name,
    const std::string& name, int row, std::vector<CellError>& errors)
{
    // A missing subject records an error on the subject cell and returns nullopt, so the caller
    // can drop the row.
    const auto id = subject_named(db, exam, name);
    if (!id)
        errors.push_back({row, col::subject, "考试" + quoted(exam_name) + "没有科目" + quoted(name)});
    return id;
}

void sit_exam(Db& db, std::int64_t exam, std::int64_t school)
{
    // ON CONFLICT DO NOTHING lets loaders call this for a pair that may already be stored.
    db.run("INSERT INTO exam_schools(exam_id, school_id) VALUES(?, ?) ON CONFLICT DO NOTHING", exam, school);
}

}  // namespace

LoadOutcome load_students(Db& db, const std::vector<intake::StudentRow>& rows)
{
    // The two maps cache ids found or created during this load, so each school and class is looked
    // up once however many students it has.
    LoadOutcome out;
    std::map<std::string, std::int64_t> schools;
    std::map<std::pair<std::int64_t, std::string>, std::int64_t> classes;
    // Set when an existing student is moved to another class; the recount after the loop then runs
    // once, however many moved.
    bool moved = false;
    for (const intake::StudentRow& r : rows) {
        auto school = schools.find(r.school);
        if (school == schools.end()) {
            std::optional<std::int64_t> id = school_named(db, r.school);
            if (!id) {
                // A new school is given initials derived from its name, which the initials search
                // depends on.
                id = db.one_int("INSERT INTO schools(name, initials) VALUES(?, ?) RETURNING id", r.school,
                    intake::initials_of(r.school));
                out.made.push_back("学校" + quoted(r.school));
            }
            school = schools.emplace(r.school, *id).first;
        }
        // Classes are keyed by school id and name, so two schools may each have a class of the
        // same name.
        const std::pair key(school->second, r.class_name);
        auto cls = classes.find(key);
        if (cls == classes.end()) {
            std::optional<std::int64_t> id = db.one_int(
                "SELECT id FROM classes WHERE school_id = ? AND name = ? ORDER BY id", key.first, key.second);
            if (!id) {
                id = db.one_int(
                    "INSERT INTO classes(school_id, name) VALUES(?, ?) RETURNING id", key.first, key.second);
                out.made.push_back(r.school + "的班级" + quoted(r.class_name));
            }
            cls = classes.emplace(key, *id).first;
        }
        std::optional<std::int64_t> id, class_id;
        std::string name;
        {
            // The candidate number kh identifies a student across loads; the inner block ends the
            // statement's lifetime before the insert or update below.
            Stmt s = db.prepare("SELECT id, class_id, name FROM students WHERE kh = ?");
            s.args(r.kh);
            if (s.step()) {
                id = s.i64(0);
                class_id = s.i64(1);
                name = s.text(2);
            }
        }
        if (!id) {
            db.run("INSERT INTO students(class_id, kh, name) VALUES(?, ?, ?)", cls->second, r.kh, r.name);
            ++out.added;
            continue;
        }
        // The student exists: the same class and name counts as unchanged, and anything else
        // rewrites both fields.
        const bool other_class = *class_id != cls->second;
        if (!other_class && name == r.name) {
            ++out.same;
            continue;
        }
        // Candidate numbers are for ever: one given again to another student
        // would hand them the results of an earlier exam.
        if (name != r.name && db.count("SELECT COUNT(*) FROM results WHERE student_id = ?", *id) > 0)
            out.notes.push_back("考号 " + r.kh + " 的姓名由" + quoted(name) + "改为" + quoted(r.name)
                + "，这个考号已有的成绩也随之改名；若是另一名学生，请给他新的考号");
        // The update goes ahead even when the note is added; the note only warns that existing
        // results follow the kh to the new name.
        db.run("UPDATE students SET class_id = ?, name = ? WHERE id = ?", cls->second, r.name, *id);
        moved = moved || other_class;
        ++out.changed;
    }
    // The counts by class and the open answers carry the student's class:
    // a student who changed class is counted again from the tables.
    if (moved)
        db.exec(recount_sql());
    return out;
}

std::map<std::pair<std::string, std::string>, std::string> known_teachers(
    Db& db, const std::vector<intake::TeacherRow>& rows)
{
    // Maps (school name, teacher name) to the stored password digest of each listed teacher
    // already in the store, so absence marks a teacher not yet stored.
    std::map<std::pair<std::string, std::string>, std::string> out;
    for (const intake::TeacherRow& r : rows) {
        // Prepared once per row: a teacher listed twice is looked up twice, and emplace keeps the
        // first entry.
        Stmt s = db.prepare("SELECT t.password FROM teachers t JOIN schools s ON s.id = t.school_id "
                            "WHERE s.name = ? AND t.name = ?");
        s.args(r.school, r.name);
        if (s.step())
            out.emplace(std::pair(r.school, r.name), s.text(0));
    }
    return out;
}

LoadOutcome load_teachers(Db& db, const std::vector<TeacherLoad>& rows)
{
    // A teacher may appear on several rows, one per exam or subject, and seen lets only the first
    // of them count as same or changed.
    LoadOutcome out;
    std::set<std::pair<std::string, std::string>> seen;  // each teacher counted once
    for (const TeacherLoad& load : rows) {
        const intake::TeacherRow& r = load.row;
        const auto school = school_named(db, r.school);
        // Unlike students, teachers never create schools, so an unknown school is an error.
        if (!school) {
            out.errors.push_back(
                {r.row, col::school, "没有学校" + quoted(r.school) + "（学校来自学生名单，先载入它）"});
            continue;
        }
        std::optional<std::int64_t> exam;
        std::vector<std::int64_t> subjects;
        // An empty exam cell loads the teacher alone. Otherwise the exam and every listed subject
        // must exist, and each subject error is gathered before the row is dropped.
        if (!r.exam.empty()) {
            exam = known_exam(db, r.exam, r.row, out.errors);
            if (!exam)
                continue;
            bool all = true;
            for (const std::string& name : r.subjects) {
                const auto id = known_subject(db, *exam, r.exam, name, r.row, out.errors);
                all = all && id;
                if (id)
                    subjects.push_back(*id);
            }
            if (!all)
                continue;
        }
        if (!out.errors.empty())
            continue;  // nothing is stored anyway: only look for more errors

        const std::string initials = intake::initials_of(r.name);
        std::optional<std::int64_t> teacher
            = db.one_int("SELECT id FROM teachers WHERE school_id = ? AND name = ?", *school, r.name);
        // Taken before any insert, so later rows of a newly added teacher find it stored but add
        // no count.
        const bool first = seen.emplace(r.school, r.name).second;
        if (!teacher) {
            // An empty digest means no password was given; a new teacher cannot be stored without
            // one, while an existing teacher keeps theirs.
            if (load.digest.empty()) {
                out.errors.push_back({r.row, col::password, r.name + " 是新教师，需要密码"});
                continue;
            }
            teacher = db.one_int("INSERT INTO teachers(school_id, name, initials, password) VALUES(?, ?, ?, ?) "
                                 "RETURNING id",
                *school, r.name, initials, load.digest);
            out.new_teachers.emplace_back(r.school, r.name);
            ++out.added;
        } else {
            // Unchanged only if the initials already match and no digest came; any supplied digest
            // counts as a change, even one equal to the stored one.
            const bool same
                = db.count("SELECT COUNT(*) FROM teachers WHERE id = ? AND initials = ?", *teacher, initials) > 0
                && load.digest.empty();
            // The CASE keeps the stored password when the digest is empty; the initials are
            // rewritten in both cases.
            db.run("UPDATE teachers SET initials = ?, password = CASE WHEN ? = '' THEN password ELSE ? END "
                   "WHERE id = ?",
                initials, load.digest, load.digest, *teacher);
            if (first)
                ++(same ? out.same : out.changed);
        }
        // Naming an exam also records that the teacher's school sits it.
        if (exam)
            sit_exam(db, *exam, *school);
        for (const std::int64_t subject : subjects) {
            // The leader flag applies to each listed subject: set adds the leader link and clear
            // removes it, so a row without the flag demotes the teacher in those subjects only.
            if (r.leader)
                db.run("INSERT INTO subject_leaders(subject_id, teacher_id) VALUES(?, ?) ON CONFLICT DO NOTHING",
                    subject, *teacher);
            else
                db.run("DELETE FROM subject_leaders WHERE subject_id = ? AND teacher_id = ?", subject, *teacher);
        }
    }
    return out;
}

LoadOutcome load_questions(Db& db, const std::vector<intake::QuestionRow>& rows, std::int64_t now)
{
    LoadOutcome out;
    // Cached as in load_students. An ambiguous exam name is never cached, so it is looked up again
    // and reported on each of its rows.
    std::map<std::string, std::int64_t> exams;
    std::map<std::pair<std::int64_t, std::string>, std::int64_t> subjects;
    for (const intake::QuestionRow& q : rows) {
        auto exam = exams.find(q.exam);
        if (exam == exams.end()) {
            const auto ids = exams_named(db, q.exam);
            if (ids.size() > 1) {
                out.errors.push_back({q.row, col::exam,
                    "有 " + std::to_string(ids.size()) + " 次考试都叫" + quoted(q.exam) + "，无法区分"});
                continue;
            }
            std::int64_t id = 0;
            if (ids.empty()) {
                // A missing exam is created with now as its creation time.
                id = *db.one_int("INSERT INTO exams(name, created_at) VALUES(?, ?) RETURNING id", q.exam, now);
                out.made.push_back("考试" + quoted(q.exam));
            } else
                id = ids[0];
            exam = exams.emplace(q.exam, id).first;
        }
        const std::pair skey(exam->second, q.subject);
        auto subject = subjects.find(skey);
        if (subject == subjects.end()) {
            std::optional<std::int64_t> id = subject_named(db, exam->second, q.subject);
            if (!id) {
                // A new subject goes after the exam's others: with sorts 1 and 2 taken it gets 3,
                // and an exam's first subject gets 1.
                id = db.one_int("INSERT INTO subjects(exam_id, name, sort) VALUES(?, ?, "
                                "(SELECT COALESCE(MAX(sort), 0) + 1 FROM subjects WHERE exam_id = ?)) RETURNING id",
                    exam->second, q.subject, exam->second);
                out.made.push_back(q.exam + "的科目" + quoted(q.subject));
            }
            subject = subjects.emplace(skey, *id).first;
        }

        struct Stored {
            std::int64_t id = 0;
            double full = 0, partial = 0, step = 1, tolerance = 0;
            bool objective = false;
            std::string kind, options, key;
            int mode = 1;
        };
        std::optional<Stored> was;
        {
            // Questions are matched by subject and number, so reloading a file updates questions
            // in place instead of adding copies.
            Stmt s = db.prepare("SELECT id, full_mark, objective, kind, options, answer_key, partial_mark, score_step, "
                                "marking_mode, tolerance FROM questions WHERE subject_id = ? AND number = ?");
            s.args(subject->second, q.number);
            if (s.step())
                was = Stored {s.i64(0), s.real(1), s.real(6), s.real(7), s.real(9), s.i64(2) != 0, s.text(3), s.text(4),
                    s.text(5), int(s.i64(8))};
        }
        if (!was) {
            // A new question takes marking mode 1 and tolerance 0 when those cells are empty, and
            // goes after the subject's last question in sort order.
            db.run("INSERT INTO questions(subject_id, number, full_mark, objective, kind, options, answer_key, "
                   "partial_mark, score_step, marking_mode, tolerance, sort) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                   "(SELECT COALESCE(MAX(sort), 0) + 1 FROM questions WHERE subject_id = ?))",
                subject->second, q.number, q.full, q.objective ? 1 : 0, q.kind, q.options, q.key, q.partial, q.step,
                q.marking_mode.value_or(1), q.tolerance.value_or(0), subject->second);
            ++out.added;
            continue;
        }
        // Marking mode and tolerance left empty keep what a leader may have
        // set on the settings page since.
        const int mode = q.marking_mode.value_or(was->mode);
        const double tolerance = q.tolerance.value_or(was->tolerance);
        // Fields are compared with exact equality, doubles included; only a difference goes on to
        // the checks and the update below.
        const bool same = was->full == q.full && was->objective == q.objective && was->kind == q.kind
            && was->options == q.options && was->key == q.key && was->partial == q.partial && was->step == q.step
            && was->mode == mode && was->tolerance == tolerance;
        if (same) {
            ++out.same;
            continue;
        }
        const std::int64_t id = was->id;
        // Each check below refuses this row and leaves the question as stored, while later rows
        // still load. Here, switching between objective and subjective is refused once the
        // question has any answer.
        if (was->objective != q.objective && db.count("SELECT COUNT(*) FROM answers WHERE question_id = ?", id) > 0) {
            out.errors.push_back(
                {q.row, col::kind, "第" + q.number + "题已有答卷，不能再改成" + (q.objective ? "客观题" : "主观题")});
            continue;
        }
        // Two marks and one final score are told apart by the mode: it stays
        // once anyone has marked.
        if (was->mode != mode
            && db.count("SELECT COUNT(*) FROM marks m JOIN answers a ON a.id = m.answer_id WHERE a.question_id = ?", id)
                > 0) {
            out.errors.push_back({q.row, col::mode, "第" + q.number + "题已有评分，不能再改评卷方式"});
            continue;
        }
        // The highest score given so far, taken from final scores and from marks alike; MAX over
        // no rows is NULL, which leaves highest empty.
        std::optional<double> highest;
        {
            Stmt s = db.prepare("SELECT MAX(x) FROM (SELECT sc.score AS x FROM scores sc JOIN answers a ON a.id = "
                                "sc.answer_id WHERE a.question_id = ?1 UNION ALL SELECT m.score FROM marks m "
                                "JOIN answers a ON a.id = m.answer_id WHERE a.question_id = ?1) given");
            s.args(id);
            if (s.step() && !s.is_null(0))
                highest = s.real(0);
        }
        // Raising the full mark is always allowed, and lowering it only as far as the top score:
        // with 8 given, a full mark of 8 passes and 7.5 is refused.
        if (highest && *highest > q.full) {
            out.errors.push_back({q.row, col::full,
                "第" + q.number + "题已有 " + number_text(*highest) + " 分的给分，满分不能改小到 "
                    + number_text(q.full)});
            continue;
        }
        // The merged mode and tolerance are written, so empty cells write back the stored values
        // unchanged.
        db.run("UPDATE questions SET full_mark = ?, objective = ?, kind = ?, options = ?, answer_key = ?, "
               "partial_mark = ?, score_step = ?, marking_mode = ?, tolerance = ? WHERE id = ?",
            q.full, q.objective ? 1 : 0, q.kind, q.options, q.key, q.partial, q.step, mode, tolerance, id);
        ++out.changed;
    }
    return out;
}

LoadOutcome load_assignments(Db& db, const std::vector<intake::AssignmentRow>& rows)
{
    LoadOutcome out;
    // One wanted assignment, by question when a number is given and otherwise by class, with the
    // other field empty. operator< lets sets compare them, and an empty optional orders before any
    // value.
    struct Want {
        std::int64_t subject, teacher;
        std::optional<std::int64_t> question, class_id;
        bool operator<(const Want& o) const
        {
            return std::tie(subject, teacher, question, class_id)
                < std::tie(o.subject, o.teacher, o.question, o.class_id);
        }
    };
    std::set<Want> wanted;
    // The (subject, school) pairs the file covers. Only assignments inside these pairs are
    // replaced, so a file for one school leaves other schools' marking untouched.
    std::set<std::pair<std::int64_t, std::int64_t>> scopes;  // (subject, school)
    std::set<std::pair<std::int64_t, std::int64_t>> sits;    // (exam, school)
    for (const intake::AssignmentRow& a : rows) {
        const auto exam = known_exam(db, a.exam, a.row, out.errors);
        if (!exam)
            continue;
        const auto subject = known_subject(db, *exam, a.exam, a.subject, a.row, out.errors);
        // The school is checked even when the subject failed, so one row can report both errors.
        const auto school = school_named(db, a.school);
        if (!school)
            out.errors.push_back({a.row, col::school, "没有学校" + quoted(a.school)});
        if (!subject || !school)
            continue;
        // Teachers are found by name within the row's school only.
        const auto teacher = db.one_int("SELECT id FROM teachers WHERE school_id = ? AND name = ?", *school, a.teacher);
        if (!teacher) {
            out.errors.push_back(
                {a.row, col::teacher, a.school + "没有教师" + quoted(a.teacher) + "（先载入教师名单）"});
            continue;
        }
        Want w {*subject, *teacher, std::nullopt, std::nullopt};
        if (!a.number.empty()) {
            Stmt s = db.prepare("SELECT id, objective FROM questions WHERE subject_id = ? AND number = ?");
            s.args(*subject, a.number);
            if (!s.step()) {
                out.errors.push_back({a.row, col::number, a.subject + "没有第" + a.number + "题"});
                continue;
            }
            // Column 1 is the objective flag, and objective questions are not handed to teachers.
            if (s.i64(1) != 0) {
                out.errors.push_back(
                    {a.row, col::number, a.subject + "第" + a.number + "题是客观题，由读卡给分，不分配给教师"});
                continue;
            }
            w.question = s.i64(0);
        } else {
            // Without a question number, the row assigns the subject for a whole class of the
            // school.
            w.class_id = db.one_int(
                "SELECT id FROM classes WHERE school_id = ? AND name = ? ORDER BY id", *school, a.class_name);
            if (!w.class_id) {
                out.errors.push_back({a.row, col::class_name, a.school + "没有班级" + quoted(a.class_name)});
                continue;
            }
        }
        wanted.insert(w);
        scopes.emplace(*subject, *school);
        sits.emplace(*exam, *school);
    }
    // Any error returns before anything is written, unlike load_questions, which stores its good
    // rows.
    if (!out.errors.empty())
        return out;

    std::set<Want> had;
    // Collects the current assignments of each covered subject held by teachers of the covered
    // school, in the same Want form, so they compare with the file's.
    for (const auto& [subject, school] : scopes) {
        Stmt s = db.prepare("SELECT a.teacher_id, a.question_id, a.class_id FROM assignments a "
                            "JOIN teachers t ON t.id = a.teacher_id WHERE a.subject_id = ? AND t.school_id = ?");
        s.args(subject, school);
        while (s.step())
            had.insert({subject, s.i64(0), s.is_null(1) ? std::nullopt : std::optional(s.i64(1)),
                s.is_null(2) ? std::nullopt : std::optional(s.i64(2))});
    }
    // Existing assignments absent from the file are deleted by their question key or their class
    // key.
    for (const Want& w : had) {
        if (wanted.count(w))
            continue;
        if (w.question)
            db.run("DELETE FROM assignments WHERE subject_id = ? AND teacher_id = ? AND question_id = ?", w.subject,
                w.teacher, *w.question);
        else
            db.run("DELETE FROM assignments WHERE subject_id = ? AND teacher_id = ? AND class_id = ?", w.subject,
                w.teacher, *w.class_id);
        ++out.removed;
    }
    // File assignments already stored count as same, and the rest are inserted.
    for (const Want& w : wanted) {
        if (had.count(w)) {
            ++out.same;
            continue;
        }
        db.run("INSERT INTO assignments(subject_id, teacher_id, question_id, class_id) VALUES(?, ?, ?, ?)", w.subject,
            w.teacher, w.question, w.class_id);
        ++out.added;
    }
    // Each school with assignments in an exam is recorded as sitting it.
    for (const auto& [exam, school] : sits)
        sit_exam(db, exam, school);
    // A double-marked question that fewer than two teachers can reach would
    // wait for its second mark for ever. (Marking by class reaches some
    // students only: a subject with it is not judged here.)
    std::set<std::int64_t> subjects;
    for (const auto& scope : scopes)
        subjects.insert(scope.first);
    // For each covered subject, counts the distinct teachers assigned to each subjective question
    // in mode 2. Fewer than two adds a note, not an error, and the assignments stay stored.
    for (const std::int64_t subject : subjects) {
        Stmt s
            = db.prepare("SELECT sub.name, qu.number, (SELECT COUNT(DISTINCT a.teacher_id) FROM assignments a "
                         "WHERE a.question_id = qu.id) FROM questions qu JOIN subjects sub ON sub.id = qu.subject_id "
                         "WHERE qu.subject_id = ?1 AND qu.objective = 0 AND qu.marking_mode = 2 "
                         "AND NOT EXISTS(SELECT 1 FROM assignments WHERE subject_id = ?1 AND class_id IS NOT NULL) "
                         "ORDER BY qu.sort, qu.id");
        s.args(subject);
        while (s.step())
            if (s.i64(2) < 2)
                out.notes.push_back(s.text(0) + "第" + s.text(1) + "题是双评，但只有 " + std::to_string(s.i64(2))
                    + " 位教师可评，至少要两位");
    }
    return out;
}

std::optional<SubjectResults> subject_results(
    Db& db, const std::string& exam, const std::string& subject, std::string& why)
{
    // Returns nullopt with why set when the exam or subject cannot be resolved; otherwise a grid
    // with the subject's questions as columns and its students as rows.
    SubjectResults out;
    std::vector<std::int64_t> exams;
    // An all-digit exam text is taken as an id when such an exam exists: "12" finds exam 12 if
    // there is one, and otherwise an exam named "12".
    if (!exam.empty() && exam.find_first_not_of("0123456789") == std::string::npos
        && db.count("SELECT COUNT(*) FROM exams WHERE id = ?", std::int64_t(std::stoll(exam))) > 0)
        exams.push_back(std::int64_t(std::stoll(exam)));
    else
        exams = exams_named(db, exam);
    if (exams.size() != 1) {
        why = exams.empty() ? "没有考试" + quoted(exam) : "有几次考试都叫" + quoted(exam) + "，请给出考试编号";
        return std::nullopt;
    }
    Stmt e = db.prepare("SELECT name FROM exams WHERE id = ?");
    e.args(exams[0]);
    e.step();
    out.exam = e.text(0);
    const auto subject_id = subject_named(db, exams[0], subject);
    if (!subject_id) {
        why = "考试" + quoted(out.exam) + "没有科目" + quoted(subject);
        return std::nullopt;
    }
    out.subject = subject;

    // at gives each question its column, in the order the list is read: by sort, then id.
    std::map<std::int64_t, std::size_t> at;  // question id -> column
    Stmt q = db.prepare("SELECT id, number, full_mark, objective, kind, answer_key, partial_mark FROM questions "
                        "WHERE subject_id = ? ORDER BY sort, id");
    q.args(*subject_id);
    while (q.step()) {
        at[q.i64(0)] = out.questions.size();
        out.questions.push_back({q.i64(0), q.text(1), q.real(2), q.i64(3) != 0, q.text(4), q.text(5), q.real(6)});
    }

    std::map<std::int64_t, std::size_t> row_of;  // result id -> student row
    // Rows run by school, class and candidate number; each student's written vector gets one slot
    // per question before any score is placed.
    Stmt r = db.prepare("SELECT r.id, sch.name, c.name, st.kh, st.name, r.objective_answers FROM results r "
                        "JOIN students st ON st.id = r.student_id JOIN classes c ON c.id = st.class_id "
                        "JOIN schools sch ON sch.id = c.school_id WHERE r.subject_id = ? "
                        "ORDER BY sch.id, c.id, st.kh");
    r.args(*subject_id);
    while (r.step()) {
        row_of[r.i64(0)] = out.students.size();
        ResultStudent st {r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), {}};
        st.written.resize(out.questions.size());
        out.students.push_back(std::move(st));
    }
    // Each score is placed by looking up both the result's row and the question's column.
    // Objective questions are skipped here, since the row already carries the objective_answers
    // text.
    Stmt sc
        = db.prepare("SELECT a.result_id, a.question_id, s.score FROM answers a JOIN scores s ON s.answer_id = a.id "
                     "JOIN results r ON r.id = a.result_id WHERE r.subject_id = ?");
    sc.args(*subject_id);
    while (sc.step()) {
        const auto row = row_of.find(sc.i64(0));
        const auto column = at.find(sc.i64(1));
        if (row != row_of.end() && column != at.end() && !out.questions[column->second].objective)
            out.students[row->second].written[column->second] = sc.real(2);
    }
    return out;
}

}  // namespace velmora::store
