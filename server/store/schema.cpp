/*
 * Builds the store's SQL for SQLite or PostgreSQL: the table definitions, the triggers that keep
 * the tally tables in step with answers, scores, marks and results, a recount script that rebuilds
 * every tally from the base tables, and column upgrades for older stores. Most helpers return SQL
 * text built around a row alias (NEW or OLD) and a sign ("1" adds, "-1" takes away). An update
 * trigger is the OLD row's effect with "-1" followed by the NEW row's with "1". trigger() wraps
 * one body in each engine's syntax. The trigger bodies read hold and first_marker, the columns
 * upgrades adds to stores made without them.
 */
#include "store/schema.h"

#include <regex>

namespace velmora {

namespace {

// Ids of answers and results double as the client's work_id and cj_id.
// Report, correction and objective pages read the same tables later:
// objective questions carry their key and kind, results their objective
// answers, and every score change is kept in score_log.
const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS schools(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  initials TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS teachers(
  id INTEGER PRIMARY KEY,
  school_id INTEGER NOT NULL REFERENCES schools(id),
  name TEXT NOT NULL,
  initials TEXT NOT NULL DEFAULT '',
  password TEXT NOT NULL,
  UNIQUE(school_id, name));
CREATE TABLE IF NOT EXISTS exams(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  state INTEGER NOT NULL DEFAULT 1,      -- 1 marking open, 2 marking closed
  hide_name INTEGER NOT NULL DEFAULT 1,  -- 1: markers (not the leaders) do not see student names
  created_at INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS subjects(
  id INTEGER PRIMARY KEY,
  exam_id INTEGER NOT NULL REFERENCES exams(id),
  name TEXT NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0);
-- The links: the schools that sit an exam, the leaders of a subject.
CREATE TABLE IF NOT EXISTS exam_schools(
  exam_id INTEGER NOT NULL REFERENCES exams(id),
  school_id INTEGER NOT NULL REFERENCES schools(id),
  PRIMARY KEY(exam_id, school_id));
CREATE TABLE IF NOT EXISTS subject_leaders(
  subject_id INTEGER NOT NULL REFERENCES subjects(id),
  teacher_id INTEGER NOT NULL REFERENCES teachers(id),
  PRIMARY KEY(subject_id, teacher_id));
CREATE TABLE IF NOT EXISTS questions(
  id INTEGER PRIMARY KEY,
  subject_id INTEGER NOT NULL REFERENCES subjects(id),
  number TEXT NOT NULL,
  full_mark REAL NOT NULL,
  objective INTEGER NOT NULL DEFAULT 0,
  kind TEXT NOT NULL DEFAULT '',          -- objective: DAXT single, DXDX/DUXT multiple choice
  options TEXT NOT NULL DEFAULT '',       -- objective: option letters, e.g. ABCD
  answer_key TEXT NOT NULL DEFAULT '',    -- objective: the right letters
  partial_mark REAL NOT NULL DEFAULT 0,   -- objective multiple choice: some right letters
  sort INTEGER NOT NULL DEFAULT 0,
  score_step REAL NOT NULL DEFAULT 1,     -- the finest score a marker gives: 1 or 0.5
  marking_mode INTEGER NOT NULL DEFAULT 1,  -- written: 1 marked once, 2 by two teachers
  tolerance REAL NOT NULL DEFAULT 0,      -- double marking: two marks this close agree
  control_rate INTEGER NOT NULL DEFAULT 0,  -- control answers, percent of a teacher's marks
  UNIQUE(subject_id, number));
CREATE TABLE IF NOT EXISTS classes(
  id INTEGER PRIMARY KEY,
  school_id INTEGER NOT NULL REFERENCES schools(id),
  name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS students(
  id INTEGER PRIMARY KEY,
  class_id INTEGER NOT NULL REFERENCES classes(id),
  kh TEXT NOT NULL UNIQUE,                -- candidate number
  name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS results(
  id INTEGER PRIMARY KEY,                 -- the client's cj_id
  subject_id INTEGER NOT NULL REFERENCES subjects(id),
  student_id INTEGER NOT NULL REFERENCES students(id),
  objective_answers TEXT NOT NULL DEFAULT '',  -- "T1-A;T2-BD;"
  sheet_image TEXT NOT NULL DEFAULT '',
  UNIQUE(subject_id, student_id));
CREATE TABLE IF NOT EXISTS answers(
  id INTEGER PRIMARY KEY,                 -- the client's work_id
  result_id INTEGER NOT NULL REFERENCES results(id),
  question_id INTEGER NOT NULL REFERENCES questions(id),
  image TEXT NOT NULL,                    -- path inside the image store
  uploaded INTEGER NOT NULL DEFAULT 1,    -- 0: the scan is not there yet
  hold INTEGER NOT NULL DEFAULT 0,        -- 0 in marking; with the leader: 1 problem paper, 2 arbitration
  UNIQUE(result_id, question_id));
CREATE INDEX IF NOT EXISTS answers_by_question ON answers(question_id);
CREATE TABLE IF NOT EXISTS assignments(
  id INTEGER PRIMARY KEY,
  subject_id INTEGER NOT NULL REFERENCES subjects(id),
  teacher_id INTEGER NOT NULL REFERENCES teachers(id),
  question_id INTEGER REFERENCES questions(id),
  class_id INTEGER REFERENCES classes(id),
  CHECK ((question_id IS NULL) <> (class_id IS NULL)));
CREATE INDEX IF NOT EXISTS assignments_by_teacher ON assignments(teacher_id, subject_id);
CREATE INDEX IF NOT EXISTS assignments_by_question ON assignments(question_id);
CREATE TABLE IF NOT EXISTS handouts(
  answer_id INTEGER PRIMARY KEY REFERENCES answers(id),
  teacher_id INTEGER NOT NULL REFERENCES teachers(id),
  handed_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL);
DROP INDEX IF EXISTS handouts_by_teacher;
-- A teacher's live reservations: lease updates start from these.
CREATE INDEX IF NOT EXISTS handouts_live ON handouts(teacher_id, expires_at);
-- Marking quality: two tables of scores.
-- scores: an answer's final score, one at most, the one every report,
--   total and ranking reads. source: mark (the one marker's), pair (two
--   marks that agree), arbit (the leader's arbitration), problem / blank
--   (a problem paper settled by the leader), modi (the leader's
--   correction, which keeps the marker's teacher and time).
-- marks: what each teacher gave an answer, their own score and time, for
--   single- and double-marked questions alike; a marker's figures (counts,
--   means, speed, the last hour) read these, never the final. A scores row
--   of source mark brings its marks row along (triggers below).
-- Double marking: a question of marking_mode 2 is marked by two teachers;
-- their marks decide the final (domain/double_marking.h) or send the answer
-- to a third teacher or to the leader (answers.hold 2). Problem papers:
-- problems, an answer with the leader while answers.hold is 1. Control
-- answers: control_answers (the leader's definitive score) and
-- control_marks (each teacher's score on one, and whether it agreed).
CREATE TABLE IF NOT EXISTS scores(
  answer_id INTEGER PRIMARY KEY REFERENCES answers(id),
  teacher_id INTEGER NOT NULL REFERENCES teachers(id),
  score REAL NOT NULL,
  marked_at INTEGER NOT NULL,
  source TEXT NOT NULL DEFAULT 'mark');   -- mark | pair | arbit | problem | blank | modi
CREATE TABLE IF NOT EXISTS marks(
  answer_id INTEGER NOT NULL REFERENCES answers(id),
  teacher_id INTEGER NOT NULL REFERENCES teachers(id),
  score REAL NOT NULL,
  marked_at INTEGER NOT NULL,
  PRIMARY KEY(answer_id, teacher_id));
-- A teacher's marks by time: the worked list, the last hour, the statistics.
CREATE INDEX IF NOT EXISTS marks_by_teacher_time ON marks(teacher_id, marked_at);
-- Answers taken out of marking to the leader: a faulty image (kind image)
-- or passed on by a teacher (pass), open until resolved: score, back (to
-- marking) or blank (0, the reason in note).
CREATE TABLE IF NOT EXISTS problems(
  id INTEGER PRIMARY KEY,
  answer_id INTEGER NOT NULL REFERENCES answers(id),
  kind TEXT NOT NULL,
  teacher_id INTEGER NOT NULL REFERENCES teachers(id),
  reason TEXT NOT NULL,
  at INTEGER NOT NULL,
  resolution TEXT,
  resolved_by INTEGER,
  resolved_at INTEGER,
  note TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS problems_by_answer ON problems(answer_id);
CREATE TABLE IF NOT EXISTS control_answers(
  answer_id INTEGER PRIMARY KEY REFERENCES answers(id),
  question_id INTEGER NOT NULL REFERENCES questions(id),
  score REAL NOT NULL,                    -- the definitive score
  set_by INTEGER NOT NULL,
  set_at INTEGER NOT NULL,
  active INTEGER NOT NULL DEFAULT 1);     -- 0: no longer handed out
CREATE INDEX IF NOT EXISTS control_by_question ON control_answers(question_id, active);
-- A control answer handed to a teacher (score NULL until saved): it counts
-- for nobody's result; agree says whether the score lay within the
-- question's tolerance of the definitive one.
CREATE TABLE IF NOT EXISTS control_marks(
  answer_id INTEGER NOT NULL REFERENCES answers(id),
  teacher_id INTEGER NOT NULL REFERENCES teachers(id),
  question_id INTEGER NOT NULL,
  handed_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  definitive REAL NOT NULL,
  score REAL,
  agree INTEGER,
  marked_at INTEGER,
  PRIMARY KEY(answer_id, teacher_id));
CREATE INDEX IF NOT EXISTS control_marks_by_teacher ON control_marks(teacher_id, question_id);
DROP INDEX IF EXISTS scores_by_teacher;
-- A teacher's scores by time: the progress page's "last hour" reads only those.
CREATE INDEX IF NOT EXISTS scores_by_teacher_time ON scores(teacher_id, marked_at);
CREATE TABLE IF NOT EXISTS score_log(
  id INTEGER PRIMARY KEY,
  answer_id INTEGER NOT NULL,
  teacher_id INTEGER NOT NULL,
  score REAL NOT NULL,
  at INTEGER NOT NULL,
  source TEXT NOT NULL);
-- A subject leader's changes of a score, never overwritten: who, when, the
-- score before (NULL: the answer had none) and after.
CREATE TABLE IF NOT EXISTS corrections(
  id INTEGER PRIMARY KEY,
  answer_id INTEGER NOT NULL REFERENCES answers(id),
  teacher_id INTEGER NOT NULL REFERENCES teachers(id),
  old_score REAL,
  new_score REAL NOT NULL,
  at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS corrections_by_answer ON corrections(answer_id);
-- The blocks of option boxes on a subject's answer sheet, in full-sheet
-- pixels; kind, options and marks come from the questions they name.
CREATE TABLE IF NOT EXISTS sheet_regions(
  id INTEGER PRIMARY KEY,
  subject_id INTEGER NOT NULL REFERENCES subjects(id),
  x1 INTEGER NOT NULL, y1 INTEGER NOT NULL, x2 INTEGER NOT NULL, y2 INTEGER NOT NULL,
  layout INTEGER NOT NULL DEFAULT 0,      -- 0: a question per row; 1: a question per column
  numbers TEXT NOT NULL,                  -- question numbers in layout order, "1|2|3"
  sort INTEGER NOT NULL DEFAULT 0,
  blank INTEGER NOT NULL DEFAULT 0);      -- an unmarked box's brightness on the subject's scans; 0: not measured
-- A subject's sheet layout as the admin gave it (JSON, checked when given):
-- the intake reads its scans against it; its objective blocks are also the
-- subject's sheet_regions.
CREATE TABLE IF NOT EXISTS sheet_layouts(
  subject_id INTEGER PRIMARY KEY REFERENCES subjects(id),
  layout TEXT NOT NULL,
  at INTEGER NOT NULL);
-- Scanned sheets that could not go in by themselves, with what was read from
-- them and their pictures kept in the image store, until the admin gives
-- one its candidate number or removes it.
CREATE TABLE IF NOT EXISTS scan_problems(
  id INTEGER PRIMARY KEY,
  subject_id INTEGER NOT NULL REFERENCES subjects(id),
  reason TEXT NOT NULL,                   -- unreadable_number, not_on_roster, already_imported, ...
  detail TEXT NOT NULL DEFAULT '',
  kh TEXT NOT NULL DEFAULT '',            -- the candidate number as read
  files TEXT NOT NULL,                    -- the page files, "|"-joined
  pages TEXT NOT NULL,                    -- the pages kept in the image store, "|"-joined
  objective_answers TEXT NOT NULL DEFAULT '',
  sheet_image TEXT NOT NULL DEFAULT '',
  answers TEXT NOT NULL DEFAULT '',       -- "question=image|...", in the layout's order
  at INTEGER NOT NULL);
-- Every page file taken in, by the SHA-256 of its bytes: a folder imported
-- again skips them. result_id: the sheet it went into; problem_id: the
-- problem it was kept as (left when the problem goes).
CREATE TABLE IF NOT EXISTS scan_pages(
  subject_id INTEGER NOT NULL REFERENCES subjects(id),
  hash TEXT NOT NULL,
  file TEXT NOT NULL,
  result_id INTEGER,
  problem_id INTEGER,
  PRIMARY KEY(subject_id, hash));
-- A subject leader's changes of a student's objective answers, never
-- overwritten; the first one's old answers are the ones scanned.
CREATE TABLE IF NOT EXISTS objective_corrections(
  id INTEGER PRIMARY KEY,
  result_id INTEGER NOT NULL REFERENCES results(id),
  teacher_id INTEGER NOT NULL REFERENCES teachers(id),
  old_answers TEXT NOT NULL,
  new_answers TEXT NOT NULL,
  old_score REAL NOT NULL,
  new_score REAL NOT NULL,
  at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS objective_corrections_by_result ON objective_corrections(result_id);
CREATE TABLE IF NOT EXISTS feedback(
  id INTEGER PRIMARY KEY,
  kind TEXT NOT NULL,                     -- image | full_mark | excellent
  exam_id INTEGER NOT NULL,
  subject_id INTEGER NOT NULL,
  class_id INTEGER,
  result_id INTEGER NOT NULL,
  teacher_id INTEGER NOT NULL,
  teacher_name TEXT NOT NULL DEFAULT '',
  img_str TEXT NOT NULL,
  at INTEGER NOT NULL,
  handled INTEGER NOT NULL DEFAULT 0);
-- Written answers whose scan is there and that nobody has scored, in the
-- order batches hand them out: a batch reads the first few of a question
-- or a class, whatever the size of the exam. Kept by the triggers below.
CREATE TABLE IF NOT EXISTS open_answers(
  answer_id INTEGER PRIMARY KEY,
  result_id INTEGER NOT NULL,
  question_id INTEGER NOT NULL,
  subject_id INTEGER NOT NULL,            -- the result's
  class_id INTEGER NOT NULL,
  kh TEXT NOT NULL,
  question_sort INTEGER NOT NULL,
  first_marker INTEGER NOT NULL DEFAULT 0);  -- the teacher of its first mark, 0 before any
CREATE INDEX IF NOT EXISTS open_by_question ON open_answers(question_id, class_id, kh);
CREATE INDEX IF NOT EXISTS open_by_class ON open_answers(subject_id, class_id, kh, question_sort, question_id);
CREATE INDEX IF NOT EXISTS open_by_result ON open_answers(result_id, question_id);
-- The counts of the progress record and the status line, kept up to date by
-- the triggers below instead of counted on every request. `scored` counts
-- answers that are uploaded and scored.
CREATE TABLE IF NOT EXISTS question_tally(
  question_id INTEGER PRIMARY KEY,
  answers INTEGER NOT NULL DEFAULT 0,
  uploaded INTEGER NOT NULL DEFAULT 0,
  scored INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS class_tally(    -- written answers of a subject's class
  subject_id INTEGER NOT NULL,
  class_id INTEGER NOT NULL,
  answers INTEGER NOT NULL DEFAULT 0,
  uploaded INTEGER NOT NULL DEFAULT 0,
  scored INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(subject_id, class_id));
CREATE TABLE IF NOT EXISTS subject_tally(
  subject_id INTEGER PRIMARY KEY,
  results INTEGER NOT NULL DEFAULT 0,
  uploaded INTEGER NOT NULL DEFAULT 0);  -- written answers
CREATE TABLE IF NOT EXISTS teacher_tally(   -- scores of a teacher in a subject
  teacher_id INTEGER NOT NULL,
  subject_id INTEGER NOT NULL,
  scored INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(teacher_id, subject_id));
-- What the report pages read instead of every answer, kept by the same
-- triggers. A result's written answers, how many are scored and the sum of
-- their scores (totals and rankings):
CREATE TABLE IF NOT EXISTS result_tally(
  result_id INTEGER PRIMARY KEY,
  answers INTEGER NOT NULL DEFAULT 0,
  marked INTEGER NOT NULL DEFAULT 0,
  written REAL NOT NULL DEFAULT 0);
-- A question's answers within one school (the student's), written or not:
-- how many, how many scored, the first and last time of a score (NULL
-- while none is).
CREATE TABLE IF NOT EXISTS progress_tally(
  question_id INTEGER NOT NULL,
  school_id INTEGER NOT NULL,
  answers INTEGER NOT NULL DEFAULT 0,
  marked INTEGER NOT NULL DEFAULT 0,
  first_marked INTEGER,
  last_marked INTEGER,
  PRIMARY KEY(question_id, school_id));
-- A teacher's scores in a subject within one school: how many, their sum.
CREATE TABLE IF NOT EXISTS marker_tally(
  teacher_id INTEGER NOT NULL,
  subject_id INTEGER NOT NULL,
  school_id INTEGER NOT NULL,
  marked INTEGER NOT NULL DEFAULT 0,
  total REAL NOT NULL DEFAULT 0,
  PRIMARY KEY(teacher_id, subject_id, school_id));
-- The pace of password guessing per (teacher, address) and per address,
-- shared by every server process over the database.
CREATE TABLE IF NOT EXISTS login_pace(
  key TEXT PRIMARY KEY,
  wrong REAL NOT NULL,
  until INTEGER NOT NULL,
  last INTEGER NOT NULL);
-- Logins: the cookie is kept only as its SHA-256, so a copy of the file
-- opens no session.
CREATE TABLE IF NOT EXISTS sessions(
  token_hash TEXT PRIMARY KEY,
  teacher_id INTEGER NOT NULL REFERENCES teachers(id),
  created_at INTEGER NOT NULL,
  last_used INTEGER NOT NULL,
  n INTEGER NOT NULL DEFAULT 0);           -- the teacher's logins in order: the oldest ends first
-- Teachers' marks per clock hour (seconds since the epoch / 3600) of a
-- subject's answers within one school: the progress page's chart reads a
-- few of these rows, not the day's marks. Kept by triggers on marks.
CREATE TABLE IF NOT EXISTS mark_hours(
  subject_id INTEGER NOT NULL,
  school_id INTEGER NOT NULL,
  hour INTEGER NOT NULL,
  marked INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(subject_id, school_id, hour));
-- What the marking-quality page reads instead of every mark, kept by
-- triggers on marks: per question and teacher how many marks of each
-- score (means, spreads, histograms), and how many in each save (the
-- marks a teacher saved at one time: the time each took).
CREATE TABLE IF NOT EXISTS mark_scores(
  question_id INTEGER NOT NULL,
  teacher_id INTEGER NOT NULL,
  score REAL NOT NULL,
  n INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(question_id, teacher_id, score));
CREATE TABLE IF NOT EXISTS mark_saves(
  question_id INTEGER NOT NULL,
  teacher_id INTEGER NOT NULL,
  at INTEGER NOT NULL,
  n INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(question_id, teacher_id, at));
-- A teacher's marks per minute (marked_at / 60) of a subject's answers
-- within one school: a marker's last hour is the sum of the minutes after
-- the one it starts in, plus that minute's own marks counted, whatever the
-- number of marks in the hour. Kept by triggers on marks.
CREATE TABLE IF NOT EXISTS marker_minutes(
  teacher_id INTEGER NOT NULL,
  subject_id INTEGER NOT NULL,
  minute INTEGER NOT NULL,
  school_id INTEGER NOT NULL,
  marked INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(teacher_id, subject_id, minute, school_id));
-- Moves whenever what a report knows of its students may have changed
-- (results, students, classes, questions), so a server can keep the list
-- it made until then. PostgreSQL moves it once per transaction (tx).
CREATE TABLE IF NOT EXISTS roster_version(
  id INTEGER PRIMARY KEY,
  n INTEGER NOT NULL DEFAULT 0,
  tx INTEGER);
INSERT INTO roster_version(id, n) VALUES(1, 0) ON CONFLICT DO NOTHING;
)SQL";

// progress_tally's first and last time of a score once a score at
// excluded's time (NULL: none) joins them.
const char* kWidenTimes
    = "first_marked = CASE WHEN excluded.first_marked IS NOT NULL AND (progress_tally.first_marked IS NULL "
      "OR excluded.first_marked < progress_tally.first_marked) THEN excluded.first_marked "
      "ELSE progress_tally.first_marked END, "
      "last_marked = CASE WHEN excluded.last_marked IS NOT NULL AND (progress_tally.last_marked IS NULL "
      "OR excluded.last_marked > progress_tally.last_marked) THEN excluded.last_marked "
      "ELSE progress_tally.last_marked END";

// A score leaving at time AT can take the first or the last time of its
// question and school (KEY, a query of the two) with it: only then are
// they counted again from the tables, which already show the change.
// UNLESS spares a change known not to move them.
std::string retime(const std::string& key, const std::string& at, const std::string& unless)
{
    // Builds a scalar subquery of MIN or MAX over the score times of the answers to the tally
    // row's question whose student's class lies in that row's school. It is correlated to the
    // progress_tally row being updated, not to the trigger row.
    auto of = [](const char* fn) {
        return std::string("(SELECT ") + fn
            + "(sc.marked_at) FROM answers a JOIN results re ON re.id = a.result_id "
              "JOIN students st ON st.id = re.student_id JOIN classes c ON c.id = st.class_id "
              "JOIN scores sc ON sc.answer_id = a.id WHERE a.question_id = progress_tally.question_id "
              "AND c.school_id = progress_tally.school_id)";
    };
    // A score leaving from strictly between the first and last times cannot move either bound, so
    // the subqueries run only when the leaving time equals one of them. Example: with first 100
    // and last 500, a score leaving at 300 changes nothing, while one leaving at 100 triggers a
    // recount from scores, which the AFTER trigger already sees without it. When the time is NULL,
    // neither equality holds, so nothing is recounted.
    return "UPDATE progress_tally SET first_marked = " + of("MIN") + ", last_marked = " + of("MAX")
        + " WHERE (question_id, school_id) = (" + key + ") AND (first_marked = " + at + " OR last_marked = " + at + ")"
        + unless + ";\n";
}

// What one answer row R brings to the report tallies, with its score if
// it has one (an answer moved to another question or result).
std::string answer_report_effect(const std::string& r, const std::string& sign)
{
    // The tail of a subquery on the answer's final score. scores is keyed by answer_id, so `SELECT
    // COUNT(*)` through it yields 0 or 1, and SUM yields that one score or NULL.
    const std::string score_of = " FROM scores WHERE answer_id = " + r + ".id)";
    // The tail that reaches the answer's school through its result, student and class.
    const std::string school = " FROM results re JOIN students st ON st.id = re.student_id "
                               "JOIN classes c ON c.id = st.class_id WHERE re.id = "
        + r + ".result_id";
    // result_tally changes only for written questions: the SELECT from questions yields no row for
    // an objective one. It moves answers by the sign, marked by the sign times 0 or 1, and written
    // by the sign times the score, with the upsert adding these deltas. marker_tally then moves
    // every marks row of the answer under its teacher and the answer's school, so moving an answer
    // to another result moves its marks' school figures too.
    std::string sql = "INSERT INTO result_tally(result_id, answers, marked, written) SELECT " + r + ".result_id, "
        + sign + ", " + sign + " * (SELECT COUNT(*)" + score_of + ", " + sign + " * COALESCE((SELECT SUM(score)"
        + score_of + ", 0) FROM questions WHERE id = " + r
        + ".question_id AND objective = 0 "
          "ON CONFLICT(result_id) DO UPDATE SET answers = result_tally.answers + excluded.answers, "
          "marked = result_tally.marked + excluded.marked, written = result_tally.written + excluded.written;\n"
          "INSERT INTO marker_tally(teacher_id, subject_id, school_id, marked, total) SELECT m.teacher_id, "
          "qu.subject_id, c.school_id, "
        + sign + ", " + sign + " * m.score FROM marks m JOIN questions qu ON qu.id = " + r
        + ".question_id JOIN results re ON re.id = " + r
        + ".result_id JOIN students st ON st.id = re.student_id "
          "JOIN classes c ON c.id = st.class_id WHERE m.answer_id = "
        + r
        + ".id "
          "ON CONFLICT(teacher_id, subject_id, school_id) DO UPDATE SET marked = marker_tally.marked + excluded.marked, "
          "total = marker_tally.total + excluded.total;\n";
    // Adding: progress_tally counts the answer whether written or objective. It takes 1 answer, 0
    // or 1 marked, and the score's time (or NULL) as both first and last, which kWidenTimes merges
    // into the existing row's span.
    if (sign == "1")
        return sql
            + "INSERT INTO progress_tally(question_id, school_id, answers, marked, first_marked, last_marked) "
              "SELECT "
            + r + ".question_id, c.school_id, 1, (SELECT COUNT(*)" + score_of + ", (SELECT marked_at" + score_of
            + ", (SELECT marked_at" + score_of + school
            + " ON CONFLICT(question_id, school_id) DO UPDATE SET answers = progress_tally.answers + 1, "
              "marked = progress_tally.marked + excluded.marked, "
            + kWidenTimes + ";\n";
    // Removing: counts are subtracted, but a span cannot be narrowed by arithmetic, so retime
    // recounts it when this answer's score time was a bound. An answer without a score passes NULL
    // as the time, so it recounts nothing.
    return sql + "INSERT INTO progress_tally(question_id, school_id, answers, marked) SELECT " + r
        + ".question_id, c.school_id, -1, -(SELECT COUNT(*)" + score_of + school
        + " ON CONFLICT(question_id, school_id) DO UPDATE SET answers = progress_tally.answers - 1, "
          "marked = progress_tally.marked + excluded.marked;\n"
        + retime("SELECT " + r + ".question_id, c.school_id" + school, "(SELECT marked_at" + score_of, "");
}

// What one score row R adds to the report tallies ("1") or takes away
// ("-1"); UNLESS as for retime.
std::string mark_effect(const std::string& r, const std::string& sign, const std::string& unless = "")
{
    // The FROM/WHERE tail that joins from the score's answer to its question and school.
    const std::string path = " FROM answers a JOIN questions qu ON qu.id = a.question_id "
                             "JOIN results re ON re.id = a.result_id JOIN students st ON st.id = re.student_id "
                             "JOIN classes c ON c.id = st.class_id WHERE a.id = "
        + r + ".answer_id";
    // A score changes only a written result's marked count and sum. The answer count stays,
    // because the answer row itself did not change.
    std::string sql = "INSERT INTO result_tally(result_id, marked, written) SELECT a.result_id, " + sign + ", " + sign
        + " * " + r + ".score FROM answers a JOIN questions qu ON qu.id = a.question_id WHERE a.id = " + r
        + ".answer_id AND qu.objective = 0 ON CONFLICT(result_id) DO UPDATE SET "
          "marked = result_tally.marked + excluded.marked, written = result_tally.written + excluded.written;\n";
    // Adding a score counts it as marked and widens the question's span in that school to its
    // time.
    if (sign == "1")
        return sql
            + "INSERT INTO progress_tally(question_id, school_id, marked, first_marked, last_marked) "
              "SELECT a.question_id, c.school_id, 1, "
            + r + ".marked_at, " + r + ".marked_at" + path
            + " ON CONFLICT(question_id, school_id) DO UPDATE SET marked = progress_tally.marked + 1, " + kWidenTimes
            + ";\n";
    // The question and school of the score's answer, used both for the decrement and as retime's
    // key.
    const std::string key = "SELECT a.question_id, c.school_id" + path;
    // Removing takes one off marked, then recounts the span only if this score's time was a bound
    // and the caller's UNLESS clause does not spare it.
    return sql + "UPDATE progress_tally SET marked = marked - 1 WHERE (question_id, school_id) = (" + key + ");\n"
        + retime(key, r + ".marked_at", unless);
}

// The teacher of the first mark of answer A (an expression), 0 for none:
// open_answers keeps it, so a blind batch reads past the answers its
// teacher marked by index ranges instead of row by row.
std::string first_marker(const std::string& a)
{
    // The earliest mark by time, with the lower teacher id winning a tie, or 0 when the answer has
    // no marks.
    return "COALESCE((SELECT m.teacher_id FROM marks m WHERE m.answer_id = " + a
        + " ORDER BY m.marked_at, m.teacher_id LIMIT 1), 0)";
}

// What one answer row R (NEW or OLD) adds to the tallies and open answers
// (sign "1") or takes away ("-1"). Whoever writes the tables (pages, demo
// seeding, a test's SQL), the tallies follow.
std::string answer_effect(const std::string& r, const std::string& sign)
{
    // These are boolean SQL expressions. `scored` needs both the upload and a final score, so a
    // score on an answer whose scan is missing is not counted.
    const std::string up = "(" + r + ".uploaded <> 0)";
    const std::string scored = "(" + up + " AND EXISTS(SELECT 1 FROM scores WHERE answer_id = " + r + ".id))";
    // A truth as a count: CAST reads the same in both engines.
    auto n = [](const std::string& truth) { return "CAST(" + truth + " AS INTEGER)"; };
    // question_tally counts every answer, objective ones too. class_tally and subject_tally count
    // only written ones, through the `objective = 0` filter in their SELECTs. subject_tally takes
    // only uploaded answers and only its uploaded column.
    std::string sql = "INSERT INTO question_tally(question_id, answers, uploaded, scored) VALUES(" + r
        + ".question_id, " + sign + ", " + sign + " * " + n(up) + ", " + sign + " * " + n(scored)
        + ") ON CONFLICT(question_id) DO UPDATE SET answers = question_tally.answers + excluded.answers, "
          "uploaded = question_tally.uploaded + excluded.uploaded, scored = question_tally.scored + excluded.scored;\n"
          "INSERT INTO class_tally(subject_id, class_id, answers, uploaded, scored) SELECT r.subject_id, st.class_id, "
        + sign + ", " + sign + " * " + n(up) + ", " + sign + " * " + n(scored)
        + " FROM results r JOIN students st ON st.id = r.student_id JOIN questions qu ON qu.id = " + r
        + ".question_id WHERE r.id = " + r
        + ".result_id AND qu.objective = 0 ON CONFLICT(subject_id, class_id) DO UPDATE SET "
          "answers = class_tally.answers + excluded.answers, uploaded = class_tally.uploaded + excluded.uploaded, "
          "scored = class_tally.scored + excluded.scored;\n"
          "INSERT INTO subject_tally(subject_id, uploaded) SELECT subject_id, "
        + sign + " FROM questions WHERE id = " + r + ".question_id AND objective = 0 AND " + up
        + " ON CONFLICT(subject_id) DO UPDATE SET uploaded = subject_tally.uploaded + excluded.uploaded;\n";
    // Appends the report tallies; see answer_report_effect.
    sql += answer_report_effect(r, sign);
    // Adding lists the answer as open only if it is written, uploaded, not held by the leader and
    // unscored. The listing carries its student's class and candidate number and its first marker.
    // Removing deletes unconditionally, which matches nothing for an answer that was never open.
    // In the update trigger, this delete-then-insert refreshes membership after a change of hold,
    // upload, question or result.
    if (sign == "1")
        sql += "INSERT INTO open_answers(answer_id, result_id, question_id, subject_id, class_id, kh, "
               "question_sort, first_marker) SELECT "
            + r + ".id, " + r + ".result_id, " + r + ".question_id, r.subject_id, st.class_id, st.kh, qu.sort, "
            + first_marker(r + ".id")
            + " FROM results r "
              "JOIN students st ON st.id = r.student_id JOIN questions qu ON qu.id = "
            + r
            + ".question_id "
              "WHERE r.id = "
            + r + ".result_id AND qu.objective = 0 AND " + up + " AND " + r + ".hold = 0"
            + " AND NOT EXISTS(SELECT 1 FROM scores WHERE answer_id = " + r + ".id) ON CONFLICT DO NOTHING;\n";
    else
        sql += "DELETE FROM open_answers WHERE answer_id = " + r + ".id;\n";
    return sql;
}

// What one score row R adds ("1") or takes away ("-1").
std::string score_effect(const std::string& r, const std::string& sign)
{
    // The subqueries return no row for an answer not uploaded (or, for classes, an objective one),
    // so `= NULL` matches nothing and the count stays. This agrees with `scored` in answer_effect.
    std::string sql = "UPDATE question_tally SET scored = scored + " + sign
        + " WHERE question_id = (SELECT question_id FROM answers WHERE id = " + r
        + ".answer_id AND uploaded <> 0);\n"
          "UPDATE class_tally SET scored = scored + "
        + sign
        + " WHERE (subject_id, class_id) = (SELECT r.subject_id, st.class_id FROM answers a "
          "JOIN results r ON r.id = a.result_id JOIN students st ON st.id = r.student_id "
          "JOIN questions qu ON qu.id = a.question_id WHERE a.id = "
        + r + ".answer_id AND a.uploaded <> 0 AND qu.objective = 0);\n";
    // A final score closes an answer. Removing the score reopens it under the same conditions
    // answer_effect uses, with its first marker worked out again.
    if (sign == "1")
        sql += "DELETE FROM open_answers WHERE answer_id = " + r + ".answer_id;\n";
    else
        sql += "INSERT INTO open_answers(answer_id, result_id, question_id, subject_id, class_id, kh, "
               "question_sort, first_marker) SELECT a.id, a.result_id, a.question_id, r.subject_id, st.class_id, "
               "st.kh, qu.sort, "
            + first_marker("a.id")
            + " FROM answers a JOIN results r ON r.id = a.result_id JOIN students st ON st.id = r.student_id "
              "JOIN questions qu ON qu.id = a.question_id WHERE a.id = "
            + r
            + ".answer_id AND a.uploaded <> 0 AND a.hold = 0 AND qu.objective = 0 "
              "AND NOT EXISTS(SELECT 1 FROM scores WHERE answer_id = a.id) ON CONFLICT DO NOTHING;\n";
    return sql;
}

// What one marks row R (a teacher's own score) adds to the markers'
// figures ("1") or takes away ("-1").
std::string teacher_mark_effect(const std::string& r, const std::string& sign)
{
    // teacher_tally counts every mark in the subject. marker_tally counts each mark and sums its
    // score per school, which progress_by_marker divides into an average.
    return "INSERT INTO teacher_tally(teacher_id, subject_id, scored) SELECT " + r + ".teacher_id, qu.subject_id, "
        + sign + " FROM answers a JOIN questions qu ON qu.id = a.question_id WHERE a.id = " + r
        + ".answer_id ON CONFLICT(teacher_id, subject_id) DO UPDATE SET scored = teacher_tally.scored + "
          "excluded.scored;\n"
          "INSERT INTO marker_tally(teacher_id, subject_id, school_id, marked, total) SELECT "
        + r + ".teacher_id, qu.subject_id, c.school_id, " + sign + ", " + sign + " * " + r + ".score "
        + "FROM answers a JOIN questions qu ON qu.id = a.question_id JOIN results re ON re.id = a.result_id "
          "JOIN students st ON st.id = re.student_id JOIN classes c ON c.id = st.class_id WHERE a.id = "
        + r
        + ".answer_id ON CONFLICT(teacher_id, subject_id, school_id) DO UPDATE SET "
          "marked = marker_tally.marked + excluded.marked, total = marker_tally.total + excluded.total;\n";
}

// A final score of source mark is its marker's mark: the marks row follows
// it, whoever writes scores (a save, the demo, a test's SQL).
const char* kScoreToMark
    = "INSERT INTO marks(answer_id, teacher_id, score, marked_at) SELECT NEW.answer_id, NEW.teacher_id, NEW.score, "
      "NEW.marked_at WHERE NEW.source = 'mark' ON CONFLICT(answer_id, teacher_id) DO UPDATE SET "
      "score = excluded.score, marked_at = excluded.marked_at;\n";
// Only a final score of source mark takes its teacher's mark with it. Removing a pair, arbit or
// modi score leaves every teacher's own mark in place.
const char* kScoreMarkGone
    = "DELETE FROM marks WHERE answer_id = OLD.answer_id AND teacher_id = OLD.teacher_id AND OLD.source = 'mark';\n";

// Counts the results of a subject in subject_tally.
std::string result_effect(const std::string& r, const std::string& sign)
{
    return "INSERT INTO subject_tally(subject_id, results) VALUES(" + r + ".subject_id, " + sign
        + ") ON CONFLICT(subject_id) DO UPDATE SET results = subject_tally.results + excluded.results;\n";
}

// On SQLite, an existing trigger of the same name is kept as it is. On PostgreSQL, the plpgsql
// function `name_fn` and its row trigger are replaced. The same body text serves both engines
// because NEW and OLD name the row in each. The function's RETURN NULL is required by plpgsql, and
// an AFTER trigger's return value is ignored.
std::string trigger(Engine engine, const std::string& name, const std::string& when, const std::string& body)
{
    if (engine == Engine::Sqlite)
        return "CREATE TRIGGER IF NOT EXISTS " + name + " " + when + " BEGIN\n" + body + "END;\n";
    return "CREATE OR REPLACE FUNCTION " + name + "_fn() RETURNS trigger LANGUAGE plpgsql AS $fn$ BEGIN\n" + body
        + "RETURN NULL; END $fn$;\nCREATE OR REPLACE TRIGGER " + name + " " + when + " FOR EACH ROW EXECUTE FUNCTION "
        + name + "_fn();\n";
}

// Counted afresh at every start: a store written before the tallies
// existed, or changed by hand, starts right.
const char* kRecount = R"SQL(
INSERT INTO marks(answer_id, teacher_id, score, marked_at)
  SELECT sc.answer_id, sc.teacher_id, sc.score, sc.marked_at FROM scores sc
  WHERE sc.source = 'mark' AND NOT EXISTS(SELECT 1 FROM marks m WHERE m.answer_id = sc.answer_id AND m.teacher_id = sc.teacher_id);
-- A store from before marks kept a corrected answer's marker but only the
-- leader's score: the marker's own is the last one the log has from them.
INSERT INTO marks(answer_id, teacher_id, score, marked_at)
  SELECT sc.answer_id, sc.teacher_id, l.score, l.at FROM scores sc
  JOIN score_log l ON l.id = (SELECT MAX(l2.id) FROM score_log l2
    WHERE l2.answer_id = sc.answer_id AND l2.teacher_id = sc.teacher_id AND l2.source = 'mark')
  WHERE sc.source = 'modi' AND NOT EXISTS(SELECT 1 FROM marks m WHERE m.answer_id = sc.answer_id);
UPDATE roster_version SET n = n + 1;
DELETE FROM marker_minutes;
INSERT INTO marker_minutes(teacher_id, subject_id, minute, school_id, marked)
  SELECT m.teacher_id, qu.subject_id, m.marked_at / 60, c.school_id, COUNT(*) FROM marks m
  JOIN answers a ON a.id = m.answer_id JOIN questions qu ON qu.id = a.question_id
  JOIN results re ON re.id = a.result_id JOIN students st ON st.id = re.student_id
  JOIN classes c ON c.id = st.class_id GROUP BY m.teacher_id, qu.subject_id, m.marked_at / 60, c.school_id;
DELETE FROM mark_hours;
INSERT INTO mark_hours(subject_id, school_id, hour, marked)
  SELECT qu.subject_id, c.school_id, m.marked_at / 3600, COUNT(*) FROM marks m
  JOIN answers a ON a.id = m.answer_id JOIN questions qu ON qu.id = a.question_id
  JOIN results re ON re.id = a.result_id JOIN students st ON st.id = re.student_id
  JOIN classes c ON c.id = st.class_id GROUP BY qu.subject_id, c.school_id, m.marked_at / 3600;
DELETE FROM mark_scores;
INSERT INTO mark_scores(question_id, teacher_id, score, n)
  SELECT a.question_id, m.teacher_id, m.score, COUNT(*) FROM marks m JOIN answers a ON a.id = m.answer_id
  GROUP BY a.question_id, m.teacher_id, m.score;
DELETE FROM mark_saves;
INSERT INTO mark_saves(question_id, teacher_id, at, n)
  SELECT a.question_id, m.teacher_id, m.marked_at, COUNT(*) FROM marks m JOIN answers a ON a.id = m.answer_id
  GROUP BY a.question_id, m.teacher_id, m.marked_at;
DELETE FROM open_answers;
INSERT INTO open_answers(answer_id, result_id, question_id, subject_id, class_id, kh, question_sort, first_marker)
  SELECT a.id, a.result_id, a.question_id, r.subject_id, st.class_id, st.kh, qu.sort,
    COALESCE((SELECT m.teacher_id FROM marks m WHERE m.answer_id = a.id ORDER BY m.marked_at, m.teacher_id LIMIT 1), 0)
  FROM answers a JOIN results r ON r.id = a.result_id JOIN students st ON st.id = r.student_id
  JOIN questions qu ON qu.id = a.question_id
  WHERE a.uploaded <> 0 AND a.hold = 0 AND qu.objective = 0 AND NOT EXISTS(SELECT 1 FROM scores WHERE answer_id = a.id);
DELETE FROM question_tally;
INSERT INTO question_tally(question_id, answers, uploaded, scored)
  SELECT a.question_id, COUNT(*), SUM(CASE WHEN a.uploaded <> 0 THEN 1 ELSE 0 END), SUM(CASE WHEN a.uploaded <> 0 AND sc.answer_id IS NOT NULL THEN 1 ELSE 0 END)
  FROM answers a LEFT JOIN scores sc ON sc.answer_id = a.id GROUP BY a.question_id;
DELETE FROM class_tally;
INSERT INTO class_tally(subject_id, class_id, answers, uploaded, scored)
  SELECT r.subject_id, st.class_id, COUNT(*), SUM(CASE WHEN a.uploaded <> 0 THEN 1 ELSE 0 END), SUM(CASE WHEN a.uploaded <> 0 AND sc.answer_id IS NOT NULL THEN 1 ELSE 0 END)
  FROM answers a JOIN results r ON r.id = a.result_id JOIN students st ON st.id = r.student_id
  JOIN questions qu ON qu.id = a.question_id LEFT JOIN scores sc ON sc.answer_id = a.id
  WHERE qu.objective = 0 GROUP BY r.subject_id, st.class_id;
DELETE FROM subject_tally;
INSERT INTO subject_tally(subject_id, results, uploaded)
  SELECT sub.id, (SELECT COUNT(*) FROM results WHERE subject_id = sub.id),
         (SELECT COUNT(*) FROM answers a JOIN questions qu ON qu.id = a.question_id
          WHERE qu.subject_id = sub.id AND qu.objective = 0 AND a.uploaded <> 0)
  FROM subjects sub;
DELETE FROM teacher_tally;
INSERT INTO teacher_tally(teacher_id, subject_id, scored)
  SELECT m.teacher_id, qu.subject_id, COUNT(*) FROM marks m JOIN answers a ON a.id = m.answer_id
  JOIN questions qu ON qu.id = a.question_id GROUP BY m.teacher_id, qu.subject_id;
DELETE FROM result_tally;
INSERT INTO result_tally(result_id, answers, marked, written)
  SELECT a.result_id, COUNT(*), COUNT(sc.answer_id), COALESCE(SUM(sc.score), 0)
  FROM answers a JOIN questions qu ON qu.id = a.question_id LEFT JOIN scores sc ON sc.answer_id = a.id
  WHERE qu.objective = 0 GROUP BY a.result_id;
DELETE FROM progress_tally;
INSERT INTO progress_tally(question_id, school_id, answers, marked, first_marked, last_marked)
  SELECT a.question_id, c.school_id, COUNT(*), COUNT(sc.answer_id), MIN(sc.marked_at), MAX(sc.marked_at)
  FROM answers a JOIN results re ON re.id = a.result_id JOIN students st ON st.id = re.student_id
  JOIN classes c ON c.id = st.class_id LEFT JOIN scores sc ON sc.answer_id = a.id GROUP BY a.question_id, c.school_id;
DELETE FROM marker_tally;
INSERT INTO marker_tally(teacher_id, subject_id, school_id, marked, total)
  SELECT m.teacher_id, qu.subject_id, c.school_id, COUNT(*), SUM(m.score) FROM marks m
  JOIN answers a ON a.id = m.answer_id JOIN questions qu ON qu.id = a.question_id
  JOIN results re ON re.id = a.result_id JOIN students st ON st.id = re.student_id
  JOIN classes c ON c.id = st.class_id GROUP BY m.teacher_id, qu.subject_id, c.school_id;
)SQL";

}  // namespace

// Returns kSchema unchanged for SQLite, or a regex-rewritten copy for PostgreSQL.
std::string schema_sql(Engine engine)
{
    if (engine == Engine::Sqlite)
        return kSchema;
    // The same tables in PostgreSQL's types: ids are identities, every
    // whole number 64 bits, every mark a double.
    std::string s = kSchema;
    // This must run before the INTEGER rewrite, or the pattern would no longer match. The word
    // boundary needs "id" standing alone, so `answer_id INTEGER PRIMARY KEY` is not matched and
    // becomes a plain BIGINT key rather than an identity.
    s = std::regex_replace(
        s, std::regex(R"(\bid INTEGER PRIMARY KEY\b)"), "id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    // Rewrites every remaining INTEGER word in the text, including the ones in declared column
    // types.
    s = std::regex_replace(s, std::regex(R"(\bINTEGER\b)"), "BIGINT");
    s = std::regex_replace(s, std::regex(R"(\bREAL\b)"), "DOUBLE PRECISION");
    return s;
}

// One mark R counted in ("1") or out of ("-1") the marks of its hour.
std::string mark_hour_effect(const std::string& r, const std::string& sign)
{
    // Integer division gives the clock hour. Example: marked_at 7300 falls in hour 2. A count that
    // falls to 0 keeps its row.
    return "INSERT INTO mark_hours(subject_id, school_id, hour, marked) SELECT qu.subject_id, c.school_id, " + r
        + ".marked_at / 3600, " + sign
        + " FROM answers a JOIN questions qu ON qu.id = a.question_id JOIN results re ON re.id = a.result_id "
          "JOIN students st ON st.id = re.student_id JOIN classes c ON c.id = st.class_id WHERE a.id = "
        + r
        + ".answer_id ON CONFLICT(subject_id, school_id, hour) DO UPDATE SET marked = mark_hours.marked + "
          "excluded.marked;\n";
}

// One mark R counted in ("1") or out of ("-1") the marks of its score and
// of its save.
std::string mark_quality_effect(const std::string& r, const std::string& sign)
{
    // mark_scores counts one row per distinct score a teacher gave on a question, and mark_saves
    // one row per exact save time. Example: three marks saved together at time 5000 make one
    // mark_saves row with n = 3.
    return "INSERT INTO mark_scores(question_id, teacher_id, score, n) SELECT question_id, " + r + ".teacher_id, " + r
        + ".score, " + sign + " FROM answers WHERE id = " + r
        + ".answer_id ON CONFLICT(question_id, teacher_id, score) DO UPDATE SET n = mark_scores.n + excluded.n;\n"
          "INSERT INTO mark_saves(question_id, teacher_id, at, n) SELECT question_id, "
        + r + ".teacher_id, " + r + ".marked_at, " + sign + " FROM answers WHERE id = " + r
        + ".answer_id ON CONFLICT(question_id, teacher_id, at) DO UPDATE SET n = mark_saves.n + excluded.n;\n";
}

// One mark R counted in ("1") or out of ("-1") its teacher's minute.
std::string marker_minute_effect(const std::string& r, const std::string& sign)
{
    // Integer division gives the minute, matching the `since / 60` in progress_by_marker. Example:
    // marked_at 3725 lands in minute 62.
    return "INSERT INTO marker_minutes(teacher_id, subject_id, minute, school_id, marked) SELECT " + r
        + ".teacher_id, qu.subject_id, " + r + ".marked_at / 60, c.school_id, " + sign
        + " FROM answers a JOIN questions qu ON qu.id = a.question_id JOIN results re ON re.id = a.result_id "
          "JOIN students st ON st.id = re.student_id JOIN classes c ON c.id = st.class_id WHERE a.id = "
        + r
        + ".answer_id ON CONFLICT(teacher_id, subject_id, minute, school_id) DO UPDATE SET "
          "marked = marker_minutes.marked + excluded.marked;\n";
}

// Moves roster_version on any change a report's list of students reads.
// In PostgreSQL once per transaction: a load of many results would
// otherwise leave a version of the row per result for every later update
// to walk.
std::string roster_triggers(Engine engine)
{
    // In PostgreSQL, the WHERE is false once tx holds the current transaction id. Example: loading
    // 500 results in one transaction moves n by 1, not 500. SQLite moves n on every triggering
    // row.
    const std::string bump = engine == Engine::Sqlite
        ? "UPDATE roster_version SET n = n + 1;\n"
        : "UPDATE roster_version SET n = n + 1, tx = txid_current() WHERE tx IS DISTINCT FROM txid_current();\n";
    std::string sql;
    // An update of results that touches only sheet_image fires none of these, while any update of
    // questions does.
    for (const char* when : {"AFTER INSERT ON results", "AFTER DELETE ON results",
             "AFTER UPDATE OF subject_id, student_id, objective_answers ON results",
             "AFTER UPDATE OF kh, name, class_id ON students", "AFTER UPDATE OF name, school_id ON classes",
             "AFTER INSERT ON questions", "AFTER DELETE ON questions", "AFTER UPDATE ON questions"}) {
        const std::string w = when;
        // The trigger name comes from the event's last word, the table. Example: "AFTER UPDATE OF
        // kh, name, class_id ON students" gives "roster_students_changed".
        std::string name = "roster_" + w.substr(w.rfind(' ') + 1) + "_";
        name += w.find("INSERT") != std::string::npos ? "added"
            : w.find("DELETE") != std::string::npos   ? "removed"
                                                      : "changed";
        sql += trigger(engine, name, when, bump);
    }
    return sql;
}

// Returns every tally trigger followed by the roster triggers, as one SQL text for the given
// engine.
std::string tally_triggers(Engine engine)
{
    // The local lambda hides the free function of the same name, so the call is qualified to reach
    // it with the engine bound.
    auto trigger = [engine](const std::string& name, const std::string& when, const std::string& body) {
        return velmora::trigger(engine, name, when, body);
    };
    // Several triggers can fire on one statement. A score update of answer_id or teacher_id runs
    // score_moved for the open and scored counts and score_marked for the report tallies. The
    // UNLESS clause is appended to retime's UPDATE of progress_tally, so first_marked there is the
    // tally's column. It spares a recount when the same answer is re-scored at a time not earlier
    // than before, and either the old time was not the first or the time is unchanged. Example:
    // first 100, last 500, a score at 300 re-given at 600 skips the recount, then widens last to
    // 600.
    return trigger("answer_added", "AFTER INSERT ON answers", answer_effect("NEW", "1"))
        + trigger("answer_removed", "AFTER DELETE ON answers", answer_effect("OLD", "-1"))
        + trigger("answer_changed", "AFTER UPDATE OF uploaded, question_id, result_id, hold ON answers",
            answer_effect("OLD", "-1") + answer_effect("NEW", "1"))
        + trigger("score_added", "AFTER INSERT ON scores", score_effect("NEW", "1") + mark_effect("NEW", "1"))
        + trigger("score_removed", "AFTER DELETE ON scores", score_effect("OLD", "-1") + mark_effect("OLD", "-1"))
        + trigger("score_moved", "AFTER UPDATE OF answer_id, teacher_id ON scores",
            score_effect("OLD", "-1") + score_effect("NEW", "1"))
        // A score given again later moves neither time of its question
        // unless it was the first to be given.
        + trigger("score_marked", "AFTER UPDATE OF answer_id, teacher_id, score, marked_at ON scores",
            mark_effect("OLD", "-1",
                " AND NOT (NEW.answer_id = OLD.answer_id AND NEW.marked_at >= OLD.marked_at "
                "AND (first_marked <> OLD.marked_at OR NEW.marked_at = OLD.marked_at))")
                + mark_effect("NEW", "1"))
        + trigger("mark_added", "AFTER INSERT ON marks",
            teacher_mark_effect("NEW", "1") + "UPDATE open_answers SET first_marker = " + first_marker("NEW.answer_id")
                + " WHERE answer_id = NEW.answer_id AND first_marker = 0;\n")
        + trigger("mark_removed", "AFTER DELETE ON marks",
            teacher_mark_effect("OLD", "-1") + "UPDATE open_answers SET first_marker = " + first_marker("OLD.answer_id")
                + " WHERE answer_id = OLD.answer_id AND first_marker = OLD.teacher_id;\n")
        + trigger("mark_changed", "AFTER UPDATE OF answer_id, teacher_id, score ON marks",
            teacher_mark_effect("OLD", "-1") + teacher_mark_effect("NEW", "1"))
        + trigger("score_mark_added", "AFTER INSERT ON scores", kScoreToMark)
        + trigger("score_mark_changed", "AFTER UPDATE OF teacher_id, score, marked_at, source ON scores",
            // A correction (source modi) keeps the marker's mark as it was.
            std::string("DELETE FROM marks WHERE answer_id = OLD.answer_id AND teacher_id = OLD.teacher_id "
                        "AND OLD.source = 'mark' AND NEW.source = 'mark' AND NEW.teacher_id <> OLD.teacher_id;\n")
                + kScoreToMark)
        + trigger("score_mark_removed", "AFTER DELETE ON scores", kScoreMarkGone)
        + trigger("result_added", "AFTER INSERT ON results", result_effect("NEW", "1"))
        + trigger("result_removed", "AFTER DELETE ON results", result_effect("OLD", "-1"))
        + trigger("result_moved", "AFTER UPDATE OF subject_id ON results",
            result_effect("OLD", "-1") + result_effect("NEW", "1"))
        + trigger("mark_hour_added", "AFTER INSERT ON marks", mark_hour_effect("NEW", "1"))
        + trigger("mark_hour_removed", "AFTER DELETE ON marks", mark_hour_effect("OLD", "-1"))
        + trigger("mark_hour_moved", "AFTER UPDATE OF answer_id, marked_at ON marks",
            mark_hour_effect("OLD", "-1") + mark_hour_effect("NEW", "1"))
        + trigger("mark_quality_added", "AFTER INSERT ON marks", mark_quality_effect("NEW", "1"))
        + trigger("mark_quality_removed", "AFTER DELETE ON marks", mark_quality_effect("OLD", "-1"))
        + trigger("mark_quality_changed", "AFTER UPDATE OF answer_id, teacher_id, score, marked_at ON marks",
            mark_quality_effect("OLD", "-1") + mark_quality_effect("NEW", "1"))
        + trigger("marker_minute_added", "AFTER INSERT ON marks", marker_minute_effect("NEW", "1"))
        + trigger("marker_minute_removed", "AFTER DELETE ON marks", marker_minute_effect("OLD", "-1"))
        + trigger("marker_minute_moved", "AFTER UPDATE OF answer_id, teacher_id, marked_at ON marks",
            marker_minute_effect("OLD", "-1") + marker_minute_effect("NEW", "1"))
        + roster_triggers(engine);
}

// The script backfills marks from scores before rebuilding the tallies that read marks. Each tally
// is emptied and refilled after those inserts, so any counts their triggers added are wiped rather
// than doubled. It also moves roster_version.
std::string recount_sql() { return kRecount; }

// The few answers the leader holds (problem papers, arbitration), for the
// queues; made once the column is there.
const char* const kAnswersHeld
    = "CREATE INDEX IF NOT EXISTS answers_held ON answers(hold, question_id) WHERE hold <> 0";

// A double-marked question's open answers by the teacher of their first
// mark: a blind batch reads the ranges of other teachers' and of none.
const char* const kOpenByMarker
    = "CREATE INDEX IF NOT EXISTS open_by_marker ON open_answers(question_id, first_marker, class_id, kh)";

// Each index statement follows the ADD COLUMN it needs. answers_held is a partial index holding
// only rows with hold <> 0.
std::vector<std::string> upgrades(Engine engine)
{
    // Columns added since a table was first made: each statement fails
    // harmlessly in SQLite when the column is there already.
    if (engine == Engine::Postgres)
        return {"ALTER TABLE sessions ADD COLUMN IF NOT EXISTS n BIGINT NOT NULL DEFAULT 0",
            "ALTER TABLE questions ADD COLUMN IF NOT EXISTS score_step DOUBLE PRECISION NOT NULL DEFAULT 1",
            "ALTER TABLE questions ADD COLUMN IF NOT EXISTS marking_mode BIGINT NOT NULL DEFAULT 1",
            "ALTER TABLE questions ADD COLUMN IF NOT EXISTS tolerance DOUBLE PRECISION NOT NULL DEFAULT 0",
            "ALTER TABLE questions ADD COLUMN IF NOT EXISTS control_rate BIGINT NOT NULL DEFAULT 0",
            "ALTER TABLE answers ADD COLUMN IF NOT EXISTS hold BIGINT NOT NULL DEFAULT 0", kAnswersHeld,
            "ALTER TABLE open_answers ADD COLUMN IF NOT EXISTS first_marker BIGINT NOT NULL DEFAULT 0", kOpenByMarker,
            "ALTER TABLE sheet_regions ADD COLUMN IF NOT EXISTS blank BIGINT NOT NULL DEFAULT 0"};
    // SQLite has no IF NOT EXISTS for ADD COLUMN, so each of these raises an error when the column
    // already exists, and the caller must let that pass and go on to the next statement.
    return {"ALTER TABLE sessions ADD COLUMN n INTEGER NOT NULL DEFAULT 0",
        "ALTER TABLE questions ADD COLUMN score_step REAL NOT NULL DEFAULT 1",
        "ALTER TABLE questions ADD COLUMN marking_mode INTEGER NOT NULL DEFAULT 1",
        "ALTER TABLE questions ADD COLUMN tolerance REAL NOT NULL DEFAULT 0",
        "ALTER TABLE questions ADD COLUMN control_rate INTEGER NOT NULL DEFAULT 0",
        "ALTER TABLE answers ADD COLUMN hold INTEGER NOT NULL DEFAULT 0", kAnswersHeld,
        "ALTER TABLE open_answers ADD COLUMN first_marker INTEGER NOT NULL DEFAULT 0", kOpenByMarker,
        "ALTER TABLE sheet_regions ADD COLUMN blank INTEGER NOT NULL DEFAULT 0"};
}

}  // namespace velmora
