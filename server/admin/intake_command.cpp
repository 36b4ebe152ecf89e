// velmora-admin template / load / results: the exam's people, questions and
// assignments in from the school's spreadsheets, the scores out.
#include "admin/commands.h"

#include "auth/passwords.h"
#include "domain/kgt_answers.h"
#include "intake/people.h"
#include "intake/rows.h"
#include "intake/table.h"
#include "intake/table_out.h"
#include "protocol/objective_item.h"
#include "store/db.h"
#include "store/intake.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <thread>

namespace velmora {

namespace {

using intake::Kind;
using intake::OutRow;

// More than this many messages is a wrong file, not a few typing mistakes.
constexpr std::size_t kMessagesShown = 30;

// Prints at most kMessagesShown messages and then a count of the rest; for example, 45 errors give
// 30 lines and then "另有 15". It returns true whenever there was any error, so callers stop before
// storing anything from the file.
bool report_errors(AdminContext& ctx, const std::string& file, const std::vector<intake::CellError>& errors)
{
    if (errors.empty())
        return false;
    for (std::size_t i = 0; i < errors.size() && i < kMessagesShown; ++i)
        ctx.err << intake::message(file, errors[i]) << '\n';
    if (errors.size() > kMessagesShown)
        ctx.err << file << "：另有 " << errors.size() - kMessagesShown << " 处错误未列出\n";
    ctx.err << file << "：有错误，这个文件的内容都没有载入\n";
    return true;
}

// Prints one summary line per loaded file. The removed count appears only when something was
// removed, and after the line come the things the store newly made and its notes.
void report_outcome(
    AdminContext& ctx, const std::string& file, Kind kind, std::size_t rows, const store::LoadOutcome& o)
{
    ctx.out << file << "：" << intake::kind_name(kind) << " " << rows << " 行，新增 " << o.added << "，更新 "
            << o.changed << "，不变 " << o.same;
    if (o.removed)
        ctx.out << "，删去 " << o.removed;
    ctx.out << '\n';
    for (const std::string& m : o.made)
        ctx.out << "  新建" << m << '\n';
    for (const std::string& n : o.notes)
        ctx.out << "  注意：" << n << '\n';
}

// Parses one table as rows of its kind, then stores them in a single write transaction. That
// transaction is committed only when the store reports no errors either. Parse errors are reported
// before any transaction opens. Any false return makes run_load stop.
bool load_table(AdminContext& ctx, const intake::Table& t, Kind kind)
{
    auto db = ctx.store->acquire();
    store::LoadOutcome outcome;
    const std::size_t rows = t.rows.size();
    // On store errors the lambda returns before commit. The transaction is then dropped without
    // committing, so no row of this file stays stored.
    auto commit = [&](Tx& tx) {
        if (report_errors(ctx, t.file, outcome.errors))
            return false;
        tx.commit();
        report_outcome(ctx, t.file, kind, rows, outcome);
        return true;
    };
    switch (kind) {
    case Kind::Students: {
        const auto parsed = intake::students_of(t);
        if (report_errors(ctx, t.file, parsed.errors))
            return false;
        Tx tx(*db, Tx::Write);
        outcome = store::load_students(*db, parsed.rows);
        return commit(tx);
    }
    case Kind::Questions: {
        const auto parsed = intake::questions_of(t);
        if (report_errors(ctx, t.file, parsed.errors))
            return false;
        Tx tx(*db, Tx::Write);
        outcome = store::load_questions(*db, parsed.rows, std::int64_t(std::time(nullptr)));
        return commit(tx);
    }
    case Kind::Teachers: {
        const auto parsed = intake::teachers_of(t);
        if (report_errors(ctx, t.file, parsed.errors))
            return false;
        // These are the stored password digests of teachers who already exist, keyed by (school,
        // name). They are read in a short read transaction that ends before the slow hashing
        // starts.
        std::map<std::pair<std::string, std::string>, std::string> known;
        {
            Tx tx(*db, Tx::Read);
            known = store::known_teachers(*db, parsed.rows);
        }
        // Digests are slow on purpose: made before the write transaction, so
        // the server's writers never wait for them, and on every core.
        std::map<std::pair<std::string, std::string>, std::string> digests, generated;
        std::vector<std::pair<std::pair<std::string, std::string>, std::string>> jobs;  // who, password
        // Only the first row of each (school, name) decides that teacher's password. A new teacher
        // with no password in the file gets a generated one, and a row with a password gets it
        // hashed. A known teacher without one gets no job and keeps an empty digest.
        for (const intake::TeacherRow& r : parsed.rows) {
            const std::pair who(r.school, r.name);
            if (digests.count(who))
                continue;
            digests[who] = "";  // the password they have
            if (known.count(who) == 0 && r.password.empty())
                jobs.emplace_back(who, generated[who] = intake::new_password());
            else if (!r.password.empty())
                jobs.emplace_back(who, r.password);
        }
        std::vector<std::string> made(jobs.size());
        std::atomic<std::size_t> next {0};
        auto work = [&] {
            // Each thread takes the next job index from the atomic counter until none are left. No
            // lock is needed because every job writes only its own slot of made.
            for (std::size_t i; (i = next++) < jobs.size();) {
                const auto stored = known.find(jobs[i].first);
                // A known teacher whose given password already verifies against the stored digest
                // gets no new hash, and made[i] stays empty.
                if (stored == known.end() || !verify_password(jobs[i].second, stored->second))
                    made[i] = hash_password(jobs[i].second);
            }
        };
        {
            // hardware_concurrency may return 0. Taking the max with 1 and subtracting one gives
            // zero or more extra threads, and the calling thread works too. The jthreads join when
            // this block ends, so made is complete before it is read.
            std::vector<std::jthread> threads(std::max(1u, std::thread::hardware_concurrency()) - 1);
            for (auto& t : threads)
                t = std::jthread(work);
            work();
        }
        for (std::size_t i = 0; i < jobs.size(); ++i)
            digests[jobs[i].first] = made[i];
        std::vector<store::TeacherLoad> loads;
        for (const intake::TeacherRow& r : parsed.rows)
            loads.push_back({r, digests[std::pair(r.school, r.name)]});
        Tx tx(*db, Tx::Write);
        outcome = store::load_teachers(*db, loads);
        // Passwords are printed only after the commit succeeds, so a failed load never shows
        // passwords that were not stored.
        if (!commit(tx))
            return false;
        bool header = false;
        // Only teachers the store reports as new and whose password was generated here are listed.
        // A new teacher given a password in the file is not printed.
        for (const auto& who : outcome.new_teachers) {
            const auto g = generated.find(who);
            if (g == generated.end())
                continue;
            if (!header)
                ctx.out << "新教师的密码（只显示这一次，请发给教师本人）：\n学校\t姓名\t密码\n";
            header = true;
            ctx.out << who.first << '\t' << who.second << '\t' << g->second << '\n';
        }
        return true;
    }
    case Kind::Assignments: {
        const auto parsed = intake::assignments_of(t);
        if (report_errors(ctx, t.file, parsed.errors))
            return false;
        Tx tx(*db, Tx::Write);
        outcome = store::load_assignments(*db, parsed.rows);
        return commit(tx);
    }
    }
    // All four kinds return inside the switch; any other value counts as a failed load.
    return false;
}

// Joins the header names with 、 for the message about an unknown file kind.
std::string header_list(const intake::Table& t)
{
    std::string s;
    for (const std::string& h : t.header)
        s += (s.empty() ? "" : "、") + h;
    return s;
}

}  // namespace

// Reads and classifies every file, orders them by kind, then loads them one by one. The first file
// that fails stops the run, and each later file is named as not loaded. Files loaded before it
// stay stored, since each has its own transaction.
int run_load(AdminContext& ctx, std::vector<std::string> args)
{
    if (args.empty()) {
        ctx.err << "velmora-admin: load FILE...  (.xlsx or .csv: students, teachers, questions, assignments)\n";
        return 2;
    }
    // Read every file first: a file that cannot be read stops the load
    // before anything is stored.
    std::vector<std::pair<Kind, intake::Table>> tables;
    for (const std::string& path : args) {
        try {
            intake::Table t = intake::read_table(path);
            // The kind comes from the table's headers; the message below names the column that
            // marks each kind.
            const auto kind = intake::kind_of(t);
            if (!kind) {
                ctx.err << t.file << " 第" << t.header_row << "行：看不出是哪一种文件（列名：" << header_list(t)
                        << "）。学生文件有“考号”列，试题文件有“满分”列，分配文件有“教师”列，教师文件有“姓名”列\n";
                return 1;
            }
            tables.emplace_back(*kind, std::move(t));
        } catch (const intake::FileError& e) {
            ctx.err << e.what() << '\n';
            return 1;
        }
    }
    // What a file names must be there first: schools and classes come with
    // the students, exams and subjects with the questions.
    std::stable_sort(tables.begin(), tables.end(), [](const auto& a, const auto& b) {
        auto rank = [](Kind k) {
            switch (k) {
            case Kind::Students:
                return 0;
            case Kind::Questions:
                return 1;
            case Kind::Teachers:
                return 2;
            case Kind::Assignments:
                return 3;
            }
            // Only reached for a value outside the four kinds, which sorts last.
            return 4;
        };
        return rank(a.first) < rank(b.first);
    });
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (load_table(ctx, tables[i].second, tables[i].first))
            continue;
        for (std::size_t j = i + 1; j < tables.size(); ++j)
            ctx.err << tables[j].second.file << "：没有载入（前面的文件有错误）\n";
        return 1;
    }
    return 0;
}

