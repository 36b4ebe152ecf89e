#pragma once
// Scanned sheets in: a subject's layout, the sheets read from scans (each
// stored in the caller's one write transaction, after its pictures are in
// the image store), the page files taken in, and the problem list.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora {
class Db;
}

namespace velmora::store {

struct SheetSubject {
    std::int64_t exam = 0, subject = 0;
};
// The exam by id or exact name, its subject by id or exact name; nullopt
// with `why` set when either is not there (or the exam's name is not one).
std::optional<SheetSubject> sheet_subject(
    Db& db, const std::string& exam, const std::string& subject, std::string& why);

// The layout's JSON kept, and its objective blocks made the subject's
// sheet_regions (those before go): corners, layout and question numbers.
struct LayoutBlock {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, layout = 0;
    std::vector<std::string> numbers;
};
void store_layout(
    Db& db, std::int64_t subject, const std::string& json, const std::vector<LayoutBlock>& blocks, std::int64_t now);
std::optional<std::string> stored_layout(Db& db, std::int64_t subject);
// The brightness of an unmarked box of each block (in the blocks' order),
// as measured on the subject's first scans.
void set_blank_brightness(Db& db, std::int64_t subject, const std::vector<int>& blank);
// Whether any of the subject's sheets came in from scans or waits as a
// problem: its layout then stays as it is.
bool has_scanned_sheets(Db& db, std::int64_t subject);

// Which of these page hashes the subject has taken in already.
std::vector<std::string> known_pages(Db& db, std::int64_t subject, const std::vector<std::string>& hashes);

struct RosterStudent {
    std::int64_t student = 0, class_id = 0;
};
// The candidate numbers of the students whose school sits the exam, by class
// and number.
std::vector<std::string> exam_candidates(Db& db, std::int64_t exam);

std::optional<RosterStudent> roster_student(Db& db, const std::string& kh);
bool has_result(Db& db, std::int64_t subject, std::int64_t student);

struct PageFile {
    std::string hash, file;
};

// A sheet that goes in: its result, one answer per written question (the
// question's id and its image in the store), its pages remembered.
struct SheetIn {
    std::int64_t subject = 0, student = 0;
    std::string objective_answers, sheet_image;
    std::vector<std::pair<std::int64_t, std::string>> answers;
    std::vector<PageFile> pages;
};
std::int64_t add_scanned_sheet(Db& db, const SheetIn& sheet);

struct ScanProblem {
    std::int64_t id = 0, subject = 0;
    std::string reason, detail, kh;
    std::vector<std::string> files, pages;
    std::string objective_answers, sheet_image;
    std::vector<std::pair<std::string, std::string>> answers;  // question number, image
    std::int64_t at = 0;
};
// The problem kept, with its pages remembered; returns its id.
std::int64_t add_scan_problem(Db& db, const ScanProblem& p, const std::vector<PageFile>& pages);
// The subject's problems (every subject's for 0), oldest first.
std::vector<ScanProblem> scan_problems(Db& db, std::int64_t subject);
std::optional<ScanProblem> scan_problem(Db& db, std::int64_t id);
// The problem gone; its pages stay taken in (`result`: the sheet they went
// into, when it went in).
void close_scan_problem(Db& db, std::int64_t id, std::optional<std::int64_t> result);

}  // namespace velmora::store
