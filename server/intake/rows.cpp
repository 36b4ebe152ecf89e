/*
 * Turns each intake table into checked row values. Each *_of function makes a Reader over the
 * table and its own error list. It first requires the header columns and returns with no rows if
 * any is missing or any known column appears twice. It then walks the rows, recording every bad
 * cell of a row, and keeps only rows with no error. The file-local helpers turn full-width input
 * into ASCII, split lists, read yes/no cells, drop a closing 班 from class names, and vet question
 * numbers and option letters before they are stored.
 */
#include "intake/rows.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

namespace velmora::intake {

namespace {

// Cells of one table by header name; a header the table lacks reads empty.
class Reader {
public:
    // Holds references to the table and to the caller's error list, so both must outlive the
    // Reader; every error it adds lands in the Rows being built.
    Reader(const Table& t, std::vector<CellError>& errors) : t_(t), errors_(errors) {}

    // Each missing column gives one error on the header row; the duplicate check runs over the
    // fixed list of known names, so a repeated unknown column is ignored.
    void require(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            if (t_.column(n) < 0)
                errors_.push_back({t_.header_row, n, "缺少这一列（列名行）"});
        // Only the first of two columns of one name would be read.
        for (const char* n : {col::kh, col::name, col::class_name, col::school, col::exam, col::subject, col::leader,
                 col::password, col::number, col::full, col::kind, col::options, col::key, col::partial, col::step,
                 col::mode, col::tolerance, col::teacher})
            if (std::count(t_.header.begin(), t_.header.end(), n) > 1)
                errors_.push_back({t_.header_row, n, "这一列出现了两次（列名行）"});
    }
    bool has(const char* name) const { return t_.column(name) >= 0; }
    // An absent column reads as a static empty string, so the returned reference stays valid and
    // callers can treat a missing optional column like an empty cell.
    const std::string& cell(const TableRow& r, const char* name) const
    {
        static const std::string none;
        const int c = t_.column(name);
        return c < 0 ? none : r.cells[std::size_t(c)];
    }
    // A cell that must hold something: its text, or an error and false.
    bool filled(const TableRow& r, const char* name, std::string& out)
    {
        out = cell(r, name);
        if (!out.empty())
            return true;
        errors_.push_back({r.number, name, "不能为空"});
        return false;
    }
    void error(const TableRow& r, const char* name, std::string text)
    {
        errors_.push_back({r.number, name, std::move(text)});
    }

private:
    const Table& t_;
    std::vector<CellError>& errors_;
};

// Full-width digits, letters and signs (an input method's) as ASCII.
std::string half_width(const std::string& s)
{
    // U+FF01 to U+FF5E map one to one onto ASCII 0x21 to 0x7E by subtracting 0xFEE0, e.g.
    // full-width "１" (U+FF11) becomes '1' (0x31); the ideographic space U+3000 is outside that
    // range and stays as it is.
    QString q = QString::fromStdString(s);
    bool changed = false;
    for (QChar& c : q)
        if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E) {
            c = QChar(c.unicode() - 0xFEE0);
            changed = true;
        }
    // When nothing changed, the input is returned as given rather than passed through QString
    // again.
    return changed ? q.toStdString() : s;
}

std::string quoted(const std::string& s) { return "“" + s + "”"; }

// %g drops trailing zeros, so 10 prints "10" and 7.5 prints "7.5" in messages.
std::string number_text(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The separators a person puts between several subjects, questions or
// classes (not spaces: a class name may hold one).
std::vector<std::string> split_list(const std::string& cell)
{
    // The ideographic comma 、, full-width comma and semicolon and ASCII ';' all become ',' first,
    // so "13、14；15" splits into "13", "14", "15"; parts that are empty or blank after trimming are
    // dropped.
    QString q = QString::fromStdString(cell);
    for (QChar& c : q)
        if (c == QChar(0x3001) || c == QChar(0xFF0C) || c == QChar(0xFF1B) || c == ';')
            c = ',';
    std::vector<std::string> out;
    for (const QString& part : q.split(',', Qt::SkipEmptyParts))
        if (const QString p = part.trimmed(); !p.isEmpty())
            out.push_back(p.toStdString());
    return out;
}

// Whether a yes/no cell says yes; nullopt for a text that is neither.
std::optional<bool> yes_of(const std::string& cell)
{
    // TRUE and FALSE: a spreadsheet's own truth values, as the reader gives them.
    static const std::set<std::string> yes = {"是", "Y", "y", "1", "√", "yes", "YES", "Yes", "TRUE"};
    // An empty cell counts as no, so a teacher table without a 组长 column, or with a blank one,
    // reads as not a leader.
    static const std::set<std::string> no = {"", "否", "N", "n", "0", "×", "no", "NO", "No", "FALSE"};
    // Full-width input such as "ＹＥＳ" is matched after conversion; √ and × lie outside the
    // full-width range and are compared as typed.
    const std::string c = half_width(cell);
    if (yes.count(c))
        return true;
    if (no.count(c))
        return false;
    return std::nullopt;
}

// Classes are kept without a closing 班: the marking screen adds it when it
// shows one ("高一(1)" shows as 高一(1)班), and rosters write it or not.
std::string class_of(const std::string& cell)
{
    const std::string ban = "班";
    // Compares UTF-8 bytes; a cell that is only 班 is kept whole, so it never becomes empty.
    if (cell.size() > ban.size() && cell.ends_with(ban))
        return cell.substr(0, cell.size() - ban.size());
    return cell;
}

// Question numbers travel inside answer strings ("T13-A;") and region
// lists ("1|2|3"): their separators cannot be part of one.
bool plain_number(const std::string& n)
{
    // The limit is in bytes, so a number written in Chinese characters reaches it at six
    // characters (three bytes each).
    if (n.size() > 16)
        return false;
    for (char c : n)
        if (c == ',' || c == ';' || c == '|' || c == '-' || c == '=' || c == '\'' || c == '"'
            || std::isspace(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Option letters as the sheet prints them: distinct capitals.
std::optional<std::string> letters_of(const std::string& cell)
{
    std::string out;
    // Commas and spaces are skipped and letters upper-cased, so "a, b,c" gives "ABC"; an empty
    // cell gives "" rather than nullopt, and any non-letter byte or repeated letter rejects the
    // whole cell.
    for (char c : half_width(cell)) {
        if (c == ',' || c == ' ')
            continue;
        const char u = char(std::toupper(static_cast<unsigned char>(c)));
        if (u < 'A' || u > 'Z' || out.find(u) != std::string::npos)
            return std::nullopt;
        out += u;
    }
    return out;
}

}  // namespace

std::string message(const std::string& file, const CellError& e)
{
    std::string m = file;
    // Row 0 leaves out the row part and an empty column leaves out the column part, e.g. "学生.csv
    // 第3行“考号”列：不能为空".
    if (e.row > 0)
        m += " 第" + std::to_string(e.row) + "行";
    if (!e.column.empty())
        m += quoted(e.column) + "列";
    return m + "：" + e.text;
}

const char* kind_name(Kind k)
{
    switch (k) {
    case Kind::Students:
        return "学生";
    case Kind::Teachers:
        return "教师";
    case Kind::Questions:
        return "试题";
    case Kind::Assignments:
        return "分配";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

// The order decides ambiguous headers: a students table also has 姓名, so 考号 is tested first, and 教师
// is tested before 姓名 so that an assignments table that also has a 姓名 column is not read as
// teachers.
std::optional<Kind> kind_of(const Table& t)
{
    if (t.column(col::kh) >= 0)
        return Kind::Students;
    if (t.column(col::full) >= 0)
        return Kind::Questions;
    if (t.column(col::teacher) >= 0)
        return Kind::Assignments;
    if (t.column(col::name) >= 0)
        return Kind::Teachers;
    return std::nullopt;
}

std::optional<double> number_of(const std::string& cell)
{
    const std::string s = half_width(cell);
    if (s.empty() || s.size() > 20)
        return std::nullopt;
    // Accepts digits, at most one point and a minus only in front, e.g. "-.5" gives -0.5 and "3."
    // gives 3; "-", "." and any cell with a space fail because no digit or a stray character is
    // found.
    bool digit = false, point = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else if (!(c == '-' && i == 0))
            return std::nullopt;
    }
    if (!digit)
        return std::nullopt;
    return std::strtod(s.c_str(), nullptr);
}

Rows<StudentRow> students_of(const Table& t)
{
    Rows<StudentRow> out;
    Reader r(t, out.errors);
    r.require({col::kh, col::name, col::class_name, col::school});
    if (!out.errors.empty())
        return out;
    // Only candidate numbers that passed the format check enter the map, so a duplicate message
    // always cites the first valid row holding that number.
    std::map<std::string, int> seen;  // candidate number -> its row
    for (const TableRow& row : t.rows) {
        StudentRow s;
        s.row = row.number;
        bool ok = r.filled(row, col::kh, s.kh);
        if (ok) {
            s.kh = half_width(s.kh);
            const bool plain = s.kh.size() <= 32 && std::all_of(s.kh.begin(), s.kh.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c));
            });
            if (!plain) {
                r.error(row, col::kh, "考号" + quoted(s.kh) + "只能由数字和字母组成（最多32位）");
                ok = false;
            } else if (auto [it, fresh] = seen.emplace(s.kh, row.number); !fresh) {
                r.error(row, col::kh, "考号 " + s.kh + " 重复：第" + std::to_string(it->second) + "行已有");
                ok = false;
            }
        }
        // filled is called before && ok, so every empty cell of the row is reported even after an
        // earlier failure.
        ok = r.filled(row, col::name, s.name) && ok;
        ok = r.filled(row, col::class_name, s.class_name) && ok;
        s.class_name = class_of(s.class_name);
        ok = r.filled(row, col::school, s.school) && ok;
        if (ok)
            out.rows.push_back(std::move(s));
    }
    return out;
}

Rows<TeacherRow> teachers_of(const Table& t)
{
    Rows<TeacherRow> out;
    Reader r(t, out.errors);
    r.require({col::name, col::school});
    if (!out.errors.empty())
        return out;
    // A teacher may span several rows (one per exam or subject); a password given on more than one
    // row must match for the same school and name, while rows with no password are not compared.
    std::map<std::pair<std::string, std::string>, std::pair<std::string, int>> passwords;  // -> password, row
    // Keyed by school, name, exam and subject, it catches two rows that disagree on whether the
    // teacher leads the same subject.
    std::map<std::tuple<std::string, std::string, std::string, std::string>, std::pair<bool, int>> roles;
    for (const TableRow& row : t.rows) {
        TeacherRow x;
        x.row = row.number;
        bool ok = r.filled(row, col::name, x.name);
        ok = r.filled(row, col::school, x.school) && ok;
        x.exam = r.cell(row, col::exam);
        x.subjects = split_list(r.cell(row, col::subject));
        const auto leader = yes_of(r.cell(row, col::leader));
        if (!leader) {
            r.error(row, col::leader, "应为“是”或“否”，不是" + quoted(r.cell(row, col::leader)));
            ok = false;
        } else
            x.leader = *leader;
        // A subject only has a meaning within an exam, and a leader needs at least one subject to
        // lead.
        if (!x.subjects.empty() && x.exam.empty()) {
            r.error(row, col::exam, "填了科目就要填考试（科目属于哪一次考试）");
            ok = false;
        }
        if (x.leader && x.subjects.empty()) {
            r.error(row, col::subject, "组长要写明是哪一科的组长");
            ok = false;
        }
        x.password = r.cell(row, col::password);
        // The length is counted in bytes, so each Chinese character counts as three.
        if (!x.password.empty() && (x.password.size() < 6 || x.password.size() > 64)) {
            r.error(row, col::password, "密码要有 6 到 64 个字符");
            ok = false;
        }
        if (!ok)
            continue;
        if (!x.password.empty()) {
            auto [it, fresh] = passwords.emplace(std::pair(x.school, x.name), std::pair(x.password, row.number));
            if (!fresh && it->second.first != x.password) {
                r.error(row, col::password, x.name + " 的密码与第" + std::to_string(it->second.second) + "行的不同");
                continue;
            }
        }
        bool clash = false;
        for (const std::string& subject : x.subjects) {
            auto [it, fresh]
                = roles.emplace(std::tuple(x.school, x.name, x.exam, subject), std::pair(x.leader, row.number));
            if (!fresh && it->second.first != x.leader) {
                r.error(row, col::leader,
                    x.name + " 是不是" + subject + "组长，与第" + std::to_string(it->second.second) + "行说的不同");
                clash = true;
            }
        }
        if (!clash)
            out.rows.push_back(std::move(x));
    }
    return out;
}

Rows<QuestionRow> questions_of(const Table& t)
{
    Rows<QuestionRow> out;
    Reader r(t, out.errors);
    r.require({col::exam, col::subject, col::number, col::full, col::kind});
    if (!out.errors.empty())
        return out;
    // Question numbers must be unique within one exam and subject, and a repeat cites the first
    // row that used the number.
    std::map<std::tuple<std::string, std::string, std::string>, int> seen;
    for (const TableRow& row : t.rows) {
        QuestionRow q;
        q.row = row.number;
        bool ok = r.filled(row, col::exam, q.exam);
        ok = r.filled(row, col::subject, q.subject) && ok;
        if (r.filled(row, col::number, q.number)) {
            q.number = half_width(q.number);
            if (!plain_number(q.number)) {
                r.error(row, col::number, "题号" + quoted(q.number) + "不能含有空格和 , ; | - = 引号（最多16个字符）");
                ok = false;
            } else if (auto [it, fresh] = seen.emplace(std::tuple(q.exam, q.subject, q.number), row.number); !fresh) {
                r.error(row, col::number,
                    q.subject + "第" + q.number + "题重复：第" + std::to_string(it->second) + "行已有");
                ok = false;
            }
        } else
            ok = false;

        std::string full_text;
        if (r.filled(row, col::full, full_text)) {
            const auto full = number_of(full_text);
            if (!full)
                r.error(row, col::full, "满分" + quoted(full_text) + "不是数字");
            else if (*full <= 0 || *full > 1000)
                r.error(row, col::full, "满分应大于 0 且不超过 1000，不是 " + full_text);
            else
                q.full = *full;
            // ok is worked out again from the parsed value because the error branches above do not
            // clear it.
            ok = ok && full && *full > 0 && *full <= 1000;
        } else
            ok = false;

        std::string kind;
        if (r.filled(row, col::kind, kind)) {
            if (kind == "主观")
                q.objective = false;
            else if (kind == "单选" || kind == "多选") {
                q.objective = true;
                // 单选 is stored as DAXT and 多选 as DXDX, the kind codes named in QuestionRow.
                q.kind = kind == "单选" ? "DAXT" : "DXDX";
            } else {
                r.error(row, col::kind, "题型应为“主观”“单选”或“多选”，不是" + quoted(kind));
                ok = false;
            }
        } else
            ok = false;
        if (!ok)
            continue;

        const std::string& options = r.cell(row, col::options);
        const std::string& key = r.cell(row, col::key);
        const std::string& partial = r.cell(row, col::partial);
        const std::string& step = r.cell(row, col::step);
        const std::string& mode = r.cell(row, col::mode);
        const std::string& tolerance = r.cell(row, col::tolerance);
        if (!q.objective) {
            // A filled objective cell on a written question is most often a
            // row shifted by a column: say so rather than drop it.
            for (const char* c : {col::options, col::key, col::partial})
                if (!r.cell(row, c).empty()) {
                    r.error(row, c, "主观题不填这一列");
                    ok = false;
                }
            if (!step.empty()) {
                const auto s = number_of(step);
                if (!s || (*s != 1 && *s != 0.5)) {
                    r.error(row, col::step, "给分步长应为 1 或 0.5，不是" + quoted(step));
                    ok = false;
                } else
                    q.step = *s;
            }
            // The step defaults to 1, so a full mark of 7.5 needs a step of 0.5: fmod(7.5, 1) is
            // 0.5 and is rejected, while fmod(7.5, 0.5) is 0.
            if (ok && std::fmod(q.full, q.step) != 0) {
                r.error(row, col::full,
                    "满分 " + number_text(q.full) + " 不是给分步长 " + number_text(q.step) + " 的整数倍");
                ok = false;
            }
            // A blank cell leaves marking_mode unset; 单评 or 1 gives single marking and 双评 or 2
            // gives double marking, with full-width digits accepted.
            if (!mode.empty()) {
                if (mode == "单评" || half_width(mode) == "1")
                    q.marking_mode = 1;
                else if (mode == "双评" || half_width(mode) == "2")
                    q.marking_mode = 2;
                else {
                    r.error(row, col::mode, "评卷方式应为“单评”或“双评”，不是" + quoted(mode));
                    ok = false;
                }
            }
            // A tolerance is allowed only with double marking, and double marking requires one, so
            // the two fields are either set together or not at all.
            if (!tolerance.empty()) {
                const auto tol = number_of(tolerance);
                if (!tol || *tol < 0 || *tol > q.full) {
                    r.error(row, col::tolerance, "误差应为 0 到满分之间的数，不是" + quoted(tolerance));
                    ok = false;
                } else if (q.marking_mode != 2) {
                    r.error(row, col::tolerance, "只有双评的题才有误差");
                    ok = false;
                } else
                    q.tolerance = *tol;
            } else if (q.marking_mode == 2) {
                r.error(row, col::tolerance, "双评的题要写明误差（两次给分相差多少以内算一致）");
                ok = false;
            }
        } else {
            for (const char* c : {col::step, col::mode, col::tolerance})
                if (!r.cell(row, c).empty()) {
                    r.error(row, c, "客观题不填这一列");
                    ok = false;
                }
            // A blank options cell means ABCD, and fewer than two distinct letters is rejected.
            const auto letters = letters_of(options.empty() ? "ABCD" : options);
            if (!letters || letters->size() < 2) {
                r.error(row, col::options, "选项应为两个以上不重复的字母，如 ABCD，不是" + quoted(options));
                ok = false;
            } else
                q.options = *letters;
            // The subset check runs only when ok, i.e. when q.options holds the validated letters;
            // a single-answer key must be exactly one letter.
            const auto right = letters_of(key);
            if (key.empty())
                r.error(row, col::key, "客观题要填答案");
            else if (!right || (ok && right->find_first_not_of(q.options) != std::string::npos))
                r.error(row, col::key, "答案" + quoted(key) + "应为选项 " + q.options + " 中的字母，不重复");
            else if (q.kind == "DAXT" && right->size() != 1)
                r.error(row, col::key, "单选题的答案只能有一个字母，不是" + quoted(key));
            else if (ok) {
                // The key is rebuilt in option order, so options "ABCD" with key "DB" store "BD".
                for (char c : q.options)
                    if (right->find(c) != std::string::npos)
                        q.key += c;
            }
            // q.key is filled only in the success branch above, so any key error, or an earlier
            // failure that skipped it, rejects the row here.
            if (q.key.empty())
                ok = false;
            if (!partial.empty()) {
                const auto p = number_of(partial);
                // A single-answer question accepts only 0 as a partial mark; a multiple-answer
                // partial mark must lie in [0, full).
                if (q.kind == "DAXT" && (!p || *p != 0)) {
                    r.error(row, col::partial, "单选题没有部分分");
                    ok = false;
                } else if (!p || *p < 0 || *p >= q.full) {
                    r.error(row, col::partial, "部分分应为 0 到满分之间（小于满分）的数，不是" + quoted(partial));
                    ok = false;
                } else
                    q.partial = *p;
            }
        }
        if (ok)
            out.rows.push_back(std::move(q));
    }
    return out;
}

Rows<AssignmentRow> assignments_of(const Table& t)
{
    Rows<AssignmentRow> out;
    Reader r(t, out.errors);
    r.require({col::exam, col::subject, col::teacher, col::school});
    // Assignment is by question or by class, so at least one of those two columns must exist.
    if (!r.has(col::number) && !r.has(col::class_name))
        out.errors.push_back({t.header_row, col::number, "要有“题号”列或“班级”列（按题或按班分配）"});
    if (!out.errors.empty())
        return out;
    for (const TableRow& row : t.rows) {
        AssignmentRow a;
        a.row = row.number;
        bool ok = r.filled(row, col::exam, a.exam);
        ok = r.filled(row, col::subject, a.subject) && ok;
        ok = r.filled(row, col::teacher, a.teacher) && ok;
        ok = r.filled(row, col::school, a.school) && ok;
        // Question numbers are made half-width before splitting, but class names are split as
        // typed.
        const auto numbers = split_list(half_width(r.cell(row, col::number)));
        const auto classes = split_list(r.cell(row, col::class_name));
        // Exactly one of the two must be filled: the error names 题号 when both are empty and 班级
        // when both are filled.
        if (numbers.empty() == classes.empty()) {
            r.error(row, numbers.empty() ? col::number : col::class_name,
                numbers.empty() ? "题号和班级要填一个（按题或按班分配）" : "题号和班级只填一个（按题或按班分配）");
            ok = false;
        }
        if (!ok)
            continue;
        // One output row per listed question or class, each a copy of the shared fields, so
        // "13、14" gives two rows with numbers 13 and 14.
        for (const std::string& n : numbers) {
            AssignmentRow one = a;
            one.number = n;
            out.rows.push_back(std::move(one));
        }
        for (const std::string& c : classes) {
            AssignmentRow one = a;
            one.class_name = class_of(c);
            out.rows.push_back(std::move(one));
        }
    }
    return out;
}

}  // namespace velmora::intake
