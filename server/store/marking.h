#pragma once
// The marking work: who marks what, the batches handed out with their
// leases, the saved scores, the worked list and the counts of the status
// line. The page holds the transaction; these run inside it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora {
class Db;
}

namespace velmora::store {

struct WorkItem {
    std::int64_t id = 0;   // question id or class id
    std::string tag;       // question number or class id as text
    std::string name;      // class name
    int mode = 1;          // a question's: 2 double-marked
    int control_rate = 0;  // a question's: percent of batches with a control answer
};

struct Work {
    enum Kind { None, ByQuestion, ByClass } kind = None;
    std::vector<WorkItem> items;
};

// Whether anyone is assigned work in the subject.
bool subject_has_assignments(Db& db, std::int64_t subject);
// The teacher's work in the subject. A teacher with both kinds works by
// question: the client shows one kind of selector at a time.
Work work_of(Db& db, std::int64_t subject, std::int64_t teacher);

// One answer, or with several questions one student's answers to all of
// them (in the selection's order).
using Unit = std::vector<std::int64_t>;

// Answers of the selection that this teacher may get now, at most `limit`
// units: written, scan uploaded, not scored (the open answers), not
// reserved by someone else, and, on a double-marked question, not marked
// by this teacher already. The teacher's running reservations come first,
// so a reopened screen gets its batch back even when an earlier answer's
// lease has run out meanwhile. Reads the teacher's own handouts and the
// first open answers of the selection, not the whole exam.
std::vector<Unit> open_units(Db& db, std::int64_t subject, std::int64_t teacher, const Work& w,
    const std::vector<const WorkItem*>& sel, std::int64_t now, size_t limit);
// Whether every answer of `units` is still open and free for the teacher.
bool still_free(Db& db, const std::vector<Unit>& units, std::int64_t teacher, std::int64_t now);
// Open answers of the selection reserved by other teachers whose lease
// still runs: work that may yet come back, so the selection is not done.
std::int64_t held_by_others(Db& db, std::int64_t subject, std::int64_t teacher, const Work& w,
    const std::vector<const WorkItem*>& sel, std::int64_t now);

// ---- leases ---------------------------------------------------------------

// Whether the teacher holds live reservations in the subject that expire at
// another time than `until`: what renew_leases (or, with `until` 0, ending
// them) would change. Reads the teacher's live handouts only.
bool leases_would_change(Db& db, std::int64_t subject, std::int64_t teacher, std::int64_t now, std::int64_t until);
// A teacher who is still at work keeps the answers handed out to them: the
// status poll (every half minute while the marking screen is open) and
// every save start their live reservations in the subject anew, to run
// until `until`. Ended ones stay ended: those were freed by a switch of
// questions or a lease that ran out. Starts from the teacher's own live
// handouts.
void renew_leases(Db& db, std::int64_t subject, std::int64_t teacher, std::int64_t now, std::int64_t until);
// The teacher's live reservations in the subject end now.
void end_leases(Db& db, std::int64_t subject, std::int64_t teacher, std::int64_t now);
// Reserves the answer for the teacher until `until`, whoever held it.
// Hands the answers to the teacher until `until`, in one statement.
void hand_out(
    Db& db, const std::vector<std::int64_t>& answers, std::int64_t teacher, std::int64_t now, std::int64_t until);

// ---- records and counts -------------------------------------------------------

struct AnswerRecord {
    std::int64_t answer = 0, result = 0;
    std::string student, number;
    double full = 0;
    std::string kh;
    std::int64_t school = 0, class_id = 0;
};
// The records of the answers that exist, in the order asked, read at once.
std::vector<AnswerRecord> answer_records(Db& db, const std::vector<std::int64_t>& answers);

struct WorkedRecord {
    AnswerRecord answer;
    double score = 0;
    std::int64_t marked_at = 0;
};
// The answers the teacher scored in the subject, the latest first.
std::vector<WorkedRecord> worked_list(Db& db, std::int64_t teacher, std::int64_t subject);

// The answers this teacher has scored in the subject.
std::int64_t scored_by(Db& db, std::int64_t teacher, std::int64_t subject);

struct SubjectTally {
    std::int64_t results = 0, uploaded = 0;
};
SubjectTally subject_tally(Db& db, std::int64_t subject);

// Written answers of a question or of a subject's class; `scored` counts
// those uploaded and scored. Zeros where there are none.
struct AnswerTally {
    std::int64_t answers = 0, uploaded = 0, scored = 0;
};
AnswerTally question_tally(Db& db, std::int64_t question);
AnswerTally class_tally(Db& db, std::int64_t subject, std::int64_t class_id);
// The teachers assigned a question, or a subject's class.
std::int64_t question_markers(Db& db, std::int64_t question);
std::int64_t class_markers(Db& db, std::int64_t subject, std::int64_t class_id);

// What a batch's progress record counts, read in two statements however
// much work the teacher has.
struct ItemProgress {
    std::int64_t answers = 0, uploaded = 0;  // written, and of them uploaded
    std::int64_t markers = 0;                // teachers assigned the item
    int mode = 1;                            // 2 double-marked (a question's)
};
struct Progress {
    std::int64_t students = 0, uploaded = 0;   // the subject's tally
    std::int64_t subjective = 0, doubles = 0;  // its written questions, double-marked ones
    std::int64_t done = 0;                     // scored_by
    std::vector<ItemProgress> items;           // in the work's order
};
Progress progress_of(Db& db, std::int64_t subject, std::int64_t teacher, const Work& w);

// ---- scores -------------------------------------------------------------------

// An answer as a save or a correction of its score finds it; `own` and
// `control` are those of `teacher`.
struct ScoreTarget {
    std::string number;
    double full = 0;
    bool objective = false;
    std::int64_t subject = 0, question = 0;
    bool scored = false;      // has a final score
    std::int64_t scorer = 0;  // when scored: the final's teacher
    double score = 0;         // when scored: the final score
    std::string source;       // when scored: mark, pair, arbit, problem, blank, modi
    std::int64_t holder = 0;  // the teacher it was handed to, 0 for none
    int mode = 1;             // 1 marked once, 2 double-marked
    double tolerance = 0, step = 1;
    int hold = 0;                       // 0 in marking, 1 problem paper, 2 arbitration
    std::optional<double> own;          // the teacher's own mark
    bool control = false;               // a control answer handed to the teacher
    std::optional<double> control_own;  // their score on it, once saved
};
std::optional<ScoreTarget> score_target(Db& db, std::int64_t answer, std::int64_t teacher = 0);
// The targets of the answers that exist, by answer, read at once.
std::map<std::int64_t, ScoreTarget> score_targets(
    Db& db, const std::vector<std::int64_t>& answers, std::int64_t teacher);

enum class ScoreSource { Mark, Modi };
// Stores a score (in place of the one there when `replace`, keeping its
// marker), logs it and ends the answer's reservation.
void store_score(Db& db, std::int64_t answer, std::int64_t teacher, double score, std::int64_t now, ScoreSource source,
    bool replace);
// A marker's scores of single-marked answers as their final scores: new
// ones, or in place of the marker's own. Stored, logged and their
// reservations ended in three statements, whatever their number.
struct GivenScore {
    std::int64_t answer = 0;
    double score = 0;
};
void store_marked_scores(Db& db, const std::vector<GivenScore>& given, std::int64_t teacher, std::int64_t now);

// ---- double marking ---------------------------------------------------------

struct MarkRow {
    std::int64_t teacher = 0;
    double score = 0;
    std::int64_t at = 0;
};
// Every teacher's mark of the answer, in the order given.
std::vector<MarkRow> marks_of(Db& db, std::int64_t answer);
// The teacher's own mark of the answer (new or changed); ends the answer's
// reservation. The final score is the caller's to decide.
void store_mark(Db& db, std::int64_t answer, std::int64_t teacher, double score, std::int64_t now);
// The teachers who may mark the answer: assigned its question or its class.
std::int64_t answer_markers(Db& db, std::int64_t answer);
// The final score from `source` (see schema.cpp), in place of any.
void set_final(
    Db& db, std::int64_t answer, std::int64_t teacher, double score, std::int64_t now, const std::string& source);
void drop_final(Db& db, std::int64_t answer);
// Where the answer is: 0 in marking, 1 with the leader as a problem paper,
// 2 waiting for the leader's arbitration. Ends its reservation when held.
void set_hold(Db& db, std::int64_t answer, int hold);
// Whether any of the questions (any written question of the subject, with
// none) is double-marked.
bool double_marked(Db& db, std::int64_t subject, const std::vector<std::int64_t>& questions);

// The stored scores of an answer (one at most), and its score.
std::int64_t score_count(Db& db, std::int64_t answer);
std::optional<double> score_of(Db& db, std::int64_t answer);

}  // namespace velmora::store
