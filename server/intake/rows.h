#pragma once
// The rows of the intake files as values, read from a table and checked
// cell by cell. A bad cell gives one message naming the file, the row and
// the column; a file with any bad cell is stored not at all (the caller
// stops on the first error list that is not empty).
//
// Files and their columns (the header names are the file's; order free,
// other columns ignored):
//   students     考号 姓名 班级 学校
//   teachers     姓名 学校 [考试 科目 组长 密码]
//   questions    考试 科目 题号 满分 题型 [选项 答案 部分分 给分步长 评卷方式 误差]
//   assignments  考试 科目 教师 学校 题号|班级

#include "intake/table.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora::intake {

namespace col {
inline constexpr const char* kh = "考号";
inline constexpr const char* name = "姓名";
inline constexpr const char* class_name = "班级";
inline constexpr const char* school = "学校";
inline constexpr const char* exam = "考试";
inline constexpr const char* subject = "科目";
inline constexpr const char* leader = "组长";
inline constexpr const char* password = "密码";
inline constexpr const char* number = "题号";
inline constexpr const char* full = "满分";
inline constexpr const char* kind = "题型";
inline constexpr const char* options = "选项";
inline constexpr const char* key = "答案";
inline constexpr const char* partial = "部分分";
inline constexpr const char* step = "给分步长";
inline constexpr const char* mode = "评卷方式";
inline constexpr const char* tolerance = "误差";
inline constexpr const char* teacher = "教师";
}  // namespace col

// What is wrong with one cell (row 0: the file as a whole; no column: the
// row as a whole).
struct CellError {
    int row = 0;
    std::string column;
    std::string text;
};
// "学生.csv 第3行“考号”列：…"
std::string message(const std::string& file, const CellError& e);

enum class Kind { Students, Teachers, Questions, Assignments };
const char* kind_name(Kind k);  // "学生", "教师", "试题", "分配"
// The kind a table's header says; nullopt when it fits none.
std::optional<Kind> kind_of(const Table& t);

struct StudentRow {
    int row = 0;
    std::string kh, name, class_name, school;
};

struct TeacherRow {
    int row = 0;
    std::string name, school;
    std::string exam;                   // with subjects: the exam they belong to
    std::vector<std::string> subjects;  // the teacher's subjects in that exam
    bool leader = false;                // leads those subjects
    std::string password;               // empty: keep, or make one for a new teacher
};

struct QuestionRow {
    int row = 0;
    std::string exam, subject, number;
    double full = 0;
    bool objective = false;
    std::string kind;                 // objective: DAXT one answer, DXDX several
    std::string options;              // objective: letters in order, "ABCD"
    std::string key;                  // objective: the right letters, in option order
    double partial = 0;               // several answers: the mark for some right and none wrong
    double step = 1;                  // written: the finest score a marker gives
    std::optional<int> marking_mode;  // written: 1 single, 2 double marking
    std::optional<double> tolerance;  // double marking: the largest gap of two marks taken as agreeing
};

struct AssignmentRow {
    int row = 0;
    std::string exam, subject, teacher, school;
    std::string number;      // the question marked, or
    std::string class_name;  // the class (of the teacher's school) whose answers they mark
};

template <class Row> struct Rows {
    std::vector<Row> rows;
    std::vector<CellError> errors;
};

Rows<StudentRow> students_of(const Table& t);
Rows<TeacherRow> teachers_of(const Table& t);
Rows<QuestionRow> questions_of(const Table& t);
// A row naming several questions ("13、14") or classes becomes one row each.
Rows<AssignmentRow> assignments_of(const Table& t);

// A number typed in a cell ("7.5", " 10 "); nullopt for anything else.
std::optional<double> number_of(const std::string& cell);

}  // namespace velmora::intake
