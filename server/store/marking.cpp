/*
 * Backs a teacher's marking session over the database. work_of finds what the teacher is assigned:
 * questions first, else classes. open_units picks open answers not leased to another teacher,
 * still_free rechecks that choice in one statement, and hand_out writes the leases into handouts
 * with an expiry. Saves read answers through score_target(s); store_marked_scores, store_mark and
 * store_score then write scores or marks, append to score_log and delete the answer's handout,
 * while set_final writes and logs without touching handouts. The rest read tallies, progress and
 * marker counts, and a lease counts as running only while expires_at > now.
 */
#include "store/marking.h"

#include "store/db.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velmora::store {

namespace {

// "?F, ?F+1, ...": n numbered placeholders from `first`.
std::string marks(size_t n, int first)
{
    std::string out;
    // For example marks(3, 2) builds "?2, ?3, ?4", and n = 0 builds an empty string; each caller
    // here checks for an empty list or chunk before building an IN list with it.
    for (size_t i = 0; i < n; ++i)
        out += (i ? ", ?" : "?") + std::to_string(first + int(i));
    return out;
}

// Rows of open answers read at a time while a batch looks for free ones.
constexpr int kScanPage = 64;

// Whether an answer's handout row (teacher and expiry at columns `col`
// and `col + 1`, NULL without one) keeps it from `teacher` now.
bool held_by_other(const Stmt& s, int col, std::int64_t teacher, std::int64_t now)
{
    // Free means no handout row, a lease of this teacher, or an expired one; a lease whose
    // expires_at equals now already counts as expired.
    return !s.is_null(col) && s.i64(col) != teacher && s.i64(col + 1) > now;
}

// The subject of a handout's answer, for statements over handouts h.
constexpr const char* kHandoutSubject
    = "(SELECT qu.subject_id FROM answers a JOIN questions qu ON qu.id = a.question_id WHERE a.id = h.answer_id)";

AnswerTally tally(Stmt& s)
{
    // No tally row gives a default AnswerTally; the columns are answers, uploaded and scored in
    // that order.
    if (!s.step())
        return {};
    return AnswerTally {s.i64(0), s.i64(1), s.i64(2)};
}

}  // namespace

bool subject_has_assignments(Db& db, std::int64_t subject)
{
    return db.count("SELECT COUNT(*) FROM assignments WHERE subject_id = ?", subject) > 0;
}

Work work_of(Db& db, std::int64_t subject, std::int64_t teacher)
{
    Work w;
    {
        // Grouping collapses a question assigned to the teacher more than once into one item, kept
        // in the questions' sort order.
        Stmt s = db.prepare("SELECT qu.id, qu.number, qu.marking_mode, qu.control_rate FROM assignments a "
                            "JOIN questions qu ON qu.id = a.question_id WHERE a.subject_id = ? AND a.teacher_id = ? "
                            "GROUP BY qu.id, qu.number, qu.marking_mode, qu.control_rate ORDER BY qu.sort, qu.id");
        s.args(subject, teacher);
        while (s.step())
            w.items.push_back({s.i64(0), s.text(1), {}, int(s.i64(2)), int(s.i64(3))});
    }
    // Question assignments take precedence: a teacher with any of them for the subject gets
    // ByQuestion work, and their class assignments are not read.
    if (!w.items.empty()) {
        w.kind = Work::ByQuestion;
        return w;
    }
    Stmt s = db.prepare("SELECT c.id, c.name FROM assignments a JOIN classes c ON c.id = a.class_id "
                        "WHERE a.subject_id = ? AND a.teacher_id = ? GROUP BY c.id ORDER BY c.id");
    s.args(subject, teacher);
    // A class item carries its id as the number and the class name in its third field; ids come in
    // ascending order.
    while (s.step())
        w.items.push_back({s.i64(0), std::to_string(s.i64(0)), s.text(1)});
    // With no assignments of either kind the items stay empty and kind keeps its default.
    if (!w.items.empty())
        w.kind = Work::ByClass;
    return w;
}

