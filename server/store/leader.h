#pragma once
// The subject leader's side of marking quality: how each written question
// is marked (once or twice, the tolerance, control answers), the queues of
// answers the leader holds (arbitration, problem papers) and the control
// answers with each teacher's score on them. The page holds the transaction.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {
class Db;
}

namespace velmora::store {

// ---- settings -----------------------------------------------------------------

struct QuestionSetting {
    std::int64_t id = 0;
    std::string number;
    double full = 0, step = 1;
    int mode = 1;  // 1 once, 2 double
    double tolerance = 0;
    int control_rate = 0;       // percent
    std::int64_t controls = 0;  // active control answers
};
// The subject's written questions in their order.
std::vector<QuestionSetting> question_settings(Db& db, std::int64_t subject);
std::optional<QuestionSetting> question_setting(Db& db, std::int64_t subject, const std::string& number);
// Whether a teacher has marked an answer of the question.
bool question_marked(Db& db, std::int64_t question);
void set_marking_mode(Db& db, std::int64_t question, int mode);
void set_tolerance(Db& db, std::int64_t question, double tolerance);
void set_control_rate(Db& db, std::int64_t question, int rate);
int control_rate_of(Db& db, std::int64_t question);

// ---- control answers -------------------------------------------------------------

struct ControlAnswer {
    std::int64_t answer = 0;
    std::string kh;
    double score = 0;  // definitive
    std::int64_t marked = 0, agreed = 0;
};
// The question's active control answers with the teachers' agreement.
std::vector<ControlAnswer> control_answers(Db& db, std::int64_t question);
// Makes the answer a control answer (again) with the definitive score.
void set_control(
    Db& db, std::int64_t answer, std::int64_t question, double score, std::int64_t leader, std::int64_t now);
// Whether it was an active control answer of the question; it is no more.
bool end_control(Db& db, std::int64_t answer, std::int64_t question);
// A control answer of the question the teacher may get now: active, never
// handed to them, not one they marked; nullopt when there is none or the
// teacher has had their share (the question's rate of their marks on it).
std::optional<std::int64_t> due_control(Db& db, std::int64_t question, std::int64_t teacher, int rate);
// The teacher's control answer of the question still to mark (handed,
// unsaved, lease running): a reopened batch gets it back.
std::optional<std::int64_t> pending_control(Db& db, std::int64_t question, std::int64_t teacher, std::int64_t now);
void hand_out_control(Db& db, std::int64_t answer, std::int64_t teacher, std::int64_t now, std::int64_t until);
// The teacher's score on a control answer handed to them, and whether it
// lies within `tolerance` of the definitive score.
void store_control_mark(
    Db& db, std::int64_t answer, std::int64_t teacher, double score, double tolerance, std::int64_t now);

// ---- the leader's queues -------------------------------------------------------------

struct QueueCounts {
    std::int64_t arbitration = 0, problems = 0;
};
QueueCounts queue_counts(Db& db, std::int64_t subject);

// An answer in one of the queues, as the leader sees it.
struct QueueItem {
    std::int64_t answer = 0, result = 0, school = 0, class_id = 0;
    std::string number;
    double full = 0, step = 1, tolerance = 0;
    std::string kh, student;
    // a problem paper
    std::string reason, teacher;
    std::int64_t at = 0;
};
// The one waiting longest: arbitration by its last mark, problems by report.
std::optional<QueueItem> next_arbitration(Db& db, std::int64_t subject);
std::optional<QueueItem> next_problem(Db& db, std::int64_t subject);

struct NamedMark {
    std::string teacher;
    double score = 0;
};
std::vector<NamedMark> named_marks(Db& db, std::int64_t answer);

// ---- problem papers ------------------------------------------------------------

// Opens a problem paper of the answer (kind image or pass) unless one is
// open already; the answer then leaves marking. Returns whether it opened.
bool open_problem(Db& db, std::int64_t answer, const std::string& kind, std::int64_t teacher, const std::string& reason,
    std::int64_t now);
// Resolves the answer's open problem paper (resolution score, back or
// blank, with a note); whether there was one.
bool resolve_problem(Db& db, std::int64_t answer, const std::string& resolution, std::int64_t leader,
    const std::string& note, std::int64_t now);

// The teachers who may mark the answer (assigned its question or its
// class), by id.
std::vector<std::int64_t> answer_teachers(Db& db, std::int64_t answer);

// The result's written answer to question `number`.
std::optional<std::int64_t> answer_of_result(Db& db, std::int64_t result, const std::string& number);

// A written answer of the subject: its question's number and full mark,
// where it is (answers.hold) and whether it has a final score.
struct LeaderTarget {
    std::int64_t question = 0;
    std::string number;
    double full = 0, step = 1;
    int hold = 0;
    bool scored = false;
};
std::optional<LeaderTarget> leader_target(Db& db, std::int64_t subject, std::int64_t answer);

}  // namespace velmora::store
