#pragma once
// Who and what an exam is made of: schools, teachers, exams and the schools
// that sit them, subjects and their questions.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {
class Db;
}

namespace velmora::store {

struct Named {
    std::int64_t id = 0;
    std::string name;
};

// Schools whose name holds `term` or whose initials hold it (any case); all
// of them for an empty term. At most `limit`, by id.
std::vector<Named> schools_matching(Db& db, const std::string& term, int limit);
// The teachers of a school, matched alike; all of them for an empty term.
std::vector<Named> teachers_matching(Db& db, std::int64_t school, const std::string& term);

struct TeacherLogin {
    std::int64_t id = 0;
    std::string password;  // the stored digest
    std::string name;
};
// The teachers of a school, the one named exactly `name` first, then by id.
std::vector<TeacherLogin> login_candidates(Db& db, std::int64_t school, const std::string& name);

bool teacher_exists(Db& db, std::int64_t teacher);
std::optional<std::string> teacher_name(Db& db, std::int64_t teacher);
std::optional<std::int64_t> teacher_school(Db& db, std::int64_t teacher);

struct ExamRow {
    std::int64_t id = 0;
    std::string name;
    std::int64_t subjects = 0;
    std::int64_t state = 0;
};
// The exams the teacher's school sits, newest first.
std::vector<ExamRow> exams_of_teacher(Db& db, std::int64_t teacher);
bool school_sits(Db& db, std::int64_t exam, std::int64_t school);

// The exam's subjects, those the teacher marks or leads first, then in
// their order.
std::vector<Named> subjects_for_teacher(Db& db, std::int64_t exam, std::int64_t teacher);
// Students with a result in the exam, of one school or (nullopt) of all.
std::int64_t students_sitting(Db& db, std::int64_t exam, std::optional<std::int64_t> school);

struct SubjectOfExam {
    std::string exam_name, subject_name;
    int state = 0;      // the exam's: 2 once marking has ended
    int hide_name = 0;  // the exam hides students' names from markers
    // Of the teacher asked about, if any: read with the rest, as a page
    // opening asks them all.
    bool teacher_known = false;
    bool leader = false;  // a leader of the subject
};
// The subject when it belongs to the exam.
std::optional<SubjectOfExam> subject_in_exam(Db& db, std::int64_t exam, std::int64_t subject, std::int64_t teacher = 0);

struct QuestionRow {
    std::int64_t id = 0;
    std::string number;
    double full = 0;
    bool objective = false;
    std::string kind, options, key;
    double partial = 0;
};
// The subject's questions in their order.
std::vector<QuestionRow> subject_questions(Db& db, std::int64_t subject);
// The subject's subjective question numbers in their order.
std::vector<std::string> subjective_numbers(Db& db, std::int64_t subject);
bool has_objective_questions(Db& db, std::int64_t subject);
std::int64_t subjective_count(Db& db, std::int64_t subject);
double question_full_mark(Db& db, std::int64_t question);  // 0 when there is no such question
double subjective_full_total(Db& db, std::int64_t subject);

}  // namespace velmora::store