std::vector<Unit> open_units(Db& db, std::int64_t subject, std::int64_t teacher, const Work& w,
    const std::vector<const WorkItem*>& sel, std::int64_t now, size_t limit)
{
    // sel.front() is read without a check, so callers pass at least one item; in ByClass work only
    // that first item, a class, is used, and each unit is a single answer.
    std::vector<Unit> units;
    std::set<std::int64_t> seen;  // first answers of units looked at
    // A double-marked answer stays open after its first mark: the teacher
    // who gave it must not get it again. Only then is the check paid for.
    // The work read the questions' modes already; a class may hold any.
    const bool blind = w.kind == Work::ByQuestion
        ? std::any_of(sel.begin(), sel.end(), [](const WorkItem* item) { return item->mode == 2; })
        : double_marked(db, subject, {});
    // not_mine(p) adds a clause dropping answers this teacher already has a mark on, with the
    // teacher bound at ?p; when blind is false it is empty and no parameter is bound for it.
    auto not_mine = [&](int param) {
        return blind ? "AND NOT EXISTS(SELECT 1 FROM marks m WHERE m.answer_id = o.answer_id AND m.teacher_id = ?"
                + std::to_string(param) + ") "
                     : std::string();
    };
    if (w.kind == Work::ByClass) {
        {
            // Answers still leased to this teacher come first, so a batch reopened within its
            // lease gets the same answers back before any new ones.
            Stmt s
                = db.prepare("SELECT o.answer_id FROM handouts h JOIN open_answers o ON o.answer_id = h.answer_id "
                             "WHERE h.teacher_id = ?1 AND h.expires_at > ?2 AND o.subject_id = ?3 AND o.class_id = ?4 "
                             "ORDER BY o.kh, o.question_sort, o.question_id");
            s.args(teacher, now, subject, sel.front()->id);
            while (units.size() < limit && s.step())
                if (seen.insert(s.i64(0)).second)
                    units.push_back({s.i64(0)});
        }
        // Read a page at a time after the last row seen: a server engine
        // sends a whole result at once, and a class may hold thousands.
        const std::string cols
            = "SELECT o.answer_id, h.teacher_id, h.expires_at, o.kh, o.question_sort, o.question_id FROM open_answers o "
              "LEFT JOIN handouts h ON h.answer_id = o.answer_id WHERE o.subject_id = ?1 AND o.class_id = ?2 ";
        const std::string order = "ORDER BY o.kh, o.question_sort, o.question_id LIMIT ?3";
        std::string kh;
        std::int64_t sort = 0, question = 0;
        // Keyset paging: a page after the first starts strictly after the last row read, so after
        // (kh, sort, question) = (x, 3, 17) only larger triples follow; the cursor moves on every
        // row, skipped ones included.
        for (bool first = true;; first = false) {
            Stmt s = db.prepare(cols
                + (first ? not_mine(4) : "AND (o.kh, o.question_sort, o.question_id) > (?4, ?5, ?6) " + not_mine(7))
                + order);
            // Parameters: ?1 subject, ?2 class, ?3 page size and ?4 to ?6 the cursor, with the
            // teacher for not_mine after them at ?4 or ?7.
            if (first)
                s.args(subject, sel.front()->id, std::int64_t(kScanPage));
            else
                s.args(subject, sel.front()->id, std::int64_t(kScanPage), kh, sort, question);
            if (blind)
                s.bind(teacher);
            int rows = 0;
            while (s.step()) {
                ++rows;
                kh = s.text(3);
                sort = s.i64(4);
                question = s.i64(5);
                // A row is kept only while the limit is not reached, the answer is not held by
                // another teacher and it was not already taken from the leased list above.
                if (units.size() < limit && !held_by_other(s, 1, teacher, now) && seen.insert(s.i64(0)).second)
                    units.push_back({s.i64(0)});
            }
            // A page shorter than kScanPage means the rows have run out.
            if (units.size() >= limit || rows < kScanPage)
                return units;
        }
    }
    // By question: the first question's answers in order; a unit when the
    // same student's answers to the others are free too.
    auto add = [&](std::int64_t first, std::int64_t result) {
        // seen is filled before the unit is checked, so a first answer whose unit is dropped is
        // not tried again.
        if (!seen.insert(first).second)
            return;
        // A unit is the same result's open answers to every selected question, with the first
        // question's answer first; any one missing, held by another teacher, or (when blind)
        // already marked by this teacher drops the whole unit.
        Unit unit {first};
        for (size_t k = 1; k < sel.size(); ++k) {
            Stmt s = db.prepare(
                "SELECT o.answer_id, h.teacher_id, h.expires_at FROM open_answers o "
                "LEFT JOIN handouts h ON h.answer_id = o.answer_id WHERE o.result_id = ?1 AND o.question_id = ?2 "
                + not_mine(3));
            s.args(result, sel[k]->id);
            if (blind)
                s.bind(teacher);
            // Only the first matching row is read for each further question.
            if (!s.step() || held_by_other(s, 1, teacher, now))
                return;
            unit.push_back(s.i64(0));
        }
        units.push_back(std::move(unit));
    };
    {
        // As for classes, the first question's answers leased to this teacher come back first,
        // ordered by class and then kh.
        Stmt s = db.prepare(
            "SELECT o.answer_id, o.result_id FROM handouts h JOIN open_answers o ON o.answer_id = h.answer_id "
            "WHERE h.teacher_id = ?1 AND h.expires_at > ?2 AND o.question_id = ?3 ORDER BY o.class_id, o.kh");
        s.args(teacher, now, sel.front()->id);
        while (units.size() < limit && s.step())
            add(s.i64(0), s.i64(1));
    }
    if (blind) {
        // Answers another teacher has marked once come first (settled the
        // sooner), then those nobody has: ranges of the index by first
        // marker, so the answers this teacher marked, waiting for another's
        // mark, are never read however far ahead the teacher is. A third
        // mark's answers still check the teacher's own second mark.
        for (const char* range :
            {"o.first_marker > 0 AND o.first_marker < ?3 ", "o.first_marker > ?3 ", "o.first_marker = 0 "}) {
            // With teacher 7 as ?3 the ranges read first markers 1 to 6, then 8 and up, then
            // answers with no mark, so first_marker = 7 is never scanned; the cursor starts over
            // for each range.
            std::int64_t marker = 0, cls = 0;
            std::string kh;
            for (bool first = true;; first = false) {
                // Parameters: ?1 question, ?2 page size and ?3 teacher, then ?4 to ?6 the cursor
                // (first_marker, class_id, kh), bound by the second args call after the first
                // three.
                Stmt s = db.prepare(
                    std::string(
                        "SELECT o.answer_id, o.result_id, h.teacher_id, h.expires_at, o.first_marker, "
                        "o.class_id, o.kh FROM open_answers o LEFT JOIN handouts h ON h.answer_id = o.answer_id "
                        "WHERE o.question_id = ?1 AND ")
                    + range + (first ? "" : "AND (o.first_marker, o.class_id, o.kh) > (?4, ?5, ?6) ")
                    + "AND NOT EXISTS(SELECT 1 FROM marks m WHERE m.answer_id = o.answer_id AND m.teacher_id = ?3) "
                      "ORDER BY o.first_marker, o.class_id, o.kh LIMIT ?2");
                s.args(sel.front()->id, std::int64_t(kScanPage), teacher);
                if (!first)
                    s.args(marker, cls, kh);
                int rows = 0;
                std::vector<std::pair<std::int64_t, std::int64_t>> free;  // answer, result
                while (s.step()) {
                    ++rows;
                    marker = s.i64(4);
                    cls = s.i64(5);
                    kh = s.text(6);
                    // Held answers still move the cursor but are not collected.
                    if (!held_by_other(s, 2, teacher, now))
                        free.emplace_back(s.i64(0), s.i64(1));
                }
                for (const auto& [answer, result] : free) {
                    // Reaching the limit part-way through a page ends the whole scan, and the
                    // later ranges stay unread.
                    if (units.size() >= limit)
                        return units;
                    add(answer, result);
                }
                if (units.size() >= limit)
                    return units;
                // A short page ends this range, and the scan moves on to the next one.
                if (rows < kScanPage)
                    break;
            }
        }
        return units;
    }
    // Single-marked questions: the first question's open answers in class and kh order, paged the
    // same way with ?1 question, ?2 page size and ?3 to ?4 the cursor.
    const std::string cols
        = "SELECT o.answer_id, o.result_id, h.teacher_id, h.expires_at, o.class_id, o.kh FROM open_answers o "
          "LEFT JOIN handouts h ON h.answer_id = o.answer_id WHERE o.question_id = ?1 ";
    const std::string order = "ORDER BY o.class_id, o.kh LIMIT ?2";
    std::int64_t cls = 0;
    std::string kh;
    for (bool first = true;; first = false) {
        Stmt s = db.prepare(cols + (first ? "" : "AND (o.class_id, o.kh) > (?3, ?4) ") + order);
        if (first)
            s.args(sel.front()->id, std::int64_t(kScanPage));
        else
            s.args(sel.front()->id, std::int64_t(kScanPage), cls, kh);
        int rows = 0;
        std::vector<std::pair<std::int64_t, std::int64_t>> free;  // answer, result
        while (s.step()) {
            ++rows;
            cls = s.i64(4);
            kh = s.text(5);
            if (!held_by_other(s, 2, teacher, now))
                free.emplace_back(s.i64(0), s.i64(1));
        }
        // Looked at after the page is read: add() asks the store again.
        for (const auto& [answer, result] : free) {
            if (units.size() >= limit)
                break;
            add(answer, result);
        }
        if (units.size() >= limit || rows < kScanPage)
            return units;
    }
}