// Writes four example intake files into DIR, making the folder if needed. If any of the four names
// is already there, the command writes none of them.
int run_template(AdminContext& ctx, std::vector<std::string> args)
{
    namespace fs = std::filesystem;
    if (args.size() != 1) {
        ctx.err << "velmora-admin: template DIR\n";
        return 2;
    }
    const fs::path dir(args[0]);
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Errors from create_directories are ignored and caught here instead: only an actual directory
    // lets the command go on.
    if (!fs::is_directory(dir, ec)) {
        ctx.err << "velmora-admin: template: cannot make the folder " << dir.string() << '\n';
        return 1;
    }
    const std::string exam = "2026年春季期中考试";
    const std::vector<std::pair<std::string, std::vector<OutRow>>> files = {
        {"学生.xlsx",
            {{"考号", "姓名", "班级", "学校"}, {"26010101", "王小明", "高一(1)", "第一中学"},
                {"26010102", "李小红", "高一(1)", "第一中学"}, {"26010201", "陈小刚", "高一(2)", "第一中学"},
                {"26020101", "赵小雨", "高一(1)", "实验中学"}}},
        {"试题.xlsx",
            {{"考试", "科目", "题号", "满分", "题型", "选项", "答案", "部分分", "给分步长", "评卷方式", "误差"},
                {exam, "数学", "1", 5.0, "单选", "ABCD", "B", "", "", "", ""},
                {exam, "数学", "2", 5.0, "单选", "ABCD", "D", "", "", "", ""},
                {exam, "数学", "3", 6.0, "多选", "ABCD", "AC", 2.0, "", "", ""},
                {exam, "数学", "4", 8.0, "主观", "", "", "", 1.0, "单评", ""},
                {exam, "数学", "5", 12.0, "主观", "", "", "", 0.5, "双评", 2.0}}},
        {"教师.xlsx",
            {{"姓名", "学校", "考试", "科目", "组长", "密码"}, {"刘洋", "第一中学", exam, "数学", "否", ""},
                {"吴刚", "第一中学", exam, "数学", "否", ""}, {"周敏", "第一中学", exam, "数学", "是", ""},
                {"孙丽", "实验中学", exam, "数学", "否", "changeme2026"}}},
        {"分配.xlsx",
            {{"考试", "科目", "教师", "学校", "题号", "班级"}, {exam, "数学", "刘洋", "第一中学", "4、5", ""},
                {exam, "数学", "吴刚", "第一中学", "5", ""}, {exam, "数学", "孙丽", "实验中学", "", "高一(1)"}}},
    };
    // An admin's filled-in file is never written over.
    for (const auto& [name, rows] : files)
        if (fs::exists(dir / name)) {
            ctx.err << "velmora-admin: template: " << (dir / name).string() << " is there already; nothing written\n";
            return 1;
        }
    try {
        for (const auto& [name, rows] : files) {
            // The sheet name is the file name without its five-byte ".xlsx"; for example 学生.xlsx
            // gives 学生.
            intake::write_table((dir / name).string(), name.substr(0, name.size() - 5), rows);
            ctx.out << (dir / name).string() << '\n';
        }
    } catch (const intake::FileError& e) {
        ctx.err << "velmora-admin: template: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

// Writes one row per student: school, class, number, name, totals, the count of unmarked
// questions, then one score per question in the subject's order.
int run_results(AdminContext& ctx, std::vector<std::string> args)
{
    std::string exam, subject, out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool value = i + 1 < args.size();
        if (args[i] == "--exam" && value)
            exam = args[++i];
        else if (args[i] == "--subject" && value)
            subject = args[++i];
        else if (args[i] == "--out" && value)
            out = args[++i];
        else {
            exam.clear();
            break;
        }
    }
    if (exam.empty() || subject.empty() || out.empty()) {
        ctx.err << "velmora-admin: results --exam NAME|ID --subject NAME --out FILE.xlsx|FILE.csv\n";
        return 2;
    }
    std::optional<store::SubjectResults> results;
    std::string why;
    {
        auto db = ctx.store->acquire();
        Tx tx(*db, Tx::Read);
        // The read transaction ends before the file is written, so a slow write does not hold it
        // open.
        results = store::subject_results(*db, exam, subject, why);
    }
    if (!results) {
        ctx.err << "velmora-admin: results: " << why << '\n';
        return 1;
    }
    std::vector<OutRow> rows;
    OutRow header = {"学校", "班级", "考号", "姓名", "总分", "客观题", "主观题", "未评题数"};
    for (const store::ResultQuestion& q : results->questions)
        header.push_back("第" + q.number + "题");
    rows.push_back(std::move(header));
    for (const store::ResultStudent& st : results->students) {
        const kgt::Answers answers = kgt::read_answer_list(st.objective_answers);
        double objective = 0, written = 0;
        int open = 0;
        OutRow scores;
        for (std::size_t i = 0; i < results->questions.size(); ++i) {
            const store::ResultQuestion& q = results->questions[i];
            if (q.objective) {
                const auto it = answers.find(q.number);
                // A question the student left blank is scored as an empty answer. A DAXT question
                // is passed 0 as its partial credit.
                const double x = protocol::item_score(it == answers.end() ? std::string_view() : it->second, q.key,
                    q.full, q.kind == "DAXT" ? 0 : q.partial);
                objective += x;
                scores.emplace_back(x);
            } else if (st.written[i]) {
                written += *st.written[i];
                scores.emplace_back(*st.written[i]);
            } else {
                ++open;
                scores.emplace_back("");
            }
        }
        OutRow row = {st.school, st.class_name, st.kh, st.name, objective + written, objective, written, double(open)};
        row.insert(row.end(), scores.begin(), scores.end());
        rows.push_back(std::move(row));
    }
    try {
        intake::write_table(out, "成绩", rows, 4);
    } catch (const intake::FileError& e) {
        ctx.err << "velmora-admin: results: " << e.what() << '\n';
        return 1;
    }
    ctx.out << out << "：" << results->exam << " " << results->subject << "，" << results->students.size()
            << " 名学生，" << results->questions.size() << " 道题\n";
    return 0;
}

}  // namespace velmora
