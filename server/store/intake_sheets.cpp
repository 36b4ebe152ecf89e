/*
 * Stores what scanning brings in for a subject and answers the lookups the scan intake needs.
 * sheet_subject turns exam and subject text into ids; store_layout replaces the subject's
 * sheet_regions and keeps the layout JSON, and set_blank_brightness later fills those regions in
 * their stored sort order. A sheet goes in through add_scanned_sheet, or through add_scan_problem
 * when it cannot, and both record its page hashes in scan_pages so known_pages can spot a file
 * seen before. String lists are kept in single text columns joined with '|' and split back by
 * parts_of, and close_scan_problem points a problem's pages at the result that settled it.
 */
#include "store/intake_sheets.h"

#include "store/db.h"

#include <algorithm>
#include <cctype>

namespace velmora::store {

namespace {

// True only for 1 to 17 ASCII digits: "12" passes, while "", "1a" and "-3" fail. Under 18 digits
// always fits an int64, so the std::stoll calls that follow cannot go out of range.
bool all_digits(const std::string& s)
{
    return !s.empty() && s.size() < 18 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Puts a bar between parts, so {"a", "b"} gives "a|b". The test is on the output so far, not on
// the index, so empty leading parts add no bar.
std::string joined(const std::vector<std::string>& parts)
{
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : "|") + p;
    return out;
}

// Splits on '|': "a||b" gives {"a", "", "b"}, "" gives no parts, and "a|" gives {"a"}, because the
// loop ends once `at` reaches the end.
std::vector<std::string> parts_of(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t bar = text.find('|', at);
        out.push_back(text.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
        if (bar == std::string::npos)
            break;
        at = bar + 1;
    }
    return out;
}

// A page seen again (the same file twice in a folder) keeps the sheet it
// went into.
void remember_pages(Db& db, std::int64_t subject, const std::vector<PageFile>& pages,
    std::optional<std::int64_t> result, std::optional<std::int64_t> problem)
{
    for (const PageFile& p : pages) {
        // A (subject, hash) already present keeps its row. COALESCE lets a null id leave the
        // stored link alone, so a page first kept under a problem keeps that link and gains the
        // result id when it goes in as a sheet.
        db.run("INSERT INTO scan_pages(subject_id, hash, file, result_id, problem_id) VALUES(?, ?, ?, ?, ?) "
               "ON CONFLICT(subject_id, hash) DO UPDATE SET "
               "result_id = COALESCE(excluded.result_id, scan_pages.result_id), "
               "problem_id = COALESCE(excluded.problem_id, scan_pages.problem_id)",
            subject, p.hash, p.file, result, problem);
    }
}

}  // namespace

std::optional<SheetSubject> sheet_subject(Db& db, const std::string& exam, const std::string& subject, std::string& why)
{
    std::vector<std::int64_t> exams;
    {
        // An all-digit text matches an id or a name, so "12" finds exam 12 and any exam named
        // "12". More than one row is refused below rather than guessed.
        Stmt s = db.prepare(all_digits(exam) ? "SELECT id FROM exams WHERE id = ? OR name = ? ORDER BY id"
                                             : "SELECT id FROM exams WHERE name = ? ORDER BY id");
        if (all_digits(exam))
            s.args(std::int64_t(std::stoll(exam)), exam);
        else
            s.args(exam);
        while (s.step())
            exams.push_back(s.i64(0));
    }
    if (exams.empty()) {
        why = "there is no exam \"" + exam + "\"";
        return std::nullopt;
    }
    if (exams.size() > 1) {
        why = "several exams are called \"" + exam + "\": give the exam's number";
        return std::nullopt;
    }
    // The subject is looked for only inside the one exam found. Several matches are not refused
    // here: the lowest id wins.
    Stmt s = db.prepare(all_digits(subject)
            ? "SELECT id FROM subjects WHERE exam_id = ? AND (id = ? OR name = ?) ORDER BY id"
            : "SELECT id FROM subjects WHERE exam_id = ? AND name = ? ORDER BY id");
    if (all_digits(subject))
        s.args(exams.front(), std::int64_t(std::stoll(subject)), subject);
    else
        s.args(exams.front(), subject);
    if (!s.step()) {
        why = "the exam \"" + exam + "\" has no subject \"" + subject + "\"";
        return std::nullopt;
    }
    return SheetSubject {exams.front(), s.i64(0)};
}

void store_layout(
    Db& db, std::int64_t subject, const std::string& json, const std::vector<LayoutBlock>& blocks, std::int64_t now)
{
    // Old regions go first so that the new ones are numbered 1, 2, … in the blocks' order, which
    // set_blank_brightness depends on.
    db.run("DELETE FROM sheet_regions WHERE subject_id = ?", subject);
    int sort = 0;
    for (const LayoutBlock& b : blocks) {
        db.run("INSERT INTO sheet_regions(subject_id, x1, y1, x2, y2, layout, numbers, sort) "
               "VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
            subject, b.x1, b.y1, b.x2, b.y2, b.layout, joined(b.numbers), ++sort);
    }
    // One layout row per subject: storing again overwrites the JSON and its time.
    db.run("INSERT INTO sheet_layouts(subject_id, layout, at) VALUES(?, ?, ?) "
           "ON CONFLICT(subject_id) DO UPDATE SET layout = excluded.layout, at = excluded.at",
        subject, json, now);
}

std::optional<std::string> stored_layout(Db& db, std::int64_t subject)
{
    Stmt s = db.prepare("SELECT layout FROM sheet_layouts WHERE subject_id = ?");
    s.args(subject);
    if (!s.step())
        return std::nullopt;
    return s.text(0);
}

// Pairs regions by sort with values by index. Extra items on either side are ignored: 3 regions
// and 2 values update only the first two.
void set_blank_brightness(Db& db, std::int64_t subject, const std::vector<int>& blank)
{
    std::vector<std::int64_t> ids;
    {
        Stmt s = db.prepare("SELECT id FROM sheet_regions WHERE subject_id = ? ORDER BY sort, id");
        s.args(subject);
        while (s.step())
            ids.push_back(s.i64(0));
    }
    for (size_t i = 0; i < ids.size() && i < blank.size(); ++i)
        db.run("UPDATE sheet_regions SET blank = ? WHERE id = ?", blank[i], ids[i]);
}

bool has_scanned_sheets(Db& db, std::int64_t subject)
{
    // Either a stored page or a waiting problem counts, matching the header's rule that the layout
    // then stays as it is.
    return db.count("SELECT COUNT(*) FROM scan_pages WHERE subject_id = ?", subject) > 0
        || db.count("SELECT COUNT(*) FROM scan_problems WHERE subject_id = ?", subject) > 0;
}

// Runs one count per hash and keeps the input order; a hash given twice comes back twice if known.
std::vector<std::string> known_pages(Db& db, std::int64_t subject, const std::vector<std::string>& hashes)
{
    std::vector<std::string> out;
    for (const std::string& h : hashes) {
        if (db.count("SELECT COUNT(*) FROM scan_pages WHERE subject_id = ? AND hash = ?", subject, h) > 0)
            out.push_back(h);
    }
    return out;
}

std::vector<std::string> exam_candidates(Db& db, std::int64_t exam)
{
    // Every student in a school linked to the exam through exam_schools, ordered by school id,
    // class id, then candidate number.
    Stmt s = db.prepare("SELECT st.kh FROM students st JOIN classes c ON c.id = st.class_id "
                        "JOIN exam_schools es ON es.school_id = c.school_id WHERE es.exam_id = ? "
                        "ORDER BY c.school_id, c.id, st.kh");
    s.args(exam);
    std::vector<std::string> out;
    while (s.step())
        out.push_back(s.text(0));
    return out;
}

std::optional<RosterStudent> roster_student(Db& db, const std::string& kh)
{
    // Only the first row is read when several students share a kh.
    Stmt s = db.prepare("SELECT id, class_id FROM students WHERE kh = ?");
    s.args(kh);
    if (!s.step())
        return std::nullopt;
    return RosterStudent {s.i64(0), s.i64(1)};
}

bool has_result(Db& db, std::int64_t subject, std::int64_t student)
{
    return db.count("SELECT COUNT(*) FROM results WHERE subject_id = ? AND student_id = ?", subject, student) > 0;
}

std::int64_t add_scanned_sheet(Db& db, const SheetIn& sheet)
{
    // The result row is written first so its id can tie the answers and the pages to it.
    const std::int64_t result = *db.one_int(
        "INSERT INTO results(subject_id, student_id, objective_answers, sheet_image) VALUES(?, ?, ?, ?) RETURNING id",
        sheet.subject, sheet.student, sheet.objective_answers, sheet.sheet_image);
    for (const auto& [question, image] : sheet.answers)
        db.run("INSERT INTO answers(result_id, question_id, image) VALUES(?, ?, ?)", result, question, image);
    // Pages are linked to the result and given no problem, so any problem link they already had is
    // kept.
    remember_pages(db, sheet.subject, sheet.pages, result, std::nullopt);
    return result;
}

std::int64_t add_scan_problem(Db& db, const ScanProblem& p, const std::vector<PageFile>& pages)
{
    // Answers are flattened to "number=image" and then bar-joined; problem_row splits each part
    // back at its first '='.
    std::vector<std::string> answers;
    for (const auto& [q, image] : p.answers)
        answers.push_back(q + "=" + image);
    const std::int64_t id = *db.one_int(
        "INSERT INTO scan_problems(subject_id, reason, detail, kh, files, pages, objective_answers, sheet_image, "
        "answers, at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
        p.subject, p.reason, p.detail, p.kh, joined(p.files), joined(p.pages), p.objective_answers, p.sheet_image,
        joined(answers), p.at);
    // Pages are linked to the new problem with a null result, so a result link they already had is
    // kept.
    remember_pages(db, p.subject, pages, std::nullopt, id);
    return id;
}

namespace {

ScanProblem problem_row(Stmt& s)
{
    ScanProblem p;
    p.id = s.i64(0);
    p.subject = s.i64(1);
    p.reason = s.text(2);
    p.detail = s.text(3);
    p.kh = s.text(4);
    p.files = parts_of(s.text(5));
    p.pages = parts_of(s.text(6));
    p.objective_answers = s.text(7);
    p.sheet_image = s.text(8);
    // A part without '=' is dropped rather than turned into an empty pair.
    for (const std::string& a : parts_of(s.text(9))) {
        const size_t eq = a.find('=');
        if (eq != std::string::npos)
            p.answers.emplace_back(a.substr(0, eq), a.substr(eq + 1));
    }
    p.at = s.i64(10);
    return p;
}

const char* kProblemColumns
    = "SELECT id, subject_id, reason, detail, kh, files, pages, objective_answers, sheet_image, answers, at "
      "FROM scan_problems ";

}  // namespace

std::vector<ScanProblem> scan_problems(Db& db, std::int64_t subject)
{
    // "? = 0 OR" lets subject 0 list every subject's problems with the same statement, which is
    // why the id is bound twice.
    Stmt s = db.prepare(std::string(kProblemColumns) + "WHERE ? = 0 OR subject_id = ? ORDER BY id");
    s.args(subject, subject);
    std::vector<ScanProblem> out;
    while (s.step())
        out.push_back(problem_row(s));
    return out;
}

std::optional<ScanProblem> scan_problem(Db& db, std::int64_t id)
{
    Stmt s = db.prepare(std::string(kProblemColumns) + "WHERE id = ?");
    s.args(id);
    if (!s.step())
        return std::nullopt;
    return problem_row(s);
}

void close_scan_problem(Db& db, std::int64_t id, std::optional<std::int64_t> result)
{
    // Before the problem row goes, its pages are pointed at the sheet that settled it. Either way
    // they stay in scan_pages, so known_pages still reports them.
    if (result)
        db.run("UPDATE scan_pages SET result_id = ? WHERE problem_id = ?", *result, id);
    db.run("DELETE FROM scan_problems WHERE id = ?", id);
}

}  // namespace velmora::store