bool still_free(Db& db, const std::vector<Unit>& units, std::int64_t teacher, std::int64_t now)
{
    // Units are flattened into one list, and an empty selection is reported as not free.
    std::vector<std::int64_t> answers;
    for (const Unit& unit : units)
        answers.insert(answers.end(), unit.begin(), unit.end());
    if (answers.empty())
        return false;
    // One statement for the lot: every statement under the writers' lock
    // is one more wait for the other writers on a server engine.
    Stmt s = db.prepare("SELECT COUNT(*) FROM open_answers o LEFT JOIN handouts h ON h.answer_id = o.answer_id "
                        "WHERE o.answer_id IN ("
        + marks(answers.size(), 3)
        + ") "
          "AND (h.answer_id IS NULL OR h.teacher_id = ?1 OR h.expires_at <= ?2)");
    // ?1 is the teacher and ?2 now, with answers from ?3, so two units of three answers bind ?3 to
    // ?8. Answers gone from open_answers, or leased to another teacher with time left, lower the
    // count, and a single missing one makes the whole set not free.
    s.args(teacher, now);
    for (std::int64_t a : answers)
        s.bind(a);
    return s.step() && s.i64(0) == std::int64_t(answers.size());
}

std::int64_t held_by_others(Db& db, std::int64_t subject, std::int64_t teacher, const Work& w,
    const std::vector<const WorkItem*>& sel, std::int64_t now)
{
    // Counts open answers of the selection leased to other teachers with time left; an empty
    // selection gives 0 without a query.
    if (sel.empty())
        return 0;
    const std::string held = "SELECT COUNT(*) FROM open_answers o JOIN handouts h ON h.answer_id = o.answer_id "
                             "WHERE h.teacher_id <> ?1 AND h.expires_at > ?2 AND ";
    // Class work counts the one selected class in the subject; question work counts all selected
    // questions, bound from ?3 on.
    if (w.kind == Work::ByClass)
        return db.count(held + "o.subject_id = ?3 AND o.class_id = ?4", teacher, now, subject, sel.front()->id);
    Stmt s = db.prepare(held + "o.question_id IN (" + marks(sel.size(), 3) + ")");
    s.args(teacher, now);
    for (const WorkItem* item : sel)
        s.bind(item->id);
    return s.step() ? s.i64(0) : 0;
}

