/*
 * Handles the store side of a leader's work on written questions: per-question marking settings,
 * control answers used to check teachers, and the problem and arbitration queues. A leader sets a
 * control answer's score in control_answers. due_control decides when a teacher is given one,
 * hand_out_control copies that score into control_marks as the definitive one, and
 * store_control_mark checks the teacher's score against it with domain::within_tolerance.
 * answers.hold holds queue membership: open_problem sets 1, queue_counts and next_problem read 1,
 * and next_arbitration reads 2. The queue readers share kItemColumns and kItemJoins, read back by
 * item_of.
 */
#include "store/leader.h"

#include "domain/double_marking.h"
#include "store/db.h"
#include "store/marking.h"

namespace velmora::store {

namespace {

// The last column counts only active control answers. The text ends inside a WHERE clause with a
// trailing space, so callers append either ORDER BY or an extra AND condition.
constexpr const char* kSettingCols
    = "SELECT qu.id, qu.number, qu.full_mark, qu.score_step, qu.marking_mode, qu.tolerance, qu.control_rate, "
      "(SELECT COUNT(*) FROM control_answers c WHERE c.question_id = qu.id AND c.active = 1) FROM questions qu "
      "WHERE qu.subject_id = ? AND qu.objective = 0 ";

QuestionSetting setting_of(const Stmt& s)
{
    // Positional: columns 0 to 7 in select order, with the marking mode and control rate narrowed
    // to int and the active-control count last.
    return QuestionSetting {
        s.i64(0), s.text(1), s.real(2), s.real(3), int(s.i64(4)), s.real(5), int(s.i64(6)), s.i64(7)};
}

// An answer in a queue: the columns QueueItem starts with. answers.hold
// has an index of the few rows not 0; "hold <> 0" lets both engines use it.
// A queue item's columns (item_of reads them first) and the joins they need;
// a kind of item may add columns after them and joins after these.
constexpr const char* kItemColumns
    = "SELECT a.id, a.result_id, c.school_id, c.id, qu.number, qu.full_mark, qu.score_step, qu.tolerance, st.kh, "
      "st.name";
// Starts and ends with a space, so it can follow kItemColumns plus extra columns and be followed
// by more JOINs or the WHERE clause.
constexpr const char* kItemJoins
    = " FROM answers a JOIN questions qu ON qu.id = a.question_id JOIN results r ON r.id = a.result_id "
      "JOIN students st ON st.id = r.student_id JOIN classes c ON c.id = st.class_id ";

// Reads only columns 0 to 9; a caller that adds columns reads them from 10 onward, as next_problem
// does.
QueueItem item_of(const Stmt& s)
{
    QueueItem i;
    i.answer = s.i64(0);
    i.result = s.i64(1);
    i.school = s.i64(2);
    i.class_id = s.i64(3);
    i.number = s.text(4);
    i.full = s.real(5);
    i.step = s.real(6);
    i.tolerance = s.real(7);
    i.kh = s.text(8);
    i.student = s.text(9);
    return i;
}

}  // namespace

std::vector<QuestionSetting> question_settings(Db& db, std::int64_t subject)
{
    Stmt s = db.prepare(std::string(kSettingCols) + "ORDER BY qu.sort, qu.id");
    s.args(subject);
    std::vector<QuestionSetting> out;
    while (s.step())
        out.push_back(setting_of(s));
    return out;
}

std::optional<QuestionSetting> question_setting(Db& db, std::int64_t subject, const std::string& number)
{
    // Objective questions are excluded by kSettingCols, so an objective number yields nullopt just
    // like an unknown one.
    Stmt s = db.prepare(std::string(kSettingCols) + "AND qu.number = ?");
    s.args(subject, number);
    if (!s.step())
        return std::nullopt;
    return setting_of(s);
}

bool question_marked(Db& db, std::int64_t question)
{
    // EXISTS yields 0 or 1, read through the count helper.
    return db.count("SELECT EXISTS(SELECT 1 FROM answers a JOIN marks m ON m.answer_id = a.id WHERE a.question_id = ?)",
               question)
        != 0;
}

void set_marking_mode(Db& db, std::int64_t question, int mode)
{
    db.run("UPDATE questions SET marking_mode = ? WHERE id = ?", std::int64_t(mode), question);
}

void set_tolerance(Db& db, std::int64_t question, double tolerance)
{
    db.run("UPDATE questions SET tolerance = ? WHERE id = ?", tolerance, question);
}

void set_control_rate(Db& db, std::int64_t question, int rate)
{
    db.run("UPDATE questions SET control_rate = ? WHERE id = ?", std::int64_t(rate), question);
}

int control_rate_of(Db& db, std::int64_t question)
{
    // Reads the stored rate through the count helper, which returns the first column of the row.
    return int(db.count("SELECT control_rate FROM questions WHERE id = ?", question));
}

std::vector<ControlAnswer> control_answers(Db& db, std::int64_t question)
{
    // Per active control answer: its candidate number, the leader's score, how many teachers have
    // given a score, and how many of those agreed, oldest control first.
    Stmt s = db.prepare(
        "SELECT c.answer_id, st.kh, c.score, "
        "(SELECT COUNT(*) FROM control_marks cm WHERE cm.answer_id = c.answer_id AND cm.score IS NOT NULL), "
        "(SELECT COUNT(*) FROM control_marks cm WHERE cm.answer_id = c.answer_id AND cm.agree = 1) "
        "FROM control_answers c JOIN answers a ON a.id = c.answer_id JOIN results r ON r.id = a.result_id "
        "JOIN students st ON st.id = r.student_id WHERE c.question_id = ? AND c.active = 1 "
        "ORDER BY c.set_at, c.answer_id");
    s.args(question);
    std::vector<ControlAnswer> out;
    while (s.step())
        out.push_back({s.i64(0), s.text(1), s.real(2), s.i64(3), s.i64(4)});
    return out;
}

void set_control(
    Db& db, std::int64_t answer, std::int64_t question, double score, std::int64_t leader, std::int64_t now)
{
    // The upsert is keyed on answer_id: setting the same answer again changes its score and
    // reactivates an ended control instead of adding a row, and question_id keeps its first value.
    db.run(
        "INSERT INTO control_answers(answer_id, question_id, score, set_by, set_at, active) VALUES(?, ?, ?, ?, ?, 1) "
        "ON CONFLICT(answer_id) DO UPDATE SET score = excluded.score, set_by = excluded.set_by, "
        "set_at = excluded.set_at, active = 1",
        answer, question, score, leader, now);
}

bool end_control(Db& db, std::int64_t answer, std::int64_t question)
{
    // Deactivates only an active control of this question and otherwise returns false with nothing
    // changed. The row stays, so control_answers still knows its score.
    if (db.count("SELECT COUNT(*) FROM control_answers WHERE answer_id = ? AND question_id = ? AND active = 1", answer,
            question)
        == 0)
        return false;
    db.run("UPDATE control_answers SET active = 0 WHERE answer_id = ?", answer);
    return true;
}

std::optional<std::int64_t> due_control(Db& db, std::int64_t question, std::int64_t teacher, int rate)
{
    // The rate is a percentage of marked answers, and 0 or less turns controls off. With rate 10
    // and 25 marked, 2 controls had gives 200 ≤ 250, so one is due; with 3 had, 300 > 250, so none
    // is. At the start 0 ≤ 0, so the first is due.
    if (rate <= 0)
        return std::nullopt;
    const std::int64_t had
        = db.count("SELECT COUNT(*) FROM control_marks WHERE teacher_id = ? AND question_id = ?", teacher, question);
    const std::int64_t marked = db.count(
        "SELECT COUNT(*) FROM marks m JOIN answers a ON a.id = m.answer_id WHERE m.teacher_id = ? AND a.question_id = ?",
        teacher, question);
    // The first batch has one; then one whenever the teacher's share of
    // control answers has fallen to the rate of what they marked.
    if (had * 100 > marked * rate)
        return std::nullopt;
    // The oldest active control this teacher has neither been handed nor marked as an ordinary
    // answer; nullopt when none is left.
    return db.one_int("SELECT c.answer_id FROM control_answers c WHERE c.question_id = ?1 AND c.active = 1 "
                      "AND NOT EXISTS(SELECT 1 FROM control_marks cm WHERE cm.answer_id = c.answer_id "
                      "AND cm.teacher_id = ?2) "
                      "AND NOT EXISTS(SELECT 1 FROM marks m WHERE m.answer_id = c.answer_id AND m.teacher_id = ?2) "
                      "ORDER BY c.set_at, c.answer_id LIMIT 1",
        question, teacher);
}

std::optional<std::int64_t> pending_control(Db& db, std::int64_t question, std::int64_t teacher, std::int64_t)
{
    // The unnamed last parameter is ignored and expires_at is not checked: this is the earliest
    // handed-out control still without a score.
    return db.one_int("SELECT answer_id FROM control_marks WHERE teacher_id = ? AND question_id = ? AND score IS NULL "
                      "ORDER BY handed_at, answer_id LIMIT 1",
        teacher, question);
}

void hand_out_control(Db& db, std::int64_t answer, std::int64_t teacher, std::int64_t now, std::int64_t until)
{
    // The definitive score is copied at hand-out, so a later set_control does not change what this
    // teacher is judged against. Nothing is inserted without a control_answers row, and a repeat
    // hand-out only moves expires_at.
    db.run("INSERT INTO control_marks(answer_id, teacher_id, question_id, handed_at, expires_at, definitive) "
           "SELECT c.answer_id, ?2, c.question_id, ?3, ?4, c.score FROM control_answers c WHERE c.answer_id = ?1 "
           "ON CONFLICT(answer_id, teacher_id) DO UPDATE SET expires_at = excluded.expires_at",
        answer, teacher, now, until);
}

void store_control_mark(
    Db& db, std::int64_t answer, std::int64_t teacher, double score, double tolerance, std::int64_t now)
{
    // Does nothing when the control was never handed to this teacher.
    Stmt s = db.prepare("SELECT definitive FROM control_marks WHERE answer_id = ? AND teacher_id = ?");
    s.args(answer, teacher);
    if (!s.step())
        return;
    const bool agree = domain::within_tolerance(score, s.real(0), tolerance);
    db.run("UPDATE control_marks SET score = ?, agree = ?, marked_at = ? WHERE answer_id = ? AND teacher_id = ?", score,
        std::int64_t(agree ? 1 : 0), now, answer, teacher);
}

QueueCounts queue_counts(Db& db, std::int64_t subject)
{
    // Arbitration (hold 2) comes first, then problems (hold 1). COALESCE turns the empty sums into
    // 0.
    Stmt s = db.prepare("SELECT COALESCE(SUM(CASE WHEN a.hold = 2 THEN 1 ELSE 0 END), 0), "
                        "COALESCE(SUM(CASE WHEN a.hold = 1 THEN 1 ELSE 0 END), 0) FROM answers a "
                        "JOIN questions qu ON qu.id = a.question_id WHERE a.hold <> 0 AND qu.subject_id = ?");
    s.args(subject);
    if (!s.step())
        return {};
    return QueueCounts {s.i64(0), s.i64(1)};
}

std::optional<QueueItem> next_arbitration(Db& db, std::int64_t subject)
{
    // The redundant "hold <> 0" lets the index on answers.hold serve the query. The answer whose
    // latest mark is oldest comes first, with ties broken by id.
    Stmt s = db.prepare(std::string(kItemColumns) + kItemJoins
        + "WHERE a.hold <> 0 AND a.hold = 2 AND qu.subject_id = ? "
          "ORDER BY (SELECT MAX(m.marked_at) FROM marks m WHERE m.answer_id = a.id), a.id LIMIT 1");
    s.args(subject);
    if (!s.step())
        return std::nullopt;
    return item_of(s);
}

std::optional<QueueItem> next_problem(Db& db, std::int64_t subject)
{
    // The reason, teacher and time are columns 10 to 12, placed after kItemColumns so item_of
    // still reads 0 to 9. Only an unresolved problem is joined, oldest first.
    Stmt q = db.prepare(std::string(kItemColumns) + ", p.reason, t.name, p.at" + kItemJoins
        + "JOIN problems p ON p.answer_id = a.id AND p.resolution IS NULL "
          "JOIN teachers t ON t.id = p.teacher_id WHERE a.hold <> 0 AND a.hold = 1 AND qu.subject_id = ? "
          "ORDER BY p.at, p.id LIMIT 1");
    q.args(subject);
    if (!q.step())
        return std::nullopt;
    QueueItem i = item_of(q);
    i.reason = q.text(10);
    i.teacher = q.text(11);
    i.at = q.i64(12);
    return i;
}

std::vector<NamedMark> named_marks(Db& db, std::int64_t answer)
{
    // Each teacher's mark in the order it was given, ties broken by teacher id.
    Stmt s = db.prepare("SELECT t.name, m.score FROM marks m JOIN teachers t ON t.id = m.teacher_id "
                        "WHERE m.answer_id = ? ORDER BY m.marked_at, m.teacher_id");
    s.args(answer);
    std::vector<NamedMark> out;
    while (s.step())
        out.push_back({s.text(0), s.real(1)});
    return out;
}

bool open_problem(Db& db, std::int64_t answer, const std::string& kind, std::int64_t teacher, const std::string& reason,
    std::int64_t now)
{
    // At most one open problem per answer: a second attempt returns false and writes nothing.
    if (db.count("SELECT COUNT(*) FROM problems WHERE answer_id = ? AND resolution IS NULL", answer) > 0)
        return false;
    db.run("INSERT INTO problems(answer_id, kind, teacher_id, reason, at) VALUES(?, ?, ?, ?, ?)", answer, kind, teacher,
        reason, now);
    // Hold 1 puts the answer in next_problem's queue and queue_counts' problem count.
    set_hold(db, answer, 1);
    return true;
}

bool resolve_problem(Db& db, std::int64_t answer, const std::string& resolution, std::int64_t leader,
    const std::string& note, std::int64_t now)
{
    // False when no problem is open. Otherwise every open problem of the answer is closed; the
    // hold is not changed here.
    if (db.count("SELECT COUNT(*) FROM problems WHERE answer_id = ? AND resolution IS NULL", answer) == 0)
        return false;
    db.run("UPDATE problems SET resolution = ?, resolved_by = ?, resolved_at = ?, note = ? "
           "WHERE answer_id = ? AND resolution IS NULL",
        resolution, leader, now, note, answer);
    return true;
}

std::vector<std::int64_t> answer_teachers(Db& db, std::int64_t answer)
{
    // Teachers assigned in the answer's subject either to its question or to the student's class;
    // DISTINCT keeps a teacher with both once.
    Stmt s = db.prepare("SELECT DISTINCT x.teacher_id FROM answers a JOIN results r ON r.id = a.result_id "
                        "JOIN students st ON st.id = r.student_id JOIN assignments x ON x.subject_id = r.subject_id "
                        "AND (x.question_id = a.question_id OR x.class_id = st.class_id) WHERE a.id = ? "
                        "ORDER BY x.teacher_id");
    s.args(answer);
    std::vector<std::int64_t> out;
    while (s.step())
        out.push_back(s.i64(0));
    return out;
}

std::optional<std::int64_t> answer_of_result(Db& db, std::int64_t result, const std::string& number)
{
    // Written questions only, so an objective number or a missing answer gives nullopt.
    return db.one_int("SELECT a.id FROM answers a JOIN questions qu ON qu.id = a.question_id WHERE a.result_id = ? "
                      "AND qu.number = ? AND qu.objective = 0",
        result, number);
}

std::optional<LeaderTarget> leader_target(Db& db, std::int64_t subject, std::int64_t answer)
{
    // Restricting to the subject makes an answer of another subject give nullopt. The step is
    // column 5 but goes in before the hold (3) in the struct.
    Stmt s = db.prepare("SELECT a.question_id, qu.number, qu.full_mark, a.hold, "
                        "EXISTS(SELECT 1 FROM scores sc WHERE sc.answer_id = a.id), qu.score_step FROM answers a "
                        "JOIN questions qu ON qu.id = a.question_id WHERE a.id = ? AND qu.subject_id = ? "
                        "AND qu.objective = 0");
    s.args(answer, subject);
    if (!s.step())
        return std::nullopt;
    return LeaderTarget {s.i64(0), s.text(1), s.real(2), s.real(5), int(s.i64(3)), s.i64(4) != 0};
}

}  // namespace velmora::store
