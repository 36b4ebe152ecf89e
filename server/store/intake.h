#pragma once
// The exam's people and questions from the intake files, stored in the
// caller's write transaction: the caller commits only when `errors` stays
// empty, so a file with one bad row leaves the store as it was. Loading a
// file again updates its rows in place and adds nothing twice.

#include "intake/rows.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velmora {
class Db;
}

namespace velmora::store {

struct LoadOutcome {
    std::vector<intake::CellError> errors;  // the store's view of bad rows: unknown names
    int added = 0, changed = 0, same = 0;   // rows (a person, a question, an assignment)
    int removed = 0;                        // assignments the file no longer lists
    std::vector<std::string> made;          // schools, classes, exams, subjects created
    std::vector<std::string> notes;         // what the admin should look at twice
    // Teachers added by this load: (school, name).
    std::vector<std::pair<std::string, std::string>> new_teachers;
};

// Schools and classes come into being with their students.
LoadOutcome load_students(Db& db, const std::vector<intake::StudentRow>& rows);

// The rows' teachers (school, name) the store holds already, with their
// password digests.
std::map<std::pair<std::string, std::string>, std::string> known_teachers(
    Db& db, const std::vector<intake::TeacherRow>& rows);
// A teacher with the digest of the password to set (empty: keep theirs);
// a teacher new to the store needs one.
struct TeacherLoad {
    intake::TeacherRow row;
    std::string digest;
};
// The school must be known (from the student list); an exam and its
// subjects must be known (from the question file). A teacher's school sits
// the exams the file names them in.
LoadOutcome load_teachers(Db& db, const std::vector<TeacherLoad>& rows);

// Exams and subjects come into being with their questions; `now` dates a
// new exam. A full mark below a score given already, or a question turned
// objective or written once it has answers, is refused.
LoadOutcome load_questions(Db& db, const std::vector<intake::QuestionRow>& rows, std::int64_t now);

// The file is the whole assignment of every (subject, school) it names:
// what it lists is stored, what else those schools' teachers had in those
// subjects is removed.
LoadOutcome load_assignments(Db& db, const std::vector<intake::AssignmentRow>& rows);

// Every result of a subject, for the school's grade book.
struct ResultQuestion {
    std::int64_t id = 0;
    std::string number;
    double full = 0;
    bool objective = false;
    std::string kind, key;
    double partial = 0;
};
struct ResultStudent {
    std::string school, class_name, kh, name;
    std::string objective_answers;               // "T1-A;T2-BD;"
    std::vector<std::optional<double>> written;  // by question, objective ones empty
};
struct SubjectResults {
    std::string exam, subject;
    std::vector<ResultQuestion> questions;  // in the subject's order
    std::vector<ResultStudent> students;    // by school and class as the roster brought them, then number
};
// nullopt with `why` set when the exam (id or exact name) or the subject
// is not there.
std::optional<SubjectResults> subject_results(
    Db& db, const std::string& exam, const std::string& subject, std::string& why);

}  // namespace velmora::store