bool leases_would_change(Db& db, std::int64_t subject, std::int64_t teacher, std::int64_t now, std::int64_t until)
{
    // True when the teacher holds a running lease in the subject whose expiry differs from until,
    // that is, when renew_leases with the same until would change a row; kHandoutSubject finds
    // each handout's subject through its answer.
    return db.count(std::string("SELECT EXISTS(SELECT 1 FROM handouts h WHERE h.teacher_id = ?1 AND h.expires_at > ?2 "
                                "AND h.expires_at <> ?3 AND ")
                   + kHandoutSubject + " = ?4)",
               teacher, now, until, subject)
        != 0;
}

void renew_leases(Db& db, std::int64_t subject, std::int64_t teacher, std::int64_t now, std::int64_t until)
{
    // Only leases still running at now are moved to until, and expired ones stay expired; the
    // arguments bind until, teacher, subject and now in that order.
    db.run(std::string("UPDATE handouts AS h SET expires_at = ?1 WHERE h.teacher_id = ?2 AND h.expires_at > ?4 AND ")
            + kHandoutSubject + " = ?3",
        until, teacher, subject, now);
}

void end_leases(Db& db, std::int64_t subject, std::int64_t teacher, std::int64_t now)
{
    // Running leases are cut to expire at now, not deleted, and because held_by_other needs
    // expires_at > now the answers are free at once: a lease to 1000 ended at 900 becomes 900.
    db.run(std::string("UPDATE handouts AS h SET expires_at = ?1 WHERE h.teacher_id = ?2 AND h.expires_at > ?1 AND ")
            + kHandoutSubject + " = ?3",
        now, teacher, subject);
}

void hand_out(
    Db& db, const std::vector<std::int64_t>& answers, std::int64_t teacher, std::int64_t now, std::int64_t until)
{
    if (answers.empty())
        return;
    // Rows read (?4, ?1, ?2, ?3), (?5, ?1, ?2, ?3) and so on, with teacher, now and until shared.
    // On conflict the row is taken over whoever held it, so whether the answers are free is left
    // to still_free.
    std::string values;
    for (size_t i = 0; i < answers.size(); ++i)
        values += std::string(i ? ", " : "") + "(?" + std::to_string(i + 4) + ", ?1, ?2, ?3)";
    Stmt s = db.prepare("INSERT INTO handouts(answer_id, teacher_id, handed_at, expires_at) VALUES " + values
        + " ON CONFLICT(answer_id) DO UPDATE SET teacher_id = excluded.teacher_id, "
          "handed_at = excluded.handed_at, expires_at = excluded.expires_at");
    s.args(teacher, now, until);
    for (std::int64_t a : answers)
        s.bind(a);
    s.run();
}

std::vector<AnswerRecord> answer_records(Db& db, const std::vector<std::int64_t>& answers)
{
    std::vector<AnswerRecord> out;
    if (answers.empty())
        return out;
    Stmt s
        = db.prepare("SELECT a.id, r.id, st.name, qu.number, qu.full_mark, st.kh, c.school_id, c.id "
                     "FROM answers a JOIN results r ON r.id = a.result_id JOIN students st ON st.id = r.student_id "
                     "JOIN classes c ON c.id = st.class_id JOIN questions qu ON qu.id = a.question_id WHERE a.id IN ("
            + marks(answers.size(), 1) + ")");
    for (std::int64_t a : answers)
        s.bind(a);
    // The IN query returns rows in no fixed order; the map puts them back in the order asked,
    // drops ids with no row and repeats an id asked for twice.
    std::map<std::int64_t, AnswerRecord> found;
    while (s.step())
        found[s.i64(0)]
            = AnswerRecord {s.i64(0), s.i64(1), s.text(2), s.text(3), s.real(4), s.text(5), s.i64(6), s.i64(7)};
    for (std::int64_t a : answers)
        if (const auto it = found.find(a); it != found.end())
            out.push_back(it->second);
    return out;
}

std::vector<WorkedRecord> worked_list(Db& db, std::int64_t teacher, std::int64_t subject)
{
    // The teacher's own marks from marks, not the final scores, newest first with ties broken by
    // answer id descending.
    Stmt s = db.prepare(
        "SELECT a.id, r.id, st.name, qu.number, qu.full_mark, st.kh, c.school_id, c.id, m.score, m.marked_at "
        "FROM marks m JOIN answers a ON a.id = m.answer_id JOIN results r ON r.id = a.result_id "
        "JOIN students st ON st.id = r.student_id JOIN classes c ON c.id = st.class_id "
        "JOIN questions qu ON qu.id = a.question_id "
        "WHERE m.teacher_id = ? AND qu.subject_id = ? ORDER BY m.marked_at DESC, a.id DESC");
    s.args(teacher, subject);
    std::vector<WorkedRecord> out;
    while (s.step())
        out.push_back({{s.i64(0), s.i64(1), s.text(2), s.text(3), s.real(4), s.text(5), s.i64(6), s.i64(7)}, s.real(8),
            s.i64(9)});
    // Control answers the teacher marked are in the list like any other:
    // nothing tells them apart.
    Stmt c = db.prepare(
        "SELECT a.id, r.id, st.name, qu.number, qu.full_mark, st.kh, cl.school_id, cl.id, cm.score, cm.marked_at "
        "FROM control_marks cm JOIN answers a ON a.id = cm.answer_id JOIN results r ON r.id = a.result_id "
        "JOIN students st ON st.id = r.student_id JOIN classes cl ON cl.id = st.class_id "
        "JOIN questions qu ON qu.id = a.question_id "
        "WHERE cm.teacher_id = ? AND qu.subject_id = ? AND cm.score IS NOT NULL");
    c.args(teacher, subject);
    bool any = false;
    while (c.step()) {
        any = true;
        out.push_back({{c.i64(0), c.i64(1), c.text(2), c.text(3), c.real(4), c.text(5), c.i64(6), c.i64(7)}, c.real(8),
            c.i64(9)});
    }
    // Control marks arrive unsorted, and only those with a score. The stable sort puts the merged
    // list back into the same newest-first order, and it is skipped when there were none because
    // the first query is already ordered.
    if (any)
        std::stable_sort(out.begin(), out.end(), [](const WorkedRecord& x, const WorkedRecord& y) {
            return x.marked_at != y.marked_at ? x.marked_at > y.marked_at : x.answer.answer > y.answer.answer;
        });
    return out;
}

// teacher_tally's scored count, 0 without a row, plus the teacher's control marks in the subject
// that carry a score.
std::int64_t scored_by(Db& db, std::int64_t teacher, std::int64_t subject)
{
    // Their control answers count too: the teacher cannot tell them apart.
    return db.count("SELECT COALESCE((SELECT scored FROM teacher_tally WHERE teacher_id = ?1 AND subject_id = ?2), 0) "
                    "+ (SELECT COUNT(*) FROM control_marks cm JOIN questions qu ON qu.id = cm.question_id "
                    "WHERE cm.teacher_id = ?1 AND qu.subject_id = ?2 AND cm.score IS NOT NULL)",
        teacher, subject);
}

SubjectTally subject_tally(Db& db, std::int64_t subject)
{
    Stmt s = db.prepare("SELECT results, uploaded FROM subject_tally WHERE subject_id = ?");
    s.args(subject);
    // No tally row yet gives a default SubjectTally.
    if (!s.step())
        return {};
    return SubjectTally {s.i64(0), s.i64(1)};
}

AnswerTally question_tally(Db& db, std::int64_t question)
{
    Stmt s = db.prepare("SELECT answers, uploaded, scored FROM question_tally WHERE question_id = ?");
    s.args(question);
    return tally(s);
}

AnswerTally class_tally(Db& db, std::int64_t subject, std::int64_t class_id)
{
    Stmt s = db.prepare("SELECT answers, uploaded, scored FROM class_tally WHERE subject_id = ? AND class_id = ?");
    s.args(subject, class_id);
    return tally(s);
}

Progress progress_of(Db& db, std::int64_t subject, std::int64_t teacher, const Work& w)
{
    // Subject totals come first: results and uploaded from subject_tally (0 without a row), the
    // subject's written questions, how many of them are marked twice, and the teacher's done count
    // as scored_by reckons it.
    Progress p;
    {
        // The control answers the teacher marked count as done: the teacher
        // cannot tell them apart (as scored_by).
        Stmt s = db.prepare(
            "SELECT COALESCE((SELECT results FROM subject_tally WHERE subject_id = ?1), 0), "
            "COALESCE((SELECT uploaded FROM subject_tally WHERE subject_id = ?1), 0), "
            "(SELECT COUNT(*) FROM questions WHERE subject_id = ?1 AND objective = 0), "
            "(SELECT COUNT(*) FROM questions WHERE subject_id = ?1 AND objective = 0 AND marking_mode = 2), "
            "COALESCE((SELECT scored FROM teacher_tally WHERE teacher_id = ?2 AND subject_id = ?1), 0) "
            "+ (SELECT COUNT(*) FROM control_marks cm JOIN questions qu ON qu.id = cm.question_id "
            "WHERE cm.teacher_id = ?2 AND qu.subject_id = ?1 AND cm.score IS NOT NULL)");
        s.args(subject, teacher);
        if (s.step())
            p = Progress {s.i64(0), s.i64(1), s.i64(2), s.i64(3), s.i64(4), {}};
    }
    // Without work items the subject totals are all there is.
    if (w.items.empty())
        return p;
    // ?1 is the subject and item ids start at ?2, so three items bind ?2, ?3 and ?4.
    const std::string ids = marks(w.items.size(), 2);
    // Question items take question_tally counts, the number of teachers assigned the question and
    // its mode, an objective question counting as mode 1; class items take class_tally counts, the
    // teachers assigned that class in the subject, and mode 1.
    Stmt s = db.prepare(w.kind == Work::ByQuestion
            ? "SELECT qu.id, COALESCE(t.answers, 0), COALESCE(t.uploaded, 0), "
              "(SELECT COUNT(DISTINCT x.teacher_id) FROM assignments x WHERE x.question_id = qu.id), "
              "CASE WHEN qu.objective = 0 THEN qu.marking_mode ELSE 1 END FROM questions qu "
              "LEFT JOIN question_tally t ON t.question_id = qu.id WHERE qu.subject_id = ?1 AND qu.id IN ("
                + ids + ")"
            : "SELECT c.id, COALESCE(t.answers, 0), COALESCE(t.uploaded, 0), "
              "(SELECT COUNT(DISTINCT x.teacher_id) FROM assignments x WHERE x.subject_id = ?1 AND x.class_id = c.id), "
              "1 FROM classes c LEFT JOIN class_tally t ON t.subject_id = ?1 AND t.class_id = c.id WHERE c.id IN ("
                + ids + ")");
    s.bind(subject);
    for (const WorkItem& item : w.items)
        s.bind(item.id);
    std::map<std::int64_t, ItemProgress> found;
    while (s.step())
        found[s.i64(0)] = ItemProgress {s.i64(1), s.i64(2), s.i64(3), int(s.i64(4))};
    // Items come out in the work's order, with a default ItemProgress for any id the query did not
    // return, so p.items lines up index for index with w.items.
    for (const WorkItem& item : w.items)
        p.items.push_back(found.count(item.id) ? found[item.id] : ItemProgress {});
    return p;
}

std::int64_t question_markers(Db& db, std::int64_t question)
{
    // Distinct teachers, so one teacher assigned the question twice counts once.
    return db.count("SELECT COUNT(DISTINCT teacher_id) FROM assignments WHERE question_id = ?", question);
}

std::int64_t class_markers(Db& db, std::int64_t subject, std::int64_t class_id)
{
    return db.count(
        "SELECT COUNT(DISTINCT teacher_id) FROM assignments WHERE subject_id = ? AND class_id = ?", subject, class_id);
}

namespace {

// An answer as a save finds it, for the teacher ?1; the answer's id last.
constexpr const char* kTargetCols
    = "SELECT qu.number, qu.full_mark, qu.objective, qu.subject_id, sc.teacher_id, sc.score, h.teacher_id, "
      "qu.id, sc.source, qu.marking_mode, qu.tolerance, qu.score_step, a.hold, "
      "(SELECT m.score FROM marks m WHERE m.answer_id = a.id AND m.teacher_id = ?1), cm.teacher_id, cm.score, a.id "
      "FROM answers a JOIN questions qu ON qu.id = a.question_id "
      "LEFT JOIN scores sc ON sc.answer_id = a.id LEFT JOIN handouts h ON h.answer_id = a.id "
      "LEFT JOIN control_marks cm ON cm.answer_id = a.id AND cm.teacher_id = ?1 ";

// Columns follow kTargetCols: the answer's question, its final score if any (present when the
// scores row's teacher is non-null), the handout's teacher, and this teacher's own mark and
// control mark; callers read the answer id at column 16.
ScoreTarget target_row(const Stmt& s)
{
    ScoreTarget t;
    t.number = s.text(0);
    t.full = s.real(1);
    t.objective = s.i64(2) != 0;
    t.subject = s.i64(3);
    t.scored = !s.is_null(4);
    if (t.scored) {
        t.scorer = s.i64(4);
        t.score = s.real(5);
        t.source = s.text(8);
    }
    // holder is whoever has the handout row, with no check of its expiry, and 0 without one.
    t.holder = s.is_null(6) ? 0 : s.i64(6);
    t.question = s.i64(7);
    t.mode = int(s.i64(9));
    t.tolerance = s.real(10);
    t.step = s.real(11);
    t.hold = int(s.i64(12));
    // own stays unset when this teacher has no mark; control is true as soon as this teacher has a
    // control_marks row, even before it carries a score.
    if (!s.is_null(13))
        t.own = s.real(13);
    t.control = !s.is_null(14);
    if (!s.is_null(15))
        t.control_own = s.real(15);
    return t;
}

// Rows a multi-row statement takes at a time: well inside both engines'
// limits on bound values, however long a save is.
constexpr size_t kRowsPerStatement = 500;

}  // namespace

std::optional<ScoreTarget> score_target(Db& db, std::int64_t answer, std::int64_t teacher)
{
    // ?1 is the teacher and ?2 the answer; the result is nullopt when the answer does not exist.
    Stmt s = db.prepare(std::string(kTargetCols) + "WHERE a.id = ?2");
    s.args(teacher, answer);
    if (!s.step())
        return std::nullopt;
    return target_row(s);
}

std::map<std::int64_t, ScoreTarget> score_targets(
    Db& db, const std::vector<std::int64_t>& answers, std::int64_t teacher)
{
    std::map<std::int64_t, ScoreTarget> out;
    // Ids go in chunks of kRowsPerStatement, so 1200 answers run as 500, 500 and 200; ids with no
    // answer are simply absent from the map, which is keyed by answer id.
    for (size_t from = 0; from < answers.size(); from += kRowsPerStatement) {
        const size_t n = std::min(kRowsPerStatement, answers.size() - from);
        Stmt s = db.prepare(std::string(kTargetCols) + "WHERE a.id IN (" + marks(n, 2) + ")");
        s.bind(teacher);
        for (size_t i = 0; i < n; ++i)
            s.bind(answers[from + i]);
        while (s.step())
            out.emplace(s.i64(16), target_row(s));
    }
    return out;
}

void store_score(
    Db& db, std::int64_t answer, std::int64_t teacher, double score, std::int64_t now, ScoreSource source, bool replace)
{
    // The source column reads "mark" or "modi". Replacing as a mark keeps the scores row's teacher
    // but takes the new time; without replace a new row is inserted under this teacher.
    const char* from = source == ScoreSource::Mark ? "mark" : "modi";
    if (replace && source == ScoreSource::Modi)
        // The marker's teacher and time stay: a correction is not their
        // marking (their own mark stays in marks as they gave it).
        db.run("UPDATE scores SET score = ?, source = ? WHERE answer_id = ?", score, from, answer);
    else if (replace)
        db.run("UPDATE scores SET score = ?, marked_at = ?, source = ? WHERE answer_id = ?", score, now, from, answer);
    else
        db.run("INSERT INTO scores(answer_id, teacher_id, score, marked_at, source) VALUES(?, ?, ?, ?, ?)", answer,
            teacher, score, now, from);
    // Every path appends to score_log under the given teacher and deletes the answer's handout,
    // ending any lease on it.
    db.run("INSERT INTO score_log(answer_id, teacher_id, score, at, source) VALUES(?, ?, ?, ?, ?)", answer, teacher,
        score, now, from);
    db.run("DELETE FROM handouts WHERE answer_id = ?", answer);
}

void store_marked_scores(Db& db, const std::vector<GivenScore>& given, std::int64_t teacher, std::int64_t now)
{
    for (size_t from = 0; from < given.size(); from += kRowsPerStatement) {
        const size_t n = std::min(kRowsPerStatement, given.size() - from);
        // Rows read (?3, ?1, ?4, ?2, 'mark'), (?5, ?1, ?6, ?2, 'mark') and so on: the answer at
        // 3+2i, the score at 4+2i, with teacher and now shared; a full chunk of 500 rows binds
        // 1002 values.
        std::string rows;
        for (size_t i = 0; i < n; ++i)
            rows += std::string(i ? ", " : "") + "(?" + std::to_string(3 + 2 * i) + ", ?1, ?"
                + std::to_string(4 + 2 * i) + ", ?2, 'mark')";
        // The same text and bindings serve both inserts, because scores and score_log take their
        // columns in the same order.
        auto run = [&](const std::string& sql) {
            Stmt s = db.prepare(sql);
            s.args(teacher, now);
            for (size_t i = 0; i < n; ++i)
                s.args(given[from + i].answer, given[from + i].score);
            s.run();
        };
        // Only the marker's own score is replaced: the marker and the time
        // of anyone else's final stay as they are.
        run("INSERT INTO scores(answer_id, teacher_id, score, marked_at, source) VALUES " + rows
            + " ON CONFLICT(answer_id) DO UPDATE SET score = excluded.score, marked_at = excluded.marked_at, "
              "source = excluded.source WHERE scores.teacher_id = excluded.teacher_id AND scores.source = 'mark'");
        // The log takes every given score, including those the conditional update left unchanged.
        run("INSERT INTO score_log(answer_id, teacher_id, score, at, source) VALUES " + rows);
        // The chunk's handouts are deleted, numbered from ?1 because this statement has no other
        // parameters.
        Stmt s = db.prepare("DELETE FROM handouts WHERE answer_id IN (" + marks(n, 1) + ")");
        for (size_t i = 0; i < n; ++i)
            s.bind(given[from + i].answer);
        s.run();
    }
}

std::vector<MarkRow> marks_of(Db& db, std::int64_t answer)
{
    Stmt s = db.prepare(
        "SELECT teacher_id, score, marked_at FROM marks WHERE answer_id = ? ORDER BY marked_at, teacher_id");
    s.args(answer);
    std::vector<MarkRow> out;
    while (s.step())
        out.push_back({s.i64(0), s.real(1), s.i64(2)});
    return out;
}

void store_mark(Db& db, std::int64_t answer, std::int64_t teacher, double score, std::int64_t now)
{
    // One row per answer and teacher, so a second mark by the same teacher replaces theirs; final
    // scores are not touched here.
    db.run("INSERT INTO marks(answer_id, teacher_id, score, marked_at) VALUES(?, ?, ?, ?) "
           "ON CONFLICT(answer_id, teacher_id) DO UPDATE SET score = excluded.score, marked_at = excluded.marked_at",
        answer, teacher, score, now);
    db.run("INSERT INTO score_log(answer_id, teacher_id, score, at, source) VALUES(?, ?, ?, ?, 'mark')", answer,
        teacher, score, now);
    db.run("DELETE FROM handouts WHERE answer_id = ?", answer);
}

std::int64_t answer_markers(Db& db, std::int64_t answer)
{
    // Teachers assigned either the answer's question or the student's class in the result's
    // subject; counting distinct ids means a teacher assigned both ways counts once.
    return db.count("SELECT COUNT(DISTINCT x.teacher_id) FROM answers a JOIN results r ON r.id = a.result_id "
                    "JOIN students st ON st.id = r.student_id JOIN assignments x ON x.subject_id = r.subject_id "
                    "AND (x.question_id = a.question_id OR x.class_id = st.class_id) WHERE a.id = ?",
        answer);
}

void set_final(
    Db& db, std::int64_t answer, std::int64_t teacher, double score, std::int64_t now, const std::string& source)
{
    // Unlike store_score, the conflict update takes over the teacher as well, and handouts are
    // left as they are.
    db.run("INSERT INTO scores(answer_id, teacher_id, score, marked_at, source) VALUES(?, ?, ?, ?, ?) "
           "ON CONFLICT(answer_id) DO UPDATE SET teacher_id = excluded.teacher_id, score = excluded.score, "
           "marked_at = excluded.marked_at, source = excluded.source",
        answer, teacher, score, now, source);
    db.run("INSERT INTO score_log(answer_id, teacher_id, score, at, source) VALUES(?, ?, ?, ?, ?)", answer, teacher,
        score, now, source);
}

// Removes the final score only: nothing is logged and the marks stay.
void drop_final(Db& db, std::int64_t answer) { db.run("DELETE FROM scores WHERE answer_id = ?", answer); }

void set_hold(Db& db, std::int64_t answer, int hold)
{
    // The update skips a row already at that hold. Any nonzero hold deletes the handout, taking
    // the answer from whoever held it; hold 0 leaves handouts alone.
    db.run("UPDATE answers SET hold = ? WHERE id = ? AND hold <> ?", std::int64_t(hold), answer, std::int64_t(hold));
    if (hold != 0)
        db.run("DELETE FROM handouts WHERE answer_id = ?", answer);
}

bool double_marked(Db& db, std::int64_t subject, const std::vector<std::int64_t>& questions)
{
    // An empty list asks about the subject's written (non-objective) questions; a given list is
    // checked only by mode, with no subject or objective filter.
    if (questions.empty())
        return db.count("SELECT EXISTS(SELECT 1 FROM questions WHERE subject_id = ? AND objective = 0 "
                        "AND marking_mode = 2)",
                   subject)
            != 0;
    Stmt s = db.prepare(
        "SELECT EXISTS(SELECT 1 FROM questions WHERE marking_mode = 2 AND id IN (" + marks(questions.size(), 1) + "))");
    for (std::int64_t q : questions)
        s.bind(q);
    return s.step() && s.i64(0) != 0;
}

std::int64_t score_count(Db& db, std::int64_t answer)
{
    // 0 when the answer has no final score.
    return db.count("SELECT COUNT(*) FROM scores WHERE answer_id = ?", answer);
}

std::optional<double> score_of(Db& db, std::int64_t answer)
{
    Stmt s = db.prepare("SELECT score FROM scores WHERE answer_id = ?");
    s.args(answer);
    if (!s.step())
        return std::nullopt;
    return s.real(0);
}

}  // namespace velmora::store
